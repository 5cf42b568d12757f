// Runs a program to its end or to a deadline, whichever comes first, and
// says how long it ran and how much resident memory it took at its peak.
#ifndef TESSMARK_BENCH_CHILDPROCESS_H
#define TESSMARK_BENCH_CHILDPROCESS_H

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct ChildRun {
    std::string problem;                 // why it could not be run; empty when it ran
    bool finished = false;               // exited (or died) before the deadline
    int status = 0;                      // waitpid's status, when finished
    double seconds = 0;                  // wall clock from start to end (or to the deadline)
    std::int64_t peakResidentBytes = -1; // of the whole process
    std::string output;                  // its standard output, up to its end or the deadline
};

/// Runs `argv` (argv[0] the program's path) in `folder` (empty: this
/// process's own), its standard output read into ChildRun::output and its
/// standard error discarded when `quiet`, else shared with this process.
/// Past `deadlineSeconds` the child's peak is read and it is killed.
ChildRun RunChild(const std::vector<std::string>& argv, const std::string& folder,
                  double deadlineSeconds, bool quiet);

/// This executable's own path, or empty.
std::string ThisExecutable();

} // namespace bench

#endif // TESSMARK_BENCH_CHILDPROCESS_H
