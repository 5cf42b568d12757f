#include "BenchHost.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

namespace bench {

Module::Module() {
    const char* chosen = std::getenv("TESSMARK_BENCH_MODULE");
    path_ = chosen && *chosen ? chosen : TESSMARK_MODULE_PATH;
    // Kept loaded for the process: the plug-in stays resident anyway.
    void* handle = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* message = dlerror();
        error_ = message ? message : "dlopen failed";
        return;
    }
    factory_ = reinterpret_cast<ClassFactoryFuncPtr>(dlsym(handle, "ClassFactoryFunc"));
    clearCache_ =
        reinterpret_cast<ClearXMLSrcDataCacheFuncPtr>(dlsym(handle, "ClearXMLSrcDataCacheFunc"));
    if (!Loaded())
        error_ = "an export is missing";
}

const Module& Module::Get() {
    static const Module module;
    return module;
}

ComPtr<ITaggedText> Module::CreateComponent() const {
    if (!Loaded())
        return nullptr;
    void* raw = nullptr;
    if (factory_(1, &IID_ITaggedText, &raw) != S_OK || !raw)
        return nullptr;
    return ComPtr<ITaggedText>::adopt(static_cast<ITaggedText*>(raw));
}

HRESULT CountingSink::QueryInterface(const GUID&, void** ppv) {
    if (ppv)
        *ppv = nullptr;
    return E_NOINTERFACE;
}

HRESULT CountingSink::BeginOutput() {
    ++begins_;
    return S_OK;
}

HRESULT CountingSink::AppendText(const char16_t* text, const char16_t*) {
    ++texts_;
    if (!text)
        return S_OK;
    const std::size_t length = std::char_traits<char16_t>::length(text);
    characters_ += static_cast<std::int64_t>(length);
    if (recording_)
        recorded_.append(text, length);
    return S_OK;
}

HRESULT CountingSink::AppendParagraph(const char16_t*) {
    ++paragraphs_;
    if (recording_)
        recorded_ += u'\n';
    return S_OK;
}

void CountingSink::Reset() {
    begins_ = texts_ = paragraphs_ = characters_ = 0;
    recorded_.clear();
}

std::string MakeBlob(const std::vector<std::string>& recordTexts) {
    std::string blob;
    for (const std::string& text : recordTexts) {
        const auto length = static_cast<std::uint32_t>(text.size() + 1);
        for (int shift = 0; shift < 32; shift += 8)
            blob += static_cast<char>((length >> shift) & 0xFF);
        blob += text;
        blob += '\0';
    }
    return blob;
}

HRESULT BlobProvider::QueryInterface(const GUID&, void** ppv) {
    if (ppv)
        *ppv = nullptr;
    return E_NOINTERFACE;
}

HRESULT BlobProvider::GetSourceData(const char16_t*, const char16_t* key, std::int32_t* size,
                                    char** buffer) {
    if (!key || !size)
        return E_INVALIDARG;
    const auto found = blobs_.find(key);
    if (found == blobs_.end()) {
        *size = 0;
        return S_OK;
    }
    const std::string& blob = found->second;
    if (!buffer) {
        *size = static_cast<std::int32_t>(blob.size());
        return S_OK;
    }
    if (!*buffer || *size < static_cast<std::int32_t>(blob.size()))
        return E_FAIL;
    std::memcpy(*buffer, blob.data(), blob.size());
    ++fills_;
    return S_OK;
}

void BlobProvider::Serve(const std::u16string& stream, std::string blob) {
    blobs_[stream] = std::move(blob);
}

std::u16string Widen(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

} // namespace bench
