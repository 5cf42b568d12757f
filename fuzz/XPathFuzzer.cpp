// Fuzz input as the `select` of a lookup: an XPath expression (UTF-8, ill-formed
// bytes becoming U+FFFD as a host's text would) evaluated through the DOM
// adapter over a fixed record, from the document and from a node inside it.
// Every node a selection returns is read whole, as the lookup reads it.
#include "FuzzHost.h"
#include "xmldom/XMLDom.h"
#include <tessmark/TessmarkText.h>

#include <cstddef>
#include <cstdint>
#include <string>

using namespace xmldom;

using fuzzhost::Expect;

namespace {

// Something of every node kind and axis: namespaces declared at two levels,
// attributes, mixed text, CDATA, a comment, a PI, xml:space and an entity.
constexpr const char* kRecord =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE orders [<!ENTITY co \"Corvane &amp; Sons\">]>\n"
    "<orders xmlns=\"urn:o\" xmlns:p=\"urn:p\" date=\"2024-01-02\">\n"
    "  <!-- first -->\n"
    "  <order id=\"1\" p:rush=\"yes\"><customer>&co;</customer><total>12.50</total>"
    "<line n=\"1\">pens <b>blue</b> and <i>red</i></line></order>\n"
    "  <order id=\"2\" xmlns:q=\"urn:q\"><q:note xml:space=\"preserve\">  keep  </q:note>"
    "<total>7</total><![CDATA[<raw> & text]]></order>\n"
    "  <?audit checked?>\n"
    "  <summary count=\"2\"><total>19.50</total></summary>\n"
    "</orders>\n";

tessmark::ComPtr<XmlDocument>& Record() {
    static tessmark::ComPtr<XmlDocument> doc = [] {
        tessmark::ComPtr<XmlDocument> created;
        Expect(CreateXmlDocument(created) == S_OK, "CreateXmlDocument succeeds");
        const std::u16string text = tessmark::ToUtf16(kRecord);
        Expect(created->loadXML(text.c_str()), "the fixed record parses");
        return created;
    }();
    return doc;
}

void ReadNode(const XmlNode& node) {
    (void)node.nodeType();
    (void)node.nodeName();
    std::u16string text;
    const HRESULT textResult = node.getText(text);
    Expect(textResult == S_OK || textResult == E_OUTOFMEMORY, "getText succeeds");
    std::u16string markup;
    const HRESULT markupResult = node.getXml(markup);
    Expect(markupResult == S_OK || markupResult == E_OUTOFMEMORY, "getXml succeeds");
    if (XmlNamedNodeMap attributes = node.attributes())
        (void)attributes;
}

void SelectFrom(const XmlNode& context, std::u16string_view expression) {
    XmlNodeList list;
    try {
        list = context.selectNodes(expression);
    } catch (const ComError& error) {
        Expect(error.code() == E_FAIL || error.code() == E_OUTOFMEMORY,
               "a failed selection raises E_FAIL or E_OUTOFMEMORY");
        return;
    }
    std::int32_t count = -1;
    Expect(list.length(&count) == S_OK && count >= 0, "the list has a length");
    for (std::int32_t i = 0; i < count; ++i) {
        XmlNode node;
        Expect(list.item(i, node) == S_OK && node, "every item of the list is a node");
        ReadNode(node);
    }
    XmlNode past;
    Expect(list.item(count, past) != S_OK || !past, "no item past the end");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzhost::InitializeHost();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::u16string expression =
        tessmark::ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
    XmlDocument& doc = *Record();
    SelectFrom(doc, expression);
    XmlNodeList orders = doc.selectNodes(u"/*/*[2]");
    XmlNode order;
    Expect(orders.item(0, order) == S_OK && order, "the second order is there");
    SelectFrom(order, expression);
    return 0;
}
