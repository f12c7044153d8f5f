// The hot paths of the screen library: a number field's text read and
// written back (every keystroke of a number field and every total), and a
// full screen of text put through the colour table (every page shown).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "platform/headless.h"
#include "screen/screen.h"

namespace {

void BM_NumberRoundTrip(benchmark::State& state) {
    static const char* const kTexts[] = {"1234.567", "12.5K", "-.5", "+1200", "$12", "1,234",
                                         "999999999", "0", "   42   ", "7K"};
    static const uint8_t kFormats[] = {0x20, 0x00, 0x10, 0xA0, 0x80};
    char out[32];
    size_t i = 0;
    for (auto _ : state) {
        const char* text = kTexts[i % 10];
        const double v = parse_number(text, int(std::strlen(text)));
        format_number(v, out, 10, kFormats[i % 5], 0);
        benchmark::DoNotOptimize(out);
        ++i;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.SetLabel("round trips");
}
BENCHMARK(BM_NumberRoundTrip);

void BM_FullScreenPutText(benchmark::State& state) {
    plat::headless_start({});
    std::string rows[25];
    for (int r = 0; r < 25; ++r) {
        rows[r].assign(80, ' ');
        for (int c = 0; c < 80; ++c) rows[r][size_t(c)] = char('A' + (r + c) % 26);
    }
    for (auto _ : state) {
        for (int r = 0; r < 25; ++r) put_text(r, 0, rows[r].c_str(), r % 16);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.SetLabel("screens");
}
BENCHMARK(BM_FullScreenPutText);

}  // namespace

BENCHMARK_MAIN();
