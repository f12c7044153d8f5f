// The line editor's window, its display of the section's lines, and the key
// loop over them. The line under the cursor is edited by edit_text in line
// mode; keys that concern more than that line come back here.
#include "addendum/line_editor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "addendum/blocks.h"
#include "addendum/doc_insert.h"
#include "addendum/edit_buffer.h"
#include "addendum/extract.h"
#include "addendum/line_chain.h"
#include "addendum/sections.h"
#include "platform/keys.h"
#include "platform/video.h"
#include "screen/screen.h"

// Edits one addendum section as a chain of pooled lines, ten of which show at a time. le.line is
// the chain line shown on le.row, and the functions that change one keep the other in step.
// Without a marked block, each pass loads that line into the edit buffer, runs edit_text on it,
// and copies it back with store_line before line_key acts on the key that ended the edit. With a
// block, edit_text is bypassed and keys go straight to line_key. A paragraph runs up to a line
// with LINE_PARA_END, and reflow refills it after changes.
line_editor_state le;

namespace {

using namespace line_chain;
namespace k = plat::key;

constexpr int kTop = 12, kBottom = 24, kLeft = 0, kRight = 79;
constexpr int kRulerRow = 13;
constexpr int kFirstRow = 14, kLastRow = 23;
constexpr int kTextCols = 78;    // columns 1..78
// The markers share the column of the right frame, so a line without one gets the frame's vertical
// bar back.
constexpr int kMarkerCol = 79;

void cell(int row, int col, int ch, int colour) {
    plat::video_put(row, col, uint8_t(ch), colour_attr(colour));
}

// The margin marker of a line's flags.
void draw_marker(int row, int l) {
    const uint8_t f = at(l).flags;
    // LINE_PLUS is tested first, so a plus line that also ends its paragraph shows '*' and not
    // '<'.
    const int c2 = (f & LINE_COLOUR2) ? 2 : 1;
    if (f & LINE_PLUS) cell(row, kMarkerCol, (f & LINE_PARA_END) ? '*' : '+', c2);
    else if (f & LINE_PARA_END) cell(row, kMarkerCol, '<', c2);
    else if (f & LINE_RULER) cell(row, kMarkerCol, 0xF9, 1);
    else cell(row, kMarkerCol, glyph::kVertical, (f & LINE_COLOUR2) ? 2 : 3);
}

// Rows below the section's last line are blank, while draw_line fills a line's unused columns with
// underscores, so the user sees where the section ends.
void blank_row(int row) {
    for (int c = 1; c <= kTextCols; ++c) cell(row, c, ' ', 11);
    cell(row, kMarkerCol, glyph::kVertical, 3);
}

// Columns [from, to] of the line lie in the block.
struct span {
    // Empty by default: no column is both at least 1 and at most 0.
    int from = 1, to = 0;
};

// Text index i stands in screen column 1 + i. The highlight covers characters only, not the
// underscores behind them.
void draw_line(int row, int l, span hl) {
    const char* t = at(l).text;
    const int n = std::min(len(l), kTextCols);
    for (int i = 0; i < kTextCols; ++i) {
        if (i < n) cell(row, 1 + i, uint8_t(t[i]), i >= hl.from && i <= hl.to ? 9 : 7);
        else cell(row, 1 + i, '_', 6);
    }
    draw_marker(row, l);
}

// Walks the block while lines are drawn in chain order.
struct block_walk {
    const block_marks& m;
    bool on;
    bool inside = false;
    block_walk(const block_marks& marks, bool highlight, int section, int first) : m(marks), on(highlight) {
        if (!on) return;
        // Finds out whether the block began above the first drawn line. For a block that starts at
        // the section's third line in a window that starts at its eighth, inside has to be true
        // already.
        for (int l = add.head[section], g = 0; l >= 0 && l != first && g < kPoolLines; l = next(l), ++g) {
            if (l == m.start_line) inside = true;
            if (l == m.end_line) inside = false;
        }
    }
    // Has to be called once for each line in chain order, because inside carries over from one
    // call to the next.
    span of(int l) {
        span s;
        if (!on) return s;
        const bool is_start = l == m.start_line, is_end = l == m.end_line;
        if (is_start && is_end) {
            s = {m.start_col, m.end_col};
        } else if (is_start) {
            s = {m.start_col, kTextCols};
            inside = true;
        } else if (is_end) {
            s = {0, m.end_col};
            inside = false;
        } else if (inside) {
            s = {0, kTextCols};
        }
        return s;
    }
};

void show_remaining() {
    char text[32];
    std::snprintf(text, sizeof text, "Remaining Lines: %3d", std::max(0, add.remaining_lines));
    put_text(kTop, kRight - 25, text, 1);
}

void draw_ruler() {
    for (int i = 0; i < kTextCols; ++i) cell(kRulerRow, 1 + i, uint8_t(le.ruler[i]), 1);
}

void set_ruler(const char* text) {
    const int n = text ? int(strnlen(text, kTextCols)) : 0;
    // Columns past the end of the text count as having no stop, so a null or short text still
    // fills the whole ruler.
    for (int i = 0; i < kTextCols; ++i) le.ruler[i] = i < n ? text[i] : char(kNoStop);
    le.ruler[kTextCols] = 0;
}

bool is_ruler(int l) { return l >= 0 && has(l, LINE_RULER); }

// The one-line layout shows 78 columns: the cursor stands at most on the last.
int column_limit(int l) { return std::min(len(l), kTextCols - 1); }

// Whether a line could be had, without taking it.
int remaining_free() {
    for (int i = 0; i < kPoolLines; ++i) {
        const addendum_line& a = add.line[size_t(i)];
        // A section's only line also has both links at -1, so the heads are searched before the
        // line counts as free.
        if (a.prev == -1 && a.next == -1) {
            bool head = false;
            for (int s = 0; s < kSectionCount; ++s) head = head || add.head[s] == i;
            if (!head) return 1;
        }
    }
    return 0;
}

void clamp_column() { le.column = std::clamp(le.column, 0, column_limit(le.line)); }

// Keeps the cursor line on le.row where enough lines stand above it. The block is highlighted in
// state 2 only.
void redraw_all() { redraw_lines(le.line, le.marks, le.marks.state == 2, false, -1); }

void show_from_top() {
    clamp_column();
    redraw_lines(le.line, le.marks, le.marks.state == 2, true, -1);
}

// While this is true, the commands that check it refuse to change text.
bool blocked() { return le.marks.state != 0; }

void refuse() { beep(); }

// One line up or down, the window scrolling at its edges.
bool line_up() {
    const int p = prev(le.line);
    if (p < 0) return false;
    le.line = p;
    // At the top row the window moves instead of the cursor: the rows from le.row down shift by
    // one, and load_line fills the freed row on the next pass.
    if (le.row <= kFirstRow) scroll_lines(2, -1);
    else --le.row;
    return true;
}

bool line_down() {
    const int n = next(le.line);
    if (n < 0) return false;
    le.line = n;
    if (le.row >= kLastRow) scroll_lines(1, 1);
    else ++le.row;
    return true;
}

int lines_above(int l) {
    int n = 0;
    for (int p = prev(l); p >= 0 && n < kPoolLines; p = prev(p)) ++n;
    return n;
}

int paragraph_start(int l) {
    while (prev(l) >= 0 && !has(prev(l), LINE_PARA_END)) l = prev(l);
    return l;
}

// The edit buffer back into the line. Text past 78 characters (a date typed
// into a nearly full line) goes on in new lines after it; true when the
// line then wants a refill.
bool store_line() {
    addendum_line& cur = at(le.line);
    const int n = edit_len();
    if (is_ruler(le.line)) {
        // A ruler is cut at 78 columns and does not run on into another line.
        const int keep = std::min(n, kTextCols);
        std::memcpy(cur.text, edit_buf, size_t(keep));
        cur.text[keep] = 0;
        return false;
    }
    if (n == kTextCols + 1 && tb.line_full && le.column > 0 && remaining_free() == 0) {
        // Nowhere to carry the overflow: the key just typed is refused.
        beep();
        // Drops the character just before the cursor. With 79 characters and the cursor at 40,
        // characters 0 to 38 stay, number 39 goes, and 40 to 78 move down one place, which makes
        // 78 again.
        --le.column;
        std::memcpy(cur.text, edit_buf, size_t(le.column));
        std::memcpy(cur.text + le.column, edit_buf + le.column + 1, size_t(n - le.column - 1));
        cur.text[kTextCols] = 0;
        return false;
    }
    const int keep = std::min(n, kTextCols);
    // Text the user typed or deleted is the user's, also on a line that
    // came with the DEFAULTS text: it is saved like any other.
    if (n != len(le.line) || std::memcmp(cur.text, edit_buf, size_t(keep)) != 0)
        cur.flags &= uint8_t(~LINE_DEFAULT);
    std::memcpy(cur.text, edit_buf, size_t(keep));
    cur.text[keep] = 0;
    int after = le.line;
    // Cuts the rest into pieces of at most 78: from 100 characters, 78 stay and 22 go into one new
    // line.
    for (int from = keep; from < n; from += kTextCols) {
        const int l = alloc_line();
        if (l < 0) {
            beep();
            break;
        }
        at(l) = addendum_line{};
        const int piece = std::min(kTextCols, n - from);
        std::memcpy(at(l).text, edit_buf + from, size_t(piece));
        // The flags are copied before the line in front loses its paragraph end, so the end moves
        // along to the last piece.
        at(l).flags = uint8_t(at(after).flags & ~LINE_RULER);
        at(after).flags &= uint8_t(~LINE_PARA_END);
        link_after(after, l);
        after = l;
    }
    return n > kTextCols;
}

// ---- the keys that concern more than the line -----------------------------------

void split_line() {
    const int fresh = alloc_line();
    if (fresh < 0) {
        refuse();
        return;
    }
    // Cleared before it is linked, as this also resets the links. The line is taken first, so with
    // an empty pool nothing has changed.
    at(fresh) = addendum_line{};
    const int cur = le.line;
    if (is_ruler(cur)) {
        if (le.column == 0) {
            // Enter at the start of a ruler opens a paragraph above it. The cursor stays on the
            // ruler, which is now one row further down.
            at(fresh).flags = LINE_PARA_END;
            link_before(le.section, cur, fresh);
            if (le.row < kLastRow) ++le.row;
            redraw_all();
            return;
        }
        link_after(cur, fresh);
        if (is_ruler(next(fresh))) at(fresh).flags = LINE_PARA_END;
    } else {
        addendum_line& c = at(cur);
        const int n = len(cur);
        const int at_col = std::min(le.column, n);
        // The new line inherits the old paragraph end, and the old line then gets one of its own:
        // "one two" split at 4 becomes the paragraphs "one " and "two". At the end of a line the
        // new one starts without colour and plus.
        at(fresh).flags = c.flags;
        if (at_col >= n) at(fresh).flags &= uint8_t(~(LINE_COLOUR2 | LINE_PLUS));
        c.flags |= LINE_PARA_END;
        std::memcpy(at(fresh).text, c.text + at_col, size_t(n - at_col));
        c.text[at_col] = 0;
        link_after(cur, fresh);
    }
    le.line = fresh;
    le.column = 0;
    if (le.row < kLastRow) ++le.row;
    redraw_all();
}

// Del, ^G or ^T came back: join with the next paragraph at a line's end, and
// refill the paragraph either way.
void join_lines(bool was_empty) {
    const int cur = le.line;
    if (is_ruler(cur)) return;
    const int n = len(cur);
    // A line that this very key emptied (n is 0 but was_empty is false) is not joined yet; that
    // takes one more key. Clearing the paragraph end is what lets reflow pull the next paragraph
    // up.
    if ((was_empty || (n > 0 && le.column >= n)) && has(cur, LINE_PARA_END) && next(cur) >= 0 &&
        !is_ruler(next(cur)))
        at(cur).flags &= uint8_t(~LINE_PARA_END);
    // What the rows below the two redrawn ones show, to see whether they changed.
    struct shown {
        int line;
        char text[kLineTextSize];
    } before[kLastRow - kFirstRow + 1];
    int count = 0;
    for (int l = cur; l >= 0 && le.row + count <= kLastRow; l = next(l), ++count) {
        before[count].line = l;
        std::memcpy(before[count].text, at(l).text, kLineTextSize);
    }
    le.line = reflow(le.section, cur, 1, le.marks);
    bool same = le.line == cur;
    int l = le.line;
    // The first two rows are redrawn in either case, so for them only the line number has to
    // match. From the third on the text must match too, or the whole window is drawn again.
    for (int i = 0; i < count && same; ++i) {
        same = l == before[i].line &&
               (i < 2 || std::memcmp(at(l).text, before[i].text, kLineTextSize) == 0);
        if (same) l = next(l);
    }
    clamp_column();
    if (same) redraw_lines(le.line, le.marks, false, false, 2);
    else redraw_all();
}

void delete_line() {
    const int cur = le.line;
    // The last line of the chain is emptied and not freed, so the section keeps at least one line
    // for the cursor.
    if (next(cur) < 0) {
        addendum_line& c = at(cur);
        c.text[0] = 0;
        // A ruler emptied by ^Y would leave a line that takes no text.
        c.flags &= uint8_t(~(LINE_PARA_END | LINE_COLOUR2 | LINE_PLUS | LINE_RULER));
    } else {
        const int n = next(cur);
        unlink_free(le.section, cur);
        le.line = n;
    }
    // A text line directly above a ruler has to end its paragraph; insert_ruler and tab_to_stop
    // keep the same rule from their side.
    if (is_ruler(le.line) && prev(le.line) >= 0 && !is_ruler(prev(le.line)))
        at(prev(le.line)).flags |= LINE_PARA_END;
    le.column = 0;
    redraw_all();
}

void tab_to_stop() {
    const int cur0 = le.line;
    int stop = -1;
    for (int i = le.column + 1; i < kTextCols; ++i)
        if (uint8_t(le.ruler[i]) != kNoStop) {
            stop = i;
            break;
        }
    if (stop < 0 || le.ruler[stop] == 'C') return;
    if (is_ruler(cur0)) {
        le.column = std::min(stop, kTextCols - 1);
        return;
    }
    const char kind = le.ruler[stop];
    bool moved = false;
    // Puts in one blank at a time: with the cursor at 5 and the stop at 10, five blanks. A line
    // that reaches 78 characters is refilled at once, which may change le.line and its length, so
    // both are read again on each turn. The guard ends the loop if refilling keeps the stop out of
    // reach.
    for (int guard = 0; le.column < stop && guard < 4 * kTextCols; ++guard) {
        addendum_line& c = at(le.line);
        const int n = len(le.line);
        // A line that could not be split keeps its 78 characters whole.
        if (n >= kTextCols) {
            refuse();
            break;
        }
        const int at_col = std::clamp(le.column, 0, n);
        std::string spaced(c.text, size_t(n));
        spaced.insert(size_t(at_col), 1, ' ');
        std::memcpy(c.text, spaced.c_str(), spaced.size() + 1);
        le.column = at_col + 1;
        moved = true;
        if (n >= 77) le.line = reflow(le.section, le.line, 1, le.marks);
    }
    // Closes the paragraph above, so that a later refill does not run the spaced line into it.
    if (prev(le.line) >= 0 && !is_ruler(prev(le.line))) at(prev(le.line)).flags |= LINE_PARA_END;
    if (le.column >= stop) {
        le.column = stop;
        if (kind == 'D' || kind == 'R') {
            tb.align_run = 1;
            tb.align_decimal = kind == 'D' ? 1 : 0;
        }
    }
    if (moved) {
        // Twelve rows is more than the window has; redraw_lines cuts this to the rows from the
        // cursor down. The row above is not among them, so its marker, which may have just
        // changed, is drawn separately.
        redraw_lines(le.line, le.marks, false, false, 12);
        if (le.row > kFirstRow && prev(le.line) >= 0) draw_marker(le.row - 1, prev(le.line));
    }
}

void insert_ruler() {
    const int fresh = alloc_line();
    if (fresh < 0) {
        refuse();
        return;
    }
    // A new ruler starts without stops; this also replaces the ruler being shown.
    set_ruler(nullptr);
    at(fresh) = addendum_line{};
    std::memcpy(at(fresh).text, le.ruler, kTextCols);
    at(fresh).flags = LINE_RULER;
    link_before(le.section, le.line, fresh);
    if (prev(fresh) >= 0 && !is_ruler(prev(fresh))) at(prev(fresh)).flags |= LINE_PARA_END;
    draw_ruler();
    le.line = fresh;
    // On the last row the ruler moves up one, so that the line it was put in front of stays in
    // view.
    if (le.row >= kLastRow) --le.row;
    clamp_column();
    redraw_all();
}

void toggle_paragraph(uint8_t flag) {
    const int first = paragraph_start(le.line);
    // The line under the cursor decides for the whole paragraph, so one with mixed flags comes out
    // uniform.
    const bool on = has(le.line, flag);
    for (int l = first, g = 0; l >= 0 && g < kPoolLines; l = next(l), ++g) {
        if (!is_ruler(l)) {
            if (on) at(l).flags &= uint8_t(~flag);
            else at(l).flags |= flag;
        }
        if (has(l, LINE_PARA_END)) break;
    }
    redraw_all();
}

void zap_section() {
    if (!zap_prompt()) return;
    const int s = le.section;
    for (int l = add.head[s], g = 0; l >= 0 && g < kPoolLines; ++g) {
        const int n = next(l);
        free_line(l);
        l = n;
    }
    add.head[s] = -1;
    // Loads the section afresh without a file path. Of what that gives, the first paragraph is
    // kept and one empty line is put after it; a single loaded line stays as it is.
    load_addenda(true, s, nullptr);
    int h = add.head[s];
    if (h < 0) {
        h = alloc_line();
        if (h < 0) return;   // cannot happen: the section's own lines were just freed
        at(h) = addendum_line{};
        add.head[s] = int16_t(h);
    }
    if (next(h) >= 0) {
        int title_end = h;
        while (next(title_end) >= 0 && !has(title_end, LINE_PARA_END)) title_end = next(title_end);
        for (int l = next(title_end), g = 0; l >= 0 && g < kPoolLines; ++g) {
            const int n = next(l);
            free_line(l);
            l = n;
        }
        at(title_end).next = -1;
        const int fresh = alloc_line();
        if (fresh >= 0) {
            at(fresh) = addendum_line{};
            link_after(title_end, fresh);
        }
    }
    // The marks may name lines that were just freed.
    le.marks = block_marks{};
    le.line = last_line(s);
    le.column = 0;
    show_from_top();
}

void word_left_in_line() {
    const char* t = at(le.line).text;
    // Blanks to the left are skipped first and then the word: in "one two" the cursor goes from 7
    // to 4 and from there to 0.
    int c = std::min(le.column, len(le.line));
    while (c > 0 && t[c - 1] == ' ') --c;
    while (c > 0 && t[c - 1] != ' ') --c;
    le.column = c;
}

void word_right_in_line() {
    const char* t = at(le.line).text;
    const int n = len(le.line);
    int c = le.column;
    while (c < n && t[c] != ' ') ++c;
    while (c < n && t[c] == ' ') ++c;
    le.column = c;
}

bool leaves_line(uint16_t key) {
    switch (key) {
    case k::Up: case k::ctrl('e'): case k::F5:
    case k::Down: case k::ctrl('x'): case k::F9:
    case k::ctrl('b'): case k::ctrl('c'): case k::ctrl('r'):
    case k::Home: case k::End: case k::PgUp: case k::PgDn:
    case k::CtrlEnd: case k::CtrlPgDn: case k::CtrlHome: case k::CtrlPgUp:
        return true;
    default:
        return false;
    }
}

void to_previous_line_end() {
    if (line_up()) le.column = column_limit(le.line);
}

void to_next_line_start() {
    if (line_down()) le.column = 0;
}

// One key that came back from the line; false when the editor is left.
bool line_key(uint16_t key, bool was_empty) {
    if (leaves_line(key) && !blocked()) {
        // The paragraph is refilled before the cursor leaves it. This may change le.line, so the
        // length below is taken afterwards. With a block marked it is left out.
        le.line = reflow(le.section, le.line, -1, le.marks);
        clamp_column();
        redraw_all();
    }
    const int n = len(le.line);
    switch (key) {
    case k::Esc:
        // The first Esc only gives up the block; the next one leaves the editor.
        if (!blocked()) return false;
        le.marks.state = 0;
        redraw_all();
        return true;
    case k::F3:
        return false;
    case k::F2:
        save_report_and_addenda();
        redraw_all();
        return true;
    case k::Up: case k::ctrl('e'): case k::F5:
        if (prev(le.line) < 0) le.column = 0;
        else if (line_up()) clamp_column();
        return true;
    case k::Down: case k::ctrl('x'): case k::F9:
        if (next(le.line) < 0) le.column = column_limit(le.line);
        else if (line_down()) clamp_column();
        return true;
    case k::Left: case k::F7:
        // With a block the cursor moves by one character, so its ends can be set exactly;
        // otherwise the key moves by a word.
        if (blocked() && le.column > 0) {
            --le.column;
            return true;
        }
        [[fallthrough]];
    case k::ctrl('a'): case k::ctrl('s'): case k::CtrlLeft:
        if (le.column > 0) word_left_in_line();
        else to_previous_line_end();
        return true;
    case k::Right: case k::F8:
        if (blocked() && le.column <= n - 2) {
            ++le.column;
            return true;
        }
        [[fallthrough]];
    case k::ctrl('d'): case k::ctrl('f'): case k::CtrlRight:
        if (le.column < n) word_right_in_line();
        else to_next_line_start();
        return true;
    case k::Home:
        if (blocked()) le.column = 0;
        else refuse();
        return true;
    case k::End:
        if (blocked()) le.column = std::min(n, kTextCols - 1);
        else refuse();
        return true;
    case k::PgUp: case k::ctrl('r'): {
        if (prev(le.line) < 0) return true;
        int l = le.line;
        for (int i = 0; i < 10 && prev(l) >= 0; ++i) l = prev(l);
        // Keeps the move from stopping just short of the start: with the cursor three rows below
        // the top and only two lines above the target, it goes to the first line.
        if (lines_above(l) < le.row - kFirstRow) l = add.head[le.section];
        le.line = l;
        show_from_top();
        return true;
    }
    case k::PgDn: case k::ctrl('c'): {
        if (next(le.line) < 0) return true;
        for (int i = 0; i < 10 && next(le.line) >= 0; ++i) le.line = next(le.line);
        show_from_top();
        return true;
    }
    case k::CtrlHome:
        le.line = add.head[le.section];
        le.column = 0;
        show_from_top();
        return true;
    case k::CtrlEnd:
        le.line = last_line(le.section);
        le.column = column_limit(le.line);
        show_from_top();
        return true;
    case k::CtrlPgUp: {
        int l = paragraph_start(le.line);
        // Already at the start of a paragraph, so the one before is taken.
        if (l == le.line && prev(l) >= 0) l = paragraph_start(prev(l));
        le.line = l;
        le.column = 0;
        show_from_top();
        return true;
    }
    case k::CtrlPgDn: {
        int l = le.line;
        while (next(l) >= 0 && !has(l, LINE_PARA_END)) l = next(l);
        if (next(l) >= 0) {
            le.line = next(l);
            le.column = 0;
            show_from_top();
        }
        return true;
    }
    case k::Enter:
        if (blocked()) refuse();
        else split_line();
        return true;
    case k::Del: case k::ctrl('g'): case k::ctrl('t'):
        if (blocked()) refuse();
        else join_lines(was_empty);
        return true;
    case k::ctrl('y'):
        if (blocked()) refuse();
        else delete_line();
        return true;
    case k::Tab:
        if (blocked()) refuse();
        else tab_to_stop();
        return true;
    case k::alt('i'):
        if (blocked()) refuse();
        else insert_ruler();
        return true;
    case k::alt('c'):
        if (blocked()) refuse();
        else toggle_paragraph(LINE_PLUS);
        return true;
    case k::alt('m'):
        if (blocked()) refuse();
        else toggle_paragraph(LINE_COLOUR2);
        return true;
    case k::alt('z'):
        zap_section();
        return true;
    case k::alt('x'):
        // The prompts overwrite the edit buffer. Without a block the main loop loads the line
        // again on its next pass, so nothing has to be restored here.
        if (extract_addendum_section(le.section, le.line, le.column)) show_from_top();
        return true;
    case k::F6: case k::shift_fn(6):
        if (blocked() || is_ruler(le.line)) {
            refuse();
            return true;
        }
        le.line = insert_into_addendum(key, le.section, le.line, le.column);
        // A negative answer means there is no line to stand on, so the cursor goes to the
        // section's head.
        if (le.line < 0) le.line = add.head[le.section];
        le.line = reflow(le.section, le.line, -1, le.marks);
        clamp_column();
        redraw_all();
        return true;
    case k::ctrl('k'):
        block_command();
        return true;
    // For Ctrl-B the refill at the top of this function was the whole job.
    case k::ctrl('b'): case k::ctrl('n'):
        return true;
    default:
        refuse();
        return true;
    }
}

// Puts the current line into the edit buffer on its row.
void load_line() {
    show_remaining();
    refresh_ruler(le.line);
    tb.line_full = false;
    tb.line_layout.row = uint8_t(le.row);
    SCREEN_CONVERT(tb.line_layout);
    // The column has to fit the line and the layout has to be on the right row before the text
    // goes in.
    clamp_column();
    INIT_TEXT(at(le.line).text);
    tb.ruler_line = is_ruler(le.line) ? le.line : -1;
    if (le.marks.state == 2) redraw_all();
    draw_marker(le.row, le.line);
}

// The row of a line shown below up to nine of the lines before it.
int row_of_start(int line) { return kFirstRow + std::min(lines_above(line), kLastRow - kFirstRow); }

}  // namespace

// ---- the window and its rows ------------------------------------------------------

void open_addendum_window() {
    push_window(kTop, kLeft, kBottom, kRight);
    open_frame(kLeft, kTop, kRight, kBottom, nullptr, 6);
    put_text(kTop, 34, " ADDENDUM ", 1);
    put_text(kBottom, 26, " <F3>,<ESC> RETURN TO FORM ", 1);
    tb.edit_window = {kTop, kLeft, kBottom, kRight};
}

void close_addendum_window() { pop_window(kTop, kLeft, kBottom, kRight); }

void scroll_lines(int part, int lines) {
    // Part 1 is the rows from the top down to the cursor, and part 2 those from the cursor to the
    // bottom. A part of a single row is not scrolled; the caller's redraw overwrites it.
    const int top = part == 1 ? kFirstRow : le.row;
    const int bottom = part == 1 ? le.row : kLastRow;
    if (bottom <= top) return;
    scroll_window(1, top, kMarkerCol, bottom, lines, colour_attr(11));
}

void redraw_lines(int line, const block_marks& marks, bool highlight, bool from_top, int count) {
    const int s = le.section;
    if (s < 0 || s >= kSectionCount || line < 0 || line >= kPoolLines) return;
    if (highlight && (marks.start_line < 0 || marks.end_line < 0)) return;
    int cur_row, cur_col;
    read_cursor(cur_row, cur_col);
    if (from_top && line == le.line) le.row = kFirstRow;
    le.row = std::clamp(le.row, kFirstRow, kLastRow);
    int first = line, row = from_top ? kFirstRow : le.row;
    // A negative count draws the whole window; otherwise that many rows from the starting row are
    // drawn, cut at the last one, so two rows from row 23 are just row 23.
    if (count < 0) {
        if (!from_top) {
            int above = 0;
            while (above < le.row - kFirstRow && prev(first) >= 0) {
                first = prev(first);
                ++above;
            }
            // Fewer lines above than rows: the section's start goes to the top.
            if (line == le.line) le.row = kFirstRow + above;
            row = kFirstRow;
        }
    }
    const int last_row = count < 0 ? kLastRow : std::min(kLastRow, row + count - 1);
    block_walk walk(marks, highlight, s, first);
    int l = first;
    for (int r = row; r <= last_row; ++r) {
        if (l >= 0) {
            draw_line(r, l, walk.of(l));
            l = next(l);
        } else {
            blank_row(r);
        }
    }
    set_cursor(cur_row, cur_col);
}

void refresh_ruler(int line) {
    // The ruler in force is the nearest one at or above the line; without one the ruler has no
    // stops.
    int l = line;
    for (int g = 0; l >= 0 && !is_ruler(l) && g < kPoolLines; ++g) l = prev(l);
    set_ruler(l >= 0 ? at(l).text : nullptr);
    draw_ruler();
}

void show_edit_ruler() {
    // Read from the edit buffer, so le.ruler follows what is typed before store_line puts it into
    // the line.
    set_ruler(edit_buf);
    draw_ruler();
}

// ---- the editor ----------------------------------------------------------------------

void line_editor(int section, int first_line, int column) {
    if (section < 0 || section >= kSectionCount) return;
    // A line outside the pool means the section's head. For an empty section one line is made
    // below, as the loop needs a line to edit.
    if (first_line < 0 || first_line >= kPoolLines) first_line = add.head[section];
    if (first_line < 0) {
        first_line = alloc_line();
        if (first_line < 0) {
            beep();
            return;
        }
        at(first_line) = addendum_line{};
        add.head[section] = int16_t(first_line);
    }
    le.section = section;
    le.line = first_line;
    le.column = column;
    le.marks = block_marks{};
    le.row = row_of_start(first_line);
    count_remaining_lines();
    tb.edit_window = {kTop, kLeft, kBottom, kRight};
    tb.in_addendum = true;
    tb.ruler_line = -1;
    tb.align_run = 0;
    tb.align_decimal = 0;
    clamp_column();
    redraw_all();

    int shown_line = -1;
    for (;;) {
        // Without a block the line is loaded on each pass, because a command may have changed its
        // text with le.line still the same. With a block only a move to another line makes it
        // necessary.
        if (le.line != shown_line || le.marks.state == 0) load_line();
        shown_line = le.line;
        // Taken before the edit, so join_lines can tell a line that was already empty from one
        // just emptied.
        const bool was_empty = len(le.line) == 0;
        uint16_t key;
        if (le.marks.state != 0) {
            clamp_column();
            set_edit_cursor(le.column);
            char text[16];
            std::snprintf(text, sizeof text, "Column: %2d", le.column);
            put_text(kTop, kLeft + 5, text, 1);
            set_cursor(le.row, 1 + le.column);
            key = get_key();
        } else {
            edit_text(le.column, false);
            // Has to come before store_line, which uses the column and may move it back by one.
            le.column = tb.edit_cursor;
            const bool overflow = store_line();
            tb.ruler_line = -1;
            if (tb.line_full || overflow) {
                tb.line_full = false;
                const int c = le.column;
                const bool space_before = c > 0 && c <= len(le.line) && at(le.line).text[c - 1] == ' ';
                const int r = reflow(section, le.line, 1, le.marks);
                const int kept = len(r);
                // The cursor's text moved to the next line. With a cursor at 79, 72 characters
                // kept and 6 on the next line, n starts as 7; since 6 is not below the length of
                // 6, one comes off, and the cursor stands at 6, just behind the last character.
                if (c > kept && next(r) >= 0 && !is_ruler(r)) {
                    const int nx = next(r);
                    const int nl = len(nx);
                    int n = c - kept;
                    if (n - 1 >= 0 && (n - 1 >= nl || at(nx).text[n - 1] == ' ')) --n;
                    else if (n != 0 && (c < 77 || space_before)) --n;
                    le.line = nx;
                    le.column = std::clamp(n, 0, nl);
                    if (le.row < kLastRow) ++le.row;
                } else {
                    le.line = r;
                    le.column = std::min(c, column_limit(r));
                }
                redraw_all();
                shown_line = -1;
                // No key is fetched here; the new line is loaded and editing goes on in it.
                continue;
            }
            key = get_key();
        }
        if (!line_key(key, was_empty)) break;
        if (!(le.line >= 0 && le.line < kPoolLines)) le.line = add.head[section];
        // The block commands may have changed the line shown.
        if (key == k::ctrl('k')) shown_line = -1;
    }
    // These fields of tb are shared with the editing of form fields, so they are reset before
    // going back.
    tb.in_addendum = false;
    tb.ruler_line = -1;
    tb.align_run = 0;
    tb.align_decimal = 0;
    tb.line_full = false;
}
