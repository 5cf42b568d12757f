// A strict reader of plain documents that builds their tree the way libxml2's
// SAX2 handlers build it for the adapter's parse: the same node types, names
// copied rather than shared, namespace declarations in written order and
// looked up with libxml2's own search, attribute values split into text as
// libxml2 splits them, text joined where the parser joins it, and the line
// each node gets. A source document of a few hundred bytes costs libxml2's
// parser more in setting up than in reading; here it costs the reading. The
// reader takes only what it handles whole: at anything else, or anything
// wrong, it gives up and the full parse reads the text, so that every refusal
// keeps its reason and place.
#include "xmldom/libxml2/XMLDomPlainParse.h"
#include "xmldom/XmlChars.h"

#include <libxml/parser.h>
#include <libxml/xmlversion.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace xmldom::detail {
namespace {

thread_local bool plainParseOff = false;

// Well within every bound of the full parse (its depth of 256, its line
// numbers of 16 bits, its allowances for attributes and namespace lookups),
// so that nothing taken here would have been refused there. Its lexical
// counts ahead of libxml2 cannot refuse a text of this size either: more
// than 2,048 attribute values take twice as many bytes, and enumerations
// past their floor of comparisons some 2,900 '|'. So a text is taken here
// before they run.
constexpr std::size_t kMaxPlainSize = 2048;
constexpr std::size_t kMaxPlainDepth = 64;
constexpr std::size_t kMaxPlainAttributes = 64;   // of one start tag, declarations included
constexpr std::size_t kMaxPlainDeclarations = 64; // in the whole document

// The full parse's options, which a document records.
constexpr int kPlainParseOptions = XML_PARSE_NONET | XML_PARSE_IGNORE_ENC | XML_PARSE_NODICT;

const xmlChar* Chars(const char* text) {
    return reinterpret_cast<const xmlChar*>(text);
}

bool IsNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsNameChar(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

bool IsSegmentChar(char c) {
    return IsNameChar(c) || c == '~';
}

// A namespace name of a shape libxml2 reads as a URI without a complaint
// that would mark the document's namespaces as not well-formed: a scheme,
// then either "//", a host, a port perhaps and a path of plain segments, or
// plain segments joined by ':' and '/' ("urn:example:a").
bool IsPlainUri(std::string_view uri) {
    std::size_t at = 0;
    if (uri.empty() || !(uri[0] >= 'a' && uri[0] <= 'z'))
        return false;
    while (at < uri.size() &&
           ((uri[at] >= 'a' && uri[at] <= 'z') || (uri[at] >= '0' && uri[at] <= '9') ||
            uri[at] == '-' || uri[at] == '.'))
        ++at;
    if (at == uri.size() || uri[at] != ':')
        return false;
    std::string_view rest = uri.substr(at + 1);
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        std::size_t host = 0;
        while (host < rest.size() && (IsNameChar(rest[host]) && rest[host] != '_'))
            ++host;
        if (host == 0)
            return false;
        if (host < rest.size() && rest[host] == ':') {
            const std::size_t port = ++host;
            while (host < rest.size() && rest[host] >= '0' && rest[host] <= '9')
                ++host;
            if (host == port)
                return false;
        }
        for (char c : rest.substr(host))
            if (!IsSegmentChar(c) && c != '/')
                return false;
        return rest.substr(host).empty() || rest[host] == '/';
    }
    if (rest.empty() || !IsSegmentChar(rest[0]) || rest.find("//") != std::string_view::npos)
        return false;
    return std::all_of(rest.begin(), rest.end(),
                       [](char c) { return IsSegmentChar(c) || c == ':' || c == '/'; });
}

// Printable ASCII, tab and line feed only: no other control character, no
// carriage return (which the parser turns into a line feed) and nothing
// beyond ASCII (whose names and characters the full parse checks).
bool IsPlainText(std::string_view text) {
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x7F || (byte < 0x20 && byte != '\t' && byte != '\n'))
            return false;
    }
    return true;
}

struct QName {
    std::string_view prefix; // empty when none
    std::string_view local;
    std::string_view written;
};

struct WrittenAttribute {
    QName name;
    // Whether the parser hands over a copy (a reference or white space to
    // replace) rather than the value where it stands in the text: the tree
    // builder splits a copy into nodes, and gives the value it found in the
    // text a line.
    bool copied = false;
    std::string_view written; // between the quotes, when not copied
    // The copy: white space replaced, references resolved except '&', which
    // stays "&#38;".
    std::string copy;

    std::string_view Value() const { return copied ? std::string_view(copy) : written; }
};

struct OpenElement {
    xmlNode* node;
    std::string_view written;
};

class PlainBuilder {
public:
    explicit PlainBuilder(std::string_view text)
        : at(text.data()), end(text.data() + text.size()) {}

    // The document, or null to hand the text back.
    LoadedDocument Build() {
        doc.reset(xmlNewDoc(Chars("1.0")));
        if (!doc || !Prolog() || !Content() || !Epilog())
            return nullptr;
        // As the parse marks a well-formed text that has no document type.
        doc->properties = XML_DOC_WELLFORMED | XML_DOC_NSVALID | XML_DOC_DTDVALID;
        doc->parseFlags = kPlainParseOptions;
        return std::move(doc);
    }

private:
    bool AtEnd() const { return at >= end; }
    bool LookingAt(std::string_view word) const {
        return static_cast<std::size_t>(end - at) >= word.size() &&
               std::memcmp(at, word.data(), word.size()) == 0;
    }
    bool Skip(std::string_view word) {
        if (!LookingAt(word))
            return false;
        at += word.size();
        return true;
    }
    // Skips white space; whether there was any.
    bool SkipSpace() {
        const char* from = at;
        for (; at < end && IsXmlSpace(static_cast<unsigned char>(*at)); ++at)
            line += *at == '\n' ? 1 : 0;
        return at != from;
    }

    // version="1.0", optionally encoding="UTF-8", nothing else.
    bool Declaration() {
        if (!SkipSpace() || !Skip("version") || !Equals() || !Quoted("1.0"))
            return false;
        const bool spaced = SkipSpace();
        if (spaced && Skip("encoding")) {
            if (!Equals() || !(Quoted("UTF-8") || Quoted("utf-8")))
                return false;
            SkipSpace();
        }
        return Skip("?>");
    }
    bool Equals() {
        SkipSpace();
        if (!Skip("="))
            return false;
        SkipSpace();
        return true;
    }
    bool Quoted(std::string_view value) {
        for (char quote : {'"', '\''}) {
            const char* from = at;
            if (Skip(std::string_view(&quote, 1)) && Skip(value) &&
                Skip(std::string_view(&quote, 1)))
                return true;
            at = from;
        }
        return false;
    }

    bool Prolog() {
        if (Skip("<?xml")) {
            if (!Declaration())
                return false;
            // What the parse records when a declaration leaves it unsaid.
            doc->standalone = -2;
        }
        return Miscellany();
    }
    // White space and comments outside the document element.
    bool Miscellany() {
        for (;;) {
            SkipSpace();
            if (!Skip("<!--"))
                return true;
            if (!Comment())
                return false;
        }
    }
    bool Epilog() { return Miscellany() && AtEnd(); }

    bool Name(QName& name) {
        const char* from = at;
        if (AtEnd() || !IsNameStart(*at))
            return false;
        while (at < end && IsNameChar(*at))
            ++at;
        name.local = std::string_view(from, static_cast<std::size_t>(at - from));
        name.prefix = {};
        if (at < end && *at == ':') {
            name.prefix = name.local;
            const char* local = ++at;
            if (AtEnd() || !IsNameStart(*at))
                return false;
            while (at < end && IsNameChar(*at))
                ++at;
            name.local = std::string_view(local, static_cast<std::size_t>(at - local));
            if (at < end && *at == ':')
                return false;
        }
        name.written = std::string_view(from, static_cast<std::size_t>(at - from));
        return true;
    }

    // A reference after its '&': a predefined entity or a character. Adds
    // the character to `out` as the parser hands it on: '&' itself as
    // "&#38;" when `inAttribute`.
    bool Reference(std::string& out, bool inAttribute) {
        static constexpr struct {
            std::string_view name;
            char character;
        } kPredefined[] = {
            {"lt;", '<'}, {"gt;", '>'}, {"amp;", '&'}, {"quot;", '"'}, {"apos;", '\''}};
        std::uint32_t code = 0;
        bool found = false;
        for (const auto& entity : kPredefined) {
            if (Skip(entity.name)) {
                code = static_cast<unsigned char>(entity.character);
                found = true;
                break;
            }
        }
        if (!found) {
            if (!Skip("#"))
                return false;
            const char* next = xmldom::ReadCharacterReference(at, end, code);
            if (next == nullptr)
                return false;
            at = next;
        }
        if (inAttribute && code == '&')
            out += "&#38;";
        else
            xmldom::AppendCodePoint(out, code);
        return true;
    }

    bool AttributeValue(WrittenAttribute& attribute) {
        if (AtEnd() || (*at != '"' && *at != '\''))
            return false;
        const char quote = *at++;
        const char* const from = at;
        for (;;) {
            if (AtEnd())
                return false;
            const char c = *at;
            if (c == quote) {
                if (!attribute.copied)
                    attribute.written = std::string_view(from, static_cast<std::size_t>(at - from));
                ++at;
                return true;
            }
            if (c == '<')
                return false;
            const bool replaced = c == '&' || c == '\t' || c == '\n';
            if (replaced && !attribute.copied) {
                attribute.copied = true;
                attribute.copy.assign(from, static_cast<std::size_t>(at - from));
            }
            if (c == '&') {
                ++at;
                if (!Reference(attribute.copy, true))
                    return false;
                continue;
            }
            line += c == '\n' ? 1 : 0;
            if (attribute.copied)
                attribute.copy += replaced ? ' ' : c;
            ++at;
        }
    }

    // A comment after its "<!--".
    bool Comment() {
        const char* from = at;
        for (;;) {
            if (AtEnd())
                return false;
            if (*at == '-' && at + 1 < end && at[1] == '-')
                break;
            line += *at == '\n' ? 1 : 0;
            ++at;
        }
        const std::string content(from, static_cast<std::size_t>(at - from));
        if (!Skip("-->"))
            return false; // "--" within the comment
        xmlNode* comment = xmlNewDocComment(doc.get(), Chars(content.c_str()));
        if (comment == nullptr)
            return false;
        comment->line = static_cast<unsigned short>(line);
        Append(open.empty() ? reinterpret_cast<xmlNode*>(doc.get()) : open.back().node, comment);
        return true;
    }

    // A CDATA section after its "<![CDATA[": joined to a section just before
    // it, as the tree builder joins them.
    bool CDataSection(xmlNode* parent) {
        const char* from = at;
        for (;;) {
            if (AtEnd())
                return false;
            if (LookingAt("]]>"))
                break;
            line += *at == '\n' ? 1 : 0;
            ++at;
        }
        const auto length = static_cast<int>(at - from);
        at += 3;
        if (parent->last != nullptr && parent->last->type == XML_CDATA_SECTION_NODE)
            return xmlTextConcat(parent->last, Chars(from), length) == 0;
        xmlNode* section = xmlNewCDataBlock(doc.get(), Chars(from), length);
        if (section == nullptr)
            return false;
        Append(parent, section);
        return true;
    }

    // Text and references up to the next '<': one text node, given the line
    // where the parser hands over its first piece.
    bool Text(xmlNode* parent) {
        text.clear();
        const char* const start = at;
        bool literal = true; // no reference: the content stands in the text as it is
        int textLine = 0;
        while (!AtEnd() && *at != '<') {
            if (*at == '&') {
                if (literal)
                    text.assign(start, static_cast<std::size_t>(at - start));
                literal = false;
                ++at;
                if (!Reference(text, false))
                    return false;
            } else {
                const char* from = at;
                while (at < end && *at != '<' && *at != '&') {
                    if (*at == ']' && LookingAt("]]>"))
                        return false;
                    line += *at == '\n' ? 1 : 0;
                    ++at;
                }
                if (!literal)
                    text.append(from, static_cast<std::size_t>(at - from));
            }
            if (textLine == 0)
                textLine = line;
        }
        const std::string_view content =
            literal ? std::string_view(start, static_cast<std::size_t>(at - start)) : text;
        xmlNode* node =
            xmlNewDocTextLen(doc.get(), Chars(content.data()), static_cast<int>(content.size()));
        if (node == nullptr)
            return false;
        node->line = static_cast<unsigned short>(textLine);
        Append(parent, node);
        return true;
    }

    void Append(xmlNode* parent, xmlNode* child) {
        child->parent = parent;
        child->doc = doc.get();
        if (parent->children == nullptr) {
            parent->children = child;
        } else {
            child->prev = parent->last;
            parent->last->next = child;
        }
        parent->last = child;
    }

    // The document element and everything in it.
    bool Content() {
        if (!Skip("<") || !StartTag())
            return false;
        while (!open.empty()) {
            xmlNode* parent = open.back().node;
            if (AtEnd())
                return false;
            if (*at != '<') {
                if (!Text(parent))
                    return false;
            } else if (Skip("</")) {
                if (!EndTag())
                    return false;
            } else if (Skip("<!--")) {
                if (!Comment())
                    return false;
            } else if (Skip("<![CDATA[")) {
                if (!CDataSection(parent))
                    return false;
            } else if (!Skip("<") || !StartTag()) {
                return false;
            }
        }
        return true;
    }

    bool EndTag() {
        QName name;
        if (!Name(name) || name.written != open.back().written)
            return false;
        SkipSpace();
        if (!Skip(">"))
            return false;
        open.pop_back();
        return true;
    }

    // A start tag after its '<'.
    bool StartTag() {
        QName name;
        if (!Name(name))
            return false;
        attributes.clear();
        bool closed = false;
        for (;;) {
            const bool spaced = SkipSpace();
            if (AtEnd())
                return false;
            if (Skip(">"))
                break;
            if (Skip("/>")) {
                closed = true;
                break;
            }
            if (!spaced || attributes.size() >= kMaxPlainAttributes)
                return false;
            WrittenAttribute& attribute = attributes.emplace_back();
            if (!Name(attribute.name) || !Equals() || !AttributeValue(attribute))
                return false;
        }
        return Element(name, closed);
    }

    static bool IsDeclaration(const QName& name) {
        return name.prefix == "xmlns" || (name.prefix.empty() && name.local == "xmlns");
    }

    // Builds the element of a start tag as libxml2's tree builder does.
    bool Element(const QName& name, bool closed) {
        if (open.size() >= kMaxPlainDepth || name.prefix == "xml" || name.prefix == "xmlns")
            return false;
        // Declarations first, each prefix once, with a namespace name that
        // is a plain absolute-or-relative URI; the reserved ones are not
        // declared here.
        std::size_t declarations = 0;
        for (std::size_t i = 0; i < attributes.size(); ++i) {
            const WrittenAttribute& attribute = attributes[i];
            if (!IsDeclaration(attribute.name))
                continue;
            if (declarations++ != i)
                return false;
            const std::string_view declared =
                attribute.name.prefix.empty() ? std::string_view() : attribute.name.local;
            if (declared == "xml" || declared == "xmlns" || attribute.copied ||
                !IsPlainUri(attribute.written) ||
                attribute.written == "http://www.w3.org/XML/1998/namespace" ||
                attribute.written == "http://www.w3.org/2000/xmlns/")
                return false;
            for (std::size_t j = 0; j < i; ++j)
                if (attributes[j].name.written == attribute.name.written)
                    return false;
        }
        declarationCount += declarations;
        if (declarationCount > kMaxPlainDeclarations)
            return false;

        xmlNode* parent = open.empty() ? nullptr : open.back().node;
        xmlNode* element = xmlNewDocNodeEatName(
            doc.get(), nullptr,
            xmlStrndup(Chars(name.local.data()), static_cast<int>(name.local.size())), nullptr);
        if (element == nullptr)
            return false;
        element->line = static_cast<unsigned short>(line);
        if (!closed)
            MarkTagForm(element, TagForm::EndTag);
        Append(parent != nullptr ? parent : reinterpret_cast<xmlNode*>(doc.get()), element);
        open.push_back({element, name.written});

        xmlNs* lastDeclaration = nullptr;
        for (std::size_t i = 0; i < declarations; ++i) {
            const WrittenAttribute& attribute = attributes[i];
            const std::string prefix(attribute.name.prefix.empty() ? std::string_view()
                                                                   : attribute.name.local);
            const std::string uri(attribute.written);
            xmlNs* ns = xmlNewNs(nullptr, Chars(uri.c_str()),
                                 prefix.empty() ? nullptr : Chars(prefix.c_str()));
            if (ns == nullptr)
                return false;
            if (lastDeclaration == nullptr)
                element->nsDef = ns;
            else
                lastDeclaration->next = ns;
            lastDeclaration = ns;
            if (element->ns == nullptr && prefix == name.prefix)
                element->ns = ns;
        }
        const std::string prefix(name.prefix);
        const xmlChar* lookedUp = prefix.empty() ? nullptr : Chars(prefix.c_str());
        // No declaration yet, no namespace in scope: libxml2 looks for none.
        if (element->ns == nullptr && parent != nullptr && declarationCount > 0)
            element->ns = xmlSearchNs(doc.get(), parent, lookedUp);
        if (element->ns == nullptr && !prefix.empty())
            return false; // not declared

        for (std::size_t i = declarations; i < attributes.size(); ++i)
            if (!Attribute(element, attributes[i], i))
                return false;
        if (closed)
            open.pop_back();
        return true;
    }

    bool Attribute(xmlNode* element, const WrittenAttribute& attribute, std::size_t index) {
        const QName& name = attribute.name;
        if (name.prefix == "xml" && name.local != "space" && name.local != "lang")
            return false; // xml:id and xml:base mean more to libxml2
        xmlNs* ns = nullptr;
        if (!name.prefix.empty()) {
            const std::string prefix(name.prefix);
            ns = xmlSearchNs(doc.get(), element, Chars(prefix.c_str()));
            if (ns == nullptr)
                return false; // not declared
        }
        // Each name once, written or expanded.
        for (std::size_t j = 0; j < index; ++j) {
            const QName& other = attributes[j].name;
            if (other.written == name.written)
                return false;
        }
        for (const xmlAttr* other = element->properties; other != nullptr; other = other->next)
            if (ns != nullptr && other->ns != nullptr && View(other->name) == name.local &&
                xmlStrEqual(other->ns->href, ns->href))
                return false;

        xmlChar* local = xmlStrndup(Chars(name.local.data()), static_cast<int>(name.local.size()));
        if (local == nullptr)
            return false;
        xmlAttr* property = xmlNewNsPropEatName(element, ns, local, nullptr);
        if (property == nullptr)
            return false;
        const std::string_view text = attribute.Value();
        xmlNode* value = nullptr;
        if (attribute.copied) {
            value = xmlStringLenGetNodeList(doc.get(), Chars(text.data()),
                                            static_cast<int>(text.size()));
        } else {
            value = xmlNewDocTextLen(doc.get(), Chars(text.data()), static_cast<int>(text.size()));
            if (value == nullptr)
                return false;
            value->line = element->line;
        }
        property->children = value;
        for (xmlNode* piece = value; piece != nullptr; piece = piece->next) {
            piece->doc = doc.get();
            piece->parent = reinterpret_cast<xmlNode*>(property);
            if (piece->next == nullptr)
                property->last = piece;
        }
        return true;
    }

    const char* at;
    const char* const end;
    int line = 1;
    LoadedDocument doc;
    std::vector<OpenElement> open;
    std::vector<WrittenAttribute> attributes;
    std::size_t declarationCount = 0;
    std::string text;
};

// What the tree builder does in detail (the document's fields, the lines it
// gives, how it splits attribute values) changes between libxml2's releases;
// the builder follows 2.9's, and the comparison with its parse stands for
// those only. With another libxml2 at run time every text goes to it.
bool FollowsLoadedLibxml2() {
    static const bool follows = [] {
        const long version = std::strtol(xmlParserVersion, nullptr, 10);
        return version >= 20900 && version < 21000;
    }();
    return follows;
}

} // namespace

bool PlainParseAvailable() {
    return FollowsLoadedLibxml2();
}

PlainParseOff::PlainParseOff() noexcept : was(std::exchange(plainParseOff, true)) {}

PlainParseOff::~PlainParseOff() {
    plainParseOff = was;
}

std::shared_ptr<DocTree> ParsePlainDocument(std::string_view utf8) {
    if (plainParseOff || utf8.size() > kMaxPlainSize || !FollowsLoadedLibxml2() ||
        !IsPlainText(utf8))
        return nullptr;
    LoadedDocument doc = PlainBuilder(utf8).Build();
    if (!doc)
        return nullptr;
    auto tree = std::make_shared<DocTree>(doc.get());
    doc.release();
    NormaliseWhiteSpace(*tree);
    return tree;
}

} // namespace xmldom::detail
