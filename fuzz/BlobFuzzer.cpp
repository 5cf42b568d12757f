// Fuzz input as the provider's source-data blob. The first four bytes pick
// how the provider behaves (size reported, size left after the fill,
// failures, the XPath of the lookup); the rest is the blob.
#include "FuzzHost.h"

#include <cstddef>
#include <cstdint>
#include <string>

using fuzzhost::Expect;
using fuzzhost::ProviderScript;

namespace {

constexpr std::size_t kHeaderBytes = 4;

const char* const kSelects[] = {
    "/*", "//text()", "/data/item/@name", "//*[@id]", "/data/item[2]", "/*/*/*", "count(/*)", "/[",
};

std::u16string LookupMarkup(const char* select) {
    std::u16string markup = u"<body style=\"Normal\"><intstgxml stream=\"s\" select=\"";
    for (const char* c = select; *c; ++c)
        markup += static_cast<char16_t>(*c);
    return markup + u"\" alt=\"-\"/><p/><intstgxml stream=\"s\" select=\"//text()\" alt=\"\"/>"
                    u"</body>";
}

ProviderScript ScriptFromHeader(const std::uint8_t* header) {
    ProviderScript script;
    script.sizeReport = static_cast<ProviderScript::SizeReport>(header[0] % 5);
    script.sizeAfterFill = static_cast<ProviderScript::SizeAfterFill>(header[1] % 6);
    script.delta = header[2] & 0x3F;
    script.sizeQueryFails = header[3] & 0x01;
    script.fillFails = header[3] & 0x02;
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
    const ProviderScript script = ScriptFromHeader(data);
    const char* select = kSelects[(data[3] >> 4) % (sizeof kSelects / sizeof kSelects[0])];
    fuzzhost::ScriptedProvider provider(
        u"s", std::string(reinterpret_cast<const char*>(data + kHeaderBytes), size - kHeaderBytes),
        script);
    const std::u16string markup = LookupMarkup(select);

    fuzzhost::CheckingSink sink;
    ComPtr<ITaggedText> component = fuzzhost::CreateComponent();
    Expect(component->SetSourceDataProvider(&provider) == S_OK, "SetSourceDataProvider succeeds");
    Expect(component->ResolveTaggedText(u"C:\\data\\doc.tdoc", markup.c_str(), 0, &sink) >= 0,
           "a lookup's failure does not fail the document element");
    Expect(sink.Begins() == 1, "the lookup mark-up produces output");

    // Again from the cache (or a new fetch if nothing was kept).
    sink.Reset();
    (void)component->ResolveTaggedText(nullptr, markup.c_str(), 0, &sink);

    sink.Reset();
    const int providerCalls = provider.Calls();
    (void)component->ResolveTaggedText(nullptr, markup.c_str(), 1, &sink);
    Expect(provider.Calls() == providerCalls, "caption mode does not fetch");

    Expect(ClearXMLSrcDataCacheFunc() == S_OK, "ClearXMLSrcDataCacheFunc succeeds");
    sink.Reset();
    (void)component->ResolveTaggedText(nullptr, markup.c_str(), 0, &sink);
    return 0;
}
