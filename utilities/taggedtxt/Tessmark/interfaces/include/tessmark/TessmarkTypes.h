// Basic types of the Tessmark binary interface: result codes, interface
// identifiers and the IUnknown base every interface starts with.
//
// They live in namespace tessmark and are also declared at global scope under
// COM's own names (HRESULT, GUID, IUnknown, S_OK, ...), so host code reads as
// COM code does. A host that includes another library's COM declarations
// first (the Windows SDK's, Wine's or mingw-w64's headers, which guard theirs
// with _HRESULT_DEFINED, GUID_DEFINED, __IUnknown_INTERFACE_DEFINED__ and
// define the codes as macros) keeps that library's global names and reaches
// Tessmark's through tessmark::.
//
// On Windows they are the platform's own (see the _WIN32 branch below), so
// the SDK's declarations are the global ones there.
//
// This header is self-contained and valid C++17.
#ifndef TESSMARK_TESSMARKTYPES_H
#define TESSMARK_TESSMARKTYPES_H

#include <cstdint>
#include <cstring>

#ifdef _WIN32
// On Windows the interface is the platform's own COM: HRESULT, GUID and
// IUnknown are the SDK's, so a host's COM code and Tessmark's headers mix
// freely. Tessmark's names for them are aliases.
#include <objbase.h>
#include <unknwn.h>

namespace tessmark {

using HRESULT = ::HRESULT;
using GUID = ::GUID;
using IUnknown = ::IUnknown;
/// What AddRef and Release return: COM's ULONG.
using RefCount = ::ULONG;
/// The SDK's own identity test (and its operator==) for identifiers.
using ::IsEqualGUID;
/// The SDK's {00000000-0000-0000-C000-000000000046} (the uuid library's).
using ::IID_IUnknown;

} // namespace tessmark

/// The calling convention of interface methods (COM's STDMETHODCALLTYPE).
#define TESSMARK_CALL STDMETHODCALLTYPE

#else // not _WIN32

namespace tessmark {

/// A 32-bit result code: non-negative is success, negative is failure.
using HRESULT = std::int32_t;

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

/// What AddRef and Release return: COM's ULONG, 32 bits.
using RefCount = std::uint32_t;

/// The root of every interface: identity lookup and reference counting.
/// Interfaces have no virtual destructor; objects go away through Release.
class IUnknown {
public:
    /// Stores the interface answering `riid` in `*ppv` with a new reference,
    /// or null and E_NOINTERFACE.
    virtual HRESULT QueryInterface(const GUID& riid, void** ppv) = 0;
    /// Adds a reference; returns the new count.
    virtual RefCount AddRef() = 0;
    /// Drops a reference; returns the new count (0: the object is gone).
    virtual RefCount Release() = 0;

protected:
    ~IUnknown() = default;
};

} // namespace tessmark

/// The calling convention of interface methods (the platform's default here).
#define TESSMARK_CALL

#endif // _WIN32

namespace tessmark {

/// The result codes the module returns, by value (COM's names are below).
namespace codes {
inline constexpr HRESULT kOk = 0;
inline constexpr HRESULT kFalse = 1;
inline constexpr HRESULT kNotImplemented = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT kNoInterface = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT kPointer = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT kFail = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT kUnexpected = static_cast<HRESULT>(0x8000FFFFu);
inline constexpr HRESULT kOutOfMemory = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT kInvalidArg = static_cast<HRESULT>(0x80070057u);

/// One of the codes above: COM's name for it and what it means to a host.
struct Description {
    HRESULT code;
    const char* name;    // "E_OUTOFMEMORY"
    const char* meaning; // "memory could not be obtained"
};
/// The codes above, as the error log names them too.
inline constexpr Description kDescriptions[] = {
    {kOk, "S_OK", "done"},
    {kFalse, "S_FALSE", "nothing was produced"},
    {kNotImplemented, "E_NOTIMPL", "the operation is not implemented"},
    {kNoInterface, "E_NOINTERFACE", "the interface asked for is not served"},
    {kPointer, "E_POINTER", "a null pointer was used where an object was needed"},
    {kFail, "E_FAIL", "unspecified failure"},
    {kUnexpected, "E_UNEXPECTED", "unexpected failure"},
    {kOutOfMemory, "E_OUTOFMEMORY", "memory could not be obtained"},
    {kInvalidArg, "E_INVALIDARG", "an argument was null or out of range"},
};
/// The description of `hr`, or null for a code other than those above.
inline constexpr const Description* Describe(HRESULT hr) noexcept {
    for (const Description& description : kDescriptions)
        if (description.code == hr)
            return &description;
    return nullptr;
}
} // namespace codes

/// True for a success code (S_OK, S_FALSE, ...).
inline constexpr bool Succeeded(HRESULT hr) noexcept {
    return hr >= 0;
}
/// True for a failure code.
inline constexpr bool Failed(HRESULT hr) noexcept {
    return hr < 0;
}

} // namespace tessmark

#ifndef _HRESULT_DEFINED
using HRESULT = tessmark::HRESULT;
#endif
#ifndef GUID_DEFINED
using GUID = tessmark::GUID;
#endif
#ifndef __IUnknown_INTERFACE_DEFINED__
using IUnknown = tessmark::IUnknown;
using tessmark::IID_IUnknown;
#endif
#if !defined(IsEqualGUID) && !defined(_WIN32)
using tessmark::IsEqualGUID;
#endif
using tessmark::Failed;
using tessmark::Succeeded;

// COM's names for the codes; another library's macros of the same names, when
// included first, have the same values.
#ifndef S_OK
/// Success: the operation did its work.
inline constexpr tessmark::HRESULT S_OK = tessmark::codes::kOk;
#endif
#ifndef S_FALSE
/// Success with nothing produced (not tagged text, nothing found, null mark-up).
inline constexpr tessmark::HRESULT S_FALSE = tessmark::codes::kFalse;
#endif
#ifndef E_NOTIMPL
/// The operation is not implemented.
inline constexpr tessmark::HRESULT E_NOTIMPL = tessmark::codes::kNotImplemented;
#endif
#ifndef E_NOINTERFACE
/// The requested interface is not served.
inline constexpr tessmark::HRESULT E_NOINTERFACE = tessmark::codes::kNoInterface;
#endif
#ifndef E_POINTER
/// A null pointer was used where an object was needed.
inline constexpr tessmark::HRESULT E_POINTER = tessmark::codes::kPointer;
#endif
#ifndef E_FAIL
/// Unspecified failure.
inline constexpr tessmark::HRESULT E_FAIL = tessmark::codes::kFail;
#endif
#ifndef E_UNEXPECTED
/// Catastrophic or unexpected failure.
inline constexpr tessmark::HRESULT E_UNEXPECTED = tessmark::codes::kUnexpected;
#endif
#ifndef E_OUTOFMEMORY
/// Memory could not be obtained.
inline constexpr tessmark::HRESULT E_OUTOFMEMORY = tessmark::codes::kOutOfMemory;
#endif
#ifndef E_INVALIDARG
/// An argument was null or out of range.
inline constexpr tessmark::HRESULT E_INVALIDARG = tessmark::codes::kInvalidArg;
#endif

#endif // TESSMARK_TESSMARKTYPES_H
