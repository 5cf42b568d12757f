#include "StreamCutter.h"

#include "xmldom/XmlChars.h"

#include <tessmark/TessmarkText.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace tessmark::cli {
namespace {

// Bounds well inside libxml2's own (nesting 256, names of 50,000 bytes,
// texts of 10 MB): a record past them is the parser's to judge.
constexpr std::size_t kLargestRecord = std::size_t{1} << 20;
constexpr std::size_t kDeepest = 200; // open elements, <records> not counted
constexpr std::size_t kLongestName = 1000;
constexpr std::size_t kMostAttributes = 64;
// Namespace declarations in scope at once: each document's root repeats
// those above it, and each prefix is looked up among them.
constexpr std::size_t kMostDeclarations = 32;

constexpr std::string_view kXmlUri = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXmlnsUri = "http://www.w3.org/2000/xmlns/";

// What a byte means to the scanner, one bit per kind of stop; 0 for a
// character that stands for itself in every context.
enum ByteKind : unsigned char {
    kMarkup = 1,    // '<'
    kReference = 2, // '&'
    kBracket = 4,   // ']', which may begin "]]>"
    kQuote = 8,     // '"' or '\''
    kHyphen = 16,   // '-', which may begin "--"
    kQuestion = 32, // '?', which may begin "?>"
    kSpace = 64,    // tab, newline or carriage return: white space, a space in a value
    kOther = 128,   // a control character, or a byte of a longer sequence
};

constexpr std::array<unsigned char, 256> kKinds = [] {
    std::array<unsigned char, 256> kinds{};
    for (std::size_t c = 0; c < 0x20; ++c)
        kinds[c] = kOther;
    for (std::size_t c = 0x80; c < 0x100; ++c)
        kinds[c] = kOther;
    kinds['\t'] = kSpace;
    kinds['\n'] = kSpace;
    kinds['\r'] = kSpace;
    kinds['<'] = kMarkup;
    kinds['&'] = kReference;
    kinds[']'] = kBracket;
    kinds['"'] = kQuote;
    kinds['\''] = kQuote;
    kinds['-'] = kHyphen;
    kinds['?'] = kQuestion;
    return kinds;
}();

unsigned char KindOf(char c) {
    return kKinds[static_cast<unsigned char>(c)];
}

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The length of the UTF-8 sequence at `at` where it is well-formed and
// encodes a character XML takes beyond ASCII, else 0.
std::size_t SequenceLength(const char* at, const char* end) {
    const auto* p = reinterpret_cast<const unsigned char*>(at);
    const auto left = static_cast<std::size_t>(end - at);
    const unsigned char lead = p[0];
    if (lead < 0xC2)
        return 0; // a continuation byte, or an overlong form of ASCII
    if (lead < 0xE0)
        return left >= 2 && IsContinuation(p[1]) ? 2 : 0;
    if (lead < 0xF0) {
        if (left < 3 || !IsContinuation(p[1]) || !IsContinuation(p[2]))
            return 0;
        if ((lead == 0xE0 && p[1] < 0xA0) || (lead == 0xED && p[1] >= 0xA0))
            return 0; // overlong, or a surrogate
        if (lead == 0xEF && p[1] == 0xBF && p[2] >= 0xBE)
            return 0; // U+FFFE, U+FFFF
        return 3;
    }
    if (lead < 0xF5) {
        if (left < 4 || !IsContinuation(p[1]) || !IsContinuation(p[2]) || !IsContinuation(p[3]))
            return 0;
        if ((lead == 0xF0 && p[1] < 0x90) || (lead == 0xF4 && p[1] >= 0x90))
            return 0; // overlong, or past U+10FFFF
        return 4;
    }
    return 0;
}

bool IsNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsNameChar(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool StartsWith(const char* at, const char* end, std::string_view text) {
    return static_cast<std::size_t>(end - at) >= text.size() &&
           std::string_view(at, text.size()) == text;
}

// Past a reference at `at` ('&'): one of the five predefined entities or a
// reference to a character XML takes; that character into `value`.
bool SkipReference(const char*& at, const char* end, std::uint32_t* value) {
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    if (!StartsWith(at, end, "&#")) {
        for (const auto& [entity, character] : kEntities) {
            if (StartsWith(at, end, entity)) {
                at += entity.size();
                if (value != nullptr)
                    *value = static_cast<unsigned char>(character);
                return true;
            }
        }
        return false;
    }
    std::uint32_t code = 0;
    const char* next = xmldom::ReadCharacterReference(at + 2, end, code);
    if (next == nullptr)
        return false;
    at = next;
    if (value != nullptr)
        *value = code;
    return true;
}

// An attribute value the scan has checked, as the parser reads it:
// references replaced, a tab, a newline or a line's end a space (the
// parser reads "\r\n" and a lone '\r' as '\n' before anything else).
std::string DecodedValue(std::string_view value) {
    std::string decoded;
    decoded.reserve(value.size());
    const char* end = value.data() + value.size();
    for (const char* at = value.data(); at < end;) {
        if (*at == '&') {
            std::uint32_t code = 0;
            SkipReference(at, end, &code);
            xmldom::AppendCodePoint(decoded, code);
        } else {
            if (*at == '\r' && at + 1 < end && at[1] == '\n')
                ++at;
            decoded += KindOf(*at) == kSpace ? ' ' : *at;
            ++at;
        }
    }
    return decoded;
}

// A qualified name as written: "local" or "prefix:local".
struct QName {
    std::string_view prefix;
    std::string_view local;
    std::string_view whole;
};

struct Attribute {
    QName name;
    std::string_view value; // as written, between its quotes
    std::string_view uri;   // its namespace, where it has a prefix
};

// A namespace declaration in scope, and the element level that made it.
struct Declared {
    std::string_view prefix; // "" for the default namespace
    std::string_view uri;
    std::size_t level;
};

struct OpenElement {
    std::string_view name;
    std::size_t scopeSize; // the declarations in scope before its own
};

// One pass over one record's text. Every function returns false where the
// text holds something the cutter does not take.
class RecordScan {
public:
    RecordScan(std::string_view text, const std::vector<StreamCutter::Declaration>& rootScope)
        : at_(text.data()), end_(text.data() + text.size()) {
        scope_.reserve(rootScope.size() + 8);
        for (const StreamCutter::Declaration& declaration : rootScope)
            scope_.push_back({declaration.prefix, declaration.uri, 0});
        open_.reserve(16);
        attributes_.reserve(8);
    }

    /// The <records> start tag, its declarations into `declared`.
    bool RootTag(std::vector<StreamCutter::Declaration>& declared) {
        if (at_ == end_ || *at_ != '<')
            return false;
        ++at_;
        StartTag tag;
        if (!ReadStartTag(tag) || tag.empty || tag.name.whole != "records" || at_ != end_)
            return false;
        for (const Declared& declaration : scope_)
            declared.push_back({std::string(declaration.prefix), std::string(declaration.uri)});
        return true;
    }

    /// The whole record, its streams into `out`.
    bool Record(RecordStreams& out) {
        out_ = &out;
        if (!StartsWith(at_, end_, "<record"))
            return false;
        for (;;) {
            if (!SkipChars(kMarkup | kReference | kBracket) || at_ == end_)
                return false;
            switch (*at_) {
            case '&':
                if (!SkipReference(at_, end_, nullptr))
                    return false;
                break;
            case ']':
                if (StartsWith(at_, end_, "]]>"))
                    return false;
                ++at_;
                break;
            default: // '<'
                if (!Markup())
                    return false;
                if (recordClosed_)
                    return at_ == end_;
                break;
            }
        }
    }

private:
    struct StartTag {
        QName name;
        const char* begin = nullptr; // its '<'
        const char* end = nullptr;   // past its '>'
        const char* last = nullptr;  // past its name or last attribute
        bool empty = false;          // "/>"
    };

    // Past characters none of which is a stop of `stops`; false at one the
    // cutter does not take.
    bool SkipChars(unsigned char stops) {
        while (at_ < end_) {
            const unsigned char kind = KindOf(*at_);
            if (kind == 0) {
                ++at_;
            } else if ((kind & stops) != 0) {
                return true;
            } else if ((kind & kOther) != 0) {
                const std::size_t length = SequenceLength(at_, end_);
                if (length == 0)
                    return false;
                at_ += length;
            } else {
                ++at_;
            }
        }
        return true;
    }

    // Past the characters up to `close` and past it; `stop` is the kind of
    // its first byte.
    bool SkipPast(unsigned char stop, std::string_view close) {
        for (;;) {
            if (!SkipChars(stop) || at_ == end_)
                return false;
            if (StartsWith(at_, end_, close)) {
                at_ += close.size();
                return true;
            }
            ++at_;
        }
    }

    bool SkipSpace() {
        const char* from = at_;
        while (at_ < end_ && IsSpace(*at_))
            ++at_;
        return at_ != from;
    }

    bool ReadNcName(std::string_view& name) {
        const char* from = at_;
        if (at_ == end_ || !IsNameStart(*at_))
            return false;
        ++at_;
        while (at_ < end_ && IsNameChar(*at_))
            ++at_;
        name = std::string_view(from, static_cast<std::size_t>(at_ - from));
        return name.size() <= kLongestName;
    }

    // A qualified name; what follows it must be neither a name's byte nor
    // ':' (a name beyond ASCII, a second colon).
    bool ReadQName(QName& name) {
        const char* from = at_;
        if (!ReadNcName(name.local))
            return false;
        name.prefix = {};
        if (at_ < end_ && *at_ == ':') {
            ++at_;
            name.prefix = name.local;
            if (!ReadNcName(name.local))
                return false;
        }
        name.whole = std::string_view(from, static_cast<std::size_t>(at_ - from));
        return at_ == end_ || (*at_ != ':' && KindOf(*at_) != kOther);
    }

    // An attribute value between its quotes.
    bool ReadValue(std::string_view& value) {
        if (at_ == end_ || KindOf(*at_) != kQuote)
            return false;
        const char quote = *at_++;
        const char* from = at_;
        for (;;) {
            if (!SkipChars(kMarkup | kReference | kQuote) || at_ == end_)
                return false;
            if (*at_ == quote)
                break;
            if (*at_ == '<')
                return false;
            if (*at_ == '&') {
                if (!SkipReference(at_, end_, nullptr))
                    return false;
            } else {
                ++at_; // the other quote
            }
        }
        value = std::string_view(from, static_cast<std::size_t>(at_ - from));
        ++at_;
        return true;
    }

    // The namespace a prefix stands for where the scan stands; false where
    // none is declared. The default namespace is "" where there is none.
    bool Resolve(std::string_view prefix, std::string_view& uri) const {
        if (prefix == "xml") {
            uri = kXmlUri;
            return true;
        }
        for (std::size_t i = scope_.size(); i-- > 0;) {
            if (scope_[i].prefix == prefix) {
                uri = scope_[i].uri;
                return true;
            }
        }
        uri = {};
        return prefix.empty();
    }

    // A namespace declaration the cutter takes: a URI that reads as it is
    // written, and neither reserved prefixes nor reserved URIs.
    bool Declare(std::string_view prefix, std::string_view uri, std::size_t level) {
        for (const char c : uri)
            if (c == '&' || c == '"' || c == '\'' || KindOf(c) == kSpace)
                return false;
        if (uri == kXmlUri || uri == kXmlnsUri)
            return false;
        if (!prefix.empty() && (uri.empty() || prefix == "xml" || prefix == "xmlns"))
            return false;
        if (scope_.size() >= kMostDeclarations)
            return false;
        scope_.push_back({prefix, uri, level});
        return true;
    }

    // A start tag after its '<': its namespace declarations go into scope,
    // at the level of the element it opens.
    bool ReadStartTag(StartTag& tag) {
        tag.begin = at_ - 1;
        if (!ReadQName(tag.name))
            return false;
        tag.last = at_;
        attributes_.clear();
        for (;;) {
            const bool spaced = SkipSpace();
            if (at_ == end_)
                return false;
            if (*at_ == '>') {
                ++at_;
                break;
            }
            if (*at_ == '/') {
                if (!StartsWith(at_, end_, "/>"))
                    return false;
                at_ += 2;
                tag.empty = true;
                break;
            }
            if (!spaced || attributes_.size() >= kMostAttributes)
                return false;
            Attribute& attribute = attributes_.emplace_back();
            if (!ReadQName(attribute.name))
                return false;
            SkipSpace();
            if (at_ == end_ || *at_ != '=')
                return false;
            ++at_;
            SkipSpace();
            if (!ReadValue(attribute.value))
                return false;
            tag.last = at_;
        }
        tag.end = at_;

        const std::size_t level = open_.size() + 1;
        for (std::size_t i = 0; i < attributes_.size(); ++i) {
            const Attribute& attribute = attributes_[i];
            for (std::size_t j = 0; j < i; ++j)
                if (attributes_[j].name.whole == attribute.name.whole)
                    return false;
            const QName& name = attribute.name;
            if (name.prefix.empty() && name.local == "xmlns") {
                if (!Declare({}, attribute.value, level))
                    return false;
            } else if (name.prefix == "xmlns") {
                if (!Declare(name.local, attribute.value, level))
                    return false;
            }
        }
        std::string_view uri;
        if (!tag.name.prefix.empty() && !Resolve(tag.name.prefix, uri))
            return false;
        // Two attributes may not have one expanded name either.
        for (std::size_t i = 0; i < attributes_.size(); ++i) {
            Attribute& attribute = attributes_[i];
            const std::string_view prefix = attribute.name.prefix;
            if (prefix.empty() || prefix == "xmlns")
                continue;
            if (!Resolve(prefix, attribute.uri))
                return false;
            for (std::size_t j = 0; j < i; ++j) {
                const Attribute& other = attributes_[j];
                if (!other.name.prefix.empty() && other.name.prefix != "xmlns" &&
                    other.name.local == attribute.name.local && other.uri == attribute.uri)
                    return false;
            }
        }
        return true;
    }

    // Markup at '<'.
    bool Markup() {
        if (end_ - at_ < 2)
            return false;
        if (at_[1] == '/')
            return EndTag();
        if (at_[1] == '?')
            return Instruction();
        if (at_[1] == '!')
            return CommentOrCData();
        ++at_;
        StartTag tag;
        const std::size_t scopeSize = scope_.size();
        if (open_.size() >= kDeepest || !ReadStartTag(tag))
            return false;
        if (open_.empty() && tag.name.whole != "record")
            return false;
        Opened(tag, scopeSize);
        if (tag.empty)
            Closed(tag.end, scopeSize);
        else
            open_.push_back({tag.name.whole, scopeSize});
        return true;
    }

    // A comment or a CDATA section at "<!"; any other declaration is the
    // parser's to judge.
    bool CommentOrCData() {
        if (StartsWith(at_, end_, "<!--")) {
            at_ += 4;
            for (;;) {
                if (!SkipChars(kHyphen) || at_ == end_)
                    return false;
                if (StartsWith(at_, end_, "--")) // only where the comment ends
                    return StartsWith(at_, end_, "-->") ? (at_ += 3, true) : false;
                ++at_;
            }
        }
        if (StartsWith(at_, end_, "<![CDATA[")) {
            at_ += 9;
            return SkipPast(kBracket, "]]>");
        }
        return false;
    }

    // A processing instruction at "<?": a target of ASCII without a colon
    // that does not begin with "xml" in any case (the parser's to judge).
    bool Instruction() {
        at_ += 2;
        std::string_view target;
        if (!ReadNcName(target))
            return false;
        if (target.size() >= 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' &&
            (target[2] | 0x20) == 'l')
            return false;
        // "<?pi ?>" holds empty data where "<?pi?>" holds none: the parser
        // writes the one as the other.
        if (!StartsWith(at_, end_, "?>") && (!SkipSpace() || StartsWith(at_, end_, "?>")))
            return false;
        return SkipPast(kQuestion, "?>");
    }

    bool EndTag() {
        at_ += 2;
        QName name;
        if (!ReadQName(name))
            return false;
        SkipSpace();
        if (at_ == end_ || *at_ != '>' || open_.empty() || open_.back().name != name.whole)
            return false;
        ++at_;
        const std::size_t scopeSize = open_.back().scopeSize;
        open_.pop_back();
        Closed(at_, scopeSize);
        return true;
    }

    // What an element's start means at its level: <record>, a <stream> or
    // another element in it, a document's root.
    void Opened(const StartTag& tag, std::size_t scopeSize) {
        const std::size_t level = open_.size() + 1;
        if (level == 2) {
            OpenStream(tag);
        } else if (level == 3 && inStream_) {
            documentBegin_ = tag.begin;
            documentInsert_ = tag.last;
            Inherited(scopeSize, inherited_);
        }
    }

    // What an element's end means; `end` is past it.
    void Closed(const char* end, std::size_t scopeSize) {
        scope_.resize(scopeSize);
        const std::size_t level = open_.size() + 1;
        if (level == 1) {
            recordClosed_ = true;
        } else if (level == 2) {
            inStream_ = false;
        } else if (level == 3 && inStream_) {
            std::string& text = out_->streams.back().second.emplace_back();
            text.reserve(static_cast<std::size_t>(end - documentBegin_) + inherited_.size());
            text.append(documentBegin_, documentInsert_);
            text += inherited_;
            text.append(documentInsert_, end);
        }
    }

    void OpenStream(const StartTag& tag) {
        inStream_ = false;
        std::string_view uri;
        Resolve(tag.name.prefix, uri);
        if (!tag.name.prefix.empty() || tag.name.local != "stream" || !uri.empty()) {
            std::string& problem = out_->problems.emplace_back("<");
            problem += tag.name.local;
            problem += "> in a record is not a <stream>; it was passed over";
            return;
        }
        std::string name;
        for (const Attribute& attribute : attributes_) {
            if (attribute.name.prefix.empty() && attribute.name.local == "name") {
                name = DecodedValue(attribute.value);
                break;
            }
        }
        if (name.empty()) {
            out_->problems.emplace_back("a <stream> without a name was passed over");
            return;
        }
        out_->streams.emplace_back(ToUtf16(name), std::vector<std::string>());
        inStream_ = true;
    }

    // The declarations in scope where a document's root stands that it does
    // not make itself, written as attributes: its parents' innermost first,
    // each prefix once.
    void Inherited(std::size_t scopeSize, std::string& out) const {
        out.clear();
        const auto shadowed = [&](std::size_t i) {
            for (std::size_t j = i + 1; j < scope_.size(); ++j)
                if (scope_[j].prefix == scope_[i].prefix)
                    return true;
            return false;
        };
        for (std::size_t level = 3; level-- > 0;) {
            for (std::size_t i = 0; i < scopeSize; ++i) {
                const Declared& declaration = scope_[i];
                if (declaration.level != level || shadowed(i))
                    continue;
                out += declaration.prefix.empty() ? " xmlns" : " xmlns:";
                out += declaration.prefix;
                out += "=\"";
                out += declaration.uri;
                out += '"';
            }
        }
    }

    const char* at_;
    const char* end_;
    RecordStreams* out_ = nullptr;
    std::vector<Declared> scope_;
    std::vector<OpenElement> open_;
    std::vector<Attribute> attributes_; // of the last start tag read
    bool inStream_ = false;             // within a <stream> with a name
    bool recordClosed_ = false;
    const char* documentBegin_ = nullptr;  // the '<' of the open document's root
    const char* documentInsert_ = nullptr; // where its root's start tag takes more
    std::string inherited_;                // what it takes there
};

} // namespace

StreamCutter::StreamCutter(std::string_view rootTag) {
    std::vector<Declaration> declared;
    RecordScan scan(rootTag, {});
    if (!scan.RootTag(declared))
        return;
    rootScope_ = std::move(declared);
    takesRecords_ = true;
}

bool StreamCutter::Read(std::string_view record, RecordStreams& into) const {
    if (!takesRecords_ || record.size() > kLargestRecord)
        return false;
    RecordStreams read;
    RecordScan scan(record, rootScope_);
    if (!scan.Record(read))
        return false;
    into = std::move(read);
    return true;
}

} // namespace tessmark::cli
