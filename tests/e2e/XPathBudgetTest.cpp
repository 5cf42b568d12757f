// The XPath work of one resolution, counted over all its lookups and every
// document of their streams: a resolution past the budget stops as one past
// the output bound does (E_OUTOFMEMORY), and the component serves the next.
// Unions are merged, steps from many context nodes merged and string values
// built in counted work, with the same answers as before.
#include "kit/ModuleLoader.h"
#include "kit/RecordingSink.h"
#include "kit/ScriptedProvider.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace testkit;

namespace {

// <r><e>0</e>...<e>count-1</e></r>
std::string Numbered(int count) {
    std::string xml = "<r>";
    for (int i = 0; i < count; ++i)
        xml += "<e>" + std::to_string(i) + "</e>";
    return xml + "</r>";
}

std::u16string Lookup(const std::u16string& select, const std::u16string& stream = u"s") {
    return u"<intstgxml stream=\"" + stream + u"\" select=\"" + select + u"\" alt=\"-\"/>";
}

std::u16string Body(const std::u16string& content) {
    return u"<body>" + content + u"</body>";
}

class XPathBudgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(module.IsLoaded()) << module.Error();
        component = testkit::NewComponent(module);
        ASSERT_TRUE(component);
        ASSERT_EQ(component->SetSourceDataProvider(&provider), S_OK);
    }
    void TearDown() override {
        EXPECT_EQ(provider.Promises().Broken(), std::vector<std::string>{});
    }

    void Serve(const std::vector<std::string>& records, const std::u16string& stream = u"s") {
        provider.Serve(stream, tessmark::BuildBlob(records));
    }

    // The plain text `markup` resolves to, and the call's result.
    std::u16string Resolve(const std::u16string& markup, HRESULT& result) {
        RecordingSink sink;
        result = component->ResolveTaggedText(nullptr, markup.c_str(), 0, &sink);
        EXPECT_EQ(sink.Promises().Broken(), std::vector<std::string>{});
        return sink.PlainText();
    }

    // The component answers an ordinary lookup as before: the text of the
    // second element of stream s.
    void ExpectServesTheNext(const std::u16string& second) {
        HRESULT hr = E_FAIL;
        EXPECT_EQ(Resolve(Body(Lookup(u"/r/e[2]")), hr), second);
        EXPECT_EQ(hr, S_OK);
    }

    tessmark::Module module{testkit::ModulePath()};
    tessmark::ComPtr<ITaggedText> component;
    ScriptedProvider provider;
};

// A selection and the text it gives; "-" is the alt text: the selection
// failed.
struct SelectCase {
    const char* name;
    const char16_t* select;
    const char16_t* text;
};

void PrintTo(const SelectCase& c, std::ostream* out) {
    *out << c.name;
}

class Selects : public XPathBudgetTest, public ::testing::WithParamInterface<SelectCase> {
protected:
    void ExpectTheTextIn(const std::string& record) {
        Serve({record});
        HRESULT hr = E_FAIL;
        EXPECT_EQ(Resolve(Body(Lookup(GetParam().select)), hr), GetParam().text);
        EXPECT_EQ(hr, S_OK);
    }
};

// Unions, wherever they stand, select what they selected before: each node
// once, in document order.
class UnionSelects : public Selects {};

TEST_P(UnionSelects, AsBefore) {
    ExpectTheTextIn("<r><a>1</a><b x=\"X\">2</b><a>3</a><b>4</b><c>a|b</c></r>");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnionSelects,
    ::testing::Values(
        SelectCase{"InDocumentOrder", u"/r/b|/r/a", u"1234"},
        SelectCase{"EachNodeOnce", u"/r/a|/r/*|/r/a[1]", u"1234a|b"},
        SelectCase{"AttributesWithElements", u"/r/b/@x|/r/a", u"1X3"},
        SelectCase{"FilteredAfterwards", u"/r/*[count(. | (/r/b|/r/a)[1]) = 1]", u"1"},
        SelectCase{"LastOfAParenthesisedUnion", u"/r/*[count(. | (/r/b|/r/a)[last()]) = 1]", u"4"},
        SelectCase{"InAPredicate", u"/r/*[self::b|self::c]", u"24a|b"},
        SelectCase{"CountedInAPredicate", u"/r/*[count(/r/a|/r/a|/r/b) = 4][1]", u"1"},
        SelectCase{"InAFunctionsArgument", u"/r/*[name() = name(/r/b|/r/c)]", u"24"},
        SelectCase{"ABarInALiteral", u"/r/c[. = 'a|b']|/r/a[2]", u"3a|b"},
        SelectCase{"ThenAPath", u"/r/*[count(. | (/r/a|/r/b)/@x/..) = 1]", u"2"},
        SelectCase{"BesideAnOperator", u"/r/*[(/r/a|/r/b) = 4 and . = 1]", u"1"},
        SelectCase{"OfANonNodeSet", u"/r/a|'x'", u"-"},
        SelectCase{"UnderAMinus", u"/r/*[-/r/b|/r/a = -1]", u"1234a|b"},
        SelectCase{"TheCountedUnionByName", u"/r/*[tessmark-union(/r/a, /r/b)]", u"-"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(XPathBudgetTest, AUnionOverALargeRecordIsMergedOnce) {
    // libxml2 alone compares every node of one operand with every node of
    // the other: some tens of seconds here.
    constexpr int kCount = 100'000;
    Serve({Numbered(kCount)});
    std::u16string expected;
    for (int i = 0; i < kCount; ++i)
        expected += tessmark::ToUtf16(std::to_string(i));
    HRESULT hr = E_FAIL;
    EXPECT_EQ(Resolve(Body(Lookup(u"//e[1]|//e|//e")), hr), expected);
    EXPECT_EQ(hr, S_OK);
}

// The functions that build string values answer as before, with and
// without their argument.
class StringValues : public Selects {};

TEST_P(StringValues, AsBefore) {
    ExpectTheTextIn(Numbered(12));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StringValues,
    ::testing::Values(SelectCase{"Contains", u"/r/e[contains(., '1')]", u"11011"},
                      SelectCase{"ContainsOfTheRoot", u"/r/e[contains(/, '91011')][1]", u"0"},
                      SelectCase{"StringLengthOfTheContext", u"/r/e[string-length() = 2]", u"1011"},
                      SelectCase{"NormalizeSpace", u"/r/e[normalize-space() = '7']", u"7"},
                      SelectCase{"StringOfTheContext", u"/r/e[string() = '3']", u"3"},
                      SelectCase{"NumberOfTheContext", u"/r/e[number() > 9]", u"1011"},
                      SelectCase{"Concat", u"/r/e[concat(/r/e[2], .) = '15']", u"5"},
                      SelectCase{"Sum", u"/r/e[sum(/r/e) = 66][1]", u"0"},
                      SelectCase{"Floor", u"/r/e[floor(/r/e[4]) = .]", u"3"},
                      SelectCase{"SubstringAfter", u"/r/e[substring-after(/r, '8910') = .]", u"11"},
                      SelectCase{"Translate", u"/r/e[translate(., '1', 'x') = 'xx']", u"11"}),
    [](const auto& info) { return std::string(info.param.name); });

// MSXML evaluates out of sight; there a selection is charged only for what
// it selected, and the string values it builds are not counted (README,
// bounds), so these hold over libxml2 only.
#ifndef _WIN32

// <r><e>z</e>...<e>zz</e></r>, about 8 bytes an element.
std::string Letters(int count) {
    std::string xml = "<r>";
    for (int i = 1; i < count; ++i)
        xml += "<e>z</e>";
    return xml + "<e>zz</e></r>";
}

TEST_F(XPathBudgetTest, TheRootsStringValueForEveryCandidateIsCounted) {
    // Built once a candidate: without counting, seconds for this record, and
    // every element selected.
    Serve({Letters(10'000)});
    HRESULT hr = E_FAIL;
    EXPECT_EQ(Resolve(Body(Lookup(u"//e[contains(/,'zz')]")), hr), u"-")
        << "the selection meets its bound and the lookup writes its alt";
    EXPECT_EQ(hr, S_OK);
    ExpectServesTheNext(u"z");
}

// A selection of about a million steps over Numbered(1000): every element's
// text compared with every other's. It selects nothing; `tag` makes each one
// a selection of its own, not answered from what an earlier one selected.
std::u16string Costly(int tag) {
    return u"//e[.=//e][.='none" + tessmark::ToUtf16(std::to_string(tag)) + u"']";
}

TEST_F(XPathBudgetTest, CostlyLookupsShareOneBudget) {
    Serve({Numbered(1000)});
    std::u16string few;
    for (int i = 0; i < 3; ++i)
        few += Lookup(Costly(i));
    HRESULT hr = E_FAIL;
    EXPECT_EQ(Resolve(Body(few), hr), u"---") << "well inside the budget";
    EXPECT_EQ(hr, S_OK);

    std::u16string many;
    for (int i = 0; i < 40; ++i)
        many += Lookup(Costly(i));
    const std::u16string written = Resolve(Body(many), hr);
    EXPECT_EQ(hr, E_OUTOFMEMORY);
    EXPECT_GE(written.size(), 3u) << "the lookups inside the budget wrote their alt";
    EXPECT_LT(written.size(), 40u) << "the resolution stopped at the budget";
    EXPECT_EQ(written, std::u16string(written.size(), u'-'));
    ExpectServesTheNext(u"1");
}

TEST_F(XPathBudgetTest, OneLookupOverManyDocumentsSharesOneBudget) {
    Serve(std::vector<std::string>(3, Numbered(1000)), u"few");
    HRESULT hr = E_FAIL;
    EXPECT_EQ(Resolve(Body(Lookup(Costly(0), u"few")), hr), u"-")
        << "three documents, inside the budget";
    EXPECT_EQ(hr, S_OK);

    Serve(std::vector<std::string>(40, Numbered(1000)), u"many");
    EXPECT_EQ(Resolve(Body(u"x" + Lookup(Costly(0), u"many") + u"y"), hr), u"x")
        << "nothing after the lookup that ran out";
    EXPECT_EQ(hr, E_OUTOFMEMORY);
    Serve({Numbered(3)});
    ExpectServesTheNext(u"1");
}

TEST_F(XPathBudgetTest, ARunawaySelectionThenAnotherLookupEndsTheResolution) {
    Serve({Numbered(10'000)});
    HRESULT hr = E_FAIL;
    EXPECT_EQ(Resolve(Body(Lookup(u"//e[.=//e]")), hr), u"-")
        << "alone, it fails as a selection and writes its alt";
    EXPECT_EQ(hr, S_OK);
    // New selections: what the first selected is remembered and costs nothing.
    EXPECT_EQ(Resolve(Body(Lookup(u"//e[.=//e][.='x']") + Lookup(u"//e[.=//e][.='y']") + u"y"), hr),
              u"-")
        << "the second finds the budget spent";
    EXPECT_EQ(hr, E_OUTOFMEMORY);
    ExpectServesTheNext(u"1");
}

TEST_F(XPathBudgetTest, StepsFromManyContextNodesAreMergedInCountedWork) {
    // libxml2 alone compares each node a step gives with every node merged
    // before: 4 seconds for these 2,000 siblings, 33 for 4,000.
    Serve({Numbered(2'000)});
    std::u16string expected;
    for (int i = 1; i < 2'000; ++i)
        expected += tessmark::ToUtf16(std::to_string(i));
    HRESULT hr = E_FAIL;
    EXPECT_EQ(Resolve(Body(Lookup(u"//e/following-sibling::e")), hr), expected);
    EXPECT_EQ(hr, S_OK);
    // Each position counted from the context node, backwards.
    EXPECT_EQ(Resolve(Body(Lookup(u"//e[. > 1997]/preceding-sibling::e[2]")), hr), u"19961997");
    EXPECT_EQ(hr, S_OK);
}

TEST_F(XPathBudgetTest, StepsPastTheBudgetEndTheResolution) {
    // Each of 8,000 siblings walks those after it: 32 million steps.
    Serve({Numbered(8'000)});
    HRESULT hr = E_FAIL;
    EXPECT_EQ(Resolve(Body(Lookup(u"//e/following-sibling::e")), hr), u"-")
        << "alone, it fails as a selection and writes its alt";
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(Resolve(Body(Lookup(u"//e/following::e") + Lookup(u"//e/ancestor::*") + u"y"), hr),
              u"-")
        << "the second finds the budget spent";
    EXPECT_EQ(hr, E_OUTOFMEMORY);
    ExpectServesTheNext(u"1");
}

#endif

TEST_F(XPathBudgetTest, ASelectionLargerThanTheMemoIsStillAnsweredEachTime) {
    // 300,000 empty texts take more than the memo's 8 MiB: not kept, the
    // next resolution selects again, with the same answer.
    std::string record = "<r>";
    for (int i = 0; i < 300'000; ++i)
        record += "<e/>";
    record += "<e>end</e></r>";
    Serve({record});
    for (int pass = 0; pass < 2; ++pass) {
        RecordingSink sink;
        EXPECT_EQ(component->ResolveTaggedText(nullptr, Body(Lookup(u"//e")).c_str(), 0, &sink),
                  S_OK);
        EXPECT_EQ(sink.PlainText(), u"end");
        EXPECT_EQ(sink.Calls().size(), 300'002u) << "BeginOutput and a run for each element";
    }
}

} // namespace
