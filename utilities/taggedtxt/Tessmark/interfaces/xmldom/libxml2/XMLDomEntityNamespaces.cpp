// Namespaces of expanded entity content. The parser resolved the names in an
// entity's content once, in a tree of their own, where a prefix declared
// outside the entity finds nothing: such an element is left without a
// namespace and carries a placeholder declaration (no name) for the prefix it
// was written with, and a copy of it keeps that placeholder. Names resolve
// where the reference stands, so each copied element takes the declaration in
// scope at its new place. A prefixed attribute keeps its prefix only when the
// entity declares it: the parser drops it otherwise.
#include "xmldom/libxml2/XMLDomTree.h"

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

bool ResolveCopiedNamespaces(xmlDocPtr doc, const xmlNode* original, xmlNode* copy) {
    DropPlaceholderDeclarations(copy);
    const xmlChar* prefix = WrittenPrefix(original);
    copy->ns = InScope(doc, copy, prefix);
    if (prefix != nullptr && copy->ns == nullptr)
        return false;
    const xmlAttr* fromAttribute = original->properties;
    for (xmlAttr* toAttribute = copy->properties; fromAttribute && toAttribute;
         fromAttribute = fromAttribute->next, toAttribute = toAttribute->next) {
        if (fromAttribute->ns != nullptr && fromAttribute->ns->prefix != nullptr)
            toAttribute->ns = InScope(doc, copy, fromAttribute->ns->prefix);
    }
    return true;
}

} // namespace xmldom::detail
