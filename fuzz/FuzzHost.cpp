#include "FuzzHost.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace fuzzhost {

void Expect(bool condition, const char* what) {
    if (condition)
        return;
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

void InitializeHost() {
    // This path cannot exist: a registry without the log's switch.
    setenv("TESSMARK_REGISTRY_FILE", "/dev/null/no-registry.reg", 0);
}

ComPtr<ITaggedText> CreateComponent() {
    void* raw = nullptr;
    Expect(ClassFactoryFunc(1, &IID_ITaggedText, &raw) == S_OK && raw,
           "ClassFactoryFunc creates a component");
    return ComPtr<ITaggedText>::adopt(static_cast<ITaggedText*>(raw));
}

namespace {

// Reads the whole terminated string, so that a missing terminator or a freed
// string shows up under AddressSanitizer.
void ReadWhole(const char16_t* text) {
    if (!text)
        return;
    volatile std::size_t length = std::char_traits<char16_t>::length(text);
    (void)length;
}

} // namespace

HRESULT CheckingSink::QueryInterface(const GUID&, void**) {
    Expect(false, "the module never calls the sink's IUnknown operations");
    return E_NOINTERFACE;
}

std::uint32_t CheckingSink::AddRef() {
    Expect(false, "the module never references the sink");
    return 1;
}

std::uint32_t CheckingSink::Release() {
    Expect(false, "the module never releases the sink");
    return 1;
}

HRESULT CheckingSink::BeginOutput() {
    Expect(begins_ == 0 && calls_ == 0, "BeginOutput comes once, before any output");
    ++begins_;
    return S_OK;
}

HRESULT CheckingSink::AppendText(const char16_t* text, const char16_t* style) {
    Expect(begins_ == 1, "AppendText comes after BeginOutput");
    Expect(text != nullptr, "AppendText gets a text");
    ReadWhole(text);
    ReadWhole(style);
    ++calls_;
    return S_OK;
}

HRESULT CheckingSink::AppendParagraph(const char16_t* style) {
    Expect(begins_ == 1, "AppendParagraph comes after BeginOutput");
    ReadWhole(style);
    ++calls_;
    return S_OK;
}

ScriptedProvider::ScriptedProvider(std::u16string stream, std::string blob, ProviderScript script)
    : stream_(std::move(stream)), blob_(std::move(blob)), script_(script) {}

HRESULT ScriptedProvider::QueryInterface(const GUID&, void**) {
    Expect(false, "the module never calls the provider's IUnknown operations");
    return E_NOINTERFACE;
}

std::uint32_t ScriptedProvider::AddRef() {
    Expect(false, "the module never references the provider");
    return 1;
}

std::uint32_t ScriptedProvider::Release() {
    Expect(false, "the module never releases the provider");
    return 1;
}

HRESULT ScriptedProvider::Reserved() {
    Expect(false, "the module never calls the provider's fourth operation");
    return E_NOTIMPL;
}

HRESULT ScriptedProvider::GetSourceData(const char16_t* path, const char16_t* key,
                                        std::int32_t* size, char** buffer) {
    ++calls_;
    Expect(path && key && size, "GetSourceData gets a path, a key and a size");
    ReadWhole(path);
    ReadWhole(key);
    const bool served = key == stream_;
    const auto blobSize = static_cast<std::int32_t>(blob_.size());
    using SizeReport = ProviderScript::SizeReport;
    using SizeAfterFill = ProviderScript::SizeAfterFill;

    if (!buffer) {
        Expect(*size == 0, "the size query starts from 0");
        if (script_.sizeQueryFails)
            return E_FAIL;
        switch (served ? script_.sizeReport : SizeReport::Zero) {
        case SizeReport::Exact:
            reported_ = blobSize;
            break;
        case SizeReport::Zero:
            reported_ = 0;
            break;
        case SizeReport::Negative:
            reported_ = -1 - script_.delta;
            break;
        case SizeReport::Smaller:
            reported_ = blobSize - script_.delta;
            break;
        case SizeReport::Larger:
            reported_ = blobSize + script_.delta;
            break;
        }
        *size = reported_;
        return S_OK;
    }

    Expect(*size == reported_ && reported_ > 0, "the fill call follows a positive size");
    Expect(*buffer != nullptr, "the fill call gets a buffer");
    if (!script_.fillWritesNothing) {
        // Never more than this provider said it would write.
        const std::int32_t n = blobSize < reported_ ? blobSize : reported_;
        std::memcpy(*buffer, blob_.data(), static_cast<std::size_t>(n));
    }
    if (script_.fillNullsPointer)
        *buffer = nullptr;
    switch (script_.sizeAfterFill) {
    case SizeAfterFill::Unchanged:
        break;
    case SizeAfterFill::Zero:
        *size = 0;
        break;
    case SizeAfterFill::Negative:
        *size = -1 - script_.delta;
        break;
    case SizeAfterFill::Smaller:
        *size = reported_ - script_.delta;
        break;
    case SizeAfterFill::Larger:
        *size = reported_ + 1 + script_.delta;
        break;
    case SizeAfterFill::Maximum:
        *size = std::numeric_limits<std::int32_t>::max();
        break;
    }
    return script_.fillFails ? E_FAIL : S_OK;
}

std::string MakeRecord(const std::string& text) {
    const auto length = static_cast<std::uint32_t>(text.size() + 1);
    std::string record;
    for (int shift = 0; shift < 32; shift += 8)
        record += static_cast<char>((length >> shift) & 0xFF);
    record += text;
    record += '\0';
    return record;
}

} // namespace fuzzhost
