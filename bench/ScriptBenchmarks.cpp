// Interpreted steps per second of the plugin settings script interpreter, next to the same
// counting loop run by python3 for scale, and how long the default step budget lasts.
#include "ScriptEngine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

constexpr int LoopRounds = 1'000'000;

// Each round of this loop is two steps: the loop's own and the assignment's.
const std::string CountingLoop =
    "var i, s: Integer; begin for i := 1 to " + std::to_string(LoopRounds) + " do s := s + 1; end.";

void BM_ScriptCountingLoop(benchmark::State &state)
{
    TScriptEngine engine;
    engine.SetScript(CountingLoop);
    if (!engine.Compile()) {
        state.SkipWithError(engine.CompilerMessage().c_str());
        return;
    }
    for (auto _ : state) {
        engine.Execute();
    }
    state.counters["steps/s"] =
        benchmark::Counter(2.0 * LoopRounds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScriptCountingLoop)->Unit(benchmark::kMillisecond);

void BM_PythonCountingLoop(benchmark::State &state)
{
    const std::string command = "python3 -c 's = 0\nfor i in range(1, " + std::to_string(LoopRounds + 1) +
                                "):\n    s = s + 1\n' >/dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("python3 not available");
            return;
        }
    }
}
BENCHMARK(BM_PythonCountingLoop)->Unit(benchmark::kMillisecond);

// An endless loop until the default budget stops it: the longest a script can hold the GUI thread.
void BM_DefaultBudgetEndlessLoop(benchmark::State &state)
{
    TScriptEngine engine;
    engine.SetScript("begin while True do ; end.");
    engine.Compile();
    for (auto _ : state) {
        engine.Execute();
    }
}
BENCHMARK(BM_DefaultBudgetEndlessLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

// Doubling strings until each round copies 16 MiB: the budget charges their bytes.
void BM_DefaultBudgetStringCopies(benchmark::State &state)
{
    TScriptEngine engine;
    engine.SetScript("var s, t: String; i: Integer; begin s := 'x'; for i := 1 to 23 do s := s + s; "
                     "while True do t := s + s; end.");
    engine.Compile();
    for (auto _ : state) {
        engine.Execute();
    }
}
BENCHMARK(BM_DefaultBudgetStringCopies)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
