// The line editor over a section that fills the pool: a refill of the whole
// 399-line paragraph after a word is put into its first line (reflow alone,
// and through the editor's keys), and single keystrokes in the middle of the
// section. Keys go through the real terminal backend with its output thrown
// away, so "bytes" is what a keystroke costs on the wire.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "addendum/edit_buffer.h"
#include "addendum/line_editor.h"
#include "addendum/sections.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/keys.h"
#include "platform/terminal.h"
#include "screen/screen.h"

namespace {

namespace k = plat::key;
constexpr int kSec = 1;
constexpr int kLines = kPoolLines - 1;   // one line left for the split

// One paragraph of filled lines over all but one line of the pool.
addendum_state full_section() {
    alloc_addendum_pool();
    static const char* const kWords[] = {"the", "subject", "property", "conforms", "to", "zoning",
                                         "no", "adverse", "easements", "or", "encroachments", "noted"};
    int last = -1, w = 0;
    for (int i = 0; i < kLines; ++i) {
        const int l = alloc_line();
        addendum_line& a = add.line[size_t(l)];
        a = addendum_line{};
        std::string t;
        for (;;) {
            const std::string word = kWords[w % 12];
            const size_t need = t.size() + (t.empty() ? 0 : 1) + word.size();
            if (need > 77) break;
            if (!t.empty()) t += ' ';
            t += word;
            ++w;
        }
        std::memcpy(a.text, t.c_str(), t.size() + 1);
        if (last < 0) add.head[kSec] = int16_t(l);
        else {
            a.prev = int16_t(last);
            add.line[size_t(last)].next = int16_t(l);
        }
        last = l;
    }
    add.line[size_t(last)].flags = LINE_PARA_END;
    return add;
}

int line_at(int n) {
    int l = add.head[kSec];
    for (int i = 0; i < n; ++i) l = add.line[size_t(l)].next;
    return l;
}

// Keys handed to the editor one by one; the display is flushed before each.
std::vector<uint16_t> g_keys;
size_t g_next = 0;
uint16_t next_key() { return g_next < g_keys.size() ? g_keys[g_next++] : k::F3; }

struct Terminal {
    FILE* out = nullptr;
    FILE* in = nullptr;
    bool ok = false;
    std::string error;
    Terminal() {
        ::setenv("TERM", "xterm-256color", 1);
        out = std::fopen("/dev/null", "w");
        in = std::fopen("/dev/null", "r");
        ok = out && in && plat::terminal_start(error, out, in);
        plat::InputOps ops;
        ops.available = [] { return false; };
        ops.read = next_key;
        plat::input_install(ops);
    }
    ~Terminal() {
        plat::display_stop();
        if (out) std::fclose(out);
        if (in) std::fclose(in);
    }
};

void run_editor(int line, int column, const std::vector<uint16_t>& keys) {
    g_keys = keys;
    g_next = 0;
    open_addendum_window();
    line_editor(kSec, line, column);
    close_addendum_window();
}

void BM_ReflowWholeSectionAfterTopInsertion(benchmark::State& state) {
    const addendum_state start = full_section();
    for (auto _ : state) {
        state.PauseTiming();
        add = start;
        addendum_line& top = add.line[size_t(add.head[kSec])];
        // A word in front: the first line passes 77 and every line after it
        // takes words from the next.
        std::string t = std::string("extraordinary ") + top.text;
        t.resize(78);
        std::memcpy(top.text, t.c_str(), 79);
        block_marks marks;
        state.ResumeTiming();
        benchmark::DoNotOptimize(reflow(kSec, add.head[kSec], -1, marks));
    }
    state.SetLabel("399 lines");
}
BENCHMARK(BM_ReflowWholeSectionAfterTopInsertion)->Unit(benchmark::kMicrosecond);

// Through the keys: a word typed at the top line's start, then Down, which
// refills the paragraph to its end and redraws the window.
void BM_TopInsertionThenDownInEditor(benchmark::State& state) {
    Terminal term;
    if (!term.ok) {
        state.SkipWithError(term.error.c_str());
        return;
    }
    const addendum_state start = full_section();
    std::vector<uint16_t> keys;
    for (char c : std::string("extraordinary ")) keys.push_back(uint16_t(c));
    keys.push_back(k::Down);
    uint64_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        add = start;
        tb = text_buffer_state{};
        const uint64_t before = plat::terminal_bytes_written();
        state.ResumeTiming();
        run_editor(add.head[kSec], 0, keys);
        state.PauseTiming();
        bytes += plat::terminal_bytes_written() - before;
        state.ResumeTiming();
    }
    state.counters["bytes"] = benchmark::Counter(double(bytes), benchmark::Counter::kAvgIterations);
    state.SetLabel("15 keys, open to close");
}
BENCHMARK(BM_TopInsertionThenDownInEditor)->Unit(benchmark::kMicrosecond);

// Typing in the middle of line 200: keystrokes_per_run keys (a character and
// Backspace in turn, so the line keeps its length) in one session; arg 0 is
// the cost of opening and leaving alone.
void BM_KeystrokesMidSection(benchmark::State& state) {
    Terminal term;
    if (!term.ok) {
        state.SkipWithError(term.error.c_str());
        return;
    }
    const int n = int(state.range(0));
    const addendum_state start = full_section();
    std::vector<uint16_t> keys;
    for (int i = 0; i < n; ++i) keys.push_back(i % 2 ? k::Backspace : uint16_t('x'));
    uint64_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        add = start;
        tb = text_buffer_state{};
        const int line = line_at(200);
        const uint64_t before = plat::terminal_bytes_written();
        state.ResumeTiming();
        run_editor(line, 30, keys);
        state.PauseTiming();
        bytes += plat::terminal_bytes_written() - before;
        state.ResumeTiming();
    }
    state.counters["bytes"] = benchmark::Counter(double(bytes), benchmark::Counter::kAvgIterations);
    if (n > 0) {
        state.counters["bytes_per_key"] =
            benchmark::Counter(double(bytes) / double(n), benchmark::Counter::kAvgIterations);
        state.SetItemsProcessed(int64_t(state.iterations()) * n);
    }
}
BENCHMARK(BM_KeystrokesMidSection)->Arg(0)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
