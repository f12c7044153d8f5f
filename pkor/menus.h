// The print menus' items A to I, built from the PAK files of PAKPATH, and
// the state the menus keep while they run.
#pragma once
#include <array>
#include <string>

struct MenuItem {
    bool available = false;
    std::string title;      // the PAK's title line
    std::string pak_path;   // empty for a single-page menu of another item
    int printer = 0;        // slot of the first page's paper, kNoPrinterMatch or kSinglePageItem
};
constexpr int kSinglePageItem = 0xFC7B;

struct PrintMenus {
    std::array<MenuItem, 9> items{};   // A-I
    int copies = 1;                    // copies of the running job
    // The copies status line's last copy, copies and page characters.
    char shown_copy = '1', shown_total = '1', shown_page = ' ';
    int entered_from = 1;              // the menu the configuration menu was entered from
};
extern PrintMenus menus;

// p_init's last step: the items from the PAK files (item A must have one).
void build_menu_items();

