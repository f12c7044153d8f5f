// A PAK of 105 blocks run against a file printer: control bytes, a 2 KB file
// copied in blocks and one copied with line-end translation in each block,
// and a copies loop in the last; the whole run per iteration.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "pak/commands.h"
#include "pak/interpreter.h"
#include "pak/notices.h"
#include "pak/pak.h"
#include "platform/dosfs.h"
#include "print/output.h"
#include "print/printer_tables.h"
#include "print/state.h"

namespace {

// Writes the page and the PAK into a temporary drive C, describes one printer whose device is a
// file, and loads the PAK. The benchmark then only opens, runs and closes.
struct PakJob {
    std::string root;
    PakJob() {
        char t[] = "/tmp/tarv-bench-XXXXXX";
        if (!::mkdtemp(t)) std::abort();
        root = t;
        std::filesystem::create_directories(root + "/OUT");
        plat::dosfs_map_drive('C', root);
        plat::dosfs_set_current_drive('C');
        std::string page;
        for (int i = 0; i < 32; ++i) page += "Line " + std::to_string(i) + " of the page text, padded out to sixty bytes.\n";
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before anything reads it. The PAK below is written the same way.
        std::ofstream(root + "/PAGE.TXT", std::ios::binary) << page;
        std::string pak = "V 110787\nT Bench\n";
        // Block 1 starts with "T Page 1" and "N 1 1 0 0 0", and "*" ends it. The count runs to
        // kPakMaxBlocks itself, so the PAK is as long as that limit.
        for (int b = 1; b <= kPakMaxBlocks; ++b) {
            pak += "T Page " + std::to_string(b) + "\nN " + std::to_string(b) + " 1 0 0 0\n";
            pak += "C 27 '@' 27 \"E\"\nB C:\\PAGE.TXT\nB C:\\PAGE.TXT /L\nC 12\n";
            if (b == kPakMaxBlocks) pak += ": LCOPY\nC \"copy\" 13 10\nL COPY\n";
            pak += "*\n";
        }
        std::ofstream(root + "/BENCH.PAK", std::ios::binary) << pak;
        printers.count = 1;
        // Entry 1 is the only one filled, and the current printer takes its number and device from
        // it.
        printers.pconfig[1].record = 1;
        printers.pconfig[1].device = "C:\\OUT\\PRINTER.TXT";
        printers.current.number = 1;
        printers.current.device = printers.pconfig[1].device;
        install_pak_engine();
        st.job_key = '3';
        PakError err;
        // Loading happens once, ahead of the timed loop. The iterations call doprint() with
        // kRunLoaded.
        if (loadpak("C:\\BENCH.PAK", err) != 0) std::abort();
    }
    ~PakJob() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

void BM_Run105Blocks(benchmark::State& state) {
    // The library may call this function several times to settle the number of iterations. A
    // static job is built only the first time.
    static PakJob job;
    const std::string out = job.root + "/OUT/PRINTER.TXT";
    for (auto _ : state) {
        state.PauseTiming();
        // Each run starts without the previous output, so the file left at the end holds one run.
        // That is why its size is multiplied by the iterations below.
        std::remove(out.c_str());
        state.ResumeTiming();
        if (prtopen() != 0) state.SkipWithError(prt.error.c_str());
        if (doprint(14, 3, "C:\\BENCH.PAK", kRunLoaded) != 0) state.SkipWithError("stopped");
        if (prtclose() != 0) state.SkipWithError(prt.error.c_str());
    }
    // Notices and print errors are looked at once, after the loop, and either one marks the result
    // as failed.
    if (!pak_notices.kept.empty()) state.SkipWithError(pak_notices.kept.front().c_str());
    if (!prt.error.empty()) state.SkipWithError(prt.error.c_str());
    std::error_code ec;
    const auto size = std::filesystem::file_size(out, ec);
    if (ec) state.SkipWithError("no printer output");
    else state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
    // The library divides this total by the measured time: 10 runs of 105 blocks in 2 seconds give
    // 525 blocks per second.
    state.counters["blocks/s"] = benchmark::Counter(double(state.iterations()) * kPakMaxBlocks,
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Run105Blocks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
