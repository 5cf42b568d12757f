/*
 * Reads the cases of a folder's cases.tsv, runs each in a child process under a deadline and
 * prints a Markdown row for it. RunHostileTable hands a row to MeasureModule, which starts this
 * same executable again with kHostileCaseArgument and reads the figures it prints, or to
 * MeasureCli, which goes by the process's own time, peak and exit status. Both return a
 * Measurement, which PrintRow judges against the goals. A child that cannot be run or does not
 * finish becomes the text of its row's result, so the later rows still run.
 */
#include "HostileTable.h"

#include "ChildProcess.h"
#include "TableFormat.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

namespace {

// The goals: resolved or refused within this time, at a peak of at most
// this many times the input's size.
constexpr double kGoalSeconds = 0.5;
// A factor of the input's size: an input of 115,000 bytes may peak at 7,360,000 bytes.
constexpr double kGoalTimesSize = 64;
constexpr double kDefaultDeadlineSeconds = 10;

// One row of cases.tsv (fuzz/HostileInputs.py describes its fields).
struct Case {
    // The kind "cli" selects MeasureCli and any other kind MeasureModule; `name` is what --only
    // searches, `label` is what the table shows.
    std::string kind, name, label;
    // Divides the peak for the "× size" column and scales the memory goal.
    double bytes = 0;
    std::vector<std::string> expected; // the acceptable results
    // For a module row the alt text, the mark-up file and perhaps a blob file; for a command-line
    // row the host's arguments, passed on unchanged.
    std::vector<std::string> arguments;
};

struct Options {
    std::string folder, cli, only;
    double deadline = kDefaultDeadlineSeconds;
};

struct Measurement {
    // Separate from `finished`: a child can run and still be ended by the deadline, and the time
    // column tells the two apart.
    bool ran = false; // false: `result` says why not
    bool finished = false;
    double seconds = 0;
    double peakBytes = -1; // -1: not known
    std::string result;
};

// Empty parts in the middle are kept but one at the very end is dropped: "a//b" gives three parts,
// "a/" gives one, and empty text gives none.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

bool ReadCases(const std::string& path, std::vector<Case>& cases) {
    std::ifstream in(path);
    if (!in)
        return false;
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> fields = Split(line, '\t');
        // Five fixed fields and at least one argument. A shorter line, an empty one included,
        // fails the whole read rather than being passed over.
        if (fields.size() < 6)
            return false;
        Case row{fields[0],
                 fields[1],
                 fields[2],
                 std::strtod(fields[3].c_str(), nullptr),
                 Split(fields[4], '/'),
                 {fields.begin() + 5, fields.end()}};
        cases.push_back(std::move(row));
    }
    return true;
}

// "figure value" lines, the value the rest of the line.
std::map<std::string, std::string> Figures(const std::string& output) {
    std::map<std::string, std::string> figures;
    // Only the first space divides, so "result stopped 0x8007000E" keeps "stopped 0x8007000E"
    // whole. A line without a space is passed over, and a repeated figure keeps its last value.
    for (const std::string& line : Split(output, '\n')) {
        const std::size_t space = line.find(' ');
        if (space != std::string::npos)
            figures[line.substr(0, space)] = line.substr(space + 1);
    }
    return figures;
}

// Takes the raw wait status, not an exit code, so the macros have to take it apart: a child that
// returned 1 gives "exit 1".
std::string ExitResult(int status) {
    if (WIFEXITED(status))
        return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return std::string("killed by ") + strsignal(WTERMSIG(status));
    return "ended";
}

// The input resolved through the binary interface, in a child process.
Measurement MeasureModule(const Case& row, const Options& options) {
    // The fields after ALT are the mark-up and, for look-ups, the blob.
    std::vector<std::string> argv = {ThisExecutable(), kHostileCaseArgument,
                                     options.folder + "/" + row.arguments.at(1),
                                     row.arguments.at(0)};
    if (row.arguments.size() > 2)
        argv.push_back(options.folder + "/" + row.arguments[2]);
    const ChildRun run = RunChild(argv, "", options.deadline, false);
    Measurement measured;
    measured.ran = run.problem.empty();
    if (!measured.ran) {
        measured.result = run.problem;
        return measured;
    }
    std::map<std::string, std::string> figures = Figures(run.output);
    // The child flushes this figure before its timed call, so it can be read even when the
    // deadline ended the child; -1 marks it as absent.
    const double before =
        figures.count("rss_before") ? std::strtod(figures["rss_before"].c_str(), nullptr) : -1;
    measured.finished = run.finished;
    // No rss_peak was printed in this case, so the growth is worked out here: a peak of 300 MB
    // over 20 MB before the call gives 280 MB. If either figure is unknown, peakBytes stays -1 and
    // the table shows "?".
    if (!run.finished) {
        measured.seconds = run.seconds;
        if (before >= 0 && run.peakResidentBytes >= 0)
            measured.peakBytes = static_cast<double>(run.peakResidentBytes) - before;
        measured.result = "unfinished";
        return measured;
    }
    // The child ended before its last lines, as when RunHostileCase returns through Fail; its exit
    // status is reported instead, for example "no result (exit 1)". The peak stays unknown, so
    // such a row cannot meet the goal.
    if (!figures.count("result")) {
        measured.result = "no result (" + ExitResult(run.status) + ")";
        return measured;
    }
    measured.seconds = std::strtod(figures["seconds"].c_str(), nullptr);
    measured.peakBytes = std::strtod(figures["rss_peak"].c_str(), nullptr);
    measured.result = figures["result"];
    return measured;
}

// The command-line host run on the input: the whole process's time and peak.
Measurement MeasureCli(const Case& row, const Options& options) {
    std::vector<std::string> argv = {options.cli};
    argv.insert(argv.end(), row.arguments.begin(), row.arguments.end());
    const ChildRun run = RunChild(argv, options.folder, options.deadline, true);
    Measurement measured;
    measured.ran = run.problem.empty();
    if (!measured.ran) {
        measured.result = run.problem;
        return measured;
    }
    measured.finished = run.finished;
    measured.seconds = run.seconds;
    // Nothing is subtracted, unlike in MeasureModule: the figure covers the host's start-up too.
    measured.peakBytes = static_cast<double>(run.peakResidentBytes);
    measured.result = run.finished ? ExitResult(run.status) : "unfinished";
    return measured;
}

// "stopped 0x8007000E" is a "stopped".
bool Expected(const Case& row, const std::string& result) {
    // The space after the expected word keeps a longer result from matching by its beginning:
    // "exit 1" accepts "exit 1" but not "exit 10".
    for (const std::string& expected : row.expected)
        if (result == expected || result.rfind(expected + " ", 0) == 0)
            return true;
    return false;
}

// Text for a Markdown table cell: its bars escaped.
std::string Cell(const std::string& text) {
    std::string cell;
    for (const char c : text) {
        // A bare bar would end the cell and shift the columns after it.
        if (c == '|')
            cell += '\\';
        cell += c;
    }
    return cell;
}

void PrintRow(const Case& row, const Measurement& measured, const Options& options,
              std::ostream& out) {
    // A child that never ran has no time, and one past the deadline shows the deadline as a lower
    // bound.
    const std::string time = !measured.ran       ? "–"
                             : measured.finished ? Time(measured.seconds)
                                                 : "> " + Time(options.deadline);
    std::string memory = "?", times = "?";
    if (measured.peakBytes >= 0) {
        // An unfinished child might have grown further, so its peak is only a lower bound.
        const std::string atLeast = measured.finished ? "" : "≥ ";
        memory = atLeast + Bytes(measured.peakBytes);
        times = atLeast + Format("%.1f×", measured.peakBytes / row.bytes);
    }
    const bool resultMet = Expected(row, measured.result);
    // Every condition has to hold, and both limits are inclusive. An input of 115,000 bytes that
    // peaks at 8,050,000 shows 70.0× and misses the goal however fast it was; an unfinished row
    // misses it even if its result was expected.
    const bool met = measured.finished && measured.seconds <= kGoalSeconds &&
                     measured.peakBytes >= 0 && measured.peakBytes <= kGoalTimesSize * row.bytes &&
                     resultMet;
    std::string expected;
    for (const std::string& one : row.expected)
        expected += (expected.empty() ? "" : " / ") + one;
    out << "| " << Cell(row.label) << " | " << Bytes(row.bytes) << " | " << time << " | " << memory
        << " | " << times << " | " << (resultMet ? measured.result : "**" + measured.result + "**")
        << " | " << expected << " | " << (met ? "yes" : "**no**") << " |\n";
}

std::string Absolute(const char* path) {
    // With a null buffer realpath allocates the result, which is freed below. If it fails, the
    // path is kept as given, and free accepts the null.
    char* absolute = realpath(path, nullptr);
    const std::string result = absolute ? absolute : path;
    std::free(absolute);
    return result;
}

bool ParseOptions(int argc, char** argv, Options& options) {
    if (argc < 1)
        return false;
    options.folder = argv[0];
    // Flags are read in pairs with their values; a last flag without a value is not reached here
    // and is caught by the count below.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--deadline")
            options.deadline = std::strtod(argv[i + 1], nullptr);
        else if (flag == "--cli")
            options.cli = Absolute(argv[i + 1]); // the host runs in the folder
        else if (flag == "--only")
            options.only = argv[i + 1];
        else
            return false;
    }
    // The folder plus whole pairs makes an odd count: "DIR --deadline 5" is 3. A deadline that is
    // not a number reads as 0 and is refused as well.
    return argc % 2 == 1 && options.deadline > 0;
}

} // namespace

int RunHostileTable(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: tessmark_bench %s DIR [--deadline SECONDS] [--cli PATH] "
                     "[--only TEXT]\n",
                     kHostileTableArgument);
        return 2;
    }
    std::vector<Case> cases;
    if (!ReadCases(options.folder + "/cases.tsv", cases)) {
        std::fprintf(stderr,
                     "cannot read %s/cases.tsv (fuzz/HostileInputs.py table %s writes it)\n",
                     options.folder.c_str(), options.folder.c_str());
        return 2;
    }
    std::ostream& out = std::cout;
    out << "Hostile inputs, each resolved once in a process of its own (deadline "
        << Time(options.deadline) << "; goal: within " << Time(kGoalSeconds) << " and at most "
        << Format("%.0f×", kGoalTimesSize) << " its size at the peak)\n\n"
        << "| input | size | time | peak memory | × size | result | expected | met |\n"
        << "|---|---:|---:|---:|---:|---|---|---|\n"
        << std::flush;
    std::vector<std::string> skipped;
    for (const Case& row : cases) {
        // Tested before the check for --cli, so rows left out by --only are not counted as
        // skipped.
        if (!options.only.empty() && row.name.find(options.only) == std::string::npos)
            continue;
        if (row.kind == "cli" && options.cli.empty()) {
            skipped.push_back(row.name);
            continue;
        }
        const Measurement measured =
            row.kind == "cli" ? MeasureCli(row, options) : MeasureModule(row, options);
        PrintRow(row, measured, options, out);
        // Shows each row as soon as it is measured, while later cases may still take up to the
        // deadline.
        out << std::flush;
    }
    out << "\nModule rows: one ResolveTaggedText in value mode of a warm component, the look-ups' "
           "source fetched and parsed in the call; the peak is the growth of the resident set "
           "over the process's before the call. Command-line rows: the whole process, from its "
           "start to its exit, and its own peak resident set.\n";
    if (!skipped.empty())
        out << "Not run without --cli: " << skipped.size() << " command-line rows.\n";
    // Missed goals and unexpected results show only in the rows; the exit code stays 0.
    return 0;
}

} // namespace bench
