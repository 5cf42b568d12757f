// The DOM's two string views of a node: `text` (its character data, joined the
// DOM's way for elements) and `xml` (its mark-up). The serialiser is our own,
// so that libxml2's process-wide output settings never matter.
#include "xmldom/libxml2/XMLDomTree.h"

namespace xmldom::detail {
namespace {

void TrimLeadingSpace(std::string& text) {
    std::size_t start = 0;
    while (start < text.size() && IsXmlSpace(static_cast<unsigned char>(text[start])))
        ++start;
    text.erase(0, start);
}

void TrimTrailingSpace(std::string& text) {
    while (!text.empty() && IsXmlSpace(static_cast<unsigned char>(text.back())))
        text.pop_back();
}

// Text that xml:space="preserve" does not cover is trimmed at the ends of an
// element's text; CDATA never is, and an empty CDATA section stops the trim.
bool Trimmable(const xmlNode* piece) {
    return piece->type == XML_TEXT_NODE && !InPreservedScope(piece);
}

std::string Trimmed(std::string text, const xmlNode* firstPiece, const xmlNode* lastPiece) {
    if (firstPiece != nullptr && Trimmable(firstPiece))
        TrimLeadingSpace(text);
    if (lastPiece != nullptr && Trimmable(lastPiece))
        TrimTrailingSpace(text);
    return text;
}

// The descendant text and CDATA of an element or document in document order.
// Where white space was dropped at load between two non-empty pieces, they
// are joined by one space.
std::string JoinedText(const DocTree& tree, const xmlNode* root) {
    std::string out;
    const xmlNode* firstPiece = nullptr;
    const xmlNode* lastPiece = nullptr;
    bool gapPending = false;
    const xmlNode* node = root->children;
    while (node != nullptr) {
        if (tree.HasGap(node, DocTree::GapBefore))
            gapPending = true;
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            std::string_view content = View(node->content);
            if (!content.empty()) {
                if (gapPending && !out.empty())
                    out += ' ';
                gapPending = false;
                out += content;
            }
            if (!content.empty() || node->type == XML_CDATA_SECTION_NODE) {
                if (firstPiece == nullptr)
                    firstPiece = node;
                lastPiece = node;
            }
        } else if (node->type == XML_ELEMENT_NODE) {
            if (node->children != nullptr) {
                node = node->children;
                continue;
            }
            if (tree.HasGap(node, DocTree::GapAtEnd))
                gapPending = true;
        }
        // Move on past `node`, closing the elements whose last child it was.
        while (node->next == nullptr) {
            node = node->parent;
            if (node == root || node == nullptr)
                return Trimmed(std::move(out), firstPiece, lastPiece);
            if (tree.HasGap(node, DocTree::GapAtEnd))
                gapPending = true;
        }
        node = node->next;
    }
    return Trimmed(std::move(out), firstPiece, lastPiece);
}

// Character data as mark-up: every line end (CR LF, a lone CR or a lone LF)
// written CR LF, as the platform's DOM writes them, and in text `&`, `<` and
// `>` escaped. Comments, CDATA sections and PIs are otherwise as they stand.
void AppendCharacterData(std::string& out, std::string_view data, bool escapeMarkup) {
    for (std::size_t at = 0; at < data.size(); ++at) {
        char c = data[at];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && at + 1 < data.size() && data[at + 1] == '\n')
                ++at;
            out += "\r\n";
        } else if (escapeMarkup && c == '&') {
            out += "&amp;";
        } else if (escapeMarkup && c == '<') {
            out += "&lt;";
        } else if (escapeMarkup && c == '>') {
            out += "&gt;";
        } else {
            out += c;
        }
    }
}

// An attribute value, escaped for double quotes. White space other than the space is
// kept as references, so that reading the mark-up again gives it back instead
// of normalising it away.
void AppendAttributeValue(std::string& out, std::string_view value) {
    for (char c : value) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\r':
            out += "&#13;";
            break;
        case '\n':
            out += "&#10;";
            break;
        case '\t':
            out += "&#9;";
            break;
        default:
            out += c;
            break;
        }
    }
}

void AppendAttribute(std::string& out, std::string_view name, std::string_view value) {
    out += name;
    out += "=\"";
    AppendAttributeValue(out, value);
    out += '"';
}

void AppendNamespaceDeclaration(std::string& out, const xmlNs* ns) {
    std::string name = "xmlns";
    if (ns->prefix != nullptr) {
        name += ':';
        name += View(ns->prefix);
    }
    AppendAttribute(out, name, View(ns->href));
}

// An element's namespace declarations and attributes, each after a space, in
// the order its start tag wrote them. libxml2 keeps the two in lists of their
// own, each in source order; what the parse recorded interleaves them.
void AppendAttributes(std::string& out, const DocTree& tree, const xmlNode* element) {
    const xmlNs* ns = element->nsDef;
    const xmlAttr* attribute = element->properties;
    auto appendDeclaration = [&] {
        out += ' ';
        AppendNamespaceDeclaration(out, ns);
        ns = ns->next;
    };
    auto appendAttribute = [&] {
        out += ' ';
        AppendAttribute(out, QualifiedName(reinterpret_cast<const xmlNode*>(attribute)),
                        AttributeValue(attribute));
        attribute = attribute->next;
    };
    if (const AttributeOrder* order = tree.AttributeOrderOf(element)) {
        for (bool declaration : *order) {
            if (declaration && ns != nullptr)
                appendDeclaration();
            else if (!declaration && attribute != nullptr)
                appendAttribute();
        }
    }
    while (ns != nullptr)
        appendDeclaration();
    while (attribute != nullptr)
        appendAttribute();
}

void AppendQuoted(std::string& out, std::string_view text) {
    char quote = text.find('"') == std::string_view::npos ? '"' : '\'';
    out += ' ';
    out += quote;
    out += text;
    out += quote;
}

// The declaration itself; the internal subset's declarations as libxml2
// writes them, each on its own line, the line ends CR LF as everywhere.
void AppendDocumentType(std::string& out, const xmlDtd* dtd) {
    std::string declaration = "<!DOCTYPE ";
    declaration += View(dtd->name);
    if (dtd->ExternalID != nullptr) {
        declaration += " PUBLIC";
        AppendQuoted(declaration, View(dtd->ExternalID));
        if (dtd->SystemID != nullptr)
            AppendQuoted(declaration, View(dtd->SystemID));
    } else if (dtd->SystemID != nullptr) {
        declaration += " SYSTEM";
        AppendQuoted(declaration, View(dtd->SystemID));
    }
    if (dtd->children != nullptr) {
        declaration += " [\n";
        std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer(xmlBufferCreate(),
                                                                    xmlBufferFree);
        if (!buffer)
            throw std::bad_alloc();
        for (xmlNode* child = dtd->children; child != nullptr; child = child->next) {
            if (xmlNodeDump(buffer.get(), dtd->doc, child, 0, 0) < 0)
                throw std::bad_alloc();
            declaration += View(xmlBufferContent(buffer.get()));
            xmlBufferEmpty(buffer.get());
        }
        declaration += ']';
    }
    declaration += '>';
    AppendCharacterData(out, declaration, false);
}

// Where white space was dropped at load: a line end, then one tab for each of
// the `level` elements around what follows, counted from the node written.
void AppendLineBreak(std::string& out, int level) {
    out += "\r\n";
    out.append(static_cast<std::size_t>(level), '\t');
}

// An element's end tag, after the white space dropped before it; `level` is
// the element's own.
void AppendEndTag(std::string& out, const DocTree& tree, const xmlNode* element, int level) {
    if (tree.HasGap(element, DocTree::GapAtEnd))
        AppendLineBreak(out, level);
    out += "</";
    out += QualifiedName(element);
    out += '>';
}

// Writes a node's start (or all of it, when it has no children to follow) at
// nesting `level`; true when its children come next. An element without
// children keeps the form it was written in.
bool AppendOpening(std::string& out, const DocTree& tree, const xmlNode* node, int level) {
    switch (node->type) {
    case XML_ELEMENT_NODE:
        out += '<';
        out += QualifiedName(node);
        AppendAttributes(out, tree, node);
        if (node->children != nullptr) {
            out += '>';
            return true;
        }
        if (!HasTagForm(node, TagForm::EndTag)) {
            out += "/>";
            return false;
        }
        out += '>';
        AppendEndTag(out, tree, node, level);
        return false;
    case XML_ATTRIBUTE_NODE:
        AppendAttribute(out, QualifiedName(node),
                        AttributeValue(reinterpret_cast<const xmlAttr*>(node)));
        return false;
    case XML_TEXT_NODE:
        AppendCharacterData(out, View(node->content), true);
        return false;
    case XML_CDATA_SECTION_NODE:
        out += "<![CDATA[";
        AppendCharacterData(out, View(node->content), false);
        out += "]]>";
        return false;
    case XML_COMMENT_NODE:
        out += "<!--";
        AppendCharacterData(out, View(node->content), false);
        out += "-->";
        return false;
    case XML_PI_NODE:
        out += "<?";
        out += View(node->name);
        if (!View(node->content).empty()) {
            out += ' ';
            AppendCharacterData(out, View(node->content), false);
        }
        out += "?>";
        return false;
    case XML_DOCUMENT_NODE:
        return node->children != nullptr;
    case XML_DTD_NODE:
        AppendDocumentType(out, reinterpret_cast<const xmlDtd*>(node));
        return false;
    default:
        return false;
    }
}

// The node and its descendants, without recursion. `open` counts the
// elements started and not yet ended: the nesting level of what comes next.
std::string Markup(const DocTree& tree, const xmlNode* root) {
    std::string out;
    int open = 0;
    const xmlNode* node = root;
    for (;;) {
        if (node != root && tree.HasGap(node, DocTree::GapBefore))
            AppendLineBreak(out, open);
        if (AppendOpening(out, tree, node, open)) {
            if (node->type == XML_ELEMENT_NODE)
                ++open;
            node = node->children;
            continue;
        }
        for (;;) {
            if (node == root)
                return out;
            if (node->next != nullptr) {
                node = node->next;
                break;
            }
            node = node->parent;
            if (node->type == XML_ELEMENT_NODE)
                AppendEndTag(out, tree, node, --open);
        }
    }
}

} // namespace

std::string QualifiedName(const xmlNode* node) {
    // Elements and attributes keep their namespace at the same place.
    const xmlNs* ns =
        node->type == XML_ATTRIBUTE_NODE ? reinterpret_cast<const xmlAttr*>(node)->ns : node->ns;
    std::string name;
    if (ns != nullptr && ns->prefix != nullptr) {
        name += View(ns->prefix);
        name += ':';
    }
    name += View(node->name);
    return name;
}

std::string AttributeValue(const xmlAttr* attribute) {
    std::string value;
    for (const xmlNode* child = attribute->children; child != nullptr; child = child->next)
        value += View(child->content);
    return value;
}

std::string NodeText(const DocTree& tree, NodeRef ref) {
    if (ref.namespaceDecl)
        return std::string(View(static_cast<const xmlNs*>(ref.ptr)->href));
    const auto* node = static_cast<const xmlNode*>(ref.ptr);
    switch (node->type) {
    case XML_ATTRIBUTE_NODE:
        return AttributeValue(reinterpret_cast<const xmlAttr*>(node));
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
        return std::string(View(node->content));
    case XML_ELEMENT_NODE:
    case XML_DOCUMENT_NODE:
        return JoinedText(tree, node);
    default:
        return std::string();
    }
}

std::string NodeMarkup(const DocTree& tree, NodeRef ref) {
    if (ref.namespaceDecl) {
        std::string out;
        AppendNamespaceDeclaration(out, static_cast<const xmlNs*>(ref.ptr));
        return out;
    }
    return Markup(tree, static_cast<const xmlNode*>(ref.ptr));
}

} // namespace xmldom::detail
