// The commonest lookups, walked by the adapter itself: an absolute path of
// child steps, each an unprefixed name or *, optionally [n], and at the end
// optionally an attribute step (@name, @*) or text(). For these libxml2
// builds an evaluation (and for the plainest a streaming pattern over every
// node down to the path's depth) that costs far more than the few nodes such
// a path looks at.
#ifndef TESSMARK_XMLDOM_LIBXML2_XMLDOMXPATHSIMPLE_H
#define TESSMARK_XMLDOM_LIBXML2_XMLDOMXPATHSIMPLE_H

#include "xmldom/XMLDom.h"

#include <libxml/tree.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xmldom::detail {

/// A path read from its text once, when its expression is compiled, and
/// walked over any document: it selects what libxml2 selects for the same
/// text, in document order. Names are compared as libxml2 compares them: an
/// unprefixed name matches only elements (and attributes) in no namespace,
/// * any element (@* any attribute).
class SimplePath {
public:
    /// The path `expression` spells, or none when it is not of that form
    /// exactly (white space, prefixes, other axes, abbreviations, functions
    /// and other predicates are libxml2's to evaluate). Names are ASCII.
    static std::optional<SimplePath> Read(std::string_view expression);

    /// What a walk took: one unit for the walk and one for each node it
    /// looked at, and whether it stopped before the end because the next node
    /// would have taken it past its bound.
    struct Walk {
        std::uint64_t units = 0;
        bool metBound = false;
    };

    /// Appends the nodes the path selects in `doc` to `nodes`, in document
    /// order, taking at most `bound` units; what it appended before meeting
    /// the bound is left for the caller to drop.
    Walk Select(const xmlDoc* doc, std::uint64_t bound, std::vector<NodeRef>& nodes) const;

    /// One child step to elements.
    struct Step {
        std::string name;           // empty for *
        std::uint32_t position = 0; // n of [n], 0 without a predicate
    };
    /// What the path selects at its end.
    enum class Last : std::uint8_t { Element, Attribute, Text };

private:
    std::vector<Step> steps; // at least one
    Last last = Last::Element;
    std::string attributeName; // for Last::Attribute; empty for @*
};

} // namespace xmldom::detail

#endif // TESSMARK_XMLDOM_LIBXML2_XMLDOMXPATHSIMPLE_H
