// The edit buffer and its layout. Every change of the text lays it out again
// from the start (at most 999 characters over at most 22 segments): where
// each character stands follows from the text and the flow table alone, so
// the cursor steps and the display can never disagree. What was last drawn is
// remembered per pair, so that columns a shorter text no longer uses are
// cleared.
#include <algorithm>
#include <cstring>

#include "addendum/edit_buffer.h"
#include "library/library.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "screen/screen.h"

// Spreads the text in edit_buf over the rows of a field, steps a cursor through it and draws it.
// SCREEN_CONVERT comes first, because layout builds its segments from the flow table set up there;
// the INIT functions then load a text. The buffer primitives change edit_buf and mark the layout
// stale through text_changed, and the next cursor step or redraw lays the text out before it reads
// a position. The primitives leave tb.edit_cursor where it is: the next layout clamps it to the
// text but does not shift it with the characters.
text_buffer_state tb;

namespace {

constexpr int kLastCol = plat::kCols - 1;

bool breaks_after(char c) { return c == ' ' || c == '-'; }

// Saves before the fatal exit, because control never returns from here. Callers rely on that and
// have no error path of their own.
[[noreturn]] void text_fault(const char* message) {
    save_before_fatal();
    fatal_exit(2, message);
}

// Index tb.text_len may be placed too: it is where the cursor stands after the last character.
void place(int index, int row, int col, int seg) {
    tb.seg_of[index] = int8_t(seg);
    tb.row_of[index] = uint8_t(row);
    tb.col_of[index] = uint8_t(std::clamp(col, 0, 255));
}

// Derives the cursor's row, column and pair from its index. It reads the tables as they stand, so
// the layout must be current. An index without a segment (-1) lies past what the layout can show,
// and the cursor then rests at end_row/end_col.
void sync_cursor() {
    tb.edit_cursor = std::clamp(tb.edit_cursor, 0, tb.text_len);
    const int s = tb.seg_of[tb.edit_cursor];
    if (s >= 0) {
        tb.cur_row = tb.row_of[tb.edit_cursor];
        tb.cur_col = tb.col_of[tb.edit_cursor];
        tb.cur_pair = tb.segs[s].pair;
        tb.cur_seg = tb.segs[s].lower ? 1 : 0;
    } else {
        tb.cur_row = tb.end_row;
        tb.cur_col = tb.end_col;
        tb.cur_pair = tb.pairs_used;
        tb.cur_seg = 0;
    }
}

// The upper segment: text runs on past its end until a word ends there, or,
// when the layout goes on in further pairs, until the right margin. The
// layout's last segment has no lower one to shorten and stops at its end.
// Returns false when the text ended inside it.
bool lay_upper(int s, int& t, int limit) {
    text_seg& g = tb.segs[s];
    flow_pair& fp = tb.flow_table[g.pair];
    const bool last = s == tb.nsegs - 1;
    const int e = g.c0 + fp.upper_len;
    int col = g.c0;
    bool finished = false;
    while (t < tb.text_len) {
        place(t, g.row, col, s);
        ++t;
        ++col;
        if (col < e) continue;
        if (last || breaks_after(edit_buf[t - 1]) || col >= limit) {
            finished = true;
            break;
        }
    }
    g.end = t;
    g.over = std::max(0, col - e);
    fp.upper_over = int16_t(g.over);
    if (finished) {
        // A word cut at the margin shows where it goes on.
        g.hyphen = !last && t < tb.text_len && !breaks_after(edit_buf[t - 1]) && !breaks_after(edit_buf[t]);
        return true;
    }
    // The text ended here, so the unused columns up to e are filled. If the last word already ran
    // past e, fill_from is not below fill_to and nothing is filled. The end of the text gets a
    // place of its own so that the cursor can stand there.
    g.fill_from = col;
    g.fill_to = e;
    tb.row_of[tb.text_len] = uint8_t(g.row);
    tb.col_of[tb.text_len] = uint8_t(col);
    tb.seg_of[tb.text_len] = int8_t(s);
    return false;
}

// The lower segment: at its end the text breaks after a space or '-' found
// within 10 characters back (a longer word is cut). The layout's last segment
// has nowhere to send the text: it fills its own columns, those the upper's
// run-over took from the pair in colour 9, and the rest of the text is not
// shown. Returns false when the text ended inside it.
bool lay_lower(int s, int& t) {
    text_seg& g = tb.segs[s];
    const flow_pair& fp = tb.flow_table[g.pair];
    const bool last = s == tb.nsegs - 1;
    // The pair holds a fixed number of characters, so what the upper ran over is taken off here:
    // lower_len 20 with a run-over of 3 leaves 17 columns. It never goes below c0.
    g.short_end = std::max(g.c0, g.c0 + fp.lower_len - (fp.upper_len > 0 ? fp.upper_over : 0));
    const int end = last ? g.c0 + fp.lower_len : g.short_end;
    int col = g.c0;
    if (!last && end <= g.c0) {  // the upper took every column
        g.end = t;
        return true;
    }
    for (;;) {
        // Tested before the width, so a text that exactly fills the segment ends here and is not
        // wrapped.
        if (t >= tb.text_len) break;
        if (col >= end) {
            if (last) {
                g.end = t;
                g.over = std::max(0, col - g.short_end);
                tb.end_row = g.row;
                tb.end_col = col;
                return true;
            }
            int q = -1;
            if (edit_buf[t] == ' ') {
                q = t;  // a space at the line end takes no column
            } else {
                // With 8 columns and "the quick", the segment is full at the 'k' (index 8). The
                // search back finds the space at index 3, so "the " stays and "quic" is taken back
                // to be laid out again in the next segment. The 4 columns it leaves are filled
                // with '_'.
                for (int k = t - 1; k >= std::max(g.first, t - 10); --k)
                    if (breaks_after(edit_buf[k])) {
                        q = k;
                        break;
                    }
            }
            if (q == t) {
                // The space gets a position just past the segment, so the cursor can stand on it,
                // but g.end stops before it and it is not drawn.
                place(t, g.row, col, s);
                g.end = t;
                ++t;
            } else if (q >= 0) {
                // These characters go on to a later segment. Without the reset, those that find no
                // room there would keep their old place and count as shown.
                for (int k = q + 1; k < t; ++k) tb.seg_of[k] = -1;
                g.end = q + 1;
                g.fill_from = tb.col_of[q] + 1;
                g.fill_to = end;
                t = q + 1;
            } else {
                g.end = t;
            }
            return true;
        }
        place(t, g.row, col, s);
        ++t;
        ++col;
    }
    // The text ended here.
    g.end = t;
    g.over = std::max(0, col - g.short_end);
    g.fill_from = col;
    g.fill_to = g.short_end;
    if (col < end) {
        place(tb.text_len, g.row, col, s);
    } else if (last) {
        tb.end_row = g.row;
        tb.end_col = col;
    } else {
        // The segment is exactly full, so the cursor waits at the start of the next one, where the
        // next character would go.
        place(tb.text_len, tb.segs[s + 1].row, tb.segs[s + 1].c0, s + 1);
    }
    return false;
}

// Rebuilds the positions in one pass: segments from the flow table, then the text through them in
// order, then the segments left empty. upper_over_drawn and hyphen_shown are not reset, because
// they describe the screen and draw_segment needs them to clear old columns.
void layout() {
    edit_buf[kEditBufSize - 1] = 0;
    tb.text_len = int(strnlen(edit_buf, kEditBufSize - 1));
    tb.nsegs = 0;
    tb.pairs_used = 0;
    for (int p = 0; p < kFlowPairs; ++p) {
        flow_pair& fp = tb.flow_table[p];
        // The first pair with no length ends the table.
        if (fp.upper_len <= 0 && fp.lower_len <= 0) break;
        fp.upper_over = 0;
        fp.lower_over = 0;
        if (fp.upper_len > 0) tb.segs[tb.nsegs++] = text_seg{p, false, fp.upper_row, fp.upper_col, 0, 0, 0, 0, 0, 0, false};
        if (fp.lower_len > 0) tb.segs[tb.nsegs++] = text_seg{p, true, fp.lower_row, fp.lower_col, 0, 0, 0, 0, 0, 0, false};
        tb.pairs_used = p + 1;
    }
    const int margin = tb.right_margin ? tb.right_margin : 77;
    const bool continued = tb.pairs_used > 1;
    // A break hyphen after the run-over stays off the frame's column.
    const int upper_limit = std::min(continued ? margin : kLastCol, kLastCol - 1);

    // Index text_len is included. Whatever stays -1 after the pass did not fit, and the cursor
    // steps test for that.
    std::fill(tb.seg_of, tb.seg_of + tb.text_len + 1, int8_t(-1));
    tb.end_row = tb.nsegs ? tb.segs[0].row : 0;
    tb.end_col = tb.nsegs ? tb.segs[0].c0 : 0;
    int t = 0;
    int s = 0;
    for (; s < tb.nsegs; ++s) {
        text_seg& g = tb.segs[s];
        g.first = t;
        const bool goes_on = g.lower ? lay_lower(s, t) : lay_upper(s, t, upper_limit);
        if (!goes_on) break;
        // An upper segment can be the last one when the capacity runs out in it. lay_upper sets no
        // end position when it fills up, so it is set here.
        if (s == tb.nsegs - 1 && !g.lower) {
            tb.end_row = g.row;
            tb.end_col = g.c0 + tb.flow_table[g.pair].upper_len + g.over;
        }
    }
    // Segments the text does not reach show their usable length as '_'.
    for (++s; s < tb.nsegs; ++s) {
        text_seg& g = tb.segs[s];
        const flow_pair& fp = tb.flow_table[g.pair];
        g.first = g.end = tb.text_len;
        g.over = 0;
        g.hyphen = false;
        g.fill_from = g.c0;
        if (g.lower) {
            g.short_end = std::max(g.c0, g.c0 + fp.lower_len - (fp.upper_len > 0 ? fp.upper_over : 0));
            g.fill_to = g.short_end;
        } else {
            g.fill_to = g.c0 + fp.upper_len;
        }
    }
    for (int k = 0; k < tb.nsegs; ++k)
        if (tb.segs[k].lower) tb.flow_table[tb.segs[k].pair].lower_over = int16_t(tb.segs[k].over);
    tb.dirty = false;
    sync_cursor();
}

void ensure_layout() {
    if (tb.dirty) layout();
}

void cell(int row, int col, int ch, int colour) {
    if (row < 0 || row >= plat::kRows || col < 0 || col > kLastCol) return;
    move_to(row, col);
    put_char(ch, colour);
}

// Marks with a negative index match nothing; for the others, pending is added before comparing.
bool at_scrap_mark(int index) {
    for (const scrap_mark& m : lib_marks.scrap)
        if (m.index >= 0 && m.index + lib_marks.pending == index) return true;
    return false;
}

void draw_segment(int s) {
    text_seg& g = tb.segs[s];
    flow_pair& fp = tb.flow_table[g.pair];
    for (int i = g.first; i < g.end; ++i) {
        const int col = tb.col_of[i];
        int colour = 7;
        if (at_scrap_mark(i)) colour = 5;
        else if (g.lower && col >= g.short_end) colour = 9;  // more than the pair holds
        cell(g.row, col, uint8_t(edit_buf[i]), colour);
    }
    for (int c = g.fill_from; c < g.fill_to; ++c) cell(g.row, c, '_', 6);
    if (!g.lower) {
        const int e = g.c0 + fp.upper_len;
        if (g.hyphen) cell(g.row, e + g.over, '-', 6);
        // old_end is where the last drawing stopped. If that was a run-over of 4 with a hyphen and
        // it is now 1 without, the columns e+1 to e+4 are blanked.
        const int old_end = e + fp.upper_over_drawn + fp.hyphen_shown;
        for (int c = e + g.over + (g.hyphen ? 1 : 0); c < old_end; ++c) cell(g.row, c, ' ', 11);
        fp.upper_over_drawn = int16_t(g.over);
        fp.hyphen_shown = g.hyphen ? 1 : 0;
    } else {
        // Columns the upper's run-over took show blank while the text leaves them.
        for (int c = g.short_end + g.over; c < g.c0 + fp.lower_len; ++c) cell(g.row, c, ' ', 11);
    }
}

bool key_waiting() { return peek_key() != 0 || plat::kbd_available(); }

}  // namespace

void text_changed() {
    tb.dirty = true;
    tb.text_drawn = false;
}

// Splits the capacity into pairs of rows. With first_width 30, split 20, half_width 25 and cap
// 100, the pairs hold 20+10, 25+25 and 20+0. Clearing the table also forgets which run-over
// columns were drawn, so erase_run_over can only clear those before this call.
void SCREEN_CONVERT(const wrap_region& w) {
    tb.edit_capacity = w.cap;
    for (flow_pair& p : tb.flow_table) p = flow_pair{};
    flow_pair& p0 = tb.flow_table[0];
    int free_row;
    if (w.split < w.first_width) {
        p0.upper_row = w.row;
        p0.upper_col = w.col;
        p0.upper_len = int16_t(std::max<int>(0, w.split));
        p0.lower_row = uint8_t(w.row + 1);
        p0.lower_col = w.col2;
        p0.lower_len = int16_t(std::max(0, w.first_width - w.split));
        free_row = w.row + 2;
    } else {
        p0.lower_row = w.row;
        p0.lower_col = w.col;
        p0.lower_len = int16_t(std::max<int>(0, w.first_width));
        free_row = w.row + 1;
    }
    tb.right_margin = w.col2 + w.half_width + 5;
    int remaining = w.cap - (p0.upper_len + p0.lower_len);
    int used = 1;
    // With a half_width of 0 remaining never shrinks; the count of pairs then ends the loop and
    // the fault below is raised.
    while (remaining > 0 && used < kFlowPairs) {
        flow_pair& p = tb.flow_table[used];
        const int half = std::max<int>(0, w.half_width);
        p.upper_row = uint8_t(free_row);
        p.upper_col = w.col2;
        p.upper_len = int16_t(std::min(half, remaining));
        remaining -= p.upper_len;
        p.lower_row = uint8_t(free_row + 1);
        p.lower_col = w.col2;
        p.lower_len = int16_t(std::min(half, remaining));
        remaining -= p.lower_len;
        free_row += 2;
        ++used;
    }
    if (used == kFlowPairs) text_fault("SCREEN_CONVERT: Text field too large");
    tb.edit_cursor = 0;
    text_changed();
    layout();
}

namespace {
// n must leave room for the terminator. memmove allows src to lie inside edit_buf.
void load_text(const char* src, size_t n) {
    std::memmove(edit_buf, src, n);
    edit_buf[n] = 0;
    tb.edit_cursor = 0;
    text_changed();
    layout();
    redraw_text(true);
}
}  // namespace

// Null loads an empty text. A string with no terminator within kEditBufSize bytes is fatal, not
// cut.
void INIT_TEXT(const char* text) {
    const char* src = text ? text : "";
    const size_t n = strnlen(src, kEditBufSize);
    if (n + 1 > size_t(kEditBufSize)) text_fault("INIT_TEXT: String too long");
    load_text(src, n);
}

// Cuts a long text instead of failing: with a capacity of 60, a text of 75 characters keeps its
// first 60. The capacity comes from the last SCREEN_CONVERT.
void INIT_OUTSIDE_TEXT(const char* text) {
    const char* src = text ? text : "";
    size_t limit = kEditBufSize - 1;
    if (tb.edit_capacity > 0 && size_t(tb.edit_capacity) < limit) limit = size_t(tb.edit_capacity);
    load_text(src, strnlen(src, limit));
}

void redraw_text(bool whole) {
    ensure_layout();
    const plat::CursorState shape = plat::video_cursor();
    set_cursor_shape(15, 0);
    // Segments up to the cursor's are drawn even when a key is waiting; later ones may be put off
    // unless whole is set, and text_drawn then stays false. A cursor past the layout has no
    // segment, so everything is drawn.
    const int from = tb.seg_of[tb.edit_cursor] >= 0 ? tb.seg_of[tb.edit_cursor] : tb.nsegs;
    bool complete = true;
    for (int s = 0; s < tb.nsegs; ++s) {
        if (!whole && s > from && key_waiting()) {
            complete = false;
            break;
        }
        draw_segment(s);
    }
    tb.text_drawn = complete;
    set_cursor_shape(shape.start_line, shape.end_line);
    set_cursor(tb.cur_row, tb.cur_col);
}

void erase_run_over() {
    for (int i = 0; i < tb.pairs_used; ++i) {
        flow_pair& p = tb.flow_table[i];
        const int e = p.upper_col + p.upper_len;
        for (int c = e; c < e + p.upper_over_drawn + p.hyphen_shown; ++c) cell(p.upper_row, c, ' ', 11);
        p.upper_over_drawn = 0;
        p.hyphen_shown = 0;
    }
}

// Forgets the drawn run-over without blanking it. If those columns are still on the screen,
// erase_run_over has to run first.
void reset_layout() {
    for (flow_pair& p : tb.flow_table) {
        p.upper_over = p.upper_over_drawn = 0;
        p.lower_over = 0;
        p.hyphen_shown = 0;
    }
    tb.edit_cursor = 0;
    tb.dirty = true;
    layout();
}

// ---- cursor steps -------------------------------------------------------------

bool set_edit_cursor(int index) {
    ensure_layout();
    tb.edit_cursor = index;
    sync_cursor();
    return tb.seg_of[tb.edit_cursor] >= 0;
}

bool past_layout() {
    ensure_layout();
    return tb.seg_of[tb.edit_cursor] < 0;
}

bool at_text_end() {
    ensure_layout();
    return tb.seg_of[tb.edit_cursor] < 0 || edit_buf[tb.edit_cursor] == 0;
}

// Stops before the first character without a place, so stepping forward never leaves the shown
// text. It can reach the position after the last character.
bool step_forward() {
    ensure_layout();
    if (tb.edit_cursor >= tb.text_len || tb.seg_of[tb.edit_cursor + 1] < 0) return false;
    ++tb.edit_cursor;
    sync_cursor();
    return true;
}

bool step_back() {
    ensure_layout();
    if (tb.edit_cursor <= 0) return false;
    --tb.edit_cursor;
    sync_cursor();
    return true;
}

// Walks character by character to the first position on the next row at or right of the old
// column. If that row is too short, the walk reaches the row after it and steps back once, to the
// short row's end. On the last row it runs on to the end of the shown text.
bool row_down() {
    ensure_layout();
    const int r0 = tb.cur_row, c0 = tb.cur_col;
    bool moved = false;
    while (step_forward()) {
        moved = true;
        if (tb.cur_row == r0 + 1 && tb.cur_col >= c0) break;
        if (tb.cur_row >= r0 + 2) {
            step_back();
            break;
        }
    }
    return moved;
}

// The mirror of row_down: it stops at or left of the old column, and from the first row it goes to
// the start of the text.
bool row_up() {
    ensure_layout();
    const int r0 = tb.cur_row, c0 = tb.cur_col;
    bool moved = false;
    while (step_back()) {
        moved = true;
        if (tb.cur_row == r0 - 1 && tb.cur_col <= c0) break;
        if (tb.cur_row <= r0 - 2) {
            step_forward();
            break;
        }
    }
    return moved;
}

namespace {
bool blank_at(int index) { return index >= 0 && is_blank(uint8_t(edit_buf[index])); }
}  // namespace

bool word_right() {
    bool moved = false;
    while (!at_text_end() && !blank_at(tb.edit_cursor) && step_forward()) moved = true;
    while (!at_text_end() && blank_at(tb.edit_cursor) && step_forward()) moved = true;
    return moved;
}

// From the 'c' of "ab cd" it passes the space and stops at 'a'; from inside a word it stops at
// that word's start.
bool word_left() {
    ensure_layout();
    bool moved = false;
    if (blank_at(tb.edit_cursor) || blank_at(tb.edit_cursor - 1))
        while (tb.edit_cursor > 0 && blank_at(tb.edit_cursor - 1) && step_back()) moved = true;
    while (tb.edit_cursor > 0 && !blank_at(tb.edit_cursor - 1) && step_back()) moved = true;
    return moved;
}

// ---- buffer primitives ------------------------------------------------------------

int edit_len() {
    edit_buf[kEditBufSize - 1] = 0;
    return int(strnlen(edit_buf, kEditBufSize - 1));
}

int insert_char(int ch, int index) {
    const int len = edit_len();
    // A full text refuses the key rather than lose its last character.
    if (index < 0 || index > kEditMaxIndex || len >= kEditHeld) {
        beep();
        return 0;
    }
    index = std::min(index, len);
    // The extra byte moves the terminator along: inserting at 2 in a text of 5 moves 3 characters
    // and the 0.
    std::memmove(edit_buf + index + 1, edit_buf + index, size_t(len - index + 1));
    edit_buf[index] = char(ch);
    text_changed();
    return 1;
}

// Overwrites within the text. At or past its end it appends through insert_char, so the limit on a
// full text holds there too.
int put_char_at_index(int ch, int index) {
    if (index < 0) return 0;
    const int len = edit_len();
    if (index >= len) return insert_char(ch, len);
    edit_buf[index] = char(ch);
    text_changed();
    return 1;
}

namespace {
// Removes from up to but not including to. An empty range, or one starting past the text, changes
// nothing and leaves the layout valid.
void remove_range(int from, int to) {
    const int len = edit_len();
    if (from < 0 || from >= to || from >= len) return;
    to = std::min(to, len);
    std::memmove(edit_buf + from, edit_buf + to, size_t(len - to + 1));
    text_changed();
}
}  // namespace

void delete_at(int index) { remove_range(index, index + 1); }

void delete_before(int index) {
    if (index > 0) delete_at(index - 1);
}

// Only a space ends the word here, so "well-known" goes as one. From index 1, "one two" becomes "o
// two"; on a space nothing is removed.
void delete_word_at(int index) {
    const int len = edit_len();
    if (index < 0) return;
    int end = index;
    while (end < len && edit_buf[end] != ' ') ++end;
    remove_range(index, end);
}

void delete_spaces_at(int index) {
    const int len = edit_len();
    if (index < 0) return;
    int end = index;
    while (end < len && edit_buf[end] == ' ') ++end;
    remove_range(index, end);
}
