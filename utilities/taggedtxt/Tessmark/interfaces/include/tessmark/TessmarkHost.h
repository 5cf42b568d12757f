// The Tessmark host kit: what a host needs around the binary interface, in one
// header and without a library to link (beyond libdl on old C libraries).
//
//   tessmark::Module          loads Tessmark.so (Tessmark.dll) and creates components
//   tessmark::SinkBase        IUnknown for a host-owned TextSink
//   tessmark::ProviderBase    IUnknown for a host-owned SourceDataProvider
//   tessmark::MemoryProvider  serves source-data blobs held in memory
//   tessmark::CallRecorder    a TextSink that keeps every call, in order
//   tessmark::BuildBlob       packs XML texts into one source-data blob
//   tessmark::ToUtf16/ToUtf8  conversions for the interface's UTF-16 strings
//   tessmark::Merge           one template over many records, on several threads
//                             (TessmarkMerge.h, included at the end)
//
// Valid C++17. Lifetimes a host must keep: the Module outlives every component
// it created; a provider outlives the components it is set on (they borrow it);
// the document-path string passed to ResolveTaggedText stays valid while the
// component lives (the component keeps the pointer for later calls).
#ifndef TESSMARK_INTERFACES_TESSMARKHOST_H
#define TESSMARK_INTERFACES_TESSMARKHOST_H

#include "ComPtr.h"
#include "ITaggedText.h"
#include "TessmarkText.h"
#include "TessmarkTypes.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessmark {

// ---------------------------------------------------------------------------
// Source-data blobs

/// The largest blob the two-call protocol can carry (its size is a signed 32-bit count).
inline constexpr std::size_t kMaxBlobSize =
    static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

/// Packs `texts` into one blob: per text a little-endian 32-bit byte count,
/// then the text and a NUL (counted). The module reads each text up to its
/// first NUL, so texts should hold none. Throws std::length_error for a text
/// whose record would not fit a 32-bit count.
inline std::string BuildBlob(const std::vector<std::string>& texts) {
    std::size_t total = 0;
    for (const std::string& text : texts) {
        if (text.size() >= std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("tessmark::BuildBlob: record too long");
        total += 4 + text.size() + 1;
    }
    std::string blob;
    blob.reserve(total);
    for (const std::string& text : texts) {
        const auto length = static_cast<std::uint32_t>(text.size() + 1);
        for (int shift = 0; shift < 32; shift += 8)
            blob.push_back(static_cast<char>((length >> shift) & 0xFFu));
        blob.append(text);
        blob.push_back('\0');
    }
    return blob;
}

// ---------------------------------------------------------------------------
// Host-owned interface objects

/// IUnknown for an object the host owns (a stack object or a member): the
/// module borrows it and never deletes it. Counts references only to answer
/// AddRef and Release; the owner's reference keeps the count at one or more.
template <typename Interface> class HostOwned : public Interface {
public:
    /// Answers IID_IUnknown with this object (and a reference); others get E_NOINTERFACE.
    HRESULT TESSMARK_CALL QueryInterface(const GUID& riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        if (!IsEqualGUID(riid, IID_IUnknown)) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        *ppv = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
    }
    /// Adds a reference; returns the count including the owner's.
    RefCount TESSMARK_CALL AddRef() override { return ++extraReferences_ + 1; }
    /// Drops a reference taken with AddRef; never destroys the object.
    RefCount TESSMARK_CALL Release() override {
        if (extraReferences_ > 0)
            --extraReferences_;
        return extraReferences_ + 1;
    }

protected:
    HostOwned() = default;
    // The module keeps raw pointers to these objects: copying one would
    // silently hand it a different object, so copies are not offered.
    HostOwned(const HostOwned&) = delete;
    HostOwned& operator=(const HostOwned&) = delete;
    ~HostOwned() = default;

private:
    RefCount extraReferences_ = 0;
};

/// Base of a host's TextSink: derive, then write BeginOutput, AppendText and AppendParagraph.
class SinkBase : public HostOwned<TextSink> {
protected:
    ~SinkBase() = default;
};

/// Base of a host's SourceDataProvider: derive, then write GetSourceData.
class ProviderBase : public HostOwned<SourceDataProvider> {
public:
    /// The slot the module never calls.
    HRESULT TESSMARK_CALL Reserved() override { return E_NOTIMPL; }

protected:
    ~ProviderBase() = default;
};

/// A provider serving blobs held in memory, one per stream key. The path
/// argument is not consulted (the module always asks for "TaggedTxtData").
/// A key without a blob reports size 0: no data, so the look-up writes its alt.
class MemoryProvider final : public ProviderBase {
public:
    /// Serves `blob` for `key`, replacing what the key had; E_INVALIDARG
    /// (nothing changed) for a blob larger than kMaxBlobSize.
    HRESULT Serve(std::u16string key, std::string blob) {
        if (blob.size() > kMaxBlobSize)
            return E_INVALIDARG;
        blobs_[std::move(key)] = std::move(blob);
        return S_OK;
    }
    /// Serves BuildBlob(texts) for `key`; E_INVALIDARG when it would not fit.
    HRESULT ServeRecords(std::u16string key, const std::vector<std::string>& texts) {
        std::size_t total = 0;
        for (const std::string& text : texts) {
            if (text.size() > kMaxBlobSize)
                return E_INVALIDARG;
            total += 4 + text.size() + 1;
        }
        if (total > kMaxBlobSize)
            return E_INVALIDARG;
        return Serve(std::move(key), BuildBlob(texts));
    }
    /// Stops serving `key`.
    void Remove(const std::u16string& key) { blobs_.erase(key); }
    /// Stops serving every key.
    void Clear() noexcept { blobs_.clear(); }
    /// The blob served for `key`, or null.
    const std::string* Find(const std::u16string& key) const {
        const auto it = blobs_.find(key);
        return it == blobs_.end() ? nullptr : &it->second;
    }
    /// Fill calls (second calls of the protocol) answered with S_OK so far.
    std::size_t Fills() const noexcept { return fills_; }

    /// Two-call protocol. `buffer` null: stores the blob's length in `*size`
    /// (0 for an unknown key). Otherwise `*buffer` must point to `*size + 1`
    /// bytes: writes the blob and a NUL after it, and stores its length in
    /// `*size`; E_INVALIDARG, writing nothing, when the blob does not fit.
    HRESULT TESSMARK_CALL GetSourceData(const char16_t* path, const char16_t* key,
                                        std::int32_t* size, char** buffer) override {
        if (!path || !key || !size)
            return E_INVALIDARG;
        const std::string* blob = Find(key);
        const std::size_t length = blob ? blob->size() : 0;
        if (!buffer) {
            *size = static_cast<std::int32_t>(length);
            return S_OK;
        }
        if (!*buffer || *size < 0 || static_cast<std::size_t>(*size) < length)
            return E_INVALIDARG;
        if (length > 0)
            std::memcpy(*buffer, blob->data(), length);
        (*buffer)[length] = '\0';
        *size = static_cast<std::int32_t>(length);
        ++fills_;
        return S_OK;
    }

private:
    std::map<std::u16string, std::string> blobs_;
    std::size_t fills_ = 0;
};

/// One call a CallRecorder received. A null text or style (nullopt) is not
/// the empty one.
struct SinkCall {
    enum class Kind { Begin, Text, Paragraph };
    Kind kind = Kind::Begin;
    std::optional<std::u16string> text;  // AppendText only
    std::optional<std::u16string> style; // AppendText and AppendParagraph

    /// Same kind, text and style.
    friend bool operator==(const SinkCall& a, const SinkCall& b) {
        return a.kind == b.kind && a.text == b.text && a.style == b.style;
    }
    /// Differs in kind, text or style.
    friend bool operator!=(const SinkCall& a, const SinkCall& b) { return !(a == b); }
};

/// A TextSink that keeps every call of a resolution, in order. Derive to
/// change a call's answer: call the recorder's operation, then decide.
class CallRecorder : public SinkBase {
public:
    /// An empty record.
    CallRecorder() = default;
    /// Virtual, since a host (or a test) may derive its own recorder from this one.
    virtual ~CallRecorder() = default;

    /// Records the start of output.
    HRESULT BeginOutput() override {
        beganOutput_ = true;
        return Record(SinkCall::Kind::Begin, nullptr, nullptr);
    }
    /// Records a run of text and its style.
    HRESULT AppendText(const char16_t* text, const char16_t* style) override {
        return Record(SinkCall::Kind::Text, text, style);
    }
    /// Records a paragraph break and its style.
    HRESULT AppendParagraph(const char16_t* style) override {
        return Record(SinkCall::Kind::Paragraph, nullptr, style);
    }

    /// Every call so far, in order.
    const std::vector<SinkCall>& Calls() const noexcept { return calls_; }
    /// False when the module never began output (the mark-up did not parse).
    bool BeganOutput() const noexcept { return beganOutput_; }
    /// The texts of the AppendText calls joined, each paragraph break as "\n".
    std::u16string PlainText() const {
        std::u16string out;
        for (const SinkCall& call : calls_) {
            if (call.kind == SinkCall::Kind::Text && call.text)
                out += *call.text;
            else if (call.kind == SinkCall::Kind::Paragraph)
                out += u'\n';
        }
        return out;
    }
    /// Forgets every call, for the next resolution.
    void Clear() noexcept {
        calls_.clear();
        beganOutput_ = false;
    }

private:
    // No exception may travel back into the module through a sink call.
    HRESULT Record(SinkCall::Kind kind, const char16_t* text, const char16_t* style) noexcept {
        const std::size_t before = calls_.size();
        try {
            // Built in place: moving a std::optional<std::u16string> in makes
            // GCC 12 warn (-Wmaybe-uninitialized) in a host's optimised build.
            SinkCall& call = calls_.emplace_back();
            call.kind = kind;
            if (text)
                call.text.emplace(text);
            if (style)
                call.style.emplace(style);
            return S_OK;
        } catch (const std::bad_alloc&) {
            calls_.resize(before); // no half-recorded call
            return E_OUTOFMEMORY;
        } catch (...) {
            calls_.resize(before);
            return E_FAIL;
        }
    }

    std::vector<SinkCall> calls_;
    bool beganOutput_ = false;
};

// ---------------------------------------------------------------------------
// Loading the module

/// A component creation's outcome: `auto [hr, component] = module.CreateComponent();`
struct CreateResult {
    HRESULT hr = E_FAIL;
    ComPtr<ITaggedText> component;
};

/// A loaded Tessmark.so: dlopen (RTLD_NOW | RTLD_LOCAL) and its two exports.
/// The module stays resident once loaded, so unloading only drops the handle.
/// On Windows, Tessmark.dll through LoadLibraryW and GetProcAddress.
class Module {
public:
    /// An empty holder; call Load.
    Module() noexcept = default;
    /// Loads `path` at once; check IsLoaded() and Error().
    explicit Module(const std::string& path) { Load(path); }
    /// The module linked into this program (no dlopen): serves its two exports.
    static Module Linked(ClassFactoryFuncPtr factory, ClearXMLSrcDataCacheFuncPtr clearCache) {
        Module module;
        module.factory_ = factory;
        module.clearCache_ = clearCache;
        return module;
    }
    /// Drops the handle (see Unload).
    ~Module() { Unload(); }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    /// Takes over another holder's handle.
    Module(Module&& other) noexcept { *this = std::move(other); }
    /// Drops this holder's handle and takes over the other's.
    Module& operator=(Module&& other) noexcept {
        if (this != &other) {
            Unload();
            handle_ = std::exchange(other.handle_, nullptr);
            factory_ = std::exchange(other.factory_, nullptr);
            clearCache_ = std::exchange(other.clearCache_, nullptr);
            path_ = std::move(other.path_);
            error_ = std::move(other.error_);
        }
        return *this;
    }

    /// Loads the module at `path` (UTF-8; the platform's rules: a name
    /// without a slash is searched for) and resolves both exports. False with
    /// Error() set on failure.
    bool Load(const std::string& path) {
        Unload();
        path_ = path;
        error_.clear();
        void* handle = OpenLibrary(path);
        if (!handle) {
            error_ = LastLoadError(path + ": cannot be loaded");
            return false;
        }
        void* factory = FindExport(handle, "ClassFactoryFunc");
        if (!factory) {
            error_ = LastLoadError(path + ": no ClassFactoryFunc");
            CloseLibrary(handle);
            return false;
        }
        void* clearCache = FindExport(handle, "ClearXMLSrcDataCacheFunc");
        if (!clearCache) {
            error_ = LastLoadError(path + ": no ClearXMLSrcDataCacheFunc");
            CloseLibrary(handle);
            return false;
        }
        handle_ = handle;
        factory_ = reinterpret_cast<ClassFactoryFuncPtr>(factory);
        clearCache_ = reinterpret_cast<ClearXMLSrcDataCacheFuncPtr>(clearCache);
        return true;
    }
    /// Drops the handle; components created before must be released already.
    void Unload() noexcept {
        if (handle_)
            CloseLibrary(handle_);
        handle_ = nullptr;
        factory_ = nullptr;
        clearCache_ = nullptr;
    }

    /// True when the module is loaded (or linked) with both exports.
    bool IsLoaded() const noexcept { return factory_ != nullptr && clearCache_ != nullptr; }
    /// Why the last Load failed (dlerror's text, or the system's message), or "".
    const std::string& Error() const noexcept { return error_; }
    /// The path given to the last Load.
    const std::string& Path() const noexcept { return path_; }

    /// Creates a component through ClassFactoryFunc; `hostArg` must be
    /// non-zero. E_UNEXPECTED when not loaded.
    CreateResult CreateComponent(std::uintptr_t hostArg = 1) const {
        CreateResult result;
        if (!factory_) {
            result.hr = E_UNEXPECTED;
            return result;
        }
        void* raw = nullptr;
        result.hr = factory_(hostArg, &IID_ITaggedText, &raw);
        if (Failed(result.hr))
            return result;
        if (!raw) {
            result.hr = E_POINTER;
            return result;
        }
        result.component = ComPtr<ITaggedText>::adopt(static_cast<ITaggedText*>(raw));
        return result;
    }
    /// Empties every live component's source-data cache (ClearXMLSrcDataCacheFunc);
    /// E_UNEXPECTED when not loaded.
    HRESULT ClearSourceDataCache() const { return clearCache_ ? clearCache_() : E_UNEXPECTED; }

    /// The raw ClassFactoryFunc export (null when not loaded).
    ClassFactoryFuncPtr FactoryFunction() const noexcept { return factory_; }
    /// The raw ClearXMLSrcDataCacheFunc export (null when not loaded).
    ClearXMLSrcDataCacheFuncPtr ClearCacheFunction() const noexcept { return clearCache_; }

private:
#ifdef _WIN32
    static void* OpenLibrary(const std::string& path) {
        const int units = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
        if (units <= 0)
            return nullptr;
        std::wstring widePath(static_cast<std::size_t>(units), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, &widePath[0], units);
        return reinterpret_cast<void*>(LoadLibraryW(widePath.c_str()));
    }
    static void* FindExport(void* handle, const char* name) {
        return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
    }
    static void CloseLibrary(void* handle) noexcept {
        FreeLibrary(static_cast<HMODULE>(handle));
    }
    static std::string LastLoadError(std::string fallback) {
        char* message = nullptr;
        const DWORD length = FormatMessageA(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, GetLastError(), 0, reinterpret_cast<char*>(&message), 0, nullptr);
        std::string text =
            length > 0 && message ? fallback + ": " + std::string(message, length) : fallback;
        LocalFree(message);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        return text;
    }
#else
    static void* OpenLibrary(const std::string& path) {
        dlerror(); // forget an earlier, unrelated error
        return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    static void* FindExport(void* handle, const char* name) {
        return dlsym(handle, name);
    }
    static void CloseLibrary(void* handle) noexcept {
        dlclose(handle);
    }
    static std::string LastLoadError(std::string fallback) {
        const char* message = dlerror();
        return message ? std::string(message) : fallback;
    }
#endif

    void* handle_ = nullptr;
    ClassFactoryFuncPtr factory_ = nullptr;
    ClearXMLSrcDataCacheFuncPtr clearCache_ = nullptr;
    std::string path_;
    std::string error_;
};

} // namespace tessmark

#include "TessmarkMerge.h"

#endif // TESSMARK_INTERFACES_TESSMARKHOST_H
