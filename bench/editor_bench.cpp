// The form editor's work per keystroke on a real terminal backend (output
// thrown away, every key waited for, so the screen is flushed before each):
// typing into a field and moving from field to field, and painting each page.
// "bytes" is what went to the terminal per key (per page for draw_page).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

#include "editor/editor.h"
#include "form/form.h"
#include "form/report.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/keys.h"
#include "platform/terminal.h"
#include "platform/video.h"
#include "screen/screen.h"

namespace {

namespace k = plat::key;

std::deque<uint16_t> g_keys;
bool keys_available() { return false; }  // a typist: every key is waited for
uint16_t next_key() {
    if (g_keys.empty()) return k::Esc;
    const uint16_t c = g_keys.front();
    g_keys.pop_front();
    return c;
}

struct Session {
    FILE* out = nullptr;
    FILE* in = nullptr;
    bool ok = false;
    std::string error;
    Session() {
        ::setenv("TERM", "xterm-256color", 1);
        out = std::fopen("/dev/null", "w");
        in = std::fopen("/dev/null", "r");
        ok = out && in && plat::terminal_start(error, out, in);
        if (!ok) return;
        plat::InputOps ops;
        ops.available = keys_available;
        ops.read = next_key;
        plat::input_install(ops);
        alloc_field_values();
        set_report_name("BENCH.KOR");
        set_report_saver([](const char*) { return 0; });
    }
    ~Session() {
        set_report_saver(nullptr);
        free_field_values();
        plat::display_stop();
        if (out) std::fclose(out);
        if (in) std::fclose(in);
    }
};

void show_page(int p) {
    const form_page& page = form_pages[p];
    ed.current_page = p;
    rpt.current_letter = page.letter;
    rpt.page_in_section = page_in_section_of(p);
    clear_screen(11);
    draw_page(page.texts, page.fields, page.wraps);
}

void per_key(benchmark::State& state, uint64_t bytes, size_t keys_per_round) {
    const double keys = double(state.iterations()) * double(keys_per_round);
    state.SetItemsProcessed(int64_t(keys));
    state.counters["bytes"] = keys > 0 ? double(bytes) / keys : 0;
    state.SetLabel("keys");
}

// Forty characters into A-1-1 and Enter, from an empty field each round.
void BM_TypeIntoField(benchmark::State& state) {
    Session s;
    if (!s.ok) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    show_page(0);
    form_field* fields = form_pages[0].fields;
    const std::string text = "Client of the appraisal, 12 Main Street.";
    uint64_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        set_field_value(fields[0], "");
        ed.edit_position = 0;
        rpt.current_field = 0;
        g_keys.assign(text.begin(), text.end());
        g_keys.push_back(k::Enter);
        plat::video_flush();
        const uint64_t before = plat::terminal_bytes_written();
        state.ResumeTiming();
        benchmark::DoNotOptimize(edit_field(fields, form_pages[0].wraps, 0));
        plat::video_flush();
        bytes += plat::terminal_bytes_written() - before;
    }
    per_key(state, bytes, text.size() + 1);
}
BENCHMARK(BM_TypeIntoField);

// Enter through every field of a page and Y at its question.
void BM_MoveBetweenFields(benchmark::State& state) {
    Session s;
    if (!s.ok) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    const int p = int(state.range(0));
    show_page(p);
    form_field* fields = form_pages[p].fields;
    size_t stops = 0;
    for (int i = 0; i < ed.field_limit; ++i) stops += stoppable(fields[i]) ? 1 : 0;
    uint64_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g_keys.assign(stops, k::Enter);
        g_keys.push_back('Y');
        rpt.current_field = -1;
        rpt.entry_field = ed.resume_field = -1;
        plat::video_flush();
        const uint64_t before = plat::terminal_bytes_written();
        state.ResumeTiming();
        benchmark::DoNotOptimize(edit_page(fields, form_pages[p].wraps, 0));
        plat::video_flush();
        bytes += plat::terminal_bytes_written() - before;
    }
    per_key(state, bytes, stops + 1);
    state.SetLabel(std::string("keys, page ") + form_pages[p].letter);
}
BENCHMARK(BM_MoveBetweenFields)->Arg(0)->Arg(1)->Arg(9);

// A page painted over the one before it in the table, and shown.
void BM_DrawPage(benchmark::State& state) {
    Session s;
    if (!s.ok) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    const int p = int(state.range(0));
    uint64_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        show_page((p + kPageCount - 1) % kPageCount);
        plat::video_flush();
        const uint64_t before = plat::terminal_bytes_written();
        state.ResumeTiming();
        show_page(p);
        plat::video_flush();
        bytes += plat::terminal_bytes_written() - before;
    }
    state.counters["bytes"] =
        benchmark::Counter(double(bytes), benchmark::Counter::kAvgIterations);
    state.SetLabel(std::string("page ") + form_pages[p].letter);
}
BENCHMARK(BM_DrawPage)->DenseRange(0, kPageCount - 1);

}  // namespace

BENCHMARK_MAIN();
