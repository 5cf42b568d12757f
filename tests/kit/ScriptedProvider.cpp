/*
 * Plays the host's side of the two-call fetch: a call with a null buffer asks for the size, a
 * second one fills the buffer. Blobs set by Serve are looked up by key, and the script then alters
 * sizes, pointers and results. Counters and paths are noted before the script acts, so failed
 * calls show up too.
 */
#include "ScriptedProvider.h"

#include <cstring>

namespace testkit {

// The length goes out lowest byte first: 258 becomes 02 01 00 00. It is not checked against the
// bytes, so a record can lie about its size.
std::string RawRecord(std::uint32_t length, const std::string& bytes) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<char>((length >> (8 * i)) & 0xFF);
    return out + bytes;
}

std::string MakeBlob(const std::vector<std::string>& recordTexts) {
    std::string blob;
    // "ab" becomes length 3, then a, b and the NUL.
    for (const std::string& text : recordTexts)
        blob += RawRecord(static_cast<std::uint32_t>(text.size() + 1), text + '\0');
    return blob;
}

HRESULT ScriptedProvider::QueryInterface(const GUID&, void** ppv) {
    ++referenceCalls_;
    if (ppv)
        *ppv = nullptr;
    return E_NOINTERFACE;
}

tessmark::RefCount ScriptedProvider::AddRef() {
    ++referenceCalls_;
    return 2;
}

tessmark::RefCount ScriptedProvider::Release() {
    ++referenceCalls_;
    return 1;
}

HRESULT ScriptedProvider::Reserved() {
    return E_NOTIMPL;
}

void ScriptedProvider::Serve(const std::u16string& key, std::string blob) {
    blobs_[key] = std::move(blob);
}

int ScriptedProvider::Fetches(const std::u16string& key) const {
    auto it = fetches_.find(key);
    return it == fetches_.end() ? 0 : it->second;
}

HRESULT ScriptedProvider::GetSourceData(const char16_t* path, const char16_t* key,
                                        std::int32_t* size, char** buffer) {
    paths_.emplace_back(path ? path : u"");
    const std::u16string name = key ? key : u"";
    auto it = blobs_.find(name);
    const std::string blob = it == blobs_.end() ? std::string() : it->second;

    if (!buffer) {
        ++sizeCalls_;
        // Counted on the size query alone, so a complete fetch counts once per key.
        ++fetches_[name];
        // A scripted failure leaves *size untouched.
        if (script_.sizeResult < 0)
            return script_.sizeResult;
        *size = script_.sizeReport ? *script_.sizeReport : static_cast<std::int32_t>(blob.size());
        return script_.sizeResult;
    }

    ++fillCalls_;
    if (!script_.fillWritesNothing && *buffer && *size > 0) {
        // Never write past what the component said it holds.
        std::size_t n = blob.size() < static_cast<std::size_t>(*size)
                            ? blob.size()
                            : static_cast<std::size_t>(*size);
        std::memcpy(*buffer, blob.data(), n);
    }
    if (script_.fillNullsPointer)
        *buffer = nullptr;
    // Comes after the null step, so with both flags set the replacement wins. The copy is a member
    // because the pointer has to outlive this call.
    if (script_.fillReplacesPointer) {
        foreignBuffer_ = blob;
        *buffer = foreignBuffer_.data();
    }
    if (script_.fillSize)
        *size = *script_.fillSize;
    return script_.fillResult;
}

} // namespace testkit
