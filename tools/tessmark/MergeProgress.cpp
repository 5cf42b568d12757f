/*
 * Draws a status line in place on standard error: each redraw returns to the first column, erases
 * and writes again. The constructor settles once whether anything is drawn. Update limits its own
 * rate through drawn_ and lastDrawn_, and Clear acts only while a line is up.
 */
#include "MergeProgress.h"

#include "Console.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace tessmark::cli {

MergeProgress::MergeProgress(bool wanted, std::optional<std::uint64_t> totalBytes)
    : shown_(wanted && ::isatty(STDERR_FILENO) == 1), totalBytes_(totalBytes) {}

double MergeProgress::Elapsed() const {
    return std::chrono::duration<double>(Clock::now() - start_).count();
}

void MergeProgress::Update(std::size_t done, std::uint64_t bytesRead) {
    if (!shown_)
        return;
    const Clock::time_point now = Clock::now();
    // After Clear, drawn_ is false, so the next Update draws without waiting out the 100 ms.
    if (drawn_ && now - lastDrawn_ < std::chrono::milliseconds(100))
        return;
    lastDrawn_ = now;
    const double elapsed = Elapsed();
    char line[160];
    int length = std::snprintf(line, sizeof line, "\r\033[K%zu records, %.0f records/s", done,
                               elapsed > 0 ? static_cast<double>(done) / elapsed : 0.0);
    if (totalBytes_ && *totalBytes_ > 0 && bytesRead > 0 && length > 0 &&
        static_cast<std::size_t>(length) < sizeof line) {
        const double share = static_cast<double>(bytesRead) / static_cast<double>(*totalBytes_);
        // With 25 of 100 bytes read after 10 s, share is 0.25 and left is 10 * 0.75 / 0.25 = 30 s.
        const double left = share < 1 ? elapsed * (1 - share) / share : 0;
        length += std::snprintf(line + length, sizeof line - static_cast<std::size_t>(length),
                                ", %.0f s left", left);
    }
    // snprintf returns the length it wanted, which can exceed the buffer, hence the min.
    if (length > 0)
        WriteAll(STDERR_FILENO, std::string_view(line, std::min(sizeof line - 1,
                                                                static_cast<std::size_t>(length))));
    drawn_ = true;
}

void MergeProgress::Clear() {
    if (!drawn_)
        return;
    WriteAll(STDERR_FILENO, "\r\033[K");
    drawn_ = false;
}

} // namespace tessmark::cli
