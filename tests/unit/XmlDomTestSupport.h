// Small helpers shared by the XML DOM adapter's test suites.
#ifndef TESSMARK_TESTS_UNIT_XMLDOMTESTSUPPORT_H
#define TESSMARK_TESTS_UNIT_XMLDOMTESTSUPPORT_H

#include "xmldom/XMLDom.h"
#include "xmldom/libxml2/XMLDomTree.h"
#include <tessmark/TessmarkText.h>

#include <gtest/gtest.h>
#include <libxml/xmlerror.h>

#include <string>
#include <string_view>

namespace xmldom::testing {

/// UTF-8 for readable expectations and failure messages.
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

/// A document holding `xml` (UTF-8), which must parse.
inline tessmark::ComPtr<XmlDocument> Parse(std::string_view xml) {
    tessmark::ComPtr<XmlDocument> doc = NewDocument();
    std::u16string text = Utf16(xml);
    EXPECT_TRUE(doc->loadXML(text.c_str())) << xml << "\n" << doc->parseErrorReason();
    return doc;
}

/// Whether `xml` (UTF-8) parses.
inline bool Parses(std::string_view xml) {
    tessmark::ComPtr<XmlDocument> doc = NewDocument();
    std::u16string text = Utf16(xml);
    return doc->loadXML(text.c_str());
}

/// The nodes `expression` selects from `context`.
inline std::vector<XmlNode> Select(const XmlNode& context, std::string_view expression) {
    XmlNodeList list = context.selectNodes(Utf16(expression));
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

/// The one node `expression` selects from `context` (null unless exactly one).
inline XmlNode SelectOne(const XmlNode& context, std::string_view expression) {
    std::vector<XmlNode> nodes = Select(context, expression);
    EXPECT_EQ(nodes.size(), 1u) << expression;
    return nodes.size() == 1 ? nodes.front() : XmlNode();
}

/// The text of the node `expression` selects in `doc`, as UTF-8.
inline std::string TextOf(XmlDocument& doc, std::string_view expression) {
    XmlNode node = SelectOne(doc, expression);
    return node ? Utf8(node.text()) : std::string("<no node>");
}

/// Counts what reaches libxml2's process-wide error channels while it lives,
/// and puts the host's handlers back when it goes.
class Libxml2ChannelSpy {
public:
    Libxml2ChannelSpy()
        : oldGeneric_(xmlGenericError), oldGenericContext_(xmlGenericErrorContext),
          oldStructured_(xmlStructuredError), oldStructuredContext_(xmlStructuredErrorContext) {
        generic_ = structured_ = 0;
        xmlSetGenericErrorFunc(nullptr, CountGeneric);
        xmlSetStructuredErrorFunc(nullptr, CountStructured);
    }
    ~Libxml2ChannelSpy() {
        xmlSetGenericErrorFunc(oldGenericContext_, oldGeneric_);
        xmlSetStructuredErrorFunc(oldStructuredContext_, oldStructured_);
    }
    Libxml2ChannelSpy(const Libxml2ChannelSpy&) = delete;
    Libxml2ChannelSpy& operator=(const Libxml2ChannelSpy&) = delete;

    /// Messages that reached either channel so far.
    int Messages() const { return generic_ + structured_; }

private:
    static void CountGeneric(void*, const char*, ...) { ++generic_; }
    static void CountStructured(void*, xmldom::detail::XmlErrorArg) { ++structured_; }

    static inline int generic_ = 0;
    static inline int structured_ = 0;
    xmlGenericErrorFunc oldGeneric_;
    void* oldGenericContext_;
    xmlStructuredErrorFunc oldStructured_;
    void* oldStructuredContext_;
};

} // namespace xmldom::testing

#endif // TESSMARK_TESTS_UNIT_XMLDOMTESTSUPPORT_H
