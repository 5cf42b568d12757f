/*
 * Prefixes a problem's cause with its position; a column is written only after a known line.
 */
#include "XmlCheck.h"

namespace tessmark::cli {

std::string XmlProblem::At(const std::string& name) const {
    std::string text = name;
    if (line > 0) {
        text += ":" + std::to_string(line);
        if (column > 0)
            text += ":" + std::to_string(column);
    }
    return text + ": " + cause;
}

} // namespace tessmark::cli
