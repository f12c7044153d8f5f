// edit_text: the key loop over the edit buffer. A key it does not handle
// itself ends the loop and is pushed back for the caller to read next.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "addendum/doc_insert.h"
#include "addendum/edit_buffer.h"
#include "addendum/line_editor.h"
#include "addendum/sections.h"
#include "library/library.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/launch_block.h"
#include "screen/screen.h"

namespace {

namespace k = plat::key;

enum class Mode { field, line, single };

constexpr const char* kHelpFile = "FORM.HLP";

// Sets -1 rather than 0, because the label is still on the window frame; show_line_status wipes it
// on its next pass and only then sets 0. A run that is already 0 stays 0, so no needless wipe
// follows.
void end_tab_mode() {
    if (tb.align_run != 0) tb.align_run = -1;
}

// redraw_text(false) gives up when a key is waiting, so fast typing can leave the text half drawn.
// Keys that move or leave call this first to complete the picture.
void redraw_if_needed() {
    if (!tb.text_drawn) redraw_text(true);
}

void show_insert_label(int width) {
    const bool on = insert_mode() != 0;
    put_text_n(24, 1, on ? " INSERT  " : "OVERTYPE ", 1, width);
}

void show_line_status() {
    char column[16];
    std::snprintf(column, sizeof column, "Column: %2d", tb.edit_cursor);
    put_text(tb.edit_window.top, tb.edit_window.left + 5, column, 1);
    const int label_col = tb.edit_window.right - 9;
    if (tb.align_run > 0) {
        put_text(tb.edit_window.bottom, label_col, tb.align_decimal ? "Decimal" : "Right", 1);
    } else if (tb.align_run == -1) {
        move_to(tb.edit_window.bottom, label_col);
        // Seven frame characters cover "Decimal", the longer of the two labels, so either one is
        // wiped whole.
        put_chars(7, glyph::kHorizontal, 3);
        tb.align_run = 0;
        tb.align_decimal = 0;
    }
    if (tb.ruler_line != -1) show_edit_ruler();
}

bool overflow_wanted() {
    const uint8_t* data = launch_data();
    return data && data[plat::lb::kOverflowToAddendum] != 0;
}

// Moves past a typed character; beyond what the layout shows the index goes
// on alone, so that what is typed there keeps its order.
void move_past(int index) {
    if (!step_forward()) set_edit_cursor(index + 1);
}

void insert_date(bool line) {
    const plat::DosDate d = plat::clock_date();
    char year[16];
    std::snprintf(year, sizeof year, "%d", d.year);
    const size_t ylen = std::strlen(year);
    char date[40];
    // Only the last two digits of the year are kept, and month and day are padded with a blank: 5
    // March 2024 gives " 3/ 5/24", eight characters.
    std::snprintf(date, sizeof date, "%2d/%2d/%2s", d.month, d.day, year + (ylen > 2 ? ylen - 2 : 0));
    const int n = int(std::strlen(date));
    const int len = edit_len();
    // The date goes in whole or not at all: the text never pays for it. An
    // addendum line passes what it overflows on to a new line, which a full
    // pool does not have.
    const bool no_line_to_carry = line && len + n > tb.edit_capacity && add.remaining_lines <= 0;
    if (tb.edit_cursor > kEditMaxIndex || len + n > kEditHeld || no_line_to_carry) {
        beep();
        return;
    }
    // The cursor index may lie beyond the text. Without the clamp the count len - at + 1 could go
    // negative and turn into a huge size; the + 1 carries the terminating NUL along.
    const int at = std::min(tb.edit_cursor, len);
    std::memmove(edit_buf + at + n, edit_buf + at, size_t(len - at + 1));
    std::memcpy(edit_buf + at, date, size_t(n));
    text_changed();
    set_edit_cursor(at + n);
    redraw_text(false);
}

bool is_ruler_letter(int ch) {
    const int up = to_upper_ascii(ch);
    return up == 'L' || up == 'D' || up == 'R';
}

// A typing key (32..126). True when the loop ends.
bool type_key(Mode mode, int ch) {
    // Tried before anything touches the buffer: when overflow_to_section returns true, the
    // character is not typed into the field as well. When it returns false, the character is typed
    // in the ordinary way below.
    if (mode == Mode::field && overflow_wanted() && past_layout() && overflow_to_section(ch))
        return false;
    // A ruler line accepts only L, D and R, stored in upper case over what stands there; other
    // typing keys are dropped without a beep. It returns before the line_full test, so typing on a
    // ruler never ends the loop.
    if (mode == Mode::line && tb.ruler_line != -1) {
        if (is_ruler_letter(ch)) {
            put_char_at_index(to_upper_ascii(ch), tb.edit_cursor);
            set_edit_cursor(tb.edit_cursor);
            step_forward();
            redraw_text(false);
        }
        return false;
    }
    if (tb.align_run > 0) {
        // At a right or decimal stop the typed run grows leftwards, eating
        // the spaces before the stop.
        const int p = tb.edit_cursor - tb.align_run;
        // p is the character just before the run. With the stop at 20 and align_run 1, p is 19:
        // that space goes, the character lands at 19 and the run becomes 2. The next one removes
        // the space at 18, which shifts the first character there, and again lands at 19. Length
        // and cursor stay the same. With no space left, or at the decimal point, the run ends and
        // the character is typed normally below.
        if (p < 0 || edit_buf[p] != ' ' || (ch == '.' && tb.align_decimal)) {
            end_tab_mode();
        } else {
            delete_at(p);
            insert_char(ch, tb.edit_cursor - 1);
            ++tb.align_run;
            set_edit_cursor(tb.edit_cursor);
            redraw_text(false);
            return false;
        }
    }
    const int index = tb.edit_cursor;
    // Taken before the insertion moves the cursor. A character typed past the layout is kept but
    // changes nothing on the screen, so no redraw is needed.
    const bool shown = !past_layout();
    const int done = insert_mode() ? insert_char(ch, index) : put_char_at_index(ch, index);
    if (done) {
        set_edit_cursor(index);
        move_past(index);
        if (shown) redraw_text(false);
    }
    if (mode == Mode::line && edit_len() >= tb.edit_capacity) {
        // The loop ends here without pushing a key back, so the caller has to look at line_full
        // before it reads a key.
        tb.line_full = true;
        end_tab_mode();
        return true;
    }
    return false;
}

void backspace(Mode mode) {
    if (mode == Mode::line && tb.edit_cursor > 0 && tb.align_run > 0) {
        // The run keeps its right end at the stop.
        --tb.align_run;
        delete_before(tb.edit_cursor);
        // With the cursor at 20 and two characters typed, align_run goes from 3 to 2: the
        // character at 19 is deleted, then a space goes in at 18 and pushes the remaining one back
        // to 19.
        insert_char(' ', std::max(0, tb.edit_cursor - tb.align_run));
        if (tb.align_run == 0) tb.align_run = -1;
        set_edit_cursor(tb.edit_cursor);
    } else if (mode == Mode::line && tb.edit_cursor > 0 && tb.ruler_line != -1) {
        // The stop is overwritten, not deleted, so the stops to its right keep their columns.
        put_char_at_index(kNoStop, tb.edit_cursor - 1);
        set_edit_cursor(tb.edit_cursor - 1);
    } else if (tb.edit_cursor > 0) {
        delete_before(tb.edit_cursor);
        set_edit_cursor(tb.edit_cursor - 1);
    }
    redraw_text(false);
}

void empty_text() {
    edit_buf[0] = 0;
    text_changed();
    set_edit_cursor(0);
    // The emptied field is shown before the layout forgets what it drew.
    redraw_text(true);
    reset_layout();
}

// A command key. True when the loop ends (the key is then pushed back).
bool command_key(Mode mode, uint16_t key) {
    // Typing past the layout can carry the index beyond the capacity; commands start from a
    // position within it.
    if (tb.edit_cursor > tb.edit_capacity) set_edit_cursor(std::max(0, tb.edit_capacity));
    const bool line = mode == Mode::line;
    const bool field = mode == Mode::field;
    const bool ruler = line && tb.ruler_line != -1;
    // The common way out: the key is pushed back so that the caller reads it next and acts on it.
    // With redraw false, a half-drawn text is left as it is.
    auto leave = [key](bool redraw) {
        end_tab_mode();
        if (redraw) redraw_if_needed();
        push_key(key);
        return true;
    };
    // Shared by keys that mean something only on an ordinary addendum line. Fields and prompts
    // beep and go on, a ruler line ignores the key silently, and an ordinary line leaves with the
    // key actually pressed.
    auto as_ctrl_b = [&] {
        end_tab_mode();
        redraw_if_needed();
        if (!line) {
            beep();
            return false;
        }
        return ruler ? false : leave(true);
    };

    if ((key >= k::ctrl_fn(1) && key <= k::ctrl_fn(6)) || (key >= k::alt_digit(1) && key <= k::alt_digit(6)))
        return leave(true);

    switch (key) {
    case k::ctrl('a'):
    case k::CtrlLeft:
        end_tab_mode();
        redraw_if_needed();
        if (ruler) return false;
        if (line && tb.edit_cursor == 0) return leave(true);
        word_left();
        return false;
    case k::ctrl('b'):
    case k::ctrl('n'):
    case k::F6:
    case k::shift_fn(6):
        return as_ctrl_b();
    case k::ctrl('c'):
    case k::ctrl('r'):
    case k::PgUp:
    case k::PgDn:
        return leave(false);
    case k::ctrl('d'):
    case k::Right:
    case k::F8:
        // During a tab stop run this key only ends the run; the cursor moves on the next press.
        if (tb.align_run > 0) {
            end_tab_mode();
            return false;
        }
        redraw_if_needed();
        // The bound is tested before the buffer is read. At the NUL, or when the layout has no
        // further position, the key leaves the text instead.
        if (tb.edit_cursor < kEditHeld && edit_buf[tb.edit_cursor] != 0 && step_forward()) return false;
        return leave(true);
    case k::ctrl('e'):
    case k::Up:
    case k::F5:
        end_tab_mode();
        redraw_if_needed();
        // An addendum line always hands Up to its caller. Elsewhere it leaves only from the very
        // start of the text, and otherwise moves within it.
        if (line || tb.edit_cursor == 0) return leave(true);
        row_up();
        return false;
    case k::ctrl('f'):
    case k::CtrlRight:
        end_tab_mode();
        redraw_if_needed();
        if (ruler) return false;
        if (line && at_text_end()) return leave(true);
        word_right();
        return false;
    case k::ctrl('g'):
    case k::Del:
        if (ruler) {
            if (tb.edit_cursor < edit_len()) put_char_at_index(kNoStop, tb.edit_cursor);
        } else {
            delete_at(tb.edit_cursor);
        }
        set_edit_cursor(tb.edit_cursor);
        redraw_text(false);
        // In line mode the deletion is already done when the key is pushed back, so the caller
        // must not delete a second time.
        return line ? leave(true) : false;
    case k::Backspace:
        backspace(mode);
        return false;
    case k::Tab:
    case k::Esc:
    case k::ShiftTab:
    case k::alt('e'):
    case k::alt('r'):
    case k::alt('z'):
    case k::alt('x'):
    case k::F1:
    case k::F2:
    case k::F3:
    case k::F4:
    case k::F10:
    case k::shift_fn(1):
        return leave(true);
    case k::ctrl('k'):
    case k::alt('i'):
    case k::CtrlEnd:
    case k::CtrlPgDn:
    case k::CtrlHome:
    case k::CtrlPgUp:
        if (line) return leave(false);
        beep();
        beep();
        return false;
    case k::Enter:
        end_tab_mode();
        // A space typed at the very start followed by Enter clears the whole text: "Smith" becomes
        // " Smith" or " mith", and either is emptied before the key is passed on.
        if (!line && edit_buf[0] == ' ' && tb.edit_cursor == 1) empty_text();
        return leave(false);
    case k::ctrl('s'):
    case k::Left:
    case k::F7:
        end_tab_mode();
        redraw_if_needed();
        if (tb.edit_cursor == 0) return leave(true);
        step_back();
        return false;
    case k::ctrl('t'):
        if (ruler) return false;
        // On a word, its rest and the spaces after it go, so "foo  bar" at index 0 becomes "bar".
        // On a space only the spaces go.
        if (edit_buf[tb.edit_cursor] != 0 && edit_buf[tb.edit_cursor] != ' ') delete_word_at(tb.edit_cursor);
        delete_spaces_at(tb.edit_cursor);
        set_edit_cursor(tb.edit_cursor);
        redraw_text(false);
        return line ? leave(true) : false;
    case k::ctrl('v'):
    case k::Ins:
        set_insert_mode(!insert_mode());
        show_insert_label(8);
        return false;
    case k::ctrl('x'):
    case k::Down:
    case k::F9:
        end_tab_mode();
        redraw_if_needed();
        // Moves down only while at least two characters lie from the cursor on: in a text of 10,
        // index 8 still tries a row down, while index 9 leaves.
        if (!line && tb.edit_cursor < kEditHeld && edit_len() - tb.edit_cursor >= 2) {
            row_down();
            return false;
        }
        return leave(true);
    case k::ctrl('y'):
        end_tab_mode();
        // A line is not emptied here; the caller gets the key with the text untouched.
        if (line) return leave(false);
        empty_text();
        return false;
    case k::alt('t'):
        end_tab_mode();
        if (!ruler) insert_date(line);
        // A date that fills the line is refilled as a typed character is.
        if (line && !ruler && edit_len() >= tb.edit_capacity) {
            tb.line_full = true;
            return true;
        }
        return false;
    case k::alt('o'):
        return leave(true);
    case k::alt('a'):
        redraw_if_needed();
        if (field) open_field_addenda();
        return false;
    case k::alt('h'):
        if (mode != Mode::single) view_screen_file(kHelpFile, line ? 4 : 0);
        return false;
    case k::alt('c'):
    case k::alt('m'):
        if (!field) return as_ctrl_b();
        return leave(true);
    case k::Home:
        end_tab_mode();
        redraw_if_needed();
        while (step_back()) {
        }
        return false;
    case k::End:
        redraw_if_needed();
        while (!at_text_end() && step_forward()) {
        }
        return false;
    case k::AltEquals:
        if (field) return leave(true);
        beep();
        return false;
    default:
        beep();
        return false;
    }
}

}  // namespace

// The launch block's setting wins when there is one; tb.insert_on serves only without it.
// set_insert_mode writes both, so they agree after a change.
int insert_mode() {
    if (const uint8_t* data = launch_data()) return data[plat::lb::kInsertMode] ? 1 : 0;
    return tb.insert_on;
}

void set_insert_mode(int on) {
    tb.insert_on = on ? 1 : 0;
    if (uint8_t* data = launch_data()) data[plat::lb::kInsertMode] = uint8_t(tb.insert_on);
}

void edit_text(int start, bool single_line) {
    const Mode mode = single_line ? Mode::single : tb.in_addendum ? Mode::line : Mode::field;
    // The buffer may have served as scratch since it was laid out; what the
    // screen shows is as the caller left it.
    const bool drawn = tb.text_drawn;
    text_changed();
    tb.text_drawn = drawn;
    show_insert_label(9);
    // A start index that the layout does not show would leave the cursor past the layout, so
    // editing begins at 0 instead.
    if (!set_edit_cursor(start)) set_edit_cursor(0);
    for (;;) {
        if (mode == Mode::line) show_line_status();
        set_cursor(tb.cur_row, tb.cur_col);
        set_cursor_shape(0, 7);
        uint16_t key = get_key();
        // Once the library dialogue is active, every key in a field goes to library_key first. An
        // action not handled below lets the key go on as ordinary typing or a command.
        if (mode == Mode::field &&
            (key == k::F6 || key == k::shift_fn(6) || key == k::alt_fn(6) || library_active())) {
            const int action = library_key(key);
            if (action == lib_consume) continue;
            if (action == lib_cancel) {
                remove_markers();
                tb.text_drawn = false;
                redraw_text(false);
                continue;
            }
            if (action == lib_insert || action == lib_save) {
                if (library_act(action)) {
                    end_tab_mode();
                    // The caller finds F6 here, not the key that the user pressed in the dialogue.
                    push_key(k::F6);
                    return;
                }
                continue;
            }
        }
        if (key >= 32 && key <= 126) {
            if (type_key(mode, key)) return;
            continue;
        }
        if (command_key(mode, key)) {
            // A movement key that leaves the field takes no marks along.
            if (mode == Mode::field) end_scrap_marking();
            return;
        }
    }
}
