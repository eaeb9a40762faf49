// Runs the benchmarks, five repetitions each unless the command line says otherwise, and ends with
// the ratio of the program's median processor time to each peer's for every picture, then that of
// wall time. Processor time first, because a shared machine stretches wall time by whatever else runs;
// the drawing benchmarks count it for every thread of the process, as Qt's raster engine hands fills
// to its thread pool.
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
                times_[name.substr(0, slash)][name.substr(slash + 1)] = {run.GetAdjustedCPUTime(),
                                                                         run.GetAdjustedRealTime()};
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nours / peer (median processor time, then wall time; below 1 is faster)\n");
        for (const auto &[picture, decoders] : times_)
            for (const auto &[ours, ourTime] : decoders) {
                if (ours.rfind("ours", 0) != 0)
                    continue;
                std::printf("%-24s %-12s", picture.c_str(), ours.c_str());
                for (const auto &[peer, peerTime] : decoders)
                    if (peer.rfind("ours", 0) != 0 && peerTime.processor > 0 && peerTime.wall > 0)
                        std::printf("  /%s %.2f (wall %.2f)", peer.c_str(), ourTime.processor / peerTime.processor,
                                    ourTime.wall / peerTime.wall);
                std::printf("\n");
            }
    }

private:
    struct Times {
        double processor;
        double wall;
    };
    std::map<std::string, std::map<std::string, Times>> times_;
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
