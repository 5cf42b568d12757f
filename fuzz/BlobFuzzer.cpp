// Fuzz input as the provider's source-data blob. The first four bytes pick
// how the provider behaves (size reported, size left after the fill,
// failures, the XPath of the lookup); the rest is the blob.
#include "FuzzHost.h"
#include "kit/RecordingSink.h"
#include "kit/ScriptedProvider.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

using fuzzhost::Expect;
using Script = testkit::ScriptedProvider::Script;

namespace {

constexpr std::size_t kHeaderBytes = 4;

// The last three are the hostile ones (fuzz/HostileInputs.py's seeds pick
// them): a node-set union, the root's string value per element, and nested
// counts whose work grows with the fourth power of the elements.
const char* const kSelects[] = {
    "/*",
    "//text()",
    "/data/item/@name",
    "//*[@id]",
    "/data/item[2]",
    "/*/*/*",
    "count(/*)",
    "/[",
    "//e[1]|//e|//e",
    "//e[contains(/,'zz')]",
    "//e[count(//e[count(//e[count(//e)])])]",
    "//e/following-sibling::e",
    "//e/ancestor::*",
};

std::u16string LookupMarkup(const char* select) {
    std::u16string markup = u"<body style=\"Normal\"><intstgxml stream=\"s\" select=\"";
    for (const char* c = select; *c; ++c)
        markup += static_cast<char16_t>(*c);
    return markup + u"\" alt=\"-\"/><p/><intstgxml stream=\"s\" select=\"//text()\" alt=\"\"/>"
                    u"</body>";
}

// The size the provider reports for a blob of `blobSize` bytes (byte 0): exact,
// 0, negative, smaller or larger by `delta`.
std::optional<std::int32_t> SizeReport(std::uint8_t choice, std::int32_t blobSize,
                                       std::int32_t delta) {
    switch (choice % 5) {
    case 1:
        return 0;
    case 2:
        return -1 - delta;
    case 3:
        return blobSize - delta;
    case 4:
        return blobSize + delta;
    default:
        return std::nullopt;
    }
}

// The size left after the fill (byte 1): unchanged, 0, negative, smaller or
// larger than the buffer, or the largest there is.
std::optional<std::int32_t> SizeAfterFill(std::uint8_t choice, std::int32_t reported,
                                          std::int32_t delta) {
    switch (choice % 6) {
    case 1:
        return 0;
    case 2:
        return -1 - delta;
    case 3:
        return reported - delta;
    case 4:
        return reported + 1 + delta;
    case 5:
        return std::numeric_limits<std::int32_t>::max();
    default:
        return std::nullopt;
    }
}

Script ScriptFromHeader(const std::uint8_t* header, std::size_t blobSize) {
    const std::int32_t delta = header[2] & 0x3F;
    const auto size = static_cast<std::int32_t>(blobSize);
    Script script;
    script.sizeReport = SizeReport(header[0], size, delta);
    script.fillSize = SizeAfterFill(header[1], script.sizeReport.value_or(size), delta);
    script.sizeResult = header[3] & 0x01 ? E_FAIL : S_OK;
    script.fillResult = header[3] & 0x02 ? E_FAIL : S_OK;
    script.fillNullsPointer = header[3] & 0x04;
    script.fillWritesNothing = header[3] & 0x08;
    return script;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzhost::InitializeHost();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeaderBytes)
        return 0;
    const std::size_t blobSize = size - kHeaderBytes;
    const char* select = kSelects[(data[3] >> 4) % (sizeof kSelects / sizeof kSelects[0])];
    testkit::ScriptedProvider provider;
    provider.Serve(u"s", std::string(reinterpret_cast<const char*>(data + kHeaderBytes), blobSize));
    provider.SetScript(ScriptFromHeader(data, blobSize));
    fuzzhost::AbortOnBrokenPromise(provider.Promises());
    const std::u16string markup = LookupMarkup(select);

    testkit::RecordingSink sink;
    fuzzhost::AbortOnBrokenPromise(sink.Promises());
    tessmark::ComPtr<ITaggedText> component = fuzzhost::CreateComponent();
    Expect(component->SetSourceDataProvider(&provider) == S_OK, "SetSourceDataProvider succeeds");
    // A lookup's failure does not fail the document element; only the
    // resolution's bounds (its output, its XPath work) stop it.
    const HRESULT resolved =
        component->ResolveTaggedText(u"C:\\data\\doc.tdoc", markup.c_str(), 0, &sink);
    Expect(resolved >= 0 || resolved == E_OUTOFMEMORY,
           "a lookup's failure does not fail the document element");
    Expect(sink.BeganOutput(), "the lookup mark-up produces output");
    if (fuzzhost::SlowInputMode())
        return 0;

    // Again from the cache (or a new fetch if nothing was kept).
    sink.Clear();
    (void)component->ResolveTaggedText(nullptr, markup.c_str(), 0, &sink);

    sink.Clear();
    const int providerCalls = provider.Calls();
    (void)component->ResolveTaggedText(nullptr, markup.c_str(), 1, &sink);
    Expect(provider.Calls() == providerCalls, "caption mode does not fetch");

    Expect(testkit::LinkedModule().ClearSourceDataCache() == S_OK,
           "ClearXMLSrcDataCacheFunc succeeds");
    sink.Clear();
    (void)component->ResolveTaggedText(nullptr, markup.c_str(), 0, &sink);
    return 0;
}
