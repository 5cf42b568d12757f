// A builder for small documents made only of plain mark-up, which gives the
// tree libxml2's parse with the adapter's settings gives, without libxml2's
// fixed cost of a parse.
#ifndef TESSMARK_INTERFACES_LIBXML2_XMLDOMPLAINPARSE_H
#define TESSMARK_INTERFACES_LIBXML2_XMLDOMPLAINPARSE_H

#include "xmldom/libxml2/XMLDomTree.h"

#include <memory>
#include <string_view>

namespace xmldom::detail {

/// The tree of `utf8`, white space already handled as ParseDocument handles
/// it, when the text is a small well-formed document of ASCII made only of
/// an XML declaration, elements, attributes, namespace declarations, text,
/// the predefined entity and character references, CDATA sections and
/// comments, none of it near a bound of the full parse. Null for any other
/// text, which the full parse then reads, refusals and their reasons
/// included.
std::shared_ptr<DocTree> ParsePlainDocument(std::string_view utf8);

/// Whether ParsePlainDocument takes any text with the libxml2 loaded: it
/// builds the trees of libxml2 2.9 and hands everything to other releases.
bool PlainParseAvailable();

/// While one lives, ParsePlainDocument on its thread hands every text back,
/// so that the full parse can be compared with it.
class PlainParseOff {
public:
    PlainParseOff() noexcept;
    ~PlainParseOff();
    PlainParseOff(const PlainParseOff&) = delete;
    PlainParseOff& operator=(const PlainParseOff&) = delete;

private:
    bool was;
};

} // namespace xmldom::detail

#endif // TESSMARK_INTERFACES_LIBXML2_XMLDOMPLAINPARSE_H
