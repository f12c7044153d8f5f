/*
 * Turns the PAK files found on disk into the nine items of the main menu. build_menu_items() gives
 * find_pak() a list of names for an item, and the first whose title is found fills it. Items B and
 * D can fall back on listing the pages of A and C, so C must be filled before D is decided.
 */
#include "pkor/menus.h"

#include <string>

#include "form/report.h"
#include "pak/pak.h"
#include "pkor/messages.h"
#include "pkor/shell.h"
#include "platform/launch_block.h"
#include "print/state.h"
#include "screen/screen.h"

PrintMenus menus;

namespace {

// The first of the names that has a PAK file; false when none does.
bool find_pak(MenuItem& item, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (make_entry_path(plat::lb::PAKPATH, name.c_str()) != 0) continue;
        // Taken at once, since util.report_path is shared state and read_pak_title() runs next.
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
    // The empty path is what later tells this item from one with its own PAK.
    item.pak_path.clear();
    item.printer = kSinglePageItem;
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
    // 'E' gives index 4 and 'I' index 8; a missing PAK is no error for these items.
    for (char letter = 'E'; letter <= 'I'; ++letter) find_pak(it[size_t(letter - 'A')], {items(letter)});
}
