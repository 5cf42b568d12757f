/*
 * Parses, walks and queries documents with plain libxml2 calls. Parse returns a holder that owns
 * the tree, null when libxml2 yields no document; Walk and SelectFirstMatch only borrow trees, so
 * the holders must outlive those calls.
 */
#include "Libxml2Baseline.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <cstring>

namespace bench {

namespace {

// Loops over siblings and recurses into children, so the stack grows with nesting, not with width.
// "<r>ab<e>c</e></r>" counts 2 elements and 3 bytes. Comments have content too and are counted as
// text.
void WalkNode(const xmlNode* node, WalkCounts& counts) {
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE) {
            ++counts.elements;
            WalkNode(node->children, counts);
        } else if (node->content) {
            counts.textBytes += static_cast<std::int64_t>(
                std::strlen(reinterpret_cast<const char*>(node->content)));
        }
    }
}

struct XPathContextFree {
    void operator()(xmlXPathContext* context) const { xmlXPathFreeContext(context); }
};
struct XPathObjectFree {
    void operator()(xmlXPathObject* object) const { xmlXPathFreeObject(object); }
};

} // namespace

XmlDocHolder Parse(const std::string& utf8) {
    return XmlDocHolder(xmlReadMemory(utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr,
                                      XML_PARSE_NONET | XML_PARSE_IGNORE_ENC));
}

WalkCounts Walk(const xmlDoc& doc) {
    WalkCounts counts;
    WalkNode(xmlDocGetRootElement(&doc), counts);
    return counts;
}

std::int64_t SelectFirstMatch(const std::vector<XmlDocHolder>& docs, const std::string& xpath) {
    const auto* expression = reinterpret_cast<const xmlChar*>(xpath.c_str());
    for (const XmlDocHolder& doc : docs) {
        std::unique_ptr<xmlXPathContext, XPathContextFree> context(xmlXPathNewContext(doc.get()));
        if (!context)
            continue;
        // Makes a relative path start at the root element instead of the document node.
        context->node = xmlDocGetRootElement(doc.get());
        std::unique_ptr<xmlXPathObject, XPathObjectFree> result(
            xmlXPathEvalExpression(expression, context.get()));
        // An expression that fails or yields a number or string is treated like an empty
        // selection: the next document is tried.
        if (!result || result->type != XPATH_NODESET || !result->nodesetval ||
            result->nodesetval->nodeNr == 0)
            continue;
        std::int64_t bytes = 0;
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
            // Returns a newly allocated copy, which has to be released with xmlFree for each node.
            xmlChar* text = xmlNodeGetContent(result->nodesetval->nodeTab[i]);
            if (text)
                bytes += static_cast<std::int64_t>(std::strlen(reinterpret_cast<char*>(text)));
            xmlFree(text);
        }
        return bytes;
    }
    return 0;
}

} // namespace bench
