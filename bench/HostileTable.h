// The table of hostile inputs: each input that fuzz/HostileInputs.py writes
// (see its cases.tsv) resolved through the binary interface, or given to the
// command-line host, in a process of its own and to a deadline; the time, the
// peak resident memory as a multiple of the input's size, and the result
// beside the one expected, printed as Markdown. A changed result is reported
// in its row, the rest of the table goes on.
#ifndef TESSMARK_BENCH_HOSTILETABLE_H
#define TESSMARK_BENCH_HOSTILETABLE_H

namespace bench {

/// `tessmark_bench --hostile-table DIR [--deadline SECONDS] [--cli PATH] [--only TEXT]`
inline constexpr char kHostileTableArgument[] = "--hostile-table";
/// `tessmark_bench --hostile-case MARKUP ALT [BLOB]`: one input, in the child.
inline constexpr char kHostileCaseArgument[] = "--hostile-case";

/// The table, for the arguments after kHostileTableArgument; the exit code.
int RunHostileTable(int argc, char** argv);

/// One input resolved once, for the arguments after kHostileCaseArgument;
/// prints "figure value" lines: rss_before (first, before the call),
/// seconds, rss_peak (the growth of the resident set's peak over
/// rss_before) and result. The exit code.
int RunHostileCase(int argc, char** argv);

} // namespace bench

#endif // TESSMARK_BENCH_HOSTILETABLE_H
