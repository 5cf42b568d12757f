// The cross-check's table: families of calls, each case small enough that a
// difference between the builds has one cause. A case known to differ names
// the README's row of "Differences on Windows" that says why.
#include "CrossCheckCases.h"

#include <string_view>
#include <utility>

namespace crosscheck {
namespace {

// The README rows the cases below point to (their "What" cells).
constexpr const char* kTextNodeEdges = "`text` of a text node";
constexpr const char* kEntityReferences = "internal entity references";
constexpr const char* kCommentLineEnds = "`xml` of comments and processing instructions";
constexpr const char* kEmptyContent =
    "`xml` of an element without content (`<a></a>`, `<a>  </a>`)";
constexpr const char* kDeclarationOrder = "`xml` of namespace declarations and attributes";
constexpr const char* kPreservedWhiteSpace =
    "`text` of a white-space node under `xml:space=\"preserve\"`";
constexpr const char* kDeclaredEncoding = "mark-up that declares an encoding";
constexpr const char* kIndentation = "where `xml` writes a line end and indentation";
constexpr const char* kAttributeBeyondAscii = "`xml` of attribute values beyond ASCII";
constexpr const char* kCarriageReturn = "`xml` of a carriage return in text (`&#13;`)";
// One row stands for several causes: undeclared prefixes on elements, attributes and the root, a
// prefix undeclared with an empty URI, and declarations of the two reserved prefixes.
constexpr const char* kNamespaceErrors =
    "namespace errors (an undeclared prefix, `xmlns:p=\"\"`, the prefixes `xml` and `xmlns` "
    "declared)";
constexpr const char* kExternalEntities = "external entity references";

// Collects cases in call order. The adding methods all end in Add and return a reference to the
// new case, so a caller can attach a document path or streams afterwards. The reference points
// into a vector and is good only until the next case is added, since growth may move the elements.
// An empty `difference` means that no known difference is claimed.
class Table {
public:
    /// A resolution of `markup` in value mode, without a document path.
    CrossCheckCase& Values(std::string name, std::u16string markup, std::string difference = {}) {
        return Add(std::move(name), Call::Values, std::move(markup), std::move(difference));
    }
    /// A resolution of `markup` in caption mode.
    CrossCheckCase& Captions(std::string name, std::u16string markup, std::string difference = {}) {
        return Add(std::move(name), Call::Captions, std::move(markup), std::move(difference));
    }
    /// ValidateMarkup of `text`.
    CrossCheckCase& Validate(std::string name, std::u16string text, std::string difference = {}) {
        return Add(std::move(name), Call::Validate, std::move(text), std::move(difference));
    }
    /// `fragment` inside a body element, in value mode.
    CrossCheckCase& InBody(std::string name, std::u16string_view fragment,
                           std::string difference = {}) {
        // The fragment `<x/>` becomes `<body><x/></body>`. The view is copied into the new string,
        // so a caller may pass a temporary.
        return Values(std::move(name), u"<body>" + std::u16string(fragment) + u"</body>",
                      std::move(difference));
    }
    /// A lookup of `select` in stream "s", whose records are `records`.
    CrossCheckCase& Lookup(std::string name, std::vector<std::u16string> records,
                           std::u16string_view select, std::string difference = {}) {
        CrossCheckCase& test = Values(std::move(name),
                                      u"<body><intstgxml stream=\"s\" select=\"" +
                                          std::u16string(select) + u"\" alt=\"ALT\"/></body>",
                                      std::move(difference));
        // `test` is still valid here because nothing has been added since Values returned it.
        test.streams.push_back(Stream{u"s", std::move(records)});
        return test;
    }

    // Moves the cases out and leaves the table's vector in an unspecified state, so this has to be
    // the last use of the table.
    std::vector<CrossCheckCase> Take() { return std::move(cases); }

private:
    CrossCheckCase& Add(std::string name, Call call, std::u16string markup,
                        std::string difference) {
        // The case is created in place and then filled, which leaves the fields not set here, such
        // as the path and the streams, at their defaults.
        CrossCheckCase& test = cases.emplace_back();
        test.name = std::move(name);
        test.call = call;
        test.markup = std::move(markup);
        test.difference = std::move(difference);
        return test;
    }

    std::vector<CrossCheckCase> cases;
};

// Unknown elements, written as mark-up: forms, escapes, line ends, nesting.
void WrittenForms(Table& table) {
    // The first three forms hold no text beyond blanks, but the two written with separate start
    // and end tags are the ones that name a difference.
    table.InBody("form.empty-tag", u"<x/>");
    table.InBody("form.empty-pair", u"<x></x>", kEmptyContent);
    table.InBody("form.blank-content", u"<x>  </x>", kEmptyContent);
    table.InBody("form.text-content", u"<x>t</x>");
    table.InBody("form.attributes", u"<x a=\"1\" b=\"2\"/>");
    // The order c, a, b is neither sorted nor reversed, so output that reorders attributes by name
    // shows up.
    table.InBody("form.attribute-order", u"<x c=\"3\" a=\"1\" b=\"2\"/>");
    table.InBody("form.single-quoted", u"<x a='1'/>");
    table.InBody("form.empty-attribute", u"<x a=\"\"/>");
    table.InBody("form.attribute-spaces", u"<x a=\" a  b \"/>");
    // The parsed value is the five characters `"&<>'`. What the case compares is which of them
    // come back as references when the element is written out again.
    table.InBody("form.attribute-escapes", u"<x a=\"&quot;&amp;&lt;&gt;&apos;\"/>");
    table.InBody("form.attribute-raw-gt", u"<x a=\"a>b\"/>");
    table.InBody("form.attribute-quote-in-single", u"<x a='say \"hi\"'/>");
    table.InBody("form.text-escapes", u"<x>&amp;&lt;&gt;&quot;&apos;</x>");
    // XML forbids a literal `]]>` in character data, hence the reference for the last character.
    table.InBody("form.text-cdata-end", u"<x>]]&gt;</x>");
    table.InBody("form.char-references", u"<x>&#65;&#x42;</x>");
    table.InBody("form.no-break-space", u"<x>&#160;</x>");
    // The same character U+00E9 is given literally here and as a reference in the next case, so
    // the spelling in the source can be told apart from the value. The tag applies to attribute
    // values: the text cases with the same characters carry none.
    table.InBody("form.attribute-latin", u"<x a=\"caf\u00E9\"/>", kAttributeBeyondAscii);
    table.InBody("form.attribute-latin-reference", u"<x a=\"&#xE9;\"/>", kAttributeBeyondAscii);
    table.InBody("form.attribute-cjk", u"<x a=\"\u65E5\u672C\"/>", kAttributeBeyondAscii);
    // U+1D49C lies beyond the basic plane and takes two UTF-16 units, D835 and DC9C, so this
    // covers the writing of a surrogate pair.
    table.InBody("form.attribute-astral", u"<x a=\"\U0001D49C\"/>", kAttributeBeyondAscii);
    // The control for the cases above: the same shape with ASCII letters names no difference.
    table.InBody("form.attribute-ascii-only", u"<x a=\"cafe\"/>");
    table.InBody("form.text-latin", u"<x>caf\u00E9</x>");
    table.InBody("form.text-cjk", u"<x>\u65E5\u672C</x>");
    table.InBody("form.text-astral", u"<x>\U0001D49C</x>");
    table.InBody("form.name-latin", u"<caf\u00E9/>");
    // Attribute normalisation turns a raw line feed or tab into a space but keeps a character
    // given by reference. So `a&#10;b` holds a line feed, while the raw-lf case below holds `a b`.
    table.InBody("form.attribute-lf-reference", u"<x a=\"a&#10;b\"/>");
    table.InBody("form.attribute-cr-reference", u"<x a=\"a&#13;b\"/>");
    table.InBody("form.attribute-tab-reference", u"<x a=\"a&#9;b\"/>");
    table.InBody("form.attribute-raw-lf", u"<x a=\"a\nb\"/>");
    table.InBody("form.attribute-raw-tab", u"<x a=\"a\tb\"/>");
    // Parsing turns a raw CR LF or a lone CR into LF, so a carriage return reaches the tree
    // through a reference alone. That is why these two cases name a difference and form.text-crlf
    // and form.text-cr, which both parse to `a\nb`, do not.
    table.InBody("form.text-cr-reference", u"<x>a&#13;b</x>", kCarriageReturn);
    table.InBody("form.text-crlf-reference", u"<x>a&#13;&#10;b</x>", kCarriageReturn);
    table.InBody("form.text-lf", u"<x>a\nb</x>");
    table.InBody("form.text-crlf", u"<x>a\r\nb</x>");
    table.InBody("form.text-cr", u"<x>a\rb</x>");
    table.InBody("form.text-tab", u"<x>a\tb</x>");
    table.InBody("form.comment", u"<x><!--c--></x>", kIndentation);
    table.Values("form.comment-lines", u"<body><!--a\nb--></body>", kCommentLineEnds);
    table.InBody("form.pi", u"<x><?pi d?></x>", kIndentation);
    table.Values("form.pi-lines", u"<body><?pi a\nb?></body>", kCommentLineEnds);
    table.InBody("form.cdata", u"<x><![CDATA[<a>&]]></x>");
    table.InBody("form.cdata-lines", u"<x><![CDATA[a\nb]]></x>");
    table.InBody("form.empty-cdata", u"<x><![CDATA[]]></x>");
    table.InBody("form.mixed", u"<x>a<y/>b</x>");
    // Without white space between the elements, any line ends in the output come from the writer,
    // which is the tagged difference. The next three cases put line ends and indentation in the
    // source and name none.
    table.InBody("form.no-white-space", u"<x><y><z/></y></x>", kIndentation);
    table.InBody("form.one-level", u"<x>\n<y/>\n</x>");
    table.InBody("form.two-levels", u"<x>\n <y>\n  <z/>\n </y>\n</x>");
    table.InBody("form.three-levels", u"<x>\n <y>\n  <z>\n   <w/>\n  </z>\n </y>\n</x>");
    table.InBody("form.siblings", u"<x>\n<y>t</y>\n<y>u</y>\n</x>");
    // White space stands on one side of the child and text on the other, so the content is neither
    // purely indented nor purely inline. The next case mirrors it.
    table.InBody("form.white-space-then-text", u"<x>\n<y/>t</x>", kIndentation);
    table.InBody("form.text-then-white-space", u"<x>t<y/>\n</x>", kIndentation);
    table.InBody("form.white-space-around-comment", u"<x>\n<!--c-->\n</x>");
    table.InBody("form.white-space-around-cdata", u"<x>\n<![CDATA[c]]>\n</x>", kIndentation);
    table.Values("form.indented-in-body", u"<body>\n  <x>\n    <y/>\n  </x>\n</body>");
    table.Values("form.deeply-indented-in-body",
                 u"<body>\n <a>\n  <b>\n   <x>\n    <y/>\n   </x>\n  </b>\n </a>\n</body>");
    table.InBody("form.default-namespace", u"<x xmlns=\"urn:d\"/>");
    // The child follows its parent without white space, so the difference named is the indentation
    // one and not one about namespaces. form.redeclared-default puts line ends around its child
    // and names none.
    table.InBody("form.default-namespace-child", u"<x xmlns=\"urn:d\"><y/></x>", kIndentation);
    table.InBody("form.prefixed", u"<p:x xmlns:p=\"urn:p\" p:a=\"1\"/>");
    table.InBody("form.prefixed-child", u"<x xmlns:p=\"urn:p\"><p:y/></x>", kIndentation);
    // This and the next case hold the same declaration and attribute in opposite orders. Only the
    // one with the attribute first names the difference.
    table.InBody("form.attribute-then-declaration", u"<x a=\"1\" xmlns:p=\"urn:p\"/>",
                 kDeclarationOrder);
    table.InBody("form.declaration-then-attribute", u"<x xmlns:p=\"urn:p\" a=\"1\"/>");
    table.InBody("form.xml-space", u"<x xml:space=\"preserve\"> <y/> </x>", kPreservedWhiteSpace);
    table.InBody("form.xml-lang", u"<x xml:lang=\"en\"/>");
    // A document type must come before the root element, so this is a whole document passed to
    // Values. InBody would place it inside the body, where it is not well-formed.
    table.Values("form.entity-reference",
                 u"<!DOCTYPE body [<!ENTITY e \"E\">]><body><x>&e;</x></body>", kEntityReferences);
    table.Values("form.entity-with-markup",
                 u"<!DOCTYPE body [<!ENTITY e \"<y>E</y>\">]><body><x>&e;</x></body>",
                 kEntityReferences);
    // The reference stands inside an attribute value, where replacement text is merged into the
    // string: with e as `E` the value is `1E2`.
    table.Values("form.entity-in-attribute",
                 u"<!DOCTYPE body [<!ENTITY e \"E\">]><body><x a=\"1&e;2\"/></body>",
                 kEntityReferences);
    table.InBody("form.two-declarations", u"<x xmlns:q=\"urn:q\" xmlns:p=\"urn:p\"/>");
    table.InBody("form.redeclared-default", u"<x xmlns=\"urn:a\">\n<y xmlns=\"urn:b\"/>\n</x>");
    table.InBody("form.declaration-used-below", u"<x xmlns:p=\"urn:p\">\n<y p:a=\"1\"/>\n</x>");
    table.InBody("form.nested-xml-space", u"<x>\n<y xml:space=\"preserve\">\n<z/>\n</y>\n</x>",
                 kPreservedWhiteSpace);
    table.InBody("form.cdata-white-space", u"<x><![CDATA[ ]]></x>");
    table.InBody("form.comment-then-element", u"<x>\n<!--c-->\n<y/>\n</x>");
    table.InBody("form.pi-without-data", u"<x><?pi?></x>", kIndentation);
    table.InBody("form.text-between-elements", u"<x><y/>t<z/></x>");
    table.InBody("form.white-space-in-attribute-only", u"<x a=\" \"/>");
    table.InBody("form.attribute-lt-reference", u"<x a=\"&#60;\"/>");
    table.InBody("form.attribute-astral-reference", u"<x a=\"&#x1F600;\"/>", kAttributeBeyondAscii);
    table.InBody("form.text-astral-reference", u"<x>&#x1F600;</x>");
    table.InBody("form.text-ampersand-reference", u"<x>&#38;</x>");
    table.InBody("form.sibling-text-after-nested", u"<x>\n<y>\n<z/>\n</y>t</x>", kIndentation);
    // The concatenated temporary lives until the end of the full expression, and InBody copies the
    // view before then.
    table.InBody("form.long-attribute", u"<x a=\"" + std::u16string(300, u'v') + u"\"/>");
    table.InBody("form.many-attributes",
                 u"<x a1=\"1\" a2=\"2\" a3=\"3\" a4=\"4\" a5=\"5\" a6=\"6\" a7=\"7\"/>");
    table.Captions("form.in-caption-mode", u"<body><x a=\"1\">t</x></body>");
}

// Text runs, paragraphs and styles.
void TextAndParagraphs(Table& table) {
    // These cases are passed as whole documents because many of them vary the root itself: its
    // style, its name, its white-space handling or its document type.
    table.Values("text.plain", u"<body>Hello</body>");
    table.Values("text.body-style", u"<body style=\"Letter\">Hello</body>");
    table.Values("text.empty-style", u"<body style=\"\">Hello</body>");
    table.Values("text.paragraphs", u"<body><p>one</p><p style=\"H\">two</p></body>");
    table.Values("text.empty-paragraph", u"<body><p/></body>");
    table.Values("text.styles-not-inherited", u"<body style=\"B\"><p style=\"P\">x</p>y</body>");
    table.Values("text.unknown-element-style", u"<body style=\"B\"><x style=\"S\">t</x></body>");
    table.Values("text.later-body-style", u"<body>a<body style=\"S\">b</body>c</body>");
    // The field splits the text into `Page ` and ` of 2`, so both pieces have a space at the edge
    // that meets it. Whether those spaces survive is the tagged difference.
    CrossCheckCase& edges =
        table.Values("text.edges", u"<body>Page <docname/> of 2</body>", kTextNodeEdges);
    edges.docPath = u"C:\\Letters\\welcome.doc";
    // The flag is set separately from the path, because an empty path that is present is a case of
    // its own (field.path-empty).
    edges.hasDocPath = true;
    table.Values("text.dropped-white-space", u"<body>\n<p>a</p>\n</body>");
    // The line end between the paragraphs is a white-space node under `preserve`.
    // text.xml-space-default has the same content under `default` and names no difference.
    table.Values("text.preserved-white-space", u"<body xml:space=\"preserve\"><p/>\n<p/></body>",
                 kPreservedWhiteSpace);
    table.Values("text.cdata", u"<body><![CDATA[a<b]]></body>");
    table.Values("text.cdata-lines", u"<body><![CDATA[a\r\nb]]></body>");
    table.Values("text.cr-reference", u"<body>a&#13;b</body>");
    table.Values("text.crlf", u"<body>a\r\nb</body>");
    table.Values("text.latin", u"<body>caf\u00E9</body>");
    table.Values("text.astral", u"<body>\U0001D49C</body>");
    table.Values("text.predefined-entities", u"<body>&amp;&lt;&gt;&quot;&apos;</body>");
    // The references give A, the euro sign and U+1D49C, that is one unit each for the first two
    // and a surrogate pair for the third.
    table.Values("text.char-references", u"<body>&#65;&#x20AC;&#x1D49C;</body>");
    table.Values("text.internal-entity",
                 u"<!DOCTYPE body [<!ENTITY co \"Corvane\">]><body>&co;</body>", kEntityReferences);
    table.Values("text.comment", u"<body><!--c--></body>");
    table.Values("text.pi", u"<body><?pi x?></body>");
    table.Values("text.other-root", u"<letter>t</letter>");
    table.Values("text.names-are-case-sensitive", u"<Body>t<P/></Body>");
    table.Values("text.empty-body", u"<body/>");
    table.Values("text.long-run", u"<body>" + std::u16string(5000, u'w') + u"</body>");
    table.Values("text.paragraph-styles", u"<body style=\"B\"><p style=\"P\"/><p/></body>");
    table.Captions("text.in-caption-mode", u"<body style=\"B\"><p style=\"P\">t</p></body>");
    table.Values("text.cdata-edges", u"<body><![CDATA[ a ]]></body>");
    table.Values("text.text-around-cdata", u"<body>a<![CDATA[b]]>c</body>");
    table.Values("text.tab-and-space-only", u"<body><p/>\t <p/></body>");
    // Neither U+00A0 here nor U+3000 in the next case is white space in the XML sense. Trimming by
    // a wider notion of space would therefore remove characters that trimming by XML's four would
    // keep.
    table.Values("text.non-breaking-edges", u"<body>&#160;a&#160;</body>");
    table.Values("text.ideographic-space-edges", u"<body>\u3000a\u3000</body>");
    // The tab and line feed are written as references, but once parsed they are ordinary white
    // space at the edges of the text node.
    table.Values("text.control-edges", u"<body>&#9;a&#10;</body>", kTextNodeEdges);
    table.Values("text.xml-space-default", u"<body xml:space=\"default\"><p/>\n<p/></body>");
}

// Fields: captions, and the values that do not depend on the clock.
void Fields(Table& table) {
    // The four time and date fields appear in caption mode here. In value mode their results would
    // change between runs, so the value cases below use the path fields and the times of a file
    // that does not exist. For docname the loop adds field.caption-docname with `<body><docname
    // style="F"/></body>`.
    for (const char16_t* field :
         {u"docname", u"docpath", u"currtime", u"currdate", u"lastmodified", u"datecreated"}) {
        std::u16string markup = u"<body><" + std::u16string(field) + u" style=\"F\"/></body>";
        // Builds the narrow name by converting each UTF-16 unit to a char. This keeps its value
        // because the field names are ASCII, and a name beyond ASCII would be mangled.
        std::string name(field, field + std::char_traits<char16_t>::length(field));
        table.Captions("field.caption-" + name, markup);
    }
    // The rows vary where the file name begins: after a backslash, after a slash, after the last
    // of mixed separators, or at the start when there is none. `C:\Letters\` ends in a separator,
    // so nothing follows the last one.
    const std::pair<const char*, const char16_t*> paths[] = {
        {"windows", u"C:\\Letters\\welcome.doc"},
        {"linux", u"/home/a/letters/welcome.doc"},
        {"root", u"/welcome.doc"},
        {"bare", u"welcome.doc"},
        {"mixed", u"C:/Letters\\sub/welcome.doc"},
        {"trailing-separator", u"C:\\Letters\\"},
        {"empty", u""},
        {"latin", u"C:\\Br\u00E8ves\\lettre.doc"},
    };
    for (const auto& [name, path] : paths) {
        CrossCheckCase& test =
            table.Values(std::string("field.path-") + name, u"<body><docname/>|<docpath/></body>");
        test.docPath = path;
        // Set for the empty row as well, which keeps "an empty path" distinct from "no path" in
        // field.no-path below.
        test.hasDocPath = true;
    }
    table.Values("field.no-path", u"<body><docname/>|<docpath/></body>");
    CrossCheckCase& missing = table.Values("field.times-of-a-missing-file",
                                           u"<body><lastmodified/>|<datecreated/></body>");
    // The folder is meant to be absent, so the case does not depend on the timestamps of a real
    // file.
    missing.docPath = u"C:\\no such folder\\no such file.doc";
    missing.hasDocPath = true;
    // Expressions of different shapes, for a caption that may be derived from them. In
    // `/a/b[c='/x']` the last slash stands inside a string literal, so cutting at the last slash
    // would give `x']`. `/a/b/` has nothing after it.
    const std::pair<const char*, const char16_t*> selects[] = {
        {"path", u"/customer/name"},
        {"predicate", u"//t[1]"},
        {"attribute", u"/a/@id"},
        {"relative", u"a"},
        {"empty", u""},
        {"union", u"/a/b|/c/d"},
        {"slash-in-predicate", u"/a/b[c='/x']"},
        {"trailing-slash", u"/a/b/"},
    };
    for (const auto& [name, select] : selects) {
        // No records are attached, unlike in Lookup: these cases exercise the caption and not the
        // data.
        table.Captions(std::string("field.lookup-caption-") + name,
                       u"<body><intstgxml stream=\"s\" select=\"" + std::u16string(select) +
                           u"\" alt=\"A\"/></body>");
    }
    table.Captions("field.lookup-caption-no-select", u"<body><intstgxml stream=\"s\"/></body>");
}

// Data lookups: XPath over one record, then records of other shapes.
void Lookups(Table& table) {
    // There is no white space between the elements, so `*`, `node()` and `text()` results do not
    // depend on how blank nodes are treated. The two t elements separate "first match" from "each
    // match", and the comment and processing instruction give those node tests something to find.
    const std::u16string customer =
        u"<customer id=\"7\"><name>Mira Castellan</name><city>Harbour</city>"
        u"<tags><t>a</t><t>b</t></tags><!--note--><?pi data?></customer>";
    const std::pair<const char*, const char16_t*> selects[] = {
        {"element", u"/customer/name"},
        {"attribute", u"/customer/@id"},
        {"each-match", u"//t"},
        {"element-with-children", u"/customer/tags"},
        {"root-element", u"/customer"},
        {"document", u"/"},
        {"context", u"."},
        {"any-root", u"/*"},
        {"no-match", u"//missing"},
        {"missing-attribute", u"/customer/name/@missing"},
        {"case-sensitive", u"//T"},
        {"text-node", u"/customer/name/text()"},
        {"last", u"//t[last()]"},
        {"position", u"//t[position()>1]"},
        {"second-child", u"/customer/*[2]"},
        {"union", u"/customer/name|/customer/city"},
        {"union-overlapping", u"//t[1]|//t"},
        {"parenthesised", u"(//t)[1]"},
        {"every-attribute", u"//@*"},
        {"attribute-test", u"//*[@id='7']"},
        {"contains", u"/customer/name[contains(.,'Mira')]"},
        {"starts-with", u"/customer/name[starts-with(.,'X')]"},
        {"equals", u"//t[.='b']"},
        {"not", u"//t[not(.='a')]"},
        {"string-length", u"/customer/name[string-length()>3]"},
        {"translate", u"//t[translate(.,'ab','AB')='A']"},
        {"descendant-axis", u"/descendant::t"},
        {"ancestor-axis", u"//t/ancestor::*"},
        {"parent", u"//t/.."},
        {"following-sibling", u"//name/following-sibling::*"},
        {"preceding-sibling", u"//city/preceding-sibling::name"},
        {"every-node", u"/customer/tags//node()"},
        {"every-text", u"//text()"},
        {"comment", u"//comment()"},
        {"processing-instruction", u"//processing-instruction()"},
        {"local-name", u"//*[local-name()='city']"},
        {"namespace-uri", u"/customer/*[namespace-uri()=''][1]"},
        {"lang", u"//t[lang('en')]"},
        {"id-function", u"id('7')"},
        {"relative", u"customer/name"},
        {"count", u"count(//t)"},
        {"string", u"string(/customer/name)"},
        {"name-function", u"name(/*)"},
        {"boolean", u"true()"},
        {"literal", u"'literal'"},
        {"syntax-error", u"//t["},
        {"unknown-function", u"//t[nosuch()]"},
        {"undeclared-prefix", u"p:x"},
        {"empty", u""},
        {"triple-slash", u"///"},
    };
    // Some rows do not select nodes at all: `count(//t)` is the number 2, `true()` is a boolean
    // and `'literal'` is a string. Others are not valid expressions, such as `//t[`, or use a
    // prefix or function that nothing here defines. All run against the same single record, so the
    // expression is the one thing that varies.
    for (const auto& [name, select] : selects)
        table.Lookup(std::string("lookup.") + name, {customer}, select);

    table.Lookup("lookup.dropped-white-space", {u"<n>\n  <f>Ada</f>\n  <l>Lovelace</l>\n</n>"},
                 u"/n");
    table.Lookup("lookup.cdata", {u"<r><![CDATA[a<b]]></r>"}, u"/r");
    table.Lookup("lookup.cdata-and-text", {u"<r> a <![CDATA[ b ]]> c </r>"}, u"/r");
    // Selects the element, while the next case selects its text nodes ` a ` and ` c ` directly.
    // The edges of a text node are the tagged difference, so only the second names it.
    table.Lookup("lookup.trimmed", {u"<r>  a  </r>"}, u"/r");
    table.Lookup("lookup.trimmed-text-node", {u"<r> a <b/> c </r>"}, u"/r/text()", kTextNodeEdges);
    table.Lookup("lookup.preserved", {u"<r xml:space=\"preserve\"> a </r>"}, u"/r");
    // Parsing gives `a\nb\nc`, since both CR LF and a lone CR become LF. The next case keeps its
    // carriage return because that is written as a reference.
    table.Lookup("lookup.line-ends", {u"<r>a\r\nb\rc</r>"}, u"/r");
    table.Lookup("lookup.cr-reference", {u"<r>a&#13;b</r>"}, u"/r");
    // Both rules meet in one value: the references keep CR and LF, and the raw line feed between y
    // and z becomes a space.
    table.Lookup("lookup.attribute-line-ends", {u"<r a=\"x&#13;&#10;y\nz\"/>"}, u"/r/@a");
    table.Lookup("lookup.entity", {u"<!DOCTYPE r [<!ENTITY e \"E\">]><r>a&e;b</r>"}, u"/r");
    table.Lookup("lookup.latin", {u"<r>caf\u00E9</r>"}, u"/r");
    table.Lookup("lookup.latin-reference", {u"<r>&#xE9;&#x20AC;</r>"}, u"/r");
    // An unprefixed name in XPath 1.0 means "in no namespace", so `/r/a` does not match elements
    // in `urn:d`. The next case reaches the same element through local-name(), which ignores the
    // namespace.
    table.Lookup("lookup.default-namespace", {u"<r xmlns=\"urn:d\"><a>x</a></r>"}, u"/r/a");
    table.Lookup("lookup.default-namespace-by-local-name", {u"<r xmlns=\"urn:d\"><a>x</a></r>"},
                 u"//*[local-name()='a']");
    // The record declares p for its own mark-up. The expression resolves its prefixes in its own
    // context, so the declaration in the record does not by itself give p a meaning there.
    table.Lookup("lookup.prefixed-record", {u"<p:r xmlns:p=\"urn:p\">x</p:r>"}, u"/p:r");
    table.Lookup("lookup.children-with-white-space", {u"<r>\n<a>x</a>\n<b>y</b>\n</r>"}, u"/r");
    table.Lookup("lookup.nested-text", {u"<r>a<b>b<c>c</c></b>d</r>"}, u"/r");
    table.Lookup("lookup.first-record-that-yields", {u"<a>1</a>", u"<b>2</b>"}, u"/b");
    table.Lookup("lookup.first-record-wins", {u"<a>1</a>", u"<b>2</b>"}, u"/*");
    // `<a>` is never closed and does not parse. The second record holds the match, so the case
    // shows whether one bad record ends the search. An empty string plays the same part in the
    // next case.
    table.Lookup("lookup.broken-record-skipped", {u"<a>", u"<a>2</a>"}, u"/a");
    table.Lookup("lookup.empty-record", {u"", u"<a>2</a>"}, u"/a");
    table.Lookup("lookup.declared-record", {u"<?xml version=\"1.0\"?><a>1</a>"}, u"/a");
    // The attribute is absent from the mark-up. It exists only if the parser supplies the default
    // `D` from the internal subset.
    table.Lookup("lookup.record-with-doctype",
                 {u"<!DOCTYPE a [<!ATTLIST a d CDATA \"D\">]><a>1</a>"}, u"/a/@d");
    table.Lookup("lookup.comment-in-element", {u"<r>a<!--c-->b</r>"}, u"/r");
    table.Lookup("lookup.pi-in-element", {u"<r>a<?pi x?>b</r>"}, u"/r");
    // The empty CDATA section stands between the start tag and ` a `, so the text's leading space
    // is not at the edge of the element's first child.
    table.Lookup("lookup.empty-cdata-edge", {u"<r><![CDATA[]]> a </r>"}, u"/r");
    table.Lookup("lookup.cdata-lines", {u"<r><![CDATA[a\r\nb]]></r>"}, u"/r");
    table.Lookup("lookup.white-space-element", {u"<r><a> </a></r>"}, u"/r/a");
    table.Lookup("lookup.preserved-white-space-element",
                 {u"<r xml:space=\"preserve\"><a> </a></r>"}, u"/r/a");
    table.Lookup("lookup.attribute-of-each", {u"<r><a n=\"1\"/><a n=\"2\"/></r>"}, u"//a/@n");
    table.Lookup("lookup.empty-element", {u"<r><a/></r>"}, u"/r/a");
    table.Lookup("lookup.empty-attribute", {u"<r a=\"\"/>"}, u"/r/@a");
    table.Lookup("lookup.deep-text", {u"<r>\n<a>\n<b>x</b>\n</a>\n<c>y</c>\n</r>"}, u"/r");
    // The spaces lie inside the text, next to the child element, so joining the pieces untrimmed
    // gives `a b c` and trimming each piece gives `abc`.
    table.Lookup("lookup.mixed-spaces", {u"<r>a <b>b</b> c</r>"}, u"/r");
    table.Lookup("lookup.entity-in-attribute",
                 {u"<!DOCTYPE r [<!ENTITY e \"E\">]><r a=\"1&e;2\"/>"}, u"/r/@a");
    table.Lookup("lookup.external-entity-in-record",
                 {u"<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><r>a&e;b</r>"},
                 u"/r");
    table.Lookup("lookup.many-records",
                 {u"<a>1</a>", u"<a>2</a>", u"<a>3</a>", u"<b>4</b>", u"<b>5</b>"}, u"/b");
    table.Lookup("lookup.xml-namespace-attribute", {u"<r xml:lang=\"en\">x</r>"}, u"/r/@xml:lang");
    table.Lookup("lookup.lang-in-record", {u"<r xml:lang=\"en\"><t>x</t></r>"}, u"//t[lang('en')]");
    // The first record uses an undeclared prefix. A parser that accepts it makes 1 the first
    // match, and one that rejects it leaves 2, hence the tag.
    table.Lookup("lookup.undeclared-prefix-in-record", {u"<p:a>1</p:a>", u"<b>2</b>"}, u"//*",
                 kNamespaceErrors);

    // The element asks for stream "none" while "s" is the one supplied. From here on the cases
    // write out their own element, because Lookup fixes the stream name and the alt.
    CrossCheckCase& unserved =
        table.Values("lookup.unserved-stream",
                     u"<body><intstgxml stream=\"none\" select=\"/a\" alt=\"ALT\"/></body>");
    unserved.streams.push_back(Stream{u"s", {u"<a>1</a>"}});
    // The stream is attached in the same statement that adds the case, so the returned reference
    // cannot go stale.
    table.Values("lookup.no-stream", u"<body><intstgxml select=\"/a\" alt=\"ALT\"/></body>")
        .streams.push_back(Stream{u"s", {u"<a>1</a>"}});
    table.Values("lookup.no-select", u"<body><intstgxml stream=\"s\" alt=\"ALT\"/></body>")
        .streams.push_back(Stream{u"s", {u"<a>1</a>"}});
    // `/b` finds nothing in `<a>1</a>` and there is no alt, so neither a value nor a fallback text
    // is available.
    table.Values("lookup.no-alt", u"<body><intstgxml stream=\"s\" select=\"/b\"/></body>")
        .streams.push_back(Stream{u"s", {u"<a>1</a>"}});
    table
        .Values("lookup.styled",
                u"<body style=\"B\"><intstgxml stream=\"s\" select=\"/a\" style=\"S\"/></body>")
        .streams.push_back(Stream{u"s", {u"<a>1</a>"}});
    table
        .Values("lookup.styled-alt",
                u"<body style=\"B\"><intstgxml stream=\"s\" select=\"/b\" alt=\"A\" "
                u"style=\"S\"/></body>")
        .streams.push_back(Stream{u"s", {u"<a>1</a>"}});
    table
        .Values("lookup.twice", u"<body><intstgxml stream=\"s\" select=\"/a\"/>,"
                                u"<intstgxml stream=\"s\" select=\"/a\"/></body>")
        .streams.push_back(Stream{u"s", {u"<a>1</a>"}});
    // The list is assigned whole: "s" serves `<a>1</a>` and "t" serves `<b>2</b>`. Each expression
    // matches in its own stream only, so a mix-up of the two would lose the values.
    table
        .Values("lookup.two-streams", u"<body><intstgxml stream=\"s\" select=\"/a\"/>,"
                                      u"<intstgxml stream=\"t\" select=\"/b\"/></body>")
        .streams = {Stream{u"s", {u"<a>1</a>"}}, Stream{u"t", {u"<b>2</b>"}}};
    table
        .Values("lookup.with-content",
                u"<body><intstgxml stream=\"s\" select=\"/a\">inner</intstgxml></body>")
        .streams.push_back(Stream{u"s", {u"<a>1</a>"}});
    // Nothing matches `/b`, which leaves the alt. Its parsed value is `<`, U+00E9 and a carriage
    // return, the last kept because it is a reference.
    table
        .Values("lookup.alt-with-references",
                u"<body><intstgxml stream=\"s\" select=\"/b\" alt=\"&lt;&#xE9;&#13;\"/></body>")
        .streams.push_back(Stream{u"s", {u"<a>1</a>"}});
}

// Mark-up that parses or does not: surrogates, namespaces, characters,
// declarations, document types, depth.
void Parsing(Table& table) {
    table.Values("parse.not-well-formed", u"<body>");
    table.Values("parse.empty", u"");
    table.Values("parse.white-space-only", u" \n");
    table.Values("parse.declaration-only", u"<?xml version=\"1.0\"?>");
    table.Values("parse.two-roots", u"<body/><body/>");
    table.Values("parse.trailing-text", u"<body/>t");
    table.InBody("parse.lone-high-surrogate", u"a\xD800"
                                              u"b");
    table.InBody("parse.lone-low-surrogate", u"a\xDC00"
                                             u"b");
    // The unit after the surrogate is the `<` of `</body>`, so code that skips two units at a high
    // surrogate would swallow the start of the tag.
    table.InBody("parse.lone-surrogate-before-tag", u"a\xD800");
    // Low before high is not a pair, so both units are unpaired. The next case has them in the
    // right order: D83D DE00 is U+1F600.
    table.InBody("parse.reversed-pair", u"\xDC00\xD800");
    table.InBody("parse.surrogate-pair", u"\xD83D\xDE00");
    table.InBody("parse.lone-surrogate-in-attribute", u"<x a=\"\xD800\"/>", kAttributeBeyondAscii);
    // DBFF is the last high surrogate, and DFFF in the next case is the last low one, so these
    // also cover the upper ends of both ranges.
    table.InBody("parse.lone-surrogate-in-comment", u"<!--\xDBFF-->");
    table.InBody("parse.lone-surrogate-in-cdata", u"<![CDATA[\xDFFF]]>");
    table.Values("parse.lone-surrogate-in-style", u"<body style=\"S\xD800\">t</body>");
    table.InBody("parse.lone-surrogate-in-name", u"<x\xD800/>");
    // Here the surrogate is written as a character reference in plain ASCII. XML does not allow it
    // as a character, so the mark-up is not well-formed although its units are all valid.
    table.InBody("parse.surrogate-reference", u"&#xD800;");
    table.InBody("parse.undeclared-element-prefix", u"<p:x/>", kNamespaceErrors);
    table.InBody("parse.undeclared-attribute-prefix", u"<x p:a=\"1\"/>", kNamespaceErrors);
    table.Values("parse.undeclared-root-prefix", u"<p:body>t</p:body>", kNamespaceErrors);
    table.Values("parse.undeclaring-a-prefix", u"<body xmlns:p=\"urn:p\"><x xmlns:p=\"\"/></body>",
                 kNamespaceErrors);
    table.Values("parse.duplicate-attribute", u"<body a=\"1\" a=\"2\">t</body>");
    // `p:a` and `q:a` differ as written, but both prefixes are bound to `urn:u`, so they name the
    // same attribute. Comparing raw names alone misses this duplicate, unlike the one in the case
    // before.
    table.Values("parse.duplicate-expanded-attribute",
                 u"<body xmlns:p=\"urn:u\" xmlns:q=\"urn:u\" p:a=\"1\" q:a=\"2\">t</body>");
    table.Values("parse.xml-prefix-rebound", u"<body xmlns:xml=\"urn:other\">t</body>",
                 kNamespaceErrors);
    table.Values("parse.xmlns-prefix-declared", u"<body xmlns:xmlns=\"urn:x\">t</body>",
                 kNamespaceErrors);
    table.InBody("parse.control-reference", u"&#1;");
    table.InBody("parse.nul-reference", u"&#0;");
    // U+0001 is not a character XML 1.0 allows, whether raw as here or by reference as in
    // parse.control-reference.
    table.InBody("parse.raw-control", u"a\x01"
                                      u"b");
    table.InBody("parse.raw-fffe", u"a\xFFFE"
                                   u"b");
    table.InBody("parse.fffe-reference", u"&#xFFFE;");
    table.InBody("parse.undefined-entity", u"&nope;");
    table.InBody("parse.amp-alone", u"a & b");
    table.InBody("parse.lt-in-attribute", u"<x a=\"<\"/>");
    table.Values("parse.byte-order-mark", u"\xFEFF<body>t</body>");
    table.Values("parse.declared", u"<?xml version=\"1.0\"?><body>t</body>");
    table.Values("parse.version-1-1", u"<?xml version=\"1.1\"?><body>t</body>");
    table.Values("parse.version-2", u"<?xml version=\"2.0\"?><body>t</body>");
    table.Values("parse.standalone", u"<?xml version=\"1.0\" standalone=\"yes\"?><body>t</body>");
    // An XML declaration must be the very first thing in the document. After a space, `<?xml` is a
    // processing instruction with a reserved name, which is not allowed.
    table.Values("parse.white-space-before-declaration", u" <?xml version=\"1.0\"?><body/>");
    // The mark-up is already UTF-16 in memory, whatever encoding it declares. The body holds
    // U+00E9, which US-ASCII cannot express and which the other encodings store differently, so a
    // parser that acted on the declaration would show it.
    const std::pair<const char*, const char16_t*> encodings[] = {
        {"utf-8", u"UTF-8"},        {"utf-16", u"UTF-16"},
        {"latin-1", u"ISO-8859-1"}, {"windows-1252", u"windows-1252"},
        {"ascii", u"US-ASCII"},
    };
    for (const auto& [name, encoding] : encodings) {
        table.Values(std::string("parse.encoding-") + name, u"<?xml version=\"1.0\" encoding=\"" +
                                                                std::u16string(encoding) +
                                                                u"\"?><body>caf\u00E9</body>");
    }
    // This and the next two cases keep the body in ASCII, so the declared name is the one thing
    // that can matter.
    table.Values("parse.encoding-shift-jis",
                 u"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><body>t</body>",
                 kDeclaredEncoding);
    table.Values("parse.encoding-koi8-r",
                 u"<?xml version=\"1.0\" encoding=\"KOI8-R\"?><body>t</body>", kDeclaredEncoding);
    table.Values("parse.encoding-unknown",
                 u"<?xml version=\"1.0\" encoding=\"no-such-encoding\"?><body>t</body>",
                 kDeclaredEncoding);
    // The host uses the reserved top-level name `invalid`, which does not resolve, so the external
    // subset cannot be fetched.
    table.Values("parse.external-dtd",
                 u"<!DOCTYPE body SYSTEM \"http://example.invalid/body.dtd\"><body>t</body>");
    table.Values("parse.external-entity",
                 u"<!DOCTYPE body [<!ENTITY e SYSTEM \"file:///etc/hostname\">]>"
                 u"<body>a&e;b</body>",
                 kExternalEntities);
    // e is declared inside the replacement text of the parameter entity. `&e;` therefore has a
    // meaning only once `%p;` has been expanded.
    table.Values("parse.parameter-entity",
                 u"<!DOCTYPE body [<!ENTITY % p \"<!ENTITY e 'E'>\"> %p;]><body>&e;</body>",
                 kEntityReferences);
    // The style `D` comes from the declared default and not from the start tag, so it is present
    // only if the parser applies attribute defaults.
    table.Values("parse.defaulted-attribute",
                 u"<!DOCTYPE body [<!ATTLIST body style CDATA \"D\">]><body>t</body>");
    // a refers to b and b back to a. XML forbids such a loop, and expanding it naively would not
    // end.
    table.Values("parse.recursive-entity",
                 u"<!DOCTYPE body [<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">]><body>&a;</body>");
    // The count is of p elements. With the enclosing body the deepest nesting is 201, 256 and 301
    // elements.
    for (const int depth : {200, 255, 300}) {
        std::u16string markup = u"<body>";
        for (int level = 0; level < depth; ++level)
            markup += u"<p>";
        markup += u"t";
        for (int level = 0; level < depth; ++level)
            markup += u"</p>";
        // The text `t` sits in the innermost paragraph, and the start and end tags balance, so
        // depth is the only unusual thing about the mark-up.
        table.Values("parse.depth-" + std::to_string(depth), markup + u"</body>");
    }
}

// The check for tagged text.
void Checks(Table& table) {
    // The text goes to the check as it stands, without a body around it. The first three cases
    // pair a declaration with sound mark-up, leave the declaration out, and pair it with mark-up
    // that is not closed.
    table.Validate("check.declared", u"<?xml version=\"1.0\"?><body/>");
    table.Validate("check.undeclared", u"<body/>");
    table.Validate("check.declared-broken", u"<?xml version=\"1.0\"?><body>");
    table.Validate("check.declaration-only", u"<?xml version=\"1.0\"?>");
    // XML names are case-sensitive, so `<?XML` is not a declaration, and the name is reserved in
    // any case.
    table.Validate("check.upper-case-declaration", u"<?XML version=\"1.0\"?><body/>");
    // Starts with the same five characters as a declaration, but the target is `xml-stylesheet`. A
    // test for the prefix `<?xml` alone would take it for one.
    table.Validate("check.pi-named-like-it", u"<?xml-stylesheet href=\"a\"?><body/>");
    table.Validate("check.lone-surrogate", u"<?xml version=\"1.0\"?><body>\xD800</body>");
    table.Validate("check.undeclared-prefix", u"<?xml version=\"1.0\"?><p:x/>", kNamespaceErrors);
    table.Validate("check.shift-jis", u"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><body/>",
                   kDeclaredEncoding);
    table.Validate("check.empty", u"");
}

} // namespace

// The families run in this order and the result keeps it. The table is local, so each call builds
// a fresh list, and Take comes after the last family.
std::vector<CrossCheckCase> CrossCheckCases() {
    Table table;
    WrittenForms(table);
    TextAndParagraphs(table);
    Fields(table);
    Lookups(table);
    Parsing(table);
    Checks(table);
    return table.Take();
}

} // namespace crosscheck
