// Namespaces of expanded entity content. The parser resolved the names in an
// entity's content once, in a tree of their own, where a prefix declared
// outside the entity finds nothing: such an element is left without a
// namespace and carries a placeholder declaration (no name) for the prefix it
// was written with, and a copy of it keeps that placeholder. Names resolve
// where the reference stands, so each copied element takes the declaration in
// scope at its new place. A prefixed attribute keeps its prefix only when the
// entity declares it: the parser drops it otherwise. Each search walks the
// declarations from the element outwards, and is charged what it looked at,
// so that copies placed under many declarations cannot cost more than the
// parse allows.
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

// Whether `ns` declares `prefix` (null: the default), as xmlSearchNs takes
// it: placeholders (no name) declare nothing.
bool Declares(const xmlNs* ns, const xmlChar* prefix) {
    if (ns->href == nullptr)
        return false;
    return prefix == nullptr ? ns->prefix == nullptr
                             : ns->prefix != nullptr && xmlStrEqual(ns->prefix, prefix);
}

// Finds the declaration of `prefix` in scope at an element as xmlSearchNs
// does, counting the declarations it looks at.
class ScopeSearch {
public:
    ScopeSearch(xmlDocPtr doc, std::size_t& lookups) : doc(doc), lookups(lookups) {}

    // `found` is null for none, or for a default undeclared with xmlns="";
    // false when the search would look at more declarations than are left.
    bool Find(xmlNode* element, const xmlChar* prefix, xmlNs*& found) {
        found = nullptr;
        if (prefix != nullptr && xmlStrEqual(prefix, reinterpret_cast<const xmlChar*>("xml"))) {
            found = xmlSearchNs(doc, element, prefix);
            return true;
        }
        for (xmlNode* node = element; node != nullptr && found == nullptr; node = node->parent) {
            if (node->type == XML_ENTITY_REF_NODE || node->type == XML_ENTITY_NODE ||
                node->type == XML_ENTITY_DECL)
                break;
            if (node->type != XML_ELEMENT_NODE)
                continue;
            for (xmlNs* ns = node->nsDef; ns != nullptr && found == nullptr; ns = ns->next) {
                if (lookups == 0)
                    return false;
                --lookups;
                found = Declares(ns, prefix) ? ns : nullptr;
            }
            if (found == nullptr && node != element && node->ns != nullptr &&
                Declares(node->ns, prefix))
                found = node->ns;
        }
        if (found != nullptr && View(found->href).empty())
            found = nullptr;
        return true;
    }

private:
    xmlDocPtr doc;
    std::size_t& lookups;
};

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

CopiedNamespaces ResolveCopiedNamespaces(xmlDocPtr doc, const xmlNode* original, xmlNode* copy,
                                         std::size_t& lookups) {
    DropPlaceholderDeclarations(copy);
    ScopeSearch search(doc, lookups);
    const xmlChar* prefix = WrittenPrefix(original);
    if (!search.Find(copy, prefix, copy->ns))
        return CopiedNamespaces::PastLookupLimit;
    if (prefix != nullptr && copy->ns == nullptr)
        return CopiedNamespaces::UndeclaredPrefix;
    const xmlAttr* fromAttribute = original->properties;
    for (xmlAttr* toAttribute = copy->properties; fromAttribute && toAttribute;
         fromAttribute = fromAttribute->next, toAttribute = toAttribute->next) {
        if (fromAttribute->ns != nullptr && fromAttribute->ns->prefix != nullptr &&
            !search.Find(copy, fromAttribute->ns->prefix, toAttribute->ns))
            return CopiedNamespaces::PastLookupLimit;
    }
    return CopiedNamespaces::Resolved;
}

} // namespace xmldom::detail
