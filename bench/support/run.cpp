/*
 * Builds the argument list for Google Benchmark, runs the registered benchmarks through a console
 * reporter that remembers errors, and turns that memory into the exit code.
 */
#include "bench/support/run.h"
#include "bench/smoke.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace glint::bench {

namespace {

class TCheckingReporter : public benchmark::ConsoleReporter {
public:
    bool failed = false;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.error_occurred) {
                failed = true;
                std::fprintf(stderr, "FAILED %s: %s\n", run.benchmark_name().c_str(), run.error_message.c_str());
            }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int RunBenchmarks(int argc, char** argv)
{
    // Smoke mode: one iteration of each benchmark unless it fixes its own count.
    std::vector<char*> args(argv, argv + argc);
    std::string minTime = "--benchmark_min_time=0";
    // Goes in ahead of the caller's own arguments, so a minimum time given on the command line is
    // parsed later and wins. The list keeps a pointer into minTime, which must therefore outlive
    // Initialize.
    if (Smoke()) args.insert(args.begin() + 1, minTime.data());
    // Counted before the closing null is added, as argc leaves that out.
    int n = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
    TCheckingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed ? 1 : 0;
}

} // namespace glint::bench
