// Runs the benchmarks, five repetitions each unless the command line says otherwise, and ends with
// the ratio of the program's median processor time to each peer's for every picture. Processor time, because
// the decoders run on one thread and a shared machine stretches wall time by whatever else runs.
#include "BenchSupport.h"
#include "RegisterFormats.h"
#include "SvgImageReader.h"

#include <cstdio>
#include <cstring>
#include <map>

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            // The median of the repetitions replaces the single runs reported before it.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            const std::string &name = run.run_name.function_name;
            const size_t slash = name.rfind('/');
            if (slash != std::string::npos)
                times_[name.substr(0, slash)][name.substr(slash + 1)] = run.GetAdjustedCPUTime();
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nours / peer (median processor time; below 1 is faster)\n");
        for (const auto &[picture, decoders] : times_)
            for (const auto &[ours, ourTime] : decoders) {
                if (ours.rfind("ours", 0) != 0)
                    continue;
                std::printf("%-24s %-12s", picture.c_str(), ours.c_str());
                for (const auto &[peer, peerTime] : decoders)
                    if (peer.rfind("ours", 0) != 0 && peerTime > 0)
                        std::printf("  /%s %.2f", peer.c_str(), ourTime / peerTime);
                std::printf("\n");
            }
    }

private:
    std::map<std::string, std::map<std::string, double>> times_;
};

} // namespace

int main(int argc, char **argv)
{
    std::vector<char *> arguments(argv, argv + argc);
    static char repetitions[] = "--benchmark_repetitions=5";
    static char aggregatesOnly[] = "--benchmark_report_aggregates_only=true";
    const bool repetitionsGiven = std::any_of(arguments.begin(), arguments.end(), [](const char *a) {
        return std::strncmp(a, "--benchmark_repetitions", 23) == 0;
    });
    if (!repetitionsGiven) {
        arguments.push_back(repetitions);
        arguments.push_back(aggregatesOnly);
    }
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    RegisterImageFormats();
    RegisterSvgFormat();
    RegisterPngAndJpegBenchmarks();
    RegisterGifBenchmarks();
    RegisterTiffBenchmarks();
    RegisterSvgDrawingBenchmarks();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
