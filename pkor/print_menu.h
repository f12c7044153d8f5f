// The print menus: the main menu (items A to I, copies, printers), the
// single-page menu of items B and D, and the lines they share: the status
// line, the information line, the printer list and the copies status.
#pragma once
#include <cstddef>
#include <cstdint>

// What a menu returns to the one that entered it.
constexpr int kMenuStay = 0;           // a key table entry: go on in the menu
constexpr int kMenuEsc = 27;           // back to the menu before
constexpr int kMenuF3 = 0x3D00;        // leave the program

// One entry of a menu's key table: keys first ... last (upper-cased) and
// what they do. The action returns kMenuStay, kMenuEsc or kMenuF3.
struct MenuKey {
    uint16_t first, last;
    int (*act)(uint16_t key);
};
// The action of the entry that holds the key; a key no entry holds beeps.
int dispatch_key(const MenuKey* table, size_t n, uint16_t key);
// A key as the menus compare it: characters upper-cased, `^` as Enter.
uint16_t menu_key(uint16_t key);

// The main menu loop with the program's arguments (a stateline as the
// third); returns when the user leaves.
void print_menu(int argc, char** argv);
// The single-page menu of the selected item (B or D): kMenuEsc or kMenuF3.
int dopmenu2();

// Row r: debug and resume marks, infinite copies, "Config LOCKED", and the
// settings that are not locked (order, queuing, stage, copies).
void miscinfo(int row);
// Row 1: the current printer's device, the D command's output file, the
// report name; "PAK TRACE" on row 0 while the trace is on.
void status_line();
// The printer slots under their heading, the current one in colour 5.
void printer_list(int row, int col);
// The ready prompt of the selected item on the menu's first status row; in
// doing so the printer that has the item's first paper becomes current.
void ready_prompt();

// "PRINTING COPY # OF #   ......   Hit P anytime to stop printing" on the
// second status row. A nonzero value replaces that character and redraws
// it alone; copies_status_line() draws the whole line with the last values.
void copies_status(char copy, char total, char page);
void copies_status_line();

// The block shown under `letter` on the current screen of the single-page
// menu, searched from its first block; not there is the fatal "find_bi()".
int find_bi(char letter);
// The single-page menu's letters, screens and print marks over the loaded
// PAK (its selections kept).
void layout_single_pages(int index);
