// The form editor's work per keystroke on the real terminal backend.
//
// Bytes (output thrown away, every key waited for, so the screen is flushed
// before each): typing into a field, moving from field to field, painting
// each page. "bytes" is what went to the terminal per key (per page for
// draw_page); "floor" what the same changes need at the least (see
// screen_floor.h), "cell_bytes" and "move_bytes" its glyphs and cursor
// moves, and "goal" bytes / (1.5 x cell_bytes + move_bytes), at most 1 when
// the output is within its goal.
//
// CPU (a pty, keys written one at a time by a typist thread that waits for
// the program to wait again): "us_per_key" is the program thread's CPU time
// per key, "loop_us_per_key" that of a trivial poll/read/write loop fed the
// same way in the same run, "ratio" the one over the other.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>
#include <thread>

#include "bench/screen_floor.h"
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
bench_floor::Tracker g_track;
bool keys_available() { return false; }  // a typist: every key is waited for
uint16_t next_key() {
    g_track.add(plat::video_cells(), plat::video_cursor());  // flushed just before
    if (g_keys.empty()) return k::Esc;
    const uint16_t c = g_keys.front();
    g_keys.pop_front();
    return c;
}

void prepare_report() {
    alloc_field_values();
    set_report_name("BENCH.KOR");
    set_report_saver([](const char*) { return 0; });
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
        prepare_report();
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

void flush_and_track() {
    plat::video_flush();
    g_track.start(plat::video_cells(), plat::video_cursor());
}

void report(benchmark::State& state, uint64_t bytes, double units, const bench_floor::Floor& f) {
    auto per = [units](double v) { return units > 0 ? v / units : 0; };
    state.counters["bytes"] = per(double(bytes));
    state.counters["floor"] = per(f.total());
    state.counters["cell_bytes"] = per(f.cells);
    state.counters["move_bytes"] = per(f.moves);
    const double allowed = 1.5 * f.cells + f.moves;
    state.counters["goal"] = allowed > 0 ? double(bytes) / allowed : 0;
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
    g_track.floor = {};
    for (auto _ : state) {
        state.PauseTiming();
        set_field_value(fields[0], "");
        ed.edit_position = 0;
        rpt.current_field = 0;
        g_keys.assign(text.begin(), text.end());
        g_keys.push_back(k::Enter);
        flush_and_track();
        const uint64_t before = plat::terminal_bytes_written();
        state.ResumeTiming();
        benchmark::DoNotOptimize(edit_field(fields, form_pages[0].wraps, 0));
        plat::video_flush();
        g_track.add(plat::video_cells(), plat::video_cursor());
        bytes += plat::terminal_bytes_written() - before;
    }
    const double keys = double(state.iterations()) * double(text.size() + 1);
    state.SetItemsProcessed(int64_t(keys));
    report(state, bytes, keys, g_track.floor);
    state.SetLabel("per key");
}
BENCHMARK(BM_TypeIntoField);

size_t stops_of(int p) {
    size_t stops = 0;
    for (int i = 0; i < ed.field_limit; ++i) stops += stoppable(form_pages[p].fields[i]) ? 1 : 0;
    return stops;
}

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
    const size_t stops = stops_of(p);
    uint64_t bytes = 0;
    g_track.floor = {};
    for (auto _ : state) {
        state.PauseTiming();
        g_keys.assign(stops, k::Enter);
        g_keys.push_back('Y');
        rpt.current_field = -1;
        rpt.entry_field = ed.resume_field = -1;
        flush_and_track();
        const uint64_t before = plat::terminal_bytes_written();
        state.ResumeTiming();
        benchmark::DoNotOptimize(edit_page(fields, form_pages[p].wraps, 0));
        plat::video_flush();
        g_track.add(plat::video_cells(), plat::video_cursor());
        bytes += plat::terminal_bytes_written() - before;
    }
    const double keys = double(state.iterations()) * double(stops + 1);
    state.SetItemsProcessed(int64_t(keys));
    report(state, bytes, keys, g_track.floor);
    state.SetLabel(std::string("per key, page ") + form_pages[p].letter);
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
    g_track.floor = {};
    for (auto _ : state) {
        state.PauseTiming();
        show_page((p + kPageCount - 1) % kPageCount);
        flush_and_track();
        const uint64_t before = plat::terminal_bytes_written();
        state.ResumeTiming();
        show_page(p);
        plat::video_flush();
        g_track.add(plat::video_cells(), plat::video_cursor());
        bytes += plat::terminal_bytes_written() - before;
    }
    report(state, bytes, double(state.iterations()), g_track.floor);
    state.SetLabel(std::string("per page, page ") + form_pages[p].letter);
}
BENCHMARK(BM_DrawPage)->DenseRange(0, kPageCount - 1);

// ---- CPU per key in a terminal ---------------------------------------------

double thread_cpu_us() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

// True while thread `tid` sleeps (in poll, waiting for the next key).
bool sleeping(pid_t tid) {
    char path[64], buf[256];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", int(tid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) return true;
    buf[n] = 0;
    const char* p = std::strrchr(buf, ')');
    return !p || p[2] == 'S';
}

// The typist: writes the bytes of one key once the program waits for it
// (it has asked for `asked` keys and sleeps), and reads what the program
// draws so that the terminal never fills up.
struct Typist {
    int master = -1, slave = -1;
    FILE* slave_out = nullptr;
    FILE* slave_in = nullptr;
    std::atomic<int> asked{0};
    std::atomic<bool> stop{false};
    std::atomic<pid_t> program_tid{0};
    std::deque<std::string> script;
    std::thread thread;

    bool open() {
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        if (::openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return false;
        ::fcntl(master, F_SETFL, O_NONBLOCK);
        slave_out = ::fdopen(::dup(slave), "w");
        slave_in = ::fdopen(::dup(slave), "r");
        return slave_out && slave_in;
    }
    void drain() {
        char buf[65536];
        while (::read(master, buf, sizeof buf) > 0) {
        }
    }
    void run() {
        int sent = 0;
        while (!stop) {
            drain();
            if (asked.load() > sent && !script.empty() && sleeping(program_tid)) {
                const std::string& keyb = script.front();
                (void)!::write(master, keyb.data(), keyb.size());
                script.pop_front();
                ++sent;
            } else {
                pollfd p{master, POLLIN, 0};
                ::poll(&p, 1, 0);
            }
        }
        drain();
    }
    void start(std::deque<std::string> keys) {
        script = std::move(keys);
        asked = 0;
        stop = false;
        program_tid = pid_t(::syscall(SYS_gettid));
        thread = std::thread([this] { run(); });
    }
    void finish() {
        stop = true;
        if (thread.joinable()) thread.join();
    }
    ~Typist() {
        finish();
        if (slave_out) std::fclose(slave_out);
        if (slave_in) std::fclose(slave_in);
        if (master >= 0) ::close(master);
        if (slave >= 0) ::close(slave);
    }
};

Typist* g_typist = nullptr;
plat::InputOps g_term_input;
uint16_t counted_read() {
    ++g_typist->asked;
    return g_term_input.read();
}

// The floor: wait for a byte, read it, write one back.
double trivial_loop_us(Typist& t, size_t keys) {
    std::deque<std::string> script(keys, "x");
    t.start(script);
    const double begin = thread_cpu_us();
    for (size_t i = 0; i < keys; ++i) {
        ++t.asked;
        pollfd p{t.slave, POLLIN, 0};
        ::poll(&p, 1, -1);
        char c;
        if (::read(t.slave, &c, 1) != 1) break;
        (void)!::write(t.slave, &c, 1);
    }
    const double used = thread_cpu_us() - begin;
    t.finish();
    return used;
}

// `what` 0: typing into A-1-1 (forty characters and Enter); 1: Enter through
// the fields of page A.
void BM_CpuPerKey(benchmark::State& state) {
    Typist t;
    if (!t.open()) {
        state.SkipWithError("no pty");
        return;
    }
    ::setenv("TERM", "xterm-256color", 1);
    std::string error;
    if (!plat::terminal_start(error, t.slave_out, t.slave_in)) {
        state.SkipWithError(error.c_str());
        return;
    }
    g_typist = &t;
    g_term_input = plat::input_ops();
    plat::InputOps counted = g_term_input;
    counted.read = counted_read;
    plat::input_install(counted);
    prepare_report();
    show_page(0);
    plat::video_flush();
    form_field* fields = form_pages[0].fields;
    const std::string text = "Client of the appraisal, 12 Main Street.";
    const bool typing = state.range(0) == 0;
    std::deque<std::string> script;
    if (typing) {
        for (char c : text) script.emplace_back(1, c);
        script.emplace_back("\r");
    } else {
        script.assign(stops_of(0), "\r");
        script.emplace_back("Y");
    }
    double program_us = 0, loop_us = 0, keys = 0;
    for (auto _ : state) {
        state.PauseTiming();
        set_field_value(fields[0], "");
        ed.edit_position = 0;
        rpt.current_field = typing ? 0 : -1;
        rpt.entry_field = ed.resume_field = -1;
        plat::video_flush();
        t.drain();
        loop_us += trivial_loop_us(t, script.size());
        t.start(script);
        state.ResumeTiming();
        const double begin = thread_cpu_us();
        if (typing) benchmark::DoNotOptimize(edit_field(fields, form_pages[0].wraps, 0));
        else benchmark::DoNotOptimize(edit_page(fields, form_pages[0].wraps, 0));
        plat::video_flush();
        program_us += thread_cpu_us() - begin;
        state.PauseTiming();
        t.finish();
        keys += double(script.size());
        state.ResumeTiming();
    }
    set_report_saver(nullptr);
    free_field_values();
    plat::display_stop();
    g_typist = nullptr;
    state.counters["us_per_key"] = keys > 0 ? program_us / keys : 0;
    state.counters["loop_us_per_key"] = keys > 0 ? loop_us / keys : 0;
    state.counters["ratio"] = loop_us > 0 ? program_us / loop_us : 0;
    state.SetLabel(typing ? "typing into A-1-1" : "Enter through page A");
}
BENCHMARK(BM_CpuPerKey)->Arg(0)->Arg(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
