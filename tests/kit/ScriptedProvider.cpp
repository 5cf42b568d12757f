#include "ScriptedProvider.h"

#include <algorithm>
#include <cstring>

namespace testkit {

std::string RawRecord(std::uint32_t length, const std::string& bytes) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<char>((length >> (8 * i)) & 0xFF);
    return out + bytes;
}

HRESULT ScriptedProvider::Reserved() {
    NoteReference("the module never calls the provider's fourth operation");
    return ProviderBase::Reserved();
}

void ScriptedProvider::Serve(const std::u16string& key, std::string blob) {
    blobs_.Serve(key, std::move(blob));
}

int ScriptedProvider::Fetches(const std::u16string& key) const {
    auto it = fetches_.find(key);
    return it == fetches_.end() ? 0 : it->second;
}

HRESULT ScriptedProvider::GetSourceData(const char16_t* path, const char16_t* key,
                                        std::int32_t* size, char** buffer) {
    Promises().Check(path && key && size, "GetSourceData gets a path, a key and a size");
    paths_.emplace_back(path ? path : u"");
    const std::u16string name = key ? key : u"";
    if (!size)
        return E_INVALIDARG;
    const std::string* served = blobs_.Find(name);
    const std::string blob = served ? *served : std::string();

    if (!buffer) {
        ++sizeCalls_;
        ++fetches_[name];
        Promises().Check(*size == 0, "the size query starts from 0");
        if (script_.sizeResult < 0)
            return script_.sizeResult;
        reported_ =
            script_.sizeReport ? *script_.sizeReport : static_cast<std::int32_t>(blob.size());
        *size = reported_;
        return script_.sizeResult;
    }

    ++fillCalls_;
    Promises().Check(*size == reported_ && reported_ > 0, "the fill call follows a positive size");
    Promises().Check(*buffer != nullptr, "the fill call gets a buffer");
    if (!script_.fillWritesNothing && *buffer && *size > 0) {
        // Never more than the component said it holds, nor than was reported.
        const std::size_t n = std::min({blob.size(), static_cast<std::size_t>(*size),
                                        static_cast<std::size_t>(std::max(reported_, 0))});
        std::memcpy(*buffer, blob.data(), n);
    }
    if (script_.fillNullsPointer)
        *buffer = nullptr;
    if (script_.fillReplacesPointer) {
        foreignBuffer_ = blob;
        *buffer = foreignBuffer_.data();
    }
    if (script_.fillSize)
        *size = *script_.fillSize;
    return script_.fillResult;
}

} // namespace testkit
