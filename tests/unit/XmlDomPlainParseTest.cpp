// The builder of plain documents against libxml2's parse: the same tree,
// field by field, for everything the builder takes, and the text handed back
// to libxml2 for everything else.
#include "XmlDomTreeDump.h"

#include "xmldom/libxml2/XMLDomPlainParse.h"
#include "xmldom/libxml2/XMLDomTree.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace xmldom::testing {
namespace {

using detail::ParsePlainDocument;

// What libxml2's parse gives: the tree's account, or "refused: " and why.
std::string FullParse(std::string_view text) {
    // The guard is a named local, so it lives until the return and covers the whole parse. Without
    // it the expected side could come from the builder too, and the tests would compare the
    // builder with itself.
    detail::PlainParseOff off;
    // This is the same entry point that RefusalsKeepLibxml2sReasons calls without the guard; only
    // the guard makes the difference between the two results.
    detail::ParseResult result = detail::ParseDocument(text);
    // A refusal is turned into a string as well, so one string comparison covers both outcomes,
    // and a changed reason fails it just as a changed tree does.
    return result.tree ? DumpTree(*result.tree) : "refused: " + result.error;
}

// What the builder gives, or null when it hands the text back.
std::optional<std::string> PlainParse(std::string_view text) {
    // A null tree is the hand-back signal and carries no reason. It becomes an empty optional
    // here, so a caller can tell it from the dump of a tree.
    std::shared_ptr<DocTree> tree = ParsePlainDocument(text);
    if (!tree)
        return std::nullopt;
    return DumpTree(*tree);
}

// The builder either hands the text back or builds what libxml2 builds.
void ExpectSameOrHandedBack(std::string_view text) {
    // A hand-back passes without any comparison. A builder that took nothing would satisfy every
    // call of this function, which is why the generated test also counts how many texts were
    // taken.
    std::optional<std::string> plain = PlainParse(text);
    if (plain) {
        EXPECT_EQ(*plain, FullParse(text)) << text;
    }
}

// Each entry must be taken, not merely tolerated: a hand-back fails the test. Several sit right
// beside an entry of kHandedBack. "]]" and "x]>y" are taken but "]]>" is not, and two prefixes for
// one URI are fine until both qualify an attribute x on the same element.
const char* const kTaken[] = {
    "<a/>",
    "<a></a>",
    "<a>text</a>",
    "<?xml version=\"1.0\"?><a/>",
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a/>",
    "<?xml version='1.0' encoding='utf-8' ?>\n\n<a>\n</a>\n",
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<records>\n<record><stream name=\"customer\">"
    "<customer id=\"C-000001\"><name><first>Mira</first><last>Castellan 1</last></name>"
    "<email address=\"reader1@example.org\"/></customer></stream></record>\n</records>",
    "<a x=\"1\" y='2' z=\"\"/>",
    "<a x=\"a&amp;b\" y=\"&lt;&gt;&quot;&apos;\" z=\"&#38;&#x26;&#65;&#xe9;&#x1F600;\"/>",
    "<a x=\"tab\there\" y=\"line\nfeed\" z=\"&#10;&#9;&#13;\"/>",
    "<a\nx\n=\n'1'\n/>",
    "<a>one &amp; two &lt;three&gt; &#65;&#x42;&#xe9;&#x10FFFF;</a>",
    "<a>&amp;start</a>",
    "<a>&#10;\n&#32;</a>",
    "<a>  <b/>  <c> </c>\n\t<d>x</d>  </a>",
    "<a xml:space=\"preserve\">  <b/>  <c> </c></a>",
    "<a xml:space=\"preserve\"><b xml:space=\"default\">  <c/> </b> </a>",
    "<a xml:lang=\"en\" xml:space=\"bogus\"> <b/> </a>",
    "<a><![CDATA[x < y & z]]></a>",
    "<a>before<![CDATA[in]]>after</a>",
    "<a><![CDATA[one]]><![CDATA[two]]></a>",
    "<a><![CDATA[]]></a>",
    "<a><![CDATA[  ]]> </a>",
    "<a><![CDATA[line\nbreak\n]]>\n</a>",
    "<!-- first --><a><!--inner-->x<!---->y</a><!-- last -->\n",
    "<a>\n<!--\nmulti\nline\n-->\n</a>",
    "\n\n<a>\n\n<b\n\nx='1'\n\n>\n\ntext\n\n</b\n>\n</a>",
    "<a xmlns=\"urn:one\"><b/><c xmlns=\"urn:two\"><d/></c></a>",
    "<p:a xmlns:p=\"urn:p\"><p:b/><b/></p:a>",
    "<a xmlns:p=\"urn:p\" xmlns:q=\"urn:q\" p:x=\"1\" q:x=\"2\" x=\"3\"><q:b p:y=\"4\"/></a>",
    "<a xmlns=\"urn:d\" xmlns:p=\"urn:p\"><p:b xmlns:p=\"urn:other\" p:z=\"1\"/><p:c/></a>",
    "<p:a xmlns:p=\"urn:p\" xmlns:q=\"urn:p\" p:x=\"1\"/>",
    "<a xmlns=\"urn:example:a-b.c~d/e\" xmlns:p=\"https://example.org:8080/x\"/>",
    "<a xmlns:p=\"http://example.org/ns\"><b p:x=\"1\" xml:space=\"preserve\"> </b></a>",
    "<a.b-c_d e.f-g=\"1\"><_x/></a.b-c_d>",
    "<a>]</a>",
    "<a>]]</a>",
    "<a>x]>y</a>",
    "<a>&gt;</a>",
    "<a>a\n<b>b\n<c>c</c>\n</b>\n</a>",
    "<a><b/>tail</a>",
    "<a b=\"1\"></a >",
    "<a x=\"a>b\" y='\"' z=\"'\">a>b\"'</a>",
};

// The builder follows libxml2 2.9's tree builder and hands every text to
// other releases.
#define SKIP_WITHOUT_PLAIN_PARSE()                                                                 \
    if (!detail::PlainParseAvailable())                                                            \
    GTEST_SKIP() << "libxml2 " << xmlParserVersion << ": the plain builder takes nothing"

TEST(XmlDomPlainParseTest, BuildsWhatLibxml2Builds) {
    // The macro expands to a bare if around GTEST_SKIP, which returns from the enclosing function.
    // It therefore has to stand directly in the test body, ahead of the checks that expect a tree.
    SKIP_WITHOUT_PLAIN_PARSE();
    for (std::string_view text : kTaken) {
        std::optional<std::string> plain = PlainParse(text);
        // This has to be fatal, because the next line dereferences the optional.
        ASSERT_TRUE(plain.has_value()) << "handed back: " << text;
        EXPECT_EQ(*plain, FullParse(text)) << text;
    }
}

// Texts the builder leaves to libxml2: what it does not handle, what is
// wrong, and what comes near one of the parse's bounds.
const char* const kHandedBack[] = {
    "",
    " ",
    "text",
    "<a>",
    "<a/><b/>",
    "<a/>text",
    "<a></b>",
    "<a><b></a></b>",
    "<?xml version=\"1.1\"?><a/>",
    "<?xml version=\"1.0\" standalone=\"yes\"?><a/>",
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>",
    "<?xml version=\"1.0\"encoding=\"UTF-8\"?><a/>",
    " <?xml version=\"1.0\"?><a/>",
    "<?pi data?><a/>",
    "<a><?pi data?></a>",
    "<!DOCTYPE a><a/>",
    "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>",
    "<a>&e;</a>",
    "<a>&#0;</a>",
    "<a>&#xD800;</a>",
    "<a>&#x110000;</a>",
    "<a>&#X41;</a>",
    "<a>&#;</a>",
    "<a>&#12345678;</a>",
    "<a>&amp</a>",
    "<a x=\"&e;\"/>",
    "<a x=\"<\"/>",
    "<a x=1/>",
    "<a x=\"1\"y=\"2\"/>",
    "<a x=\"1\" x=\"2\"/>",
    "<a xmlns:p=\"urn:p\" xmlns:q=\"urn:p\" p:x=\"1\" q:x=\"2\"/>",
    "<a xmlns:p=\"urn:p\" xmlns:p=\"urn:q\"/>",
    "<a xmlns=\"urn:a\" xmlns=\"urn:b\"/>",
    "<a x=\"1\" xmlns:p=\"urn:p\"/>",
    "<p:a/>",
    "<a p:x=\"1\"/>",
    "<a><p:b/></a>",
    "<a xmlns=\"\"/>",
    "<a xmlns:p=\"\"/>",
    "<a xmlns:xml=\"http://www.w3.org/XML/1998/namespace\"/>",
    "<a xmlns:p=\"http://www.w3.org/XML/1998/namespace\"/>",
    "<a xmlns:xmlns=\"urn:x\"/>",
    "<xmlns:a/>",
    "<xml:a/>",
    "<a xml:id=\"x\"/>",
    "<a xml:base=\"x\"/>",
    "<a xmlns=\"urn:a&amp;b\"/>",
    "<a xmlns=\"urn:a b\"/>",
    "<a xmlns=\"relative/path\"/>",
    "<a xmlns=\"http://://example.org/a\"/>",
    "<a xmlns=\"http:///a\"/>",
    "<a xmlns=\"urn://\"/>",
    "<a xmlns=\"urn:a//b\"/>",
    "<a xmlns=\"URN:a\"/>",
    "<a xmlns=\"urn:a#b\"/>",
    "<a:b:c/>",
    "<a:/>",
    "<1a/>",
    "<-a/>",
    "<a>]]></a>",
    "<a><!-- a -- b --></a>",
    "<a><!-- a ---></a>",
    "<a><!-- open</a>",
    "<a><![CDATA[open</a>",
    "<a><!ELEMENT a ANY></a>",
    "<a>\r\n</a>",
    "<a>\x01</a>",
    "<a>caf\xc3\xa9</a>",
    "<caf\xc3\xa9/>",
    "<a>\xff</a>",
    "\xef\xbb\xbf<a/>",
    "<a>\x7f</a>",
    "<a x=\"\r\"/>",
};

// No skip is needed here, since a builder that takes nothing meets these expectations too. The
// last check passes its length, 3 + 1 + 4 = 8 bytes. Measured as a C string the text would end at
// "<a>", which is handed back for being unclosed and would say nothing about the zero byte.
TEST(XmlDomPlainParseTest, HandsBackWhatItDoesNotTakeWhole) {
    for (std::string_view text : kHandedBack)
        EXPECT_FALSE(ParsePlainDocument(text)) << text;
    // Zero bytes, which a C string would not carry.
    EXPECT_FALSE(ParsePlainDocument(std::string_view("<a>\0</a>", 8)));
}

// The attributes are pasted straight after the name, so they must begin with white space. A depth
// of 2 without attributes gives "<e><e></e></e>", and a depth of 0 gives an empty text.
std::string Nested(std::size_t depth, std::string_view attributes = {}) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i)
        text += "<e" + std::string(attributes) + ">";
    for (std::size_t i = 0; i < depth; ++i)
        text += "</e>";
    return text;
}

// Numbering keeps the names distinct: a repeated attribute is a reason of its own for a hand-back
// and would hide the count being tested. A count of 2 gives <a a0="" a1=""/>.
std::string WithAttributes(std::size_t count) {
    std::string text = "<a";
    for (std::size_t i = 0; i < count; ++i)
        text += " a" + std::to_string(i) + "=\"\"";
    return text + "/>";
}

TEST(XmlDomPlainParseTest, HandsBackWellBeforeTheParsesBounds) {
    SKIP_WITHOUT_PLAIN_PARSE();
    // The limits are tested on both sides, with 64 taken and 65 handed back. At 65 levels the text
    // has only 65 * 7 = 455 bytes, so it is the depth and not the size that decides.
    EXPECT_TRUE(ParsePlainDocument(Nested(64)));
    EXPECT_FALSE(ParsePlainDocument(Nested(65)));
    EXPECT_FALSE(ParsePlainDocument(Nested(300)));
    EXPECT_TRUE(ParsePlainDocument(WithAttributes(64)));
    EXPECT_FALSE(ParsePlainDocument(WithAttributes(65)));
    EXPECT_FALSE(ParsePlainDocument(WithAttributes(3000)));
    // The root stays open in this string, so that each check below can add its own ending. Every
    // element declares the same prefix again, which shows that declarations are counted over the
    // document, not as distinct prefixes or per element.
    std::string declarations = "<r>";
    for (int i = 0; i < 64; ++i)
        declarations += "<e xmlns:p=\"urn:p\"/>";
    EXPECT_TRUE(ParsePlainDocument(declarations + "</r>"));
    // The 65th declaration is a default one, so both kinds count towards the same limit. The text
    // is about 1,300 bytes long, well within the size limit checked next.
    EXPECT_FALSE(ParsePlainDocument(declarations + "<e xmlns=\"urn:d\"/></r>"));
    // The tags add 3 + 4 bytes, so this text has exactly 2048 bytes and the next one 2049.
    EXPECT_TRUE(ParsePlainDocument("<a>" + std::string(2041, 'x') + "</a>"));
    EXPECT_FALSE(ParsePlainDocument("<a>" + std::string(2042, 'x') + "</a>"));
    // At the size the builder takes, the lexical counts ahead of libxml2
    // refuse nothing, even of text that a comment holds.
    const std::string quotes = "<a><!--<b" + std::string(2030, '"') + "--></a>";
    // Both texts stay just under the 2048 bytes: the quotes make 2046 and the bars 2032.
    const std::string bars = "<a><!--<!ATTLIST a b (x" + std::string(2000, '|') + ")>--></a>";
    for (const std::string& text : {quotes, bars}) {
        ASSERT_TRUE(ParsePlainDocument(text));
        EXPECT_EQ(*PlainParse(text), FullParse(text));
    }
    // The checks above show only that texts at the limit are taken. These two show that the trees
    // built there are also the right ones.
    EXPECT_EQ(*PlainParse(Nested(64)), FullParse(Nested(64)));
    EXPECT_EQ(*PlainParse(WithAttributes(64)), FullParse(WithAttributes(64)));
}

// Whatever the builder hands back, the document loads as before: the
// refusals keep libxml2's reasons.
TEST(XmlDomPlainParseTest, RefusalsKeepLibxml2sReasons) {
    // Not every text here is malformed: "<?pi data?><a/>" loads, so its trees are compared, while
    // "<a></b>" compares the two error reasons.
    for (std::string_view text : kHandedBack) {
        detail::ParseResult fast = detail::ParseDocument(text);
        std::string full = FullParse(text);
        EXPECT_EQ(fast.tree ? DumpTree(*fast.tree) : "refused: " + fast.error, full) << text;
    }
}

// Random documents from a small grammar of plain mark-up, then each with
// bytes changed, dropped or repeated: the builder either hands the text back
// or builds libxml2's tree.
class PlainDocuments {
public:
    // Every choice draws from this one generator, so a seed repeats the same documents with the
    // same standard library. Adding or moving a draw changes all that follows it.
    explicit PlainDocuments(unsigned seed) : random_(seed) {}

    std::string Document() {
        std::string text;
        if (Chance(2))
            text += Pick({"<?xml version=\"1.0\"?>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n",
                          "<?xml version='1.0' encoding='utf-8'?>"});
        // White space and comments may come only after the declaration; a space ahead of "<?xml"
        // is among the texts handed back.
        Misc(text);
        Element(text, 0, {});
        Misc(text);
        return text;
    }

    std::string Mutated(std::string text) {
        static const char kBytes[] = "<>&;#x/=\"' \n\t:!-[]?abpq0x1";
        const int edits = 1 + Number(3);
        // An edit can erase the last byte. The loop then stops, because Number(0) would ask for
        // the invalid range 0 to -1.
        for (int i = 0; i < edits && !text.empty(); ++i) {
            // The position is drawn anew for each edit, as the one before may have changed the
            // length.
            const std::size_t at = static_cast<std::size_t>(Number(static_cast<int>(text.size())));
            switch (Number(4)) {
            case 0:
                // The subtraction leaves out the array's terminating zero.
                text[at] = kBytes[Number(sizeof kBytes - 1)];
                break;
            case 1:
                // Up to three bytes go; near the end, erase stops at the end of the text.
                text.erase(at, 1 + static_cast<std::size_t>(Number(3)));
                break;
            case 2:
                text.insert(at, 1, kBytes[Number(sizeof kBytes - 1)]);
                break;
            default:
                // A copy of up to seven bytes goes in front of the original. In "<a/>", position 1
                // and length 2 give "<a/a/>"; a length of 0 changes nothing.
                text.insert(at, text.substr(at, static_cast<std::size_t>(Number(8))));
                break;
            }
        }
        return text;
    }

private:
    // The distribution includes both of its ends, hence the minus one. The argument must be at
    // least 1.
    int Number(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }
    bool Chance(int oneIn) { return Number(oneIn) == 0; }
    std::string Pick(std::initializer_list<const char*> choices) {
        return *(choices.begin() + Number(static_cast<int>(choices.size())));
    }

    void Misc(std::string& text) {
        // Each round goes on with a chance of one in three, so there is no fixed limit, but on
        // average half a piece is added.
        while (Chance(3))
            text += Pick({" ", "\n", "<!-- c -->", "<!---->\n"});
    }

    std::string Name(const std::vector<std::string>& prefixes) {
        std::string name = Pick({"a", "b", "item", "x.y", "n-1", "_z"});
        // Only prefixes already in scope are used, so an unmutated document has no undeclared
        // prefix. With none in scope, no draw is made for the chance.
        if (!prefixes.empty() && Chance(3))
            name = prefixes[static_cast<std::size_t>(Number(static_cast<int>(prefixes.size())))] +
                   ":" + name;
        return name;
    }

    std::string Value() {
        std::string value;
        const int pieces = Number(4);
        // The pieces include a single quote but no bare double quote, because Element puts values
        // in double quotes.
        for (int i = 0; i < pieces; ++i)
            value += Pick({"v", " ", "\t", "\n", "&amp;", "&lt;", "&#38;", "&#x41;", "&#233;",
                           "&quot;", "'"});
        return value;
    }

    void Element(std::string& text, int depth, std::vector<std::string> prefixes) {
        // The name is drawn before this element's own declarations, so its prefix comes from an
        // ancestor and the root has none. The prefixes are passed by value: what is declared here
        // reaches the children but not the siblings.
        std::string name = Name(prefixes);
        text += "<" + name;
        const int declarations = Chance(3) ? Number(3) : 0;
        for (int i = 0; i < declarations; ++i) {
            std::string prefix = Pick({"p", "q", ""});
            text += prefix.empty() ? " xmlns=" : " xmlns:" + prefix + "=";
            text += Pick({"\"urn:p\"", "\"urn:q\"", "'http://example.org/a'"});
            // The empty prefix stands for a default declaration and is left out, as Name would
            // otherwise write ":a".
            if (!prefix.empty())
                prefixes.push_back(prefix);
        }
        // Attributes follow the declarations because the builder hands back a declaration that
        // comes after an attribute. Two attributes may still draw the same name, which gives a
        // malformed document.
        const int attributes = Number(3);
        for (int i = 0; i < attributes; ++i) {
            std::string attribute = Chance(5) ? Pick({"xml:space", "xml:lang"}) : Name(prefixes);
            if (attribute == "xml:space")
                text += Pick({" xml:space=\"preserve\"", " xml:space=\"default\""});
            else
                text += " " + attribute + (Chance(2) ? "=\"" : "=\"") + Value() + "\"";
            text += Chance(4) ? "\n" : "";
        }
        // An element at depth 5 is closed at once, which bounds the recursion at six levels.
        if (depth > 4 || Chance(4)) {
            text += Chance(2) ? "/>" : " />";
            return;
        }
        text += ">";
        const int children = Number(5);
        for (int i = 0; i < children; ++i) {
            switch (Number(6)) {
            case 0:
                Element(text, depth + 1, prefixes);
                break;
            case 1:
                text += Pick({"<![CDATA[c]]>", "<![CDATA[ ]]>", "<![CDATA[<&\n]]>"});
                break;
            case 2:
                text += Pick({"<!-- note -->", "<!--\n-->"});
                break;
            default:
                // Half of the children are character data. No piece starts with a bare ">", so
                // neighbouring pieces cannot form "]]>" by accident.
                text += Pick({"text", " ", "\n  ", "&amp;", "&#10;", "&lt;x&gt;", "]", "a\n\tb"});
                break;
            }
        }
        text += "</" + name + ">";
    }

    std::mt19937 random_;
};

TEST(XmlDomPlainParseTest, GeneratedAndMutatedDocumentsMatchLibxml2) {
    SKIP_WITHOUT_PLAIN_PARSE();
    PlainDocuments documents(20261219);
    int taken = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::string text = documents.Document();
        if (PlainParse(text))
            ++taken;
        ExpectSameOrHandedBack(text);
        // Each mutant starts from the unchanged document, not from the mutant before it, so damage
        // does not pile up. With the original that makes four texts a round.
        for (int j = 0; j < 3; ++j)
            ExpectSameOrHandedBack(documents.Mutated(text));
        // Stopping after the first document that fails keeps one fault from filling the log with
        // thousands of dumps.
        if (::testing::Test::HasFailure())
            break;
    }
    // The grammar writes mostly documents the builder takes: the comparison
    // above is not all hand-backs.
    EXPECT_GT(taken, 300);
}

} // namespace
} // namespace xmldom::testing
