// Undo memory of the script editor: a script of about 15 MiB (900 lines of
// 17 KiB remarks) takes 100 inserts at the top, each of which renumbers every
// line. Counters: the bytes the undo steps hold, and how much the resident
// memory of the process grew over the 100 inserts (MiB, from /proc/self/statm).
#include <benchmark/benchmark.h>

#include "core/prompter.h"
#include "core/script_editor.h"
#include "core/script_line.h"

#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace tarvelo::bench {
namespace {

class SilentPrompter final : public Prompter {
public:
    PromptAnswer ask(const std::string&, const std::string&, PromptIcon, PromptButtons) override
    {
        return PromptAnswer::Ok;
    }
};

double residentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long long size = 0;
    long long resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void HundredInsertsIntoALargeScript(benchmark::State& state)
{
    std::vector<std::string> script{std::string(kStartLine)};
    for (int i = 1; i < 900; ++i)
        script.push_back(linePrefix(i) + "REM " + std::string(17 * 1024, static_cast<char>('a' + i % 26)));
    double grown = 0.0;
    double held = 0.0;
    for (auto _ : state) {
        SilentPrompter prompter;
        ScriptEditor editor(prompter);
        editor.replaceLines(script);
        const double before = residentMiB();
        for (int i = 0; i < 100; ++i) {
            editor.select(0);
            editor.insertLine();
        }
        grown = residentMiB() - before;
        held = static_cast<double>(editor.undoBytes()) / (1024.0 * 1024.0);
        benchmark::DoNotOptimize(editor.lines().data());
    }
    state.counters["undo_MiB"] = held;
    state.counters["rss_growth_MiB"] = grown;
}
BENCHMARK(HundredInsertsIntoALargeScript)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace tarvelo::bench

BENCHMARK_MAIN();
