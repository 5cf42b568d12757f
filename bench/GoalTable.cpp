/*
 * Gathers the times and counters of the benchmark runs and turns them into a Markdown table of
 * workloads, peers and goals. ReportRuns files the results by benchmark name and thread count
 * while the benchmarks run, and also passes them to the base reporter. PrintGoals comes after the
 * run: it reads medians through Seconds and Counter, which give no value for a benchmark that
 * failed or did not run, and leaves out a row whose required figures are missing. Times are held
 * in seconds throughout, so the ratios need no conversion.
 */
#include "GoalTable.h"

#include "TableFormat.h"
#include "WorkloadHost.h"
#include "WorkloadNames.h"

#include <algorithm>
#include <cstdio>

namespace bench {

namespace {

// The goals of the workloads, as the table states them.
constexpr double kColdGoal = 1.2;            // W1: at most this times the bare parse
constexpr double kWarmGoal = 0.01;           // W2: at most this times libxslt...
constexpr double kWarmLimitSeconds = 10e-6;  // ...and under this
constexpr double kStreamsGoal = 1.5;         // W3: 10,000 streams over 1
constexpr double kFetchGoal = 0.9;           // W4: at least this share of libxml2's throughput
constexpr double kHandfulOfBlocks = 5;       // allocations of a warm resolution
constexpr double kResidentGoal = 1.5;        // resident memory over libxml2's tree
constexpr double kFlatHeapBytes = 64 * 1024; // growth over the soak still called flat
constexpr double kFlatResidentBytes = 1024 * 1024;
constexpr double kThreadsGoal = 6; // 8 threads over 1

constexpr double kMegabyte = 1024.0 * 1024.0;

// Small ratios get four decimals, since two would blur those near the 0.01 goal: 0.0042 prints as
// 0.0042×, 1.234 as 1.23×.
std::string Ratio(double ratio) {
    return Format(ratio < 0.1 ? "%.4f×" : "%.2f×", ratio);
}

// Rounds to a whole number first; 1234567 becomes 1,234,567 and -12345 becomes -12,345.
std::string Count(double value) {
    // Thousands separated, for reading.
    const std::string digits = Format("%.0f", value);
    const std::size_t sign = digits[0] == '-' ? 1 : 0;
    std::string grouped = digits.substr(0, sign);
    for (std::size_t i = sign; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three; the test against the sign
        // position keeps 123456 from starting with one.
        if (i > sign && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

std::string Met(bool met) {
    return met ? "yes" : "**no**";
}

// The benchmarks this table speaks of (the older pairs have a table of their own).
bool IsWorkload(const std::string& name) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    for (const char* prefix : {"W", "threads/", "memory/"})
        if (name.rfind(prefix, 0) == 0)
            return true;
    return false;
}

// The members stand in the order of the table's columns, and PrintGoals fills them by position, so
// a change of order here must be made in the rows too.
struct Row {
    std::string workload, tessmark, peer, ratio, goal, met;
};

} // namespace

// A median reported by the library wins over the single runs. Otherwise it is worked out from a
// sorted copy: runs of 3, 1 and 2 give 2, and runs of 1, 2, 3 and 10 give 2.5. Without any samples
// the result is 0, which Find keeps from being taken for a time.
double GoalReporter::Samples::Median() const {
    if (median)
        return *median;
    if (runs.empty())
        return 0;
    std::vector<double> sorted = runs;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t middle = sorted.size() / 2;
    return sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

void GoalReporter::ReportRuns(const std::vector<Run>& reports) {
    for (const Run& run : reports) {
        // The key leaves out suffixes such as the minimum time or the repetitions, so that Find
        // can look up the registered name, with the thread part added where there is one.
        std::string key = run.run_name.function_name;
        if (!run.run_name.threads.empty())
            key += "/" + run.run_name.threads;
        Result& result = results_[key];
        // The entry is kept for its message, but the times and counters of a failed run are not
        // sampled.
        if (run.error_occurred) {
            result.error = run.error_message;
            continue;
        }
        const bool median = run.run_type == Run::RT_Aggregate;
        // Mean, standard deviation and other aggregates are dropped; taken as runs they would
        // distort the median.
        if (median && run.aggregate_name != "median")
            continue;
        repetitions_ = std::max<std::int64_t>(repetitions_, run.repetitions);
        // The adjusted time is per iteration in the run's own unit, and the multiplier is units
        // per second: 250 µs / 1,000,000 gives 0.00025 s.
        const double seconds =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        const auto add = [median](Samples& samples, double value) {
            if (median)
                samples.median = value;
            else
                samples.runs.push_back(value);
        };
        add(result.seconds, seconds);
        for (const auto& [name, counter] : run.counters)
            add(result.counters[name], counter.value);
    }
    // The base class gets the whole batch, with the failed runs and aggregates skipped above.
    RatioReporter::ReportRuns(reports);
}

// A thread count of 0 means the plain name; 8 looks for the name followed by /threads:8. One
// failed repetition is enough to hide a benchmark, even if others gave times. The pointer leads
// into results_ and is null when there is nothing to use.
const GoalReporter::Result* GoalReporter::Find(const std::string& name, int threads) const {
    const std::string key = threads ? name + "/threads:" + std::to_string(threads) : name;
    const auto found = results_.find(key);
    if (found == results_.end() || !found->second.error.empty() ||
        (found->second.seconds.runs.empty() && !found->second.seconds.median))
        return nullptr;
    return &found->second;
}

std::optional<double> GoalReporter::Seconds(const std::string& name, int threads) const {
    const Result* result = Find(name, threads);
    if (!result)
        return std::nullopt;
    return result->seconds.Median();
}

std::optional<double> GoalReporter::Counter(const std::string& name,
                                            const std::string& counter) const {
    const Result* result = Find(name);
    if (!result)
        return std::nullopt;
    // A counter that was not reported gives no value rather than 0, so callers can tell it from a
    // measured zero.
    const auto found = result->counters.find(counter);
    if (found == result->counters.end())
        return std::nullopt;
    return found->second.Median();
}

// Each block below adds its row on its own, so a run filtered down to a few benchmarks still gets
// the rows it has figures for.
void GoalReporter::PrintGoals(std::ostream& out) const {
    using namespace names;
    std::vector<Row> rows;
    // What did not measure goes below the table; a row needs all its figures.
    std::vector<std::string> errors;
    for (const auto& [key, result] : results_)
        if (!result.error.empty() && IsWorkload(key))
            errors.push_back(key + ": " + result.error);

    if (auto ours = Seconds(kW1), peer = Seconds(kW1Parse); ours && peer)
        rows.push_back({"W1 cold resolution of a new ~1 KB mark-up (6 fields, no lookups)",
                        Time(*ours), Time(*peer) + " `xmlReadMemory` + `xmlFreeDoc`",
                        Ratio(*ours / *peer), "≤ 1.2×", Met(*ours / *peer <= kColdGoal)});
    // Both limits must hold: 12 µs against 2 ms is a ratio of 0.006 but still misses the goal,
    // being over 10 µs.
    if (auto ours = Seconds(kW2), peer = Seconds(kW2Xslt); ours && peer)
        rows.push_back({"W2 the same with 6 lookups over a cached 1 MB, 5,000-record document",
                        Time(*ours), Time(*peer) + " libxslt, precompiled stylesheet",
                        Ratio(*ours / *peer), "≤ 0.01× and < 10 µs",
                        Met(*ours / *peer <= kWarmGoal && *ours < kWarmLimitSeconds)});
    // This row is for comparison only, so its goal and met cells stay empty.
    if (auto ours = Seconds(kW2), peer = Seconds(kW2XPath); ours && peer)
        rows.push_back({"W2 beside the same lookups by hand", Time(*ours),
                        Time(*peer) + " libxml2: compiled XPath, reused context",
                        Ratio(*ours / *peer), "", ""});
    if (auto many = Seconds(kW3Many), one = Seconds(kW3One); many && one)
        rows.push_back({"W3 one lookup with 10,000 streams cached vs with 1", Time(*many),
                        Time(*one) + " itself with 1 stream", Ratio(*many / *one), "≤ 1.5×",
                        Met(*many / *one <= kStreamsGoal)});
    if (auto ours = Seconds(kW4), peer = Seconds(kW4Parse); ours && peer) {
        // Without the counter the rate is left out and the time stands alone.
        const auto rate = [this](const char* name) {
            const std::optional<double> bytes = Counter(name, "bytes_per_second");
            return bytes ? Format(" (%.0f MB/s)", *bytes / kMegabyte) : std::string();
        };
        // The ratio is turned round here: for the same bytes, throughput goes as the inverse of
        // time. With 11 ms against the peer's 10 ms it is 0.91, which meets the goal of 0.9; hence
        // the comparison is "at least" and not "at most".
        rows.push_back({"W4 fetch and parse a blob of 100 records of 100 KB, throughput",
                        Time(*ours) + rate(kW4), Time(*peer) + rate(kW4Parse) + " `xmlReadMemory`",
                        Ratio(*peer / *ours), "≥ 0.9×", Met(*peer / *ours >= kFetchGoal)});
    }

    // Needs both counters; if one is missing there is no text, and the rows built on it drop out.
    const auto allocations = [this](const char* name) -> std::optional<std::string> {
        const std::optional<double> blocks = Counter(name, kAllocsCounter);
        const std::optional<double> bytes = Counter(name, kAllocBytesCounter);
        if (!blocks || !bytes)
            return std::nullopt;
        return Count(*blocks) + " blocks, " + Bytes(*bytes);
    };
    // The condition has already established that the W2 block counter exists, which is why it can
    // be dereferenced directly in the row.
    if (auto ours = allocations(kW2), peer = allocations(kW2Xslt), byHand = allocations(kW2XPath);
        ours && peer && byHand)
        rows.push_back({"Allocations per warm resolution (W2)", *ours,
                        *peer + " libxslt; " + *byHand + " by hand", "", "a handful (≤ 5)",
                        Met(*Counter(kW2, kAllocsCounter) <= kHandfulOfBlocks)});
    if (auto ours = allocations(kW3One))
        rows.push_back({"Allocations per warm resolution (W3, one lookup)", *ours, "", "",
                        "a handful (≤ 5)",
                        Met(*Counter(kW3One, kAllocsCounter) <= kHandfulOfBlocks)});
    if (auto ours = allocations(kW1), peer = allocations(kW1Parse); ours && peer)
        rows.push_back(
            {"Allocations per cold resolution (W1)", *ours, *peer + " the bare parse", "", "", ""});

    // Resident memory per MB of what was parsed, beside libxml2's tree of it.
    const auto resident = [&](const char* label, const char* oursName, const char* peerName,
                              const char* sizeCounter) {
        // Both resident figures and the size are required, while the heap figures are optional.
        // The size comes from our benchmark and divides both sides, so the two must have worked on
        // the same amount of input.
        auto oursRss = Counter(oursName, "rss_bytes"), peerRss = Counter(peerName, "rss_bytes");
        auto oursHeap = Counter(oursName, "heap_bytes"), peerHeap = Counter(peerName, "heap_bytes");
        auto size = Counter(oursName, sizeCounter);
        if (!oursRss || !peerRss || !size)
            return;
        const double megabytes = *size / kMegabyte;
        // The heap figure only where the build counts allocations.
        const auto perMegabyte = [megabytes](double rss, std::optional<double> heap) {
            // 3 MB resident for 2 MB of input prints as 1.50 MB.
            std::string text = Format("%.2f MB", rss / kMegabyte / megabytes);
            if (heap)
                text += Format(" (heap %.2f)", *heap / kMegabyte / megabytes);
            return text;
        };
        rows.push_back({label, perMegabyte(*oursRss, oursHeap),
                        perMegabyte(*peerRss, peerHeap) + " libxml2's tree",
                        Ratio(*oursRss / *peerRss), "≤ 1.5×",
                        Met(*oursRss / *peerRss <= kResidentGoal)});
    };
    resident("Resident memory per MB of cached source (W2's document)", kSourceMemory,
             kSourceMemoryPeer, "source_bytes");
    resident("Peak resident memory per MB of mark-up (300,000 paragraphs)", kMarkupMemory,
             kMarkupMemoryPeer, "markup_bytes");

    // Without a heap figure the row is judged on resident memory alone. Shrinking gives a negative
    // growth, which passes.
    if (auto count = Counter(kSoak, "resolutions"), rss = Counter(kSoak, "rss_growth_bytes");
        count && rss) {
        const std::optional<double> heap = Counter(kSoak, "heap_growth_bytes");
        rows.push_back({"Memory over " + Count(*count) + " warm resolutions (W2)",
                        "resident " + Bytes(*rss) + (heap ? ", heap " + Bytes(*heap) : ""), "", "",
                        "flat",
                        Met(*rss <= kFlatResidentBytes && (!heap || *heap <= kFlatHeapBytes))});
    }

    // Thread counts that were not measured are skipped in the list, but the row needs 1 and 8 for
    // its ratio. Time per iteration is read as shared by all threads, so its inverse is their
    // joint rate: 8 µs on one thread and 1 µs on eight is a speed-up of 8×, while 2 µs on eight is
    // 4× and misses the goal.
    const auto threads = [&](const char* label, const char* name) {
        std::string perSecond;
        for (int count : kThreadCounts)
            if (const std::optional<double> seconds = Seconds(name, count)) {
                if (!perSecond.empty())
                    perSecond += ", ";
                perSecond += std::to_string(count);
                perSecond += ": ";
                perSecond += Count(1 / *seconds);
                perSecond += "/s";
            }
        const std::optional<double> one = Seconds(name, 1), eight = Seconds(name, 8);
        if (!one || !eight)
            return;
        rows.push_back({label, perSecond, "", Ratio(*one / *eight) + " (8 / 1)", "≥ 6×",
                        Met(*one / *eight >= kThreadsGoal)});
    };
    threads("Resolutions per second on 1, 2, 4, 8 threads, one component each (W2)", kThreadsW2);
    threads("The same for W1", kThreadsW1);

    // Prints nothing at all when no workload was run; with errors alone, the table head still
    // appears above them.
    if (rows.empty() && errors.empty())
        return;
    out << "\nTessmark beside its peers, medians of " << repetitions_
        << (repetitions_ == 1 ? " repetition" : " repetitions")
        << " in this run (real time; ratio = Tessmark / peer, W4: throughput):\n\n"
        << "| workload | Tessmark | peer | ratio | goal | met |\n"
        << "|---|---:|---:|---:|---|---|\n";
    for (const Row& row : rows)
        out << "| " << row.workload << " | " << row.tessmark << " | " << row.peer << " | "
            << row.ratio << " | " << row.goal << " | " << row.met << " |\n";
    if (!errors.empty())
        out << "\nNot measured:\n";
    for (const std::string& error : errors)
        out << "- " << error << "\n";
}

} // namespace bench
