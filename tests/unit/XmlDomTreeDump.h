// A field-by-field account of a parsed tree, so that two parses of the same
// text can be compared: the document's fields, every node's type, name (and
// whether it is libxml2's shared constant), content, line, tag form, gaps and
// links, namespace declarations and which declaration each name refers to.
#ifndef TESSMARK_TESTS_UNIT_XMLDOMTREEDUMP_H
#define TESSMARK_TESTS_UNIT_XMLDOMTREEDUMP_H

#include "xmldom/libxml2/XMLDomTree.h"

#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <map>
#include <string>
#include <string_view>

namespace xmldom::testing {

// Writes a DocTree out as indented text, so that two trees can be compared as strings. The call
// operator writes the document's own line, then Children and Node call each other down through the
// elements, with an element's attributes placed between its own line and its children. They all
// append to one string and share one table that numbers namespace declarations as they are met, so
// the order of the walk is part of the result. A wrong link does not stop the walk; it adds a
// "bad-" word to the text at that place.
class TreeDump {
public:
    // Only a reference is kept, so the tree has to outlive this object.
    explicit TreeDump(const DocTree& tree) : tree_(tree) {}

    std::string operator()() {
        const xmlDoc* doc = tree_.doc;
        // Pointers that would differ from one parse to the next are reduced to yes or no; only
        // values that can be compared are written in full.
        out_ = "doc type=" + std::to_string(doc->type) + " version=" + Text(doc->version) +
               " encoding=" + Text(doc->encoding) +
               " standalone=" + std::to_string(doc->standalone) +
               " compression=" + std::to_string(doc->compression) +
               " charset=" + std::to_string(doc->charset) +
               " properties=" + std::to_string(doc->properties) +
               " parseFlags=" + std::to_string(doc->parseFlags) +
               " name=" + Text(reinterpret_cast<const xmlChar*>(doc->name)) +
               " URL=" + Text(doc->URL) + " dict=" + (doc->dict ? "yes" : "no") +
               " intSubset=" + (doc->intSubset ? "yes" : "no") +
               " extSubset=" + (doc->extSubset ? "yes" : "no") +
               " ids=" + (doc->ids ? "yes" : "no") + " refs=" + (doc->refs ? "yes" : "no") +
               " attributeOrders=" + std::to_string(tree_.attributeOrders.size()) +
               " gaps=" + std::to_string(tree_.gaps.size()) + "\n";
        // This runs before the walk, so a declaration held here takes ns#0 and the elements' own
        // declarations number on from it.
        if (doc->oldNs != nullptr)
            out_ += " oldNs " + Namespace(doc->oldNs) + "\n";
        // In libxml2 a document begins with the same fields as a node, which is what lets Children
        // read its child list through this cast. Depth 1 sets the top-level nodes two spaces in
        // from the document's line.
        Children(reinterpret_cast<const xmlNode*>(doc), 1);
        return out_;
    }

private:
    // A null pointer gives the bare word null and an empty string gives a pair of quotes, so the
    // two stay distinct in the dump.
    static std::string Text(const xmlChar* text) {
        return text ? "\"" + std::string(detail::View(text)) + "\"" : std::string("null");
    }

    // Declarations are numbered as first met, so that two trees compare by
    // which declaration each name uses rather than by address.
    std::string Namespace(const xmlNs* ns) {
        if (ns == nullptr)
            return "ns=none";
        // The size is taken before the insertion, so the first declaration gets 0, the next 1, and
        // one met again keeps its number with added false. The key is the address: two
        // declarations with equal prefix and href still get different numbers.
        auto [found, added] = numbers_.try_emplace(ns, numbers_.size());
        std::string text = "ns#" + std::to_string(found->second);
        // The details go out only at the first meeting; later uses of the same declaration are
        // just, say, ns#0.
        if (added)
            text += "(type=" + std::to_string(ns->type) + " prefix=" + Text(ns->prefix) +
                    " href=" + Text(ns->href) + " context=" + (ns->context ? "yes" : "no") + ")";
        return text;
    }

    static std::string NameKind(const xmlNode* node) {
        // Addresses are compared, not characters, so a node whose name is a separate copy of the
        // word "text" is reported as owned.
        if (node->name == xmlStringText)
            return "text-constant";
        if (node->name == xmlStringTextNoenc)
            return "noenc-constant";
        if (node->name == xmlStringComment)
            return "comment-constant";
        return node->name ? "owned" : "null";
    }

    // Checks the links of the list from `first` under `parent`.
    std::string Links(const xmlNode* parent, const xmlNode* first, const xmlNode* last) {
        std::string problems;
        const xmlNode* previous = nullptr;
        // The walk trusts next alone and tests the other links against it. An empty result means
        // the list is consistent.
        for (const xmlNode* node = first; node != nullptr; node = node->next) {
            if (node->parent != parent)
                problems += " bad-parent";
            if (node->prev != previous)
                problems += " bad-prev";
            if (node->doc != tree_.doc)
                problems += " bad-doc";
            previous = node;
        }
        // For an empty list previous is still null, so last has to be null as well. For a list of
        // two whose last points at the first, this adds bad-last.
        if (previous != last)
            problems += " bad-last";
        return problems;
    }

    void Node(const xmlNode* node, int depth) {
        out_ += std::string(static_cast<std::size_t>(depth) * 2, ' ');
        out_ += "type=" + std::to_string(node->type) + " name=" + Text(node->name) + "(" +
                NameKind(node) + ") line=" + std::to_string(node->line) +
                " extra=" + std::to_string(node->extra) + " psvi=" + (node->psvi ? "yes" : "no") +
                " private=" + (node->_private ? "yes" : "no");
        // Elements are left out here because their attributes are listed one by one below and
        // their content is mentioned only if it is set.
        if (node->type != XML_ELEMENT_NODE)
            out_ += " content=" + Text(node->content) +
                    " properties=" + (node->properties ? "yes" : "no");
        if (tree_.HasGap(node, DocTree::GapBefore))
            out_ += " gap-before";
        if (tree_.HasGap(node, DocTree::GapAtEnd))
            out_ += " gap-at-end";
        if (node->type == XML_ELEMENT_NODE) {
            // Own declarations come before the element's name is resolved, so an element that uses
            // a namespace it declares itself shows the details under nsDef and then only the
            // number.
            for (const xmlNs* ns = node->nsDef; ns != nullptr; ns = ns->next)
                out_ += " nsDef " + Namespace(ns);
            out_ += " " + Namespace(node->ns);
            out_ += node->content ? " content-set" : "";
        }
        out_ += "\n";
        if (node->type == XML_ELEMENT_NODE) {
            const xmlNode* previous = nullptr;
            for (const xmlAttr* attribute = node->properties; attribute != nullptr;
                 attribute = attribute->next) {
                // One extra space sets attributes apart from child nodes: for an element at depth
                // 2 its attributes start at column 4 + 1 = 5, their value nodes at 8 and its child
                // nodes at 6.
                out_ += std::string(static_cast<std::size_t>(depth) * 2 + 1, ' ');
                out_ += "attribute type=" + std::to_string(attribute->type) +
                        " name=" + Text(attribute->name) + " " + Namespace(attribute->ns) +
                        " atype=" + std::to_string(attribute->atype) +
                        " psvi=" + (attribute->psvi ? "yes" : "no");
                if (attribute->parent != node)
                    out_ += " bad-parent";
                if (reinterpret_cast<const xmlNode*>(attribute->prev) != previous)
                    out_ += " bad-prev";
                if (attribute->doc != tree_.doc)
                    out_ += " bad-doc";
                // An attribute's value is itself a list of nodes whose parent is the attribute, so
                // it gets the same link check as an element's children.
                out_ += Links(reinterpret_cast<const xmlNode*>(attribute), attribute->children,
                              attribute->last);
                out_ += "\n";
                for (const xmlNode* child = attribute->children; child; child = child->next)
                    Node(child, depth + 2);
                previous = reinterpret_cast<const xmlNode*>(attribute);
            }
            Children(node, depth + 1);
        }
    }

    void Children(const xmlNode* parent, int depth) {
        // The check comes before any child is written, and a consistent list adds no line, so a
        // "links:" line in a dump always marks a fault in the tree.
        const std::string links = Links(parent, parent->children, parent->last);
        if (!links.empty())
            out_ += std::string(static_cast<std::size_t>(depth) * 2, ' ') + "links:" + links + "\n";
        for (const xmlNode* child = parent->children; child != nullptr; child = child->next)
            Node(child, depth);
    }

    const DocTree& tree_;
    // Used for lookup only and never iterated, so the address order of its keys cannot reach the
    // output.
    std::map<const xmlNs*, std::size_t> numbers_;
    std::string out_;
};

/// The account of `tree`.
inline std::string DumpTree(const DocTree& tree) {
    // A fresh TreeDump starts with an empty number table, so every account counts from ns#0 and
    // holds the details of each declaration it mentions.
    return TreeDump(tree)();
}

} // namespace xmldom::testing

#endif // TESSMARK_TESTS_UNIT_XMLDOMTREEDUMP_H
