#include "addendum/doc_insert.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "addendum/edit_buffer.h"
#include "addendum/line_editor.h"
#include "addendum/sections.h"
#include "form/report.h"
#include "library/library.h"
#include "library/store.h"
#include "library/viewer.h"
#include "platform/dosfs.h"
#include "platform/keys.h"
#include "screen/screen.h"

namespace {

namespace k = plat::key;

// ---- the dialogue's view of the edit buffer --------------------------------

int hook_cursor(int& row, int& col) {
    row = tb.cur_row;
    col = tb.cur_col;
    return tb.edit_cursor;
}

bool hook_type_marker(char ch) {
    const int at = std::min(tb.edit_cursor, edit_len());
    if (!insert_char(uint8_t(ch), at)) return false;
    set_edit_cursor(at);
    if (!step_forward()) set_edit_cursor(at + 1);
    redraw_text(false);
    return true;
}

[[maybe_unused]] const bool kHooked = [] {
    lib_text.cursor = hook_cursor;
    lib_text.type_marker = hook_type_marker;
    lib_text.remove_markers = remove_markers;
    return true;
}();

// The length the current field keeps (its edit capacity when it is not a
// form field).
int field_room() {
    int room = kEditHeld;
    if (tb.edit_capacity > 0) room = std::min(room, tb.edit_capacity);
    const int page = page_index(rpt.current_letter, rpt.page_in_section);
    if (page >= 0 && rpt.current_field >= 0 && rpt.current_field < page_field_count(page)) {
        const form_field& f = form_pages[page].fields[rpt.current_field];
        if (f.len > 0) room = std::min(room, int(f.len));
    }
    return room;
}

// The list viewer over the field being edited: the text, its layout and the
// screen come back as they were.
void choose_from_list(bool scraps) {
    char path[kReportPathSize];
    const bool named = scraps ? scrap_library_path(path, sizeof path) : docs_library_path(path, sizeof path);
    const std::string text = edit_buf;
    static text_buffer_state kept;
    kept = tb;
    push_window(0, 0, 24, 79);
    const int n = named ? view_library(path, scraps) : 0;
    pop_window(0, 0, 24, 79);
    str_copy(edit_buf, kEditBufSize, text.c_str());
    tb = kept;
    numbers.current = n == 0 ? kNumberNone : n;
}

void redraw_whole() {
    const int at = tb.edit_cursor;
    text_changed();
    set_edit_cursor(0);
    redraw_text(true);
    set_edit_cursor(at);
}

}  // namespace

void remove_markers() {
    for (; lib_marks.pending > 0; --lib_marks.pending) {
        const int at = std::min(tb.edit_cursor, edit_len());
        if (at <= 0) continue;
        delete_before(at);
        set_edit_cursor(at - 1);
    }
    lib_marks.pending = 0;
    text_changed();
    redraw_text(false);
}

void insert_scrap() {
    char path[kReportPathSize];
    if (!scrap_library_path(path, sizeof path)) return;
    const std::optional<doc_entry> e = read_doc(path, numbers.current);
    if (!e) return;
    if (!e->empty() && !(*e)[0].empty()) {
        const std::string& s = (*e)[0];
        const int len = edit_len();
        // Whole or not at all: a scrap never pushes the field's own text out.
        if (s.size() + size_t(len) + 1 <= size_t(kEditBufSize) && len + int(s.size()) <= field_room()) {
            const int at = std::min(tb.edit_cursor, len);
            std::memmove(edit_buf + at + s.size(), edit_buf + at, size_t(len - at + 1));
            std::memcpy(edit_buf + at, s.data(), s.size());
        } else {
            beep();
        }
    }
    redraw_whole();
}

bool library_act(int action) {
    remove_markers();
    lib.cursor = std::min(tb.edit_cursor, edit_len());
    if (action == lib_insert) {
        if (numbers.len == 0) choose_from_list(lib.scraps);
        if (!lib.scraps) {
            redraw_whole();
            lib.handed_back = true;
            return true;
        }
        insert_scrap();
        return false;
    }
    if (action == lib_save) {
        if (!lib.scraps) {
            lib.handed_back = true;
            return true;
        }
        save_scrap();
    }
    return false;
}

// ---- the line editor ----------------------------------------------------------

namespace {

constexpr int kWrapColumn = 77;
constexpr int kListShown = 57;

// A free line linked after `after` with its flags; the paragraph end moves
// to the new line. -1 when the pool is full.
int split_after(int after) {
    const int n = alloc_line();
    if (n < 0) return -1;
    addendum_line& cur = add.line[size_t(after)];
    addendum_line& nl = add.line[size_t(n)];
    nl = addendum_line{};
    nl.flags = cur.flags;
    nl.extra = 0;
    nl.prev = int16_t(after);
    nl.next = cur.next;
    if (cur.next >= 0) add.line[size_t(cur.next)].prev = int16_t(n);
    cur.next = int16_t(n);
    cur.flags = uint8_t(cur.flags & ~LINE_PARA_END);
    return n;
}

void show_list(int row) {
    char shown[kListShown + 1];
    str_copy(shown, sizeof shown, numbers.text);
    put_text(row, 22, shown, 7);
    const int end = 22 + int(std::strlen(shown));
    move_to(row, end);
    put_chars(std::max(0, 79 - end), glyph::kHorizontal, 3);
    set_cursor(row, end);
}

// Writes the text into the section from (line, col). False when the pool ran
// out; line and col then stand after what was written.
bool write_text(const std::string& text, int& line, int& col) {
    size_t i = 0;
    while (i < text.size()) {
        // What is inserted is the user's, also on a line of the DEFAULTS
        // text: it is saved like any other.
        add.line[size_t(line)].flags &= uint8_t(~LINE_DEFAULT);
        char* t = add.line[size_t(line)].text;
        int len = int(std::strlen(t));
        if (col > len) {
            std::memset(t + len, ' ', size_t(col - len));
            t[col] = 0;
            len = col;
        }
        const int start_col = col;
        while (i < text.size() && col < kWrapColumn) t[col++] = text[i++];
        t[col] = 0;
        if (i >= text.size()) break;
        // Break at the last space or hyphen written, else at the margin.
        int brk = -1;
        for (int c = col - 1; c > start_col && c > 0; --c)
            if (t[c] == ' ' || t[c] == '-') {
                brk = c;
                break;
            }
        std::string carry;
        if (brk > 0) {
            const int keep = t[brk] == '-' ? brk + 1 : brk;
            carry.assign(t + (t[brk] == ' ' ? brk + 1 : keep));
            t[keep] = 0;
        }
        const int n = split_after(line);
        if (n < 0) {
            col = int(std::strlen(t));
            return false;
        }
        line = n;
        str_copy(add.line[size_t(line)].text, kLineTextSize, carry.c_str());
        col = int(carry.size());
        if (brk < 0 && i < text.size() && text[i] == ' ') ++i;
    }
    return true;
}

}  // namespace

int insert_into_addendum(uint16_t key, int section, int line, int column) {
    if (section < 0 || section >= kSectionCount || line < 0 || line >= kPoolLines) return line;
    const bool scraps = key == k::shift_fn(6);
    const int bottom = tb.edit_window.bottom;
    char path[kReportPathSize];
    bool named;
    if (scraps) {
        named = scrap_library_path(path, sizeof path);
    } else {
        const char* anchor = addendum_sections[section].anchor;
        const bool field = anchor[0] >= 'A' && anchor[0] <= 'Z';
        named = docs_library_path_for(field ? anchor : "", path, sizeof path);
    }
    if (!named || !plat::dos_exists(path)) {
        put_text(bottom, 10, "No Documents Available", 9);
        return line;
    }
    push_window(0, 0, 24, 79);
    clear_number_list();
    lib_marks.pending = 0;
    put_text(bottom, 1, scraps ? "   Scraps Available: " : "Documents Available: ", 5);
    for (;;) {
        show_list(bottom);
        const uint16_t c = get_key();
        if (c == k::Esc) {
            pop_window(0, 0, 24, 79);
            return line;
        }
        if ((c >= '0' && c <= '9') || c == ',' || c == k::Backspace) {
            if (!append_number_char(c)) beep();
            lib_marks.pending = 0;
            continue;
        }
        if (c == k::Enter) {
            // Esc in the list leaves what was typed there in the number
            // list: it still chooses nothing.
            if (numbers.len == 0) {
                // In use while the list may change it, and no longer: no
                // field of the form gives this mark back. Another
                // program's mark stays.
                const bool ours = library_usable(path, scraps);
                const int chosen = view_library(path, scraps);
                if (ours) release_shared_file(path);
                if (chosen == 0) clear_number_list();
            }
            lib_marks.pending = 0;
            break;
        }
        beep();
    }
    int wanted[kNumberListMax];
    const int count = number_list_values(wanted, kNumberListMax);
    if (numbers.current <= 0 || count == 0) {
        pop_window(0, 0, 24, 79);
        return line;
    }
    int col = std::max(0, std::min(column, kWrapColumn));
    bool first = true;
    for (int n = 0; n < count; ++n) {
        const std::optional<doc_entry> e = read_doc(path, wanted[n]);
        if (!e || e->empty()) continue;
        std::string text = (*e)[0];
        if (text.empty()) continue;
        if (!first) text.insert(0, 1, ' ');
        first = false;
        // The rest of the line moves to a line of its own after the text.
        char* t = add.line[size_t(line)].text;
        if (int(std::strlen(t)) > col) {
            const int rest = split_after(line);
            if (rest < 0) break;
            str_copy(add.line[size_t(rest)].text, kLineTextSize, t + col);
            t[col] = 0;
        }
        if (!write_text(text, line, col)) break;
    }
    pop_window(0, 0, 24, 79);
    le.column = col;
    return line;
}
