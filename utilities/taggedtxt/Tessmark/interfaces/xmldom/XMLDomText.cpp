// The DOM's two string views of a node: `text` (its character data, joined the
// DOM's way for elements) and `xml` (its mark-up). The serialiser is our own,
// so that libxml2's process-wide output settings never matter.
#include "XMLDomTree.h"

namespace xmldom::detail {
namespace {

// The leading spaces are counted first and removed with one erase, so the remaining text moves
// only once. Text that is all white space ends up empty.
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
// element's text; CDATA never is.
bool Trimmable(const xmlNode* piece) {
    return piece->type == XML_TEXT_NODE && !InPreservedScope(piece);
}

// The first piece alone decides whether the front is trimmed, and the last piece whether the end
// is. Outside a preserved scope, text " a " followed by CDATA " b " joins to " a  b " and comes
// back as "a  b ". Both pieces are null when no character data was found.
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
    // The tree is walked with parent and sibling links instead of recursion, so deep nesting does
    // not use up the call stack. A gap is only noted when met; the space is written once a later
    // non-empty piece turns up.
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
                // Several gaps in a row still give one space, and a gap before the first piece or
                // after the last gives none. With the blank dropped between b and c, <a><b>x</b>
                // <c>y</c></a> gives "x y".
                if (gapPending && firstPiece != nullptr)
                    out += ' ';
                gapPending = false;
                out += content;
                if (firstPiece == nullptr)
                    firstPiece = node;
                lastPiece = node;
            }
        } else if (node->type == XML_ELEMENT_NODE) {
            if (node->children != nullptr) {
                node = node->children;
                continue;
            }
            // An element without children is never climbed out of, so its end gap has to be
            // checked here; the loop below checks only the parents it closes.
            if (tree.HasGap(node, DocTree::GapAtEnd))
                gapPending = true;
        }
        // Move on past `node`, closing the elements whose last child it was.
        while (node->next == nullptr) {
            node = node->parent;
            // Stopping at the root before its own gap is looked at keeps the walk from straying
            // into the root's siblings. A gap at the very end of the root would add nothing, since
            // no piece follows it.
            if (node == root || node == nullptr)
                return Trimmed(std::move(out), firstPiece, lastPiece);
            if (tree.HasGap(node, DocTree::GapAtEnd))
                gapPending = true;
        }
        node = node->next;
    }
    // Reached only when the root has no children, so the result is empty.
    return Trimmed(std::move(out), firstPiece, lastPiece);
}

void AppendEscaped(std::string& out, std::string_view text, bool attribute) {
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            // Text escapes '>' because "]]>" may not stand literally in character data; attribute
            // values have no such rule.
            attribute ? out += '>' : out += "&gt;";
            break;
        case '"':
            // AppendAttribute always delimits with double quotes, so only that quote needs
            // escaping in a value, and an apostrophe can stay as it is.
            attribute ? out += "&quot;" : out += '"';
            break;
        // Kept as references so that reading the mark-up again gives them
        // back instead of normalising them away.
        case '\r':
            // Escaped in text as well as in attributes, because a parser turns a literal carriage
            // return into a line feed.
            out += "&#13;";
            break;
        case '\n':
            // A literal line feed or tab in an attribute would be read back as a space, whereas in
            // text both survive unescaped.
            attribute ? out += "&#10;" : out += '\n';
            break;
        case '\t':
            attribute ? out += "&#9;" : out += '\t';
            break;
        default:
            out += c;
            break;
        }
    }
}

// The value must arrive unescaped, or its ampersands would be escaped twice. The name is written
// as given.
void AppendAttribute(std::string& out, std::string_view name, std::string_view value) {
    out += name;
    out += "=\"";
    AppendEscaped(out, value, true);
    out += '"';
}

// A null prefix gives xmlns="...", and prefix p gives xmlns:p="...". The URI goes through the
// attribute escaping, so an '&' in it stays well formed.
void AppendNamespaceDeclaration(std::string& out, const xmlNs* ns) {
    std::string name = "xmlns";
    if (ns->prefix != nullptr) {
        name += ':';
        name += View(ns->prefix);
    }
    AppendAttribute(out, name, View(ns->href));
}

void AppendQuoted(std::string& out, std::string_view text) {
    // Nothing can be escaped inside an external identifier, so the delimiter is chosen to suit the
    // text: single quotes if it holds a double quote, double quotes otherwise.
    char quote = text.find('"') == std::string_view::npos ? '"' : '\'';
    out += ' ';
    out += quote;
    out += text;
    out += quote;
}

// The declaration itself; the internal subset's declarations as libxml2
// writes them (each on its own line).
void AppendDocumentType(std::string& out, const xmlDtd* dtd) {
    out += "<!DOCTYPE ";
    out += View(dtd->name);
    if (dtd->ExternalID != nullptr) {
        out += " PUBLIC";
        AppendQuoted(out, View(dtd->ExternalID));
        // After PUBLIC the system identifier follows directly, without a keyword of its own;
        // SYSTEM is written only when there is no public identifier.
        if (dtd->SystemID != nullptr)
            AppendQuoted(out, View(dtd->SystemID));
    } else if (dtd->SystemID != nullptr) {
        out += " SYSTEM";
        AppendQuoted(out, View(dtd->SystemID));
    }
    if (dtd->children != nullptr) {
        out += " [\n";
        // The owning pointer frees the buffer even when one of the throws below leaves the
        // function.
        std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer(xmlBufferCreate(),
                                                                    xmlBufferFree);
        if (!buffer)
            throw std::bad_alloc();
        for (xmlNode* declaration = dtd->children; declaration != nullptr;
             declaration = declaration->next) {
            if (xmlNodeDump(buffer.get(), dtd->doc, declaration, 0, 0) < 0)
                throw std::bad_alloc();
            out += View(xmlBufferContent(buffer.get()));
            // xmlNodeDump appends to the buffer, so without emptying it each declaration would be
            // written again with the next.
            xmlBufferEmpty(buffer.get());
        }
        out += ']';
    }
    out += '>';
}

// Writes a node's start (or all of it, when it has no children to follow);
// true when its children come next.
bool AppendOpening(std::string& out, const xmlNode* node) {
    switch (node->type) {
    case XML_ELEMENT_NODE:
        out += '<';
        out += QualifiedName(node);
        // libxml2 keeps namespace declarations apart from the ordinary attributes, so both lists
        // have to be written; the declarations come first.
        for (const xmlNs* ns = node->nsDef; ns != nullptr; ns = ns->next) {
            out += ' ';
            AppendNamespaceDeclaration(out, ns);
        }
        for (const xmlAttr* attribute = node->properties; attribute != nullptr;
             attribute = attribute->next) {
            out += ' ';
            AppendAttribute(out, QualifiedName(reinterpret_cast<const xmlNode*>(attribute)),
                            AttributeValue(attribute));
        }
        // Returning false here means Markup never asks for a closing tag. An element loaded as
        // <a></a> is therefore written as <a/>.
        if (node->children == nullptr) {
            out += "/>";
            return false;
        }
        out += '>';
        return true;
    case XML_ATTRIBUTE_NODE:
        AppendAttribute(out, QualifiedName(node),
                        AttributeValue(reinterpret_cast<const xmlAttr*>(node)));
        return false;
    case XML_TEXT_NODE:
        AppendEscaped(out, View(node->content), false);
        return false;
    case XML_CDATA_SECTION_NODE:
        out += "<![CDATA[";
        // Written unescaped, since references are not recognised inside a CDATA section.
        out += View(node->content);
        out += "]]>";
        return false;
    case XML_COMMENT_NODE:
        out += "<!--";
        out += View(node->content);
        out += "-->";
        return false;
    case XML_PI_NODE:
        out += "<?";
        out += View(node->name);
        // The separating space is written only when there is data, so a bare target gives
        // <?target?>.
        if (!View(node->content).empty()) {
            out += ' ';
            out += View(node->content);
        }
        out += "?>";
        return false;
    case XML_DOCUMENT_NODE:
        // A document writes nothing of its own, not even an XML declaration; its mark-up is that
        // of its children.
        return node->children != nullptr;
    case XML_DTD_NODE:
        AppendDocumentType(out, reinterpret_cast<const xmlDtd*>(node));
        return false;
    default:
        return false;
    }
}

// Markup also climbs back to a document node, which has no tag to close.
void AppendClosing(std::string& out, const xmlNode* node) {
    if (node->type != XML_ELEMENT_NODE)
        return;
    out += "</";
    out += QualifiedName(node);
    out += '>';
}

std::string Markup(const xmlNode* root) {
    std::string out;
    const xmlNode* node = root;
    for (;;) {
        if (AppendOpening(out, node)) {
            // AppendOpening returns true only when there are children, so this is never null.
            node = node->children;
            continue;
        }
        for (;;) {
            // The root is tested before its next sibling, so selecting one node never writes those
            // after it. For <a><b/>x</a>, b is written whole, the walk moves on to x, climbs to a,
            // closes it and returns here to finish.
            if (node == root)
                return out;
            if (node->next != nullptr) {
                node = node->next;
                break;
            }
            node = node->parent;
            AppendClosing(out, node);
        }
    }
}

} // namespace

// For elements and attributes only: the namespace field is read without checking for other node
// types. The prefix is the one stored in the tree, and without one the result is just the local
// name.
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
    // libxml2 holds a value as a list of child nodes, which may be several; an attribute without
    // children has an empty value.
    for (const xmlNode* child = attribute->children; child != nullptr; child = child->next)
        value += View(child->content);
    return value;
}

std::string NodeText(const DocTree& tree, NodeRef ref) {
    // This must be tested first: the pointer then refers to an xmlNs, and reading it as an xmlNode
    // would misread its fields.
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
        // Only elements and documents have their text joined and trimmed; the other kinds give
        // their content unchanged, and a document type gives an empty string.
        return JoinedText(tree, node);
    default:
        return std::string();
    }
}

std::string NodeMarkup(NodeRef ref) {
    // A namespace declaration is not an xmlNode, so it cannot go through Markup and is written
    // directly, without a leading space.
    if (ref.namespaceDecl) {
        std::string out;
        AppendNamespaceDeclaration(out, static_cast<const xmlNs*>(ref.ptr));
        return out;
    }
    return Markup(static_cast<const xmlNode*>(ref.ptr));
}

} // namespace xmldom::detail
