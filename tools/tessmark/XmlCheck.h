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
    /// The text is well-formed XML, but past one of the module parser's
    /// bounds (nesting, entity expansion, the work libxml2 may do).
    bool pastLimit = false;

    /// "NAME:LINE:COLUMN: cause" (without the parts the parser did not give).
    std::string At(const std::string& name) const;
};

/// Why the module refuses `utf8` as XML: the first error of its own parse
/// (no network, no external entities, the encoding declaration ignored, its
/// bounds on nesting, entity expansion and libxml2's work), or nothing when
/// the module takes it.
std::optional<XmlProblem> CheckWellFormed(std::string_view utf8);

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_XMLCHECK_H
