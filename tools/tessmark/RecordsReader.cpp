#include "RecordsReader.h"

#include "InputFiles.h"

#include <libxml/tree.h>
#include <libxml/xmlreader.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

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

void OnReaderError(void* userData, xmlErrorPtr error) {
    auto* first = static_cast<FirstError*>(userData);
    if (error == nullptr || error->level < XML_ERR_ERROR || !first->cause.empty())
        return;
    first->line = error->line;
    first->column = error->int2;
    first->cause = error->message ? error->message : "not well-formed";
    while (!first->cause.empty() && (first->cause.back() == '\n' || first->cause.back() == ' '))
        first->cause.pop_back();
}

} // namespace

struct RecordsReader::Reader {
    xmlTextReaderPtr reader = nullptr;
    int fd = -1;
    bool ownsFd = false;
    bool positioned = false; // the reader already stands on the next node
    FirstError error;

    ~Reader() {
        if (reader != nullptr)
            xmlFreeTextReader(reader);
        if (ownsFd)
            ::close(fd);
    }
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
    reader_->reader = xmlReaderForFd(reader_->fd, nullptr, nullptr, kReaderOptions);
    if (reader_->reader == nullptr) {
        error_ = "cannot read " + DisplayName(path) + ": out of memory";
        return;
    }
    xmlTextReaderSetStructuredErrorHandler(reader_->reader, OnReaderError, &reader_->error);
}

RecordsReader::~RecordsReader() = default;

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
    if (reader_->reader == nullptr)
        return 0;
    const long consumed = xmlTextReaderByteConsumed(reader_->reader);
    return consumed > 0 ? static_cast<std::uint64_t>(consumed) : 0;
}

bool RecordsReader::Next(MergeRecord& record) {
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
        record.streams.clear();
        for (xmlNode* child = element->children; child != nullptr; child = child->next) {
            if (child->type != XML_ELEMENT_NODE)
                continue;
            if (!NameIs(child, "stream")) {
                extras->problems.push_back("<" +
                                           std::string(reinterpret_cast<const char*>(child->name)) +
                                           "> in a record is not a <stream>; it was passed over");
                continue;
            }
            xmlChar* streamName = xmlGetNoNsProp(child, reinterpret_cast<const xmlChar*>("name"));
            const std::string stream = streamName ? reinterpret_cast<const char*>(streamName) : "";
            xmlFree(streamName);
            if (stream.empty()) {
                extras->problems.push_back("a <stream> without a name was passed over");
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
