// The progress line of 'merge' on standard error: records done, the rate
// and, when the records file's size is known, the time left. Only on a
// terminal.
#ifndef TESSMARK_TOOLS_TESSMARK_MERGEPROGRESS_H
#define TESSMARK_TOOLS_TESSMARK_MERGEPROGRESS_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace tessmark::cli {

class MergeProgress {
public:
    using Clock = std::chrono::steady_clock;

    /// Shown when `wanted` and standard error is a terminal.
    MergeProgress(bool wanted, std::optional<std::uint64_t> totalBytes);

    /// Redraws the line, at most ten times a second: `done` records, and
    /// `bytesRead` of the records file read so far.
    void Update(std::size_t done, std::uint64_t bytesRead);
    /// Removes the line, so that a message can be printed in its place.
    void Clear();

    /// Seconds since the merge began.
    double Elapsed() const;

private:
    bool shown_;
    bool drawn_ = false;
    std::optional<std::uint64_t> totalBytes_;
    Clock::time_point start_ = Clock::now();
    Clock::time_point lastDrawn_{};
};

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_MERGEPROGRESS_H
