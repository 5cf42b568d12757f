// The test hook of the DOM adapter: every operation consults it, raising
// operations raise its code and code-returning ones hand it back.
#include "XmlDomContractSupport.h"

#include <algorithm>
#include <functional>

namespace xmldom::testing {
namespace {

constexpr HRESULT kInjected = static_cast<HRESULT>(0x80070005u);

// An empty string equals none of the operation names used here, so clearing it lets an installed
// hook answer S_OK throughout. The hook, the tests and TearDown share these three globals, and a
// value left behind would leak into the next case.
std::string failing;           // the operation the hook fails
std::vector<std::string> seen; // every operation that asked
HRESULT verdict = kInjected;

// Records the name before deciding, so `seen` also holds operations that were let through. The
// comparison is by content, not by pointer.
HRESULT Hook(const char* operation) {
    seen.emplace_back(operation);
    return failing == operation ? verdict : S_OK;
}

// Build this before installing the hook: the initialisers call hooked operations such as
// documentElement, which would raise outside the test's try block. Members initialise in
// declaration order, each from those above it. The mark-up has no white space, so firstChild is b
// and b has c as its next sibling.
struct Fixture {
    tessmark::ComPtr<XmlDocument> doc = Parse(u"<a k=\"v\"><b/><c/></a>");
    XmlNode root = doc->documentElement();
    XmlNode b = root.firstChild();
    XmlNamedNodeMap attributes = root.attributes();
    XmlNodeList list = doc->selectNodes(u"//b");
};

struct Operation {
    const char* name;
    bool raises;
    // Runs the operation; a code-returning one gives its code.
    std::function<HRESULT(Fixture&)> run;
};

void PrintTo(const Operation& c, std::ostream* out) {
    *out << c.name << (c.raises ? "" : " (code)");
}

// Where there is a result to check, the lambda gives S_OK for the right value and S_FALSE
// otherwise, so the later S_OK expectations verify results too. "text" and "xml" have two rows
// each, one per way of reporting failure.
const Operation kOperations[] = {
    {"CreateXmlDocument", false,
     [](Fixture&) {
         tessmark::ComPtr<XmlDocument> doc;
         HRESULT hr = CreateXmlDocument(doc);
         // The output must be set exactly when the code is S_OK. Under the injected failure this
         // therefore demands an empty pointer.
         EXPECT_EQ(static_cast<bool>(doc), hr == S_OK);
         return hr;
     }},
    {"loadXML", true, [](Fixture& f) { return f.doc->loadXML(u"<x/>") ? S_OK : S_FALSE; }},
    {"documentElement", true, [](Fixture& f) { return f.doc->documentElement() ? S_OK : S_FALSE; }},
    {"setProperty", true,
     [](Fixture& f) {
         f.doc->setProperty(u"SelectionLanguage", u"XPath");
         return S_OK;
     }},
    {"nodeType", true,
     [](Fixture& f) { return f.root.nodeType() == NODE_ELEMENT ? S_OK : S_FALSE; }},
    {"nodeName", true, [](Fixture& f) { return f.root.nodeName() == u"a" ? S_OK : S_FALSE; }},
    {"firstChild", true, [](Fixture& f) { return f.root.firstChild() ? S_OK : S_FALSE; }},
    {"nextSibling", true, [](Fixture& f) { return f.b.nextSibling() ? S_OK : S_FALSE; }},
    {"attributes", true, [](Fixture& f) { return f.root.attributes() ? S_OK : S_FALSE; }},
    {"getNamedItem", true,
     [](Fixture& f) { return f.attributes.getNamedItem(u"k") ? S_OK : S_FALSE; }},
    {"text", true, [](Fixture& f) { return f.root.text().empty() ? S_OK : S_FALSE; }},
    {"text", false,
     [](Fixture& f) {
         std::u16string out;
         return f.root.getText(out);
     }},
    {"xml", true, [](Fixture& f) { return f.b.xml() == u"<b/>" ? S_OK : S_FALSE; }},
    {"xml", false,
     [](Fixture& f) {
         std::u16string out;
         return f.b.getXml(out);
     }},
    {"selectNodes", true,
     [](Fixture& f) {
         f.root.selectNodes(u"b");
         return S_OK;
     }},
    {"length", false,
     [](Fixture& f) {
         std::int32_t count = 0;
         return f.list.length(&count);
     }},
    {"item", false,
     [](Fixture& f) {
         XmlNode node;
         HRESULT hr = f.list.item(0, node);
         EXPECT_EQ(static_cast<bool>(node), hr == S_OK);
         return hr;
     }},
};

class XmlDomFaultHook : public ::testing::TestWithParam<Operation> {
protected:
    // Runs even when an expectation failed, so the hook never outlives its case.
    void TearDown() override {
        SetFaultHookForTesting(nullptr);
        failing.clear();
        seen.clear();
        verdict = kInjected;
    }
};

TEST_P(XmlDomFaultHook, FailsTheNamedOperationWithItsCode) {
    Fixture fixture;
    const Operation& operation = GetParam();
    SetFaultHookForTesting(Hook);
    failing = operation.name;
    if (operation.raises) {
        try {
            operation.run(fixture);
            ADD_FAILURE() << operation.name << " did not raise";
        } catch (const ComError& error) {
            EXPECT_EQ(error.code(), kInjected);
        }
    } else {
        EXPECT_EQ(operation.run(fixture), kInjected);
    }
    // Shows that the operation asked under this very name, rather than failing for another reason.
    EXPECT_NE(std::find(seen.begin(), seen.end(), operation.name), seen.end());

    // A success verdict and a removed hook change nothing.
    verdict = S_FALSE;
    // S_FALSE is 1, a success code. The hook still returns it for this name, yet the operation
    // must report its own S_OK.
    EXPECT_EQ(operation.run(fixture), S_OK) << operation.name;
    SetFaultHookForTesting(nullptr);
    seen.clear();
    EXPECT_EQ(operation.run(fixture), S_OK) << operation.name;
    EXPECT_TRUE(seen.empty());
}

// The suffix keeps test names unique, as the framework requires: the two "text" rows become "text"
// and "textCode".
INSTANTIATE_TEST_SUITE_P(Operations, XmlDomFaultHook, ::testing::ValuesIn(kOperations),
                         [](const auto& info) {
                             return std::string(info.param.name) +
                                    (info.param.raises ? "" : "Code");
                         });

// Other operations go on working while one is made to fail.
TEST(XmlDomFaultHookScope, OnlyTheNamedOperationFails) {
    Fixture fixture;
    SetFaultHookForTesting(Hook);
    failing = "nodeName";
    EXPECT_EQ(fixture.root.nodeType(), NODE_ELEMENT);
    EXPECT_EQ(fixture.root.text(), u"");
    EXPECT_THROW(fixture.root.nodeName(), ComError);
    // A plain TEST has no TearDown here, so the shared state is reset by hand. `verdict` was not
    // changed.
    SetFaultHookForTesting(nullptr);
    failing.clear();
    seen.clear();
}

} // namespace
} // namespace xmldom::testing
