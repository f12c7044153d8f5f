#include "pkor/menus.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "form/report.h"
#include "pak/pak.h"
#include "pkor/build_pak.h"
#include "pkor/critical.h"
#include "pkor/debug.h"
#include "pkor/info.h"
#include "pkor/messages.h"
#include "pkor/resume.h"
#include "pkor/shell.h"
#include "platform/console.h"
#include "platform/devices.h"
#include "platform/dos_error.h"
#include "platform/keys.h"
#include "platform/launch_block.h"
#include "print/state.h"
#include "screen/screen.h"

PrintMenus menus;

namespace {

namespace k = plat::key;

// The first of the names that has a PAK file; false when none does.
bool find_pak(MenuItem& item, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (make_entry_path(plat::lb::PAKPATH, name.c_str()) != 0) continue;
        const std::string path = util.report_path;
        PakError err;
        std::string title;
        int printer = kNoPrinterMatch;
        const int rc = read_pak_title(path.c_str(), title, printer, err);
        if (rc == title_failed) errmsg(err);
        pak_warning(err);
        if (rc == title_found) {
            item.available = true;
            item.title = title;
            item.pak_path = path;
            item.printer = printer;
            return true;
        }
    }
    return false;
}

void single_page_of(MenuItem& item, char of) {
    item.available = true;
    item.title = std::string("Single page menu for above item ") + of + ".";
    item.pak_path.clear();
    item.printer = kSinglePageItem;
}

// Until the menus are built: what was found, and one line to the printer so
// that the output and its error screen can be tried.
void draw() {
    clear_screen(0);
    put_centered(0, ("*** MAIN PRINT-MENU [" + report_ext() + " Form] ***").c_str(), 1);
    show_trace_mark();
    put_text(2, 3, ("Report: " + std::string(pk.report_name.data())).c_str(), 5);
    put_text(4, 3, "Print:", 4);
    for (int i = 0; i < 9; ++i) {
        const MenuItem& m = menus.items[size_t(i)];
        if (!m.available) continue;
        put_char_at(4 + i, 10, 'A' + i, 1);
        put_text_n(4 + i, 12, m.title.c_str(), 'A' + i == st.selected_item ? 5 : 1, 67);
    }
    put_text(15, 3, "Printing is not available in this version of the program.", 6);
    put_text(24, 0, "F3 Return   A-I Select   RETURN Test the printer   ALT-T Print info", 1);
    set_cursor(24, 79);
}

void printer_test() {
    const MenuItem& m = menus.items[size_t(st.selected_item - 'A')];
    int blocks = 0;
    if (!m.pak_path.empty()) {
        PakError err;
        if (loadpak(m.pak_path.c_str(), err) != 0) errmsg(err);
        pak_warning(err);
        blocks = pak.count;
    }
    const int dev = plat::device_open("PRN");
    if (dev < 0) {
        warning("The printer PRN cannot be opened: %s", plat::dos_error_text(plat::dos_last_error()));
        return;
    }
    char line[120];
    std::snprintf(line, sizeof line, "%s: %s, %d pages in the print script\r\n",
                  pk.report_name.data(), m.title.c_str(), blocks);
    const long n = plat::device_write(dev, line, std::strlen(line));
    const bool closed = plat::device_close(dev);
    if (n < 0 || !closed)
        warning("The test line did not reach the printer PRN: %s",
                plat::dos_error_text(plat::dos_last_error()));
    else
        info("A test line went to the printer PRN; printing the report is not available in this version");
}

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

void build_menu_items() {
    const std::string kor = report_ext();
    auto items = [&](char letter) { return kor + "-" + letter + ".PAK"; };
    std::array<MenuItem, 9>& it = menus.items;
    if (!find_pak(it[0], {items('A'), kor + "0.PAK"})) {
        PakError err;
        err.code = pe_no_first_pak;
        err.file = util.report_path;
        errmsg(err);
    }
    if (!find_pak(it[1], {items('B')})) single_page_of(it[1], 'A');
    find_pak(it[2], {items('C'), kor + std::to_string(rpt.client_number) + ".PAK", items('X')});
    if (!find_pak(it[3], {items('D')}) && it[2].available) single_page_of(it[3], 'C');
    for (char letter = 'E'; letter <= 'I'; ++letter) find_pak(it[size_t(letter - 'A')], {items(letter)});
}

void print_menus(int argc, char** argv) {
    install_critical_error();
    debug_at_menu_start();
    take_stateline(argc, argv);
    list_arguments(argc, argv);
    for (;;) {
        draw();
        const uint16_t key = get_key();
        if (debug_key(key)) continue;
        if (key == k::F3) break;
        if (key == k::alt('t')) {
            print_info();
            continue;
        }
        if (key == k::alt('b')) {
            build_pak_key();
            continue;
        }
        if (key == k::Enter) {
            printer_test();
            continue;
        }
        const int letter = to_upper_ascii(key < 0x100 ? int(key) : 0);
        if (letter >= 'A' && letter <= 'I' && menus.items[size_t(letter - 'A')].available) {
            st.selected_item = char(letter);
            continue;
        }
        beep();
    }
    plat::critical_install(nullptr);
}
