// A lexical count of the enumerations that attribute-list declarations write,
// for the parser's bound on them: libxml2 checks each token of an
// enumeration against every token before it, so one of n tokens costs it
// n(n-1)/2 comparisons, and it builds the whole list before any callback
// sees the declaration.
#include "xmldom/libxml2/XMLDomTree.h"

namespace xmldom::detail {

namespace {

constexpr std::string_view kDeclaration = "<!ATTLIST";
constexpr std::size_t npos = std::string_view::npos;

// The first "<!ATTLIST" at or after `from`, found by its '!': a document's
// text holds a '!' far more rarely than a '<', and most hold none at all.
std::size_t FindDeclaration(std::string_view text, std::size_t from) {
    for (std::size_t bang = text.find('!', from + 1); bang != npos;
         bang = text.find('!', bang + 1)) {
        if (text[bang - 1] == '<' && text.substr(bang - 1).starts_with(kDeclaration))
            return bang - 1;
    }
    return npos;
}

} // namespace

// From each "<!ATTLIST" to the '>' that ends it, quoted default values
// passed over, each parenthesised group counts one token more than it has
// '|'. The groups of a declaration hold names and '|' only, so the count is
// exact for the declarations libxml2 reads; text elsewhere that happens to
// hold "<!ATTLIST" (a comment, an entity value) can only add to it.
std::size_t EnumerationComparisons(std::string_view text) {
    std::size_t comparisons = 0;
    for (std::size_t at = FindDeclaration(text, 0); at != npos; at = FindDeclaration(text, at)) {
        std::size_t tokens = 0;
        for (at += kDeclaration.size(); at < text.size() && text[at] != '>'; ++at) {
            const char c = text[at];
            if (c == '"' || c == '\'') {
                const std::size_t close = text.find(c, at + 1);
                at = close == npos ? text.size() : close;
            } else if (c == '(') {
                tokens = 1;
            } else if (c == '|') {
                comparisons += tokens;
                ++tokens;
            }
        }
    }
    return comparisons;
}

} // namespace xmldom::detail
