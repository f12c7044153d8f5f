// Text output through the colour table, the write position and the cursor,
// boxes and dividers. Shared by kor and pkor; this header also brings in the
// keys, the numbers and the service layer (fatal_exit, buffers, paths).
// Rectangles, windows, frames and the help viewer are in screen/window.h.
#pragma once
#include <cstdint>

#include "screen/keyboard.h"
#include "screen/number.h"
#include "screen/util.h"
#include "screen/window.h"

// The write position of the character-at-a-time operations.
struct ScreenState {
    int write_row = 0, write_col = 0;
};
extern ScreenState scr;

// The attribute of a colour index (its low four bits): the launch block's
// colour table when the block is attached, else the installation's default
// scheme.
uint8_t colour_attr(int colour);

// Stores the text from (row, col) on, moving on by one cell per character and
// continuing on the next row past column 79. CR and LF go to the deferred
// standard output instead (each still takes its cell's place). Cells outside
// the screen are not written. Neither the cursor nor the write position moves.
void put_text(int row, int col, const char* text, int colour);
// As put_text, at most n characters of the text.
void put_text_n(int row, int col, const char* text, int colour, int n);
void put_char_at(int row, int col, int ch, int colour);
// put_text at column (80 - length) / 2.
void put_centered(int row, const char* text, int colour);

// The hardware cursor and the write position together.
void set_cursor(int row, int col);
// The write position only.
void move_to(int row, int col);
void get_pos(int& row, int& col);
// The hardware cursor, which also becomes the write position.
void read_cursor(int& row, int& col);
// One cell at the write position; the write column moves on by one.
void put_char(int ch, int colour);
// count (0-255) copies from the write position; the position stays.
void put_chars(int count, int ch, int colour);
// An empty field: count '_' in colour 6 (nothing for count <= 0).
void draw_underline(int count);
void put_minus();
void put_plus();

// Single-line box in colour 3. All four values 0 draw nothing.
void draw_box(int top, int left, int bottom, int right);
// Kind 1: a horizontal line of length + 1 cells from (row, col), tee-ended.
// Any other kind: a vertical line of length cells down from (row, col).
void draw_divider(int row, int col, int kind, int length);

// BIOS cursor type: 6-7 underline, 0-7 block, 15-0 hidden.
void set_cursor_shape(int start_line, int end_line);

// PC character codes of the line drawing.
namespace glyph {
constexpr uint8_t kTopLeft = 218, kTopRight = 191, kBottomLeft = 192, kBottomRight = 217,
                  kHorizontal = 196, kVertical = 179, kTeeRight = 195, kTeeLeft = 180,
                  kTeeDown = 194, kTeeUp = 193;
}
