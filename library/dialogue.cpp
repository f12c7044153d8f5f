// The F6 dialogue inside a field: what F6, Shift-F6 and Alt-F6 and the keys
// after them do, the availability notice, and saving documents and scraps.
#include <cstdio>
#include <cstring>

#include "form/report.h"
#include "library/library.h"
#include "library/store.h"
#include "library/viewer.h"
#include "platform/dosfs.h"
#include "platform/keys.h"
#include "platform/launch_block.h"
#include "screen/screen.h"

library_marks lib_marks;
library_dialogue lib;
library_text_hooks lib_text;

namespace {

namespace k = plat::key;


// The availability texts are padded to this width, so that a new one covers the old one
// completely.
constexpr int kNoticeRow = 24, kNoticeCol = 50, kNoticeWidth = 22;
constexpr char kMarker = '~';

// In state 5 these keys go to the editor and marking goes on; in state 6 they end it like other
// keys.
bool is_movement(uint16_t key) {
    switch (key) {
    case k::F5: case k::F9: case k::F7: case k::F8: case k::ctrl('s'):
    case k::Up: case k::Down: case k::Left: case k::Right:
    case k::CtrlRight: case k::CtrlLeft:
    case k::ctrl('d'): case k::ctrl('f'): case k::ctrl('a'): case k::ctrl('e'): case k::ctrl('x'):
        return true;
    default: return false;
    }
}

bool is_digit(uint16_t key) { return key >= '0' && key <= '9'; }

void notice(const char* text) {
    int row, col;
    // Drawing moves the cursor, so its place in the field is put back afterwards.
    read_cursor(row, col);
    put_text(kNoticeRow, kNoticeCol, text, 6);
    set_cursor(row, col);
}

bool file_exists(const char* path) { return path[0] && plat::dos_exists(path); }

bool library_path(const char* stem, char* out, size_t size) {
    std::string name = std::string(stem) + "." + report_ext();
    // Replaces the last character of the extension: with one of KO and a further letter, "C-1-1"
    // becomes "C-1-1.KOD".
    name.back() = 'D';
    if (make_entry_path(plat::lb::DOCPATH, name.c_str()) != 0 ||
        str_copy(out, size, util.report_path) >= size) {
        if (size) out[0] = 0;
        return false;
    }
    return true;
}

enum class availability { available, none, in_use };

// Besides its answer this sets the usable flag that the saves read. A missing file counts as
// usable, since a save may create it; an empty path counts as in use.
availability check(const char* path, bool scraps) {
    bool& usable = scraps ? lib.scraps_usable : lib.docs_usable;
    if (path[0] && (claim_shared_file(path) || (usable && file_exists(path)))) {
        usable = true;
        return availability::available;
    }
    if (path[0] && !file_exists(path)) {
        usable = true;
        return availability::none;
    }
    usable = false;
    return availability::in_use;
}

bool show_availability(bool scraps) {
    char path[kReportPathSize];
    // A path that cannot be built is emptied, which check reports as in use.
    if (!(scraps ? scrap_library_path(path, sizeof path) : docs_library_path(path, sizeof path)))
        path[0] = 0;
    switch (check(path, scraps)) {
    case availability::available:
        notice(scraps ? "Scraps available      " : "Documents available   ");
        return true;
    case availability::none:
        notice(scraps ? "No scraps available   " : "No documents available");
        return true;
    case availability::in_use: break;
    }
    notice(scraps ? "Scraps in use         " : "Documents in use      ");
    return false;
}

// The list asks before it blanks, renumbers or sorts.
[[maybe_unused]] const bool kAsked = [] {
    library_changeable = [](bool scraps) { return scraps ? lib.scraps_usable : lib.docs_usable; };
    return true;
}();

// A mark in its colour, or back to how the text shows it.
void draw_mark(const scrap_mark& m, bool shown) {
    if (m.index < 0) return;
    const int len = int(std::strlen(util.command_buf));
    // A mark may stand just past the last character, where there is nothing in the buffer to show
    // and '_' is drawn instead.
    if (m.index < len)
        put_char_at(m.row, m.col, uint8_t(util.command_buf[m.index]), shown ? 5 : 7);
    else
        put_char_at(m.row, m.col, '_', shown ? 5 : 6);
}

void clear_marks() {
    for (scrap_mark& m : lib_marks.scrap) {
        // Redrawn before it is reset, because draw_mark skips an index of -1.
        draw_mark(m, false);
        m = scrap_mark{-1, 0, 0, 0};
    }
}

// Sets the first free mark at the cursor; false when none was free.
bool set_mark() {
    for (scrap_mark& m : lib_marks.scrap) {
        if (m.index >= 0) continue;
        int row = 0, col = 0;
        const int at = lib_text.cursor ? lib_text.cursor(row, col) : 0;
        const int len = int(std::strlen(util.command_buf));
        // Held to the text's length: with 5 characters and the cursor at 8 the index is 5 and ch
        // is the closing NUL.
        m.index = at < len ? at : len;
        m.ch = util.command_buf[m.index];
        m.row = uint8_t(row);
        m.col = uint8_t(col);
        draw_mark(m, true);
        return true;
    }
    return false;
}

bool both_marks() { return lib_marks.scrap[0].index >= 0 && lib_marks.scrap[1].index >= 0; }

void take_markers_out() {
    // The hook runs while pending still holds the count; zeroing it first would lose how many
    // markers to remove.
    if (lib_text.remove_markers) lib_text.remove_markers();
    lib_marks.pending = 0;
}

// The marker (or a number character) goes into the text. It is always
// inserted, in overtype mode too, so that taking it out again gives the text
// back as it was.
bool echo(uint16_t ch) {
    return lib_text.type_marker && lib_text.type_marker(char(ch));
}

int echo_marker() {
    if (echo(kMarker)) ++lib_marks.pending;
    return lib_consume;
}

// A number character: counted by the list; shown when the text takes it.
bool echo_number(uint16_t key) {
    if (!append_number_char(key)) return false;
    // The text was full, so the character leaves the list again and the list matches what is
    // shown. The result is still true, as the key has been dealt with.
    if (!echo(key)) append_number_char(k::Backspace);
    return true;
}

// Ends the dialogue but leaves lib.scraps, lib.save, the number list and the pending markers
// alone, so the caller can still see what was asked for.
int finish(int action) {
    lib.state = 0;
    hide_availability();
    return action;
}

}  // namespace

bool library_active() { return lib.state != 0; }

void end_scrap_marking() {
    if (lib.state != 5) return;
    clear_marks();
    finish(lib_handle);
}

// F6, 3, Enter passes states 1 and 3 and returns lib_insert; F6 three times passes 1 and 2 and
// returns lib_save with numbers.current at -1.
int library_key(uint16_t& key) {
    switch (lib.state) {
    case 0:
        if (key == k::alt_fn(6)) {
            clear_number_list();
            // With both marks still set, set_mark would find no free one.
            if (both_marks()) clear_marks();
            set_mark();
            lib.scraps = true;
            lib.save = false;
            show_scraps_availability();
            lib.state = 5;
            return lib_consume;
        }
        if (key == k::F6 || key == k::shift_fn(6)) {
            clear_number_list();
            lib.scraps = key == k::shift_fn(6);
            lib.save = false;
            if (lib.scraps) show_scraps_availability();
            else show_docs_availability();
            lib.state = 1;
            return echo_marker();
        }
        return lib_handle;
    case 1:
        if (key == k::F6) {
            lib.state = 2;
            return echo_marker();
        }
        if (is_digit(key)) {
            lib.state = 3;
            if (echo_number(key)) return lib_consume;
            return finish(lib_cancel);
        }
        if (key == k::Enter) return finish(lib_insert);
        return finish(lib_cancel);
    case 2:
    case 3: {
        const bool saving = lib.state == 2;
        if (saving) lib.save = true;
        if (saving && key == k::F6) {
            numbers.current = kNumberAppend;
            // For scraps the third F6 does not save yet: the text to store still has to be marked,
            // so the dialogue goes on in state 5.
            if (lib.scraps) {
                take_markers_out();
                lib.state = 5;
                hide_availability();
                return lib_consume;
            }
            return finish(lib_save);
        }
        if (lib.scraps && is_movement(key)) {
            take_markers_out();
            lib.state = 5;
            return lib_handle;
        }
        // A comma is taken for inserting only, as a save goes under a single number.
        if (is_digit(key) || (!saving && key == ',')) {
            echo_number(key);
            return lib_consume;
        }
        if (key == k::Enter) return finish(saving ? lib_save : lib_insert);
        // The list drops its last character here, and lib_handle lets the editor delete the same
        // one from the text.
        if (key == k::Backspace && numbers.len > 0) {
            append_number_char(key);
            return lib_handle;
        }
        return finish(lib_cancel);
    }
    case 5:
        if (is_movement(key)) return lib_handle;
        if (key == k::alt_fn(6)) {
            set_mark();
            if (both_marks()) lib.state = 6;
            return lib_consume;
        }
        // Other keys may change the text and shift what the mark's index points at, so marking
        // ends before the key is handled.
        lib.state = 0;
        clear_marks();
        hide_availability();
        return lib_handle;
    case 6:
        if (key == k::Enter) {
            lib.save = true;
            // No number was typed, so the scrap becomes a new entry.
            if (numbers.current == 0) numbers.current = kNumberAppend;
            // Digits typed in this state stand in the text and could shift the marked characters,
            // so they come out before save_scrap uses the indexes. The marks stay for it to read
            // and clear.
            take_markers_out();
            return finish(lib_save);
        }
        if (is_digit(key) && echo_number(key)) return lib_consume;
        take_markers_out();
        clear_marks();
        return finish(lib_handle);
    default:
        lib.state = 0;
        return lib_handle;
    }
}

void current_field_id(char* out, size_t size) {
    char id[40] = "";
    // Page and field count from 0 but are shown from 1: letter C, page 0, field 0 gives "C-1-1".
    if (rpt.current_letter > 0 && rpt.current_field >= 0)
        std::snprintf(id, sizeof id, "%c-%d-%d", rpt.current_letter, rpt.page_in_section + 1,
                      rpt.current_field + 1);
    if (size) str_copy(out, size, id);
}

bool docs_library_path_for(const char* field_id, char* out, size_t size) {
    return library_path(field_id ? field_id : "", out, size);
}

bool docs_library_path(char* out, size_t size) {
    char id[16];
    current_field_id(id, sizeof id);
    return library_path(id, out, size);
}

bool scrap_library_path(char* out, size_t size) { return library_path("SCRAP", out, size); }

bool show_docs_availability() { return show_availability(false); }
bool library_usable(const char* path, bool scraps) { return check(path, scraps) != availability::in_use; }
bool show_scraps_availability() { return show_availability(true); }

void hide_availability() {
    int row, col;
    read_cursor(row, col);
    move_to(kNoticeRow, kNoticeCol);
    put_chars(kNoticeWidth, ' ', 11);
    set_cursor(row, col);
}

namespace {

// A refused save: the library is as it was.
void refused(bool scraps) {
    beep();
    // in_use is set when write_doc gave up waiting for the write lock; after other failures there
    // is just the beep here.
    if (doc_store.in_use) notice(scraps ? "Scraps in use         " : "Documents in use      ");
}

}  // namespace

int save_scrap() {
    int saved = 0;
    const scrap_mark a = lib_marks.scrap[0], b = lib_marks.scrap[1];
    const int len = int(std::strlen(util.command_buf));
    if (!lib.scraps_usable || a.index < 0 || b.index < 0) {
        beep();
        lib.state = 0;
    } else {
        // The marks may have been set in either order.
        const int from = a.index < b.index ? a.index : b.index;
        int to = a.index < b.index ? b.index : a.index;
        // A mark past the end is pulled back to the last character: marks at 3 and 10 in a text of
        // 10 store indexes 3 to 9. In an empty text this gives -1, and the test below refuses it.
        if (to >= len) to = len - 1;
        char path[kReportPathSize];
        if (from > to || !scrap_library_path(path, sizeof path)) {
            beep();
            lib.state = 0;
        } else {
            const doc_entry entry{std::string(util.command_buf + from, size_t(to - from + 1))};
            const int r = write_doc(path, entry, numbers.current);
            if (r < 0) {
                refused(true);
                lib.state = 0;
            } else {
                // write_doc returns an index from 0, or a negative value on failure; users see
                // numbers from 1.
                saved = r + 1;
                char text[32];
                std::snprintf(text, sizeof text, "<Scrap saved as %d>", saved);
                notice(text);
            }
        }
    }
    clear_marks();
    return saved;
}

int save_document(const char* const* values, int count, int number) {
    char path[kReportPathSize];
    if (!lib.docs_usable || count < 1 || !docs_library_path(path, sizeof path)) {
        beep();
        return 0;
    }
    doc_entry entry;
    // A null value is stored as an empty string, so the values after it keep their places. Values
    // beyond kDocStrings are dropped.
    for (int i = 0; i < count && i < kDocStrings; ++i) entry.emplace_back(values[i] ? values[i] : "");
    const int r = write_doc(path, entry, number);
    if (r < 0) {
        refused(false);
        return 0;
    }
    char text[32];
    std::snprintf(text, sizeof text, "<Doc saved as %d>", r + 1);
    notice(text);
    return r + 1;
}

// The path comes from the current field, so this has to run before rpt moves on to another one.
void release_document_marks() {
    char path[kReportPathSize];
    if (docs_library_path(path, sizeof path)) release_shared_file(path);
    if (scrap_library_path(path, sizeof path)) release_shared_file(path);
}
