// Rectangles of the screen: scrolling and clearing, the stack of saved
// rectangles behind pop-ups, framed windows, the row-24 message and the
// viewer of screen files (the help screens).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/video.h"

// Slots of the window stack; the push after the last one ends the program
// with "Window Buffer Exceeded" (exit code 1).
constexpr int kWindowSlots = 4;

// The window stack: the saved cells and cursor of each pushed rectangle.
struct WindowSlot {
    std::array<plat::Cell, plat::kRows * plat::kCols> cells{};
    int cursor_row = 0, cursor_col = 0;
};
struct WindowState {
    std::array<WindowSlot, kWindowSlots> slots{};
    int depth = -1;  // the slot in use on top, -1 none
};
extern WindowState win;
// A page of a screen file: an 8-byte header, then 25 x 80 cells of
// (character, colour index in the low nibble).
constexpr size_t kScreenPageHeader = 8;
constexpr size_t kScreenPageSize = kScreenPageHeader + 25 * 80 * 2;

// BIOS scroll of the inclusive rectangle: up by lines when lines >= 0, down
// by -lines when negative, 0 clears. New lines take `attr`, an attribute
// byte, not a colour index.
void scroll_window(int left, int top, int right, int bottom, int lines, uint8_t attr);
// Border colour from the attribute's background, then the rectangle cleared
// with the attribute of the colour index.
void clear_window(int colour, int top, int left, int bottom, int right);
// The whole screen, then the cursor to (0, 0).
void clear_screen(int colour);

// Saves the rectangle's cells and the cursor in the next slot; pop_window
// with the same rectangle puts both back. Pops match pushes in reverse order.
void push_window(int top, int left, int bottom, int right);
void pop_window(int top, int left, int bottom, int right);
// Slots in use (0 when the stack is empty).
int window_depth();

// Clears the area, draws its box, a shadow (unless the frame touches row 24
// or column 79) and the title centred on the row below the top line.
void open_frame(int left, int top, int right, int bottom, const char* title, int colour);

// The text on row 24 in colour 9 until a key is pressed; row 24 is restored.
void show_message_wait(const char* text);


// Pages through a file of saved screens from `first_page` (page 0 when the
// file has no such page) with Up/PgUp and Down/PgDn; any other key leaves.
// A missing or short file beeps. The screen and cursor are restored.
void view_screen_file(const char* name, int first_page);
