// The calculator's expression parser: the total is worked out again at every
// Enter in the window, so what matters is one evaluation of a line of up to
// 50 characters. "chars" counts the characters read.
#include <benchmark/benchmark.h>

#include <string>

#include "editor/calculator.h"
#include "editor/editor.h"

namespace {

const char* const kLines[] = {
    "42",
    "((120+150)/2)x200",
    "$1,200.50 + 300.25 - 12.5K / 4 * -(3.75 - 1.25)",
    // 17 parentheses, the deepest a line evaluates.
    "(((((((((((((((((123456.789)))))))))))))))))",
    // An error found only at the end.
    "1+2+3+4+5+6+7+8+9+10+11+12+13+14+15+16+17+18+",
};

void BM_EvaluateExpression(benchmark::State& state) {
    const std::string line = kLines[state.range(0)];
    state.SetLabel(line.size() > 24 ? line.substr(0, 21) + "..." : line);
    for (auto _ : state) {
        double v = evaluate_expression(line.c_str());
        benchmark::DoNotOptimize(v);
        benchmark::DoNotOptimize(ed.calc_error);
    }
    state.counters["chars"] =
        benchmark::Counter(double(line.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_EvaluateExpression)->DenseRange(0, 4);

}  // namespace

BENCHMARK_MAIN();
