// Consuming a shared key script (TARV_KEYS_FILE) key by key, as a program
// driven by a long script does: each read looks whether a key is waiting
// first. The whole run should grow linearly with the number of keys.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/headless.h"
#include "platform/keyboard.h"

namespace {

// Named keys, typed text and keys already waiting, in about equal parts.
std::string script_of(int n) {
    static const char* const kPieces[] = {"Enter ", "\"ab\" ", "[F3 Tab] ", "Alt-P ", "x "};
    static const int kKeys[] = {1, 2, 2, 1, 1};
    std::string s;
    for (int made = 0, i = 0; made < n; i = (i + 1) % 5) {
        if (made + kKeys[i] > n) {
            s += "q ";
            ++made;
            continue;
        }
        s += kPieces[i];
        made += kKeys[i];
    }
    return s;
}

void BM_SharedScriptKeys(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::string text = script_of(n);
    char path[] = "/tmp/tarv-bench-keys-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) {
        state.SkipWithError("cannot create the script file");
        return;
    }
    ::close(fd);
    ::unsetenv("TARV_SCREEN_LOG");
    ::unsetenv("TARV_KEYS");
    ::setenv("TARV_KEYS_FILE", path, 1);
    for (auto _ : state) {
        state.PauseTiming();
        FILE* f = std::fopen(path, "w");
        const bool written = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
        if (f) std::fclose(f);
        state.ResumeTiming();
        std::string error;
        if (!written || !plat::headless_start_from_env(error)) {
            state.SkipWithError("cannot start on the script");
            break;
        }
        unsigned sum = 0;
        for (int k = 0; k < n; ++k) {
            sum += plat::kbd_available() ? 1u : 0u;
            sum += plat::kbd_read();
        }
        benchmark::DoNotOptimize(sum);
    }
    ::unsetenv("TARV_KEYS_FILE");
    ::unlink(path);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SharedScriptKeys)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
