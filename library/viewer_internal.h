// The list viewer's layout and state, open to the tests.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Where one text of an entry goes: its string, its first row within the
// entry and the columns of each row; plain texts are one row as they are.
struct view_place {
    int string;
    int row;
    std::vector<int> widths;
    bool plain;
};

// The entry layout and the window of one library.
struct view_layout {
    std::vector<view_place> places;
    int width = 40;
    int rows_per_entry = 1;
    char field_id[16] = "";
    int page = -1, field = -1;  // the library's field, -1 none
    int field_row = 24;         // the window goes below it when it is above row 13
    // Filled by place_window.
    int left = 0, top = 0, height = 0;
    int first_row = 2;          // of the first entry, inside the window
    int per_page = 1;
};

struct viewer_state {
    int page = 0;          // shown, from 0
    int filled = 0;        // entries on it
    int found = 0;         // the last entry a search found, 0 none
    bool highlight = false;
    std::string search;    // the last search text, upper case
};
extern viewer_state viewer;

view_layout library_layout(const char* path, bool scraps);
void place_window(view_layout& v);
// The first entry from number `from` on whose texts hold `text` (letter
// case ignored), 0 none; `progress` sees each number looked at.
int find_entry(const char* path, const std::string& text, int from,
               const std::function<void(int)>& progress = {});
// The entries renumbering keeps (every one with a text), and the order
// sorting gives them, as rewrite_library takes them.
std::vector<size_t> renumber_order(const std::vector<std::string_view>& entries);
std::vector<size_t> alphabetize_order(const std::vector<std::string_view>& entries);
