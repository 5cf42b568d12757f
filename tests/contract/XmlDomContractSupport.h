// Helpers of the DOM adapter's contract suites, which run against whichever
// implementation the build takes: libxml2 on Linux, MSXML on Windows (under
// Wine). Only the contract (xmldom/XMLDom.h) is used here.
#ifndef TESSMARK_TESTS_CONTRACT_XMLDOMCONTRACTSUPPORT_H
#define TESSMARK_TESTS_CONTRACT_XMLDOMCONTRACTSUPPORT_H

#include "xmldom/XMLDom.h"

#include <tessmark/ComError.h>
#include <tessmark/TessmarkText.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace xmldom::testing {

/// Which implementation this build tests.
enum class Implementation { Libxml2, Msxml };
#if defined(_WIN32)
inline constexpr Implementation kImplementation = Implementation::Msxml;
#else
inline constexpr Implementation kImplementation = Implementation::Libxml2;
#endif

inline std::string Utf8(std::u16string_view text) {
    return tessmark::ToUtf8(text);
}
inline std::u16string Utf16(std::string_view text) {
    return tessmark::ToUtf16(text);
}

/// A new, empty document.
inline tessmark::ComPtr<XmlDocument> NewDocument() {
    tessmark::ComPtr<XmlDocument> doc;
    EXPECT_EQ(CreateXmlDocument(doc), S_OK);
    return doc;
}

/// A document holding `xml`, which must parse, with XPath as its selection
/// language (as the module sets it).
inline tessmark::ComPtr<XmlDocument> Parse(std::u16string_view xml) {
    tessmark::ComPtr<XmlDocument> doc = NewDocument();
    const std::u16string text(xml);
    EXPECT_TRUE(doc->loadXML(text.c_str())) << Utf8(xml) << "\n" << doc->parseErrorReason();
    doc->setProperty(u"SelectionLanguage", u"XPath");
    return doc;
}

/// The nodes `expression` selects from `context`.
inline std::vector<XmlNode> Select(const XmlNode& context, std::u16string_view expression) {
    const XmlNodeList list = context.selectNodes(expression);
    std::int32_t count = -1;
    EXPECT_EQ(list.length(&count), S_OK);
    std::vector<XmlNode> nodes;
    for (std::int32_t i = 0; i < count; ++i) {
        XmlNode node;
        EXPECT_EQ(list.item(i, node), S_OK);
        nodes.push_back(node);
    }
    return nodes;
}

/// The texts of the nodes `expression` selects from `context`, as UTF-8.
inline std::vector<std::string> SelectTexts(const XmlNode& context,
                                            std::u16string_view expression) {
    std::vector<std::string> texts;
    for (const XmlNode& node : Select(context, expression))
        texts.push_back(Utf8(node.text()));
    return texts;
}

} // namespace xmldom::testing

#endif // TESSMARK_TESTS_CONTRACT_XMLDOMCONTRACTSUPPORT_H
