/*
 * Wraps a MemoryProvider and keeps two key sets beside it, accepted keys and requested keys, which
 * can be compared after a run.
 */
#include "StreamProvider.h"

#include <new>

namespace tessmark::cli {

HRESULT StreamProvider::Serve(std::u16string key, std::string blob) {
    const HRESULT hr = blobs_.Serve(key, std::move(blob));
    // A refused blob leaves no key here; the key is moved only now because the call above still
    // needed it.
    if (Succeeded(hr))
        given_.insert(std::move(key));
    return hr;
}

HRESULT StreamProvider::GetSourceData(const char16_t* path, const char16_t* key, std::int32_t* size,
                                      char** buffer) {
    if (key != nullptr) {
        try {
            // Noted before the lookup, so a key without a blob counts as asked for too.
            asked_.insert(key);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }
    return blobs_.GetSourceData(path, key, size, buffer);
}

} // namespace tessmark::cli
