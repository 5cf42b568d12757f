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

// `element` as a document of its own: a deep copy as the root element,
// declaring every namespace that was in scope where it stood.
xmlDocPtr DocumentOf(xmlNode* element) {
    xmlDocPtr doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    if (doc == nullptr)
        throw std::bad_alloc();
    xmlNodePtr copy = xmlDocCopyNode(element, doc, 1);
    if (copy == nullptr) {
        xmlFreeDoc(doc);
        throw std::bad_alloc();
    }
    xmlDocSetRootElement(doc, copy);
    if (xmlNsPtr* inScope = xmlGetNsList(element->doc, element)) {
        for (xmlNsPtr* ns = inScope; *ns != nullptr; ++ns)
            if (xmlSearchNs(doc, copy, (*ns)->prefix) == nullptr)
                xmlNewNs(copy, (*ns)->href, (*ns)->prefix);
        xmlFree(inScope);
    }
    return doc;
}

std::string Serialise(xmlDocPtr doc) {
    xmlBufferPtr buffer = xmlBufferCreate();
    if (buffer == nullptr)
        throw std::bad_alloc();
    const int written = xmlNodeDump(buffer, doc, xmlDocGetRootElement(doc), 0, 0);
    std::string text;
    if (written >= 0)
        text.assign(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                    static_cast<std::size_t>(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    if (written < 0)
        throw std::bad_alloc();
    return text;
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

RecordsReader::RecordsReader(const std::string& path, bool keepDocuments)
    : reader_(std::make_unique<Reader>()), name_(LocationName(path)),
      keepDocuments_(keepDocuments) {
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
    const int status = xmlTextReaderRead(reader_->reader);
    if (status < 0 || !reader_->error.cause.empty())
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
            SourceDocuments documents;
            for (xmlNode* root = child->children; root != nullptr; root = root->next) {
                if (root->type != XML_ELEMENT_NODE)
                    continue;
                xmlDocPtr doc = DocumentOf(root);
                try {
                    texts.push_back(Serialise(doc));
                } catch (...) {
                    xmlFreeDoc(doc);
                    throw;
                }
                if (keepDocuments_)
                    documents.Adopt(doc);
                else
                    xmlFreeDoc(doc);
            }
            record.streams.emplace_back(ToUtf16(stream), std::move(texts));
            if (keepDocuments_)
                extras->documents.emplace_back(stream, std::move(documents));
        }
        record.hostData = std::move(extras);
        // Past the record: the reader frees the subtree it expanded.
        const int status = xmlTextReaderNext(reader);
        if (status < 0 || !reader_->error.cause.empty())
            Fail("not well-formed");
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
