// Macro substitution of one PAK command, as the interpreter does it before
// every command that takes it: a command without macros, a file name, a long
// program command line, a photo-page test, and the defaults report's
// directory that looks for a file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "form/form.h"
#include "pak/macros.h"
#include "platform/dosfs.h"
#include "platform/launch_block.h"
#include "print/state.h"

namespace {

namespace lb = plat::lb;

// The constructor builds everything replace() may look up: a temporary drive C, a launch block
// with the path entries, field values and the print state. The destructor clears the pointer to
// the block while the array still exists, since the global would otherwise outlive it.
struct Setup {
    std::string root;
    uint8_t block[plat::kLaunchBlockSize] = {};
    Setup() {
        // mkdtemp() writes the chosen name over the X's, so this must be a writable array and not
        // a pointer to a literal.
        char t[] = "/tmp/tarv-bench-XXXXXX";
        if (!::mkdtemp(t)) std::abort();
        root = t;
        std::filesystem::create_directories(root + "/DEFAULT");
        std::FILE* f = std::fopen((root + "/DEFAULT/DEFAULTS.KOP").c_str(), "w");
        if (!f) std::abort();
        std::fclose(f);
        plat::dosfs_map_drive('C', root);
        plat::dosfs_set_current_drive('C');
        // The lb offsets used below count from the end of the block's head, not from its start.
        uint8_t* d = block + lb::kHeadSize;
        const struct {
            int entry;
            const char* dir;
        } paths[] = {{lb::MASPATH, "\\KOR\\"}, {lb::DATPATH, "\\DATA\\"}, {lb::DEFPATH, "\\DEFAULT\\"},
                     {lb::PIMPATH, "\\PIM\\"}, {lb::COMPATH, "\\BIN\\"}};
        for (const auto& p : paths) {
            // Three bytes, so the terminating zero is copied along with "C:".
            std::memcpy(d + lb::path_drive(p.entry), "C:", 3);
            std::snprintf(reinterpret_cast<char*>(d + lb::path_dir(p.entry)), lb::kDirSize, "%s", p.dir);
        }
        std::memcpy(d + lb::kReportExt, "KOR", 4);
        launch_set_block(block);
        alloc_field_values();
        st.report_base = "JONES";
        st.prtline = 12;
        printers.pconfig[1].device = "LPT1";
    }
    ~Setup() {
        free_field_values();
        launch_set_block(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

// Built on the first call and then shared, so the order in which the benchmarks run does not
// matter.
Setup& setup() {
    static Setup s;
    return s;
}

void run(benchmark::State& state, const char* command) {
    // Called ahead of the loop, which keeps the cost of building the directory out of the timing.
    setup();
    char out[kMacroBufSize];
    for (auto _ : state) {
        benchmark::DoNotOptimize(replace(command, out, sizeof out));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_ReplacePlain(benchmark::State& s) { run(s, "C 27 69 15 27 38 0 1"); }
BENCHMARK(BM_ReplacePlain);

void BM_ReplaceFileName(benchmark::State& s) { run(s, "B &DATPATH&&FILE&.KOS /T"); }
BENCHMARK(BM_ReplaceFileName);

void BM_ReplaceCommandLine(benchmark::State& s) {
    run(s, "W &COMPATH&PHOTOPRT.EXE &DATPATH&&FILE&.KO! &OUTDEV& &ORDER& &PRTLINE& &CLIENT&");
}
BENCHMARK(BM_ReplaceCommandLine);

// A hex escape takes in as many hex digits as follow it. Here each \x7f is followed by '&', '!', a
// backslash or 'P', none of them a hex digit, so each stays one byte.
void BM_ReplacePhotoTest(benchmark::State& s) { run(s, "J N\x7f&PHOTOFG1&\x7f!=\x7f\x7fPHOTO1"); }
BENCHMARK(BM_ReplacePhotoTest);

void BM_ReplaceDefaultsPimpath(benchmark::State& s) {
    // Setup's constructor sets report_base to JONES, so it has to run before the change below. The
    // second setup() call, inside run(), constructs nothing and leaves DEFAULTS in place. JONES is
    // put back afterwards because the other benchmarks share this state.
    setup();
    st.report_base = "DEFAULTS";
    run(s, "B &PIMPATH&&FILE&.KOP");
    st.report_base = "JONES";
}
BENCHMARK(BM_ReplaceDefaultsPimpath);

}  // namespace

BENCHMARK_MAIN();
