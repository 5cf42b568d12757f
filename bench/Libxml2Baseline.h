// The baselines: the same work done with libxml2 directly, so that each
// module benchmark can be read as a ratio over a raw parse in the same run.
#ifndef TESSMARK_BENCH_LIBXML2BASELINE_H
#define TESSMARK_BENCH_LIBXML2BASELINE_H

#include <libxml/tree.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bench {

struct XmlDocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDocHolder = std::unique_ptr<xmlDoc, XmlDocFree>;

/// Parses UTF-8 text with the options the module's DOM adapter uses.
XmlDocHolder Parse(const std::string& utf8);

/// What a walk of the whole tree saw.
struct WalkCounts {
    std::int64_t elements = 0;
    std::int64_t textBytes = 0;
};
/// Visits every node from the root element, depth first, reading each text.
WalkCounts Walk(const xmlDoc& doc);

/// Evaluates `xpath` on each document's root element in order and reads the
/// texts of the first document that selects anything; returns their bytes.
std::int64_t SelectFirstMatch(const std::vector<XmlDocHolder>& docs, const std::string& xpath);

} // namespace bench

#endif // TESSMARK_BENCH_LIBXML2BASELINE_H
