// The line editor's ^K commands: marking a block, copying, moving and
// deleting it, and keeping blocks in files of their own (write, read, print
// through the spooler, delete), and the section's line counts.
#include "addendum/blocks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "addendum/block_file.h"
#include "addendum/pick_file.h"
#include "addendum/sections.h"
#include "library/viewer.h"
#include "platform/dos_error.h"
#include "platform/dosfs.h"
#include "platform/launch_block.h"
#include "platform/process.h"
#include "screen/screen.h"

namespace {

constexpr int kRulerEnd = 78;    // a mark past column 0 of a ruler stands at its end
constexpr int kTopRow = 12;      // the addendum window's top row carries the label
constexpr int kLabelCol = 2;
constexpr int kFirstRow = 14;

// The index is not checked here: -1, the value of an unset mark or link, would turn into a huge
// size_t. Test with in_pool first.
addendum_line& at(int l) { return add.line[size_t(l)]; }
bool in_pool(int l) { return l >= 0 && l < kPoolLines; }
bool valid_section(int s) { return s >= 0 && s < kSectionCount; }
// Bounded by kLineTextMax, so text without a terminator cannot carry the count past its own line.
int length(int l) { return int(strnlen(at(l).text, kLineTextMax)); }
bool is_ruler(int l) { return (at(l).flags & LINE_RULER) != 0; }

// Where a mark or the cursor stands for the block commands.
int effective_col(int line, int col) {
    if (col < 0) return 0;
    // A ruler has only two places for a mark, its front and its end: column 5 on a ruler becomes
    // 78, column 0 stays 0. On a text line column 5 stays 5.
    return is_ruler(line) && col > 0 ? kRulerEnd : col;
}

// A line counts as following itself. The guard allows at most kPoolLines steps, so links that form
// a ring still end the walk.
bool follows(int from, int to) {
    for (int l = from, guard = 0; in_pool(l) && guard < kPoolLines; l = at(l).next, ++guard)
        if (l == to) return true;
    return false;
}

// Start first: columns in order on one line, else the marks exchanged when
// the end does not follow the start.
void normalise(block_marks& m) {
    // With only one mark set there is nothing to order; ^K B relies on this when it has just
    // cleared the end.
    if (!in_pool(m.start_line) || !in_pool(m.end_line)) return;
    if (m.start_line == m.end_line) {
        if (m.start_col > m.end_col) std::swap(m.start_col, m.end_col);
    } else if (!follows(m.start_line, m.end_line)) {
        std::swap(m.start_line, m.end_line);
        std::swap(m.start_col, m.end_col);
    }
}

// Both marks set, in the section's chain, the end on or after the start.
// Marks may outlive their lines (a line freed since), so this is checked
// before anything is copied or removed.
bool block_in_section(int section, const block_marks& m) {
    // The section number is tested first because it indexes add.head below.
    if (!valid_section(section) || !in_pool(m.start_line) || !in_pool(m.end_line) || m.start_col < 0 ||
        m.end_col < 0)
        return false;
    if (m.start_line == m.end_line && m.start_col > m.end_col) return false;
    // The end only counts once the start has been passed, so marks in the wrong order fail here.
    // For a block on one line both tests succeed in the same step.
    bool started = false;
    for (int l = add.head[section], guard = 0; in_pool(l) && guard < kPoolLines; l = at(l).next, ++guard) {
        if (l == m.start_line) started = true;
        if (started && l == m.end_line) return true;
    }
    return false;
}

bool line_in_section(int section, int line) {
    if (!valid_section(section)) return false;
    for (int l = add.head[section], guard = 0; in_pool(l) && guard < kPoolLines; l = at(l).next, ++guard)
        if (l == line) return true;
    return false;
}

// On the start line at or before the start column, on the end line past the
// end column or at its text's end, and off the block's lines: outside.
bool cursor_inside(int line, int col, const block_marks& m) {
    // The column must already be an effective one. For a block over columns 5 to 9 of a
    // 20-character line, 5 is still outside, 6 to 9 are inside and 10 is outside again. Lines
    // between the first and the last are inside at any column.
    if (line == m.start_line && col <= m.start_col) return false;
    if (line == m.end_line && (col > m.end_col || col >= length(line))) return false;
    for (int l = m.start_line, guard = 0; in_pool(l) && guard < kPoolLines; l = at(l).next, ++guard) {
        if (l == line) return true;
        if (l == m.end_line) break;
    }
    return false;
}

// The block's characters as new lines with the flags of their source lines.
bool copy_lines(const block_marks& m, int& first, int& last) {
    // Starting at -1 also covers failure on the very first line: free_chain(-1) then does nothing.
    first = last = -1;
    for (int l = m.start_line, guard = 0; in_pool(l) && guard < kPoolLines; l = at(l).next, ++guard) {
        const int n = length(l);
        const int from = l == m.start_line ? std::min(m.start_col, n) : 0;
        // The end column belongs to the block, hence the + 1; the limit n covers marks at or past
        // the text's end. In "one two", marks 4 and 6 give from 4, to 7, and "two" is copied.
        const int to = l == m.end_line ? std::min(m.end_col + 1, n) : n;
        // While the copy is a single line it is linked to nothing and alloc_line could hand it out
        // again, so it is named as the line to keep. From the second line on the links protect the
        // chain.
        const int c = alloc_line_keeping(first == last ? first : -1);
        if (c < 0) {
            free_chain(first);
            first = last = -1;
            return false;
        }
        // No terminator is written: the new line comes back empty, with zeros behind the copied
        // characters.
        if (to > from) std::memcpy(at(c).text, at(l).text + from, size_t(to - from));
        at(c).flags = at(l).flags;
        if (last < 0) {
            first = c;
        } else {
            at(last).next = int16_t(c);
            at(c).prev = int16_t(last);
        }
        last = c;
        if (l == m.end_line) break;
    }
    return first >= 0;
}

// A mark on a line that was split at `col` moves to the line that took the
// rest.
void follow_split(int& mark_line, int& mark_col, int line, int col, int split) {
    // A split of -1 means no line was split. With a split at column 20, a mark at 30 moves to
    // column 10 of the new line, while one at 19 stays where it is.
    if (split >= 0 && mark_line == line && mark_col >= col) {
        mark_line = split;
        mark_col -= col;
    }
}

void redraw(bool highlight) { redraw_lines(le.line, le.marks, highlight, false, -1); }

// The current line on the text area's first row, the window redrawn from it.
void redraw_from_top() {
    // The commands that end here may have put another line under the cursor, perhaps a shorter
    // one, so the column is held to that line's text.
    le.row = kFirstRow;
    le.column = std::min(le.column, in_pool(le.line) ? length(le.line) : 0);
    redraw_lines(le.line, le.marks, false, true, -1);
}

void tell(const std::string& text) { show_message_wait(text.substr(0, 79).c_str()); }

void print_block() {
    char path[kReportPathSize];
    if (pick_file(path, int(sizeof path), "Print Block Name:", false) <= 0) return;
    if (!plat::dos_exists(path)) {
        tell(std::string("Block file not found: ") + path);
        return;
    }
    // The whole screen is saved around the spooler's run. Both kinds of failure are reported
    // before pop_window, which must be reached on each path from here.
    push_window(0, 0, 24, 79);
    const plat::RunResult r = run_spooler(path);
    if (!r.started) {
        scroll_window(22, 9, 56, 12, 0, colour_attr(9));
        draw_box(8, 21, 13, 57);
        put_text(10, 23, "Error...Cannot Spawn SPOOLER.COM", 9);
        put_text(11, 27, "Press any key to continue", 9);
        get_key();
    } else if (r.exit_code != 0) {
        tell(spooler_complaint(r));
    }
    pop_window(0, 0, 24, 79);
}

void delete_block_file() {
    char path[kReportPathSize];
    if (pick_file(path, int(sizeof path), "Delete Block Name:", true) <= 0) return;
    if (!plat::dos_exists(path)) {
        tell(std::string("Block file not found: ") + path);
    } else if (!plat::dos_delete(path)) {
        tell(std::string("Cannot delete ") + path + ": " + plat::dos_error_text(plat::dos_last_error()));
    }
}

void section_information() {
    // pending counts the text lines since the last one that held text and joins the total only
    // when another such line comes. Empty lines at the section's end are therefore left out: text,
    // empty, text, empty makes 4 buffer lines but 3 print lines. Rulers count as buffer lines
    // only.
    int lines = 0, print_lines = 0, pending = 0;
    if (valid_section(le.section)) {
        for (int l = add.head[le.section], guard = 0; in_pool(l) && guard < kPoolLines;
             l = at(l).next, ++guard) {
            ++lines;
            if (is_ruler(l)) continue;
            ++pending;
            if (length(l) > 0) {
                print_lines += pending;
                pending = 0;
            }
        }
    }
    push_window(9, 13, 15, 67);
    scroll_window(14, 10, 66, 14, 0, colour_attr(6));
    draw_box(9, 13, 15, 67);
    char text[64];
    std::snprintf(text, sizeof text, "Current Section Uses %d Buffer Lines.", lines);
    put_text(10, 15, text, 7);
    std::snprintf(text, sizeof text, "This Section will be Printed on %s.", "Separate Sheet");
    put_text(13, 15, text, 7);
    std::snprintf(text, sizeof text, "Current Section Contains %d Print Lines.", print_lines);
    put_text(14, 15, text, 7);
    get_key();
    pop_window(9, 13, 15, 67);
}

// The command letter of a ^K key: ^B, 'B' and 'b' are all B.
int command_of(uint16_t key) {
    // Control keys arrive as 1 to 26: ^B is 2, and 'A' + 2 - 1 is 'B'. A key that is no command
    // letter gives 0, which block_command answers with a beep.
    if (key >= 1 && key <= 26) return 'A' + key - 1;
    if (key >= 'a' && key <= 'z') return key - 'a' + 'A';
    if ((key >= 'A' && key <= 'Z') || key == '?') return key;
    return 0;
}

}  // namespace

// The chain stays the caller's until this returns true; after false the caller has to free it.
// `column` is only read, and marks.state is left for the caller to set.
bool insert_chain(int section, int first, int last, int& line, int& column, block_marks& marks, int* split_line) {
    if (split_line) *split_line = -1;
    if (!valid_section(section) || !in_pool(first) || !in_pool(last) || !in_pool(line)) return false;
    const int cur = line;
    const int col = effective_col(cur, column);
    const int n = length(cur);
    // Column 0 is tested before the length, so an empty cursor line at column 0 gets the chain in
    // front of it. The move command passes column 1 when it needs the chain behind such a line.
    if (col == 0) {
        const int before = at(cur).prev;
        at(first).prev = int16_t(before);
        if (before >= 0) at(before).next = int16_t(first);
        if (add.head[section] == cur) add.head[section] = int16_t(first);
        at(last).next = int16_t(cur);
        at(cur).prev = int16_t(last);
        line = first;
    } else if (col < n) {
        // The only step that can fail comes before any link is changed, so a full pool leaves
        // section and chain as they were. A chain of one line still looks free, hence the line to
        // keep.
        const int rest = alloc_line_keeping(first == last ? first : -1);
        if (rest < 0) return false;
        std::memcpy(at(rest).text, at(cur).text + col, size_t(n - col));
        // The rest inherits the flags, including a paragraph end, and the front part loses that
        // flag because its paragraph now runs on. "alpha beta" split at column 6 leaves "alpha "
        // in front and puts "beta" on the new line.
        at(rest).flags = at(cur).flags;
        at(cur).text[col] = 0;
        at(cur).flags &= uint8_t(~LINE_PARA_END);
        const int after = at(cur).next;
        at(cur).next = int16_t(first);
        at(first).prev = int16_t(cur);
        at(last).next = int16_t(rest);
        at(rest).prev = int16_t(last);
        at(rest).next = int16_t(after);
        if (after >= 0) at(after).prev = int16_t(rest);
        if (split_line) *split_line = rest;
    } else {
        const int after = at(cur).next;
        at(cur).next = int16_t(first);
        at(first).prev = int16_t(cur);
        at(last).next = int16_t(after);
        if (after >= 0) at(after).prev = int16_t(last);
    }
    // A text line directly before a ruler has to end its paragraph. The two tests cover both
    // seams: a ruler behind the chain, and a chain that itself begins with a ruler. delete_block
    // keeps the same rule.
    if (at(last).next >= 0 && is_ruler(at(last).next)) at(last).flags |= LINE_PARA_END;
    if (is_ruler(first) && at(first).prev >= 0 && !is_ruler(at(first).prev))
        at(at(first).prev).flags |= LINE_PARA_END;
    marks.start_line = first;
    marks.start_col = 0;
    marks.end_line = last;
    // One past the last character, so the block takes in the whole last line. Users of the mark
    // limit it to the text's length, and block_file_bytes reads it as including the line's end.
    marks.end_col = length(last);
    return true;
}

bool copy_block(int section, int& line, int& column, block_marks& marks) {
    // Ordering happens on a copy, so a refused command leaves the caller's marks untouched; only
    // insert_chain writes to them.
    block_marks m = marks;
    normalise(m);
    if (!block_in_section(section, m) || !line_in_section(section, line)) return false;
    if (cursor_inside(line, effective_col(line, column), m)) return false;
    int first, last;
    // The text is copied out before the insertion, which may split one of the block's own lines.
    if (!copy_lines(m, first, last)) return false;
    if (!insert_chain(section, first, last, line, column, marks)) {
        free_chain(first);
        return false;
    }
    return true;
}

void delete_block(int section, int& line, int& column, block_marks& marks) {
    block_marks m = marks;
    normalise(m);
    if (!block_in_section(section, m)) return;
    const int sl = m.start_line, el = m.end_line;
    const int col = in_pool(line) ? effective_col(line, column) : 0;

    // Inside one line only characters go; the line stays in the section even when it ends up
    // empty.
    if (sl == el) {
        char* t = at(sl).text;
        const int n = length(sl);
        const int sc = std::min(m.start_col, n);
        const int e = std::min(m.end_col + 1, n);
        if (e <= sc) return;
        // The + 1 brings the terminator along. With 10 characters and marks 3 to 5, sc is 3 and e
        // is 6, so 5 bytes move down. A cursor at column 8 goes to 5, one at 4 goes to 3, and one
        // at 2 stays.
        std::memmove(t + sc, t + e, size_t(n - e + 1));
        if (line == sl) column = col >= e ? col - (e - sc) : std::min(col, sc);
        return;
    }

    const int sc = std::min(m.start_col, length(sl));
    // The first line survives if it has text before the mark, the last if it has text behind it.
    // When both survive they stay two separate lines, now linked to each other.
    const bool start_stays = sc > 0;
    const int end_len = length(el);
    const int rest = std::min(m.end_col + 1, end_len);
    const bool end_stays = rest < end_len;

    // Lines are only collected here and freed at the end, since the walk still needs their links
    // and the cursor and section head may still name them.
    std::vector<int> removed;
    bool cursor_on_block = false;
    for (int l = sl, guard = 0; in_pool(l) && guard < kPoolLines; l = at(l).next, ++guard) {
        if (l == line) cursor_on_block = true;
        if (!(l == sl && start_stays) && !(l == el && end_stays)) removed.push_back(l);
        if (l == el) break;
    }
    if (start_stays) at(sl).text[sc] = 0;
    if (end_stays) std::memmove(at(el).text, at(el).text + rest, size_t(end_len - rest + 1));

    const int before = start_stays ? sl : at(sl).prev;
    const int after = end_stays ? el : at(el).next;
    // With nothing before the block, `after` becomes the section's head below. It is -1 when the
    // block was the whole section.
    if (before >= 0) at(before).next = int16_t(after);
    if (after >= 0) at(after).prev = int16_t(before);
    if (add.head[section] == sl && !start_stays) add.head[section] = int16_t(after);
    if (before >= 0 && after >= 0 && is_ruler(after)) at(before).flags |= LINE_PARA_END;

    if (cursor_on_block) {
        if (line == sl && start_stays) {
            column = std::min(col, sc);
        } else if (line == el && end_stays && col >= rest) {
            // The cursor stood behind the block on its last line and keeps its character: with
            // rest 5, column 8 becomes 3.
            column = col - rest;
        } else if (before >= 0) {
            // On the start line: where the block was.
            line = before;
            column = before == sl ? sc : 0;
        } else {
            // This may be -1 for a moment, when the section has lost all its lines; the step after
            // the freeing then supplies a line.
            line = after;
            column = 0;
        }
    }
    for (int l : removed) free_line(l);
    // A section keeps at least one line, so that the cursor has somewhere to stand. This must
    // follow the freeing, which is what gives a full pool a line to hand out.
    if (add.head[section] < 0) {
        const int l = alloc_line();
        add.head[section] = int16_t(l);
        line = l;
        column = 0;
    }
}

block_file_result write_block_path(const char* path, const block_marks& marks) {
    if (!path || !*path) return block_file_cannot_write;
    // The marks must already be in order, as ^K B and ^K K leave them: block_file_bytes walks
    // forward from the start line and stops only at the end line. Unset marks still give a file,
    // one without text.
    const std::vector<uint8_t> bytes = block_file_bytes(marks);
    return plat::dos_write_file_atomic(path, bytes.data(), bytes.size()) ? block_file_done
                                                                         : block_file_cannot_write;
}

block_file_result read_block_path(const char* path, int section, int& line, int& column, block_marks& marks) {
    if (!path || !*path) return block_file_cannot_open;
    FILE* f = plat::dos_fopen(path, "rb");
    if (!f) return block_file_cannot_open;
    uint8_t head[4];
    // A file shorter than four bytes gives a smaller count, which is_block_file refuses without
    // looking at the bytes.
    const size_t got = std::fread(head, 1, sizeof head, f);
    if (!is_block_file(head, got)) {
        std::fclose(f);
        return block_file_not_block;
    }
    // A cursor line outside the section is answered like a full pool. Testing it before the reader
    // begins means no lines have to be given back.
    if (!line_in_section(section, line)) {
        std::fclose(f);
        return block_file_no_room;
    }
    block_reader r;
    if (!block_reader_begin(r, section)) {
        std::fclose(f);
        return block_file_no_room;
    }
    uint8_t piece[80];
    size_t n;
    // Pieces may break anywhere, even between CR and LF, because the reader keeps its place in
    // `r`. Reading stops early at the end mark, and what follows it in the file is ignored.
    while ((n = std::fread(piece, 1, sizeof piece, f)) > 0)
        if (!block_reader_feed(r, piece, n)) break;
    // The error state has to be fetched before fclose ends the stream.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    int first, last;
    // Called after a read error too: it frees the reader's anchor line and hands over the chain,
    // which is then freed below. `first` is -1 when there is no chain, and freeing that does
    // nothing.
    const block_read_result res = block_reader_finish(r, first, last);
    if (failed) {
        free_chain(first);
        return block_file_cannot_open;
    }
    if (res == block_read_no_room) return block_file_no_room;
    if (res == block_read_empty) return block_file_done;
    if (!insert_chain(section, first, last, line, column, marks)) {
        free_chain(first);
        return block_file_no_room;
    }
    return block_file_done;
}

void write_block_file(const block_marks& marks) {
    char path[kReportPathSize];
    if (pick_file(path, int(sizeof path), "Write Block Name:", true) <= 0) return;
    if (write_block_path(path, marks) != block_file_done)
        tell(std::string("Cannot write block file ") + path + ": " +
             plat::dos_error_text(plat::dos_last_error()));
}

void read_block_file(int section, int& line, int& column, block_marks& marks) {
    char path[kReportPathSize];
    if (pick_file(path, int(sizeof path), "Read Block Name:", false) <= 0) return;
    switch (read_block_path(path, section, line, column, marks)) {
    case block_file_cannot_open:
        tell(std::string("Cannot read block file ") + path + ": " +
             plat::dos_error_text(plat::dos_last_error()));
        break;
    case block_file_no_room:
        tell(std::string("Too few free lines for block file ") + path);
        break;
    // A file that is no block file ends up here as well: nothing is inserted and no message
    // appears.
    default:
        break;
    }
}

void block_command() {
    int cursor_row, cursor_col;
    // The prompt moves the cursor, so its place is kept and put back after the command.
    read_cursor(cursor_row, cursor_col);
    put_text(kTopRow, kLabelCol, "^K ", 9);
    set_cursor(kTopRow, kLabelCol + 2);
    const uint16_t key = get_key();
    const int cmd = command_of(key);
    put_char_at(kTopRow, kLabelCol + 2, cmd ? cmd : ' ', 9);

    block_marks& m = le.marks;
    switch (cmd) {
    case 'B':
        m.start_line = le.line;
        m.start_col = effective_col(le.line, le.column);
        // A first mark drops the end left from an earlier block, or normalise could pair the new
        // start with it. With a block already begun or complete, the end is kept and the two may
        // change places.
        if (m.state == 0) {
            m.state = 1;
            m.end_line = m.end_col = -1;
        }
        normalise(m);
        redraw(true);
        break;
    case 'K':
        if (m.state == 0) {
            beep();
            break;
        }
        m.end_line = le.line;
        m.end_col = effective_col(le.line, le.column);
        m.state = 2;
        normalise(m);
        redraw(true);
        break;
    case 'H':
        // Any state but 0 is switched off. From 0 the block comes back as complete, provided both
        // lines are still named; this is how a copy, whose marks outlive the command, can be shown
        // again.
        m.state = m.state != 0 || m.start_line < 0 || m.end_line < 0 ? 0 : 2;
        redraw(m.state == 2);
        break;
    case 'C':
        if (m.state != 2) {
            beep();
        } else if (copy_block(le.section, le.line, le.column, m)) {
            m.state = 0;
            redraw_from_top();
        } else if (!cursor_inside(le.line, effective_col(le.line, le.column), m)) {
            beep();   // no room for the copy
        }
        break;
    case 'V': {
        if (m.state != 2) {
            beep();
            break;
        }
        block_marks block = m;
        normalise(block);
        // Taken before the insertion, which may change le.line; the marks are adjusted below by
        // where the cursor stood.
        const int cur = le.line, col = effective_col(le.line, le.column);
        if (!block_in_section(le.section, block)) {
            beep();
            break;
        }
        if (cursor_inside(cur, col, block)) break;
        int first, last, split = -1;
        // A move is a copy followed by a deletion, so if the pool runs out before the copy is
        // linked in, the original is still whole.
        if (!copy_lines(block, first, last)) {
            beep();
            break;
        }
        // On the block's own empty last line the copy goes after that line:
        // in front of it, it would lie inside the block that is then deleted.
        int at_column = le.column;
        if (cur == block.end_line && cur != block.start_line && length(cur) == 0) at_column = 1;
        block_marks copy;
        if (!insert_chain(le.section, first, last, le.line, at_column, copy, &split)) {
            free_chain(first);
            beep();
            break;
        }
        // A split on the block's own line carries the marks along. With the block at columns 10 to
        // 15 and the cursor at 4, the block is afterwards at 6 to 11 of the split-off line.
        follow_split(block.start_line, block.start_col, cur, col, split);
        follow_split(block.end_line, block.end_col, cur, col, split);
        // At or past the end of the block's first line the copy went in
        // after that line: the block now goes on after the copy.
        if (block.start_line == cur && block.end_line != cur && at(cur).next == first) {
            block.start_line = at(last).next;
            block.start_col = 0;
        }
        delete_block(le.section, le.line, le.column, block);
        m.start_line = copy.start_line;
        m.start_col = copy.start_col;
        m.end_line = copy.end_line;
        m.end_col = copy.end_col;
        m.state = 0;
        redraw_from_top();
        break;
    }
    case 'Y':
        if (m.state != 2) {
            beep();
            break;
        }
        delete_block(le.section, le.line, le.column, m);
        // The marked lines may have been freed, so the marks must not name them any longer.
        // Clearing the start is enough: ^K H needs both lines, and the next ^K B clears the end.
        m.start_line = m.start_col = -1;
        m.state = 0;
        redraw_from_top();
        break;
    case 'W':
        if (m.state != 2) {
            beep();
            break;
        }
        write_block_file(m);
        m.state = 0;
        redraw(false);
        break;
    case 'R':
        read_block_file(le.section, le.line, le.column, m);
        // No marked block is needed to read one. After an insertion the marks name the new lines,
        // unhighlighted until ^K H.
        m.state = 0;
        redraw_from_top();
        break;
    case 'P':
        print_block();
        break;
    case 'J':
        delete_block_file();
        break;
    case '?':
        section_information();
        break;
    default:
        beep();
        break;
    }
    refresh_ruler(le.line);
    // Draws the window's border (0xC4 is the horizontal line of code page 437) back over the three
    // cells of the label.
    for (int i = 0; i < 3; ++i) put_char_at(kTopRow, kLabelCol + i, 0xC4, 3);
    set_cursor(cursor_row, cursor_col);
}
