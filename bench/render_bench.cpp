// Cost of showing the screen on a terminal (xterm-256color, output thrown
// away): a full repaint, one changed cell (a typed character), one changed
// row, and the terminal started, drawn once and stopped. "bytes" is what
// went to the terminal per update; "floor" what the change needs at the
// least (screen_floor.h), "cell_bytes" and "move_bytes" its glyphs and cursor
// moves; "goal" is bytes / (1.5 x cell_bytes + move_bytes), at most 1 within
// the goal.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/screen_floor.h"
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

bench_floor::Tracker g_track;

// Shows the cells and adds the floor of what changed.
void flush_tracked() {
    plat::video_flush();
    g_track.add(video_cells(), video_cursor());
}

void report(benchmark::State& state, uint64_t bytes) {
    const double n = double(state.iterations());
    const bench_floor::Floor& f = g_track.floor;
    state.counters["bytes"] = double(bytes) / n;
    state.counters["floor"] = f.total() / n;
    state.counters["cell_bytes"] = f.cells / n;
    state.counters["move_bytes"] = f.moves / n;
    const double allowed = 1.5 * f.cells + f.moves;
    state.counters["goal"] = allowed > 0 ? double(bytes) / allowed : 0;
}

void BM_FullRepaint(benchmark::State& state) {
    Terminal t;
    if (!t.ok) {
        state.SkipWithError(t.error.c_str());
        return;
    }
    g_track = {};
    const uint64_t start = terminal_bytes_written();
    for (auto _ : state) {
        video_invalidate();
        g_track.start(CellBuffer{}, CursorState{});  // from a cleared screen
        flush_tracked();
    }
    report(state, terminal_bytes_written() - start);
}
BENCHMARK(BM_FullRepaint);

void BM_OneCell(benchmark::State& state) {
    Terminal t;
    if (!t.ok) {
        state.SkipWithError(t.error.c_str());
        return;
    }
    // Typing: the character goes where the cursor is, which moves on by one.
    g_track = {};
    int col = 30, round = 0;
    video_set_cursor(12, col);
    video_flush();
    g_track.start(video_cells(), video_cursor());
    const uint64_t start = terminal_bytes_written();
    for (auto _ : state) {
        video_put(12, col, uint8_t('a' + (col + round) % 26), 0x70);
        if (col >= 70) col = 30, ++round;
        else ++col;
        video_set_cursor(12, col);
        flush_tracked();
    }
    report(state, terminal_bytes_written() - start);
}
BENCHMARK(BM_OneCell);

void BM_OneRow(benchmark::State& state) {
    Terminal t;
    if (!t.ok) {
        state.SkipWithError(t.error.c_str());
        return;
    }
    int round = 0;
    g_track = {};
    g_track.start(video_cells(), video_cursor());
    const uint64_t start = terminal_bytes_written();
    for (auto _ : state) {
        ++round;
        for (int c = 1; c < kCols - 1; ++c) video_put(10, c, uint8_t('a' + (c + round) % 26), 0x17);
        flush_tracked();
    }
    report(state, terminal_bytes_written() - start);
}
BENCHMARK(BM_OneRow);

// The terminal taken (its description read, modes set), the first frame
// drawn and the terminal given back: what a program's start adds on a real
// terminal.
void BM_StartDrawStop(benchmark::State& state) {
    ::setenv("TERM", "xterm-256color", 1);
    FILE* out = std::fopen("/dev/null", "w");
    FILE* in = std::fopen("/dev/null", "r");
    std::string error;
    for (auto _ : state) {
        if (!terminal_start(error, out, in)) {
            state.SkipWithError(error.c_str());
            break;
        }
        draw_form();
        video_flush();
        display_stop();
    }
    std::fclose(out);
    std::fclose(in);
}
BENCHMARK(BM_StartDrawStop)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
