// Alt-B of the single-page menu: the selected pages and every hidden block
// of the loaded PAK saved as a PAK of their own, which becomes one of the
// main menu's items A to I at once.
#pragma once
#include <string>

constexpr int kDefaultPakTarget = 3;  // item C

// The file name of main-menu item k (1-9 for A-I): KOR-A.PAK ...
std::string custom_pak_name(int k);

// The custom PAK's text (lines ended by "\n") from the block table, the
// active single-page menu state and the page order, with `title_line` as
// its title ("T [CUSTOM ...] ..."). False with `why` when a line would pass
// what the PAK reader takes; nothing else can fail.
bool custom_pak_text(const std::string& title_line, std::string& text, std::string& why);

// The dialogue on the menu's status rows, the file written whole (the old
// one stays as it was when it cannot be: the error box), and the new menu
// item. Esc or N at any prompt changes nothing.
void build_a_pak();

// The key itself: build_a_pak() when a page is selected, else the
// information box.
void build_pak_key();
