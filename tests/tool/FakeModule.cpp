// A stand-in for Tessmark.so with fixed, simple behaviour, so that the
// command-line host's own work (arguments, input, provider, output formats,
// exit codes) is tested apart from the real module's rendering.
//
// ValidateMarkup: "tagged" -> S_OK, "plain" -> S_FALSE, anything else -> E_UNEXPECTED.
// ResolveTaggedText:
//   "unparsed"   no sink call at all, S_OK (like mark-up that does not parse)
//   "fail"       begin, text "partial", then E_FAIL
//   "fail-other" begin, then 0x800401E7 (a code the interface does not name)
//   "null-text"  begin, a text with null text and null style
//   "fetch:KEY"  begin, text "size=N" (style "size"), then one text per
//                record of KEY's blob (style "record"), fetched with the
//                two-call protocol
//   otherwise    begin, text = the mark-up with style = the document path,
//                then a paragraph with style "caption" in mode 1, else null
#include <tessmark/TessmarkHost.h>

#include <cstdlib>
#include <new>
#include <string>

namespace {

class FakeComponent final : public ITaggedText {
public:
    HRESULT QueryInterface(const GUID& riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, IID_ITaggedText)) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        *ppv = static_cast<ITaggedText*>(this);
        AddRef();
        return S_OK;
    }
    std::uint32_t AddRef() override { return ++references_; }
    std::uint32_t Release() override {
        const std::uint32_t left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT ValidateMarkup(const char16_t* text, std::int32_t* result) override {
        if (!text || !result)
            return E_INVALIDARG;
        *result = 0;
        const std::u16string_view value = text;
        if (value == u"tagged")
            return S_OK;
        if (value == u"plain")
            return S_FALSE;
        return E_UNEXPECTED;
    }

    HRESULT ResolveTaggedText(const char16_t* docPath, const char16_t* markup, std::int32_t mode,
                              TextSink* sink) override {
        if (!markup || !sink)
            return E_INVALIDARG;
        const std::u16string_view text = markup;
        if (text == u"unparsed")
            return S_OK;
        sink->BeginOutput();
        if (text == u"fail") {
            sink->AppendText(u"partial", nullptr);
            return E_FAIL;
        }
        if (text == u"fail-other")
            return static_cast<HRESULT>(0x800401E7u);
        if (text == u"null-text") {
            sink->AppendText(nullptr, nullptr);
            return S_OK;
        }
        if (text.substr(0, 6) == u"fetch:")
            return Fetch(std::u16string(text.substr(6)), sink);
        sink->AppendText(markup, docPath);
        sink->AppendParagraph(mode == 1 ? u"caption" : nullptr);
        return S_OK;
    }

    HRESULT SetSourceDataProvider(SourceDataProvider* provider) override {
        if (!provider)
            return E_INVALIDARG;
        provider_ = provider;
        return S_OK;
    }

private:
    ~FakeComponent() = default;

    HRESULT Fetch(const std::u16string& key, TextSink* sink) {
        if (!provider_)
            return E_FAIL;
        std::int32_t size = 0;
        HRESULT hr = provider_->GetSourceData(u"TaggedTxtData", key.c_str(), &size, nullptr);
        if (Failed(hr))
            return hr;
        sink->AppendText(tessmark::ToUtf16("size=" + std::to_string(size)).c_str(), u"size");
        if (size <= 0)
            return S_OK;
        char* buffer = static_cast<char*>(std::malloc(static_cast<std::size_t>(size) + 1));
        if (!buffer)
            return E_OUTOFMEMORY;
        char* pointer = buffer;
        hr = provider_->GetSourceData(u"TaggedTxtData", key.c_str(), &size, &pointer);
        if (Succeeded(hr) && pointer == buffer) {
            std::size_t offset = 0;
            const auto total = static_cast<std::size_t>(size);
            while (offset + 4 <= total) {
                const auto* bytes = reinterpret_cast<const unsigned char*>(buffer + offset);
                const std::size_t length =
                    bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (std::size_t{bytes[3]} << 24);
                if (length > total - offset - 4)
                    break;
                const std::string record(buffer + offset + 4, length);
                sink->AppendText(tessmark::ToUtf16(record.c_str()).c_str(), u"record");
                offset += 4 + length;
            }
        }
        std::free(buffer);
        return hr;
    }

    std::uint32_t references_ = 0;
    SourceDataProvider* provider_ = nullptr;
};

} // namespace

extern "C" {

HRESULT ClassFactoryFunc(std::uintptr_t hostArg, const GUID* riid, void** ppv) {
    if (!hostArg || !ppv)
        return E_INVALIDARG;
    *ppv = nullptr;
    if (!riid || !IsEqualGUID(*riid, IID_ITaggedText))
        return E_NOINTERFACE;
    auto* component = new (std::nothrow) FakeComponent;
    if (!component)
        return E_OUTOFMEMORY;
    component->AddRef();
    *ppv = static_cast<ITaggedText*>(component);
    return S_OK;
}

HRESULT ClearXMLSrcDataCacheFunc() {
    return S_OK;
}

} // extern "C"
