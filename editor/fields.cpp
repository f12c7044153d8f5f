// Editing a field by its type: text-like fields through the text editor,
// check-box groups through their key handler.
#include <cstring>

#include "addendum/edit_buffer.h"
#include "editor/editor.h"
#include "editor/text_bridge.h"
#include "form/report.h"
#include "platform/keys.h"
#include "platform/launch_block.h"
#include "screen/screen.h"

namespace k = plat::key;

namespace {

// A group head's region picks one of these strings, and the place of the typed key in it gives the
// box. With "YNyn" and two boxes, 'n' stands at index 3 and gives box 4, which group_key_handler
// folds back to box 2.
constexpr const char* kKeySets[] = {"YNyn",     "12",        "123",     "1234",
                                    "12345",    "123456",    "1234567", "12345678",
                                    "123456789", "12N",      "1234N",   "1234NUP",
                                    " 0123456789A", "Area",  "A"};
// The place in this string is the box to mark while the other boxes keep theirs: '#' is third and
// marks box 3.
constexpr const char kMultiMarks[] = "!@#$%^&*()";

bool one_of(int key, std::initializer_list<int> keys) {
    for (int x : keys)
        if (x == key) return true;
    return false;
}

bool is_key_printable(int key) { return key >= 32 && key <= 126; }

void blank(int row, int col, int count, int colour) {
    if (count <= 0) return;
    move_to(row, col);
    put_chars(count > 255 ? 255 : count, ' ', colour);
}

// A nonzero mark also writes the terminator at index 1, so the value needs room for two
// characters. A mark of 0 writes index 0 alone and leaves an empty string.
void set_box(form_field& f, char mark) {
    if (!f.value) return;
    f.value[0] = mark;
    f.value[mark ? 1 : 0] = 0;
}

// Blanks over a CHECK_TEXT head's free text, from its column to the last box's.
void erase_free_text(form_field* fields, int head, int n) {
    const form_field& h = fields[head];
    const int last_col = fields[head + (n > 0 ? n : 1) - 1].col;
    // A head at column 20 with its last box at column 32 gives 13 columns; a free text of 15
    // characters widens that to 15, so its tail is erased too.
    int width = last_col - h.col + 1;
    const int text = h.value ? int(std::strlen(h.value)) : 0;
    if (text > width) width = text;
    blank(h.row, h.col, width, 11);
}

void clear_group(form_field* fields, int head, int n) {
    for (int b = 0; b < n; ++b) {
        form_field& f = fields[head + b];
        set_box(f, 0);
        put_char_at(f.row, f.col, '_', 6);
    }
}

void redraw_boxes(form_field* fields, int head, int n) {
    for (int b = 0; b < n; ++b) {
        const form_field& f = fields[head + b];
        if (f.value && f.value[0])
            put_char_at(f.row, f.col, f.value[0], 7);
        else
            put_char_at(f.row, f.col, '_', 6);
    }
}

// Runs the text editor on the value, takes the result from util.command_buf, cuts it to the field,
// formats it by type and stores it. The key that ended the input is only peeked at here;
// edit_field fetches it afterwards.
void edit_text_field(form_field& f, wrap_region* wraps) {
    wrap_region& r = field_region(f, wraps);
    load_region_text(r, f.value);
    run_text_editor(ed.edit_position, 0);
    // The start position serves one edit. The field loop or the calculator must set it again for
    // the next edit to begin elsewhere than at 0.
    ed.edit_position = 0;
    char text[kCommandBufSize];
    str_copy(text, sizeof text, util.command_buf);
    // The sign is tested before the cast, since a negative length would turn into a huge size_t.
    if (f.len >= 0 && size_t(f.len) < std::strlen(text)) {
        text[f.len] = 0;
        // What was typed past the field is gone: show what the field keeps.
        edit_buf[f.len] = 0;
        text_changed();
        redraw_text(true);
    }
    move_to(24, 1);
    put_chars(8, ' ', 11);

    const int type = field_type(f);
    const int ending = peek_key();
    // Only these three keys reformat the text; after any other key it is stored as typed, cut to
    // the field's length.
    const bool formats = one_of(ending, {k::Enter, k::Tab, k::ShiftTab});
    if (type == NUMBER || type == ADJUST) {
        const double value = parse_number(text, f.len);
        // The field's own zero text may not parse as a number. If the typed text equals it,
        // ignoring case and surrounding blanks, it counts as a valid 0 and can be formatted like
        // other numbers.
        if (!num.num_valid && value == 0.0) {
            char zero[9];
            get_zero_text(f.ftype >> 4, 0, zero);
            char typed[kCommandBufSize];
            str_copy(typed, sizeof typed, skip_blanks(text));
            trim_right(typed);
            if (str_icmp(typed, skip_blanks(zero)) == 0) {
                num.num_valid = true;
                num.num_extra = false;
            }
        }
        if (num.num_valid && formats) {
            if (type == ADJUST) {
                const uint8_t* d = launch_data();
                num.num_signed = d && d[plat::lb::kSignedAdjust] != 0;
            }
            char out[kMaxNumberWidth + 1];
            format_number(value, out, f.len, f.fmt, f.ftype);
            set_cursor(f.row, f.col);
            // The underline goes over the full width first, so a typed text longer than the
            // formatted one leaves no tail on the screen.
            draw_underline(f.len);
            put_text(f.row, f.col, out, 7);
            str_copy(text, sizeof text, out);
        }
    } else if (type == RIGHTTEXT) {
        if (*skip_blanks(text) && formats) {
            trim_right(text);
            const int n = int(std::strlen(text));
            if (n < f.len) {
                // Right-aligns the text: "ABC" in a field of 8 moves to offset 5 together with its
                // terminator, then five blanks fill the front. The regions can overlap, hence
                // memmove.
                std::memmove(text + (f.len - n), text, size_t(n) + 1);
                std::memset(text, ' ', size_t(f.len - n));
            }
            put_text(f.row, f.col, text, 7);
        }
    }
    set_field_value(f, text);
}

}  // namespace

const char* group_key_set(int region) {
    // An empty set matches no key, so a head with a region outside the table can still be marked
    // through the apostrophe and the shifted digits.
    if (region < 0 || region >= int(std::size(kKeySets))) return "";
    return kKeySets[region];
}

// The count stops at kEntryCopies, so it stays within the copies kept of a group. The 0 for a
// HOT_BOX is read as one box by group_key_handler.
int group_size(const form_field* fields, int head) {
    if (field_type(fields[head]) == HOT_BOX) return 0;
    int n = 1;
    while (n < kEntryCopies && field_type(fields[head + n]) == OPTION) ++n;
    return n;
}

int edit_field(form_field* fields, wrap_region* wraps, int i) {
    form_field& f = fields[i];
    switch (field_type(f)) {
    case TEXT:
    case NUMBER:
    case ADJUST:
    case CODE:
    case RIGHTTEXT:
        edit_text_field(f, wraps);
        return get_key();
    default:
        break;
    }
    // More than one character in a CHECK_TEXT head is free text, not a mark, so it is shown
    // through a temporary one-line region. Only a key is read here; group_key_handler does the
    // editing.
    if (field_type(f) == CHECK_TEXT && f.value && std::strlen(f.value) > 1) {
        wrap_region r{f.len, f.row, f.col, f.len, f.len, f.row, f.col, f.len, f.len};
        draw_region_empty(r);
        load_region_text(r, f.value);
    } else {
        set_cursor_shape(0, 7);
    }
    set_cursor(f.row, f.col);
    return get_key();
}

// Returns the field to go to: head to stay in the group, or the index just past its boxes once a
// choice is complete. The tests run in order, so a key taken by an early one never reaches the key
// set.
int group_key_handler(form_field* fields, wrap_region* wraps, int head, int key, int n) {
    form_field& h = fields[head];
    const int type = field_type(h);
    const int boxes = n > 0 ? n : 1;

    if (key == k::alt('h')) {
        view_screen_file("FORM.HLP", 0);
        return head;
    }
    // The field loop adds 1 to the result for these keys, so returning head moves on past the
    // group with its marks unchanged.
    if (one_of(key, {k::Enter, k::ctrl('x'), k::F9, k::Down})) return head;
    if (key == ' ' || key == '0') {
        if (type == CHECK_TEXT) erase_free_text(fields, head, boxes);
        for (int b = 0; b < boxes; ++b) {
            form_field& f = fields[head + b];
            set_box(f, 0);
            put_char_at(f.row, f.col, key == ' ' ? '_' : '1' + b, 6);
        }
        return head;
    }
    if (type == HOT_BOX) {
        if (is_key_printable(key)) {
            put_char_at(h.row, h.col, key, 7);
            set_box(h, char(key));
            return head + 1;
        }
        if (!one_of(key, {k::F5, k::F7, k::F8, k::F9, k::Up, k::Down, k::Left, k::Right, k::Enter,
                          k::ctrl('a'), k::ctrl('e'), k::ctrl('f'), k::ctrl('x'), k::CtrlLeft,
                          k::CtrlRight}))
            beep();
        return head;
    }

    bool apostrophe = false;
    int box = 0;
    char mark = 'X';
    // An apostrophe, a box number and a character put that character in the box: '3* marks box 3
    // with '*'. Any other second key replaces the first and is handled below, where a shifted
    // digit then asks for its own mark.
    if (key == '\'' && type != MENU) {
        const int second = get_key();
        if (second >= '1' && second <= '9' && second - '0' <= boxes) {
            box = second - '0';
            const form_field& b = fields[head + box - 1];
            set_cursor(b.row, b.col);
            const int third = get_key();
            if (!is_key_printable(third)) {
                beep();
                return head;
            }
            mark = char(third);
        } else {
            key = second;
            apostrophe = true;
        }
    } else if (key > 0 && key < 128) {
        const char* set = group_key_set(h.region);
        if (const char* at = std::strchr(set, key); at && key) {
            box = int(at - set) + 1;
            // A set longer than the group never selects a box beyond it.
            if (box > boxes) box = (box - 1) % boxes + 1;
        }
    }
    if (box > 0) {
        if (type == CHECK_TEXT) erase_free_text(fields, head, boxes);
        // The whole group is emptied before the mark is set, so this path leaves exactly one box
        // marked.
        clear_group(fields, head, boxes);
        form_field& b = fields[head + box - 1];
        put_char_at(b.row, b.col, mark, 7);
        set_box(b, mark);
        return head + boxes;
    }

    const char* multi = key > 0 && key < 128 ? std::strchr(kMultiMarks, key) : nullptr;
    if (multi && key && type != MENU) {
        const int m = int(multi - kMultiMarks) + 1;
        if (m > boxes) {
            beep();
            return head;
        }
        form_field& b = fields[head + m - 1];
        if (apostrophe) {
            set_cursor(b.row, b.col);
            const int c = get_key();
            if (!is_key_printable(c)) {
                beep();
                return head;
            }
            mark = char(c);
        }
        // Free text lives in the head's value. Left there, its first letter would be redrawn as
        // the mark of box 1.
        if (type == CHECK_TEXT && h.value && std::strlen(h.value) > 1) {
            erase_free_text(fields, head, boxes);
            h.value[0] = 0;
        }
        put_char_at(b.row, b.col, mark, 7);
        set_box(b, mark);
        redraw_boxes(fields, head, boxes);
        return head;
    }

    // Any other key opens the free text. The further boxes and a one-character mark in the head
    // are dropped, while a longer text is kept for editing.
    if (type == CHECK_TEXT) {
        for (int b = 1; b < boxes; ++b) set_box(fields[head + b], 0);
        if (h.value && std::strlen(h.value) < 2) h.value[0] = 0;
        // The key goes back into the queue as the editor's first input, so a typed letter is not
        // lost. The listed movement and delete keys only open the text.
        if (!one_of(key, {k::F7, k::F8, k::Left, k::Right, k::ctrl('d'), k::ctrl('s')}))
            push_key(uint16_t(key));
        wrap_region r{h.len, h.row, h.col, h.len, h.len, h.row, h.col, h.len, h.len};
        erase_free_text(fields, head, boxes);
        draw_region_empty(r);
        (void)wraps;
        load_region_text(r, h.value);
        run_text_editor(0, 1);
        set_field_value(h, util.command_buf);
        move_to(24, 1);
        put_chars(20, ' ', 6);
        // If no text was left, the underscores of the empty boxes have to be drawn again where the
        // text region stood.
        if (!h.value || !h.value[0]) {
            erase_free_text(fields, head, boxes);
            clear_group(fields, head, boxes);
        }
        return head;
    }

    // A key the group does not know empties it and numbers its boxes.
    for (int b = 0; b < boxes; ++b) {
        form_field& f = fields[head + b];
        set_box(f, 0);
        put_char_at(f.row, f.col, '1' + b, 6);
    }
    beep();
    return head;
}
