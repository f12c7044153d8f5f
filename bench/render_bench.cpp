// Cost of showing the screen on a terminal (xterm-256color, output thrown
// away): a full repaint, one changed cell and one changed row. "bytes" is
// what went to the terminal per update, "cell_bytes" the UTF-8 of the changed
// cells alone, so the difference is the price of positioning and colours.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/terminal.h"
#include "platform/video.h"

namespace {

using namespace plat;

// Something like a form page: a double frame, labels, entry fields.
void draw_form() {
    // Covers the whole screen, so it has to come before the frame and text that are put on top.
    video_scroll(0, 0, kRows - 1, kCols - 1, 0, 0x17);
    // The edges stop one cell short at both ends; the four corners get their own characters below.
    for (int c = 1; c < kCols - 1; ++c) {
        video_put(0, c, 0xCD, 0x1F);
        video_put(kRows - 1, c, 0xCD, 0x1F);
    }
    for (int r = 1; r < kRows - 1; ++r) {
        video_put(r, 0, 0xBA, 0x1F);
        video_put(r, kCols - 1, 0xBA, 0x1F);
    }
    video_put(0, 0, 0xC9, 0x1F);
    video_put(0, kCols - 1, 0xBB, 0x1F);
    video_put(kRows - 1, 0, 0xC8, 0x1F);
    video_put(kRows - 1, kCols - 1, 0xBC, 0x1F);
    static const char label[] = "Property address ....";
    for (int r = 2; r < kRows - 2; ++r) {
        for (int i = 0; label[i]; ++i) video_put(r, 2 + i, uint8_t(label[i]), 0x1E);
        // The letter depends on row and column: row 2, column 25 gives (14 + 25) % 26 = 13, an
        // 'N'. The next column has 'O' and the next row is seven letters on, so neighbouring cells
        // differ. The label ends in column 22, clear of this field.
        for (int c = 25; c < 76; ++c) video_put(r, c, uint8_t('A' + (r * 7 + c) % 26), 0x70);
    }
}

// Counts the cells from col0 up to but not including col1, as they stand on the screen now. A
// letter takes one byte, a frame character such as 0xCD three.
size_t utf8_bytes(int row, int col0, int col1) {
    size_t n = 0;
    for (int c = col0; c < col1; ++c) n += cp437_utf8(video_get(row, c).ch).size();
    return n;
}

// Each benchmark starts its own terminal and ends it on return. When ok is false, nothing has been
// drawn and the benchmark must stop.
struct Terminal {
    FILE* out = nullptr;
    FILE* in = nullptr;
    bool ok = false;
    std::string error;
    Terminal() {
        ::setenv("TERM", "xterm-256color", 1);
        out = std::fopen("/dev/null", "w");
        in = std::fopen("/dev/null", "r");
        // The terminal is started only if both streams opened, because && stops at the first
        // failure.
        ok = out && in && terminal_start(error, out, in);
        if (ok) {
            draw_form();
            // The first painting goes out here, before a benchmark notes its starting byte count,
            // so it is not charged to the first update.
            video_flush();
        }
    }
    ~Terminal() {
        // The display is stopped while its streams are still open, and only then are they closed.
        display_stop();
        if (out) std::fclose(out);
        if (in) std::fclose(in);
    }
};

// bytes is the total of all iterations and the library divides it: 5000 bytes over 10 iterations
// show as 500. cell_bytes is already the figure for one update and is passed on unchanged.
void report(benchmark::State& state, uint64_t bytes, size_t cell_bytes) {
    state.counters["bytes"] = benchmark::Counter(double(bytes), benchmark::Counter::kAvgIterations);
    state.counters["cell_bytes"] = double(cell_bytes);
}

void BM_FullRepaint(benchmark::State& state) {
    Terminal t;
    if (!t.ok) {
        state.SkipWithError(t.error.c_str());
        return;
    }
    size_t cells = 0;
    for (int r = 0; r < kRows; ++r) cells += utf8_bytes(r, 0, kCols);
    const uint64_t start = terminal_bytes_written();
    for (auto _ : state) {
        // The contents do not change between iterations, so without this the flush would find
        // nothing new to send.
        video_invalidate();
        video_flush();
    }
    report(state, terminal_bytes_written() - start, cells);
}
BENCHMARK(BM_FullRepaint);

void BM_OneCell(benchmark::State& state) {
    Terminal t;
    if (!t.ok) {
        state.SkipWithError(t.error.c_str());
        return;
    }
    bool flip = false;
    const uint64_t start = terminal_bytes_written();
    for (auto _ : state) {
        // The two characters take turns, so the cell differs at every flush. Both are three bytes
        // in UTF-8, so the count taken after the loop is right whichever came last.
        video_put(12, 40, flip ? 0xDB : 0xB1, 0x70);
        flip = !flip;
        video_flush();
    }
    report(state, terminal_bytes_written() - start, utf8_bytes(12, 40, 41));
}
BENCHMARK(BM_OneCell);

void BM_OneRow(benchmark::State& state) {
    Terminal t;
    if (!t.ok) {
        state.SkipWithError(t.error.c_str());
        return;
    }
    int round = 0;
    const uint64_t start = terminal_bytes_written();
    for (auto _ : state) {
        ++round;
        // The round shifts every letter by one: column 1 shows 'c' in round 1 and 'd' in round 2.
        // Each cell between the frame columns therefore changes every time, and each is one byte.
        for (int c = 1; c < kCols - 1; ++c) video_put(10, c, uint8_t('a' + (c + round) % 26), 0x17);
        video_flush();
    }
    report(state, terminal_bytes_written() - start, utf8_bytes(10, 1, kCols - 1));
}
BENCHMARK(BM_OneRow);

}  // namespace

BENCHMARK_MAIN();
