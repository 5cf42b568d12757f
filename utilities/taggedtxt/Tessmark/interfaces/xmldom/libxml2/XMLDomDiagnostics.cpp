/*
 * Runs the adapter's own parse and selection for a host and boils each result down to a problem,
 * an owned tree or an outcome. Both loads parse afresh, so checking a text and then loading it
 * parses it twice. A selection reports its failures in the returned value.
 */
#include "xmldom/libxml2/XMLDomDiagnostics.h"

#include "xmldom/libxml2/XMLDomTree.h"

#include <new>
#include <utility>
#include <vector>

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

SelectionCheck CheckSelection(xmlDocPtr doc, std::string_view utf8Expression, XPathBudget& budget) {
    SelectionCheck check;
    xmlNode* root = doc != nullptr ? xmlDocGetRootElement(doc) : nullptr;
    // A null document or one without a root counts as Nothing, with no failure text and the budget
    // untouched.
    if (root == nullptr)
        return check;
    // The tree stays the caller's: the selection borrows it.
    DocTree tree(doc);
    // Declared after the tree, so destroyed before it, on a normal return or an exception:
    // DocTree's destructor then finds a null doc, and the caller's document stays the caller's.
    struct GiveBack {
        DocTree& tree;
        ~GiveBack() { tree.doc = nullptr; }
    } giveBack{tree};
    try {
        const std::vector<NodeRef> nodes =
            detail::SelectNodes(tree, NodeRef{root, false}, utf8Expression, &budget);
        check.outcome =
            nodes.empty() ? SelectionCheck::Outcome::Nothing : SelectionCheck::Outcome::Selected;
    } catch (const ComError& error) {
        check.outcome = SelectionCheck::Outcome::Failed;
        check.failure = error.description();
    } catch (const std::bad_alloc&) {
        check.outcome = SelectionCheck::Outcome::Failed;
        check.failure = "Memory allocation error";
    }
    return check;
}

} // namespace xmldom
