/*
 * Lays the form's fields out on a character image of the printed page and sends that image to the
 * printer. mappage() blanks the image, has place_field() format and wrap each field at the
 * position its table gives, and marks where the lines end; print_page() then relies on the page,
 * image and line ends left in pmap, so it has to come after. Paper alignment is separate: it
 * prints marks and waits for a key until the user accepts the position.
 */
#include "print/page_map.h"

#include <cstdio>
#include <cstring>

#include "form/form.h"
#include "platform/ascii.h"
#include "platform/video.h"
#include "print/output.h"
#include "print/printer_tables.h"
#include "print/state.h"
#include "screen/keyboard.h"
#include "screen/screen.h"

PageMapState pmap;
PageHooks page_hooks;

namespace {

// Form pages of the printed page: A, B, C, the three D pages and E.
constexpr int8_t A = 0, B = 1, C = 2, D1 = 3, D2 = 4, D3 = 5, E = 6, kNone = -1;
constexpr uint8_t kCont = kFormatContinue;

// Printed page 1: pages A-1 to E-1 of the form.
constexpr FFIELD kPage1[] = {
    {4, 8, 69, 0, A, 0},      {4, 71, 85, 0, A, 1},     {5, 15, 49, 0, A, 2},
    {5, 56, 85, 0, A, 3},     {6, 15, 85, 0, A, 4},     {7, 22, 43, 0, A, 5},
    {7, 63, 85, 0, A, 6},
    {11, 3, 3, 0, B, 0},      {12, 3, 3, 0, B, 1},      {11, 55, 55, 0, B, 2},
    {12, 26, 47, 19, B, 3},   {12, 61, 81, 19, B, 4},   {16, 12, 53, 0, B, 5},
    {16, 72, 72, 0, B, 6},    {16, 78, 78, 0, B, 7},
    {21, 2, 14, 0, B, 8},     {22, 2, 14, 0, B, 9},     {21, 16, 28, 0, B, 10},
    {22, 16, 28, 0, B, 11},   {21, 31, 43, 0, B, 12},   {22, 31, 43, 0, B, 13},
    {21, 45, 57, 0, B, 14},   {22, 45, 57, 0, B, 15},   {21, 60, 72, 0, B, 16},
    {22, 60, 72, 0, B, 17},   {21, 74, 86, 0, B, 18},   {22, 74, 86, 0, B, 19},
    {25, 28, 31, 0, B, 20},
    {29, 60, 85, 0, C, 0},    {30, 3, 85, kCont, kNone, 0}, {31, 3, 85, kCont, kNone, 0},
    {32, 46, 85, 0, C, 1},    {33, 30, 85, 0, C, 2},    {34, 30, 42, 0, C, 3},
    {34, 53, 61, 0, C, 4},    {34, 74, 83, 0, C, 5},
    {39, 3, 85, 0, D1, 0},    {40, 3, 85, kCont, kNone, 0}, {41, 3, 85, kCont, kNone, 0},
    {42, 3, 85, kCont, kNone, 0},
    {46, 3, 85, 0, D2, 0},    {47, 3, 85, kCont, kNone, 0}, {48, 3, 85, kCont, kNone, 0},
    {49, 3, 85, kCont, kNone, 0},
    {50, 54, 85, 0, D3, 0},   {53, 50, 85, 0, D3, 1},   {54, 13, 85, 0, D3, 2},
    {55, 3, 85, kCont, kNone, 0},
    {74, 22, 60, 0, E, 0},    {73, 67, 85, 0, E, 2},
    {0, 0, 0, kFormatEnd, kNone, 0},
};

constexpr int kKeySpace = 32, kKeyEsc = 27;

void warn(const char* text) {
    if (prt_hooks.warning) prt_hooks.warning(text);
}
void fatal(const char* text) {
    if (prt_hooks.fatal) prt_hooks.fatal(text);
}

// These types get print zero texts, commas and right justification in place_field() before the
// format of their table entry.
bool is_number_type(const form_field& f) {
    const int t = field_type(f);
    return t == NUMBER || t == COMPUTED || t == ADJUST || t == RIGHTTEXT;
}

// Copies a formatted text into the work buffer (which it may be).
void to_work(const char* text) {
    // formatit() returns its argument when there is nothing to change, and snprintf may not copy a
    // buffer onto itself.
    if (text == pmap.work) return;
    std::snprintf(pmap.work, sizeof pmap.work, "%s", text);
}

// The line ends of every line, and their line feeds.
void mark_line_ends() {
    // line_end is the column after the last character: 41 for a line whose text ends in column 40,
    // and 1 for a blank line. The image must be freshly blanked, since a '\n' from an earlier run
    // would count as a character.
    for (int r = 1; r < kImageLines; ++r) {
        int last = 0;
        for (int c = kLastImageCol; c >= 1; --c)
            if (pmap.image[r][c] != ' ') {
                last = c;
                break;
            }
        pmap.line_end[r] = last + 1;
        pmap.image[r][last + 1] = '\n';
    }
}

bool line_blank(int r) { return pmap.line_end[r] <= 1; }

// Where a text that is longer than the width breaks: at a blank just after
// the width, else after the last blank or hyphen that fits, else at the
// width. `skip` is 1 when the break swallows a blank.
int find_break(const char* text, int width, int& skip) {
    // The text must be longer than width, so that text[width] can be read. With width 5 "alpha
    // beta" breaks at 5 and drops the blank; with width 7 "well-known" breaks at 5, the hyphen
    // stays on the first line and nothing is dropped.
    skip = 0;
    if (text[width] == ' ') {
        skip = 1;
        return width;
    }
    for (int i = width - 1; i >= 0; --i) {
        if (text[i] == '-') {
            if (text[i + 1] == ' ') skip = 1;
            return i + 1;
        }
        // A blank in column 0 is no break, as it would leave the line empty; such a text is cut at
        // the width instead.
        if (text[i] == ' ' && i > 0) {
            skip = 1;
            return i;
        }
    }
    return width;
}

int wait_align_key() { return wait_key_in("\r \x1b", 0); }

void set_stop() {
    if (page_hooks.set_stop) page_hooks.set_stop();
}

// A count of zero or less runs nothing, so callers need not test it.
void run_times(int command, int times) {
    for (int i = 0; i < times; ++i) run_printer_command(command);
}

void blanks(int n) {
    for (int i = 0; i < n; ++i) prtchr(' ');
}

// Counts through the rounds and starts again: a count of 3 gives 0, 1, 2, 0. A count of 0 or 1
// stays at round 0.
int round_after(int round, int count) { return round + 1 < count ? round + 1 : 0; }

void clear_status_row(int row) { plat::video_scroll(row, 1, row, 78, 0, colour_attr(0)); }

}  // namespace

const FFIELD* page_table(int page) { return page == 1 ? kPage1 : nullptr; }

const FFIELD* page_entry(int page, int entry) {
    const FFIELD* table = page_table(page);
    if (!table || entry < 0) return nullptr;
    // The table has no stored length, so the entries are walked up to the wanted one; reaching the
    // end mark first, or asking for the mark itself, gives null.
    for (int k = 0; k <= entry; ++k)
        if (table[k].format == kFormatEnd) return nullptr;
    return &table[entry];
}

form_field* ffield_field(const FFIELD& e) {
    // Continuation entries only lend space to the field above them and have no field of their own.
    if (e.format == kFormatEnd || e.format == kFormatContinue1 || e.format == kFormatContinue)
        return nullptr;
    if (e.fpage < 0 || e.fpage >= kPageCount) return nullptr;
    if (e.fnum < 0 || e.fnum >= page_field_count(e.fpage)) return nullptr;
    return &form_pages[e.fpage].fields[e.fnum];
}

int mapstring(int row, int col, const char* text, int width) {
    // The whole width must lie inside the image, even if the text is shorter: column 3 with width
    // 83 ends in column 85. A width of 0 is accepted and writes nothing.
    if (row > kLastImageLine || col > kLastImageCol || row < 0 || col < 0 || width < 0 ||
        col + width - 1 > kLastImageCol) {
        char m[80];
        std::snprintf(m, sizeof m, "mapstring(row=%d col=%d flen=%d)", row, col, width);
        fatal(m);
        return 1;
    }
    char* line = pmap.image[row];
    // Stops at the end of the text, so the columns after it keep what they held.
    for (int i = 0; i < width && text && text[i]; ++i) line[col + i] = text[i];
    return 0;
}

// Fills the field's own line and the continuation entries directly after it. Entries without a
// field, and numbers outside the table, are passed over.
void place_field(int k) {
    const FFIELD* table = page_table(pmap.page);
    if (!page_entry(pmap.page, k)) return;
    const FFIELD& e = table[k];
    const form_field* f = ffield_field(e);
    if (!f) return;
    const char* text = f->value ? f->value : "";
    if (is_number_type(*f)) {
        // Zeros are replaced first, because code 12 recognises a zero by its print text. Each
        // result moves to pmap.work, since the next formatit() call builds in the same print
        // buffer that the last one returned.
        to_work(formatit(text, 13, pmap.page, k));
        to_work(formatit(pmap.work, 12, pmap.page, k));
        text = pmap.work;
    }
    if (e.format != kFormatNone) text = formatit(text, e.format, pmap.page, k);

    int cur = k;
    // Each line takes the text up to its break while another continuation entry follows. The field
    // at row 29 is followed by entries for rows 30 and 31, so it can fill three lines. No
    // formatit() call may come in between, as text can point into the print buffer.
    while (table[cur + 1].format == kFormatContinue) {
        const int width = ffield_width(table[cur]);
        if (int(std::strlen(text)) <= width) break;
        int skip = 0;
        const int brk = find_break(text, width, skip);
        mapstring(table[cur].row, table[cur].scol, text, brk);
        text += brk + skip;
        ++cur;
    }
    // The last line takes whatever is left, cut at its width.
    mapstring(table[cur].row, table[cur].scol, text, ffield_width(table[cur]));
}

void mappage(int page) {
    // place_field() reads the page from pmap, so it is set before any field is placed.
    pmap.page = page;
    std::memset(pmap.image, ' ', sizeof pmap.image);
    const FFIELD* table = page >= 1 && page <= kPrintedPages ? page_table(page) : nullptr;
    // An undefined page still gets a blank image with valid line ends, but print_page() prints
    // nothing for it.
    pmap.defined = table != nullptr;
    if (!table) {
        char m[64];
        std::snprintf(m, sizeof m, "mappage() page[%d] not defined", page);
        warn(m);
    } else {
        for (int k = 0; table[k].format != kFormatEnd; ++k)
            if (table[k].format != kFormatContinue1 && table[k].format != kFormatContinue)
                place_field(k);
    }
    mark_line_ends();
}

int newline() { return run_printer_command(pc_newline); }

// Returns 1 when the stop key was hit or a line could not be written, else 0, also when there was
// nothing to print.
int print_page() {
    const int margin = printers.current.left_margin + st.left_margin + pmap.extra_margin;
    // The extra margin holds for one call only and is used up even when no page is printed.
    pmap.extra_margin = 0;
    const FFIELD* table = pmap.defined ? page_table(pmap.page) : nullptr;
    if (!table) return 0;

    const bool page_printer = printers.current.type == kPagePrinter;
    int last = 0;
    // A page printer stops after its last line with text, and a blank page sends nothing at all,
    // not even the top lines. Other printers go on to the lowest row in the table, filled or not,
    // so the paper moves equally far for every report. The rows are not in order (74 stands before
    // 73), hence the search for the largest.
    if (page_printer) {
        for (int r = kLastImageLine; r >= 1 && last == 0; --r)
            if (!line_blank(r)) last = r;
        if (last == 0) return 0;
    } else {
        for (int k = 0; table[k].format != kFormatEnd; ++k)
            if (table[k].row > last) last = table[k].row;
    }

    run_times(pc_newline, st.top_lines);
    for (int r = 1; r <= last; ++r) {
        if (page_hooks.stop_key_hit && page_hooks.stop_key_hit()) return 1;
        blanks(margin);
        // Writes columns 1 to the last character; the '\n' in the image is left out, as the line
        // is ended by the printer's own command.
        if (!line_blank(r) && prt_fwrite(pmap.image[r] + 1, size_t(pmap.line_end[r] - 1)) < 0)
            return 1;
        // A page printer gets no line end after its last line.
        if (!(page_printer && r == last)) newline();
    }
    return 0;
}

// Prints alignment marks again and again: SPACE moves on to the next round, RETURN or ESC ends.
// The first mark moves right by step each round, while the second stays in second_col. Returns the
// key that ended it; ESC also sets the stop.
int position_form(int first_col, int count, int step, int first_char, int second_col,
                  int second_char, int lines_after) {
    if (first_col <= 0 || second_col > kLastImageCol) {
        fatal("position_form() Bad values in align command of current PAK");
        return kKeyEsc;
    }
    int key = 0;
    int round = 0;
    if (uses_alignment_pattern()) {
        for (;;) {
            run_printer_command(pc_pattern_start);
            // Here the mark is moved by repeating the printer's step command instead of printing
            // blanks.
            run_times(pc_pattern_step, first_col + step * round - 1);
            run_printer_command(pc_pattern_line);
            key = wait_align_key();
            if (key != kKeySpace) {
                run_printer_command(pc_pattern_end);
                break;
            }
            round = round_after(round, count);
        }
    } else {
        for (;;) {
            run_printer_command(pc_align_line);
            blanks(first_col + step * round - 1);
            prtchr(first_char);
            // The distance from the first mark to the second. With columns 10 and 80, step 2 and
            // round 3, the first mark is in column 16 and m is 64, so 63 blanks bring the second
            // to column 80. When the first mark has reached or passed second_col, the second is
            // left out.
            const int m = second_col - step * round - first_col;
            if (m > 0) {
                blanks(m - 1);
                prtchr(second_char);
            }
            key = wait_align_key();
            if (key != kKeySpace) {
                run_printer_command(pc_align_line);
                break;
            }
            round = round_after(round, count);
        }
    }
    run_times(pc_newline, lines_after);
    if (key == kKeyEsc) set_stop();
    return key;
}

int paper_alignment(const char* argument) {
    if (printers.current.type != kContinuousPrinter) return 0;
    uint8_t b[8] = {};
    // Copying stops at the first zero byte or after eight; the bytes not reached stay 0. In order
    // they are first column, rounds, step, first character, second column, second character, the
    // letter A to force the prompt, and the lines to advance afterwards.
    for (int i = 0; i < 8 && argument && argument[i]; ++i) b[i] = uint8_t(argument[i]);
    const int margin = printers.current.left_margin + st.left_margin;

    if (plat::ascii_upper(char(b[6])) == 'A' || st.align_due) {
        const int row = st.status_row2;
        clear_status_row(row);
        put_text(row, 3, "_ Press RETURN to print or SPACE to align paper.", 6);
        const int key = wait_align_key();
        if (key == kKeyEsc) {
            set_stop();
        } else if (key == kKeySpace) {
            // Both columns are moved by the left margin, so the marks line up with the text as it
            // will print.
            position_form(b[0] + margin, b[1], b[2], b[3], b[4] + margin, b[5], b[7]);
        } else {
            run_printer_command(pc_align_line);
            run_times(pc_newline, b[7]);
        }
        clear_status_row(row);
        // ESC leaves before align_due is cleared, so an alignment that was due stays due for the
        // next call.
        if (key == kKeyEsc) return 0;
    } else {
        // Without a prompt the printer gets the same commands as after RETURN.
        run_printer_command(pc_align_line);
        run_times(pc_newline, b[7]);
    }
    if (page_hooks.redraw_copies_status) page_hooks.redraw_copies_status();
    st.align_due = false;
    return 0;
}
