// The command's own well-formedness check, to say why the module refused a
// text: the module itself reports nothing on its interface.
#ifndef TESSMARK_TOOLS_TESSMARK_XMLCHECK_H
#define TESSMARK_TOOLS_TESSMARK_XMLCHECK_H

#include <optional>
#include <string>
#include <string_view>

namespace tessmark::cli {

struct XmlProblem {
    int line = 0;   // 1-based; 0 when the parser gave none
    int column = 0; // 1-based; 0 when the parser gave none
    std::string cause;

    /// "NAME:LINE:COLUMN: cause" (without the parts the parser did not give).
    std::string At(const std::string& name) const;
};

/// The first error of parsing `utf8` as the module does (no network, no
/// external entities, the encoding declaration ignored), or nothing when it
/// is well-formed.
std::optional<XmlProblem> CheckWellFormed(std::string_view utf8);

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_XMLCHECK_H
