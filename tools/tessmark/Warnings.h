// Warnings on standard error: counted, so that --strict can fail a run that
// had any, and dropped under --quiet.
#ifndef TESSMARK_TOOLS_TESSMARK_WARNINGS_H
#define TESSMARK_TOOLS_TESSMARK_WARNINGS_H

#include <cstddef>
#include <string_view>

namespace tessmark::cli {

class Warnings {
public:
    explicit Warnings(bool quiet) : quiet_(quiet) {}

    /// Writes "tessmark: warning: MESSAGE" unless quiet, and counts it.
    void Add(std::string_view message);
    std::size_t Count() const { return count_; }

    /// The exit status of a run that would otherwise end with `status`: under
    /// `strict`, a successful run with warnings fails, saying why.
    int Finish(int status, bool strict) const;

private:
    bool quiet_;
    std::size_t count_ = 0;
};

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_WARNINGS_H
