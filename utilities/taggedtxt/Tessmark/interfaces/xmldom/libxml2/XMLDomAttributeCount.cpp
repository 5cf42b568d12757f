// A lexical count of the attributes of start tags, for the parser's bound on
// attributes per element: one pass over the text ahead of libxml2, whose
// checks of a start tag's attributes cost the square of their number.
#include "xmldom/libxml2/XMLDomTree.h"

namespace xmldom::detail {

// libxml2 takes an attribute only with its value, a quoted text that a '<'
// ends at the latest, and ends a start tag at the first '>' outside a value
// or at a '<' anywhere. So at every '<' that may open a start tag, the values
// opened before that end bound the attributes libxml2 can take there,
// however the text around it parses: inside a comment or a CDATA section the
// count is a harmless overestimate, and no state carried from earlier text
// can make it miss a tag. Each character is looked at once or twice.
bool HasStartTagWithMoreAttributes(std::string_view text, std::size_t bound) {
    // Each value counted opens at a quote of its own, so a text of no more
    // characters than the bound has no tag past it: nearly every record.
    if (text.size() <= bound)
        return false;
    constexpr std::size_t npos = std::string_view::npos;
    std::size_t at = text.find('<');
    while (at != npos) {
        const char next = at + 1 < text.size() ? text[at + 1] : '\0';
        if (next == '!' || next == '?' || next == '/') { // no attributes there
            at = text.find('<', at + 1);
            continue;
        }
        std::size_t values = 0;
        for (at = at + 1;;) {
            at = text.find_first_of("\"'<>", at);
            if (at == npos || text[at] == '<')
                break; // the next '<' starts over
            if (text[at] == '>') {
                at = text.find('<', at + 1);
                break;
            }
            const std::size_t close = text.find_first_of(text[at] == '"' ? "\"<" : "'<", at + 1);
            if (++values > bound)
                return true;
            if (close == npos || text[close] == '<') {
                // libxml2 may take a value that a '<' cuts short, but no
                // attribute after it.
                at = close;
                break;
            }
            at = close + 1;
        }
    }
    return false;
}

} // namespace xmldom::detail
