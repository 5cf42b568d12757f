// Fetching a stream's source data from the host's provider and caching one
// parsed document per record of its blob.
#include "Tessmark.h"

#include "diagnostics/ErrorLog.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace tessmark {

using diagnostics::Report;

namespace {

struct FreeDeleter {
    void operator()(char* p) const noexcept { std::free(p); }
};

std::uint32_t ReadLittleEndian32(const unsigned char* bytes) noexcept {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

} // namespace

HRESULT TaggedTextComponent::FetchSourceData(const char16_t* path, const char16_t* key) {
    if (!provider || !path || !key)
        return E_FAIL;

    std::int32_t size = 0;
    HRESULT hr = provider->GetSourceData(path, key, &size, nullptr);
    if (hr < 0)
        return hr;
    if (size <= 0)
        return Report(E_FAIL);

    // size is at most INT32_MAX, so size + 1 cannot overflow a size_t. The
    // buffer starts zeroed so that bytes the provider leaves unwritten read as
    // NULs, and the extra byte terminates whatever it wrote.
    const std::int32_t obtained = size;
    std::unique_ptr<char, FreeDeleter> buffer(
        static_cast<char*>(std::calloc(static_cast<std::size_t>(size) + 1, 1)));
    if (!buffer)
        return Report(E_OUTOFMEMORY);
    char* bufferPointer = buffer.get();
    hr = provider->GetSourceData(path, key, &size, &bufferPointer);
    // A provider that swaps the pointer has not filled our buffer; whatever it
    // points at now is not ours to read or free.
    if (hr < 0 || !bufferPointer || bufferPointer != buffer.get())
        return E_FAIL;
    if (size <= 0)
        return hr;

    // Parse no further than the buffer obtained, whatever size came back.
    const std::uint32_t limit = static_cast<std::uint32_t>(size < obtained ? size : obtained);
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.get());
    HRESULT result = hr;
    for (std::uint32_t p = 0; p < limit;) {
        const std::uint32_t remaining = limit - p;
        // A record is malformed when its length field is cut short, its text
        // runs past the end, or its text has no NUL inside its length.
        const std::uint32_t recordLength = remaining >= 4 ? ReadLittleEndian32(bytes + p) : 0;
        const char* text = remaining >= 4 ? buffer.get() + p + 4 : nullptr;
        if (!text || recordLength > remaining - 4 ||
            (recordLength > 0 && !std::memchr(text, '\0', recordLength)))
            return Report(E_FAIL);
        result = sourceCache.AddItem(path, key, text, recordLength);
        if (result < 0)
            return Report(result);
        p += 4 + recordLength;
    }
    return result;
}

} // namespace tessmark
