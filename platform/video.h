// The PC text screen: 80 x 25 cells of (CP437 character, attribute byte),
// the hardware cursor and its shape, the border colour. Writes outside the
// screen are dropped. The active display backend (terminal or headless)
// shows the cells when video_flush() is called.
#pragma once
#include <array>
#include <cstdint>

namespace plat {

constexpr int kRows = 25;
constexpr int kCols = 80;

struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;
    bool operator==(const Cell&) const = default;
};

using CellBuffer = std::array<Cell, kRows * kCols>;

struct CursorState {
    int row = 0, col = 0;
    uint8_t start_line = 6, end_line = 7;   // BIOS cursor type; start > end hides it
    bool visible() const { return start_line <= end_line && start_line < 14; }
    bool operator==(const CursorState&) const = default;
};

// The cell buffer itself (video memory). Always kRows * kCols cells.
CellBuffer& video_cells();

// Clipped cell access: out-of-range writes are dropped, reads give a blank.
void video_put(int row, int col, uint8_t ch, uint8_t attr);
Cell video_get(int row, int col);

void video_set_cursor(int row, int col);
void video_get_cursor(int& row, int& col);
void video_set_cursor_shape(uint8_t start_line, uint8_t end_line);
const CursorState& video_cursor();

// BIOS scroll of the inclusive rectangle: lines > 0 up, < 0 down, 0 clears.
// Coordinates are clipped to the screen; an empty rectangle does nothing.
void video_scroll(int top, int left, int bottom, int right, int lines, uint8_t attr);

void video_set_border(uint8_t colour);
uint8_t video_border();

// Show the cells on the active display: only what changed is sent.
void video_flush();
// Flush at most every ~100 ms; called by long output (teletype, scrolling).
void video_flush_throttled();
// Forget what the display shows, so that the next flush repaints everything
// (after a child program or a resize).
void video_invalidate();

// Reset cells, cursor and border to the power-on state (tests).
void video_reset();

}  // namespace plat
