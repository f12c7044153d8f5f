/*
 * Runs the main print menu and gives the other menus their key dispatch and status lines.
 * print_menu() sets the hooks, takes over a resumed job and then loops: draw_main() redraws the
 * whole screen, a key goes through debug_key() and menu_key(), and dispatch_key() calls the action
 * from a table. Actions change st and menus and return a code; the next drawing shows the change,
 * and kMenuF3 ends the loop. The shared drawing functions read st.menu and the status rows, so a
 * menu must set these before it uses them.
 */
#include "pkor/print_menu.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "pak/commands.h"
#include "pak/interpreter.h"
#include "pak/pak.h"
#include "pkor/config_menu.h"
#include "pkor/critical.h"
#include "pkor/debug.h"
#include "pkor/info.h"
#include "pkor/menus.h"
#include "pkor/messages.h"
#include "pkor/print_job.h"
#include "pkor/resume.h"
#include "platform/critical.h"
#include "platform/keys.h"
#include "platform/video.h"
#include "print/output.h"
#include "print/page_map.h"
#include "form/report.h"
#include "print/state.h"
#include "screen/screen.h"

namespace {

namespace k = plat::key;

constexpr const char* kHelpFile = "FORM.HLP";
constexpr int kHelpPage = 8;
constexpr int kStatusCol = 3;
constexpr const char* kCopiesLine = "PRINTING COPY # OF #   ......   Hit P anytime to stop printing";
constexpr int kCopyAt = 14, kTotalAt = 19, kPageAt = 21;   // the 15th, 20th and 22nd characters

MenuItem& item_of(char letter) { return menus.items[size_t(letter - 'A')]; }
MenuItem& selected() { return item_of(st.selected_item); }

char last_available() {
    char last = 'A';
    for (int i = 0; i < 9; ++i)
        if (menus.items[size_t(i)].available) last = char('A' + i);
    return last;
}

bool valid_slot(int slot) { return slot >= 1 && slot <= printers.count; }

void clear_row(int row, int from, int to) { plat::video_scroll(row, from, row, to, 0, colour_attr(0)); }

// The kind prompt of the current printer.
const char* kind_prompt() {
    static const char* const kPrompts[] = {
        "Press RETURN to process selected PAK.",
        "When file media ready, press RETURN to process selected PAK.",
        "When printer ready, press RETURN to process selected PAK.",
        "When LASER printer ready, press RETURN to process selected PAK.",
    };
    // Without a valid printer, or with a kind outside 0 to 3, the first prompt is used.
    const int kind = valid_slot(st.current_printer) ? printers.pconfig[size_t(st.current_printer)].kind : 0;
    return kPrompts[kind >= 0 && kind <= 3 ? kind : 0];
}

// Item B and D without a PAK of their own list the pages of A or C.
bool lists_pages(char letter) {
    const MenuItem& m = item_of(letter);
    return m.available && m.pak_path.empty() && (letter == 'B' || (letter == 'D' && item_of('C').available));
}

// ---- the main menu ---------------------------------------------------------

void draw_main() {
    // ready_prompt() below reads the menu number and the first row, and the hooks use them during
    // a job, so they are set before anything is drawn.
    st.menu = 1;
    st.status_row1 = 14;
    st.status_row2 = 15;
    clear_screen(0);
    draw_box(0, 0, 23, 79);
    put_centered(0, ("*** MAIN PRINT-MENU [" + report_ext() + " Form] ***").c_str(), 0);
    // Ends at column 78, just left of the frame's corner: 7 characters start at 72.
    put_text(0, 79 - int(std::strlen(kReleaseVersion)), kReleaseVersion, 0);
    put_text(4, 3, "Print:", 4);
    for (int i = 0; i < 9; ++i) {
        const MenuItem& m = menus.items[size_t(i)];
        if (!m.available) continue;
        const int colour = 'A' + i == st.selected_item ? 5 : 1;
        put_char_at(4 + i, 10, 'A' + i, colour);
        put_text_n(4 + i, 12, m.title.c_str(), colour, 67);
    }
    // The prompt first: it makes the item's printer the current one.
    ready_prompt();
    printer_list(17, 3);
    miscinfo(3);
    status_line();
    put_text(15, 68, "ALT-H HELP", 2);
    put_text(15, 3, "Enter: _        A-  Select PAK   RETURN Execute   ESC Exit", 6);
    put_char_at(15, 21, last_available(), 6);
    set_cursor(15, 10);
}

// A job of the selected item from the main menu with copies key `key`.
void print_main(char key) {
    MenuItem& m = selected();
    st.job_key = key;
    // Keys '1' to '9' give 1 to 9 copies; with st.infinite_copies on, the loop below is not held
    // to this number.
    menus.copies = key - '0';
    st.align_due = true;
    clear_row(st.status_row1, 1, 78);
    clear_row(st.status_row2, 1, 78);
    menus.shown_copy = '1';
    menus.shown_total = key;
    menus.shown_page = ' ';
    copies_status_line();
    job_prepare();
    // job_open() runs only with a loaded PAK, and job_close() only after a job that opened. The
    // page order and job state below are reset in either case.
    if (job_load_pak(m.pak_path.c_str()) && job_open(0)) {
        for (int c = 1; c <= menus.copies || st.infinite_copies; ++c) {
            if (job_stop_hit()) break;
            if (st.resuming && st.main_copy >= '0' && st.main_copy <= '9')
                c = st.main_copy == '0' ? 10 : st.main_copy - '0';
            else
                st.main_copy = char('0' + c % 10);
            copies_status(char('0' + c % 10), 0, 0);
            if (job_run(st.status_row1, kStatusCol, m.pak_path.c_str(), kJobAllBlocks) == kMenuEsc) break;
        }
        job_close();
    }
    restore_page_order();
    st.output_file.clear();
    st.d_block = st.d_command = 0xFF;
    st.infinite_copies = false;
}

int main_letter(uint16_t key) {
    if (!item_of(char(key)).available) {
        beep();
        return kMenuStay;
    }
    st.selected_item = char(key);
    return kMenuStay;
}

// Walks round the nine items to the next available one; adding 9 lets a step back from A (0 - 1 +
// 9 = 8) reach I. If no other item is available, the ninth step is back at the start.
int step_item(int dir) {
    int i = st.selected_item - 'A';
    for (int n = 0; n < 9; ++n) {
        i = (i + dir + 9) % 9;
        if (menus.items[size_t(i)].available) break;
    }
    st.selected_item = char('A' + i);
    return kMenuStay;
}
int main_prev(uint16_t) { return step_item(-1); }
int main_next(uint16_t) { return step_item(1); }

int main_next_printer(uint16_t) {
    // Slots run from 1, so of three printers 3 goes to 3 % 3 + 1 = 1. While st.config_check is on,
    // ready_prompt() sets the item's own printer again at the next drawing if it has one.
    if (printers.count > 0) st.current_printer = st.current_printer % printers.count + 1;
    return kMenuStay;
}

int main_config_check(uint16_t) {
    st.config_check = !st.config_check;
    return kMenuStay;
}

int main_help(uint16_t) {
    view_screen_file(kHelpFile, kHelpPage);
    return kMenuStay;
}

int main_info(uint16_t) {
    print_info();
    return kMenuStay;
}

int main_copies(uint16_t key) {
    // Items that list another item's pages have no PAK to run, so a copies key is refused here and
    // Enter opens their list.
    if (selected().pak_path.empty()) {
        beep();
        return kMenuStay;
    }
    print_main(char(key));
    return kMenuStay;
}

int main_infinite(uint16_t) {
    // Tested before the flag is set, so that a refused key does not leave endless copies on.
    if (selected().pak_path.empty()) {
        beep();
        return kMenuStay;
    }
    st.infinite_copies = true;
    return main_copies('9');
}

// F3 in the configuration menu ends this menu too; other ways out come back here.
int main_config(uint16_t) { return config_menu(0) == kMenuF3 ? kMenuF3 : kMenuStay; }

int main_stop(uint16_t) { return ask_stop() ? kMenuF3 : kMenuStay; }

int main_enter(uint16_t) {
    // This test comes before the one for an empty path, as such items have no path either.
    if (lists_pages(st.selected_item)) return dopmenu2() == kMenuF3 ? kMenuF3 : kMenuStay;
    if (selected().pak_path.empty()) {
        beep();
        return kMenuStay;
    }
    print_main(st.copies_key);
    return kMenuStay;
}

// dispatch_key() takes the first entry whose range holds the key, so an overlapping range would
// hide the later ones. menu_key() has made letters upper case by then.
const MenuKey kMainKeys[] = {
    {'A', 'I', main_letter},
    {k::Up, k::Up, main_prev},
    {k::F5, k::F5, main_prev},
    {k::ctrl('e'), k::ctrl('e'), main_prev},
    {k::Down, k::Down, main_next},
    {k::F9, k::F9, main_next},
    {k::ctrl('x'), k::ctrl('x'), main_next},
    {k::alt('a'), k::alt('a'), main_next_printer},
    {k::alt('c'), k::alt('c'), main_config_check},
    {k::alt('h'), k::alt('h'), main_help},
    {k::alt('t'), k::alt('t'), main_info},
    {k::alt_digit(0), k::alt_digit(0), main_infinite},
    {'S', 'S', main_config},
    {k::F3, k::F3, main_stop},
    {k::Esc, k::Esc, main_stop},
    {k::Enter, k::Enter, main_enter},
    {'1', '9', main_copies},
};

// What the print engine redraws when the printer, the output file or the
// page order changed during a job.
void redraw_status() {
    status_line();
    if (st.menu == 1) printer_list(17, 3);
}

void redraw_info_line() { miscinfo(st.menu == 3 ? 10 : 3); }

void list_arguments(int argc, char** argv) {
    if (!st.pak_trace) return;
    clear_screen(0);
    char buf[200];
    for (int i = 0; i < argc; ++i) {
        std::snprintf(buf, sizeof buf, "argv[%d] <%s>\n", i, argv[i]);
        console_print(buf);
    }
    while (get_key() != k::Enter) beep();
}

}  // namespace

uint16_t menu_key(uint16_t key) {
    // '^' works as Enter. Codes from 0x100 up are not characters and pass unchanged.
    if (key == '^') return k::Enter;
    return key < 0x100 ? uint16_t(to_upper_ascii(key)) : key;
}

int dispatch_key(const MenuKey* table, size_t n, uint16_t key) {
    for (size_t i = 0; i < n; ++i)
        if (key >= table[i].first && key <= table[i].last) return table[i].act(key);
    beep();
    return kMenuStay;
}

void miscinfo(int row) {
    clear_row(row, 1, 78);
    if (st.debug_mode) {
        put_text(row, 1, "T", 10);
        if (st.resuming && !st.stateline.empty()) {
            put_text(row, 3, "Run-", 10);
            put_char_at(row, 7, st.stateline[0], 10);
        }
    }
    if (st.test_mark6) put_text(row, 10, "X", 8);
    if (st.infinite_copies) put_text(row, 12, "Inf copies", 8);
    if (!st.config_check) put_text(row, 24, "Config LOCKED", 8);
    if (st.order_f >= 'A' && st.order_f <= 'Z') {
        const char* order = st.order_f == 'N' ? "Order NORM" : st.order_f == 'A' ? "Order ALT " : st.order_f == 'I' ? "Order INV " : nullptr;
        if (!order) error("miscinfo()");
        put_text(row, 39, order, 8);
    }
    if (st.queue_f == 'N') put_text(row, 51, "Q ON", 8);
    if (st.stage_f == 'F' || st.stage_f == 'D') put_text(row, 57, st.stage_f == 'F' ? "Stage FINAL" : "Stage DRAFT", 8);
    if (st.copies_f != 'L') {
        char text[12];
        std::snprintf(text, sizeof text, "Copies %c", st.copies_key);
        put_text(row, 70, text, 8);
    }
}

void status_line() {
    clear_row(1, 1, 78);
    const std::string device = current_device();
    put_text(1, 5, device.c_str(), 5);
    if (!st.output_file.empty()) put_text(1, 7 + int(device.size()), st.output_file.c_str(), 8);
    const std::string& name = st.report_base;
    // Ends at column 74 whatever its length: 8 characters start at 67.
    put_text(1, 75 - int(name.size()), name.c_str(), 5);
    show_trace_mark();
}

void printer_list(int row, int col) {
    put_text(row, col, "CURRENT PRINTER CONFIGURATION (PRINTER / FEED / PAPER):", 4);
    for (int slot = 1; slot <= printers.count; ++slot) {
        const int colour = slot == st.current_printer ? 5 : 1;
        put_char_at(row + slot, col + 2, '0' + slot, colour);
        const std::string line = slot_description(slot);
        put_text_n(row + slot, col + 4, line.c_str(), colour, 71);
    }
}

// Writes the prompt and, while st.config_check is on, also makes the selected item's printer the
// current one. For an item that lists pages the printer comes from A or C. With the check off the
// current printer is left alone.
void ready_prompt() {
    const int row = st.status_row1;
    clear_row(row, 1, 78);
    // A resumed job keeps the current printer and shows no prompt.
    if (st.resuming) return;
    const char* text = kind_prompt();
    int colour = 6;
    std::string pages;
    if (st.config_check) {
        const MenuItem& m = selected();
        if (m.printer == kSinglePageItem) {
            const MenuItem& of = item_of(st.selected_item == 'D' ? 'C' : 'A');
            if (valid_slot(of.printer)) st.current_printer = of.printer;
            if (st.menu == 2) {
                text = kind_prompt();
            } else {
                pages = "Press RETURN for list of pages from above PAK  .";
                // Fills the blank before the full stop with the letter of the item above. pages is
                // declared outside this block because text points into it until the end.
                pages[pages.size() - 2] = st.selected_item == 'D' ? 'C' : 'A';
                text = pages.c_str();
            }
        } else if (valid_slot(m.printer)) {
            st.current_printer = m.printer;
            text = kind_prompt();
        } else {
            text = "!!! No match up printer to this PAKs' first page !!!";
            colour = 10;
        }
    } else {
        text = "Press RETURN to process selected PAK.";
    }
    put_text(row, 10, text, colour);
}

void copies_status(char copy, char total, char page) {
    const int row = st.status_row2;
    const auto put = [&](char& shown, char value, int at) {
        // Zero means leave this place as it is; a new value is also stored, so that
        // copies_status_line() can write the whole line again.
        if (!value) return;
        shown = value;
        put_char_at(row, kStatusCol + at, value, 2);
    };
    put(menus.shown_copy, copy, kCopyAt);
    put(menus.shown_total, total, kTotalAt);
    put(menus.shown_page, page, kPageAt);
}

void copies_status_line() {
    std::string line = kCopiesLine;
    line[kCopyAt] = menus.shown_copy;
    line[kTotalAt] = menus.shown_total;
    line[kPageAt] = menus.shown_page;
    put_text(st.status_row2, kStatusCol, line.c_str(), 2);
}

void print_menu(int argc, char** argv) {
    clear_screen(0);
    install_critical_error();
    // The engine calls back through these, so they are set before a resumed job or a key can start
    // printing.
    pak_shell.redraw_status = redraw_status;
    prt_hooks.redraw_status = redraw_status;
    prt_hooks.redraw_info_line = redraw_info_line;
    page_hooks.redraw_copies_status = copies_status_line;
    // The printer's start and end commands are PAK commands.
    prt_hooks.run_command = docommand;
    debug_at_menu_start();
    take_stateline(argc, argv);
    if (st.resuming) job_load_printer();
    list_arguments(argc, argv);
    for (;;) {
        draw_main();
        const uint16_t key = get_key();
        if (debug_key(key)) continue;
        // Echoes a printable key at the prompt's underscore before it is acted on.
        if (key >= 0x20 && key < 0x7F) put_char_at(15, 10, key, 6);
        if (dispatch_key(kMainKeys, std::size(kMainKeys), menu_key(key)) == kMenuF3) break;
    }
    clear_screen(0);
    put_text(12, 33, "Exiting print...", 8);
    // Both tables are emptied here, so nothing may count on the loaded PAK or the printers after
    // this menu returns.
    pak = PakTable{};
    printers = PrinterTables{};
    plat::critical_install(nullptr);
}
