// A library of 512 entries (the most it holds): replacing an entry in the
// middle, appending the last one, renumbering, sorting and searching it. Each
// change writes a whole new library and fsyncs it before the rename.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "library/store.h"
#include "library/viewer.h"
#include "library/viewer_internal.h"
#include "platform/dosfs.h"
#include "platform/headless.h"

namespace {

constexpr const char* kPath = "C:\\DOCS\\C-3-1.KOD";

std::string entry_text(int i) {
    // Paragraphs of different lengths and first letters, as a real library has.
    std::string s = std::string(1, char('A' + (i * 7) % 26)) + " comment " + std::to_string(i) + ": ";
    while (s.size() < size_t(120 + (i * 37) % 200)) s += "the site is level and at street grade ";
    return s;
}

// The library's bytes with `n` entries, every tenth one blank.
std::string library_bytes(int n) {
    std::string out = {char(511 & 0xFF), char(511 >> 8), char(n & 0xFF), char(n >> 8)};
    for (int i = 0; i < n; ++i) {
        if (i % 10 == 9) out += std::string(4, '\0');
        else out += entry_text(i) + '\0';
        out += '\x1A';
    }
    return out;
}

struct Library {
    std::string root, host;
    std::string full = library_bytes(512), short_one = library_bytes(511);
    Library() {
        char t[] = "/tmp/tarv-bench-XXXXXX";
        if (!::mkdtemp(t)) std::abort();
        root = t;
        std::filesystem::create_directories(root + "/DOCS");
        host = root + "/DOCS/C-3-1.KOD";
        plat::dosfs_map_drive('C', root);
        plat::dosfs_set_current_drive('C');
        plat::headless_start({});
        doc_store.show = [](const char*) {};
    }
    ~Library() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    void put(const std::string& bytes) const {
        std::ofstream(host, std::ios::binary | std::ios::trunc) << bytes;
    }
};

Library& lib() {
    static Library l;
    return l;
}

void BM_ReplaceEntry(benchmark::State& state) {
    lib().put(lib().full);
    const doc_entry longer = {entry_text(3) + entry_text(4)}, shorter = {"short"};
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        if (write_doc(kPath, flip ? longer : shorter, 256) != 255) state.SkipWithError("replace");
    }
}
BENCHMARK(BM_ReplaceEntry)->Unit(benchmark::kMillisecond);

void BM_AppendEntry(benchmark::State& state) {
    const doc_entry e = {entry_text(600)};
    for (auto _ : state) {
        state.PauseTiming();
        lib().put(lib().short_one);
        state.ResumeTiming();
        if (write_doc(kPath, e, 0) != 511) state.SkipWithError("append");
    }
}
BENCHMARK(BM_AppendEntry)->Unit(benchmark::kMillisecond);

void BM_Renumber(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        lib().put(lib().full);
        state.ResumeTiming();
        renumber_library(kPath);
    }
    if (count_docs(kPath) != 512 - 51) state.SkipWithError("renumber");
}
BENCHMARK(BM_Renumber)->Unit(benchmark::kMillisecond);

void BM_Alphabetize(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        lib().put(lib().full);
        state.ResumeTiming();
        alphabetize_library(kPath);
    }
    if (count_docs(kPath) != 512 - 51) state.SkipWithError("alphabetize");
}
BENCHMARK(BM_Alphabetize)->Unit(benchmark::kMillisecond);

// The text is only in the last entry: the search reads every one.
void BM_SearchToTheEnd(benchmark::State& state) {
    std::string bytes = lib().full;
    bytes.insert(bytes.size() - 2, " ROOF LEAKS");
    lib().put(bytes);
    for (auto _ : state)
        if (find_entry(kPath, "roof leaks", 1) != 512) state.SkipWithError("search");
}
BENCHMARK(BM_SearchToTheEnd)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
