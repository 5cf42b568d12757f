// A lexical count of the attributes of each start tag, for the parser's bound
// on attributes per element: one pass over the text, ahead of libxml2, whose
// checks of a start tag's attributes cost the square of their number.
#include "XMLDomTree.h"

namespace xmldom::detail {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// Past the end of `terminator` found from `at`, or npos.
std::size_t Past(std::string_view text, std::size_t at, std::string_view terminator) {
    const std::size_t found = text.find(terminator, at);
    return found == npos ? npos : found + terminator.size();
}

// Past the literal whose opening quote is at `at`, or npos.
std::size_t PastLiteral(std::string_view text, std::size_t at) {
    const std::size_t close = text.find(text[at], at + 1);
    return close == npos ? npos : close + 1;
}

// Past a "<!" declaration that is no comment and no CDATA section (a
// document type, with its internal subset), from just after the "<!".
// Literals, comments and PIs in the subset may hold any of "[]<>".
std::size_t PastDeclaration(std::string_view text, std::size_t at) {
    bool inSubset = false;
    while (at != npos) {
        at = text.find_first_of(inSubset ? "\"'<]" : "\"'[>", at);
        if (at == npos)
            return npos;
        switch (text[at]) {
        case '"':
        case '\'':
            at = PastLiteral(text, at);
            break;
        case '[':
            inSubset = true;
            ++at;
            break;
        case ']':
            inSubset = false;
            ++at;
            break;
        case '>':
            return at + 1;
        default: // '<' in the subset
            if (text.substr(at, 4) == "<!--")
                at = Past(text, at + 4, "-->");
            else if (text.substr(at, 2) == "<?")
                at = Past(text, at + 2, "?>");
            else
                ++at;
        }
    }
    return npos;
}

} // namespace

bool HasStartTagWithMoreAttributes(std::string_view text, std::size_t bound) {
    std::size_t at = 0;
    while (at != npos && (at = text.find('<', at)) != npos) {
        const std::string_view rest = text.substr(at);
        if (rest.starts_with("<!--")) {
            at = Past(text, at + 4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            at = Past(text, at + 9, "]]>");
        } else if (rest.starts_with("<?")) {
            at = Past(text, at + 2, "?>");
        } else if (rest.starts_with("<!")) {
            at = PastDeclaration(text, at + 2);
        } else if (rest.starts_with("</")) {
            at = Past(text, at + 2, ">");
        } else {
            // A start tag: each attribute has one quoted value, which may
            // hold '>'; the tag ends at the first '>' outside them.
            std::size_t values = 0;
            for (++at; at != npos;) {
                at = text.find_first_of("\"'>", at);
                if (at == npos)
                    return false;
                if (text[at] == '>') {
                    ++at;
                    break;
                }
                if (++values > bound)
                    return true;
                at = PastLiteral(text, at);
            }
        }
    }
    return false;
}

} // namespace xmldom::detail
