// The one table of the workloads: each workload's median beside its peer's,
// their ratio, and the goal it is measured against, printed after the run
// as Markdown (the README shows it as printed).
#ifndef TESSMARK_BENCH_GOALTABLE_H
#define TESSMARK_BENCH_GOALTABLE_H

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace bench {

/// The console reporter with both tables: the older module-over-libxml2
/// ratios (RatioReporter) and the workloads' goal table.
class GoalReporter : public RatioReporter {
public:
    using RatioReporter::RatioReporter;

    void ReportRuns(const std::vector<Run>& reports) override;
    /// The goal table; prints nothing when no workload ran.
    void PrintGoals(std::ostream& out) const;

private:
    // One figure of one benchmark over its repetitions: the median that
    // Google Benchmark computed, else the median of the runs themselves.
    struct Samples {
        std::vector<double> runs;
        std::optional<double> median;
        double Median() const;
    };
    struct Result {
        Samples seconds; // real time per iteration
        std::map<std::string, Samples> counters;
        std::string error;
    };

    const Result* Find(const std::string& name, int threads = 0) const;
    std::optional<double> Seconds(const std::string& name, int threads = 0) const;
    std::optional<double> Counter(const std::string& name, const std::string& counter) const;

    std::map<std::string, Result> results_;
    std::int64_t repetitions_ = 1;
};

} // namespace bench

#endif // TESSMARK_BENCH_GOALTABLE_H
