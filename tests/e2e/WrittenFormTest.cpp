// Unknown elements are written as the platform's DOM writes them (line ends,
// indentation where white space was dropped, the element's form, attribute
// order, escapes), and looked-up text follows its rules, through the binary
// interface.
#include "kit/ModuleLoader.h"
#include "kit/RecordingSink.h"
#include "kit/ScriptedProvider.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace testkit;

namespace {

constexpr std::int32_t kValues = 0;

// Runs mark-up through a real component and hands back the recorded sink calls, so a case checks
// the number, order, text and style of the runs and not just the joined text.
class WrittenFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(module.IsLoaded()) << module.Error();
        component = NewComponent(module);
        ASSERT_TRUE(component);
        ASSERT_EQ(component->SetSourceDataProvider(&provider), S_OK);
    }

    // The sink calls of a resolution of `markup`, BeginOutput left out.
    std::vector<SinkCall> Resolve(const std::u16string& markup) {
        // A new sink for each call keeps the runs of one case out of the next.
        RecordingSink sink;
        EXPECT_EQ(component->ResolveTaggedText(nullptr, markup.c_str(), kValues, &sink), S_OK);
        std::vector<SinkCall> calls = sink.Calls();
        EXPECT_FALSE(calls.empty());
        // The EXPECT above records a failure but does not stop, and erasing from an empty vector
        // is undefined, hence the second check.
        if (!calls.empty())
            calls.erase(calls.begin());
        return calls;
    }

    // Declared first and so destroyed last, after the component created from it. The provider,
    // declared after the component, goes before it, so nothing may be resolved during teardown.
    tessmark::Module module{ModulePath()};
    tessmark::ComPtr<ITaggedText> component;
    ScriptedProvider provider;
};

// One piece of mark-up and the exact runs it must give. Runs compare in order, so a missing, extra
// or split run fails the case.
struct RenderCase {
    const char* name;
    const char16_t* markup;
    std::vector<SinkCall> expected; // after BeginOutput
};

// An unknown element writes its mark-up as one run, then its content.
TEST_F(WrittenFormTest, UnknownElementsOfEachKind) {
    // In the first case "\n\r\n\r\r\n" holds four line ends (LF, CR LF, CR, CR LF). The written
    // mark-up shows each as CR LF, while the text run has four line feeds. Nested unknown elements
    // are written again on their own: for root, a and b there are three runs, and b is indented by
    // two tabs inside root, by one inside a and by none alone. In the last case the style
    // attribute stays in the mark-up and is also the style of the run.
    const RenderCase cases[] = {
        {"line ends in text are CR LF; its text keeps line feeds",
         u"<root>foo\n\r\n\r\r\nbar</root>",
         {Text(u"<root>foo\r\n\r\n\r\n\r\nbar</root>"), Text(u"foo\n\n\n\nbar")}},
        {"the same under xml:space=\"preserve\"",
         u"<root xml:space=\"preserve\">foo\n\r\n\r\r\nbar</root>",
         {Text(u"<root xml:space=\"preserve\">foo\r\n\r\n\r\n\r\nbar</root>"),
          Text(u"foo\n\n\n\nbar")}},
#ifndef _WIN32
        {"line ends in a comment",
         u"<body><!--A \nCo\rmment--></body>",
         {Text(u"<!--A \r\nCo\r\nmment-->")}},
        {"line ends in a processing instruction",
         u"<body><?note a\nb?></body>",
         {Text(u"<?note a\r\nb?>")}},
#else
        // Windows keeps its DOM's (MSXML's) answers (README, "Differences on
        // Windows"): line feeds in comments and processing instructions, an
        // element without content as an empty-element tag, namespace
        // declarations ahead of the attributes, and a text node's text trimmed.
        {"line ends in a comment are line feeds",
         u"<body><!--A \nCo\rmment--></body>",
         {Text(u"<!--A \nCo\nmment-->")}},
        {"line ends in a processing instruction are line feeds",
         u"<body><?note a\nb?></body>",
         {Text(u"<?note a\nb?>")}},
#endif
        {"dropped white space comes back as a line end and indentation",
         u"<Root>\n\t<Sub val=\"A\" />\n</Root>",
         {Text(u"<Root>\r\n\t<Sub val=\"A\"/>\r\n</Root>"), Text(u"<Sub val=\"A\"/>")}},
        {"one tab per level, counted from the element written",
         u"<root>\n<a>\n<b/>\n</a>\n</root>",
         {Text(u"<root>\r\n\t<a>\r\n\t\t<b/>\r\n\t</a>\r\n</root>"), Text(u"<a>\r\n\t<b/>\r\n</a>"),
          Text(u"<b/>")}},
#ifndef _WIN32
        {"an element of white space only", u"<body><a>  </a></body>", {Text(u"<a>\r\n</a>")}},
        {"preserved white space is written as it stands",
         u"<body><a xml:space=\"preserve\">\n<b/>\n</a></body>",
         {Text(u"<a xml:space=\"preserve\">\r\n<b/>\r\n</a>"), Text(u"\n"), Text(u"<b/>"),
          Text(u"\n")}},
        {"start and end tags stay", u"<body><a></a></body>", {Text(u"<a></a>")}},
#else
        {"an element of white space only is an empty-element tag",
         u"<body><a>  </a></body>",
         {Text(u"<a/>")}},
        {"preserved white space is written as it stands, its text trimmed",
         u"<body><a xml:space=\"preserve\">\n<b/>\n</a></body>",
         {Text(u"<a xml:space=\"preserve\">\r\n<b/>\r\n</a>"), Text(u""), Text(u"<b/>"),
          Text(u"")}},
        {"start and end tags become an empty-element tag",
         u"<body><a></a></body>",
         {Text(u"<a/>")}},
#endif
        {"an empty-element tag stays", u"<body><a/></body>", {Text(u"<a/>")}},
#ifndef _WIN32
        {"attributes and declarations in source order",
         u"<body><b ns:attr=\"value\" xmlns:ns=\"uri\"/></body>",
         {Text(u"<b ns:attr=\"value\" xmlns:ns=\"uri\"/>")}},
#else
        {"namespace declarations ahead of the attributes",
         u"<body><b ns:attr=\"value\" xmlns:ns=\"uri\"/></body>",
         {Text(u"<b xmlns:ns=\"uri\" ns:attr=\"value\"/>")}},
#endif
        {"> in an attribute value",
         u"<body><a v=\"x>y &amp; &lt;z&quot;\" style=\"S\"/></body>",
         {Text(u"<a v=\"x&gt;y &amp; &lt;z&quot;\" style=\"S\"/>", u"S")}},
    };
    // The trace adds the case's name to a failure, and EXPECT_EQ lets the remaining cases run
    // after one fails.
    for (const RenderCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Resolve(c.markup), c.expected);
    }
}

// `source` is the XML of the only record in stream s, `select` the path looked up in it and `text`
// the single run expected.
struct LookupCase {
    const char* name;
    std::string source;
    const char16_t* select;
    std::u16string text;
};

// In the first case the white space before the empty CDATA section is trimmed, but the two spaces
// after it stay because the section ends the trim; the final space goes. In the third, the white
// space between the elements becomes one space and that at both ends disappears. In the last, " x
// " and the " " after the inner element join to " x  ", with nothing trimmed.
TEST_F(WrittenFormTest, LookedUpTextFollowsTheTextRules) {
    const LookupCase cases[] = {
        {"an empty CDATA section stops the trim", "<a>\n <![CDATA[]]>  This is <![CDATA[]]> c </a>",
         u"/a", u"  This is  c"},
        {"line feeds stay line feeds", "<root>foo\n\r\n\r\r\nbar</root>", u"/root",
         u"foo\n\n\n\nbar"},
        {"dropped white space separates pieces by one space",
         "<n>\n  <f>Ada</f>\n  <l>Lovelace</l>\n</n>", u"/n", u"Ada Lovelace"},
        {"preserved white space is kept and not trimmed", "<a xml:space=\"preserve\"> x <b/> </a>",
         u"/a", u" x  "},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case reuses the key s, so the record served here replaces that of the case before.
        provider.Serve(u"s", tessmark::BuildBlob({c.source}));
        // Without this clear, a case could be answered from the previous case's record, still
        // cached under the same key. It has to come before the resolution below.
        ASSERT_EQ(module.ClearSourceDataCache(), S_OK);
        // The alt text "none" matches no expected text, so a lookup that falls back to it fails
        // the comparison. The body element adds no run of its own, which leaves the looked-up text
        // as the only one.
        EXPECT_EQ(Resolve(u"<body><intstgxml stream=\"s\" select=\"" + std::u16string(c.select) +
                          u"\" alt=\"none\"/></body>"),
                  (std::vector{Text(c.text)}));
    }
}

} // namespace
