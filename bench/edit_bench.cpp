// The text editor's hot paths on the headless screen: keystrokes through
// edit_text into the 328-character comment field of page D (each key laid
// out and drawn before the next arrives), and a whole redraw of that field
// when full.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "addendum/edit_buffer.h"
#include "form/form.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "screen/screen.h"

namespace {

const wrap_region& field_328() { return form_pages[find_page('D')].wraps[1]; }

// Words of mixed length, so that rows break, run over and hyphenate.
std::string sample_text(size_t n) {
    static const char* const kWords[] = {"the", "subject", "property", "conforms", "to", "zoning",
                                         "regulations;", "no", "adverse", "easements",
                                         "encroachments-or", "unusual", "conditions", "noted"};
    std::string s;
    for (size_t i = 0; s.size() < n; ++i) {
        if (!s.empty()) s += ' ';
        s += kWords[i % (sizeof kWords / sizeof *kWords)];
    }
    s.resize(n);
    return s;
}

void BM_TypeInto328Field(benchmark::State& state) {
    plat::headless_start({});
    const std::string text = sample_text(327);
    std::vector<plat::ScriptKey> keys;
    for (char c : text) keys.push_back({uint16_t(uint8_t(c)), false});
    keys.push_back({plat::key::Esc, false});
    for (auto _ : state) {
        state.PauseTiming();
        SCREEN_CONVERT(field_328());
        INIT_TEXT("");
        plat::headless_add_keys(keys);
        state.ResumeTiming();
        edit_text(0, false);
        get_key();  // the Esc it handed back
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(keys.size()));
    state.SetLabel("keystrokes");
}
BENCHMARK(BM_TypeInto328Field)->Unit(benchmark::kMillisecond);

void BM_WholeRedrawOfFullField(benchmark::State& state) {
    plat::headless_start({});
    SCREEN_CONVERT(field_328());
    const std::string text = sample_text(328);
    INIT_TEXT(text.c_str());
    for (auto _ : state) {
        tb.text_drawn = false;
        redraw_text(true);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.SetLabel("redraws");
}
BENCHMARK(BM_WholeRedrawOfFullField);

}  // namespace

BENCHMARK_MAIN();
