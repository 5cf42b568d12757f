/*
 * Passes benchmark results on to the console while adding up real time and iterations per
 * benchmark, then prints module times divided by libxml2 times. ReportRuns fills `timings_` for
 * modules and baselines alike, but `order_` for modules only. PrintRatios pairs the two by name,
 * so it has to be called after the runs have been reported.
 */
#include "RatioReporter.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace bench {

namespace {

// Each form is 13 characters wide for ordinary values, which lines up with the %13s columns of the
// header.
std::string FormatTime(double seconds) {
    char text[32];
    if (seconds >= 1e-3)
        std::snprintf(text, sizeof text, "%10.3f ms", seconds * 1e3);
    else if (seconds >= 1e-6)
        std::snprintf(text, sizeof text, "%10.3f us", seconds * 1e6);
    else
        std::snprintf(text, sizeof text, "%10.1f ns", seconds * 1e9);
    return text;
}

} // namespace

void RatioReporter::ReportRuns(const std::vector<Run>& reports) {
    // With --benchmark_report_aggregates_only only the aggregates arrive;
    // the mean then stands for the repetitions.
    const bool iterationsReported = std::any_of(reports.begin(), reports.end(), [](const Run& run) {
        return run.run_type == Run::RT_Iteration;
    });
    for (const Run& run : reports) {
        const bool counted =
            iterationsReported ? run.run_type == Run::RT_Iteration : run.aggregate_name == "mean";
        // Leaves out failed runs and the aggregates that would count the same repetitions twice.
        if (!counted || run.error_occurred)
            continue;
        const std::string& name = run.run_name.function_name;
        // An existing entry is kept, so repetitions add up and the name enters `order_` once. 2 s
        // over 100 iterations and 4 s over 200 give 6 s / 300 = 20 ms.
        auto [timing, added] = timings_.try_emplace(name);
        if (added && std::string_view(name).rfind(kBaselinePrefix, 0) != 0)
            order_.push_back(name);
        timing->second.seconds += run.real_accumulated_time;
        timing->second.iterations += run.iterations;
    }
    ConsoleReporter::ReportRuns(reports);
}

void RatioReporter::PrintRatios(std::ostream& out) const {
    bool headerPrinted = false;
    for (const std::string& name : order_) {
        const auto baseline = timings_.find(kBaselinePrefix + name);
        // A module benchmark whose baseline is missing, filtered out or failed gets no row, and
        // the test for zero protects the division below.
        if (baseline == timings_.end() || baseline->second.PerIteration() <= 0)
            continue;
        if (!headerPrinted) {
            out << "\nModule over libxml2 doing the same parse (walk, XPath) in this run,"
                   " real time per iteration:\n";
            char header[128];
            std::snprintf(header, sizeof header, "%-24s %13s %13s %8s\n", "benchmark", "module",
                          "libxml2", "ratio");
            out << header;
            headerPrinted = true;
        }
        const double module = timings_.at(name).PerIteration();
        const double raw = baseline->second.PerIteration();
        char line[160];
        std::snprintf(line, sizeof line, "%-24s %s %s %8.2f\n", name.c_str(),
                      FormatTime(module).c_str(), FormatTime(raw).c_str(), module / raw);
        out << line;
    }
}

} // namespace bench
