// The output pattern of 'merge': "{n}" stands for the record's number, and
// "{n:06}" for it padded with zeros to six digits (any width up to 20).
#ifndef TESSMARK_TOOLS_TESSMARK_OUTPUTPATTERN_H
#define TESSMARK_TOOLS_TESSMARK_OUTPUTPATTERN_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tessmark::cli {

class OutputPattern {
public:
    /// Reads `pattern`; HasNumber() tells whether it names a file per record.
    explicit OutputPattern(const std::string& pattern);

    /// True when the pattern holds at least one "{n}" or "{n:0W}".
    bool HasNumber() const { return parts_.size() > 1; }
    /// The path for record `number`.
    std::string PathFor(std::size_t number) const;

private:
    struct Part {
        std::string literal; // the text before the number
        int width = 0;       // the number's zero-padded width (0: as it is)
    };
    std::vector<Part> parts_; // the last part's width is unused
};

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_OUTPUTPATTERN_H
