// Loading text into the DOM adapter: what parses, what a load replaces,
// entities, what is never loaded, libxml2's limits and UTF-16 input.
#include "XmlDomTestSupport.h"

#include <libxml/globals.h>
#include <libxml/parser.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace xmldom::testing {
namespace {

TEST(XmlDomCreate, NewDocumentIsEmpty) {
    tessmark::ComPtr<XmlDocument> doc;
    ASSERT_EQ(CreateXmlDocument(doc), S_OK);
    ASSERT_TRUE(doc);
    // Before the first load there is a document node without children, and its text and markup are
    // empty strings.
    EXPECT_FALSE(doc->documentElement());
    EXPECT_EQ(doc->node().nodeType(), NODE_DOCUMENT);
    EXPECT_EQ(doc->node().nodeName(), u"#document");
    EXPECT_FALSE(doc->node().firstChild());
    EXPECT_EQ(doc->node().text(), u"");
    EXPECT_EQ(doc->node().xml(), u"");
    EXPECT_EQ(doc->selectionLanguage(), u"XSLPattern");
}

// The name becomes the last part of the test's name, so it must be unique in the list and hold
// only characters GoogleTest accepts there.
struct LoadCase {
    const char* name;
    const char* xml;
    bool parses;
};

// GoogleTest finds this overload through the parameter's namespace and prints the case's name in
// place of its raw bytes.
void PrintTo(const LoadCase& c, std::ostream* out) {
    *out << c.name;
}

class XmlDomLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(XmlDomLoad, ParsesOnlyWellFormedText) {
    tessmark::ComPtr<XmlDocument> doc = NewDocument();
    std::u16string text = Utf16(GetParam().xml);
    bool parsed = doc->loadXML(text.c_str());
    EXPECT_EQ(parsed, GetParam().parses) << doc->parseErrorReason();
    // The reason and the document element must both agree with the return value: a refused text
    // leaves a reason and no root, a parsed one leaves a root and no reason.
    EXPECT_EQ(doc->parseErrorReason().empty(), parsed);
    EXPECT_EQ(static_cast<bool>(doc->documentElement()), parsed);
}

// UndeclaredPrefix breaks only the namespace rules, not XML 1.0 well-formedness, yet the load has
// to refuse it as well. In ControlCharacter the hex escape ends at the `<`, which is no hex digit,
// so the text holds the single character U+0001.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlDomLoad,
    ::testing::Values(LoadCase{"Declaration", "<?xml version=\"1.0\"?><a/>", true},
                      LoadCase{"NoDeclaration", "<a><b>x</b></a>", true},
                      LoadCase{"CommentsAround", "<!--c--><a/><?pi x?>", true},
                      LoadCase{"DeclaredNamespace", "<p:a xmlns:p=\"urn:p\"><p:b/></p:a>", true},
                      LoadCase{"MismatchedTags", "<a><b></a></b>", false},
                      LoadCase{"Empty", "", false}, LoadCase{"WhiteSpaceOnly", " \n ", false},
                      LoadCase{"TwoRoots", "<a/><b/>", false},
                      LoadCase{"TextAfterRoot", "<a/>x", false},
                      LoadCase{"UndeclaredPrefix", "<p:a/>", false},
                      LoadCase{"UndeclaredEntity", "<a>&nope;</a>", false},
                      LoadCase{"ControlCharacter", "<a>\x01</a>", false},
                      LoadCase{"UnquotedAttribute", "<a b=c/>", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The document starts with content, so this also shows that a null text clears what was loaded
// before, as a failing load does.
TEST(XmlDomLoad, NullTextIsAnEmptyOne) {
    tessmark::ComPtr<XmlDocument> doc = Parse("<a/>");
    EXPECT_FALSE(doc->loadXML(nullptr));
    EXPECT_FALSE(doc->documentElement());
}

TEST(XmlDomLoad, ReplacesContentAndKeepsHeldNodesUsable) {
    tessmark::ComPtr<XmlDocument> doc = Parse("<first a=\"1\"><x>old</x></first>");
    // These handles are taken before the next load and must go on reading the first tree after the
    // document has moved to another one.
    const XmlTree held = doc->tree();
    XmlNode oldRoot = held.documentElement();
    XmlNode oldChild = oldRoot.firstChild();
    XmlNamedNodeMap oldAttributes = oldRoot.attributes();

    ASSERT_TRUE(doc->loadXML(u"<second/>"));
    EXPECT_EQ(doc->documentElement().nodeName(), u"second");
    EXPECT_EQ(doc->node().xml(), u"<second/>");
    EXPECT_EQ(oldRoot.nodeName(), u"first");
    EXPECT_EQ(oldChild.text(), u"old");
    EXPECT_EQ(oldAttributes.getNamedItem(u"a").text(), u"1");
    // Queries must work on the old tree too, not just reads through handles already held.
    EXPECT_EQ(Select(oldRoot, "x").size(), 1u);

    // A failed load does not fall back to the previous content: `<second/>` is gone and the
    // document is empty again, while the nodes held from the first tree stay intact.
    EXPECT_FALSE(doc->loadXML(u"<broken>"));
    EXPECT_FALSE(doc->documentElement());
    EXPECT_FALSE(doc->node().firstChild());
    EXPECT_EQ(doc->node().xml(), u"");
    EXPECT_NE(doc->parseErrorReason().find("line 1"), std::string::npos) << doc->parseErrorReason();
    EXPECT_EQ(oldRoot.xml(), u"<first a=\"1\"><x>old</x></first>");

    // A successful load has to clear the reason that the failed one left behind.
    ASSERT_TRUE(doc->loadXML(u"<third/>"));
    EXPECT_TRUE(doc->parseErrorReason().empty());
}

// The text arrives as UTF-16 and is already decoded, so a declared encoding must neither change
// how it is read nor make the load fail, even when no such encoding exists.
TEST(XmlDomLoad, EncodingDeclarationIsIgnored) {
    for (const char* declared : {"ISO-8859-1", "UTF-16", "no-such-encoding"}) {
        // The five bytes are UTF-8 for U+00E9 and U+20AC, so two characters are expected whatever
        // the declaration says.
        std::string xml = std::string("<?xml version=\"1.0\" encoding=\"") + declared +
                          "\"?><a>\xC3\xA9\xE2\x82\xAC</a>";
        tessmark::ComPtr<XmlDocument> doc = Parse(xml);
        EXPECT_EQ(doc->node().text(), u"\u00E9\u20AC") << declared;
    }
}

// UTF-16 input that is not well-formed UTF-16 reaches libxml2 as U+FFFD.
TEST(XmlDomLoad, UnpairedSurrogatesBecomeReplacementCharacters) {
    // Each unpaired code unit turns into one U+FFFD. D83D followed by DE00 is a valid pair and
    // stays U+1F600, while the same units in reverse order are two unpaired ones and give two
    // replacements.
    struct Case {
        std::u16string text;
        std::u16string expected; // text of the document
    } cases[] = {
        {u"<a>x\xD800y</a>", u"x\uFFFDy"},       {u"<a>\xDC00</a>", u"\uFFFD"},
        {u"<a>\xD83D\xDE00</a>", u"\U0001F600"}, {u"<a>\xDE00\xD83D</a>", u"\uFFFD\uFFFD"},
        {u"<a>end\xD83D</a>", u"end\uFFFD"},
    };
    for (const Case& c : cases) {
        tessmark::ComPtr<XmlDocument> doc = NewDocument();
        ASSERT_TRUE(doc->loadXML(c.text.c_str())) << doc->parseErrorReason();
        EXPECT_EQ(doc->node().text(), c.expected);
    }
    tessmark::ComPtr<XmlDocument> doc = NewDocument();
    std::u16string inAttribute = u"<a v=\"\xD800\"/>";
    ASSERT_TRUE(doc->loadXML(inAttribute.c_str()));
    EXPECT_EQ(doc->documentElement().attributes().getNamedItem(u"v").text(), u"\uFFFD");
    std::u16string inName = u"<a\xDC00/>";
    // Whether U+FFFD may stand in a name depends on the name rules the parser applies, so a
    // refusal is accepted; if the text loads, the name must show the replacement.
    if (doc->loadXML(inName.c_str())) {
        EXPECT_EQ(doc->documentElement().nodeName(), u"a\uFFFD");
    }
}

// ---- Entities ----------------------------------------------------------------

struct EntityCase {
    const char* name;
    const char* xml;
    // The document type declaration is not part of this, since only the element is written out.
    const char* markup; // xml of the document element
};

void PrintTo(const EntityCase& c, std::ostream* out) {
    *out << c.name;
}

class XmlDomEntities : public ::testing::TestWithParam<EntityCase> {};

// Compares written markup, so it covers both the expansion and the escaping: an ampersand from an
// entity must come out as `&amp;` again.
TEST_P(XmlDomEntities, ExpandWhereTheyStand) {
    tessmark::ComPtr<XmlDocument> doc = Parse(GetParam().xml);
    EXPECT_EQ(Utf8(doc->documentElement().xml()), GetParam().markup);
}

// In InAttribute the reference `&#9;` is resolved when t is declared, so t holds a real tab;
// attribute value normalization then turns that tab into a space, and `1&w;2` becomes `1T U!2`. In
// WhiteSpaceOnly the entity's single space leaves no text node, and the line break and tab in the
// expected markup come from writing the element with indentation.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlDomEntities,
    ::testing::Values(
        EntityCase{"Text", "<!DOCTYPE r [<!ENTITY e \"wide\">]><r>a &e; b</r>", "<r>a wide b</r>"},
        EntityCase{"Nested", "<!DOCTYPE r [<!ENTITY i \"in\"><!ENTITY o \"[&i;]\">]><r>&o;&o;</r>",
                   "<r>[in][in]</r>"},
        EntityCase{"Markup", "<!DOCTYPE r [<!ENTITY m \"x<b k='v'>&amp;bold</b>y\">]><r>1&m;2</r>",
                   "<r>1x<b k=\"v\">&amp;bold</b>y2</r>"},
        EntityCase{"InAttribute",
                   "<!DOCTYPE r [<!ENTITY t \"T&#9;U\"><!ENTITY w \"&t;!\">]><r a=\"1&w;2\"/>",
                   "<r a=\"1T U!2\"/>"},
        EntityCase{"CharacterAndPredefined", "<r a=\"&#38;&lt;\">&#38;&#x41;&gt;&quot;</r>",
                   "<r a=\"&amp;&lt;\">&amp;A&gt;\"</r>"},
        EntityCase{"WhiteSpaceOnly", "<!DOCTYPE r [<!ENTITY s \" \">]><r><x/>&s;<y/></r>",
                   "<r><x/>\r\n\t<y/></r>"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every node a walk meets is one the DOM shows; text next to expanded text
// is one node.
TEST(XmlDomEntities, LeaveNoReferenceNodeAndMergeText) {
    // The reference to e inside m must be expanded too. `A &e; B` becomes the single text `A x B`,
    // followed by the i element and the text C, so the root has three children.
    tessmark::ComPtr<XmlDocument> doc =
        Parse("<!DOCTYPE r [<!ENTITY e \"x\"><!ENTITY m \"<i>&e;</i>\">]><r>A &e; B&m;C</r>");
    XmlNode root = doc->documentElement();
    std::vector<std::int32_t> types;
    std::vector<std::u16string> texts;
    for (XmlNode child = root.firstChild(); child; child = child.nextSibling()) {
        types.push_back(child.nodeType());
        texts.push_back(child.text());
    }
    EXPECT_EQ(types, (std::vector<std::int32_t>{NODE_TEXT, NODE_ELEMENT, NODE_TEXT}));
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"A x B", u"x", u"C"}));
    EXPECT_EQ(root.text(), u"A x BxC");
}

// Names in entity content take the namespaces in scope where the reference
// stands.
TEST(XmlDomEntities, ContentTakesTheNamespacesOfItsPlace) {
    // Prefix p is declared only on r, outside the entity, while q is declared within the entity's
    // own content; both must resolve.
    tessmark::ComPtr<XmlDocument> prefixed =
        Parse("<!DOCTYPE r [<!ENTITY e \"<p:x b='2'><q:y xmlns:q='urn:q' q:a='1'/></p:x>\">]>"
              "<r xmlns:p=\"urn:p\">&e;</r>");
    EXPECT_EQ(prefixed->documentElement().xml(),
              u"<r xmlns:p=\"urn:p\"><p:x b=\"2\"><q:y xmlns:q=\"urn:q\" q:a=\"1\"/></p:x></r>");
    EXPECT_EQ(Select(*prefixed, "//*[namespace-uri()='urn:p' and local-name()='x']").size(), 1u);
    EXPECT_EQ(Select(*prefixed, "//@*[namespace-uri()='urn:q']").size(), 1u);

    tessmark::ComPtr<XmlDocument> unprefixed =
        Parse("<!DOCTYPE r [<!ENTITY e \"<x><y/></x>\">]><r "
              "xmlns=\"urn:d\">&e;<q xmlns=\"\">&e;</q></r>");
    EXPECT_EQ(unprefixed->documentElement().xml(),
              u"<r xmlns=\"urn:d\"><x><y/></x><q xmlns=\"\"><x><y/></x></q></r>");
    // The same entity is used twice and must resolve differently each time: r and the first x and
    // y are in urn:d, while q and the second x and y are in no namespace. That makes three
    // elements for each query.
    EXPECT_EQ(Select(*unprefixed, "//*[namespace-uri()='urn:d']").size(), 3u);
    EXPECT_EQ(Select(*unprefixed, "//*[namespace-uri()='']").size(), 3u);
}

// A file the tests point external declarations at; its content must never
// show up anywhere.
class XmlDomExternal : public ::testing::Test {
protected:
    void SetUp() override {
        // The DTD carries the marker in three ways: a general entity, a default attribute value,
        // and a second entity declared through a parameter entity. Reading the file by whichever
        // route can therefore show up in the result.
        secret_ = MakeFile("LEAKED");
        dtd_ = MakeFile("<!ENTITY e \"LEAKED\"><!ATTLIST r d CDATA \"LEAKED\"><!ENTITY % p "
                        "\"<!ENTITY e2 'LEAKED'>\">%p;");
    }
    void TearDown() override {
        std::remove(secret_.c_str());
        std::remove(dtd_.c_str());
    }

    static std::string MakeFile(const std::string& content) {
        // mkstemp writes the final name into this buffer, so it has to be a modifiable array; the
        // return value copies it into a string.
        char path[] = "/tmp/XmlDomExternalXXXXXX";
        int fd = mkstemp(path);
        // The ASSERT macros return without a value and cannot be used in a function that returns a
        // string, so these checks are non-fatal.
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        close(fd);
        return path;
    }

    // Loads `xml` with "@SECRET@" and "@DTD@" replaced by file URLs; the
    // document either fails to parse or shows nothing of the files.
    void ExpectNothingLoaded(std::string xml, bool mustParse) {
        for (auto [token, path] : {std::pair{"@SECRET@", &secret_}, std::pair{"@DTD@", &dtd_}}) {
            // Replaces every occurrence of the token. The loop ends because the inserted file path
            // contains no token itself.
            for (std::size_t at; (at = xml.find(token)) != std::string::npos;)
                xml.replace(at, std::string_view(token).size(), "file://" + *path);
        }
        tessmark::ComPtr<XmlDocument> doc = NewDocument();
        std::u16string text = Utf16(xml);
        bool parsed = doc->loadXML(text.c_str());
        // With `mustParse` false both outcomes pass, and only the search for the marker below
        // decides.
        EXPECT_TRUE(parsed || !mustParse) << xml << "\n" << doc->parseErrorReason();
        // The markup is searched as well as the text because an attribute value would appear in
        // the markup.
        EXPECT_EQ(Utf8(doc->node().xml()).find("LEAKED"), std::string::npos)
            << Utf8(doc->node().xml());
        EXPECT_EQ(Utf8(doc->node().text()).find("LEAKED"), std::string::npos);
    }

    std::string secret_;
    std::string dtd_;
};

TEST_F(XmlDomExternal, EntityIsNeverLoaded) {
    ExpectNothingLoaded("<!DOCTYPE r [<!ENTITY x SYSTEM \"@SECRET@\">]><r>a&x;b</r>", true);
    // Beyond the absence of the marker, this fixes what remains: the reference leaves nothing
    // behind, and `a&x;b` reads as `ab`.
    tessmark::ComPtr<XmlDocument> doc = NewDocument();
    std::string xml = "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret_ + "\">]><r>a&x;b</r>";
    std::u16string text = Utf16(xml);
    ASSERT_TRUE(doc->loadXML(text.c_str()));
    EXPECT_EQ(doc->documentElement().xml(), u"<r>ab</r>");
}

TEST_F(XmlDomExternal, EntityInAttributeIsNeverLoaded) {
    // XML forbids references to external entities in attribute values, so the parser may refuse
    // this text.
    ExpectNothingLoaded("<!DOCTYPE r [<!ENTITY x SYSTEM \"@SECRET@\">]><r a=\"&x;\"/>", false);
}

TEST_F(XmlDomExternal, DocumentTypeIsNeverLoaded) {
    // The entities e and e2 are declared only in the DTD that is not read, so a refusal is allowed
    // here. The second text refers to no entity and therefore has to parse.
    ExpectNothingLoaded("<!DOCTYPE r SYSTEM \"@DTD@\"><r>&e;&e2;</r>", false);
    ExpectNothingLoaded("<!DOCTYPE r PUBLIC \"-//X//Y\" \"@DTD@\"><r/>", true);
}

TEST_F(XmlDomExternal, ParameterEntityIsNeverLoaded) {
    // The declaration of e is reachable only through the parameter entity, so whether the document
    // parses is left open.
    ExpectNothingLoaded("<!DOCTYPE r [<!ENTITY % x SYSTEM \"@DTD@\"> %x;]><r>&e;</r>", false);
}

TEST_F(XmlDomExternal, HostDefaultsDoNotTurnLoadingOn) {
    // What a host may set on its thread for its own parses.
    int keepBlanks = xmlKeepBlanksDefaultValue;
    int substitute = xmlSubstituteEntitiesDefaultValue;
    int loadDtd = xmlLoadExtDtdDefaultValue;
    int validate = xmlDoValidityCheckingDefaultValue;
    // Each default is set against what the adapter needs: blanks dropped, entities substituted,
    // the external DTD loaded with its default attributes, and validation on.
    xmlKeepBlanksDefaultValue = 0;
    xmlSubstituteEntitiesDefaultValue = 1;
    xmlLoadExtDtdDefaultValue = XML_DETECT_IDS | XML_COMPLETE_ATTRS;
    xmlDoValidityCheckingDefaultValue = 1;

    ExpectNothingLoaded("<!DOCTYPE r [<!ENTITY x SYSTEM \"@SECRET@\">]><r>a&x;b</r>", true);
    ExpectNothingLoaded("<!DOCTYPE r SYSTEM \"@DTD@\"><r/>", true);
    // Dropping blanks by the host's default would lose the spaces that `xml:space` asks to keep.
    tessmark::ComPtr<XmlDocument> doc = Parse("<r xml:space=\"preserve\"> <a/> </r>");
    EXPECT_EQ(doc->documentElement().xml(), u"<r xml:space=\"preserve\"> <a/> </r>");
    // The element a is not declared, so this document is well-formed but not valid and must load
    // all the same. The blank text before a is replaced by the writer's indentation, while the
    // space after the entity's x is kept.
    doc = Parse("<!DOCTYPE r [<!ELEMENT r (a)><!ENTITY e \"x\">]><r>\n <a>&e; </a></r>");
    EXPECT_EQ(doc->documentElement().xml(), u"<r>\r\n\t<a>x </a></r>");

    // Later tests on this thread would otherwise run with the changed defaults. The checks in this
    // body are non-fatal EXPECTs, so a failure among them still reaches these lines.
    xmlKeepBlanksDefaultValue = keepBlanks;
    xmlSubstituteEntitiesDefaultValue = substitute;
    xmlLoadExtDtdDefaultValue = loadDtd;
    xmlDoValidityCheckingDefaultValue = validate;
}

// ---- Limits --------------------------------------------------------------------

std::string Laughs(int levels) {
    // Each level refers ten times to the level below, so the text grows linearly and its expansion
    // tenfold per level: `Laughs(2)` stands for 100 copies of lol, or 300 characters, and
    // `Laughs(9)` for 3 * 10^9.
    std::string xml = "<!DOCTYPE r [<!ENTITY l0 \"lol\">";
    for (int level = 1; level <= levels; ++level) {
        xml += "<!ENTITY l" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i)
            xml += "&l" + std::to_string(level - 1) + ";";
        xml += "\">";
    }
    return xml + "]><r>&l" + std::to_string(levels) + ";</r>";
}

TEST(XmlDomLimits, ExponentialEntityExpansionIsRefused) {
    EXPECT_FALSE(Parses(Laughs(9)));
    std::string inAttribute = Laughs(9);
    // The 11 replaced characters are exactly `<r>&l9;</r>`. Moving the reference into an attribute
    // value tests the bound there as well as in element content.
    inAttribute.replace(inAttribute.find("<r>&l9;</r>"), 11, "<r a=\"&l9;\"/>");
    EXPECT_FALSE(Parses(inAttribute));
}

TEST(XmlDomLimits, QuadraticEntityExpansionIsRefused) {
    // There is no nesting here: 2,000 references to 100,000 characters would yield 200 million
    // from a text of about 106,000.
    std::string big(100000, 'A');
    std::string xml = "<!DOCTYPE r [<!ENTITY b \"" + big + "\">]><r>";
    for (int i = 0; i < 2000; ++i)
        xml += "&b;";
    tessmark::ComPtr<XmlDocument> doc = NewDocument();
    std::u16string text = Utf16(xml + "</r>");
    EXPECT_FALSE(doc->loadXML(text.c_str()));
    // The reason is checked so that a refusal for some other cause does not pass.
    EXPECT_NE(doc->parseErrorReason().find("Entity expansion"), std::string::npos)
        << doc->parseErrorReason();
}

TEST(XmlDomLimits, ModestExpansionLoads) {
    std::string xml =
        "<!DOCTYPE r [<!ENTITY e \"" + std::string(1000, 'x') + "\"><!ENTITY w \"[&e;]\">]><r>";
    for (int i = 0; i < 200; ++i)
        xml += "&w;";
    tessmark::ComPtr<XmlDocument> doc = Parse(xml + "</r>");
    // Each `&w;` gives the 1,000 characters of e and two brackets, hence 1002.
    EXPECT_EQ(doc->node().text().size(), 200u * 1002u);
}

TEST(XmlDomLimits, RecursiveEntityIsRefused) {
    // One cycle runs through two entities, the other is an entity that refers to itself.
    EXPECT_FALSE(Parses("<!DOCTYPE r [<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">]><r>&a;</r>"));
    EXPECT_FALSE(Parses("<!DOCTYPE r [<!ENTITY a \"x&a;\">]><r>&a;</r>"));
}

TEST(XmlDomLimits, NestingDepthIsLimited) {
    auto nested = [](int depth) {
        std::string xml;
        for (int i = 0; i < depth; ++i)
            xml += "<e>";
        for (int i = 0; i < depth; ++i)
            xml += "</e>";
        return xml;
    };
    // These are literal tags without entities, with one depth well below and one well above the
    // 256 levels that the entity depth test accepts.
    EXPECT_TRUE(Parses(nested(200)));
    EXPECT_FALSE(Parses(nested(300)));
}

// ---- libxml2's process-wide state ----------------------------------------------

TEST(XmlDomGlobals, FailingParsesReportNothingOnLibxml2sChannels) {
    // The spy has to exist before the first parse to count its messages.
    const Libxml2ChannelSpy spy;

    // The results are ignored because only the messages matter here. The texts fail or stumble for
    // different causes: tags, prefixes, undeclared entities, and external ones.
    for (const char* xml :
         {"<a><b></a>", "<p:a/>", "<a>&x;</a>", "<!DOCTYPE a SYSTEM \"x.dtd\"><a>&x;</a>",
          "<!DOCTYPE a [<!ENTITY e SYSTEM \"nowhere\">]><a>&e;</a>"})
        Parses(xml);
    Parses(Laughs(9));

    EXPECT_EQ(spy.Messages(), 0);
}

TEST(XmlDomGlobals, OperationsLeaveLibxml2sSettingsAlone) {
    // The member initializers read the globals at construction, so `before` holds the state ahead
    // of the work and a fresh `Settings{}` at the end reads it again. A setting added as a member
    // is compared automatically by the defaulted operator.
    struct Settings {
        int keepBlanks = xmlKeepBlanksDefaultValue;
        int substitute = xmlSubstituteEntitiesDefaultValue;
        int loadDtd = xmlLoadExtDtdDefaultValue;
        int indent = xmlIndentTreeOutput;
        int noEmptyTags = xmlSaveNoEmptyTags;
        xmlGenericErrorFunc generic = xmlGenericError;
        xmlStructuredErrorFunc structured = xmlStructuredError;
        bool operator==(const Settings&) const = default;
    } before;

    tessmark::ComPtr<XmlDocument> doc =
        Parse("<!DOCTYPE r [<!ENTITY e \"x\">]><r a=\"&e;\">\n <b>&e;</b>\n</r>");
    doc->node().text();
    doc->node().xml();
    Select(*doc, "//b");
    // The paths that fail, here a malformed query and then a broken text, must leave the settings
    // as they were just like those that succeed.
    EXPECT_THROW(doc->selectNodes(u"//["), ComError);
    Parses("<broken");

    EXPECT_TRUE(Settings{} == before);
}

} // namespace
} // namespace xmldom::testing
