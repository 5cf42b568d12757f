// Mark-up in, sink calls out: the tree walk, node rendering, styles, fields,
// captions and literal fallbacks, through the binary interface.
#include "kit/DatedFile.h"
#include "kit/ModuleLoader.h"
#include "kit/RecordingSink.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace testkit;

namespace {

// Resolves short mark-up and compares the exact list of sink calls, with text and style, so a run
// split differently fails just as wrong text does. ResolveCase describes one call and Check runs
// it with a new sink on the fixture's component. That component remembers the last document path,
// so a case with a null path depends on the calls before it unless the component is replaced.
// Tests that need a failing sink, a null sink or values known only at run time call the component
// directly.
constexpr std::int32_t kValues = 0;
constexpr std::int32_t kCaptions = 1;

// The last three members have defaults, so a row names them only as far as the last one it
// changes: a caption case must also state its path, which stands before the mode. An empty
// expected list means that not even BeginOutput was called.
struct ResolveCase {
    const char* name;
    const char16_t* markup;
    std::vector<SinkCall> expected;
    const char16_t* docPath = u"C:\\Letters\\welcome.doc";
    std::int32_t mode = kValues;
    HRESULT result = S_OK;
};

class ResolutionTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can use component
    // without checking it again.
    void SetUp() override {
        ASSERT_TRUE(module.IsLoaded()) << module.Error();
        component = testkit::NewComponent(module);
        ASSERT_TRUE(component);
    }

    // The sink is new but the component is shared, so a path passed in one call is still in force
    // for a later call that passes null. The case's name goes into the trace because many cases
    // fail at the same lines.
    void Check(const ResolveCase& c) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        EXPECT_EQ(component->ResolveTaggedText(c.docPath, c.markup, c.mode, &sink), c.result);
        EXPECT_EQ(sink.Calls(), c.expected);
        EXPECT_EQ(sink.ReferenceCalls(), 0) << "the sink is borrowed";
        EXPECT_EQ(sink.Promises().Broken(), std::vector<std::string>{});
    }

    // Declared before component and so destroyed after it: the component is released while its
    // module is still loaded.
    tessmark::Module module{testkit::ModulePath()};
    tessmark::ComPtr<ITaggedText> component;
};

TEST_F(ResolutionTest, WalkAndRenderTable) {
    // The row on carried styles reads: "a" has no style, "b" takes S from the empty body element
    // before it, and "c" keeps S because <body/> names none. "d" takes T from its own body
    // element, and "e" keeps T although that element has closed.
    const ResolveCase cases[] = {
        {"not well-formed: no call at all", u"<body>open", {}},
        {"no declaration needed", u"<body>a</body>", {Begin(), Text(u"a")}},
        {"text under the document element has no style",
         u"<?xml version=\"1.0\"?><body>plain</body>",
         {Begin(), Text(u"plain")}},
        {"body style carried past the body's end",
         u"<body>a<body style=\"S\"/>b<body/>c<body style=\"T\">d</body>e</body>",
         {Begin(), Text(u"a"), Text(u"b", u"S"), Text(u"c", u"S"), Text(u"d", u"T"),
          Text(u"e", u"T")}},
        {"p with style and content: break first, content in the body style",
         u"<body style=\"B\"><p style=\"P\">x</p><p/></body>",
         {Begin(), Paragraph(u"P"), Text(u"x", u"B"), Paragraph(u"B")}},
        {"field with its own style, then back to the body style",
         u"<body style=\"B\"><docname style=\"F\"/>after</body>",
         {Begin(), Text(u"welcome.doc", u"F"), Text(u"after", u"B")}},
        {"unrecognised element: its mark-up, then its content again",
         u"<body><b style=\"X\">word</b></body>",
         {Begin(), Text(u"<b style=\"X\">word</b>", u"X"), Text(u"word")}},
        {"names are case-sensitive",
         u"<body><P/><Body style=\"s\"/>t</body>",
         {Begin(), Text(u"<P/>"), Text(u"<Body style=\"s\"/>", u"s"), Text(u"t")}},
        {"comment inside is written as mark-up",
         u"<body><!--note--></body>",
         {Begin(), Text(u"<!--note-->")}},
        {"processing instruction dispatched by its target",
         u"<body><?p x?><?other data?></body>",
         {Begin(), Paragraph(), Text(u"<?other data?>")}},
        {"comments and PIs outside the document element produce nothing",
         u"<?xml version=\"1.0\"?><!--before--><?pi x?><body>a</body><!--after--><?pi y?>",
         {Begin(), Text(u"a")}},
        {"CDATA is a run like text",
         u"<body>a<![CDATA[<x>&amp;]]>b</body>",
         {Begin(), Text(u"a"), Text(u"<x>&amp;"), Text(u"b")}},
        {"document element p writes its break first",
         u"<p style=\"P\">x</p>",
         {Begin(), Paragraph(u"P"), Text(u"x")}},
        {"unrecognised document element writes its whole mark-up first",
         u"<doc><p/>x</doc>",
         {Begin(), Text(u"<doc><p/>x</doc>"), Paragraph(), Text(u"x")}},
        {"literal fallback for a field that cannot be filled, then its children",
         u"<body><docname style=\"S\">kid</docname>after</body>",
         {Begin(), Text(u"<"), Text(u"docname"), Text(u"/>"), Text(u"kid"), Text(u"after")},
         nullptr},
        {"no path: docpath falls back too; file fields write nothing",
         u"<body><docpath/><lastmodified/><datecreated/></body>",
         {Begin(), Text(u"<"), Text(u"docpath"), Text(u"/>")},
         nullptr},
        {"missing file: file fields write nothing and succeed",
         u"<body><lastmodified/><datecreated/>x</body>",
         {Begin(), Text(u"x")},
         u"/nonexistent/tessmark/missing.doc"},
        {"caption mode writes captions; text, p and body as in value mode",
         u"<body style=\"B\"><currtime/><currdate/><docname/><docpath/><lastmodified/>"
         u"<datecreated style=\"D\"/><p/>t</body>",
         {Begin(), Text(u"Current Time", u"B"), Text(u"Current Date", u"B"),
          Text(u"Document Name", u"B"), Text(u"Document Path", u"B"), Text(u"Last Modified", u"B"),
          Text(u"Creation Date", u"D"), Paragraph(u"B"), Text(u"t", u"B")},
         nullptr,
         kCaptions},
        {"mode 2 renders values",
         u"<body><docname/></body>",
         {Begin(), Text(u"welcome.doc")},
         u"C:\\Letters\\welcome.doc",
         2},
#ifndef _WIN32
        {"white space between elements is dropped, text with content kept",
         u"<body>\n  <p/>\n  Page <docname/> of 2\n</body>",
         {Begin(), Paragraph(), Text(u"\n  Page "), Text(u"welcome.doc"), Text(u" of 2\n")}},
        {"entities expand where they stand",
         u"<!DOCTYPE body [<!ENTITY co \"Corvane\">]><body>&co; &amp; more</body>",
         {Begin(), Text(u"Corvane & more")}},
#else
        // The platform's DOM (MSXML) answers differently (README, "Differences
        // on Windows"): a text node's text is trimmed of white space, and an
        // entity reference stays a node of its own, written as mark-up.
        {"white space between elements is dropped, text trimmed",
         u"<body>\n  <p/>\n  Page <docname/> of 2\n</body>",
         {Begin(), Paragraph(), Text(u"Page"), Text(u"welcome.doc"), Text(u"of 2")}},
        {"an entity reference stays a node",
         u"<!DOCTYPE body [<!ENTITY co \"Corvane\">]><body>&co; &amp; more</body>",
         {Begin(), Text(u"&co;"), Text(u"& more")}},
#endif
    };
    for (const ResolveCase& c : cases) {
        // Without a new component, the rows that expect the literal <docname/> with a null path
        // would write welcome.doc from the rows before them.
        component = testkit::NewComponent(module); // a null path keeps an earlier one
        Check(c);
    }
}

TEST_F(ResolutionTest, DocumentPathSplitsOnTheLastSlashOrBackslash) {
    // An empty list means the field writes nothing, while Text(u"") is a call with empty text.
    // "file.doc" has no separator and gives the first for both fields; "/home/a/" ends in one and
    // gives an empty name. Neither falls back to the literal mark-up, as a null path does.
    struct PathCase {
        const char16_t* path;
        std::vector<SinkCall> docname;
        std::vector<SinkCall> docpath;
    };
    // The folder is 303 units here and 306 in the Linux form, both past the 259 that docpath
    // writes. These strings must outlive the table, whose rows hold only pointers into them.
    const std::u16string longFolder = u"C:\\" + std::u16string(300, u'f');
    const std::u16string longPath = longFolder + u"\\name.doc";
    const std::u16string longLinuxFolder = u"/home/" + std::u16string(300, u'f');
    const std::u16string longLinuxPath = longLinuxFolder + u"/name.doc";
    // The two roots differ: "/welcome.doc" has the folder "/", but "\file.doc" has none and
    // docpath writes nothing. Where both separators occur the later one decides, so
    // "/home/a\b.doc" splits at the backslash.
    const PathCase cases[] = {
        {u"C:\\Docs\\Letter.doc", {Text(u"Letter.doc")}, {Text(u"C:\\Docs")}},
        {u"\\\\server\\share\\file.doc", {Text(u"file.doc")}, {Text(u"\\\\server\\share")}},
        {u"file.doc", {}, {}},
        {u"/home/a/letters/welcome.doc", {Text(u"welcome.doc")}, {Text(u"/home/a/letters")}},
        {u"/welcome.doc", {Text(u"welcome.doc")}, {Text(u"/")}},
        {u"/home/a/", {Text(u"")}, {Text(u"/home/a")}},
        {u"/", {Text(u"")}, {Text(u"/")}},
        {u"C:/mixed\\dir/file.doc", {Text(u"file.doc")}, {Text(u"C:/mixed\\dir")}},
        {u"/home/a\\b.doc", {Text(u"b.doc")}, {Text(u"/home/a")}},
        {u"C:\\Docs\\", {Text(u"")}, {Text(u"C:\\Docs")}},
        {u"\\file.doc", {Text(u"file.doc")}, {}},
        {u"", {}, {}},
        {longPath.c_str(), {Text(u"name.doc")}, {Text(longFolder.substr(0, 259))}},
        {longLinuxPath.c_str(), {Text(u"name.doc")}, {Text(longLinuxFolder.substr(0, 259))}},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(Narrow(c.path));
        // BeginOutput is expected in each case, even where the field then writes nothing.
        std::vector<SinkCall> docname = {Begin()};
        docname.insert(docname.end(), c.docname.begin(), c.docname.end());
        std::vector<SinkCall> docpath = {Begin()};
        docpath.insert(docpath.end(), c.docpath.begin(), c.docpath.end());
        // The component is not replaced between rows, which is harmless because no path here is
        // null. The empty path follows "\file.doc" and must still give no name, so it replaces the
        // earlier path instead of keeping it.
        Check({"docname", u"<docname/>", docname, c.path});
        Check({"docpath", u"<docpath/>", docpath, c.path});
    }
}

TEST_F(ResolutionTest, LongFolderIsCutAt259UnitsNeverInsideASurrogatePair) {
    // The folder is 257 units, then `tail`: its second unit is the 259th of
    // the folder, the last one docpath keeps. A pair that this unit would
    // split is left out whole.
    struct CutCase {
        const char* name;
        // Begins at the folder's 258th unit.
        std::u16string tail;
        std::size_t kept; // units of the folder written
    };
    // Puts further units after the pair, so that the cut falls inside a longer folder and not
    // merely at its end.
    const std::u16string more(40, u'g');
    // With the tail g, D800, DC00 the 259th unit is D800. Keeping it would leave half a pair, so
    // 258 units remain. With D800, DC00 first, the pair fills units 258 and 259 and is kept whole.
    // D7FF and E000 are the neighbours of the surrogate range and count as ordinary units.
    const CutCase cases[] = {
        {"258 units, one below the room", {u'g'}, 258},
        {"259 units, the room exactly", {u'g', u'g'}, 259},
        {"260 units, one past", {u'g', u'g', u'g'}, 259},
        {"U+D800 last: the pair is left out", std::u16string{u'g', 0xD800, 0xDC00} + more, 258},
        {"U+DBFF last, the top of the high range", std::u16string{u'g', 0xDBFF, 0xDFFF} + more,
         258},
        {"a pair ending at the last unit", std::u16string{0xD800, 0xDC00} + more, 259},
        {"U+10FFFF ending at the last unit", std::u16string{0xDBFF, 0xDFFF} + more, 259},
        {"U+D7FF last, below the surrogates", std::u16string{u'g', 0xD7FF} + more, 259},
        {"U+E000 last, above the surrogates", std::u16string{u'g', 0xE000} + more, 259},
    };
    for (const CutCase& c : cases) {
        // The slash and 256 letters make the 257 units that the tail follows.
        const std::u16string folder = u"/" + std::u16string(256, u'f') + c.tail;
        const std::u16string path = folder + u"/name.doc";
        // The name is checked with each folder too, since cutting the folder must not shift where
        // the name begins.
        Check({c.name, u"<docname/>", {Begin(), Text(u"name.doc")}, path.c_str()});
        Check({c.name, u"<docpath/>", {Begin(), Text(folder.substr(0, c.kept))}, path.c_str()});
    }

    // The file name is a run of its own, written whole however long.
    const std::u16string name = std::u16string(258, u'n') + std::u16string{0xDBFF, 0xDFFF} + more;
    // In this name the 259th unit is the first half of a pair, just where a folder would be cut,
    // so a limit wrongly applied to names would show.
    const std::u16string path = u"/d/" + name;
    Check({"long file name", u"<docname/>", {Begin(), Text(name)}, path.c_str()});
    Check({"long file name", u"<docpath/>", {Begin(), Text(u"/d")}, path.c_str()});
}

TEST_F(ResolutionTest, NullPathKeepsThePathOfAnEarlierCall) {
    const std::u16string path = u"D:\\Reports\\q3.doc"; // kept alive across both calls
    Check({"first",
           u"<body><docname/><docpath/></body>",
           {Begin(), Text(u"q3.doc"), Text(u"D:\\Reports")},
           path.c_str()});
    // Check uses a new sink, so the name and folder written here can only come from what the
    // component kept.
    Check({"second, null path",
           u"<body><docname/><docpath/></body>",
           {Begin(), Text(u"q3.doc"), Text(u"D:\\Reports")},
           nullptr});
}

TEST_F(ResolutionTest, FailingFallbackWriteSkipsTheRestOfThatNodeOnly) {
    RecordingSink sink;
    // The sink records the text "docname" and then reports failure for it. The fallback stops
    // there, so "/>" and the child text "kid" are never written, but the walk goes on with the
    // next sibling, "after".
    sink.FailText(u"docname", E_FAIL);
    EXPECT_EQ(component->ResolveTaggedText(nullptr, u"<body><docname>kid</docname>after</body>",
                                           kValues, &sink),
              S_OK);
    EXPECT_EQ(sink.Calls(),
              (std::vector<SinkCall>{Begin(), Text(u"<"), Text(u"docname"), Text(u"after")}));
}

TEST_F(ResolutionTest, ResultIsTheDocumentElementsOwn) {
    // A code other than E_FAIL, so the test can tell that the sink's own result comes back and not
    // a general failure. The cast is needed because the literal is unsigned and HRESULT is signed.
    const HRESULT denied = static_cast<HRESULT>(0x80070005u);
    RecordingSink failing;
    failing.FailText(u"/>", denied);
    // Here docname is the document element and its last write fails, so that failure is the result
    // of the call. The same failure one level down, in the last check, leaves S_OK.
    EXPECT_EQ(component->ResolveTaggedText(nullptr, u"<docname/>", kValues, &failing), denied);

    RecordingSink sink;
    EXPECT_EQ(component->ResolveTaggedText(nullptr, u"<docname/>", kValues, &sink), S_OK)
        << "the fallback's last write decides";
    RecordingSink deep;
    deep.FailText(u"/>", denied);
    EXPECT_EQ(component->ResolveTaggedText(nullptr, u"<body><docname/></body>", kValues, &deep),
              S_OK)
        << "a failing descendant does not change the result";
}

TEST_F(ResolutionTest, NullSinkFailsAfterParsing) {
    EXPECT_EQ(component->ResolveTaggedText(nullptr, u"<body/>", kValues, nullptr), E_FAIL);
    // The unfinished tag ends the call at parsing with S_OK, before the missing sink matters. With
    // well-formed mark-up the same null sink gives E_FAIL.
    EXPECT_EQ(component->ResolveTaggedText(nullptr, u"<body", kValues, nullptr), S_OK);
}

TEST_F(ResolutionTest, FileFieldsOfAnExistingFile) {
    const DatedFile file(1700000000); // a fixed modification time
    ASSERT_FALSE(file.Path().empty());
    const std::u16string path = Wide(file.Path());
    RecordingSink sink;
    EXPECT_EQ(component->ResolveTaggedText(
                  path.c_str(), u"<body><lastmodified style=\"M\"/><datecreated/></body>", kValues,
                  &sink),
              S_OK);
    // Fatal, because the checks below index the calls: 0 is BeginOutput, 1 the modification date
    // and 2 the creation date.
    ASSERT_EQ(sink.Calls().size(), 3u);
    EXPECT_EQ(sink.Calls()[1], Text(file.ModifiedText(), u"M"));
    // The test fixes only the modification time, so the creation date is checked just for being
    // there.
    ASSERT_TRUE(sink.Calls()[2].text);
    EXPECT_FALSE(sink.Calls()[2].text->empty());
    // The style M belongs to the field before and must not carry over to this one.
    EXPECT_EQ(sink.Calls()[2].style, std::nullopt);
}

TEST_F(ResolutionTest, FieldsOfALinuxDocumentPath) {
    const DatedFile file(1700000000);
    ASSERT_FALSE(file.Path().empty());
    std::string narrow = file.Path();
#ifdef _WIN32
    // Windows takes forward slashes too: the same file's path written the Linux way.
    std::replace(narrow.begin(), narrow.end(), '\\', '/');
#endif
    // The expected values are cut from the path itself: the name is what follows the last slash,
    // the folder what precedes it, without the slash. The folder is expected whole, which holds up
    // to the 259 units docpath writes.
    const std::size_t slash = narrow.rfind('/');
    ASSERT_NE(slash, std::string::npos);
    const std::u16string path = Wide(narrow);
    RecordingSink sink;
    EXPECT_EQ(component->ResolveTaggedText(path.c_str(),
                                           u"<body><docname/>|<docpath/>|<lastmodified/></body>",
                                           kValues, &sink),
              S_OK);
    // The bars in the mark-up are text runs of their own, so each field's output stands as a
    // separate call between them.
    EXPECT_EQ(sink.Calls(), (std::vector<SinkCall>{Begin(), Text(Wide(narrow.substr(slash + 1))),
                                                   Text(u"|"), Text(Wide(narrow.substr(0, slash))),
                                                   Text(u"|"), Text(file.ModifiedText())}));
}

TEST_F(ResolutionTest, CurrentTimeAndDateWriteOneRunInTheirStyle) {
    RecordingSink sink;
    ASSERT_EQ(component->ResolveTaggedText(
                  nullptr, u"<body><currtime style=\"T\"/><currdate style=\"D\"/></body>", kValues,
                  &sink),
              S_OK);
    ASSERT_EQ(sink.Calls().size(), 3u);
    EXPECT_EQ(sink.Calls()[1].style, std::u16string(u"T"));
    EXPECT_EQ(sink.Calls()[2].style, std::u16string(u"D"));
    // The values depend on the clock, so only their presence and relative length are checked. This
    // check is fatal because the texts are dereferenced below.
    ASSERT_TRUE(sink.Calls()[1].text && sink.Calls()[2].text);
    EXPECT_FALSE(sink.Calls()[1].text->empty());
    EXPECT_GT(sink.Calls()[2].text->size(), sink.Calls()[1].text->size())
        << "%c gives the date together with the time of day";
}

TEST_F(ResolutionTest, ValidateMarkupTellsTaggedTextByDeclarationAndParse) {
    // The declaration must stand at the very first unit and in lower case: a space, a byte order
    // mark or "<?XML" in front is enough for S_FALSE. The rest must then parse, so an unclosed
    // element or a declaration without a document element fails too. The declared encoding does
    // not get in the way of text passed as UTF-16.
    const std::pair<const char16_t*, HRESULT> cases[] = {
        {u"<?xml version=\"1.0\"?><a/>", S_OK},
        {u"<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\u00e9</a>", S_OK},
        {u"<a/>", S_FALSE},
        {u"<?XML version=\"1.0\"?><a/>", S_FALSE},
        {u" <?xml version=\"1.0\"?><a/>", S_FALSE},
        {u"\uFEFF<?xml version=\"1.0\"?><a/>", S_FALSE},
        {u"<?xml version=\"1.0\"?><a>", S_FALSE},
        {u"<?xml version=\"1.0\"?>", S_FALSE},
        {u"<?xm", S_FALSE},
        {u"", S_FALSE},
    };
    for (auto [text, expected] : cases) {
        SCOPED_TRACE(Narrow(text));
        // Starts at a value other than 0, so the check below shows that the call wrote the result,
        // also when it returns S_FALSE.
        std::int32_t result = 5;
        EXPECT_EQ(component->ValidateMarkup(text, &result), expected);
        EXPECT_EQ(result, 0);
    }
}

TEST_F(ResolutionTest, ValidationBetweenResolutionsChangesNothing) {
    Check({"first", u"<body>one</body>", {Begin(), Text(u"one")}});
    std::int32_t result = 0;
    // S_OK shows that the other document really was parsed, so the next resolution would reveal it
    // if it had been left behind in the component.
    ASSERT_EQ(component->ValidateMarkup(u"<?xml version=\"1.0\"?><other>x</other>", &result), S_OK);
    Check({"second", u"<body>two</body>", {Begin(), Text(u"two")}});
}

} // namespace
