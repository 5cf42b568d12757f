// Basic types of the Tessmark binary interface: result codes, interface
// identifiers and the IUnknown base every interface starts with.
//
// This header is self-contained and valid C++17, so that a host can include it
// without the rest of the module's sources.
#ifndef TESSMARK_INTERFACES_TESSMARKTYPES_H
#define TESSMARK_INTERFACES_TESSMARKTYPES_H

#include <cstdint>
#include <cstring>

/// A 32-bit result code: non-negative is success, negative is failure.
using HRESULT = std::int32_t;

/// Success: the operation did its work.
inline constexpr HRESULT S_OK = 0;
/// Success with nothing produced (not tagged text, nothing found, null mark-up).
inline constexpr HRESULT S_FALSE = 1;
/// Unspecified failure.
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
/// The requested interface is not served.
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
/// A null pointer was used where an object was needed.
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
/// The operation is not implemented.
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
/// Catastrophic or unexpected failure.
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
/// Memory could not be obtained.
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
/// An argument was null or out of range.
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

/// True for a success code (S_OK, S_FALSE, ...).
inline constexpr bool Succeeded(HRESULT hr) noexcept {
    return hr >= 0;
}
/// True for a failure code.
inline constexpr bool Failed(HRESULT hr) noexcept {
    return hr < 0;
}

/// A 16-byte interface or class identifier; identifiers compare as raw bytes.
struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16, "GUID must be 16 bytes");

/// Byte-wise identity of two identifiers.
inline bool IsEqualGUID(const GUID& a, const GUID& b) noexcept {
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}
inline bool operator==(const GUID& a, const GUID& b) noexcept {
    return IsEqualGUID(a, b);
}
inline bool operator!=(const GUID& a, const GUID& b) noexcept {
    return !IsEqualGUID(a, b);
}

/// {00000000-0000-0000-C000-000000000046}
inline constexpr GUID IID_IUnknown = {
    0x00000000u, 0x0000u, 0x0000u, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

/// The root of every interface: identity lookup and reference counting.
/// Interfaces have no virtual destructor; objects go away through Release.
class IUnknown {
public:
    /// Stores the interface answering `riid` in `*ppv` with a new reference,
    /// or null and E_NOINTERFACE.
    virtual HRESULT QueryInterface(const GUID& riid, void** ppv) = 0;
    /// Adds a reference; returns the new count.
    virtual std::uint32_t AddRef() = 0;
    /// Drops a reference; returns the new count (0: the object is gone).
    virtual std::uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

#endif // TESSMARK_INTERFACES_TESSMARKTYPES_H
