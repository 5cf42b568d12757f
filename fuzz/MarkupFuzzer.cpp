// Fuzz input as mark-up: UTF-8 text (or, built with TESSMARK_FUZZ_UTF16, raw
// little-endian UTF-16 code units, unpaired surrogates and all) into
// ValidateMarkup and into ResolveTaggedText in value and caption mode.
#include "FuzzHost.h"
#include "kit/RecordingSink.h"
#include "kit/ScriptedProvider.h"

#include <tessmark/TessmarkText.h>

#include <cstddef>
#include <cstdint>
#include <string>

using fuzzhost::Expect;

namespace {

constexpr char16_t kDocPath[] = u"C:\\Tessmark\\fuzz\\Report.tdoc";

// A folder part longer than the 259 code units a field value holds.
const std::u16string& LongDocPath() {
    static const std::u16string path = [] {
        std::u16string p = u"C:";
        for (int i = 0; i < 40; ++i)
            p += u"\\folder" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26));
        return p + u"\\Report.tdoc";
    }();
    return path;
}

// The stream "s" that lookups in the input may name.
const std::string kSourceRecord = "<data><item id=\"1\" name=\"alpha\">First</item>"
                                  "<item id=\"2\" name=\"beta\">Second<sub>x</sub></item>"
                                  "<![CDATA[raw]]><!--note--></data>";

std::u16string TextFromInput(const std::uint8_t* data, std::size_t size) {
#ifdef TESSMARK_FUZZ_UTF16
    std::u16string text(size / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    return text;
#else
    return tessmark::ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
#endif
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzhost::InitializeHost();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The module reads up to the first NUL, as any terminated string.
    const std::u16string text = TextFromInput(data, size);
    const char16_t* markup = text.c_str();

    testkit::ScriptedProvider provider;
    provider.Serve(u"s", tessmark::BuildBlob({kSourceRecord}));
    fuzzhost::AbortOnBrokenPromise(provider.Promises());
    testkit::RecordingSink sink;
    fuzzhost::AbortOnBrokenPromise(sink.Promises());
    tessmark::ComPtr<ITaggedText> component = fuzzhost::CreateComponent();
    Expect(component->SetSourceDataProvider(&provider) == S_OK, "SetSourceDataProvider succeeds");

    std::int32_t result = -1;
    const HRESULT valid = component->ValidateMarkup(markup, &result);
    Expect(result == 0, "ValidateMarkup sets *result to 0");
    Expect(valid == S_OK || valid == S_FALSE, "ValidateMarkup answers S_OK or S_FALSE");
    if (std::u16string_view(markup).substr(0, 5) != u"<?xml")
        Expect(valid == S_FALSE, "text without an XML declaration is not tagged text");

    const HRESULT resolved = component->ResolveTaggedText(kDocPath, markup, 0, &sink);
    if (valid == S_OK)
        Expect(sink.BeganOutput(), "mark-up that validates produces output");
    if (!sink.BeganOutput())
        Expect(resolved == S_OK, "mark-up that does not parse resolves to S_OK");
    if (fuzzhost::SlowInputMode())
        return 0;

    // Caption mode keeps the earlier path and never asks the provider.
    sink.Clear();
    const int providerCalls = provider.Calls();
    (void)component->ResolveTaggedText(nullptr, markup, 1, &sink);
    Expect(provider.Calls() == providerCalls, "caption mode does not fetch");

    sink.Clear();
    (void)component->ResolveTaggedText(LongDocPath().c_str(), markup, 2, &sink);
    return 0;
}
