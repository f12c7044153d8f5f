// The least a terminal needs to be sent for a change of the screen, to hold
// what the terminal backend sends against: the changed cells' glyphs, a
// cursor move to each run of changed cells that does not start where the
// cursor already is (the shortest of ESC [ col G, ESC [ n C/D and
// ESC [ row ; col H), a colour sequence where a cell's colours differ from the
// last ones sent, and the move to where the cursor is left.
#pragma once
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/cp437.h"
#include "platform/terminal.h"
#include "platform/video.h"

namespace bench_floor {

using plat::CellBuffer;
using plat::CursorState;
using plat::kCols;
using plat::kRows;

struct Floor {
    double cells = 0, moves = 0, colours = 0;
    double total() const { return cells + moves + colours; }
};

inline size_t digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

// The shortest ECMA-48 move between two positions.
inline size_t move_bytes(int r0, int c0, int r1, int c1) {
    const size_t abs = 4 + digits(r1 + 1) + digits(c1 + 1);
    if (r0 != r1) return abs;
    const size_t hpa = 3 + digits(c1 + 1), rel = 3 + digits(c1 > c0 ? c1 - c0 : c0 - c1);
    return std::min(abs, std::min(hpa, rel));
}

// ESC [ fg ; bg m for what changed of the pair (16 colours).
inline size_t colour_bytes(int from_attr, int to_attr) {
    const plat::TermColour t = plat::attr_to_colour(uint8_t(to_attr), 256);
    if (from_attr < 0) return 2 + 2 + 1 + (t.bg >= 8 ? 3 : 2) + 1;
    const plat::TermColour f = plat::attr_to_colour(uint8_t(from_attr), 256);
    size_t params = 0, n = 0;
    if (f.fg != t.fg) params += 2, ++n;
    if (f.bg != t.bg) params += t.bg >= 8 ? 3 : 2, ++n;
    if (f.blink != t.blink) params += 1, ++n;
    return n == 0 ? 0 : 3 + params + (n - 1);
}

// Follows the screen from one shown frame to the next.
struct Tracker {
    CellBuffer shown{};
    int row = 0, col = 0;  // where the terminal's cursor was left
    bool known = false;
    int pen = -1;          // attribute of the colours last sent; -1 not known
    Floor floor;

    void start(const CellBuffer& cells, const CursorState& c) {
        shown = cells;
        row = c.row;
        col = c.col;
        known = c.visible();
        pen = -1;
    }
    void move(int r, int k) {
        floor.moves += double(known ? move_bytes(row, col, r, k) : move_bytes(-1, 0, r, k));
        row = r;
        col = k;
        known = true;
    }
    // Adds the floor of the change from what was shown to `cells`.
    void add(const CellBuffer& cells, const CursorState& c) {
        for (int r = 0; r < kRows; ++r) {
            if (std::memcmp(&cells[size_t(r * kCols)], &shown[size_t(r * kCols)], sizeof(plat::Cell) * kCols) == 0)
                continue;
            for (int k = 0; k < kCols; ++k) {
                const plat::Cell& want = cells[size_t(r * kCols + k)];
                if (want == shown[size_t(r * kCols + k)]) continue;
                if (!known || row != r || col != k) move(r, k);
                floor.colours += double(colour_bytes(pen, want.attr));
                pen = want.attr;
                floor.cells += double(plat::cp437_utf8(want.ch).size());
                col = k + 1;
                known = col < kCols;
            }
        }
        if (c.visible() && (!known || row != c.row || col != c.col)) move(c.row, c.col);
        shown = cells;
    }
};

}  // namespace bench_floor
