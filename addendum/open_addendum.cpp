// The ways into the Addendum Writer: the sections menu, Alt-A in an anchor
// field and typing past a full one; and an anchor field's text moving into
// its section and, when the user wants it, back into the field.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "addendum/edit_buffer.h"
#include "addendum/field_layout.h"
#include "addendum/line_editor.h"
#include "addendum/sections.h"
#include "form/form.h"
#include "form/report.h"
#include "platform/keys.h"
#include "platform/launch_block.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/util.h"
#include "screen/window.h"

namespace k = plat::key;

namespace {

constexpr const char kPlaceholder[] = "See Attached Addendum.";
constexpr int kMoveLook = 10;   // how far back a moved line looks for a break

addendum_line& at(int l) { return add.line[size_t(l)]; }

bool launch_flag(size_t offset) {
    const uint8_t* d = launch_data();
    return d && d[offset] != 0;
}

void link_after(int where, int line) {
    addendum_line& a = at(where);
    addendum_line& n = at(line);
    n.prev = int16_t(where);
    n.next = a.next;
    if (a.next >= 0) at(a.next).prev = int16_t(line);
    a.next = int16_t(line);
}

int last_of(int l) {
    for (int guard = 0; at(l).next >= 0 && guard < kPoolLines; ++guard) l = at(l).next;
    return l;
}

// The form editor's current field and its page's regions.
struct current_place {
    form_field* field = nullptr;
    wrap_region* wraps = nullptr;
};

bool current_field(current_place& out) {
    if (rpt.current_letter <= 0 || rpt.current_field < 0) return false;
    const int p = page_index(rpt.current_letter, rpt.page_in_section);
    if (p < 0) return false;
    form_page& page = form_pages[p];
    for (int i = 0; i <= rpt.current_field; ++i)
        if (is_list_end(page.fields[i])) return false;
    out.field = &page.fields[rpt.current_field];
    out.wraps = page.wraps;
    return out.field->value != nullptr;
}

int section_of(const std::string& id) {
    if (id.empty()) return -1;
    for (int s = 0; addendum_sections[s].anchor[0]; ++s)
        if (id == addendum_sections[s].anchor) return s;
    return -1;
}

void set_edit_text(const char* text) {
    str_copy(edit_buf, size_t(kEditBufSize), text);
    tb.edit_cursor = 0;
    text_changed();
}

// The field's text into the section, from `line` (empty, the section's last)
// on: lines of at most 78 characters broken at a space (dropped) or after a
// '-' within the last 10 characters, else after 77. Stops when the pool is
// full; what did not move stays in the field's value.
void move_into_section(int line, const char* text) {
    const size_t len = std::strlen(text);
    size_t from = 0;
    while (from < len) {
        size_t n = std::min<size_t>(len - from, kLineTextMax);
        size_t next = from + n;
        if (next < len) {
            n = kLineTextMax - 1;
            next = from + n;
            for (size_t back = 0; back < kMoveLook; ++back) {
                const size_t i = from + kLineTextMax - 1 - back;
                if (text[i] == ' ') {
                    n = i - from;
                    next = i + 1;
                    break;
                }
                if (text[i] == '-') {
                    n = i - from + 1;
                    next = i + 1;
                    break;
                }
            }
        }
        addendum_line& l = at(line);
        std::memcpy(l.text, text + from, n);
        l.text[n] = 0;
        l.flags = 0;
        l.extra = 0;
        from = next;
        if (from >= len) break;
        const int more = alloc_line();
        if (more < 0) break;
        at(more) = addendum_line{};
        link_after(line, more);
        line = more;
    }
}

struct section_text {
    int first = -1;     // first content line past the default title
    int chars = 0;      // characters of its non-ruler lines to the end
    int lines = 0;
    bool content = false;
};

section_text measure(int section) {
    section_text t;
    t.first = first_content_line(section, true);
    if (t.first < 0) return t;
    t.content = at(t.first).text[0] || at(t.first).next >= 0;
    for (int l = t.first, guard = 0; l >= 0 && guard < kPoolLines; l = at(l).next, ++guard) {
        if (at(l).flags & LINE_RULER) continue;
        t.chars += int(strnlen(at(l).text, kLineTextMax));
        ++t.lines;
    }
    return t;
}

bool ask_import() {
    put_text(24, 1, "Import Addendum Field?", 9);
    set_cursor(24, 23);
    for (;;) {
        beep();
        const int key = get_key();
        if (key == 'Y' || key == 'y') return true;
        if (key == 'N' || key == 'n') return false;
    }
}

// The section's text from its first content line on becomes the field's
// value; those lines go back to the pool (a head stays a head, empty).
void import_section(int section, int first, form_field& f) {
    std::string joined;
    for (int l = first, guard = 0; l >= 0 && guard < kPoolLines; l = at(l).next, ++guard) {
        if (at(l).flags & LINE_RULER) continue;
        const char* t = at(l).text;
        if (!t[0]) continue;
        if (!joined.empty() && joined.back() != ' ') joined += ' ';
        joined.append(t, strnlen(t, kLineTextMax));
    }
    const int before = at(first).prev;
    if (before >= 0) at(before).next = -1;
    for (int l = first, guard = 0; l >= 0 && guard < kPoolLines; ++guard) {
        const int next = at(l).next;
        free_line(l);
        l = next;
    }
    if (add.head[section] == first) --add.remaining_lines;   // still in use as the head
    set_field_value(f, joined.c_str());
    set_edit_text(f.value);
}

bool is_placeholder(const char* text, const char* placeholder) {
    return text && str_icmp(text, placeholder) == 0;
}

// Where the sections menu's choice is edited: its anchor field's page and
// field, or no field for the beginning and ending addenda.
void set_context(const char* anchor) {
    const int letter = to_upper_ascii(static_cast<unsigned char>(anchor[0]));
    const int last_first = find_page('I');
    int p = 0;
    while (p < kPageCount && p <= last_first && form_pages[p].letter != letter) ++p;
    const bool id_form = std::strlen(anchor) >= 5 && anchor[1] == '-' && is_digit(anchor[2]);
    if (id_form && p < kPageCount && p <= last_first) {
        const int digit = anchor[2] - '0';
        p += digit - 1;
        if (digit >= 1 && p < kPageCount && form_pages[p].letter == letter) {
            rpt.current_letter = letter;
            rpt.page_in_section = digit - 1;
            rpt.current_field = std::atoi(anchor + 4) - 1;
            return;
        }
    }
    rpt.current_letter = 0;
    rpt.page_in_section = 0;
    rpt.current_field = 0;
}

}  // namespace

std::string current_field_id() {
    if (rpt.current_letter <= 0 || rpt.current_field < 0) return std::string();
    char id[40];
    std::snprintf(id, sizeof id, "%c-%d-%d", rpt.current_letter, rpt.page_in_section + 1,
                  rpt.current_field + 1);
    return id;
}

int menu_pick(int left, int top, int right, int bottom, const char* title,
              const char* const* items, int count, int start) {
    if (!items || count <= 0) return -1;
    push_window(top, left, bottom + 1, right + 1);
    open_frame(left, top, right, bottom, title, 11);
    const int width = std::max(0, right - left - 3);
    const std::string blank(size_t(width), ' ');
    auto draw = [&](int i, int colour) {
        const char* shown = items[i][0] ? items[i] + 1 : items[i];
        const std::string text = (shown + blank).substr(0, size_t(width));
        put_text(top + 3 + i, left + 2, text.c_str(), colour);
    };
    int cur = std::clamp(start, 0, count - 1);
    for (int i = 0; i < count; ++i) draw(i, i == cur ? 5 : 4);
    int chosen = -1;
    for (;;) {
        set_cursor(top + 3 + cur, left + 2);
        const int key = get_key();
        int to = cur;
        if (key == k::Up || key == k::ctrl('e') || key == k::F5) {
            to = std::max(0, cur - 1);
        } else if (key == k::Down || key == k::ctrl('x') || key == k::F9) {
            to = std::min(count - 1, cur + 1);
        } else if (key == k::Home) {
            to = 0;
        } else if (key == k::End) {
            to = count - 1;
        } else if (key == k::Enter) {
            chosen = cur;
            break;
        } else if (key == k::Esc || key == k::F3) {
            break;
        } else if (key >= 33 && key <= 122) {
            const int want = to_upper_ascii(key);
            for (int i = 0; i < count; ++i)
                if (to_upper_ascii(static_cast<unsigned char>(items[i][0])) == want) {
                    to = i;
                    break;
                }
        }
        if (to != cur) {
            draw(cur, 4);
            draw(to, 5);
            cur = to;
        }
    }
    pop_window(top, left, bottom + 1, right + 1);
    return chosen;
}

void open_addendum(int section, bool from_menu) {
    if (section < 0 || section >= kSectionCount) return;
    current_place place;
    const bool from_field = !from_menu && current_field(place);
    char placeholder[sizeof kPlaceholder];
    str_copy(placeholder, sizeof placeholder, kPlaceholder);
    // All the field's text, a character typed past its end included: what
    // moves into the section must not lose it.
    std::string typed;
    if (from_field) {
        if (launch_flag(plat::lb::kUpperCaseText)) str_upper(placeholder);
        typed = edit_buf;
        set_field_value(*place.field, edit_buf);
        // The field gets other text back: what ran past its rows must go.
        erase_run_over();
        reset_layout();
    }

    open_addendum_window();
    tb.line_layout.cap = kLineTextMax;
    tb.line_layout.row = 14;
    tb.line_layout.col = 1;
    int line = first_content_line(section, false);
    if (line < 0 && add.head[section] < 0) {
        line = alloc_line();
        if (line >= 0) {
            at(line) = addendum_line{};
            add.head[section] = int16_t(line);
        }
    }
    bool moved = false;
    if (line >= 0) {
        if (from_field && !at(line).text[0] && at(line).next < 0 && !typed.empty() &&
            !is_placeholder(typed.c_str(), placeholder)) {
            move_into_section(line, typed.c_str());
            moved = true;
        }
        // The section's end: its last line on the row below up to nine
        // lines before it.
        const int last = last_of(line);
        int before = 0;
        for (int l = last; at(l).prev >= 0 && before < 9; l = at(l).prev) ++before;
        le.section = section;
        le.line = last;
        le.row = 14 + before;
        le.column = int(strnlen(at(last).text, kLineTextMax));
        le.marks = block_marks{};
        redraw_lines(last, le.marks, false, false, -1);
        line_editor(section, last, le.column);

        if (from_field) {
            form_field& f = *place.field;
            const section_text t = measure(section);
            const bool open =
                t.content && (moved || !f.value[0] || is_placeholder(f.value, placeholder));
            bool imported = false;
            if (t.chars > 0 && open && t.chars + t.lines < f.len &&
                (launch_flag(plat::lb::kAutoImport) || ask_import())) {
                import_section(section, t.first, f);
                imported = true;
            }
            if (!imported) {
                if (open) {
                    set_field_value(f, placeholder);
                    set_edit_text(f.value);
                } else if (is_placeholder(f.value, placeholder)) {
                    set_field_value(f, "");
                    set_edit_text("");
                }
            }
        }
    }
    close_addendum_window();

    if (from_field) {
        wrap_region& r = field_region(*place.field, place.wraps);
        draw_region_empty(r);
        SCREEN_CONVERT(r);
        INIT_TEXT(place.field->value);
    }
}

void addendum_sections_menu() {
    // Where the user was in the form: the menu's context is for the writer only.
    const int letter = rpt.current_letter, page = rpt.page_in_section, field = rpt.current_field;
    for (;;) {
        char text[kSectionCount][48];
        const char* items[kSectionCount];
        for (int s = 0; s < kSectionCount; ++s) {
            add.marker[s] = section_has_content(s) ? '*' : ' ';
            str_copy(text[s], sizeof text[s], addendum_sections[s].menu_text);
            text[s][1] = add.marker[s];
            items[s] = text[s];
        }
        const int pick = menu_pick(18, 4, 62, 15, "ADDENDUM WRITER SECTIONS", items, kSectionCount,
                                   add.menu_row);
        if (pick < 0) break;
        add.menu_row = pick;
        set_context(addendum_sections[pick].anchor);
        set_edit_text("");
        open_addendum(pick, true);
    }
    rpt.current_letter = letter;
    rpt.page_in_section = page;
    rpt.current_field = field;
}

void open_field_addenda() {
    const std::string id = current_field_id();
    if (id.empty()) return;
    for (int s = 0; addendum_sections[s].anchor[0]; ++s)
        if (id == addendum_sections[s].anchor) open_addendum(s, false);
}

int overflow_to_section(int ch) {
    const int s = section_of(current_field_id());
    if (s < 0 || section_has_content(s)) return 0;
    const int len = edit_len();
    const int index = std::min(tb.edit_cursor, len);
    const int done = insert_mode() || index >= len ? insert_char(ch, index) : put_char_at_index(ch, index);
    if (!done) return 0;
    open_addendum(s, false);
    return 1;
}
