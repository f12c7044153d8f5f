/*
 * Keeps one screen of cells and a cursor in memory, which callers change at will and which reaches
 * the display only through video_flush. That call hands the cells, the cursor and a repaint flag
 * to the backend's present function, then clears the flag and notes the time that
 * video_flush_throttled measures from. A change made after the last flush stays unseen until
 * another one.
 */
#include "platform/video.h"

#include "platform/clock.h"
#include "platform/display.h"

namespace plat {

namespace {
CellBuffer g_cells = [] { CellBuffer b; b.fill(Cell{}); return b; }();
CursorState g_cursor;
uint8_t g_border = 0;
bool g_full = true;
int64_t g_last_flush_ms = 0;

bool on_screen(int row, int col) { return row >= 0 && row < kRows && col >= 0 && col < kCols; }
int clampi(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
}  // namespace

// Gives direct write access, so a caller that indexes it must do its own clipping; the index is
// row * kCols + col.
CellBuffer& video_cells() { return g_cells; }

void video_put(int row, int col, uint8_t ch, uint8_t attr) {
    if (on_screen(row, col)) g_cells[row * kCols + col] = Cell{ch, attr};
}

Cell video_get(int row, int col) {
    return on_screen(row, col) ? g_cells[row * kCols + col] : Cell{};
}

void video_set_cursor(int row, int col) {
    // The BIOS accepts any position; an off-screen cursor is simply not shown.
    g_cursor.row = row;
    g_cursor.col = col;
}

void video_get_cursor(int& row, int& col) {
    row = g_cursor.row;
    col = g_cursor.col;
}

void video_set_cursor_shape(uint8_t start_line, uint8_t end_line) {
    g_cursor.start_line = start_line;
    g_cursor.end_line = end_line;
}

const CursorState& video_cursor() { return g_cursor; }

void video_scroll(int top, int left, int bottom, int right, int lines, uint8_t attr) {
    top = clampi(top, 0, kRows - 1);
    bottom = clampi(bottom, 0, kRows - 1);
    left = clampi(left, 0, kCols - 1);
    right = clampi(right, 0, kCols - 1);
    if (top > bottom || left > right) return;
    const int height = bottom - top + 1;
    // A shift by the full height or more leaves no old row, so it clears too: with 5 rows, 5, -5
    // and 0 all blank the rectangle.
    if (lines == 0 || lines >= height || -lines >= height) {
        for (int r = top; r <= bottom; ++r)
            for (int c = left; c <= right; ++c) g_cells[r * kCols + c] = Cell{' ', attr};
        return;
    }
    if (lines > 0) {
        for (int r = top; r <= bottom; ++r)
            for (int c = left; c <= right; ++c)
                g_cells[r * kCols + c] =
                    r + lines <= bottom ? g_cells[(r + lines) * kCols + c] : Cell{' ', attr};
    } else {
        const int n = -lines;
        // Bottom up for the same reason, as the source rows now lie above.
        for (int r = bottom; r >= top; --r)
            for (int c = left; c <= right; ++c)
                g_cells[r * kCols + c] = r - n >= top ? g_cells[(r - n) * kCols + c] : Cell{' ', attr};
    }
}

void video_set_border(uint8_t colour) { g_border = colour; }
uint8_t video_border() { return g_border; }

void video_flush() {
    const DisplayOps& ops = display_ops();
    if (ops.present) ops.present(g_cells, g_cursor, g_full);
    g_full = false;
    g_last_flush_ms = clock_ms();
}

void video_flush_throttled() {
    if (clock_ms() - g_last_flush_ms >= 100) video_flush();
}

void video_invalidate() { g_full = true; }

void video_reset() {
    g_cells.fill(Cell{});
    g_cursor = CursorState{};
    g_border = 0;
    g_full = true;
}

}  // namespace plat
