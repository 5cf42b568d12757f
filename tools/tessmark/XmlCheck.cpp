// The check goes through the module's own parse (its DOM adapter, linked in
// here): the same settings, and the same bounds on libxml2's work, so that a
// text the module refuses in a fraction of a second is explained as quickly,
// and for the reason the module had.
#include "XmlCheck.h"

#include "xmldom/libxml2/XMLDomDiagnostics.h"

#include <climits>
#include <new>
#include <utility>

namespace tessmark::cli {

std::optional<XmlProblem> CheckWellFormed(std::string_view utf8) {
    if (utf8.empty())
        return XmlProblem{0, 0, "the text is empty"};
    if (utf8.size() > static_cast<std::size_t>(INT_MAX))
        return XmlProblem{0, 0, "the text is too large"};
    std::optional<xmldom::LoadProblem> refused;
    try {
        refused = xmldom::CheckDocumentText(utf8);
    } catch (const std::bad_alloc&) {
        return XmlProblem{0, 0, "out of memory"};
    }
    if (!refused)
        return std::nullopt;
    return XmlProblem{refused->line, refused->column, std::move(refused->cause),
                      refused->pastLimit};
}

} // namespace tessmark::cli
