// The page loop, painting a page, the field loop and the end-of-page
// question.
#include <cstdio>
#include <cstring>
#include <string>

#include "editor/editor.h"
#include "addendum/sections.h"
#include "editor/calculator.h"
#include "editor/documents.h"
#include "addendum/extract.h"
#include "addendum/field_layout.h"
#include "editor/handlers.h"
#include "library/library.h"
#include "editor/text_bridge.h"
#include "form/report.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "platform/launch_block.h"
#include "screen/screen.h"

namespace k = plat::key;

namespace {

constexpr int kAltC = k::alt('c'), kAltE = k::alt('e'), kAltI = k::alt('i'), kAltM = k::alt('m'),
              kAltR = k::alt('r'), kAltZ = k::alt('z'), kAltH = k::alt('h'), kAltX = k::alt('x'),
              kAltO = k::alt('o');

// What a key that ended a field's input does.
enum class FieldAction : uint8_t {
    other,          // a group's key handler, or the same field
    next,           // the next field
    previous,       // the previous stoppable field, or the previous page
    at_cursor,      // the same field, editing on where the cursor stood
    next_in_row,
    prev_in_row,
    escape,         // leave without saving (after the warning)
    leave_page,
    menu_or_stay,   // F4: leaves only when the form came from the menu
    save,
    calculator,
    extract,
    documents,
    reenter,        // no function: the field again, its leave handler not run
    stay,           // no function: the same field
};

struct KeyAction {
    int key;
    FieldAction action;
};
// Searched from the top by field_action. A key that is not listed becomes FieldAction::other: a
// group hands it to its key handler, and a text field simply stays current.
constexpr KeyAction kFieldKeys[] = {
    {k::Enter, FieldAction::next},           {k::ctrl('x'), FieldAction::next},
    {k::F9, FieldAction::next},              {k::Down, FieldAction::next},
    {k::ctrl('e'), FieldAction::previous},   {k::F5, FieldAction::previous},
    {k::Up, FieldAction::previous},          {k::ctrl('d'), FieldAction::at_cursor},
    {k::F8, FieldAction::at_cursor},         {k::Right, FieldAction::at_cursor},
    {k::Tab, FieldAction::next_in_row},      {k::ShiftTab, FieldAction::prev_in_row},
    {k::Esc, FieldAction::escape},           {k::F1, FieldAction::leave_page},
    {k::F3, FieldAction::leave_page},        {k::F10, FieldAction::leave_page},
    {k::PgUp, FieldAction::leave_page},      {k::PgDn, FieldAction::leave_page},
    {k::shift_fn(1), FieldAction::leave_page}, {kAltZ, FieldAction::leave_page},
    {k::F4, FieldAction::menu_or_stay},      {k::F2, FieldAction::save},
    {k::AltEquals, FieldAction::calculator}, {kAltX, FieldAction::extract},
    {k::F6, FieldAction::documents},         {kAltO, FieldAction::reenter},
    {k::alt_digit(1), FieldAction::reenter}, {k::alt_digit(2), FieldAction::reenter},
    {k::alt_digit(3), FieldAction::reenter}, {k::alt_digit(4), FieldAction::reenter},
    {k::alt_digit(5), FieldAction::reenter}, {k::alt_digit(6), FieldAction::reenter},
    {kAltC, FieldAction::stay},              {kAltE, FieldAction::stay},
    {kAltI, FieldAction::stay},              {kAltM, FieldAction::stay},
    {kAltR, FieldAction::stay},              {k::ctrl_fn(1), FieldAction::stay},
    {k::ctrl_fn(2), FieldAction::stay},      {k::ctrl_fn(3), FieldAction::stay},
    {k::ctrl_fn(4), FieldAction::stay},      {k::ctrl_fn(5), FieldAction::stay},
    {k::ctrl_fn(6), FieldAction::stay},
};

// What a key does at the end-of-page question (digits and section letters
// aside).
enum class PromptAction : uint8_t {
    ask_again,
    leave,        // with the key the page was being left with
    first,        // back to the first field
    last,         // back to the last stoppable field
    tenths,       // a digit: into the page by tenths
    leave_with,   // leave with this key instead
    next_page,    // F10: on to the next page
    save,
    help,
};
// Letters stand here in upper case because page_end_prompt converts the key before the lookup.
// Digits and section letters are decided after the lookup and override its result.
constexpr struct {
    int key;
    PromptAction action;
} kPromptKeys[] = {
    {'Y', PromptAction::leave},           {'N', PromptAction::first},
    {k::ctrl('x'), PromptAction::first},  {k::F9, PromptAction::first},
    {k::Down, PromptAction::first},       {k::ctrl('e'), PromptAction::last},
    {k::F5, PromptAction::last},          {k::Up, PromptAction::last},
    {k::F1, PromptAction::leave_with},    {k::F3, PromptAction::leave_with},
    {k::shift_fn(1), PromptAction::leave_with}, {k::PgUp, PromptAction::leave_with},
    {k::PgDn, PromptAction::leave_with},  {k::F10, PromptAction::next_page},
    {k::F2, PromptAction::save},          {kAltH, PromptAction::help},
};

PromptAction prompt_action(int key) {
    for (const auto& a : kPromptKeys)
        if (a.key == key) return a.action;
    return PromptAction::ask_again;
}

FieldAction field_action(int key) {
    for (const KeyAction& a : kFieldKeys)
        if (a.key == key) return a.action;
    return FieldAction::other;
}

bool one_of(int key, std::initializer_list<int> keys) {
    for (int x : keys)
        if (x == key) return true;
    return false;
}

// Pages 0 to 6 are walked in an ordinary run; edit_form shows the later ones only when called for
// a single section.
bool in_first_group(int page) { return page >= 0 && page < 7; }

// Without a launch block the setting reads as 0, which turns the automatic save off.
int autosave_setting() {
    const uint8_t* d = launch_data();
    return d ? d[plat::lb::kAutosaveCount] : 0;
}

// The count must not be negative, as it is converted to size_t for the fill; more than 80 is cut
// to what the buffer holds.
void blank(int row, int col, int count, int colour) {
    char spaces[81];
    if (count > 80) count = 80;
    std::memset(spaces, ' ', size_t(count));
    spaces[count] = 0;
    put_text(row, col, spaces, colour);
}

// The report's name without its extension, ending at column 79.
void put_report_name() {
    char base[kReportNameSize];
    str_copy(base, sizeof base, ed.report_name);
    // The name is cut at its first dot and placed by its length: "REPORT.DAT" draws "REPORT" from
    // column 74 to 79.
    if (char* dot = std::strchr(base, '.')) *dot = 0;
    put_text(0, 80 - int(std::strlen(base)), base, 5);
}

void put_field_id(int field) {
    char id[40];
    // Page and field are counted from 0 inside and shown from 1: letter A, page 0 and field 4 give
    // "A-1-5". status_word builds the same text as the key for its addendum lookup.
    std::snprintf(id, sizeof id, "%c-%d-%d", rpt.current_letter, rpt.page_in_section + 1, field + 1);
    blank(0, 0, 10, 4);
    put_text(0, 0, id, 4);
}

// With no stoppable field left, the result is the index of the list end. Callers rely on this, as
// edit_page takes that index as the cue for the end-of-page question.
int skip_forward(const form_field* fields, int i) {
    while (!is_list_end(fields[i]) && !stoppable(fields[i])) ++i;
    return i;
}

void put_label(const form_field& f, int colour) {
    if (f.label_text && f.label_text[0]) put_text(f.label_row, f.label_col, f.label_text, colour);
}

void autosave() {
    if (ed.autosave_countdown) {
        --ed.autosave_countdown;
        return;
    }
    const int every = autosave_setting();
    if (!every) return;
    // With a setting of 5, one page entry saves and sets the countdown to 4; the next four entries
    // bring it to 0 and the one after them saves again.
    ed.autosave_countdown = uint8_t(every - 1);
    save_addenda();
    // If the path cannot be built, the report is left unsaved without a message, though the
    // addenda have been handed to their own save by then.
    if (build_report_path() == 0) save_with_retry();
}

void draw_frame(const form_page& p) {
    const form_line& box = p.lines[0];
    draw_box(box.a, box.b, box.c, box.d);
    int dividers = p.letter == 'G' ? 2 : p.letter == 'H' ? 3 : 0;
    for (int n = 1; n <= dividers && n < p.line_count; ++n) {
        const form_line& l = p.lines[n];
        draw_divider(l.a, l.b, l.c, l.d);
    }
}

bool is_group_type(int t) {
    return t == HOT_BOX || t == CHECK || t == CHECK_TEXT || t == OPTION || t == MENU;
}

// The head of the group a field belongs to (an OPTION box's head).
int group_head(const form_field* fields, int i) {
    while (i > 0 && field_type(fields[i]) == OPTION) --i;
    return i;
}

// Must run before the field takes input, since it keeps the value as it was on entry. Only the
// first character of a further box is copied, as a box holds a single mark.
void fill_entry_copies(const form_field* fields, int i) {
    for (auto& c : ed.entry_copy) c[0] = 0;
    if (fields[i].value) str_copy(ed.entry_copy[0], kEntryCopySize, fields[i].value);
    for (int b = 1; b < kEntryCopies && field_type(fields[i + b]) == OPTION; ++b) {
        const char* v = fields[i + b].value;
        ed.entry_copy[b][0] = v ? v[0] : 0;
        ed.entry_copy[b][1] = 0;
    }
}

bool holds_text(int type) {
    return type == TEXT || type == NUMBER || type == ADJUST || type == CODE || type == RIGHTTEXT;
}

// Alt-=: the calculator over the field's text. Only a field that is edited
// as text takes the total; in a box the edit buffer holds no text of its own.
void calculate_into(form_field& f, wrap_region* wraps) {
    const int at = text_cursor_index();
    int after = at;
    if (open_calculator(&after) && holds_text(field_type(f))) {
        // The old text is on the screen still, with what it ran on into.
        const std::string shown = f.value ? f.value : "";
        // The old text has to be copied before this call replaces the value, because the redraw
        // compares what was on the screen with what the field now holds.
        set_field_value(f, util.command_buf);
        redraw_region_text(field_region(f, wraps), shown.c_str(), f.value);
        // The next edit starts where the calculator left off, but not beyond the field: a position
        // of 12 in a field of 10 becomes 10.
        ed.edit_position = after < f.len ? after : f.len;
    } else {
        ed.edit_position = at;
    }
}

void status_word(const form_field& f, int field) {
    char id[40];
    std::snprintf(id, sizeof id, "%c-%d-%d", rpt.current_letter, rpt.page_in_section + 1, field + 1);
    const int addendum = addendum_status(id);
    // A negative status means the field has no addendum, and its type is shown instead. The words
    // are all six characters wide, so each one covers the last completely.
    if (addendum >= 0) {
        put_text(24, 74, "ADDEND", addendum ? 1 : 2);
        return;
    }
    const char* word = "CHECK ";
    switch (field_type(f)) {
    case TEXT: word = " TEXT "; break;
    case NUMBER: word = "NUMBER"; break;
    case ADJUST: word = "ADJUST"; break;
    case CODE: word = " CODE "; break;
    case RIGHTTEXT: word = " RTEXT"; break;
    default: break;
    }
    put_text(24, 74, word, 1);
}

}  // namespace

// An OPTION box is reached through the head of its group, and COMPUTED and DISPLAY fields take no
// input, so the cursor passes over them.
bool stoppable(const form_field& f) {
    const int t = field_type(f);
    return t != OPTION && t != COMPUTED && t != DISPLAY && t != UNDEFINED;
}

void zap_page(form_field* fields) {
    for (int i = 0; !is_list_end(fields[i]); ++i) {
        form_field& f = fields[i];
        if (!f.value) continue;
        if (field_type(f) == COMPUTED)
            format_number(0.0, f.value, f.len, f.fmt, f.ftype);
        else
            f.value[0] = 0;
    }
}

void draw_page(const form_text* texts, form_field* fields, wrap_region* wraps) {
    set_cursor_shape(15, 0);
    int count = 0;
    while (!is_list_end(fields[count])) ++count;
    while (count > 0 && !stoppable(fields[count - 1])) --count;
    // Fields at the end that cannot take the cursor are left out: with 12 fields, the last two
    // COMPUTED, the limit is 10. The end-of-page question, prev_in_row and edit_form's step back
    // to a page use this value, so the page must be drawn before it is edited.
    ed.field_limit = count;
    put_report_name();
    for (const form_text* t = texts; t && t->attr != kListEnd; ++t)
        if (t->content) put_text(t->row, t->col, t->content, t->attr);

    for (int i = 0; !is_list_end(fields[i]); ++i) {
        form_field& f = fields[i];
        put_label(f, 4);
        const int type = field_type(f);
        switch (type) {
        case HOT_BOX:
        case CHECK:
        case CHECK_TEXT:
        case OPTION:
        case MENU: {
            const bool empty = !f.value || !f.value[0];
            if (empty)
                put_char_at(f.row, f.col, '_', 6);
            else
                put_text(f.row, f.col, f.value, 7);
            if ((type == CHECK || type == CHECK_TEXT) && !empty && std::strlen(f.value) > 1) {
                // A free text stands for the whole group.
                int last = i;
                while (field_type(fields[last + 1]) == OPTION) ++last;
                // The underline fills the rest of the group's width: a text of 5 at column 20 with
                // the last box at column 30 gets six columns, 25 to 30.
                const int from = f.col + int(std::strlen(f.value));
                if (fields[last].col >= from) {
                    move_to(f.row, from);
                    draw_underline(fields[last].col - from + 1);
                }
                // Skips the group's OPTION boxes, whose underscores would otherwise be drawn over
                // the free text.
                i = last;
            }
            break;
        }
        case COMPUTED:
        case DISPLAY: {
            // For these two types the low four bits of fmt hold the colour; edit_page reads them
            // the same way.
            const int colour = f.fmt & 0x0F;
            move_to(f.row, f.col);
            put_chars(f.len, '_', colour);
            if (f.value) put_text_n(f.row, f.col, f.value, colour, f.len);
            break;
        }
        case TEXT:
        case NUMBER:
        case ADJUST:
        case CODE:
        case RIGHTTEXT: {
            wrap_region& r = field_region(f, wraps);
            draw_region_empty(r);
            if (f.value) load_region_text(r, f.value);
            break;
        }
        case UNDEFINED:
            break;
        default:
            plat::deferred_write("Error - draw_page/ftype bad.\r\n");
            break;
        }
    }
    set_cursor_shape(0, 7);
}

// Searches forward through the whole list and wraps at its end, so from the last field of a row it
// comes round to the row's first. The current field is tried last, and so a field alone in its row
// returns itself.
int next_in_row(const form_field* fields) {
    int count = 0;
    while (!is_list_end(fields[count])) ++count;
    const int cur = rpt.current_field;
    if (cur < 0 || cur >= count) return cur;
    for (int n = 1; n <= count; ++n) {
        const int j = (cur + n) % count;
        if (stoppable(fields[j]) && fields[j].row == fields[cur].row) return j;
    }
    return cur;
}

// The backward search wraps from field 0 to the last stoppable field. A current field at or past
// field_limit, such as the list end, is returned unchanged.
int prev_in_row(const form_field* fields) {
    const int cur = rpt.current_field;
    if (cur < 0 || ed.field_limit <= 0 || cur >= ed.field_limit) return cur;
    int j = cur == 0 ? ed.field_limit - 1 : cur - 1;
    for (int n = 0; n < ed.field_limit; ++n) {
        if (stoppable(fields[j]) && fields[j].row == fields[cur].row) return j;
        j = j == 0 ? ed.field_limit - 1 : j - 1;
    }
    return cur;
}

int page_end_prompt(int& key) {
    // F3 with saving switched off is how edit_page passes on Esc, so the warning replaces the
    // usual question. Declining it switches saving on again; otherwise a later, ordinary exit
    // would still drop the changes.
    if (key == k::F3 && !ed.save_on_exit) {
        if (exit_warning()) return -1;
        ed.save_on_exit = true;
        return rpt.current_field;
    }
    // A confirmed Alt-Z leaves the page with the key unchanged, and edit_form then empties the
    // fields.
    if (key == kAltZ) return zap_prompt() ? -1 : rpt.current_field;
    int result = -1;
    for (;;) {
        put_text(24, 0, key == k::F3 ? "Are you sure <Y/N>? Y" : "Are these OK <Y/N>? Y", 5);
        set_cursor(24, 20);
        int c = get_key();
        if (c == k::Enter) c = 'Y';
        // Codes from 128 up are left as they are, so that only plain characters change case.
        if (c < 128) c = to_upper_ascii(c);
        PromptAction action = prompt_action(c);
        if (c >= '0' && c <= '9') action = PromptAction::tenths;
        if ((c >= 'A' && c <= 'E') || c == rpt.current_letter) action = PromptAction::leave_with;
        switch (action) {
        case PromptAction::leave: result = -1; break;
        case PromptAction::first: result = 0; break;
        case PromptAction::last: result = ed.field_limit > 0 ? ed.field_limit - 1 : 0; break;
        // The digit gives a share of the page: with 25 fields before the limit, '3' leads to 75 /
        // 10 = field 7 and '9' to field 22. The caller moves on from there to a stoppable field.
        case PromptAction::tenths: result = (c - '0') * ed.field_limit / 10; break;
        case PromptAction::leave_with:
            key = c;
            result = -1;
            break;
        case PromptAction::next_page:
            // Returned as Esc, this makes edit_form go to the next page and queue an F10 there, so
            // that page's question comes up at once too.
            key = k::Esc;
            result = -1;
            break;
        // Saving blanks row 24, so the loop goes round to put the question up again.
        case PromptAction::save: save_command(); continue;
        case PromptAction::help: view_screen_file("FORM.HLP", 7); continue;
        case PromptAction::ask_again: continue;
        }
        break;
    }
    blank(24, 0, 22, 11);
    return result;
}

int edit_page(form_field* fields, wrap_region* wraps, int menu_flag) {
    int start;
    // An explicit entry field takes precedence over the remembered one. Whichever is used is reset
    // to -1, so it counts for one visit.
    if (rpt.entry_field != -1) {
        start = rpt.entry_field;
        rpt.entry_field = -1;
    } else if (rpt.current_field != -1 && ed.resume_field != -1) {
        start = ed.resume_field;
        ed.resume_field = -1;
    } else {
        start = 0;
    }
    rpt.current_field = -1;
    int key = 0;
    if (start < 0) return key;
    {
        // Never start past the end of the list.
        int count = 0;
        while (!is_list_end(fields[count])) ++count;
        if (start > count) start = count;
    }

    // The leaving steps; -1 leaves the page, else the field to enter.
    auto leave = [&](int target) -> int {
        if (rpt.current_field >= 0) put_label(fields[rpt.current_field], 4);
        // The leave handler can redirect the move: -2 from it asks for the previous page and is
        // turned into a target of -1 with key -1.
        int t = leave_dispatch(target, key);
        if (t != rpt.current_field) release_document_marks();
        if (t == -2) {
            t = -1;
            key = -1;
        }
        // The listed keys leave without a question. F3, F10, Alt-Z and running off the last field
        // go through page_end_prompt, which may send the cursor back to a field.
        if (t == -1 && !one_of(key, {k::F1, k::shift_fn(1), k::F4, -1, k::PgUp, k::PgDn}))
            t = page_end_prompt(key);
        if (t == -1) return -1;
        return skip_forward(fields, t);
    };

    int i = skip_forward(fields, start);
    int previous = -1;
    for (;;) {
        // Entering field i.
        i = enter_dispatch(i, key);
        put_field_id(i);
        // There is nothing to edit at the list end, so the leaving steps run at once. This is how
        // moving on from the last field brings up the question.
        if (is_list_end(fields[i])) {
            rpt.current_field = i;
            const int t = leave(-1);
            if (t == -1) return key;
            previous = rpt.current_field;
            i = t;
            continue;
        }
        if (previous >= 0 && field_type(fields[previous]) == CHECK_TEXT && fields[previous].value &&
            std::strlen(fields[previous].value) > 1)
            blank(24, 0, 22, 11);
        // Marks set one at a time re-enter the group after each key. Copying again would replace
        // the values held on first entry with the ones just changed.
        const bool group_again = i == rpt.current_field && field_type(fields[i + 1]) == OPTION;
        if (!group_again) fill_entry_copies(fields, i);
        // The position survives only when the same field is entered again, which is what lets the
        // cursor keys continue editing where they ended.
        if (i != rpt.current_field) ed.edit_position = 0;
        rpt.current_field = i;
        form_field& f = fields[i];
        put_label(f, 5);
        const int type = field_type(f);
        // The searches for a next field pass over these types, so one is met here only if the
        // enter handler or the document dialogue chose it. Its value is shown and the loop moves
        // on without input.
        if (type == OPTION || type == COMPUTED || type == DISPLAY) {
            if (f.value) put_text(f.row, f.col, f.value, type == OPTION ? 7 : (f.fmt & 0x0F));
            previous = i;
            const int t = leave(i + 1);
            if (t == -1) return key;
            i = t;
            continue;
        }
        status_word(f, i);
        if (menu_flag) put_text(24, 10, "MENU", 1);

        // Input, re-entering without the leave handler where a key asks so.
        FieldAction action;
        for (;;) {
            key = edit_field(fields, wraps, i);
            action = field_action(key);
            // Clears columns 50 to 71 of row 24, short of the status word at 74. Keys that return
            // straight to the input leave whatever stands there.
            if (action != FieldAction::reenter && action != FieldAction::extract &&
                action != FieldAction::documents)
                blank(24, 50, 22, 11);
            if (action == FieldAction::reenter) continue;
            if (action == FieldAction::extract) {
                extract_section();
                continue;
            }
            if (action == FieldAction::documents) {
                const int r = document_protocol(fields, wraps, i);
                if (r != i) {
                    i = r;
                    break;
                }
                continue;
            }
            if (action == FieldAction::calculator) {
                calculate_into(f, wraps);
                continue;
            }
            break;
        }
        // The new field is entered directly, without the leave handler of the old one. As
        // current_field still names the old field, the entry copies are taken afresh.
        if (i != rpt.current_field) continue;  // F6 moved on

        previous = i;
        int target = i;     // same field unless the key says otherwise
        bool leave_page = false;
        const bool group = is_group_type(type);
        switch (action) {
        case FieldAction::next:
            if (group) {
                const int head = group_head(fields, i);
                // The handler returns head for these keys; adding 1 steps into the group, and
                // skip_forward then passes its OPTION boxes to reach the next field.
                target = group_key_handler(fields, wraps, head, key, group_size(fields, head)) + 1;
                if (key >= 32 && key <= 126) key = 0;
            } else {
                target = i + 1;
            }
            target = skip_forward(fields, target);
            break;
        case FieldAction::previous: {
            int j = i - 1;
            while (j >= 0 && !stoppable(fields[j])) --j;
            if (j < 0) {
                // No stoppable field lies before this one, so key -1 tells edit_form to go back a
                // page, and leaving with it asks no question.
                key = -1;
                leave_page = true;
            } else {
                target = j;
            }
            break;
        }
        case FieldAction::at_cursor: ed.edit_position = text_cursor_index(); break;
        case FieldAction::next_in_row: target = next_in_row(fields); break;
        case FieldAction::prev_in_row: target = prev_in_row(fields); break;
        case FieldAction::escape:
            // Esc is turned into F3 with saving off, the pair by which page_end_prompt knows to
            // show the warning.
            ed.save_on_exit = false;
            key = k::F3;
            leave_page = true;
            break;
        case FieldAction::leave_page: leave_page = true; break;
        case FieldAction::menu_or_stay: leave_page = menu_flag != 0; break;
        case FieldAction::save: save_command(); break;
        case FieldAction::stay: break;
        default:
            if (group) {
                const int head = group_head(fields, i);
                target = group_key_handler(fields, wraps, head, key, group_size(fields, head));
                // A printable key has done its work as a mark. Kept, an 'A' typed in the last
                // group of a page could reach edit_form as a request for section A.
                if (key >= 32 && key <= 126) key = 0;
                target = skip_forward(fields, target);
            }
            break;
        }
        const int t = leave(leave_page ? -1 : target);
        if (t == -1) return key;
        i = t;
    }
}

int edit_form(int start_letter, int single_section, int menu_flag) {
    int first = find_page(start_letter);
    if (first < 0) first = 0;
    // resume_page counts from the first page of the chosen section. If the sum runs past the last
    // page, the section starts at its first page instead.
    ed.current_page = first + rpt.resume_page;
    if (ed.current_page >= kPageCount) ed.current_page = first;
    if (rpt.resume_flag) {
        rpt.page_in_section = rpt.resume_page;
        rpt.resume_flag = 0;
        rpt.resume_page = 0;
    } else {
        rpt.page_in_section = 0;
    }
    int key = 0;
    while (ed.current_page < kPageCount) {
        const form_page& p = form_pages[ed.current_page];
        if (!(in_first_group(ed.current_page) || single_section)) break;
        // These keys end the whole form. The code below only continues on them, leaving
        // current_page as it is, and the loop stops here on its next round.
        if (one_of(key, {k::F1, k::shift_fn(1), k::F3, k::F4, kAltI, kAltR, kAltC, kAltE, kAltM}))
            break;
        rpt.current_letter = p.letter;
        autosave();
        clear_screen(11);
        draw_frame(p);
        draw_page(p.texts, p.fields, p.wraps);
        // Coming back from the following page starts beyond the last stoppable field, so the
        // cursor lands on this page's end question rather than its first field.
        if (key == -1) rpt.entry_field = ed.field_limit;
        if (one_of(key, {k::Esc, k::PgDn, k::PgUp})) {
            char id[40];
            std::snprintf(id, sizeof id, "%c-%d-%c", rpt.current_letter, rpt.page_in_section + 1, '1');
            put_text(0, 0, "        ", 4);
            put_text(0, 0, id, 4);
            // The queued F10 ends the first field's input at once, so paging through the form
            // shows each page with its question.
            push_key(k::F10);
        }
        key = edit_page(p.fields, p.wraps, menu_flag);
        if (key == kAltZ) {
            zap_page(p.fields);
            // Alt-Z does not end the loop, so the same page is drawn again, now empty.
            continue;
        }
        if (key == -1 || key == k::PgUp) {
            // On page 0 there is nowhere to go back to, so the page is simply shown again.
            // Otherwise the position is looked up afresh, because the step may cross into another
            // section.
            if (ed.current_page > 0) {
                --ed.current_page;
                rpt.page_in_section = page_in_section_of(ed.current_page);
            }
            continue;
        }
        if (one_of(key, {k::F1, k::shift_fn(1), kAltI, kAltR, kAltC, kAltE, kAltM, k::F3})) continue;
        const int shown = ed.current_page;
        if ((key >= 'A' && key <= 'E') || key == rpt.current_letter) {
            ed.current_page = find_page(key);
        } else if (key == k::PgDn) {
            if (ed.current_page < 7 || single_section) ++ed.current_page;
        } else {
            ++ed.current_page;
        }
        if (ed.current_page < kPageCount) {
            const char letter = form_pages[ed.current_page].letter;
            // A page with the same letter as the one before it is a further page of its section.
            // If three pages were lettered A, A, B, moving through them would give positions 0, 1
            // and 0. A page that did not change is not counted twice.
            if (ed.current_page > 0 && letter == form_pages[ed.current_page - 1].letter) {
                if (ed.current_page != shown) ++rpt.page_in_section;
            } else if (ed.current_page < 8 || single_section) {
                rpt.page_in_section = 0;
            }
            // In single-section mode a page with another letter ends the loop, whether it was
            // reached by moving on or by typing a section letter.
            if (single_section && letter != form_pages[shown].letter) ed.current_page = kPageCount;
        }
    }
    // A run that stops within the first seven pages, or that came from the menu, reports the
    // actual key. Otherwise F3 is kept and anything else becomes F1.
    if (ed.current_page < 7 || menu_flag) return key;
    if (key == k::F3) return k::F3;
    // The page may stand one past the last after the loop, so the index is held to a real page
    // before its letter is read.
    const int last = ed.current_page < kPageCount ? ed.current_page : kPageCount - 1;
    rpt.current_letter = form_pages[last].letter;
    return k::F1;
}
