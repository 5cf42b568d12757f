// Console output of Google Benchmark plus, at the end, each module benchmark
// as a ratio over its libxml2 baseline of the same run. A baseline of
// benchmark "X" is named "libxml2/X".
#ifndef TESSMARK_BENCH_RATIOREPORTER_H
#define TESSMARK_BENCH_RATIOREPORTER_H

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace bench {

inline constexpr char kBaselinePrefix[] = "libxml2/";

class RatioReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& reports) override;
    /// The ratio table; prints nothing when no pair ran.
    void PrintRatios(std::ostream& out) const;

private:
    struct Timing {
        double seconds = 0; // real time, summed over repetitions
        std::int64_t iterations = 0;
        double PerIteration() const { return iterations ? seconds / iterations : 0; }
    };
    std::map<std::string, Timing> timings_;
    std::vector<std::string> order_; // module benchmarks in run order
};

} // namespace bench

#endif // TESSMARK_BENCH_RATIOREPORTER_H
