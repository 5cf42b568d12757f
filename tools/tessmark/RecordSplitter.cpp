#include "RecordSplitter.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tessmark::cli {
namespace {

constexpr std::size_t kChunk = std::size_t{256} * 1024;
// Bytes read and not given yet that are few enough to move early.
constexpr std::size_t kSmallRest = std::size_t{16} * 1024;
constexpr auto npos = std::string::npos;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool EndsName(char c) {
    return IsSpace(c) || c == '/' || c == '>';
}

// The declared encoding is one the splitter reads as it stands.
bool IsUtf8Name(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name == "utf-8" || name == "utf8";
}

// The value of `encoding` in an XML declaration: "" when there is none, "?"
// when the declaration is not one the splitter follows.
std::string DeclaredEncoding(std::string_view declaration) {
    const std::size_t at = declaration.find("encoding");
    if (at == npos)
        return {};
    std::size_t i = at + 8;
    while (i < declaration.size() && IsSpace(declaration[i]))
        ++i;
    if (i >= declaration.size() || declaration[i] != '=')
        return "?";
    ++i;
    while (i < declaration.size() && IsSpace(declaration[i]))
        ++i;
    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\''))
        return "?";
    const std::size_t close = declaration.find(declaration[i], i + 1);
    if (close == npos)
        return "?";
    return std::string(declaration.substr(i + 1, close - i - 1));
}

} // namespace

RecordSplitter::RecordSplitter(Read read)
    : read_(std::move(read)), pool_(RecordBufferPool::Make()), buffer_(pool_->Take(0)) {}

RecordSplitter::~RecordSplitter() {
    RecordBufferPool::Retire(buffer_, given_);
}

void RecordSplitter::KeepWithRecords(std::shared_ptr<const void> keep) {
    keep_ = std::move(keep);
    buffer_->keep = keep_;
}

void RecordSplitter::MoveTo(RecordBuffer* next) {
    next->keep = keep_;
    RecordBufferPool::Retire(std::exchange(buffer_, next), std::exchange(given_, 0));
}

bool RecordSplitter::Fill() {
    if (atEnd_)
        return false;
    const std::size_t before = Bytes().size();
    if (given_ > 0 && Bytes().capacity() < before + kChunk) {
        // Records given out of this buffer still read it: the bytes move to
        // a larger one, at the same places, and the old one is left to them.
        RecordBuffer* larger = pool_->Take(2 * (before + kChunk));
        larger->bytes.assign(Bytes());
        MoveTo(larger);
    }
    // Growing within the capacity moves nothing: the bytes given out stay
    // where they are, and only bytes past them are written.
    Bytes().resize(before + kChunk);
    const std::size_t got = read_(&Bytes()[before], kChunk);
    Bytes().resize(before + got);
    atEnd_ = got == 0;
    return got > 0;
}

bool RecordSplitter::Have(std::size_t at, std::size_t count) {
    while (Bytes().size() < at + count)
        if (!Fill())
            return false;
    return true;
}

bool RecordSplitter::StartsWith(std::size_t at, std::string_view text) {
    return Have(at, text.size()) && std::string_view(Bytes()).substr(at, text.size()) == text;
}

std::size_t RecordSplitter::Find(std::size_t from, std::string_view text) {
    for (;;) {
        const std::size_t at = Bytes().find(text, from);
        if (at != npos)
            return at;
        // A match may begin in the last bytes and end in the next chunk.
        if (Bytes().size() >= text.size())
            from = std::max(from, Bytes().size() - text.size() + 1);
        if (!Fill())
            return npos;
    }
}

std::size_t RecordSplitter::FindChar(std::size_t from, char c) {
    for (;;) {
        if (from < Bytes().size()) {
            const void* at = std::memchr(Bytes().data() + from, c, Bytes().size() - from);
            if (at != nullptr)
                return static_cast<std::size_t>(static_cast<const char*>(at) - Bytes().data());
            from = Bytes().size();
        }
        if (!Fill())
            return npos;
    }
}

// The ">" that ends the tag whose name starts at `from`: a ">" in a quoted
// attribute value does not end it.
std::size_t RecordSplitter::EndOfTag(std::size_t from) {
    for (std::size_t i = from;;) {
        if (i >= Bytes().size() && !Fill())
            return npos;
        const char c = Bytes()[i];
        if (c == '>')
            return i;
        if (c == '"' || c == '\'') {
            const std::size_t close = FindChar(i + 1, c);
            if (close == npos)
                return npos;
            i = close + 1;
            continue;
        }
        ++i;
    }
}

// Past a comment, CDATA section or processing instruction at `at` (npos
// when the file ends in it); `known` false for any other "<!" or "<?".
std::size_t RecordSplitter::SkipMarkup(std::size_t at, bool& known) {
    known = true;
    std::size_t end = npos;
    if (StartsWith(at, "<!--")) {
        end = Find(at + 4, "-->");
        return end == npos ? npos : end + 3;
    }
    if (StartsWith(at, "<![CDATA[")) {
        end = Find(at + 9, "]]>");
        return end == npos ? npos : end + 3;
    }
    if (StartsWith(at, "<?")) {
        end = Find(at + 2, "?>");
        return end == npos ? npos : end + 2;
    }
    known = false;
    return npos;
}

// From the '<' at `at`, follows the elements' depth over the start and end
// tags that end within the buffer, as Next does one at a time, without
// reading more of the file: stops at a comment, CDATA section, processing
// instruction or declaration, at a tag cut by the buffer's end (at its '<'),
// at the end of the buffer between tags, or where the record ends (`end`
// set past its last '>').
std::size_t RecordSplitter::ScanTags(std::size_t at, std::size_t& depth, std::size_t& end) const {
    const char* const data = Bytes().data();
    const char* const limit = data + Bytes().size();
    const char* p = data + at;
    for (;;) {
        if (limit - p < 2)
            return static_cast<std::size_t>(p - data);
        const char second = p[1];
        if (second == '!' || second == '?')
            return static_cast<std::size_t>(p - data);
        const char* q = p + 2;
        if (second == '/') {
            while (q < limit && *q != '>')
                ++q;
        } else {
            // A '>' in a quoted attribute value does not end the tag.
            while (q < limit && *q != '>') {
                if (*q == '"' || *q == '\'') {
                    const void* close =
                        std::memchr(q + 1, *q, static_cast<std::size_t>(limit - q - 1));
                    if (close == nullptr) {
                        q = limit;
                        break;
                    }
                    q = static_cast<const char*>(close);
                }
                ++q;
            }
        }
        if (q >= limit)
            return static_cast<std::size_t>(p - data);
        if (second == '/') {
            if (--depth == 0) {
                end = static_cast<std::size_t>(q + 1 - data);
                return end;
            }
        } else if (q[-1] != '/') {
            ++depth;
        } else if (depth == 0) {
            end = static_cast<std::size_t>(q + 1 - data); // <record/>
            return end;
        }
        p = q + 1;
        while (p < limit && *p != '<')
            ++p;
        if (p == limit)
            return static_cast<std::size_t>(p - data);
    }
}

std::string RecordSplitter::NameAt(std::size_t at) {
    std::size_t end = at;
    while ((end < Bytes().size() || Fill()) && !EndsName(Bytes()[end]))
        ++end;
    return Bytes().substr(at, end - at);
}

// Lines and columns as the parser counts them: a column per character, so
// UTF-8 continuation bytes do not count.
void RecordSplitter::CountTo(std::size_t at) {
    const char* p = Bytes().data() + counted_;
    const char* end = Bytes().data() + at;
    while (p < end) {
        const void* newline = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        if (newline == nullptr)
            break;
        ++place_.line;
        place_.column = 1;
        p = static_cast<const char*>(newline) + 1;
    }
    place_.column += static_cast<std::uint64_t>(std::count_if(
        p, end, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    counted_ = at;
}

void RecordSplitter::Fail(std::size_t at, const std::string& cause) {
    finished_ = true;
    CountTo(std::min(at, Bytes().size()));
    throw SplitFailure(place_, cause);
}

// Drops what was given, so that the buffer holds at most two chunks and a
// record. A buffer that records were given out of is left to them as it is,
// and the bytes not given yet move to a new one: best once half a chunk is
// given and little is left to give, so that little moves (the next read
// then fills the new buffer), and at the latest once a whole chunk is given.
void RecordSplitter::Compact() {
    CountTo(position_);
    const std::size_t rest = Bytes().size() - position_;
    if (position_ < kChunk / 2 || (position_ < kChunk && rest > kSmallRest))
        return;
    if (given_ > 0) {
        RecordBuffer* next = pool_->Take(rest + 2 * kChunk);
        next->bytes.assign(Bytes(), position_);
        MoveTo(next);
    } else {
        Bytes().erase(0, position_);
    }
    base_ += position_;
    counted_ -= position_;
    position_ = 0;
}

RecordSplitter::Start RecordSplitter::Begin() {
    std::size_t i = 0;
    if (StartsWith(0, "\xEF\xBB\xBF"))
        i = 3; // the byte order mark of UTF-8; the parser does not count it
    counted_ = i;
    if (!Have(i, 1) || Bytes()[i] != '<')
        return Start::NeedsParser; // UTF-16, EBCDIC, white space, text: the parser says
    if (StartsWith(i, "<?xml") && Have(i, 6) && IsSpace(Bytes()[i + 5])) {
        const std::size_t end = Find(i, "?>");
        if (end == npos)
            return Start::NeedsParser;
        const std::string encoding = DeclaredEncoding(std::string_view(Bytes()).substr(i, end - i));
        if (!encoding.empty() && !IsUtf8Name(encoding))
            return Start::NeedsParser;
        i = end + 2;
    }
    for (;;) {
        while ((i < Bytes().size() || Fill()) && IsSpace(Bytes()[i]))
            ++i;
        if (!Have(i, 2) || Bytes()[i] != '<')
            return Start::NeedsParser;
        if (Bytes()[i + 1] == '!' || Bytes()[i + 1] == '?') {
            bool known = false;
            const std::size_t next = SkipMarkup(i, known);
            // A DOCTYPE declares entities and defaults only the parser knows.
            if (!known || next == npos || StartsWith(i, "<![CDATA["))
                return Start::NeedsParser;
            i = next;
            continue;
        }
        break;
    }
    const std::string name = NameAt(i + 1);
    const std::size_t end = EndOfTag(i + 1);
    if (name.empty() || end == npos)
        return Start::NeedsParser;
    if (name != "records")
        Fail(i, "the root element is <" + name + ">, not <records>");
    CountTo(i);
    rootPlace_ = place_;
    rootTag_ = Bytes().substr(i, end + 1 - i);
    position_ = end + 1;
    if (Bytes()[end - 1] == '/')
        finished_ = true; // <records/>: no records
    return Start::Records;
}

bool RecordSplitter::Next(RecordText& record, TextPlace& where, bool& complete) {
    if (finished_)
        return false;
    Compact();
    std::size_t i = position_;
    for (;;) {
        // Text between records is passed over, as the full reader does.
        i = FindChar(i, '<');
        if (i == npos)
            Fail(Bytes().size(),
                 "Premature end of data in tag records line " + std::to_string(rootPlace_.line));
        if (!Have(i, 2))
            Fail(i, "Premature end of data in tag records line " + std::to_string(rootPlace_.line));
        const char second = Bytes()[i + 1];
        if (second == '!' || second == '?') {
            bool known = false;
            const std::size_t next = SkipMarkup(i, known);
            if (!known)
                Fail(i, "not well-formed: markup other than a record in <records>");
            if (next == npos)
                Fail(Bytes().size(), "Premature end of data in tag records line " +
                                         std::to_string(rootPlace_.line));
            i = next;
            continue;
        }
        if (second == '/') {
            const std::string name = NameAt(i + 2);
            if (name != "records")
                Fail(i, "Opening and ending tag mismatch: records line " +
                            std::to_string(rootPlace_.line) + " and " + name);
            const std::size_t close = FindChar(i + 2, '>');
            if (close == npos)
                Fail(Bytes().size(), "expected '>'");
            // After the root: white space, comments and processing instructions only.
            std::size_t k = close + 1;
            for (;;) {
                while ((k < Bytes().size() || Fill()) && IsSpace(Bytes()[k]))
                    ++k;
                if (k >= Bytes().size())
                    break;
                bool known = false;
                const std::size_t next =
                    Bytes()[k] == '<' && !StartsWith(k, "<![CDATA[") ? SkipMarkup(k, known) : npos;
                if (!known || next == npos)
                    Fail(k, "Extra content at the end of the document");
                k = next;
            }
            position_ = k;
            finished_ = true;
            return false;
        }
        break;
    }
    const std::string name = NameAt(i + 1);
    if (name != "record")
        Fail(i, "<" + name + "> where a <record> was expected");

    // The record: the elements' depth, from its start tag to its end tag.
    std::size_t depth = 0;
    std::size_t end = npos;
    for (std::size_t k = i; k != npos;) {
        // The tags that stand whole in the buffer, in one pass; the one
        // that does not, and any other markup, below.
        k = ScanTags(k, depth, end);
        if (end != npos)
            break;
        if (Bytes()[k] != '<') {
            k = FindChar(k, '<');
            continue;
        }
        std::size_t next = npos;
        if (!Have(k, 2))
            break;
        const char second = Bytes()[k + 1];
        if (second == '!' || second == '?') {
            bool known = false;
            next = SkipMarkup(k, known);
            if (!known) { // a DOCTYPE in a record, say: its parser says what is wrong
                const std::size_t close = FindChar(k + 2, '>');
                next = close == npos ? npos : close + 1;
            }
        } else if (second == '/') {
            const std::size_t close = FindChar(k + 2, '>');
            next = close == npos ? npos : close + 1;
            if (next != npos && --depth == 0) {
                end = next;
                break;
            }
        } else {
            const std::size_t close = EndOfTag(k + 1);
            next = close == npos ? npos : close + 1;
            if (next != npos && Bytes()[close - 1] != '/') {
                ++depth;
            } else if (next != npos && depth == 0) {
                end = next; // <record/>
                break;
            }
        }
        k = next == npos ? npos : FindChar(next, '<');
    }
    CountTo(i);
    where = place_;
    complete = end != npos;
    if (!complete) {
        end = Bytes().size();
        finished_ = true;
    }
    record.hold = RecordBufferPool::GiveOut(buffer_);
    ++given_;
    record.text = std::string_view(Bytes()).substr(i, end - i);
    position_ = end;
    return true;
}

} // namespace tessmark::cli
