/*
 * Cuts a pattern once into literals and numbers, closing with a part that has no number even when
 * its literal is empty, then joins them around a record's digits to make its path.
 */
#include "OutputPattern.h"

#include <cctype>

namespace tessmark::cli {

OutputPattern::OutputPattern(const std::string& pattern) {
    Part current;
    for (std::size_t i = 0; i < pattern.size();) {
        if (pattern.compare(i, 3, "{n}") == 0) {
            parts_.push_back(std::move(current));
            current = Part{};
            i += 3;
            continue;
        }
        if (pattern.compare(i, 4, "{n:0") == 0) {
            std::size_t end = i + 4;
            while (end < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[end])))
                ++end;
            const std::size_t digits = end - (i + 4);
            // At most two digits reach stoi, so it cannot overflow. "{n:06}" gives width 6, while
            // "{n:0}" and "{n:021}" fail the checks and stay in the path as literal text.
            if (digits > 0 && digits <= 2 && end < pattern.size() && pattern[end] == '}') {
                const int width = std::stoi(pattern.substr(i + 4, digits));
                if (width <= 20) {
                    current.width = width;
                    parts_.push_back(std::move(current));
                    current = Part{};
                    i = end + 1;
                    continue;
                }
            }
        }
        current.literal += pattern[i++];
    }
    parts_.push_back(std::move(current));
}

std::string OutputPattern::PathFor(std::size_t number) const {
    const std::string digits = std::to_string(number);
    std::string path;
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        path += parts_[i].literal;
        if (i + 1 == parts_.size())
            break;
        const std::size_t width = static_cast<std::size_t>(parts_[i].width);
        // With width 6, 42 becomes 000042; a longer number is written whole, and the test keeps
        // the unsigned subtraction from wrapping.
        if (digits.size() < width)
            path.append(width - digits.size(), '0');
        path += digits;
    }
    return path;
}

} // namespace tessmark::cli
