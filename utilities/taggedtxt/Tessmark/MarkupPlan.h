// The compiled form of a parsed mark-up: its nodes in document order, each
// with what the walk reads from the mark-up alone (texts, styles, the field it
// is, a look-up's attributes). A resolution of the same text runs the plan
// instead of walking the document again; everything that depends on the call
// (field values, mode, document path, the sources, the output bound) is
// decided when a step runs.
#ifndef TESSMARK_MARKUPPLAN_H
#define TESSMARK_MARKUPPLAN_H

#include "xmldom/XMLDom.h"

#include <tessmark/TessmarkTypes.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessmark {

/// The field elements, in the order their names are tried.
enum class Field : std::uint8_t {
    Body,
    CurrentTime,
    CurrentDate,
    DocName,
    DocPath,
    LastModified,
    DateCreated,
    Paragraph,
    DataLookup,
};

/// The element name of each field, indexed by Field (literals, so each is
/// also a terminated text).
inline constexpr std::u16string_view kFieldNames[] = {
    u"body",         u"currtime",    u"currdate", u"docname",   u"docpath",
    u"lastmodified", u"datecreated", u"p",        u"intstgxml",
};

/// The attributes of a look-up element; each missing when the element has
/// none of that name or its value could not be read.
struct PlanLookup {
    bool hasAttributes = false;
    std::optional<std::u16string> stream;
    std::optional<std::u16string> select;
    std::optional<std::u16string> alt;
};

/// One node of the mark-up, as the walk renders it.
struct PlanStep {
    enum class Kind : std::uint8_t {
        Text,       // character data: `text`
        Field,      // a field element: `field` (and `lookup` for a look-up)
        Markup,     // any other node, written as its own mark-up: `text`
        Unrendered, // a node whose mark-up could not be read: its name in `text`
    };

    Kind kind = Kind::Text;
    Field field = Field::Body;
    /// The node's own style attribute; without one the body style applies.
    std::optional<std::u16string> ownStyle;
    std::u16string text;
    /// Why an Unrendered node's mark-up could not be read.
    HRESULT failure = S_OK;
    /// A look-up's attributes (look-ups only).
    std::unique_ptr<PlanLookup> lookup;
    /// The index past the node's last descendant in its plan.
    std::uint32_t subtreeEnd = 0;
};

/// A mark-up text and its steps in document order (each node before its
/// children). Immutable once kept; a resolution holds it for the call, so a
/// callback that resolves other mark-up on the same component leaves it be.
struct MarkupPlan {
    /// The most steps, and code units of text, a kept plan holds: far above
    /// any real template, they keep mark-up whose compiled form would grow
    /// past its own size (nested unknown elements repeat their descendants'
    /// mark-up) from being kept; such mark-up is walked on every call.
    static constexpr std::size_t kMaxSteps = std::size_t{1} << 16;
    static constexpr std::size_t kMaxTextUnits = std::size_t{1} << 20;
    /// The longest mark-up text compiled to be kept (its copy is the key).
    static constexpr std::size_t kMaxMarkupUnits = std::size_t{1} << 20;

    std::u16string markup;
    std::vector<PlanStep> steps;
};

/// What follows a step once it has run.
enum class NextStep : std::uint8_t {
    Children, // its descendants, then its siblings
    Siblings, // its siblings, its descendants passed over
    Stop,     // nothing: the resolution has ended
};

/// Compiles the tree under `root` node by node, in the order and with the DOM
/// reads of a walk, and hands each step to `run` as soon as it is compiled,
/// so a first resolution renders while it compiles and a raised DOM error
/// leaves what was written before it. `run` answers what follows. When `keep`
/// is set, the steps are also collected into `keep->steps`.
class MarkupCompiler {
public:
    using Run = std::function<NextStep(const PlanStep&)>;

    MarkupCompiler(Run run, MarkupPlan* keep) : run(std::move(run)), plan(keep) {}

    /// Compiles and runs `root` and its descendants. True when every node was
    /// compiled and run: the plan then holds the whole mark-up, unless a DOM
    /// read failed or the plan grew past its bounds (see Complete()).
    bool CompileTree(const xmldom::XmlNode& root);
    /// Whether the collected plan holds the whole mark-up as the DOM gave it.
    bool Complete() const noexcept { return plan != nullptr && complete; }

private:
    bool CompileNode(const xmldom::XmlNode& node);
    void ReadStep(const xmldom::XmlNode& node);
    void ReadLookup(const xmldom::XmlNode& node);
    std::optional<std::u16string> ReadAttribute(const xmldom::XmlNamedNodeMap& attributes,
                                                std::u16string_view name);
    void Keep();

    Run run;
    MarkupPlan* plan;
    bool complete = true;
    std::size_t textUnits = 0;
    PlanStep step; // the node at hand, reused when nothing is kept
};

} // namespace tessmark

#endif // TESSMARK_MARKUPPLAN_H
