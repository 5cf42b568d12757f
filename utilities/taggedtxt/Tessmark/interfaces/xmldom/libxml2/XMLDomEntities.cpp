// Entity expansion for the DOM adapter. The parser leaves references to
// internal entities as reference nodes (NOENT would expand them, but would
// also load external ones); the DOM shows their text where they stand, so each
// reference is replaced by a copy of its entity's content. References to
// external or undeclared entities expand to nothing: nothing outside the text
// is ever read.
#include "xmldom/libxml2/XMLDomTree.h"

#include <libxml/entities.h>
#include <libxml/parserInternals.h>

#include <climits>
#include <cstdlib>
#include <new>

namespace xmldom::detail {
namespace {

// The parser refuses deeper nesting itself; this guards the copies.
constexpr int kMaxEntityDepth = 40;

bool IsInternal(const xmlEntity* entity) {
    return entity != nullptr && (entity->etype == XML_INTERNAL_GENERAL_ENTITY ||
                                 entity->etype == XML_INTERNAL_PREDEFINED_ENTITY);
}

// The node after `node` in document order, not descending into it and not
// leaving the subtree of `root` (null past its end).
xmlNode* NextOutside(xmlNode* node, const xmlNode* root) {
    while (node != nullptr && node != root) {
        if (node->next != nullptr)
            return node->next;
        node = node->parent;
    }
    return nullptr;
}

// What copying the sibling list from `first` (with descendants) costs.
std::size_t ListCost(xmlNode* first) {
    const xmlNode* boundary = first->parent;
    std::size_t cost = 0;
    for (xmlNode* node = first; node != nullptr;) {
        cost += kExpandedNodeCost + View(node->content).size();
        if (node->type == XML_ELEMENT_NODE) {
            for (const xmlAttr* attribute = node->properties; attribute != nullptr;
                 attribute = attribute->next)
                cost += kExpandedNodeCost + AttributeValue(attribute).size();
            if (node->children != nullptr) {
                node = node->children;
                continue;
            }
        }
        node = NextOutside(node, boundary);
    }
    return cost;
}

class EntityExpander {
public:
    EntityExpander(DocTree& tree, std::size_t budget, std::size_t& namespaceLookups)
        : tree(tree), doc(tree.doc), remaining(budget), namespaceLookups(namespaceLookups) {}

    // Expands every reference below `root` (an element or the document).
    bool ExpandBelow(xmlNode* root, int depth) {
        xmlNode* node = root->children;
        while (node != nullptr) {
            if (node->type == XML_ENTITY_REF_NODE) {
                xmlNode* after = NextOutside(node, root);
                if (!Replace(node, depth))
                    return false;
                node = after;
                continue;
            }
            if (node->type == XML_ELEMENT_NODE) {
                if (!ExpandAttributes(node, depth) || !DecodeNamespaceNames(node, depth))
                    return false;
                if (node->children != nullptr) {
                    node = node->children;
                    continue;
                }
            }
            node = NextOutside(node, root);
        }
        return true;
    }

    LoadProblem TakeProblem() { return std::move(problem); }

private:
    const xmlEntity* EntityOf(const xmlNode* reference) const {
        return xmlGetDocEntity(doc, reference->name);
    }

    // Each reason but an undeclared prefix is one of the expansion's bounds.
    bool Fail(const char* reason, bool pastLimit = true) {
        problem.cause = reason;
        problem.pastLimit = pastLimit;
        return false;
    }

    bool Charge(std::size_t cost) {
        if (cost > remaining)
            return Fail("Entity expansion exceeds the document's limit");
        remaining -= cost;
        return true;
    }

    // A fresh copy of the entity's content, or null when it has none.
    xmlNode* CopyContent(const xmlEntity* entity) {
        if (!IsInternal(entity))
            return nullptr;
        xmlNode* copy = nullptr;
        if (entity->children != nullptr) {
            copy = xmlDocCopyNodeList(doc, entity->children);
        } else if (!View(entity->content).empty()) {
            copy = xmlNewDocText(doc, entity->content);
        } else {
            return nullptr;
        }
        if (copy == nullptr)
            throw std::bad_alloc();
        return copy;
    }

    // Replaces `reference` by its entity's content, expanded in turn.
    bool Replace(xmlNode* reference, int depth) {
        if (depth >= kMaxEntityDepth)
            return Fail("Entity references nest too deeply");
        const xmlEntity* entity = EntityOf(reference);
        if (IsInternal(entity)) {
            std::size_t cost = entity->children != nullptr
                                   ? ListCost(entity->children)
                                   : kExpandedNodeCost + View(entity->content).size();
            if (!Charge(cost))
                return false;
        }
        xmlNode* first = CopyContent(entity);
        xmlNode* last = Splice(first, reference);
        xmlUnlinkNode(reference);
        xmlFreeNode(reference);
        switch (first != nullptr && entity->children != nullptr
                    ? FitToPlace(entity->children, first)
                    : CopiedNamespaces::Resolved) {
        case CopiedNamespaces::Resolved:
            break;
        case CopiedNamespaces::UndeclaredPrefix:
            return Fail("Namespace prefix of entity content is not defined", false);
        case CopiedNamespaces::PastLookupLimit:
            return Fail("Namespace declarations in scope exceed the document's limit");
        }

        for (xmlNode* node = first; node != nullptr;) {
            xmlNode* next = node == last ? nullptr : node->next;
            if (node->type == XML_ENTITY_REF_NODE) {
                if (!Replace(node, depth + 1))
                    return false;
            } else if (node->type == XML_ELEMENT_NODE) {
                if (!ExpandAttributes(node, depth + 1) || !DecodeNamespaceNames(node, depth + 1) ||
                    !ExpandBelow(node, depth + 1))
                    return false;
            }
            node = next;
        }
        return true;
    }

    // Gives the elements of a fresh copy of entity content the tag forms of
    // the elements they copy and the namespaces in scope where they now stand.
    CopiedNamespaces FitToPlace(const xmlNode* original, xmlNode* copy) {
        CopiedNamespaces outcome = CopiedNamespaces::Resolved;
        ForEachCopiedElement(original, copy, [&](const xmlNode* from, xmlNode* to) {
            tree.CopyTagForm(from, to);
            outcome = ResolveCopiedNamespaces(doc, from, to, namespaceLookups);
            return outcome == CopiedNamespaces::Resolved;
        });
        return outcome;
    }

    // Links the detached list from `first` in before `before`; the last node.
    static xmlNode* Splice(xmlNode* first, xmlNode* before) {
        if (first == nullptr)
            return nullptr;
        xmlNode* parent = before->parent;
        xmlNode* last = first;
        for (xmlNode* node = first; node != nullptr; node = node->next) {
            node->parent = parent;
            last = node;
        }
        first->prev = before->prev;
        if (before->prev != nullptr)
            before->prev->next = first;
        else if (parent != nullptr)
            parent->children = first;
        last->next = before;
        before->prev = last;
        return last;
    }

    // Attribute values hold references as reference nodes too; the value
    // becomes one text node.
    bool ExpandAttributes(xmlNode* element, int depth) {
        for (xmlAttr* attribute = element->properties; attribute != nullptr;
             attribute = attribute->next) {
            bool hasReference = false;
            for (const xmlNode* child = attribute->children; child != nullptr; child = child->next)
                hasReference = hasReference || child->type == XML_ENTITY_REF_NODE;
            if (!hasReference)
                continue;
            std::string value;
            for (const xmlNode* child = attribute->children; child != nullptr;
                 child = child->next) {
                if (child->type != XML_ENTITY_REF_NODE)
                    value += View(child->content);
                else if (!AppendAttributeText(EntityOf(child), depth + 1, value))
                    return false;
            }
            if (value.size() > static_cast<std::size_t>(INT_MAX))
                return Fail("Entity expansion exceeds the document's limit");
            xmlNode* text = nullptr;
            if (!value.empty()) {
                text = xmlNewDocTextLen(doc, reinterpret_cast<const xmlChar*>(value.data()),
                                        static_cast<int>(value.size()));
                if (text == nullptr)
                    throw std::bad_alloc();
                text->parent = reinterpret_cast<xmlNode*>(attribute);
            }
            xmlFreeNodeList(attribute->children);
            attribute->children = text;
            attribute->last = text;
        }
        return true;
    }

    // Without entity substitution the parser hands a namespace declaration's
    // value over still encoded ("&#38;" for an ampersand, "&name;" for an
    // entity), as it does for attribute values it reparses later.
    bool DecodeNamespaceNames(xmlNode* element, int depth) {
        for (xmlNs* ns = element->nsDef; ns != nullptr; ns = ns->next) {
            std::string_view raw = View(ns->href);
            if (raw.find('&') == std::string_view::npos)
                continue;
            std::string value;
            if (!DecodeRawValue(raw, depth, value))
                return false;
            xmlChar* decoded = xmlStrndup(reinterpret_cast<const xmlChar*>(value.data()),
                                          static_cast<int>(value.size()));
            if (decoded == nullptr)
                throw std::bad_alloc();
            xmlFree(const_cast<xmlChar*>(ns->href));
            ns->href = decoded;
        }
        return true;
    }

    bool DecodeRawValue(std::string_view raw, int depth, std::string& out) {
        for (std::size_t at = 0; at < raw.size();) {
            std::size_t end = raw[at] == '&' ? raw.find(';', at) : std::string_view::npos;
            if (end == std::string_view::npos) {
                out += raw[at++];
                continue;
            }
            std::string name(raw.substr(at + 1, end - at - 1));
            at = end + 1;
            if (name.empty() || name[0] != '#') {
                const xmlEntity* entity =
                    xmlGetDocEntity(doc, reinterpret_cast<const xmlChar*>(name.c_str()));
                if (!AppendAttributeText(entity, depth + 1, out))
                    return false;
                continue;
            }
            bool hex = name.size() > 1 && name[1] == 'x';
            unsigned long code = std::strtoul(name.c_str() + (hex ? 2 : 1), nullptr, hex ? 16 : 10);
            xmlChar bytes[8] = {};
            int length = code > 0 && code <= 0x10FFFF
                             ? xmlCopyCharMultiByte(bytes, static_cast<int>(code))
                             : 0;
            out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
        }
        return true;
    }

    // An entity's text in an attribute value: its white space becomes spaces,
    // as attribute-value normalisation does with replacement text.
    bool AppendAttributeText(const xmlEntity* entity, int depth, std::string& out) {
        if (depth >= kMaxEntityDepth)
            return Fail("Entity references nest too deeply");
        if (!IsInternal(entity))
            return true;
        auto append = [&](std::string_view text) {
            if (!Charge(text.size()))
                return false;
            for (char c : text)
                out += IsXmlSpace(static_cast<unsigned char>(c)) ? ' ' : c;
            return true;
        };
        if (entity->children == nullptr)
            return append(View(entity->content));
        for (const xmlNode* node = entity->children; node != nullptr; node = node->next) {
            bool ok = node->type == XML_ENTITY_REF_NODE
                          ? AppendAttributeText(EntityOf(node), depth + 1, out)
                          : append(View(node->content));
            if (!ok)
                return false;
        }
        return true;
    }

    DocTree& tree;
    xmlDocPtr doc;
    std::size_t remaining;
    std::size_t& namespaceLookups;
    LoadProblem problem;
};

} // namespace

bool ExpandEntityReferences(DocTree& tree, std::size_t budget, std::size_t& namespaceLookups,
                            LoadProblem& problem) {
    EntityExpander expander(tree, budget, namespaceLookups);
    if (expander.ExpandBelow(reinterpret_cast<xmlNode*>(tree.doc), 0))
        return true;
    problem = expander.TakeProblem();
    return false;
}

} // namespace xmldom::detail
