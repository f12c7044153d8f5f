/*
 * Draws text, boxes and dividers into the platform's video cells. A row and column become one
 * linear cell number, which put_cell checks against the buffer and splits again, and colour
 * indexes become attributes through colour_attr. The character functions work from the write
 * position in scr; set_cursor and read_cursor make it equal to the hardware cursor, while move_to
 * and put_char change it alone.
 */
#include "screen/screen.h"

#include <cstring>
#include <string_view>

#include "platform/launch_block.h"
#include "platform/config.h"
#include "platform/console.h"
#include "platform/video.h"

ScreenState scr;

namespace {

constexpr long kCells = long(plat::kRows) * plat::kCols;

// Video memory is one run of cells: a column past 79 is the next row. Only
// cells inside the buffer are written.
void put_cell(long cell, uint8_t ch, uint8_t attr) {
    if (cell >= 0 && cell < kCells)
        plat::video_put(int(cell / plat::kCols), int(cell % plat::kCols), ch, attr);
}

// Neither value is range-checked here: with 80 columns, row 2 column 80 is the same cell as row 3
// column 0, and a negative column falls in the row above.
long cell_of(int row, int col) { return long(row) * plat::kCols + col; }

void put_run(int row, int col, const char* text, size_t n, int colour) {
    const uint8_t attr = colour_attr(colour);
    long cell = cell_of(row, col);
    for (size_t i = 0; i < n; ++i, ++cell) {
        const char c = text[i];
        if (c == '\r' || c == '\n')
            plat::deferred_write(std::string_view(&text[i], 1));
        else
            put_cell(cell, uint8_t(c), attr);
    }
}
}  // namespace

uint8_t colour_attr(int colour) {
    const uint8_t* data = launch_data();
    const size_t index = size_t(colour & 0x0F);
    return data ? data[plat::lb::kColourTable + index] : plat::kDefaultColours[index];
}

void put_text(int row, int col, const char* text, int colour) {
    if (!text) return;
    put_run(row, col, text, std::strlen(text), colour);
}

void put_text_n(int row, int col, const char* text, int colour, int n) {
    if (!text || n <= 0) return;
    // strnlen looks at no more than n bytes, so a text of at least n characters needs no NUL.
    put_run(row, col, text, strnlen(text, size_t(n)), colour);
}

void put_char_at(int row, int col, int ch, int colour) {
    // A ch of 0 makes this an empty string and writes nothing, whereas put_char stores a cell for
    // it.
    const char text[2] = {char(ch), 0};
    put_text(row, col, text, colour);
}

void put_centered(int row, const char* text, int colour) {
    if (!text) return;
    const int len = int(strnlen(text, 4096));
    // A text longer than 80 gets a negative column: 84 characters start at -2, in the last two
    // cells of the row above, or are cut there when row is 0.
    put_text(row, (80 - len) / 2, text, colour);
}

void set_cursor(int row, int col) {
    plat::video_set_cursor(row, col);
    scr.write_row = row;
    scr.write_col = col;
}

void move_to(int row, int col) {
    scr.write_row = row;
    scr.write_col = col;
}

void get_pos(int& row, int& col) {
    row = scr.write_row;
    col = scr.write_col;
}

void read_cursor(int& row, int& col) {
    plat::video_get_cursor(row, col);
    scr.write_row = row;
    scr.write_col = col;
}

void put_char(int ch, int colour) {
    put_cell(cell_of(scr.write_row, scr.write_col), uint8_t(ch), colour_attr(colour));
    // The column is not wrapped at the end of a row; it keeps counting, and cell_of carries it
    // into the next row.
    ++scr.write_col;
}

void put_chars(int count, int ch, int colour) {
    const uint8_t attr = colour_attr(colour);
    const long start = cell_of(scr.write_row, scr.write_col);
    // A count is one byte wide; a negative one (a caller's short field) writes nothing.
    if (count <= 0) return;
    if (count > 255) count = 255;
    for (int i = 0; i < count; ++i) put_cell(start + i, uint8_t(ch), attr);
}

void draw_underline(int count) {
    if (count > 0) put_chars(count, '_', 6);
}

void put_minus() { put_char('-', 6); }
void put_plus() { put_char('+', 6); }

void draw_box(int top, int left, int bottom, int right) {
    // For corners that are on the screen, the sum is zero only when all four are zero.
    if (((top + left + bottom + right) & 1023) == 0) return;
    const uint8_t attr = colour_attr(3);
    put_cell(cell_of(top, left), glyph::kTopLeft, attr);
    // The edge loops stop short of both ends, so the corner glyphs are not overwritten.
    for (int c = left + 1; c < right; ++c) put_cell(cell_of(top, c), glyph::kHorizontal, attr);
    put_cell(cell_of(top, right), glyph::kTopRight, attr);
    put_cell(cell_of(bottom, left), glyph::kBottomLeft, attr);
    for (int c = left + 1; c < right; ++c) put_cell(cell_of(bottom, c), glyph::kHorizontal, attr);
    put_cell(cell_of(bottom, right), glyph::kBottomRight, attr);
    for (int r = top + 1; r < bottom; ++r) {
        put_cell(cell_of(r, right), glyph::kVertical, attr);
        put_cell(cell_of(r, left), glyph::kVertical, attr);
    }
}

void draw_divider(int row, int col, int kind, int length) {
    const uint8_t attr = colour_attr(3);
    if (kind == 1) {
        put_cell(cell_of(row, col), glyph::kTeeRight, attr);
        // Length 5 from column 10 puts the tees in columns 10 and 15, six cells in all.
        for (int c = col + 1; c < col + length; ++c) put_cell(cell_of(row, c), glyph::kHorizontal, attr);
        put_cell(cell_of(row, col + length), glyph::kTeeLeft, attr);
        return;
    }
    // A vertical divider of no length would end above its own start.
    if (length < 1) return;
    put_cell(cell_of(row, col), glyph::kTeeDown, attr);
    // Here length counts both tees: length 5 from row 10 ends in row 14.
    for (int r = row + 1; r < row + length - 1; ++r) put_cell(cell_of(r, col), glyph::kVertical, attr);
    // With length 1 both tees fall on the same cell and this one remains.
    put_cell(cell_of(row + length - 1, col), glyph::kTeeUp, attr);
}

void set_cursor_shape(int start_line, int end_line) {
    plat::video_set_cursor_shape(uint8_t(start_line), uint8_t(end_line));
}
