// The XPath work that libxml2 does not count itself, counted by the adapter
// into the evaluation's step count: unions, merged in one pass by a function
// of the adapter's own that expressions are rewritten to call, and the string
// values that functions build from node-sets.
#ifndef TESSMARK_XMLDOM_LIBXML2_XMLDOMXPATHCOUNTED_H
#define TESSMARK_XMLDOM_LIBXML2_XMLDOMXPATHCOUNTED_H

#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace xmldom::detail {

/// The name the rewritten expressions call the counted union by.
inline constexpr std::string_view kCountedUnionName = "tessmark-union";

/// `expression` with each union written as a call of `function` taking the
/// union's operands in order; none when it has no union (or does not read as
/// XPath, which compiling it reports).
std::optional<std::string> UnionsAsCalls(std::string_view expression, std::string_view function);

/// Adds `units` to the evaluation's step count; past its bound, raises
/// "Operation limit exceeded" in `parser` and answers false.
bool CountWork(xmlXPathParserContextPtr parser, std::uint64_t units);

/// The union of its node-set arguments, in document order, each node once:
/// one pass over them, counted a unit a node.
void CountedUnion(xmlXPathParserContextPtr parser, int argumentCount);

/// libxml2's function `name`, first counting the string values it will build
/// from its node-set arguments (or from the context node, for the forms
/// without one); null for a function that builds none.
xmlXPathFunction CountedCoreFunction(const xmlChar* name);

} // namespace xmldom::detail

#endif // TESSMARK_XMLDOM_LIBXML2_XMLDOMXPATHCOUNTED_H
