/*
 * Runs a full-screen list of a library's entries in which the user pages, searches, prints,
 * blanks, renumbers or sorts them and types the numbers of entries to take. view_library first
 * gets a view_layout from library_layout and fits it to the screen with place_window, then loops:
 * show_page draws from the file, a key changes the shared viewer and numbers state, and the page
 * is drawn again if needed. Entry numbers count from 1, while pages, slots and the indices given
 * to rewrite_library count from 0. Renumbering and sorting work through rewrite_library, which is
 * handed a function that picks the entries to keep and their order.
 */
#include "library/viewer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "form/form.h"
#include "form/report.h"
#include "library/doc_group.h"
#include "library/library.h"
#include "library/store.h"
#include "library/viewer_internal.h"
#include "platform/dosfs.h"
#include "platform/keys.h"
#include "platform/launch_block.h"
#include "platform/process.h"
#include "platform/video.h"
#include "screen/screen.h"

// The typed list (text, len) and its first number (current) are shared by the functions below. The
// text holds digits and commas, and a change made through append_number_char keeps current in
// step.
number_list_state numbers;
viewer_state viewer;

namespace k = plat::key;

// ---- the number list ----------------------------------------------------------

namespace {

// The number that starts at `at`, or -1 when there is none.
long number_at(const char* s, int at, int end) {
    // -1 marks that no digit has been seen, so "0" gives 0 and an empty place gives -1. For "12,"
    // n goes -1, 1, 12 and stops at the comma.
    long n = -1;
    for (int i = at; i < end && is_digit(s[i]); ++i) {
        n = (n < 0 ? 0 : n * 10) + (s[i] - '0');
        // Leaving as soon as the value passes 99999 keeps a long run of digits from overflowing n.
        // The caller sees a number far above kMaxDocs, which is all it has to know.
        if (n > 99999) return n;
    }
    return n;
}

// Asks for one value, so current is the first number of the list: "12,7" gives 12. A list without
// a number, empty or just commas, gives 0.
void update_current() {
    int out = 0;
    numbers.current = number_list_values(&out, 1) ? out : 0;
}

}  // namespace

// lib_marks.pending is not lowered here although append_number_char raised it for the characters
// now dropped; view_library puts the count back when it ends.
void clear_number_list() {
    numbers.text[0] = 0;
    numbers.len = 0;
    numbers.current = 0;
}

// Returns false when the key changes nothing, so that the caller can beep. The terminator can land
// at index kNumberListMax, so text needs one byte more than that.
bool append_number_char(uint16_t key) {
    if (key == k::Backspace) {
        if (numbers.len == 0) return false;
        numbers.text[--numbers.len] = 0;
        --lib_marks.pending;
        update_current();
        return true;
    }
    // Key codes are 16 bits wide; those above 0xFF are refused before is_digit sees them.
    if (key > 0xFF || !(is_digit(key) || key == ',')) return false;
    if (numbers.len >= kNumberListMax) return false;
    numbers.text[numbers.len++] = char(key);
    numbers.text[numbers.len] = 0;
    // Walks back to the comma before the number being typed, so that the limit is tested on that
    // number alone and not on earlier ones.
    int last = numbers.len;
    while (last > 0 && numbers.text[last - 1] != ',') --last;
    // The character is stored first and taken back if the number gets too large: after "51" a 3
    // would make 513, so the text stays "51". A comma passes, since number_at finds no digit after
    // it and returns -1. Zero passes too, so users of the list have to test for it.
    if (number_at(numbers.text, last, numbers.len) > kMaxDocs) {
        numbers.text[--numbers.len] = 0;
        return false;
    }
    ++lib_marks.pending;
    update_current();
    return true;
}

// Writes at most max numbers to out and returns how many. Empty places are skipped and nothing is
// sorted or merged: "3,,12,3" gives 3, 12, 3.
int number_list_values(int* out, int max) {
    int n = 0;
    for (int i = 0; i < numbers.len && n < max;) {
        if (numbers.text[i] == ',') {
            ++i;
            continue;
        }
        // number_at may stop before the last digit, so the scan to the next comma below is what
        // moves i past the whole number.
        const long v = number_at(numbers.text, i, numbers.len);
        if (v >= 0) out[n++] = int(v);
        while (i < numbers.len && numbers.text[i] != ',') ++i;
    }
    return n;
}

// ---- layouts --------------------------------------------------------------------

namespace {

// A row of the scrap layout and the halved single-line fields.
view_place flow_place(int string, int row, int rows, int width) {
    return view_place{string, row, std::vector<int>(size_t(rows), width), false};
}

bool text_like(const form_field& f) {
    const int t = field_type(f);
    return t == TEXT || t == NUMBER || t == ADJUST || t == CODE || t == RIGHTTEXT;
}

// The field's wrap region, or null for a single-line field.
const wrap_region* region_of(const form_page& p, const form_field& f) {
    // Region 0 stands for no region, and an index at or past wrap_count is treated the same way,
    // which keeps the lookup inside wraps.
    if (!text_like(f) || f.region == 0 || f.region >= p.wrap_count) return nullptr;
    return &p.wraps[f.region];
}

// The library's own field from its file name (C-1-3.KOD: field C-1-3), so
// that the list lays out what the library holds whatever field is current.
bool library_field(const char* path, char* id, size_t size, int& page, int& field) {
    // The name starts after the last separator. The colon counts as one, so "C:C-1-3.KOD" gives
    // C-1-3 without a backslash.
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
    size_t n = 0;
    // The n + 1 leaves room for the NUL; a longer name is cut. id is filled even when the result
    // is false, and show_page prints it in the title in that case too.
    while (name[n] && name[n] != '.' && n + 1 < size) {
        id[n] = name[n];
        ++n;
    }
    id[n] = 0;
    const int number = field_id_to_number(id);
    return number >= 0 && field_position(number, page, field);
}

// Below 66 characters the string stays on one plain row with no blank row after it. From 66 on it
// is halved: 130 gives two rows of 65, a width of 79 and 3 rows per entry, the third being the gap
// before the next entry.
void single_line_layout(view_layout& v, int len) {
    if (len < 66) {
        v.places.push_back(view_place{0, 0, {len}, true});
        v.width = len + 9;
        v.rows_per_entry = 1;
    } else {
        const int half = len / 2;
        v.places.push_back(flow_place(0, 0, 2, half));
        v.width = half + 14;
        v.rows_per_entry = len / half + 1;
    }
}

}  // namespace

// Chooses the width, the rows per entry and the place of each string. The position on the screen
// is still open, so place_window has to follow before anything is drawn.
view_layout library_layout(const char* path, bool scraps) {
    view_layout v;
    if (scraps) {
        v.places.push_back(flow_place(0, 0, 2, 48));
        v.width = 62;
        v.rows_per_entry = 3;
        // Scraps go with whatever field is being edited.
        const int page = page_index(rpt.current_letter, rpt.page_in_section);
        // The current field is used as an index just after this test. If it is out of range,
        // field_row keeps the value view_layout starts with.
        if (page >= 0 && rpt.current_field >= 0 && rpt.current_field < page_field_count(page))
            v.field_row = form_pages[page].fields[rpt.current_field].row;
        return v;
    }
    int page = -1, field = -1;
    if (!library_field(path, v.field_id, sizeof v.field_id, page, field)) {
        // The beginning and ending addenda: texts of whole addendum lines.
        single_line_layout(v, 130);
        v.width = std::max(v.width, 40);
        return v;
    }
    v.page = page;
    v.field = field;
    const form_page& p = form_pages[page];
    const form_field& f = p.fields[field];
    v.field_row = f.row;
    const DocumentGroup g = document_group(p.letter, page_in_section_of(page), field);
    // Counts the fields of the group that are really on this page, so that fields[field + i] below
    // stays within the page's fields.
    int n = 0;
    while (n < g.count && field + n < page_field_count(page)) ++n;
    // In a group, string i of an entry belongs to field + i, and the strings are stacked: row is
    // the next free row and widest the broadest need so far.
    if (n > 1) {
        int row = 0, widest = 0;
        for (int i = 0; i < n; ++i) {
            const form_field& fi = p.fields[field + i];
            if (const wrap_region* w = region_of(p, fi)) {
                // A region too wide for the window is laid out at 65 columns, as with a half_width
                // of 66. The lower bound of 1 matters because the next line divides by len: a cap
                // of 200 at 50 columns gives 4 rows.
                const int len = w->half_width + 5 > 70 ? 65 : std::max<int>(w->half_width, 1);
                const int rows = std::max(w->cap / len, 1);
                v.places.push_back(flow_place(i, row, rows, len));
                row += rows;
                widest = std::max(widest, std::min(w->half_width + 5, 70));
            } else if (fi.len < 71) {
                v.places.push_back(flow_place(i, row, 1, std::max<int>(fi.len, 1)));
                ++row;
                widest = std::max<int>(widest, fi.len);
            } else {
                v.places.push_back(flow_place(i, row, 2, fi.len / 2));
                row += 2;
                widest = std::max(widest, fi.len / 2 + 5);
            }
        }
        v.width = widest + 9;
        // One row more than the strings take, which leaves a blank row between entries.
        v.rows_per_entry = row + 1;
    } else if (const wrap_region* w = region_of(p, f)) {
        // At least 1, because f.len is divided by it below.
        const int half = std::max<int>(w->half_width, 1);
        v.width = std::max<int>(w->split, half) + 14;
        // Too wide for the screen, so the region's own line widths are given up for rows of 65: a
        // length of 130 gives two text rows and a gap.
        if (v.width > 79) {
            v.width = 79;
            v.rows_per_entry = f.len / 65 + 1;
            v.places.push_back(flow_place(0, 0, v.rows_per_entry - 1, 65));
        } else {
            v.rows_per_entry = f.len / half + 1;
            // The first line of the region is in two parts, split columns and then the rest up to
            // first_width; later rows are half wide. With split 20, first_width 50, half 50 and a
            // length of 150 there are 4 rows per entry and the widths are 20, 30, 50.
            view_place pl{0, 0, {}, false};
            pl.widths.push_back(std::max<int>(w->split, 1));
            if (w->first_width > w->split) pl.widths.push_back(w->first_width - w->split);
            while (int(pl.widths.size()) < v.rows_per_entry - 1) pl.widths.push_back(half);
            // Drops a width too many when the split first line alone gave more rows than the entry
            // has, and keeps at least one row.
            pl.widths.resize(size_t(std::max(v.rows_per_entry - 1, 1)));
            v.places.push_back(pl);
        }
    } else {
        single_line_layout(v, f.len);
    }
    // The lower bound leaves room on the bottom line for the prompt and the typed numbers, the
    // upper one keeps the window inside 80 columns.
    v.width = std::min(std::max(v.width, 40), 79);
    return v;
}

// Keeps the edited field in sight: the window goes below a field in rows 0 to 12 and above one
// further down. A field in row 5 gives top 6 and height 17; with 3 rows per entry that makes 4
// entries to a page.
void place_window(view_layout& v) {
    if (v.field_row < 13) {
        v.top = v.field_row + 1;
        v.height = 23 - v.top;
    } else {
        v.top = 0;
        v.height = v.field_row - 2;
    }
    v.height = std::max(v.height, 4);
    v.left = (80 - v.width) / 2;
    // An entry may take no more than height - 3 rows, and height is at least 4, so per_page is at
    // least 1. The paging code divides by per_page and relies on this.
    v.rows_per_entry = std::max(std::min(v.rows_per_entry, v.height - 3), 1);
    v.per_page = std::max((v.height - 3) / v.rows_per_entry, 1);
    v.first_row = 2;
    // Gives back rows that hold no entry. With 5 rows per entry and height 17, two entries fit and
    // 15 is enough.
    const int needed = v.rows_per_entry * v.per_page + 5;
    if (needed < v.height) {
        // Above the field the window shrinks from its top, so its lower edge stays next to the
        // field.
        if (v.field_row >= 13) v.top += v.height - needed;
        v.height = needed;
    }
    // Shares the spare rows above and below the entries: height 17 with 12 entry rows leaves 3, so
    // first_row goes from 2 to 3.
    v.first_row += std::max(v.height - v.per_page * v.rows_per_entry - 2, 0) / 2;
}

namespace {

// Entry texts come from a file: every byte is shown as its glyph, CR and LF
// too, which put_text would send to the standard output instead.
void put_entry_text(int row, int col, const char* text, int colour, int n) {
    const uint8_t attr = colour_attr(colour);
    for (int i = 0; i < n && text[i]; ++i) plat::video_put(row, col + i, uint8_t(text[i]), attr);
}

// The text laid out over rows of the given widths: a row ends after the last
// space or '-' among its last 10 columns, else the word is cut; what does
// not fit is not shown. Unused columns are '_' as in an empty field.
void draw_flow(int row, int col, const std::vector<int>& widths, const std::string& text) {
    // at does not pass text.size(), so the subtraction below cannot wrap. Once the text is used up
    // take is 0 and the remaining rows are filled with '_'.
    size_t at = 0;
    for (size_t r = 0; r < widths.size(); ++r) {
        const int w = widths[r];
        size_t take = std::min(text.size() - at, size_t(w));
        // A break is looked for when the row is full and the next character is not a space. In 12
        // columns "deduct the rent" would end at "deduct the r"; the space one place back cuts
        // take to 11 and "rent" starts the next row.
        if (at + take < text.size() && take == size_t(w) && text[at + take] != ' ') {
            // back stays below take, so at least one character is used and the text moves on even
            // when no break is found.
            for (size_t back = 0; back < 10 && back < take; ++back) {
                const char c = text[at + take - 1 - back];
                if (c == ' ' || c == '-') {
                    take -= back;
                    break;
                }
            }
        }
        put_entry_text(row + int(r), col, text.c_str() + at, 7, int(take));
        for (int c = int(take); c < w; ++c) put_char_at(row + int(r), col + c, '_', 6);
        at += take;
        // After an unshortened row the space that caused the break is dropped, so the next row
        // does not begin with it.
        if (at < text.size() && text[at] == ' ' && take == size_t(w)) ++at;
    }
}

// The break below relies on places being in rising row order, as library_layout adds them. A
// string the entry does not have is drawn as an empty one.
void draw_entry(const view_layout& v, int row, const doc_entry& e) {
    for (const view_place& p : v.places) {
        // A window too low for the layout shows the rows that fit.
        if (p.row >= v.rows_per_entry) break;
        const std::string text = size_t(p.string) < e.size() ? e[size_t(p.string)] : std::string();
        if (p.plain) {
            put_entry_text(row + p.row, v.left + 6, text.c_str(), 7, p.widths[0]);
        } else {
            std::vector<int> widths = p.widths;
            // Cuts the rows that would run into the next entry when place_window has lowered
            // rows_per_entry. The break above ensures that the difference is at least 1.
            widths.resize(std::min(widths.size(), size_t(v.rows_per_entry - p.row)));
            draw_flow(row + p.row, v.left + 6, widths, text);
        }
    }
}

// The screen as it was, without taking a slot of the window stack (the
// list may be opened from deep inside the Addendum Writer).
struct saved_screen {
    // Copied when the object is made, so it must be declared before the window it is to undo is
    // drawn. Nothing is put back until restore is called; there is no destructor for it.
    plat::CellBuffer cells = plat::video_cells();
    int row = 0, col = 0;
    saved_screen() { plat::video_get_cursor(row, col); }
    void restore() const {
        plat::video_cells() = cells;
        set_cursor(row, col);
    }
};

int bottom_of(const view_layout& v) { return v.top + v.height; }

void show_number_list(const view_layout& v) {
    // Column 25 is one blank after the 22-character prompt that show_page puts at column 2. The
    // space is cleared first so that a digit removed with Backspace disappears.
    const int row = bottom_of(v) - 1;
    const int w = v.width - 25;
    for (int c = 0; c < w; ++c) put_char_at(row, v.left + 25 + c, ' ', 7);
    put_text_n(row, v.left + 25, numbers.text, 7, w);
    set_cursor(row, v.left + 25 + std::min(numbers.len, w));
}

// Shows page `page` (going back a page when it turns out empty); the slots
// filled, 0 when the library has no first entry.
int show_page(const char* path, bool scraps, view_layout& v) {
    // Goes round again when the page has no entry left, for instance after the library became
    // shorter. Each extra round lowers viewer.page, so it ends at page 0 at the latest.
    for (;;) {
        const int count = count_docs(path);
        char title[80];
        if (scraps)
            std::snprintf(title, sizeof title, "VIEW SCRAPS, %d Available", count);
        else
            std::snprintf(title, sizeof title, "VIEW DOCUMENTS (%s), %d Available", v.field_id, count);
        open_frame(v.left, v.top, v.left + v.width, bottom_of(v), title, 11);
        // A library that cannot be read is shown like an empty one, with no slot filled.
        const std::vector<doc_entry> all = read_docs(path).value_or(std::vector<doc_entry>{});
        int filled = 0;
        bool back = false;
        for (int slot = 0; slot < v.per_page; ++slot) {
            // Page and slot count from 0, entries from 1: on page 2 with 4 to a page, slot 1 shows
            // entry 2 * 4 + 1 + 1 = 10.
            const int j = viewer.page * v.per_page + slot + 1;
            if (size_t(j) > all.size()) {
                back = slot == 0 && viewer.page > 0;
                break;
            }
            const doc_entry* e = &all[size_t(j) - 1];
            const int row = v.top + v.first_row + slot * v.rows_per_entry;
            char num[16];
            std::snprintf(num, sizeof num, "%3d:", j);
            const bool hit = viewer.highlight && j == viewer.found;
            // The mark lasts for one drawing; the next redraw shows the entry in its normal
            // colour.
            if (hit) viewer.highlight = false;
            put_text(row, v.left + 1, num, hit ? 2 : 1);
            draw_entry(v, row, *e);
            ++filled;
        }
        if (back) {
            --viewer.page;
            continue;
        }
        // The frame is already drawn but has no prompt; view_library writes its own message into
        // it.
        if (filled == 0) return 0;
        put_text(bottom_of(v) - 1, v.left + 2, "Enter Document Number:", 5);
        show_number_list(v);
        return filled;
    }
}

// A question of the list; true for yes.
bool ask(const view_layout& v, const char* question, int cursor_col) {
    // Enter means no, like the N that ends the question. Keys other than Y, N and Enter, Esc among
    // them, beep and leave the question standing.
    const int top = v.top + std::max(v.height - 4, 0) / 2;
    open_frame(19, top, 59, top + 4, nullptr, 10);
    put_text(top + 2, 25, question, 10);
    for (;;) {
        set_cursor(top + 2, cursor_col);
        beep();
        const uint16_t key = get_key();
        if (key == 'Y' || key == 'y') return true;
        if (key == k::Enter || key == 'N' || key == 'n') return false;
    }
}

// The one-line input of the search box: printable keys, the cursor keys,
// Backspace and Del; Enter takes the text, Esc empties it.
void read_search_text(int row, int col, int width, std::string& text) {
    // at is the cursor's place in the text, from 0 to text.size(); each branch tests its bound
    // before moving or erasing.
    size_t at = text.size();
    for (;;) {
        for (int c = 0; c < width; ++c) {
            if (size_t(c) < text.size())
                put_char_at(row, col + c, uint8_t(text[size_t(c)]), 7);
            else
                put_char_at(row, col + c, '_', 6);
        }
        set_cursor(row, col + int(at));
        const uint16_t key = get_key();
        if (key == k::Enter) return;
        if (key == k::Esc) {
            text.clear();
            return;
        }
        if (key == k::Backspace) {
            if (at > 0) text.erase(--at, 1);
        } else if (key == k::Del || key == k::ctrl('g')) {
            if (at < text.size()) text.erase(at, 1);
        } else if (key == k::Left || key == k::ctrl('s')) {
            if (at > 0) --at;
        } else if (key == k::Right || key == k::ctrl('d')) {
            if (at < text.size()) ++at;
        } else if (key == k::Home) {
            at = 0;
        } else if (key == k::End) {
            at = text.size();
        } else if (key == k::ctrl('y')) {
            text.clear();
            at = 0;
        } else if (key < 0x100 && is_printable(key) && text.size() < size_t(width)) {
            // Typing inserts at the cursor and pushes the rest to the right. Once the text is
            // width characters long, further characters beep.
            text.insert(at++, 1, char(key));
        } else {
            beep();
        }
    }
}

std::string upper(std::string s) {
    // The cast matters for bytes above 127, which are negative where char is signed.
    for (char& c : s) c = char(to_upper_ascii(uint8_t(c)));
    return s;
}

// wanted has to be in capitals already, since just the entry's side is converted here.
bool entry_has(const doc_entry& e, const std::string& wanted) {
    for (const std::string& s : e)
        if (upper(s).find(wanted) != std::string::npos) return true;
    return false;
}

}  // namespace

// Returns the number of the first match at or after from, or 0 when there is none, the text is
// empty or the library cannot be read. It does not go back to the start, and progress gets each
// number before that entry is tested.
int find_entry(const char* path, const std::string& text, int from,
               const std::function<void(int)>& progress) {
    if (text.empty()) return 0;
    const std::string wanted = upper(text);
    const std::optional<std::vector<doc_entry>> all = read_docs(path);
    if (!all) return 0;
    for (int n = std::max(from, 1); n <= int(all->size()); ++n) {
        if (progress) progress(n);
        if (entry_has((*all)[size_t(n) - 1], wanted)) return n;
    }
    return 0;
}

namespace {

// Looks for the search text from the entry after the last one found.
void run_search(const char* path, const view_layout& v, int row) {
    if (viewer.search.empty()) return;
    put_text(row, 31, "Searching...(   )", 9);
    // found is 0 for a new search, so it starts at entry 1; after a hit on entry 10 it goes on
    // from 11. The count is written at column 44, just inside the bracket of the text put at 31.
    const int n = find_entry(path, viewer.search, viewer.found + 1, [row](int at) {
        char num[8];
        std::snprintf(num, sizeof num, "%3d", at % 1000);
        put_text(row, 44, num, 9);
        plat::video_flush_throttled();
    });
    if (n > 0) {
        viewer.found = n;
        viewer.highlight = true;
        // Turns the entry number into its page: entry 10 with 4 to a page is on page 2, where
        // show_page will mark it.
        viewer.page = (n - 1) / v.per_page;
        clear_number_list();
        return;
    }
    // Past the last entry: the next search starts again at the first.
    viewer.found = 0;
    beep();
}

// With ask_text a new string is read and the search starts from the first entry; without it the
// last string is looked for again after the last hit. The page itself is drawn by view_library
// afterwards.
void search(const char* path, const view_layout& v, bool ask_text) {
    const saved_screen screen;
    const int top = v.top + std::max(v.height - 4, 0) / 2;
    open_frame(10, top, 70, top + 4, nullptr, 11);
    const int row = top + 2;
    put_text(row, 12, "Doc Find String:", 5);
    if (ask_text) {
        viewer.search.clear();
        read_search_text(row, 29, 40, viewer.search);
        viewer.search = upper(viewer.search);
        // A hit left from the former string would make the new search skip the entries up to it.
        viewer.found = 0;
        for (int c = 29; c < 69; ++c) put_char_at(row, c, ' ', 11);
    } else {
        put_text_n(row, 29, viewer.search.c_str(), 7, 40);
        for (int c = 29; c < 69; ++c) put_char_at(row, c, ' ', 11);
    }
    run_search(path, v, row);
    screen.restore();
}

void print_library(const char* path) {
    const saved_screen screen;
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
    // SPOOLER.COM gets the bare file name, without drive or directory.
    const plat::RunResult r = run_spooler(name);
    if (!r.started) {
        open_frame(21, 8, 57, 13, nullptr, 9);
        put_text(10, 23, "Error...Cannot Spawn SPOOLER.COM", 9);
        put_text(11, 27, "Press any key to continue", 9);
        get_key();
    } else if (r.exit_code != 0) {
        show_message_wait(spooler_complaint(r).substr(0, 76).c_str());
    }
    screen.restore();
}

// A library_changeable function, when set, decides alone; claim_shared_file is called just when
// there is none.
bool may_change(const char* path, bool scraps) {
    if (library_changeable) return library_changeable(scraps);
    return claim_shared_file(path) == 1;
}

// Overwrites the listed entries with four empty strings instead of removing them, so the other
// entries keep their numbers. Renumbering or sorting later drops the blank ones.
void blank_entries(const char* path) {
    // Large enough for any list, since a number takes at least one character of the text.
    int list[kNumberListMax];
    const int n = number_list_values(list, kNumberListMax);
    const int count = count_docs(path);
    const doc_entry blank = {"", "", "", ""};
    // One failed write does not stop the rest; a single beep at the end reports it.
    bool failed = false;
    for (int i = 0; i < n; ++i)
        // Only entries that are there: any other number would append.
        if (list[i] >= 1 && list[i] <= count && write_doc(path, blank, list[i]) < 0) failed = true;
    if (failed) beep();
}

}  // namespace

// Null leaves the decision to claim_shared_file, see may_change.
bool (*library_changeable)(bool scraps) = nullptr;

plat::RunResult run_spooler(const char* file) {
    using namespace plat::lb;
    std::string drive, dir;
    if (const uint8_t* d = launch_data()) {
        const char* dv = reinterpret_cast<const char*>(d + prog_drive(kPrintProgram));
        const char* dr = reinterpret_cast<const char*>(d + prog_dir(kPrintProgram));
        // strnlen stops at the field's size, so a field filled to its last byte without a NUL is
        // not read past its end.
        drive.assign(dv, strnlen(dv, kDriveSize));
        dir.assign(dr, strnlen(dr, kDirSize));
    }
    char program[kReportPathSize];
    // A path that cannot be made gives a default RunResult and no program is run.
    if (make_path_in(program, sizeof program, drive.c_str(), dir.c_str(), "SPOOLER.COM") != 0) return {};
    // The file name goes as one argument: nothing in it can reach a shell.
    return plat::run_program({program, file ? file : ""}, true);
}

// A message in the result goes before the exit code. Without one, code 3 gives "Not printed:
// SPOOLER.COM ended with code 3".
std::string spooler_complaint(const plat::RunResult& r) {
    if (!r.message.empty()) return "Not printed: " + r.message;
    return "Not printed: SPOOLER.COM ended with code " + std::to_string(r.exit_code);
}

// Returns the first number of the list on Enter, and 0 on Esc, when no number was typed or when
// there is nothing to show. The number is not compared with the library's count. The list is not
// cleared on entry, so numbers already in it are shown.
int view_library(const char* path, bool scraps) {
    // append_number_char changes this count with each character typed; the value on entry is put
    // back before returning.
    const int pending = lib_marks.pending;
    view_layout v = library_layout(path, scraps);
    place_window(v);
    viewer.page = 0;
    viewer.found = 0;
    viewer.highlight = false;
    int result = 0;
    bool redraw = true;
    // For keys that do nothing here: the page is still right, so it is not read and drawn again.
    const auto refuse = [&redraw] {
        beep();
        redraw = false;
    };
    for (;;) {
        if (redraw) {
            viewer.filled = show_page(path, scraps, v);
            if (viewer.filled == 0) {
                put_text(v.top + v.first_row, v.left + 2, "No documents available.", 9);
                put_text(v.top + v.first_row + 3, v.left + 2, "Press any key to exit", 9);
                get_key();
                break;
            }
            redraw = false;
        }
        const uint16_t key = get_key();
        // Counted anew for each key, because the file may have changed since the page was drawn.
        const int count = count_docs(path);
        // The last page, from 0: 9 entries with 4 to a page give 8 / 4 = 2. Taking 1 off first
        // keeps 8 entries from giving an empty third page.
        const int last = count > 0 ? (count - 1) / v.per_page : 0;
        // Drawing again is the rule; branches that leave the page as it is switch it off.
        redraw = true;
        if (key == k::Up || key == k::ctrl('e') || key == k::F5 || key == k::PgUp) {
            if (viewer.page == 0) refuse();
            else --viewer.page;
        } else if (key == k::Down || key == k::ctrl('x') || key == k::F9 || key == k::PgDn) {
            // A page that is not full has nothing after it; the second test catches a last page
            // that is exactly full.
            if (viewer.filled < v.per_page || viewer.page >= last) refuse();
            else ++viewer.page;
        } else if (key == k::Home) {
            if (viewer.page == 0) refuse();
            else viewer.page = 0;
        } else if (key == k::End) {
            if (viewer.page == last) refuse();
            else viewer.page = last;
        } else if (key == k::Enter) {
            result = numbers.current;
            break;
        } else if (key == k::Esc) {
            result = 0;
            break;
        } else if (key == k::Backspace || (key < 0x100 && (is_digit(key) || key == ','))) {
            if (!append_number_char(key)) beep();
            show_number_list(v);
            redraw = false;
        } else if (key == k::Del || key == k::ctrl('g')) {
            if (may_change(path, scraps)) {
                blank_entries(path);
                clear_number_list();
            } else {
                refuse();
            }
        } else if (key == 'V' || key == 'v') {
            // Numbers outside 1 to count have no page to go to and beep. The list is emptied
            // either way, so V uses up the number typed.
            if (numbers.current >= 1 && numbers.current <= count)
                viewer.page = (numbers.current - 1) / v.per_page;
            else
                beep();
            clear_number_list();
        } else if (key == k::alt('p')) {
            print_library(path);
            redraw = false;
        } else if (key == 'R' || key == 'r' || key == 'A' || key == 'a') {
            const bool sort = key == 'A' || key == 'a';
            if (!may_change(path, scraps)) {
                refuse();
                continue;
            }
            // Taken before the question opens, so that restore also removes the progress and error
            // windows of the work that follows it.
            const saved_screen screen;
            // The last argument puts the cursor on the N of the question, which starts at column
            // 25: 29 characters come before it in the first text and 26 in the second.
            const bool yes = sort ? ask(v, "Alphabetize Documents <Y/N>? N", 54)
                                  : ask(v, "Renumber Documents <Y/N>? N", 51);
            if (yes) {
                if (sort) alphabetize_library(path);
                else renumber_library(path);
                clear_number_list();
                // The entries may now have other numbers, so the old page, hit and typed list no
                // longer mean the same entries.
                viewer.page = 0;
                viewer.found = 0;
            }
            screen.restore();
        } else if (key == 'F' || key == 'f') {
            search(path, v, true);
        } else if (key == 'N' || key == 'n') {
            if (viewer.search.empty()) refuse();
            else search(path, v, false);
        } else if (key == k::alt('h')) {
            view_screen_file("FORM.HLP", 3);
            redraw = false;
        } else {
            refuse();
        }
    }
    lib_marks.pending = pending;
    return result;
}

// ---- renumbering and sorting ------------------------------------------------------

namespace {

// No text in any string a reader gets (parse_entry), without copying them.
bool blank_entry(std::string_view bytes) {
    // Steps from NUL to NUL through at most 10 strings and answers false at the first one with
    // text. Four NULs and the 0x1A, as blank_entries writes them, count as blank. Text without its
    // NUL is ignored, as parse_entry leaves it out.
    if (!bytes.empty() && bytes.back() == kDocEnd) bytes.remove_suffix(1);
    size_t at = 0;
    for (int n = 0; n < kDocStrings && at < bytes.size(); ++n) {
        const size_t nul = bytes.find('\0', at);
        if (nul == std::string_view::npos) break;
        if (nul > at) return false;
        at = nul + 1;
    }
    return true;
}

void progress_window(const char* text) {
    open_frame(19, 10, 59, 14, nullptr, 9);
    put_text(12, 23, text, 9);
}

// col must be the column just after the bracket in the progress text, which starts at 23: 51 for
// renumbering, 53 for alphabetizing. The modulo keeps the number within the four blanks there.
void show_count(int col, int n) {
    char num[16];
    std::snprintf(num, sizeof num, "%4d", n % 10000);
    put_text(12, col, num, 9);
    plat::video_flush_throttled();
}

// What went wrong, as the error window's number: 4 the library cannot be
// opened, 3 it cannot be read whole, 2 another version, 5 the new library
// could not be written, 6 another program is changing it.
int error_number(doc_rewrite r) {
    // The two results that are no error give 0; the callers sort them out before asking.
    switch (r) {
    case doc_rewrite::missing:
    case doc_rewrite::unreadable: return 4;
    case doc_rewrite::short_header:
    case doc_rewrite::damaged: return 3;
    case doc_rewrite::bad_version: return 2;
    case doc_rewrite::in_use: return 6;
    case doc_rewrite::failed: return 5;
    case doc_rewrite::done:
    case doc_rewrite::deleted: break;
    }
    return 0;
}

void show_error(const char* what, int code) {
    char text[48];
    std::snprintf(text, sizeof text, "%s(%4d)", what, code);
    progress_window(text);
    beep();
    get_key();
}

// The first text of an entry, the one it is sorted by: from its first byte,
// or from the byte after its NUL when the first string is empty.
std::string_view sort_text(std::string_view e) {
    // Just one empty string is skipped. "\0Beta\0" sorts as "Beta", but with two empty strings in
    // front the text is empty and the entry sorts first.
    if (!e.empty() && e[0] == '\0') e.remove_prefix(1);
    // The length 2 is needed because the set begins with a NUL, which would otherwise end it at
    // once. If neither byte is found, end is npos and the minimum makes it kDocStringMax.
    const size_t end = e.find_first_of(std::string_view("\0\x1A", 2));
    return e.substr(0, std::min(end, kDocStringMax));
}

int compare_ci(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int x = to_lower_ascii(uint8_t(a[i])), y = to_lower_ascii(uint8_t(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    // When one text begins with the other the shorter comes first: "Rent" before "rental".
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

}  // namespace

// Gives the indices of the entries with text, in their old order. If the second of three is blank
// the result is 0, 2, and the old entry 3 becomes 2.
std::vector<size_t> renumber_order(const std::vector<std::string_view>& entries) {
    std::vector<size_t> kept;
    for (size_t i = 0; i < entries.size(); ++i)
        if (!blank_entry(entries[i])) kept.push_back(i);
    return kept;
}

// Like renumber_order it leaves out blank entries, so sorting closes the gaps as well. The texts
// in the table point into the caller's bytes; what is returned is indices, which do not depend on
// them.
std::vector<size_t> alphabetize_order(const std::vector<std::string_view>& entries) {
    struct record {
        size_t index;
        uint8_t key;
        std::string_view text;
    };
    std::vector<record> table;
    table.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        if (blank_entry(entries[i])) continue;
        const std::string_view text = sort_text(entries[i]);
        const uint8_t key = text.empty() ? 0 : uint8_t(to_upper_ascii(uint8_t(text[0])));
        table.push_back({i, key, text});
    }
    // By the first letter, then by the text without regard to case; entries
    // that compare equal keep their order.
    std::stable_sort(table.begin(), table.end(), [](const record& a, const record& b) {
        // The key is a capital while compare_ci compares small letters, so signs between the two
        // ranges differ by place: '_' as first character sorts after the letters, later in the
        // text before them.
        if (a.key != b.key) return a.key < b.key;
        return compare_ci(a.text, b.text) < 0;
    });
    std::vector<size_t> order;
    order.reserve(table.size());
    for (const record& t : table) order.push_back(t.index);
    return order;
}

void renumber_library(const char* path) {
    progress_window("Renumbering, Please wait...(    )");
    // Set from inside the function given to rewrite_library, and still 0 if that is not called.
    size_t kept = 0;
    const doc_rewrite r = rewrite_library(path, [&kept](const std::vector<std::string_view>& entries) {
        std::vector<size_t> order = renumber_order(entries);
        kept = order.size();
        return order;
    });
    if (r == doc_rewrite::missing) return;   // nothing to renumber
    // Deleted counts as success: every entry was blank, so nothing was left to keep and the count
    // shown is 0.
    if (r != doc_rewrite::done && r != doc_rewrite::deleted) {
        show_error("Renumbering, Error.........", error_number(r));
        return;
    }
    show_count(51, int(kept));
}

// Unlike renumber_library it reports a missing library, as error 4. The window stays on the screen
// in both; view_library restores what was under it.
void alphabetize_library(const char* path) {
    progress_window("Alphabetizing, Please wait...(    )");
    size_t kept = 0;
    const doc_rewrite r = rewrite_library(path, [&kept](const std::vector<std::string_view>& entries) {
        std::vector<size_t> order = alphabetize_order(entries);
        kept = order.size();
        return order;
    });
    if (r != doc_rewrite::done && r != doc_rewrite::deleted) {
        show_error("Alphabetizing, Error.........", error_number(r));
        return;
    }
    show_count(53, int(kept));
}
