#include "xmldom/libxml2/XMLDomDiagnostics.h"

#include "xmldom/libxml2/XMLDomTree.h"

#include <utility>

namespace xmldom {

std::optional<LoadProblem> CheckDocumentText(std::string_view utf8) {
    detail::ParseResult result = detail::ParseDocument(utf8);
    if (result.tree)
        return std::nullopt;
    return std::move(result.problem);
}

LoadedDocument LoadDocumentTree(std::string_view utf8) {
    detail::ParseResult result = detail::ParseDocument(utf8);
    if (!result.tree)
        return nullptr;
    // The tree is the parse's alone: nothing else shares it yet.
    return LoadedDocument(std::exchange(result.tree->doc, nullptr));
}

} // namespace xmldom
