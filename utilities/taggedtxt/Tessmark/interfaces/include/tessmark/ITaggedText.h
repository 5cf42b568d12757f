// The Tessmark component interface, the two host interfaces it calls, and the
// module's two exported functions.
//
// A host loads Tessmark.so with dlopen (Tessmark.dll with LoadLibraryW on
// Windows), looks up ClassFactoryFunc, and asks it for an ITaggedText.
// Everything crossing this boundary is UTF-16 text (terminated char16_t
// strings) and HRESULT codes; no C++ exception crosses it.
#ifndef TESSMARK_ITAGGEDTEXT_H
#define TESSMARK_ITAGGEDTEXT_H

#include "TessmarkTypes.h"

#include <cstddef>
#include <cstdint>

namespace tessmark {

/// Receives the output of a resolution: styled text runs and paragraph breaks.
/// Implemented by the host; borrowed by the component for one call.
class TextSink : public IUnknown {
public:
    /// Called once per resolution, after the mark-up parsed, before any output.
    virtual HRESULT TESSMARK_CALL BeginOutput() = 0;
    /// Appends `text` in `style` (null: no style). Both live only for the call.
    virtual HRESULT TESSMARK_CALL AppendText(const char16_t* text, const char16_t* style) = 0;
    /// Appends a paragraph break carrying `style` (null: no style).
    virtual HRESULT TESSMARK_CALL AppendParagraph(const char16_t* style) = 0;

protected:
    ~TextSink() = default;
};

/// Hands the component the XML source data of a stream.
/// Implemented by the host; borrowed by the component, never referenced.
class SourceDataProvider : public IUnknown {
public:
    /// Not called by the module; keeps GetSourceData in the fifth slot.
    virtual HRESULT TESSMARK_CALL Reserved() = 0;
    /// Two-call protocol. First call: `*size` is 0 and `buffer` null; store the
    /// blob's byte length in `*size`. Second call: `*buffer` points to at least
    /// `*size + 1` bytes owned by the component; write the blob there.
    /// The blob is a sequence of records: a little-endian 32-bit byte count,
    /// then that many bytes of UTF-8 XML text (the ANSI code page on
    /// Windows) ending with a NUL byte.
    virtual HRESULT TESSMARK_CALL GetSourceData(const char16_t* path, const char16_t* key,
                                                std::int32_t* size, char** buffer) = 0;

protected:
    ~SourceDataProvider() = default;
};

/// {EF0DCD35-2E4D-4475-B180-4E3ABD3FDED8}
inline constexpr GUID IID_ITaggedText = {
    0xEF0DCD35u, 0x2E4Du, 0x4475u, {0xB1, 0x80, 0x4E, 0x3A, 0xBD, 0x3F, 0xDE, 0xD8}};

/// The most UTF-16 code units one ResolveTaggedText writes to the sink, a
/// paragraph break counting as one: a resolution that would write more stops
/// there and returns E_OUTOFMEMORY.
inline constexpr std::size_t kMaxResolutionOutput = std::size_t{1} << 24;

/// The most XPath work one ResolveTaggedText does over all its data lookups
/// and the documents of their streams, in steps of the XPath evaluation (a
/// node visited or merged, an operation, 16 bytes of a string value built): a
/// lookup that would need more stops the resolution, which returns
/// E_OUTOFMEMORY. One selection that alone takes all of it fails as a
/// selection and writes its alt text.
inline constexpr std::uint64_t kMaxResolutionXPathWork = 10'000'000;

/// The tagged-text component.
class ITaggedText : public IUnknown {
public:
    /// Tells tagged text from plain text: S_OK when `text` opens with "<?xml"
    /// and parses, S_FALSE when not, E_INVALIDARG for a null argument.
    /// `*result` is set to 0.
    virtual HRESULT TESSMARK_CALL ValidateMarkup(const char16_t* text, std::int32_t* result) = 0;
    /// Resolves `markup` into `sink`. `docPath` is the host document's path
    /// (separated by slashes or backslashes), or null to keep the path of an earlier call; the
    /// component keeps the pointer, so the host keeps that string alive.
    /// `mode` 1 renders captions, any other value renders values.
    /// Returns S_FALSE for a null `markup`, and E_OUTOFMEMORY past
    /// kMaxResolutionOutput or kMaxResolutionXPathWork.
    virtual HRESULT TESSMARK_CALL ResolveTaggedText(const char16_t* docPath, const char16_t* markup,
                                                    std::int32_t mode, TextSink* sink) = 0;
    /// Sets the provider of source data (borrowed). E_INVALIDARG for null,
    /// which keeps the provider set before.
    virtual HRESULT TESSMARK_CALL SetSourceDataProvider(SourceDataProvider* provider) = 0;

protected:
    ~ITaggedText() = default;
};

} // namespace tessmark

using tessmark::IID_ITaggedText;
using tessmark::ITaggedText;
using tessmark::SourceDataProvider;
using tessmark::TextSink;

#if defined(_WIN32)
#define TESSMARK_EXPORT // the module's .def file names its exports
#elif defined(__GNUC__)
#define TESSMARK_EXPORT __attribute__((visibility("default")))
#else
#define TESSMARK_EXPORT
#endif

extern "C" {
/// Creates a component and stores its ITaggedText in `*ppv` (one reference,
/// the caller's). `hostArg` must be non-zero; `riid` must be IID_ITaggedText.
TESSMARK_EXPORT tessmark::HRESULT ClassFactoryFunc(std::uintptr_t hostArg,
                                                   const tessmark::GUID* riid, void** ppv);
/// Empties the source-data cache of every live component. Always S_OK.
TESSMARK_EXPORT tessmark::HRESULT ClearXMLSrcDataCacheFunc();
}

/// Pointer types for dlsym (GetProcAddress on Windows).
using ClassFactoryFuncPtr = tessmark::HRESULT (*)(std::uintptr_t, const tessmark::GUID*, void**);
using ClearXMLSrcDataCacheFuncPtr = tessmark::HRESULT (*)();

#endif // TESSMARK_ITAGGEDTEXT_H
