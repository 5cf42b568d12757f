// The tagged-text module: its registry of live components, the reference-
// counted object base, and the tagged-text component.
#ifndef TESSMARK_TESSMARK_H
#define TESSMARK_TESSMARK_H

#include "XMLStgItem.h"
#include "xmldom/XMLDom.h"

#include <tessmark/ComPtr.h>
#include <tessmark/ISourceDataCache.h>
#include <tessmark/ITaggedText.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace tessmark {

class TaggedTextComponent;

/// The module-wide list of live components, non-owning, in creation order.
/// Constant-initialised, so it is ready before any static constructor runs.
/// A removed component leaves a null slot, found through the slot number the
/// component keeps, so removal costs no search; the slots are compacted once
/// half of them are empty. Callers hold RegistryLock() around every use.
struct InstanceRegistry {
    TaggedTextComponent** items;
    std::int32_t count; // slots in use, empty ones included
    std::int32_t capacity;
    std::int32_t growBy;
    std::int32_t emptySlots;

    /// Appends a component; false (nothing changed) when storage can't grow.
    bool Add(TaggedTextComponent* component) noexcept;
    /// Removes the entry equal to `component`, keeping the others' order.
    void Remove(TaggedTextComponent* component) noexcept;
    /// Frees the storage (at unload); live components are not touched.
    void FreeStorage() noexcept;

private:
    void Compact() noexcept;
};

/// The one registry of the module.
InstanceRegistry& TheInstanceRegistry() noexcept;

/// The lock of the registry: creation, destruction and the clear export run
/// on whatever threads the host uses.
std::mutex& RegistryLock() noexcept;

/// Growth step of the registry's storage for a count `n` before an append.
std::int32_t RegistryGrowthStep(std::int32_t n) noexcept;

/// Tests only: the allocator the registry obtains storage from (null: malloc).
void SetRegistryAllocatorForTesting(void* (*allocate)(std::size_t)) noexcept;

/// Reference-counted object base with its own interface lookup and support
/// for a controlling outer object. Its first three operations make it the
/// object's primary IUnknown interface.
class ObjectBase : public IUnknown {
public:
    HRESULT TESSMARK_CALL QueryInterface(const GUID& riid, void** ppv) override;
    RefCount TESSMARK_CALL AddRef() override;
    RefCount TESSMARK_CALL Release() override;
    virtual ~ObjectBase();
    /// Called once, right after construction.
    virtual HRESULT Initialize();
    /// Called when the last reference goes, just before destruction.
    virtual void OnFinalRelease();
    /// The interface of this object answering `riid`, or null.
    virtual IUnknown* FindInterface(const GUID& riid);
    /// Second-chance lookup; adds no reference.
    virtual IUnknown* FindInterfaceFallback(const GUID& riid);
    virtual std::int32_t InternalAddRef(const char* name);
    virtual std::int32_t InternalRelease(const char* name);
    virtual HRESULT InternalQueryInterface(const GUID& riid, void** ppv, const char* name);
    virtual std::int32_t OuterAddRef(const char* name);
    virtual std::int32_t OuterRelease(const char* name);
    virtual HRESULT OuterQueryInterface(const GUID& riid, void** ppv, const char* name);
    virtual const char* GetName();

    /// Sets the controlling object (null: the object itself); count to 0.
    void SetOuter(IUnknown* outerObject);

    ObjectBase(const ObjectBase&) = delete;
    ObjectBase& operator=(const ObjectBase&) = delete;

protected:
    ObjectBase();
    IUnknown* Self() noexcept { return this; }

    IUnknown* outer = nullptr;
    std::int32_t refCount = 0;
};

/// The ITaggedText part of the component: its IUnknown operations go to the
/// component's outer-object forwarding under this interface's name.
class TaggedTextInterfaceImp : public ITaggedText {
public:
    static constexpr const char* kName = "Tessmark::IQTaggedTxtImp";

    HRESULT TESSMARK_CALL QueryInterface(const GUID& riid, void** ppv) final;
    RefCount TESSMARK_CALL AddRef() final;
    RefCount TESSMARK_CALL Release() final;

protected:
    ~TaggedTextInterfaceImp() = default;
    virtual ObjectBase& Owner() noexcept = 0;
};

/// The ISourceDataCache part of the component: its IUnknown operations are
/// those of the component's ITaggedText, so both count one object.
class SourceDataCacheInterfaceImp : public ISourceDataCache {
public:
    HRESULT TESSMARK_CALL QueryInterface(const GUID& riid, void** ppv) final {
        return TaggedText().QueryInterface(riid, ppv);
    }
    RefCount TESSMARK_CALL AddRef() final { return TaggedText().AddRef(); }
    RefCount TESSMARK_CALL Release() final { return TaggedText().Release(); }

protected:
    ~SourceDataCacheInterfaceImp() = default;
    virtual ITaggedText& TaggedText() noexcept = 0;
};

/// What lives for one resolution only, passed down the walk, the rendering
/// and the lookup: the host's sink, the mode, the document path the call
/// resolves against, and the body style set so far. A sink or provider that
/// calls back into the component starts a resolution of its own, so the
/// outer one goes on unchanged.
struct Resolution {
    /// The most code units one resolution writes (a paragraph counts as one):
    /// far above any real tagged text, it stops mark-up whose output grows
    /// with the square of its size, such as deeply nested unknown elements.
    static constexpr std::size_t kOutputLimit = std::size_t{1} << 24;

    /// Hands a run to the sink unless it would pass the output limit, which
    /// ends the walk with E_OUTOFMEMORY.
    HRESULT AppendText(const char16_t* text, const char16_t* style);
    /// Hands a paragraph break to the sink, within the output limit.
    HRESULT AppendParagraph(const char16_t* style);
    /// Counts `units` against the output limit; false once it is passed.
    bool Spend(std::size_t units) noexcept;

    TextSink& sink;
    bool captions;
    const char16_t* docPath;
    std::optional<std::u16string> bodyStyle;
    std::size_t written = 0;
    bool overLimit = false;
};

/// The tagged-text component the module hands out.
class TaggedTextComponent final : public ObjectBase,
                                  public TaggedTextInterfaceImp,
                                  public SourceDataCacheInterfaceImp {
public:
    /// The mode value that renders captions instead of values.
    static constexpr std::int32_t kCaptionMode = 1;
    /// Caption buffers hold up to 31 characters and a terminator.
    static constexpr std::size_t kCaptionSize = 32;

    TaggedTextComponent();
    ~TaggedTextComponent() override;

    HRESULT Initialize() override;
    IUnknown* FindInterface(const GUID& riid) override;

    // ITaggedText
    HRESULT TESSMARK_CALL ValidateMarkup(const char16_t* text, std::int32_t* result) override;
    HRESULT TESSMARK_CALL ResolveTaggedText(const char16_t* docPathArg, const char16_t* markup,
                                            std::int32_t mode, TextSink* sink) override;
    HRESULT TESSMARK_CALL SetSourceDataProvider(SourceDataProvider* providerArg) override;

    // ISourceDataCache
    HRESULT TESSMARK_CALL ClearSourceData(const char16_t* key) override;

    /// Empties the source-data cache, now when no call of the component is
    /// running on another thread, else at that call's next lookup, so that
    /// nothing in use is freed. A clear from a callback of the running call
    /// itself takes effect at once. Always S_OK.
    HRESULT ClearSourceCache();

    /// The component's slot in the instance registry (kept by the registry).
    std::int32_t registrySlot = -1;

    /// The source-data cache and the mark-up document, for the module's tests.
    const StorageCollection& SourceCache() const noexcept { return sourceCache; }
    const xmldom::XmlDocument* MarkupDocument() const noexcept { return markupDoc.get(); }

private:
    ObjectBase& Owner() noexcept override { return *this; }
    ITaggedText& TaggedText() noexcept override { return *this; }

    // Mark-up check, resolution and walk.
    HRESULT CreateMarkupDocument(bool setSelection);
    HRESULT CheckMarkup(const char16_t* text);
    HRESULT ResolveMarkup(const char16_t* markup, TextSink* sink, bool captions);
    HRESULT WalkNode(Resolution& call, const ComPtr<xmldom::XmlNode>& node);
    HRESULT RenderNode(Resolution& call, const ComPtr<xmldom::XmlNode>& node);

    // Data lookup and source-data fetch.
    HRESULT RenderDataLookup(Resolution& call, const ComPtr<xmldom::XmlNode>& node,
                             const char16_t* style);
    HRESULT LookupSourceText(Resolution& call, const char16_t* stream, const char16_t* select,
                             const char16_t* style);
    HRESULT FetchSourceData(const char16_t* path, const char16_t* key);
    /// Runs a clear that another thread asked for while a call was running.
    void ApplyPendingClear();

    SourceDataProvider* provider = nullptr;
    /// Held by the thread running a resolution; the clear export only tries it.
    std::recursive_mutex callLock;
    std::atomic<bool> clearPending{false};
    StorageCollection sourceCache;
    ComPtr<xmldom::XmlDocument> markupDoc;
    /// The mark-up text markupDoc holds the parse of, when a resolution
    /// parsed it: the same text again is walked without parsing it again.
    std::optional<std::u16string> markupDocText;
    std::u16string attrStream;
    std::u16string attrSelect;
    std::u16string attrAlt;
    std::u16string attrStyle;
    /// Borrowed from the host and kept for later calls that pass a null path.
    const char16_t* docPath = nullptr;
    char16_t captionDocName[kCaptionSize] = {};
    char16_t captionDocPath[kCaptionSize] = {};
    char16_t captionLastModified[kCaptionSize] = {};
    char16_t captionCreationDate[kCaptionSize] = {};
    char16_t captionCurrentTime[kCaptionSize] = {};
    char16_t captionCurrentDate[kCaptionSize] = {};
};

} // namespace tessmark

#endif // TESSMARK_TESSMARK_H
