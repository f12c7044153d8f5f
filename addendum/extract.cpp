// Alt-X: the fields of the current section, or the text of one addendum
// section, copied from another report of this form. Only the current report
// in memory changes; it is written at the next save.
#include "addendum/extract.h"

#include <cstdio>
#include <cstring>

#include "addendum/edit_buffer.h"
#include "addendum/field_layout.h"
#include "addendum/sections.h"
#include "form/report.h"
#include "platform/dosfs.h"
#include "platform/keys.h"
#include "platform/launch_block.h"
#include "platform/video.h"
#include "platform/whole_file.h"
#include "screen/screen.h"

namespace k = plat::key;

namespace {

// Asks for another report by name and copies from it either the field values of the current
// section or the text of one addendum section. Both paths start in ask_report, which turns the
// typed name into two file paths through extract_paths, and both read addendum text through
// load_fresh. The source is read before anything is replaced, so a failed read leaves the old
// values or text in place. Field handlers are reached through the callbacks that
// set_extract_editor stored, and they find their place in rpt, whose page and field are borrowed
// during the copy and then put back.
extract_editor_calls editor;

// The extraction box and its rows.
constexpr int kTop = 9, kLeft = 11, kBottom = 15, kRight = 67;
constexpr int kPromptRow = kTop + 3, kMessageRow = kTop + 4;

// The box over the screen; the screen comes back when it goes.
struct Box {
    Box() {
        // The saved rectangle is one row and one column larger than the frame, and the destructor
        // has to name the same one. With the pop in the destructor, an early return such as the
        // cancel in extract_section still gives the screen back.
        push_window(kTop, kLeft, kBottom + 1, kRight + 1);
        open_frame(kLeft, kTop, kRight, kBottom, "Extract Section From Report", 11);
    }
    ~Box() { pop_window(kTop, kLeft, kBottom + 1, kRight + 1); }
    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;
};

// Rows 12 and 13 are the prompt and message rows, and columns 12 to 66 lie just inside the frame,
// so the outline stays. The numbers have to follow kTop and kLeft if the box moves.
void clear_prompt_area() { scroll_window(12, 12, 66, 13, 0, colour_attr(11)); }

// A one-line answer in the open box, leading and trailing blanks dropped;
// "" when the user pressed Esc.
std::string ask(const char* prompt, int col, int width) {
    put_text(kPromptRow, kLeft + 2, prompt, 5);
    // The same shape field_region gives a single-line field: all widths are equal and both
    // positions name one cell, so the answer does not wrap.
    const wrap_region w{int16_t(width), uint8_t(kPromptRow), uint8_t(col), int16_t(width),
                        int16_t(width),  uint8_t(kPromptRow), uint8_t(col), int16_t(width),
                        int16_t(width)};
    SCREEN_CONVERT(w);
    INIT_TEXT("");
    // The field's status word comes back after the answer.
    plat::Cell status[6];
    for (int c = 0; c < 6; ++c) status[c] = plat::video_get(24, 74 + c);
    put_text(24, 74, " TEXT ", 1);
    int key;
    for (;;) {
        edit_text(tb.edit_cursor, true);
        key = get_key();
        if (key == k::Enter || key == k::Esc) break;
    }
    move_to(24, 1);
    put_chars(8, ' ', 11);
    for (int c = 0; c < 6; ++c) plat::video_put(24, 74 + c, status[c].ch, status[c].attr);
    // Esc gives the same empty answer as a blank line, and both callers take that as a cancel.
    if (key == k::Esc) return "";
    char answer[kEditBufSize];
    str_copy(answer, sizeof answer, skip_blanks(edit_buf));
    trim_right(answer);
    return answer;
}

void refuse(int col, const char* text) {
    put_text(kMessageRow, col, text, 10);
    beep();
    get_key();
    move_to(kMessageRow, col);
    put_chars(kRight - 1 - col + 1, ' ', 11);
}

// One of the letters (upper case), or 0: Esc or nothing typed.
char ask_letter(const char* prompt, int col, const char* letters) {
    for (;;) {
        const std::string a = ask(prompt, col, 1);
        // Tested before strchr, which would also find the terminating zero of letters.
        if (a.empty()) return 0;
        const char c = char(to_upper_ascii(a[0]));
        if (std::strchr(letters, c)) return c;
        refuse(22, "Error...Invalid Response!");
        clear_prompt_area();
    }
}

// The other report, asked for until it is there: false when cancelled.
bool ask_report(std::string& report, std::string& addendum) {
    for (;;) {
        const std::string a = ask("Report Name:", 26, 40);
        if (a.empty()) return false;
        // Only the report file has to exist at this point. A missing addendum file is noticed
        // later by load_fresh, so a report without one can still give its field values.
        if (!extract_paths(a.c_str(), report, addendum)) {
            refuse(22, "Error...Invalid Response!");
        } else if (!plat::dos_exists(report) || plat::dos_is_directory(report)) {
            refuse(28, "Error...File not found!");
        } else {
            return true;
        }
        clear_prompt_area();
    }
}

// A message in the box, acknowledged with a key.
void box_message(int row, const char* text) {
    Box b;
    // Centres the text between columns 11 and 67: a message of 32 characters starts at (79 - 32) /
    // 2 = 23 and ends at 54.
    const int col = row == kPromptRow ? 22 : (kLeft + kRight + 1 - int(std::strlen(text))) / 2;
    put_text(row, col, text, 10);
    beep();
    get_key();
}

void bad_report() { box_message(kPromptRow, "Error...Incompatible or Bad Report!"); }

bool is_defaults(const std::string& name) {
    static const char kWord[] = "DEFAULTS";
    // Only the first eight characters count, so an extension behind them does not matter; a
    // shorter name fails.
    for (int i = 0; i < 8; ++i)
        if (i >= int(name.size()) || to_upper_ascii(name[size_t(i)]) != kWord[i]) return false;
    return true;
}

// A file in launch-block path entry k, leaving the shared report path alone.
std::string entry_file(int entry, const std::string& name) {
    char kept[kReportPathSize];
    // make_entry_path builds its result in util.report_path, which names the report in memory. The
    // result is copied out before the old path goes back; an entry that gives no path yields "".
    std::memcpy(kept, util.report_path, sizeof kept);
    const int rc = make_entry_path(entry, name.c_str());
    std::string path = rc == 0 ? std::string(util.report_path) : std::string();
    std::memcpy(util.report_path, kept, sizeof kept);
    return path;
}

void free_chain(int l) {
    // An index of -1 is an empty chain and does nothing, which callers rely on. The next link is
    // read before the line is freed, and the guard ends a chain that runs in a circle.
    for (int guard = 0; l >= 0 && l < kPoolLines && guard < kPoolLines; ++guard) {
        const int next = add.line[size_t(l)].next;
        free_line(l);
        l = next;
    }
}

int last_of(int l) {
    for (int guard = 0; guard < kPoolLines && add.line[size_t(l)].next >= 0; ++guard)
        l = add.line[size_t(l)].next;
    return l;
}

// The other report's text of section s in fresh lines, the section itself
// untouched: the new chain's first line, or -1 after telling the user why.
int load_fresh(int s, const std::string& path) {
    const int16_t kept_head = add.head[s];
    const int kept_damage = add.damaged_section;
    // The loader hangs what it reads on add.head[s], so the section's own head is set aside and
    // the new chain picked up from there. Clearing damaged_section makes sure that a damage seen
    // below comes from this load.
    add.head[s] = -1;
    add.damaged_section = -1;
    const bool there = plat::dos_exists(path);
    const int r = there ? load_addenda(true, s, path.c_str()) : addenda_missing;
    const int fresh = add.head[s];
    // A damage at or before this section cut its text short; one after it
    // does not matter here.
    const bool cut = r == addenda_damaged && add.damaged_section >= 0 && add.damaged_section <= s;
    // A full pool stops a load without a word: what fits may not be all.
    const bool full = fresh >= 0 && count_remaining_lines() == 0;
    add.damaged_section = kept_damage;
    add.head[s] = kept_head;
    const char* why = nullptr;
    if (r == addenda_missing) why = "Error...Addendum File not found!";
    else if (cut) why = "Error...Incompatible or Bad Addendum!";
    else if (full || fresh < 0) why = "Error...Not Enough Addendum Lines!";
    if (!why) return fresh;
    free_chain(fresh);
    box_message(kMessageRow, why);
    return -1;
}

// The addendum section anchored at a field id, -1 none.
int anchored_section(const char* id) {
    // The first and the last section are left out of the search. The first match wins, so a field
    // brings along at most one section.
    for (int s = 1; s < kSectionCount - 1; ++s)
        if (std::strcmp(addendum_sections[s].anchor, id) == 0) return s;
    return -1;
}

void replace_section(int s, const std::string& path) {
    // The new chain is complete before the old one is freed, so a failed load costs the section
    // nothing. The pool has to hold both for that moment.
    const int fresh = load_fresh(s, path);
    if (fresh < 0) return;
    free_chain(add.head[s]);
    add.head[s] = int16_t(fresh);
}

// A value shown where it stands on the page on the screen.
// `shown` is the value the page showed before.
void show_value(form_page& page, int j, const std::string& shown) {
    form_field& f = page.fields[j];
    const char* value = f.value ? f.value : "";
    if (field_type(f) == TEXT && f.region != 0) {
        redraw_region_text(page.wraps[f.region], shown.c_str(), value);
        return;
    }
    int head = j;
    while (head > 0 && field_type(page.fields[head]) == OPTION) --head;
    const form_field& h = page.fields[head];
    // An OPTION field belongs to the nearest field before it that is not one. If that head is a
    // CHECK_TEXT holding more than one character, no underscores are drawn for the group, only the
    // values. The head comes earlier in the table, so its new value is already stored when its
    // options are shown.
    const bool free_text = field_type(h) == CHECK_TEXT && h.value && std::strlen(h.value) > 1;
    move_to(f.row, f.col);
    if (field_type(f) == CHECK_TEXT && std::strlen(value) < 2)
        draw_underline(1);
    else if (!free_text)
        draw_underline(f.len);
    const int colour = f.fmt & 0x0F;
    // Colour 6 is what the empty underscores are drawn in, so a value with that colour is shown in
    // 7.
    put_text(f.row, f.col, value, colour == 6 ? 7 : colour);
}

}  // namespace

void set_extract_editor(const extract_editor_calls& calls) { editor = calls; }

bool extract_paths(const char* typed, std::string& report, std::string& addendum) {
    std::string name = typed ? typed : "";
    name = name.substr(0, name.find('.'));
    const std::string ext = report_ext();
    std::string checked, why;
    if (!check_report_name(name + "." + ext, ext, checked, why)) return false;
    const bool defaults = is_defaults(checked);
    report = entry_file(defaults ? plat::lb::DEFPATH : plat::lb::DATPATH, checked);
    char koa[24];
    addendum_file_name(checked.c_str(), koa, sizeof koa);
    addendum = entry_file(defaults ? plat::lb::DEFPATH : plat::lb::ADDPATH, koa);
    // DEFAULTS looks for its addendum in DEFPATH first and falls back to ADDPATH. If neither has
    // it, the ADDPATH name stands and load_fresh reports the missing file.
    if (defaults && !addendum.empty() && !plat::dos_exists(addendum))
        addendum = entry_file(plat::lb::ADDPATH, koa);
    return !report.empty() && !addendum.empty();
}

bool read_section_values(const std::string& report_path, int letter,
                         std::vector<std::string>& values) {
    values.clear();
    const int pages = section_page_count(letter);
    if (pages <= 0) return false;
    const int last_page = page_index(letter, pages - 1);
    // One past the last field to read, counted over the whole form: a last page that starts at
    // field 120 and has 30 fields gives 150. The index into values is therefore the same number
    // field_number returns.
    const int end = field_number(last_page, 0) + page_field_count(last_page);

    std::string bytes, error;
    if (plat::dos_read_whole_file(report_path, plat::whole_file_limit::kReport, false, bytes,
                                  error) != plat::WholeFile::ok)
        return false;
    static const char kSignature[rh::kSignatureSize] = {'K', 'O', 'R', ':', 0};
    if (bytes.size() <= kReportHeaderSize ||
        std::memcmp(bytes.data() + rh::kSignature, kSignature, sizeof kSignature) != 0 ||
        bytes[kReportHeaderSize] != 26)
        return false;
    std::vector<ConversionEntry> conv;
    const int version = uint8_t(bytes[rh::kVersion]);
    if (version != kReportVersion && !conversion_list(version, conv)) return false;

    size_t at = kReportHeaderSize + 1, next = 0;
    for (int number = 0; number < end; ++number) {
        // An entry marks fields the older version did not have: they get an empty value and use up
        // nothing from the file. With position 10 and count 2, fields 10 and 11 are empty and
        // field 12 takes the next string. This works because the entries are taken in ascending
        // order.
        if (next < conv.size() && conv[next].position <= number) {
            if (--conv[next].count <= 0) ++next;
            values.emplace_back();
            continue;
        }
        const size_t nul = bytes.find('\0', at);
        // The file ended inside the values. Those read so far stay in the vector, so the caller
        // must not use it after false.
        if (nul == std::string::npos) return false;
        values.emplace_back(bytes, at, nul - at);
        at = nul + 1;
    }
    return true;
}

void extract_section() {
    const int letter = rpt.current_letter;
    const int kept_page = rpt.page_in_section, kept_field = rpt.current_field;
    std::string report, addendum;
    {
        Box b;
        if (!ask_report(report, addendum)) return;
    }
    // Every value is read before one is stored: a short or foreign file
    // changes nothing.
    std::vector<std::string> values;
    if (!read_section_values(report, letter, values)) {
        bad_report();
        return;
    }
    // Without the callback, -1 matches no page, and the values are stored without being drawn
    // here.
    const int shown = editor.shown_page ? editor.shown_page() : -1;
    // The question comes up at the first field that anchors a section, and the answer then holds
    // for the rest of the copy.
    enum { not_asked, taking, declined } addenda = not_asked;
    const int pages = section_page_count(letter);
    for (int i = 0; i < pages; ++i) {
        const int p = page_index(letter, i);
        form_page& page = form_pages[p];
        for (int j = 0; !is_list_end(page.fields[j]); ++j) {
            form_field& f = page.fields[j];
            int current = j;
            while (current > 0 && field_type(page.fields[current]) == OPTION) --current;
            rpt.page_in_section = i;
            rpt.current_field = current;
            // The entry call runs while the old value still stands and the leave call after the
            // new one is stored, as if the user had entered the field and typed it. For an OPTION
            // both see the head of its group as the current field.
            if (editor.entered) editor.entered(page.fields, current);
            const std::string before = f.value ? f.value : "";
            set_field_value(f, values[size_t(field_number(p, j))].c_str());
            const bool on_screen = p == shown;
            if (editor.set_drawing) editor.set_drawing(on_screen);
            if (editor.left) editor.left(-1, k::Enter);
            if (on_screen && field_type(f) != UNDEFINED) show_value(page, j, before);

            if (addenda == declined) continue;
            char id[40];
            // Pages and fields count from 1 in an anchor: letter C, i = 1 and j = 4 give "C-2-5".
            std::snprintf(id, sizeof id, "%c-%d-%d", letter, i + 1, j + 1);
            const int s = anchored_section(id);
            if (s < 0) continue;
            if (addenda == not_asked) {
                Box b;
                addenda = ask_letter("Extract Addendum with Section (Y/N):", 50, "YN") == 'Y'
                              ? taking
                              : declined;
            }
            if (addenda == taking) replace_section(s, addendum);
        }
    }
    rpt.page_in_section = kept_page;
    rpt.current_field = kept_field;
    if (editor.set_drawing) editor.set_drawing(true);
}

int extract_addendum_section(int section, int& line, int& column) {
    if (section < 0 || section >= kSectionCount || line < 0 || line >= kPoolLines) return 0;
    // The prompts are plain input lines, not the addendum's line.
    const bool in_addendum = tb.in_addendum;
    tb.in_addendum = false;
    std::string report, addendum;
    char mode = 0;
    {
        Box b;
        if (ask_report(report, addendum)) {
            clear_prompt_area();
            mode = ask_letter("Insert/Append/Replace (I/A/R):", 44, "IAR");
        }
    }
    int result = 0;
    // Loaded after the prompt box has closed, because load_fresh may open a box of its own.
    const int fresh = mode ? load_fresh(section, addendum) : -1;
    if (fresh >= 0 && mode == 'R') {
        free_chain(add.head[section]);
        add.head[section] = int16_t(fresh);
        line = fresh;
        column = 0;
        result = 1;
    } else if (fresh >= 0) {
        // Rulers and the DEFAULTS text of the other report stay behind.
        const int16_t kept_head = add.head[section];
        // first_content_line works on a section, so the new chain stands in as this one for the
        // call. The head is read back afterwards in case the call changed it.
        add.head[section] = int16_t(fresh);
        const int first = first_content_line(section, false);
        const int chain = add.head[section];
        add.head[section] = kept_head;
        for (int l = chain; l >= 0 && l != first;) {
            const int next = add.line[size_t(l)].next;
            free_line(l);
            l = next;
        }
        // A single empty line is no content, and then the report keeps its text unchanged.
        const bool content =
            first >= 0 && (add.line[size_t(first)].text[0] || add.line[size_t(first)].next >= 0);
        int split = -1;
        addendum_line& cur = add.line[size_t(line)];
        const int length = int(strnlen(cur.text, kLineTextMax));
        const bool splitting = mode == 'I' && column > 0 && column < length;
        // The line for the second half is taken before a link is changed, so a full pool only
        // means giving the loaded chain back.
        if (content && splitting) split = alloc_line();
        if (!content || (splitting && split < 0)) {
            free_chain(first);
        } else {
            add.line[size_t(first)].prev = -1;
            const int last = last_of(first);
            int before = -1;   // the loaded lines go in front of this one
            if (mode == 'A' && add.head[section] < 0) {
                add.head[section] = int16_t(first);
            } else if (mode == 'A') {
                const int end = last_of(add.head[section]);
                add.line[size_t(end)].next = int16_t(first);
                add.line[size_t(first)].prev = int16_t(end);
            } else {
                before = line;
                // With "alpha beta" and the cursor at 6, this line keeps "alpha " and the split
                // line gets "beta" with the paragraph end. The two are linked to each other first;
                // the code below then puts the loaded lines between them.
                if (split >= 0) {
                    addendum_line& n = add.line[size_t(split)];
                    n = addendum_line{};
                    str_copy(n.text, sizeof n.text, cur.text + column);
                    n.flags = cur.flags;
                    cur.text[column] = 0;
                    cur.flags = uint8_t(cur.flags & ~LINE_PARA_END);
                    n.prev = int16_t(line);
                    n.next = cur.next;
                    if (cur.next >= 0) add.line[size_t(cur.next)].prev = int16_t(split);
                    cur.next = int16_t(split);
                    before = split;
                }
                const int p = add.line[size_t(before)].prev;
                add.line[size_t(first)].prev = int16_t(p);
                if (p >= 0) add.line[size_t(p)].next = int16_t(first);
                else add.head[section] = int16_t(first);
                add.line[size_t(last)].next = int16_t(before);
                add.line[size_t(before)].prev = int16_t(last);
            }
            // After a split the cursor stays where it was, in front of the new text; here it goes
            // to the first loaded line.
            if (mode == 'A' || column == 0) {
                line = first;
                column = 0;
            }
            result = 1;
        }
    }
    tb.in_addendum = in_addendum;
    return result;
}
