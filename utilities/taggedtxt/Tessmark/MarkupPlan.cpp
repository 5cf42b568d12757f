// The compilation of a parsed mark-up into its plan. Each node is read with
// the same DOM operations, in the same order, as a walk that renders it, so a
// first resolution that compiles as it renders reads the mark-up exactly once.
#include "MarkupPlan.h"

#include <tessmark/ComError.h>

#include <new>

namespace tessmark {

using xmldom::XmlNode;

namespace {

constexpr std::u16string_view kStyleAttribute = u"style";
constexpr std::u16string_view kStreamAttribute = u"stream";
constexpr std::u16string_view kSelectAttribute = u"select";
constexpr std::u16string_view kAltAttribute = u"alt";

} // namespace

// Starts from an empty list because subtreeEnd values are indexes into it and the root must be
// step 0. False means a step answered Stop, so the steps collected by then cover only part of the
// tree.
bool MarkupCompiler::CompileTree(const XmlNode& root) {
    if (plan)
        plan->steps.clear();
    return CompileNode(root);
}

bool MarkupCompiler::CompileNode(const XmlNode& node) {
    ReadStep(node);
    // The slot this node takes if kept. It is an index because the vector may reallocate while the
    // descendants are added.
    const std::size_t index = plan ? plan->steps.size() : 0;
    // Runs before Keep(), which moves the step's texts and look-up into the plan and would leave
    // nothing to render.
    const NextStep next = run(step);
    Keep();
    if (next == NextStep::Stop)
        return false;
    if (next == NextStep::Siblings) {
        // The step keeps subtreeEnd at 0 here, which is harmless because a plan marked incomplete
        // is never stored.
        complete = false; // the descendants were never read
        return true;
    }
    bool going = true;
    for (XmlNode child = node.firstChild(); child && going; child = child.nextSibling())
        going = CompileNode(child);
    // Tested again, since a descendant's Keep() may have dropped the plan and its slots. For a
    // root with two leaf children, the leaves at 1 and 2 get 2 and 3, and the root at 0 gets 3,
    // the index where a run that skips its subtree goes on.
    if (plan)
        plan->steps[index].subtreeEnd = static_cast<std::uint32_t>(plan->steps.size());
    return going;
}

std::optional<std::u16string>
MarkupCompiler::ReadAttribute(const xmldom::XmlNamedNodeMap& attributes, std::u16string_view name) {
    const XmlNode attribute = attributes.getNamedItem(name);
    if (!attribute)
        return std::nullopt;
    std::u16string value;
    if (attribute.getText(value) < 0) {
        complete = false; // read as missing this time; the next call reads again
        return std::nullopt;
    }
    return value;
}

// Clears what the previous node left, or what a move left unspecified. The field member is not
// cleared, so it means something only when kind is Field.
void MarkupCompiler::ReadStep(const XmlNode& node) {
    step.ownStyle.reset();
    step.text.clear();
    step.failure = S_OK;
    step.lookup.reset();

    if (const xmldom::XmlNamedNodeMap attributes = node.attributes())
        step.ownStyle = ReadAttribute(attributes, kStyleAttribute);

    const std::int32_t type = node.nodeType();
    if (type == xmldom::NODE_TEXT || type == xmldom::NODE_CDATA_SECTION) {
        step.kind = PlanStep::Kind::Text;
        // The exception ends the whole compilation; steps already run have written their output.
        if (const HRESULT hr = node.appendText(step.text); hr < 0)
            throw ComError(hr, "text");
        return;
    }

    for (std::size_t i = 0; i < std::size(kFieldNames); ++i) {
        if (node.hasName(kFieldNames[i])) {
            step.kind = PlanStep::Kind::Field;
            // The position in the name table is the enum value, so both must keep one order: "p"
            // is at 7, which is Field::Paragraph.
            step.field = static_cast<Field>(i);
            // The look-up's renderer dereferences step.lookup untested, so it must be set even for
            // an element without attributes.
            if (step.field == Field::DataLookup)
                ReadLookup(node);
            return;
        }
    }

    step.kind = PlanStep::Kind::Markup;
    if (const HRESULT hr = node.getXml(step.text); hr < 0) {
        step.kind = PlanStep::Kind::Unrendered;
        step.failure = hr;
        // RunStep writes this name as an empty element once rendering has returned the failure.
        step.text = node.nodeName();
        complete = false;
    }
}

void MarkupCompiler::ReadLookup(const XmlNode& node) {
    step.lookup = std::make_unique<PlanLookup>();
    PlanLookup& lookup = *step.lookup;
    const xmldom::XmlNamedNodeMap attributes = node.attributes();
    lookup.hasAttributes = static_cast<bool>(attributes);
    if (!attributes)
        return;
    lookup.stream = ReadAttribute(attributes, kStreamAttribute);
    lookup.select = ReadAttribute(attributes, kSelectAttribute);
    lookup.alt = ReadAttribute(attributes, kAltAttribute);
}

void MarkupCompiler::Keep() {
    if (!plan)
        return;
    const auto units = [](const std::optional<std::u16string>& text) {
        return text ? text->size() : 0;
    };
    // Counted before the move empties the texts. The total runs over the whole tree, so many small
    // steps can reach the bound as well as one large one.
    textUnits += step.text.size() + units(step.ownStyle);
    if (step.lookup)
        textUnits +=
            units(step.lookup->stream) + units(step.lookup->select) + units(step.lookup->alt);
    if (plan->steps.size() < MarkupPlan::kMaxSteps && textUnits <= MarkupPlan::kMaxTextUnits) {
        try {
            plan->steps.push_back(std::move(step));
            return;
        } catch (const std::bad_alloc&) {
            // Not kept: the mark-up is walked again next time.
        }
    }
    // Gives the memory back and ends collecting for good: with plan null, Complete() is false,
    // while later nodes are still compiled and run.
    plan->steps.clear();
    plan->steps.shrink_to_fit();
    plan = nullptr;
}

} // namespace tessmark
