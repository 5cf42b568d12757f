// Namespaces of expanded entity content. The parser resolved the names in an
// entity's content once, in a tree of their own, where a prefix declared
// outside the entity finds nothing: such an element is left without a
// namespace and carries a placeholder declaration (no name) for the prefix it
// was written with, and a copy of it keeps that placeholder. Names resolve
// where the reference stands, so each copied element takes the declaration in
// scope at its new place. A prefixed attribute keeps its prefix only when the
// entity declares it: the parser drops it otherwise.
#include "XMLDomTree.h"

#include <utility>
#include <vector>

namespace xmldom::detail {
namespace {

// The prefix an element of entity content was written with.
const xmlChar* WrittenPrefix(const xmlNode* element) {
    if (element->ns != nullptr)
        return element->ns->prefix;
    for (const xmlNs* ns = element->nsDef; ns != nullptr; ns = ns->next)
        if (ns->href == nullptr)
            return ns->prefix;
    return nullptr;
}

// The declaration of `prefix` (null: the default) in scope at `element`; null
// for none, or for a default undeclared with xmlns="".
xmlNs* InScope(xmlDocPtr doc, xmlNode* element, const xmlChar* prefix) {
    xmlNs* ns = xmlSearchNs(doc, element, prefix);
    return ns != nullptr && !View(ns->href).empty() ? ns : nullptr;
}

void DropPlaceholderDeclarations(xmlNode* element) {
    for (xmlNs** link = &element->nsDef; *link != nullptr;) {
        xmlNs* ns = *link;
        if (ns->href != nullptr) {
            link = &ns->next;
            continue;
        }
        *link = ns->next;
        ns->next = nullptr;
        xmlFreeNs(ns);
    }
}

} // namespace

bool ResolveEntityNamespaces(xmlDocPtr doc, const xmlNode* original, xmlNode* copy) {
    std::vector<std::pair<const xmlNode*, xmlNode*>> pending;
    for (; original != nullptr && copy != nullptr; original = original->next, copy = copy->next)
        pending.emplace_back(original, copy);
    while (!pending.empty()) {
        auto [from, to] = pending.back();
        pending.pop_back();
        if (from->type != XML_ELEMENT_NODE || to->type != XML_ELEMENT_NODE)
            continue;
        DropPlaceholderDeclarations(to);
        const xmlChar* prefix = WrittenPrefix(from);
        to->ns = InScope(doc, to, prefix);
        if (prefix != nullptr && to->ns == nullptr)
            return false;
        const xmlAttr* fromAttribute = from->properties;
        for (xmlAttr* toAttribute = to->properties; fromAttribute && toAttribute;
             fromAttribute = fromAttribute->next, toAttribute = toAttribute->next) {
            if (fromAttribute->ns != nullptr && fromAttribute->ns->prefix != nullptr)
                toAttribute->ns = InScope(doc, to, fromAttribute->ns->prefix);
        }
        const xmlNode* fromChild = from->children;
        for (xmlNode* toChild = to->children; fromChild && toChild;
             fromChild = fromChild->next, toChild = toChild->next)
            pending.emplace_back(fromChild, toChild);
    }
    return true;
}

} // namespace xmldom::detail
