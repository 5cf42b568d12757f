// The DOM adapter's builder of plain documents against libxml2's parse: the
// input as a source document. Whatever the builder takes, libxml2 must take
// too and build the same tree, field by field (XmlDomTreeDump.h); the
// builder handing an input back is always right.
#include "XmlDomTreeDump.h"

#include "xmldom/libxml2/XMLDomPlainParse.h"
#include "xmldom/libxml2/XMLDomTree.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace {

void Expect(bool condition, const char* what) {
    if (condition)
        return;
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::shared_ptr<xmldom::DocTree> plain = xmldom::detail::ParsePlainDocument(text);
    if (!plain)
        return 0;
    xmldom::detail::PlainParseOff off;
    xmldom::detail::ParseResult full = xmldom::detail::ParseDocument(text);
    Expect(full.tree != nullptr, "the plain builder took a text libxml2 refuses");
    const std::string built = xmldom::testing::DumpTree(*plain);
    const std::string parsed = xmldom::testing::DumpTree(*full.tree);
    if (built != parsed)
        std::fprintf(stderr, "plain builder:\n%s\nlibxml2:\n%s\n", built.c_str(), parsed.c_str());
    Expect(built == parsed, "the plain builder built another tree than libxml2");
    return 0;
}
