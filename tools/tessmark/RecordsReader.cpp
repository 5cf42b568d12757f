#include "RecordsReader.h"

#include "InputFiles.h"
#include "RecordSplitter.h"
#include "XmlErrorArg.h"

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

void AppendEscaped(std::string& out, const xmlChar* text, bool attribute) {
    if (text == nullptr)
        return;
    for (const xmlChar* c = text; *c != 0; ++c) {
        switch (*c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '\r':
            out += "&#13;";
            break;
        case '"':
            out += attribute ? "&quot;" : "\"";
            break;
        case '\t':
            out += attribute ? "&#9;" : "\t";
            break;
        case '\n':
            out += attribute ? "&#10;" : "\n";
            break;
        default:
            out += static_cast<char>(*c);
        }
    }
}

void AppendName(std::string& out, const xmlNs* ns, const xmlChar* name) {
    if (ns != nullptr && ns->prefix != nullptr) {
        out += reinterpret_cast<const char*>(ns->prefix);
        out += ':';
    }
    out += reinterpret_cast<const char*>(name);
}

void AppendDeclaration(std::string& out, const xmlNs* ns) {
    out += ns->prefix ? " xmlns:" : " xmlns";
    if (ns->prefix)
        out += reinterpret_cast<const char*>(ns->prefix);
    out += "=\"";
    AppendEscaped(out, ns->href, true);
    out += '"';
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

void OnReaderError(void* userData, XmlErrorArg error) {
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

// The parser each rendering thread reads its records with: one context,
// reused, without a dictionary of its own per document, so that no record
// takes libxml2's process-wide locks. A fresh context now and then keeps
// the names it has seen from piling up.
class RecordParser {
public:
    RecordParser() = default;
    RecordParser(const RecordParser&) = delete;
    RecordParser& operator=(const RecordParser&) = delete;
    ~RecordParser() { Drop(); }

    DocPtr Read(const std::string& text) {
        if (context_ == nullptr || uses_ >= kUsesPerContext) {
            Drop();
            context_ = xmlNewParserCtxt();
            if (context_ == nullptr)
                throw std::bad_alloc();
            uses_ = 0;
        }
        ++uses_;
#if LIBXML_VERSION < 21100
        // Here xmlCtxtReadMemory's input asks for more bytes at every
        // look-ahead check near its end, growing its buffer each time, which
        // is always for a record; an input over static memory never does.
        xmlCtxtReset(context_);
        xmlParserInputBufferPtr buffer = xmlParserInputBufferCreateStatic(
            text.data(), static_cast<int>(text.size()), XML_CHAR_ENCODING_NONE);
        if (buffer == nullptr)
            throw std::bad_alloc();
        xmlParserInputPtr input = xmlNewIOInputStream(context_, buffer, XML_CHAR_ENCODING_NONE);
        if (input == nullptr) {
            xmlFreeParserInputBuffer(buffer);
            throw std::bad_alloc();
        }
        if (inputPush(context_, input) < 0) {
            xmlFreeInputStream(input);
            throw std::bad_alloc();
        }
        xmlCtxtUseOptions(context_, kReaderOptions | XML_PARSE_NODICT);
        xmlParseDocument(context_);
        DocPtr doc(std::exchange(context_->myDoc, nullptr));
        if (!context_->wellFormed)
            doc.reset();
        xmlFreeInputStream(inputPop(context_)); // it reads `text`, which goes now
        return doc;
#else
        return DocPtr(xmlCtxtReadMemory(context_, text.data(), static_cast<int>(text.size()),
                                        nullptr, nullptr, kReaderOptions | XML_PARSE_NODICT));
#endif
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

/// Where a fast-read file's records stand: its name and its root's start tag.
struct RecordsOrigin {
    std::string name;
    std::string rootTag;
    TextPlace rootPlace;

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
        context->sax->serror = [](void* parser, XmlErrorArg error) {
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
                RecordsOrigin{name_, splitter->RootTag(), splitter->RootPlace()});
        }
        auto extras = std::make_shared<RecordExtras>();
        extras->text = origin_->rootTag;
        TextPlace where;
        if (!splitter->Next(extras->text, where, extras->complete)) {
            finished_ = true;
            return false;
        }
        if (!extras->complete) {
            finished_ = true;
            const std::string_view text(extras->text);
            throw std::runtime_error(
                origin_->Diagnose(text.substr(origin_->rootTag.size()), where, false));
        }
        extras->text += "</records>";
        extras->origin = origin_;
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
    auto* extras = static_cast<RecordExtras*>(record.hostData.get());
    if (extras == nullptr || !extras->origin)
        return;
    const std::shared_ptr<const RecordsOrigin> origin = std::move(extras->origin);
    const std::string text = std::move(extras->text);
    extras->text = std::string();
    const TextPlace where{extras->line, extras->column};
    const std::string_view recordText = std::string_view(text).substr(
        origin->rootTag.size(), text.size() - origin->rootTag.size() - 10);
    if (text.size() > INT_MAX)
        throw std::runtime_error(Place(origin->name, where.line, where.column) +
                                 ": the record is larger than 2 GB");
    thread_local RecordParser parser;
    const DocPtr doc = parser.Read(text);
    if (!doc)
        throw std::runtime_error(origin->Diagnose(recordText, where, true));
    xmlNode* element = xmlDocGetRootElement(doc.get());
    element = element ? element->children : nullptr;
    while (element != nullptr && element->type != XML_ELEMENT_NODE)
        element = element->next;
    if (element == nullptr) // the splitter cut out a record: this cannot be
        throw std::runtime_error(Place(origin->name, where.line, where.column) +
                                 ": not well-formed");
    ReadStreams(element, record, *extras);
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
