// The XPath work that libxml2 does not count itself, counted by the adapter
// into the evaluation's step count: unions, merged in one pass by a function
// of the adapter's own that expressions are rewritten to call, and the string
// values that functions build from node-sets.
#ifndef TESSMARK_XMLDOM_LIBXML2_XMLDOMXPATHCOUNTED_H
#define TESSMARK_XMLDOM_LIBXML2_XMLDOMXPATHCOUNTED_H

#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xmldom::detail {

/// libxml2's XPath objects and node-sets, each with one owner.
struct ObjectDeleter {
    void operator()(xmlXPathObjectPtr object) const noexcept { xmlXPathFreeObject(object); }
};
using Object = std::unique_ptr<xmlXPathObject, ObjectDeleter>;
struct NodeSetDeleter {
    void operator()(xmlNodeSetPtr set) const noexcept { xmlXPathFreeNodeSet(set); }
};
using NodeSet = std::unique_ptr<xmlNodeSet, NodeSetDeleter>;

/// Hands `set` to the evaluation as the function's result. Throws
/// std::bad_alloc where it cannot be wrapped.
void PushNodeSet(xmlXPathParserContextPtr parser, NodeSet set);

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

/// Nodes seen so far, by address: open addressing over a table kept at
/// least twice as large as what it holds, each address placed by the high
/// bits of its product with an odd constant (the low ones follow the
/// address's alignment), so that a look-up takes a probe or two.
class NodeHashSet {
public:
    explicit NodeHashSet(std::size_t expected = 0) { Reserve(expected); }

    /// Adds `node`; false when it was there already.
    bool Insert(const void* node) {
        if (2 * (count + 1) > slots.size())
            Reserve(count + 1);
        if (!Place(slots, shift, node))
            return false;
        ++count;
        return true;
    }

private:
    static bool Place(std::vector<const void*>& table, unsigned shift, const void* node) {
        const std::size_t mask = table.size() - 1;
        std::size_t at = static_cast<std::size_t>(
            (static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(node)) *
             0x9E3779B97F4A7C15u) >>
            shift);
        while (table[at] != nullptr) {
            if (table[at] == node)
                return false;
            at = (at + 1) & mask;
        }
        table[at] = node;
        return true;
    }

    void Reserve(std::size_t nodes) {
        std::size_t size = slots.empty() ? 16 : slots.size();
        unsigned bits = 4;
        while ((std::size_t{1} << bits) < size)
            ++bits;
        while (size < 2 * nodes) {
            size *= 2;
            ++bits;
        }
        if (size == slots.size())
            return;
        std::vector<const void*> grown(size, nullptr);
        for (const void* node : slots) {
            if (node != nullptr)
                Place(grown, 64 - bits, node);
        }
        slots.swap(grown);
        shift = 64 - bits;
    }

    std::vector<const void*> slots;
    unsigned shift = 60;
    std::size_t count = 0;
};

/// libxml2's function `name`, first counting the string values it will build
/// from its node-set arguments (or from the context node, for the forms
/// without one); null for a function that builds none.
xmlXPathFunction CountedCoreFunction(const xmlChar* name);

} // namespace xmldom::detail

#endif // TESSMARK_XMLDOM_LIBXML2_XMLDOMXPATHCOUNTED_H
