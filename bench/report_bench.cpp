// Saving and loading a full report (every field filled to its length), next
// to writing and fsyncing the same bytes with plain POSIX calls.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "form/form.h"
#include "form/report.h"
#include "platform/dosfs.h"

namespace {

// One report shared by all the benchmarks here. The fields are allocated before they are filled
// and stay filled until exit, since saving and report_bytes() work from them.
struct FullReport {
    std::string root;
    std::vector<uint8_t> bytes;
    FullReport() {
        char t[] = "/tmp/tarv-bench-XXXXXX";
        if (!::mkdtemp(t)) std::abort();
        root = t;
        // C:\FULL.KOR then lies directly under root and goes away with it.
        plat::dosfs_map_drive('C', root);
        plat::dosfs_set_current_drive('C');
        alloc_field_values();
        new_report();
        for (int n = 0; n < kFieldCount; ++n) {
            form_field* f = field_by_number(n);
            // Each field gets one letter repeated to its full length: field 0 is all 'A', field 27
            // all 'B', as 27 % 26 is 1. The temporary string lives until the call returns, so the
            // pointer is good for that long.
            set_field_value(*f, std::string(size_t(f->len), char('A' + n % 26)).c_str());
        }
        // Kept for its size, which turns iterations into bytes per second, and as the data for the
        // plain write.
        report_bytes(bytes);
        // Saved once here so that BM_LoadReport finds the file even when it is run alone.
        if (save_report("C:\\FULL.KOR") != save_ok) std::abort();
    }
    ~FullReport() {
        free_field_values();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

FullReport& report() {
    static FullReport r;
    return r;
}

// Each iteration saves over the same name, so after the constructor's save the file is already
// there every time.
void BM_SaveReport(benchmark::State& state) {
    FullReport& r = report();
    for (auto _ : state)
        if (save_report("C:\\FULL.KOR") != save_ok) state.SkipWithError("save failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(r.bytes.size()));
}
BENCHMARK(BM_SaveReport)->Unit(benchmark::kMicrosecond);

void BM_LoadReport(benchmark::State& state) {
    FullReport& r = report();
    for (auto _ : state)
        if (load_report("C:\\FULL.KOR") != load_ok) state.SkipWithError("load failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(r.bytes.size()));
}
BENCHMARK(BM_LoadReport)->Unit(benchmark::kMicrosecond);

// The same bytes, written in place with one write and an fsync.
void BM_PosixWriteFsync(benchmark::State& state) {
    FullReport& r = report();
    // A name of its own, so the file that BM_LoadReport reads is left alone.
    const std::string path = r.root + "/PLAIN.KOR";
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The steps run in order and stop at the first that fails, so fsync() is reached only
        // after a complete write. A short write counts as a failure, as well as a return of -1.
        if (fd < 0 || ::write(fd, r.bytes.data(), r.bytes.size()) != ssize_t(r.bytes.size()) ||
            ::fsync(fd) != 0 || ::close(fd) != 0)
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(r.bytes.size()));
}
BENCHMARK(BM_PosixWriteFsync)->Unit(benchmark::kMicrosecond);

// Building the bytes of the file alone.
void BM_ReportBytes(benchmark::State& state) {
    // Called only to have the fields filled; the shared bytes are not used here.
    report();
    // Declared outside the loop, so its storage can be used again and the timing need not include
    // a new allocation in every iteration.
    std::vector<uint8_t> out;
    for (auto _ : state) {
        report_bytes(out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ReportBytes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
