// The compiled form of a mark-up: each node a step in document order, with
// what the walk reads from the mark-up alone, and a plan kept only when the
// whole mark-up compiled within the plan's bounds.
#include "Tessmark/MarkupPlan.h"
#include "XmlDomTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tessmark;
using xmldom::testing::Parse;

namespace {

// The outcome of one compilation. finished is what the walk returned and complete is whether the
// plan may be kept; they are separate because a walk can reach its end and still leave no usable
// plan. runs counts the calls of the step callback.
struct Compiled {
    bool finished;
    bool complete;
    std::size_t runs;
    MarkupPlan plan;
};

// Walks from the document element and gives the same answer at every step. The compiler writes
// through a pointer into out.plan, so out is declared before it. The tests read the plan after doc
// has gone out of scope here.
Compiled Compile(const std::string& xml, NextStep answer = NextStep::Children) {
    const ComPtr<xmldom::XmlDocument> doc = Parse(xml);
    Compiled out{false, false, 0, {}};
    MarkupCompiler compiler(
        [&](const PlanStep&) {
            ++out.runs;
            return answer;
        },
        &out.plan);
    out.finished = compiler.CompileTree(doc->documentElement());
    out.complete = compiler.Complete();
    return out;
}

TEST(MarkupCompilerTest, EachNodeIsAStepBeforeItsChildren) {
    const Compiled c = Compile("<body style=\"S\">a<p/><x k=\"v\">t</x><![CDATA[c]]>"
                               "<intstgxml stream=\"s\" select=\"/r\" alt=\"\" style=\"T\"/>"
                               "<intstgxml/></body>");
    // In document order the eight steps are body, the text a, p, x, the text t, the CDATA section
    // and the two intstgxml elements.
    ASSERT_TRUE(c.finished);
    ASSERT_TRUE(c.complete);
    const std::vector<PlanStep>& steps = c.plan.steps;
    ASSERT_EQ(steps.size(), 8u);
    EXPECT_EQ(c.runs, 8u);

    EXPECT_EQ(steps[0].kind, PlanStep::Kind::Field);
    EXPECT_EQ(steps[0].field, Field::Body);
    EXPECT_EQ(steps[0].ownStyle, std::optional<std::u16string>(u"S"));
    // subtreeEnd is the index just past a node's last descendant. Body at 0 covers everything and
    // ends at 8, the childless p at 2 ends at 3, and x at 3 with its one child at 4 ends at 5.
    EXPECT_EQ(steps[0].subtreeEnd, 8u);

    EXPECT_EQ(steps[1].kind, PlanStep::Kind::Text);
    EXPECT_EQ(steps[1].text, u"a");
    EXPECT_FALSE(steps[1].ownStyle);
    EXPECT_EQ(steps[2].field, Field::Paragraph);
    EXPECT_EQ(steps[2].subtreeEnd, 3u);

    EXPECT_EQ(steps[3].kind, PlanStep::Kind::Markup);
    // An element that is no known field keeps its whole mark-up, descendants included, and its
    // child still gets a step of its own.
    EXPECT_EQ(steps[3].text, u"<x k=\"v\">t</x>");
    EXPECT_EQ(steps[3].subtreeEnd, 5u) << "past its text child";
    EXPECT_EQ(steps[4].text, u"t");
    EXPECT_EQ(steps[5].kind, PlanStep::Kind::Text) << "CDATA is text";
    EXPECT_EQ(steps[5].text, u"c");

    EXPECT_FALSE(steps[5].lookup) << "only look-ups have one";
    // Both are checked before being dereferenced below; even the intstgxml without attributes has
    // a look-up.
    ASSERT_TRUE(steps[6].lookup && steps[7].lookup);
    const PlanLookup& lookup = *steps[6].lookup;
    EXPECT_EQ(steps[6].field, Field::DataLookup);
    EXPECT_TRUE(lookup.hasAttributes);
    EXPECT_EQ(lookup.stream, std::optional<std::u16string>(u"s"));
    EXPECT_EQ(lookup.select, std::optional<std::u16string>(u"/r"));
    EXPECT_EQ(lookup.alt, std::optional<std::u16string>(u"")) << "empty, not missing";
    EXPECT_EQ(steps[6].ownStyle, std::optional<std::u16string>(u"T"));
    // Attributes that are not there stay without a value, unlike the empty alt above.
    EXPECT_FALSE(steps[7].lookup->stream || steps[7].lookup->select || steps[7].lookup->alt);
}

TEST(MarkupCompilerTest, PrefixedNamesAreNotFields) {
    const Compiled c = Compile("<body xmlns:f=\"u\"><f:p/></body>");
    ASSERT_TRUE(c.complete);
    ASSERT_EQ(c.plan.steps.size(), 2u);
    // The local name is p, which would be a paragraph without its prefix. The namespace
    // declaration on body makes no step, hence two in all.
    EXPECT_EQ(c.plan.steps[1].kind, PlanStep::Kind::Markup);
}

TEST(MarkupCompilerTest, WhatStopsOrSkipsLeavesNothingToKeep) {
    const std::string xml = "<body><p>a</p><p>b</p></body>";
    // Siblings at the body passes over its children, and the document element has no sibling
    // elements, so the walk ends normally after one step.
    const Compiled skipped = Compile(xml, NextStep::Siblings);
    EXPECT_TRUE(skipped.finished);
    EXPECT_FALSE(skipped.complete) << "descendants never read";
    EXPECT_EQ(skipped.runs, 1u);

    // Stop is the answer that makes CompileTree itself return false.
    const Compiled stopped = Compile(xml, NextStep::Stop);
    EXPECT_FALSE(stopped.finished);
    EXPECT_EQ(stopped.runs, 1u);
}

TEST(MarkupCompilerTest, PlansPastTheirBoundsAreNotKept) {
    std::string many = "<body>";
    for (std::size_t i = 0; i < MarkupPlan::kMaxSteps; ++i)
        many += "<p/>";
    // The body counts as a step too, so kMaxSteps paragraphs inside it make exactly one step too
    // many.
    many += "</body>";
    const Compiled tooMany = Compile(many);
    EXPECT_TRUE(tooMany.finished) << "every node still runs";
    EXPECT_EQ(tooMany.runs, MarkupPlan::kMaxSteps + 1);
    EXPECT_FALSE(tooMany.complete);
    EXPECT_TRUE(tooMany.plan.steps.empty()) << "what was collected is freed";

    // Nested unknown elements repeat their descendants' mark-up.
    std::string nested;
    for (int i = 0; i < 40; ++i)
        nested += "<u>";
    nested += std::string(64 * 1024, 't');
    for (int i = 0; i < 40; ++i)
        nested += "</u>";
    // Each of the 40 elements would keep the mark-up of all it contains, so the 64 KiB text is
    // repeated 40 times, about 2.5 MiB in total, from only 41 steps. It is the length of the text
    // that rules this plan out.
    const Compiled tooLong = Compile(nested);
    EXPECT_TRUE(tooLong.finished);
    EXPECT_EQ(tooLong.runs, 41u);
    EXPECT_FALSE(tooLong.complete);
}

} // namespace
