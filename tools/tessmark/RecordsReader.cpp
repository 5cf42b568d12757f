#include "RecordsReader.h"

#include "InputFiles.h"
#include "RecordSplitter.h"
#include "StreamCutter.h"

#include "xmldom/libxml2/XMLDomDiagnostics.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>
#include <libxml/xmlversion.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tessmark::cli {
namespace {

constexpr int kReaderOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

bool NameIs(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && node->ns == nullptr &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// The character `c` written in text (or an attribute value), or null where
// it stands as it is.
const char* EscapeOf(char c, bool attribute) {
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '\r':
        return "&#13;";
    case '"':
        return attribute ? "&quot;" : nullptr;
    case '\t':
        return attribute ? "&#9;" : nullptr;
    case '\n':
        return attribute ? "&#10;" : nullptr;
    default:
        return nullptr;
    }
}

void AppendEscaped(std::string& out, std::string_view text, bool attribute) {
    std::size_t plain = 0; // where the characters not yet written begin
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (const char* escape = EscapeOf(text[at], attribute)) {
            out.append(text, plain, at - plain);
            out += escape;
            plain = at + 1;
        }
    }
    out.append(text, plain, text.size() - plain);
}

void AppendEscaped(std::string& out, const xmlChar* text, bool attribute) {
    if (text != nullptr)
        AppendEscaped(out, std::string_view(reinterpret_cast<const char*>(text)), attribute);
}

// A value as the parser hands it over, an attribute's or a namespace
// declaration's, holds each '&' as "&#38;": the value as written.
std::string DecodedValue(std::string_view value) {
    constexpr std::string_view kAmpersand = "&#38;";
    std::string decoded;
    std::size_t plain = 0;
    for (std::size_t at = value.find('&'); at != std::string_view::npos;
         at = value.find('&', plain)) {
        decoded.append(value, plain, at - plain);
        decoded += '&';
        plain = at + (value.substr(at, kAmpersand.size()) == kAmpersand ? kAmpersand.size() : 1);
    }
    decoded.append(value, plain);
    return decoded;
}

// Such a value written as an attribute value (only one that holds an '&' is
// decoded first).
void AppendParsedValue(std::string& out, std::string_view value) {
    if (value.find('&') == std::string_view::npos)
        AppendEscaped(out, value, true);
    else
        AppendEscaped(out, DecodedValue(value), true);
}

void AppendName(std::string& out, const xmlNs* ns, const xmlChar* name) {
    if (ns != nullptr && ns->prefix != nullptr) {
        out += reinterpret_cast<const char*>(ns->prefix);
        out += ':';
    }
    out += reinterpret_cast<const char*>(name);
}

void AppendDeclaration(std::string& out, const xmlChar* prefix, const xmlChar* href) {
    out += prefix ? " xmlns:" : " xmlns";
    if (prefix)
        out += reinterpret_cast<const char*>(prefix);
    out += "=\"";
    if (href != nullptr)
        AppendParsedValue(out, reinterpret_cast<const char*>(href));
    out += '"';
}

void AppendDeclaration(std::string& out, const xmlNs* ns) {
    AppendDeclaration(out, ns->prefix, ns->href);
}

// Writes `node` and its subtree as XML text. The root element declares every
// namespace in scope where it stands, so that it reads the same on its own.
void AppendNode(std::string& out, xmlNode* node, bool isRoot) {
    switch (node->type) {
    case XML_ELEMENT_NODE: {
        out += '<';
        AppendName(out, node->ns, node->name);
        if (isRoot) {
            if (xmlNsPtr* inScope = xmlGetNsList(node->doc, node)) {
                for (xmlNsPtr* ns = inScope; *ns != nullptr; ++ns)
                    AppendDeclaration(out, *ns);
                xmlFree(inScope);
            }
        } else {
            for (const xmlNs* ns = node->nsDef; ns != nullptr; ns = ns->next)
                AppendDeclaration(out, ns);
        }
        for (xmlAttr* attribute = node->properties; attribute != nullptr;
             attribute = attribute->next) {
            out += ' ';
            AppendName(out, attribute->ns, attribute->name);
            out += "=\"";
            for (xmlNode* part = attribute->children; part != nullptr; part = part->next) {
                if (part->type == XML_ENTITY_REF_NODE) {
                    out += '&';
                    out += reinterpret_cast<const char*>(part->name);
                    out += ';';
                } else {
                    AppendEscaped(out, part->content, true);
                }
            }
            out += '"';
        }
        if (node->children == nullptr) {
            out += "/>";
            return;
        }
        out += '>';
        for (xmlNode* child = node->children; child != nullptr; child = child->next)
            AppendNode(out, child, false);
        out += "</";
        AppendName(out, node->ns, node->name);
        out += '>';
        return;
    }
    case XML_TEXT_NODE:
        AppendEscaped(out, node->content, false);
        return;
    case XML_CDATA_SECTION_NODE:
        out += "<![CDATA[";
        if (node->content)
            out += reinterpret_cast<const char*>(node->content);
        out += "]]>";
        return;
    case XML_COMMENT_NODE:
        out += "<!--";
        if (node->content)
            out += reinterpret_cast<const char*>(node->content);
        out += "-->";
        return;
    case XML_PI_NODE:
        out += "<?";
        out += reinterpret_cast<const char*>(node->name);
        if (node->content && node->content[0] != 0) {
            out += ' ';
            out += reinterpret_cast<const char*>(node->content);
        }
        out += "?>";
        return;
    case XML_ENTITY_REF_NODE:
        out += '&';
        out += reinterpret_cast<const char*>(node->name);
        out += ';';
        return;
    default:
        return;
    }
}

struct FirstError {
    int line = 0;
    int column = 0;
    std::string cause;
};

void OnReaderError(void* userData, xmldom::XmlErrorArg error) {
    auto* first = static_cast<FirstError*>(userData);
    if (error == nullptr || error->level < XML_ERR_ERROR || !first->cause.empty())
        return;
    first->line = error->line;
    first->column = error->int2;
    first->cause = error->message ? error->message : "not well-formed";
    while (!first->cause.empty() && (first->cause.back() == '\n' || first->cause.back() == ' '))
        first->cause.pop_back();
}

// One record's streams, from its element, as the module reads them: each
// child element of a <stream> one document.
void ReadStreams(xmlNode* element, MergeRecord& record, RecordExtras& extras) {
    record.streams.clear();
    for (xmlNode* child = element->children; child != nullptr; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (!NameIs(child, "stream")) {
            std::string& problem = extras.problems.emplace_back("<");
            problem += reinterpret_cast<const char*>(child->name);
            problem += "> in a record is not a <stream>; it was passed over";
            continue;
        }
        xmlChar* streamName = xmlGetNoNsProp(child, reinterpret_cast<const xmlChar*>("name"));
        const std::string stream = streamName ? reinterpret_cast<const char*>(streamName) : "";
        xmlFree(streamName);
        if (stream.empty()) {
            extras.problems.push_back("a <stream> without a name was passed over");
            continue;
        }
        std::vector<std::string> texts;
        for (xmlNode* root = child->children; root != nullptr; root = root->next) {
            if (root->type != XML_ELEMENT_NODE)
                continue;
            std::string& text = texts.emplace_back();
            AppendNode(text, root, true);
        }
        record.streams.emplace_back(ToUtf16(stream), std::move(texts));
    }
}

// One record's streams, read from the parser's events as it checks the
// record's text, without a tree: each document's text is written as the
// events come, just as AppendNode writes it from the record's tree.
class StreamsScan {
public:
    std::vector<std::pair<std::u16string, std::vector<std::string>>> streams;
    std::vector<std::string> problems;
    bool sawRecord = false;

    /// The handler that feeds the scan running on this thread.
    static const xmlSAXHandler& Handler() {
        static const xmlSAXHandler handler = [] {
            xmlSAXHandler events{};
            events.initialized = XML_SAX2_MAGIC;
            events.startElementNs = &OnStart;
            events.endElementNs = &OnEnd;
            events.characters = &OnCharacters;
            events.ignorableWhitespace = &OnCharacters;
            events.cdataBlock = &OnCData;
            events.comment = &OnComment;
            events.processingInstruction = &OnInstruction;
            events.serror = [](void*, xmldom::XmlErrorArg) {}; // Prepare diagnoses a failure again
            return events;
        }();
        return handler;
    }

    /// Makes this the scan that the handler feeds on this thread, while it lives.
    class Active {
    public:
        explicit Active(StreamsScan& scan) : previous_(std::exchange(current_, &scan)) {}
        ~Active() { current_ = previous_; }
        Active(const Active&) = delete;
        Active& operator=(const Active&) = delete;

    private:
        StreamsScan* previous_;
    };

private:
    // The namespaces an element declares, as the parser hands them over.
    struct Declaration {
        bool hasPrefix = false;
        std::string prefix;
        std::string href;
    };

    // Depths of the open elements: <records>, <record>, <stream>, then a
    // document's root and what it holds.
    static constexpr int kStreamDepth = 2;
    static constexpr int kRootDepth = 3;

    static inline thread_local StreamsScan* current_ = nullptr;

    static std::string_view View(const xmlChar* text) {
        return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
    }

    static void AppendQName(std::string& out, const xmlChar* prefix, const xmlChar* localName) {
        if (prefix != nullptr) {
            out += View(prefix);
            out += ':';
        }
        out += View(localName);
    }

    static void OnStart(void*, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri,
                        int namespaceCount, const xmlChar** namespaces, int attributeCount, int,
                        const xmlChar** attributes) {
        StreamsScan& scan = *current_;
        const int depth = scan.depth_++;
        if (!scan.inRecord_) {
            if (depth == 1 && !scan.sawRecord) {
                scan.sawRecord = true;
                scan.inRecord_ = true;
            }
            if (depth < kStreamDepth)
                scan.Declare(depth, namespaceCount, namespaces);
            return;
        }
        if (depth < kStreamDepth) {
            scan.Declare(depth, namespaceCount, namespaces);
        } else if (depth == kStreamDepth) {
            scan.Declare(depth, namespaceCount, namespaces);
            scan.OpenStream(localName, prefix, uri, attributeCount, attributes);
        } else if (scan.inStream_) {
            std::string& out = depth == kRootDepth ? scan.streams.back().second.emplace_back()
                                                   : scan.streams.back().second.back();
            scan.CloseStartTag(out);
            scan.lastWasCData_ = false;
            out += '<';
            AppendQName(out, prefix, localName);
            for (int i = 0; i < namespaceCount; ++i)
                AppendDeclaration(out, namespaces[2 * i], namespaces[2 * i + 1]);
            if (depth == kRootDepth)
                scan.AppendInherited(out, namespaceCount, namespaces);
            for (int i = 0; i < attributeCount; ++i) {
                const xmlChar** attribute = attributes + 5 * i;
                out += ' ';
                AppendQName(out, attribute[1], attribute[0]);
                out += "=\"";
                AppendParsedValue(
                    out, std::string_view(reinterpret_cast<const char*>(attribute[3]),
                                          static_cast<std::size_t>(attribute[4] - attribute[3])));
                out += '"';
            }
            scan.openTag_ = true;
        }
    }

    static void OnEnd(void*, const xmlChar* localName, const xmlChar* prefix, const xmlChar*) {
        StreamsScan& scan = *current_;
        const int depth = --scan.depth_;
        if (!scan.inRecord_)
            return;
        if (depth == 1) {
            scan.inRecord_ = false;
        } else if (depth == kStreamDepth) {
            scan.inStream_ = false;
        } else if (depth >= kRootDepth && scan.inStream_) {
            std::string& out = scan.streams.back().second.back();
            scan.lastWasCData_ = false;
            if (std::exchange(scan.openTag_, false)) {
                out += "/>";
            } else {
                out += "</";
                AppendQName(out, prefix, localName);
                out += '>';
            }
        }
    }

    // Empty text makes no node in the tree.
    static void OnCharacters(void*, const xmlChar* text, int length) {
        if (length <= 0)
            return;
        if (std::string* out = current_->Content())
            AppendEscaped(*out,
                          std::string_view(reinterpret_cast<const char*>(text),
                                           static_cast<std::size_t>(length)),
                          false);
    }

    // The tree joins a CDATA section to one just before it.
    static void OnCData(void*, const xmlChar* text, int length) {
        constexpr std::string_view kEnd = "]]>";
        StreamsScan& scan = *current_;
        const bool join = scan.lastWasCData_;
        std::string* out = scan.Content();
        if (out == nullptr)
            return;
        if (join)
            out->resize(out->size() - kEnd.size());
        else
            *out += "<![CDATA[";
        out->append(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
        *out += kEnd;
        scan.lastWasCData_ = true;
    }

    static void OnComment(void*, const xmlChar* text) {
        if (std::string* out = current_->Content()) {
            *out += "<!--";
            *out += View(text);
            *out += "-->";
        }
    }

    static void OnInstruction(void*, const xmlChar* target, const xmlChar* data) {
        if (std::string* out = current_->Content()) {
            *out += "<?";
            *out += View(target);
            if (data != nullptr && data[0] != 0) {
                *out += ' ';
                *out += View(data);
            }
            *out += "?>";
        }
    }

    // The text that content read now belongs to, its parent's start tag
    // closed; null outside a document's root.
    std::string* Content() {
        lastWasCData_ = false;
        if (!inRecord_ || !inStream_ || depth_ <= kRootDepth)
            return nullptr;
        std::string& out = streams.back().second.back();
        CloseStartTag(out);
        return &out;
    }

    void CloseStartTag(std::string& out) {
        if (std::exchange(openTag_, false))
            out += '>';
    }

    void Declare(int depth, int count, const xmlChar** namespaces) {
        std::vector<Declaration>& declared = scopes_[depth];
        declared.clear();
        for (int i = 0; i < count; ++i) {
            const xmlChar* prefix = namespaces[2 * i];
            declared.push_back({prefix != nullptr, std::string(View(prefix)),
                                std::string(View(namespaces[2 * i + 1]))});
        }
    }

    // The declarations in scope where a document's root stands that it does
    // not make itself, innermost first, each prefix once.
    void AppendInherited(std::string& out, int count, const xmlChar** namespaces) const {
        std::vector<const Declaration*> written;
        const auto declaredHere = [&](const Declaration& declaration) {
            for (int i = 0; i < count; ++i) {
                const xmlChar* prefix = namespaces[2 * i];
                if ((prefix != nullptr) == declaration.hasPrefix &&
                    View(prefix) == declaration.prefix)
                    return true;
            }
            for (const Declaration* other : written)
                if (other->hasPrefix == declaration.hasPrefix &&
                    other->prefix == declaration.prefix)
                    return true;
            return false;
        };
        for (int depth = kStreamDepth; depth >= 0; --depth) {
            for (const Declaration& declaration : scopes_[depth]) {
                if (declaredHere(declaration))
                    continue;
                written.push_back(&declaration);
                out += declaration.hasPrefix ? " xmlns:" : " xmlns";
                out += declaration.prefix;
                out += "=\"";
                AppendParsedValue(out, declaration.href);
                out += '"';
            }
        }
    }

    void OpenStream(const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri,
                    int attributeCount, const xmlChar** attributes) {
        inStream_ = false;
        if (uri != nullptr || prefix != nullptr || View(localName) != "stream") {
            // The tree names an element whose prefix is not declared
            // "prefix:name", in no namespace.
            std::string& problem = problems.emplace_back("<");
            AppendQName(problem, uri == nullptr ? prefix : nullptr, localName);
            problem += "> in a record is not a <stream>; it was passed over";
            return;
        }
        std::string name;
        for (int i = 0; i < attributeCount; ++i) {
            const xmlChar** attribute = attributes + 5 * i;
            if (attribute[1] == nullptr && View(attribute[0]) == "name") {
                name = DecodedValue(
                    std::string_view(reinterpret_cast<const char*>(attribute[3]),
                                     static_cast<std::size_t>(attribute[4] - attribute[3])));
                break;
            }
        }
        if (name.empty()) {
            problems.push_back("a <stream> without a name was passed over");
            return;
        }
        streams.emplace_back(ToUtf16(name), std::vector<std::string>());
        inStream_ = true;
    }

    std::vector<Declaration> scopes_[kStreamDepth + 1];
    int depth_ = 0;
    bool inRecord_ = false;     // within the record's element, the first below the root
    bool inStream_ = false;     // within a <stream> with a name
    bool openTag_ = false;      // the last start tag written is not closed yet
    bool lastWasCData_ = false; // what was last written is a CDATA section
};

ssize_t ReadSome(int fd, char* into, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, into, size);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

struct FreeDoc {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, FreeDoc>;

// The parser each rendering thread checks its records with: one context,
// reused, its events feeding a StreamsScan instead of building a tree, so
// that no record takes libxml2's process-wide locks. A fresh context now
// and then keeps the names it has seen from piling up.
class RecordParser {
public:
    RecordParser() = default;
    RecordParser(const RecordParser&) = delete;
    RecordParser& operator=(const RecordParser&) = delete;
    ~RecordParser() { Drop(); }

    /// Reads `text` into `scan`; false where it is not well-formed.
    bool Scan(const std::string& text, StreamsScan& scan) {
        if (context_ == nullptr || uses_ >= kUsesPerContext) {
            Drop();
            context_ = xmlNewParserCtxt();
            if (context_ == nullptr)
                throw std::bad_alloc();
            *context_->sax = StreamsScan::Handler();
            uses_ = 0;
        }
        ++uses_;
        const StreamsScan::Active active(scan);
#if LIBXML_VERSION < 21100
        // Here xmlCtxtReadMemory's input asks for more bytes at every
        // look-ahead check near its end, growing its buffer each time, which
        // is always for a record. An input over static memory never does,
        // but shrinking it loses the parser's place (past 500 bytes a record
        // reads as not well-formed); a string input has no buffer to grow or
        // shrink. The record's text ends at its first NUL, where it could
        // not be well-formed anyway.
        xmlCtxtReset(context_);
        xmlParserInputPtr input =
            xmlNewStringInputStream(context_, reinterpret_cast<const xmlChar*>(text.c_str()));
        if (input == nullptr)
            throw std::bad_alloc();
        if (inputPush(context_, input) < 0) {
            xmlFreeInputStream(input);
            throw std::bad_alloc();
        }
        xmlCtxtUseOptions(context_, kReaderOptions | XML_PARSE_NODICT);
        xmlParseDocument(context_);
        DocPtr(std::exchange(context_->myDoc, nullptr)); // none: the handler builds no tree
        xmlFreeInputStream(inputPop(context_));          // it reads `text`, which goes now
#else
        DocPtr(xmlCtxtReadMemory(context_, text.data(), static_cast<int>(text.size()), nullptr,
                                 nullptr, kReaderOptions | XML_PARSE_NODICT));
#endif
        return context_->wellFormed != 0;
    }

private:
    static constexpr unsigned kUsesPerContext = 4096;

    void Drop() {
        if (context_ != nullptr)
            xmlFreeParserCtxt(context_);
        context_ = nullptr;
    }

    xmlParserCtxtPtr context_ = nullptr;
    unsigned uses_ = 0;
};

std::string Place(const std::string& name, std::uint64_t line, std::uint64_t column) {
    // Appended piece by piece: GCC 12 warns (-Wrestrict) of ":" + a string here.
    std::string where = name;
    if (line > 0) {
        where += ':';
        where += std::to_string(line);
    }
    if (line > 0 && column > 0) {
        where += ':';
        where += std::to_string(column);
    }
    return where;
}

} // namespace

/// Where a fast-read file's records stand: its name and its root's start
/// tag, and what cuts its records without the parser.
struct RecordsOrigin {
    std::string name;
    std::string rootTag;
    TextPlace rootPlace;
    StreamCutter cutter;

    // Why `record` (its text, from "<record") is not well-formed, as the
    // parser says it of the whole file: the record is parsed again with
    // white space before it, so that it stands where it stood, and the
    // parser's lines and columns (its message's too) are the file's.
    std::string Diagnose(std::string_view record, TextPlace where, bool complete) const {
        std::string text(rootPlace.line - 1, '\n');
        text.append(rootPlace.column - 1, ' ');
        text += rootTag;
        TextPlace after = rootPlace;
        for (const char c : rootTag) {
            if (c == '\n') {
                ++after.line;
                after.column = 1;
            } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
                ++after.column;
            }
        }
        if (where.line > after.line) {
            text.append(where.line - after.line, '\n');
            text.append(where.column - 1, ' ');
        } else if (where.column > after.column) {
            text.append(where.column - after.column, ' ');
        }
        text += record;
        if (complete)
            text += "</records>";
        FirstError first;
        xmlParserCtxtPtr context = xmlNewParserCtxt();
        if (context == nullptr)
            return Place(name, where.line, where.column) + ": not well-formed";
        // The parser goes on after some errors: the first one counts.
        context->_private = &first;
        context->sax->serror = [](void* parser, xmldom::XmlErrorArg error) {
            OnReaderError(static_cast<xmlParserCtxtPtr>(parser)->_private, error);
        };
        if (text.size() <= INT_MAX)
            DocPtr(xmlCtxtReadMemory(context, text.data(), static_cast<int>(text.size()), nullptr,
                                     nullptr, kReaderOptions | XML_PARSE_NODICT));
        xmlFreeParserCtxt(context);
        if (first.cause.empty())
            return Place(name, where.line, where.column) + ": not well-formed";
        return Place(name, static_cast<std::uint64_t>(first.line),
                     static_cast<std::uint64_t>(first.column)) +
               ": " + first.cause;
    }
};

struct RecordsReader::Reader {
    xmlTextReaderPtr reader = nullptr;
    int fd = -1;
    bool ownsFd = false;
    bool positioned = false; // the reader already stands on the next node
    FirstError error;
    std::unique_ptr<RecordSplitter> splitter; // null once the parser reads the file
    std::string prefix;                       // read by the splitter, not yet by the parser

    ~Reader() {
        if (reader != nullptr)
            xmlFreeTextReader(reader);
        if (ownsFd)
            ::close(fd);
    }

    static int ReadInput(void* context, char* buffer, int size) {
        auto* self = static_cast<Reader*>(context);
        if (size <= 0)
            return 0;
        if (!self->prefix.empty()) {
            const std::size_t count = std::min(self->prefix.size(), static_cast<std::size_t>(size));
            std::memcpy(buffer, self->prefix.data(), count);
            self->prefix.erase(0, count);
            return static_cast<int>(count);
        }
        const ssize_t got = ReadSome(self->fd, buffer, static_cast<std::size_t>(size));
        return got < 0 ? -1 : static_cast<int>(got);
    }
    static int CloseInput(void*) { return 0; }
};

RecordsReader::RecordsReader(const std::string& path)
    : reader_(std::make_unique<Reader>()), name_(LocationName(path)) {
    // Records are parsed on the merge's threads: libxml2 sets up its global
    // state on the first use, which must not be two threads at once.
    xmlInitParser();
    if (path == "-") {
        reader_->fd = STDIN_FILENO;
    } else {
        reader_->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (reader_->fd < 0) {
            error_ = "cannot read " + DisplayName(path) + ": " + std::strerror(errno);
            return;
        }
        reader_->ownsFd = true;
    }
    struct stat info {};
    if (::fstat(reader_->fd, &info) == 0 && S_ISREG(info.st_mode))
        size_ = static_cast<std::uint64_t>(info.st_size);
    const int fd = reader_->fd;
    const std::string shown = DisplayName(path);
    reader_->splitter = std::make_unique<RecordSplitter>([fd, shown](char* into, std::size_t size) {
        const ssize_t got = ReadSome(fd, into, size);
        if (got < 0)
            throw std::runtime_error("cannot read " + shown + ": " + std::strerror(errno));
        return static_cast<std::size_t>(got);
    });
}

RecordsReader::~RecordsReader() = default;

// The file from its first byte through libxml2's reader: the bytes the
// splitter read first, then the rest.
bool RecordsReader::StartParser() {
    reader_->prefix = reader_->splitter->Buffered();
    reader_->splitter.reset();
    reader_->reader = xmlReaderForIO(&Reader::ReadInput, &Reader::CloseInput, reader_.get(),
                                     nullptr, nullptr, kReaderOptions);
    if (reader_->reader == nullptr)
        throw std::runtime_error("cannot read " + name_ + ": out of memory");
    xmlTextReaderSetStructuredErrorHandler(reader_->reader, OnReaderError, &reader_->error);
    return true;
}

void RecordsReader::Fail(const std::string& cause) {
    finished_ = true;
    std::string where = name_;
    const FirstError& error = reader_->error;
    const int line =
        error.cause.empty() ? xmlTextReaderGetParserLineNumber(reader_->reader) : error.line;
    const int column =
        error.cause.empty() ? xmlTextReaderGetParserColumnNumber(reader_->reader) : error.column;
    if (line > 0)
        where += ":" + std::to_string(line);
    if (line > 0 && column > 0)
        where += ":" + std::to_string(column);
    throw std::runtime_error(where + ": " + (error.cause.empty() ? cause : error.cause));
}

bool RecordsReader::Advance() {
    if (reader_->positioned) {
        reader_->positioned = false;
        return true;
    }
    // The reader parses ahead: an error it met further on counts only once
    // the reader gets there, so that the records before it are read.
    const int status = xmlTextReaderRead(reader_->reader);
    if (status < 0)
        Fail("not well-formed");
    return status == 1;
}

std::uint64_t RecordsReader::BytesRead() const {
    if (reader_->splitter)
        return reader_->splitter->BytesRead();
    if (reader_->reader == nullptr)
        return 0;
    const long consumed = xmlTextReaderByteConsumed(reader_->reader);
    return consumed > 0 ? static_cast<std::uint64_t>(consumed) : 0;
}

bool RecordsReader::Next(MergeRecord& record) {
    if (finished_ || !error_.empty())
        return false;
    RecordSplitter* splitter = reader_->splitter.get();
    if (splitter == nullptr)
        return NextParsed(record);
    try {
        if (!started_) {
            started_ = true;
            if (splitter->Begin() == RecordSplitter::Start::NeedsParser) {
                started_ = false;
                StartParser();
                return NextParsed(record);
            }
            origin_ = std::make_shared<RecordsOrigin>(
                RecordsOrigin{name_, splitter->RootTag(), splitter->RootPlace(),
                              StreamCutter(splitter->RootTag())});
            // Each record's buffer keeps the origin for it.
            splitter->KeepWithRecords(origin_);
        }
        auto extras = std::make_shared<RecordExtras>();
        TextPlace where;
        RecordText cut;
        if (!splitter->Next(cut, where, extras->complete)) {
            finished_ = true;
            return false;
        }
        if (!extras->complete) {
            finished_ = true;
            throw std::runtime_error(origin_->Diagnose(cut.text, where, false));
        }
        extras->hold = std::move(cut.hold);
        extras->text = cut.text;
        extras->origin = origin_.get();
        extras->line = where.line;
        extras->column = where.column;
        record.streams.clear();
        record.hostData = std::move(extras);
        return true;
    } catch (const SplitFailure& failure) {
        finished_ = true;
        throw std::runtime_error(Place(name_, failure.place.line, failure.place.column) + ": " +
                                 failure.what());
    }
}

void RecordsReader::Prepare(MergeRecord& record) {
    PrepareRecord(record, true);
}

void RecordsReader::PrepareParsed(MergeRecord& record) {
    PrepareRecord(record, false);
}

void RecordsReader::PrepareRecord(MergeRecord& record, bool cutFirst) {
    auto* extras = static_cast<RecordExtras*>(record.hostData.get());
    if (extras == nullptr || !extras->origin)
        return;
    // The record's text, and the origin, stay with the file's buffer while
    // the record is read here.
    const RecordHold hold = std::move(extras->hold);
    const RecordsOrigin* const origin = std::exchange(extras->origin, nullptr);
    const std::string_view recordText = std::exchange(extras->text, std::string_view());
    const TextPlace where{extras->line, extras->column};
    // Parsed, it stands between the start tag and "</records>".
    if (origin->rootTag.size() + recordText.size() + 10 > INT_MAX)
        throw std::runtime_error(Place(origin->name, where.line, where.column) +
                                 ": the record is larger than 2 GB");
    // Most records are plain XML, which the cutter reads many times faster;
    // the parser reads the rest, and says what is wrong with a record.
    RecordStreams cut;
    if (cutFirst && extras->complete && origin->cutter.Read(recordText, cut)) {
        record.streams = std::move(cut.streams);
        for (std::string& problem : cut.problems)
            extras->problems.push_back(std::move(problem));
        return;
    }
    // The parser reads the record inside the <records> start tag, for the
    // namespace declarations in scope there.
    std::string text;
    text.reserve(origin->rootTag.size() + recordText.size() + 10);
    text.append(origin->rootTag).append(recordText).append("</records>");
    thread_local RecordParser parser;
    StreamsScan scan;
    if (!parser.Scan(text, scan))
        throw std::runtime_error(origin->Diagnose(recordText, where, true));
    if (!scan.sawRecord) // the splitter cut out a record: this cannot be
        throw std::runtime_error(Place(origin->name, where.line, where.column) +
                                 ": not well-formed");
    record.streams = std::move(scan.streams);
    for (std::string& problem : scan.problems)
        extras->problems.push_back(std::move(problem));
}

bool RecordsReader::NextParsed(MergeRecord& record) {
    if (failedAhead_)
        Fail("not well-formed");
    if (finished_ || reader_->reader == nullptr)
        return false;
    xmlTextReaderPtr reader = reader_->reader;
    while (Advance()) {
        if (xmlTextReaderNodeType(reader) != XML_READER_TYPE_ELEMENT)
            continue;
        const int depth = xmlTextReaderDepth(reader);
        const char* name = reinterpret_cast<const char*>(xmlTextReaderConstName(reader));
        const std::string shown = name ? name : "";
        if (depth == 0) {
            if (shown != "records")
                Fail("the root element is <" + shown + ">, not <records>");
            started_ = true;
            continue;
        }
        if (depth != 1 || shown != "record")
            Fail("<" + shown + "> where a <record> was expected");
        xmlNodePtr element = xmlTextReaderExpand(reader);
        if (element == nullptr)
            Fail("not well-formed");

        auto extras = std::make_shared<RecordExtras>();
        ReadStreams(element, record, *extras);
        record.hostData = std::move(extras);
        // Past the record: the reader frees the subtree it expanded.
        const int status = xmlTextReaderNext(reader);
        failedAhead_ = status < 0; // raised at the next call: this record is whole
        reader_->positioned = status == 1;
        if (status == 0)
            finished_ = true;
        return true;
    }
    finished_ = true;
    if (!started_)
        Fail("no <records> element");
    return false;
}

} // namespace tessmark::cli
