// The quick way through a record of a records file: a strict reader of the
// plain XML that records nearly always hold. It checks that the record is
// well-formed and cuts each stream's documents out of its text as they
// stand, adding to each document's root start tag the namespace
// declarations in scope there, so that no parser runs over the record
// before the module parses its documents.
//
// It says no to anything it does not handle in full: a DOCTYPE or other
// declaration, an entity other than the five predefined ones, a name beyond
// ASCII, a prefix not declared, a namespace URI that holds a reference, a
// quote or white space other than ' ', the reserved prefixes and URIs
// declared, a processing instruction whose target begins with "xml" or
// whose data is empty, a record past its bounds (of size, nesting,
// attributes and declarations in scope). It says no as well to anything
// wrong. Libxml2's parser then reads the record, so that what it refuses,
// and what it makes of an unusual construct, stay its own.
#ifndef TESSMARK_TOOLS_TESSMARK_STREAMCUTTER_H
#define TESSMARK_TOOLS_TESSMARK_STREAMCUTTER_H

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessmark::cli {

/// A record's streams, each with its documents' texts in order, and what
/// was wrong with the record's shape.
struct RecordStreams {
    std::vector<std::pair<std::u16string, std::vector<std::string>>> streams;
    std::vector<std::string> problems;
};

class StreamCutter {
public:
    /// Reads the <records> start tag, once per file. Where it does not take
    /// that tag, it takes none of the file's records.
    explicit StreamCutter(std::string_view rootTag);

    /// Checks `record`, its text from "<record" to its end tag's '>', and
    /// gives its streams and problems. False, with `into` as it was, where
    /// the parser must read the record instead.
    bool Read(std::string_view record, RecordStreams& into) const;

    /// A namespace declaration; the default namespace has the prefix "".
    struct Declaration {
        std::string prefix;
        std::string uri;
    };

private:
    std::vector<Declaration> rootScope_; // declared by the <records> start tag
    bool takesRecords_ = false;
};

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_STREAMCUTTER_H
