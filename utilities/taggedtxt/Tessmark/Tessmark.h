// The tagged-text module: its registry of live components and the tagged-text
// component.
#ifndef TESSMARK_TESSMARK_H
#define TESSMARK_TESSMARK_H

#include "FieldFormat.h"
#include "MarkupPlan.h"
#include "ObjectBase.h"
#include "XMLStgItem.h"
#include "platform/RecursiveLock.h"
#include "xmldom/XMLDom.h"

#include <tessmark/ComPtr.h>
#include <tessmark/ISourceDataCache.h>
#include <tessmark/ITaggedText.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace tessmark {

class TaggedTextComponent;
struct FieldRendering;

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
platform::RecursiveLock& RegistryLock() noexcept;

/// Growth step of the registry's storage for a count `n` before an append.
std::int32_t RegistryGrowthStep(std::int32_t n) noexcept;

/// Tests only: the allocator the registry obtains storage from (null: malloc).
void SetRegistryAllocatorForTesting(void* (*allocate)(std::size_t)) noexcept;

/// What lives for one resolution only, passed to every step of the plan, the
/// rendering and the lookup: the host's sink, the mode, the document path the
/// call resolves against, the body style set so far and the call's times. A sink or provider that
/// calls back into the component starts a resolution of its own, so the
/// outer one goes on unchanged.
struct Resolution {
    /// The most code units one resolution writes (a paragraph counts as one):
    /// far above any real tagged text, it stops mark-up whose output grows
    /// with the square of its size, such as deeply nested unknown elements.
    static constexpr std::size_t kOutputLimit = kMaxResolutionOutput;

    /// Hands a run to the sink unless it would pass the output limit, which
    /// ends the walk with E_OUTOFMEMORY.
    HRESULT AppendText(const char16_t* text, const char16_t* style);
    /// As AppendText, for a text whose length is known.
    HRESULT AppendText(const std::u16string& text, const char16_t* style);
    /// Hands a paragraph break to the sink, within the output limit.
    HRESULT AppendParagraph(const char16_t* style);
    /// Counts `units` against the output limit; false once it is passed.
    bool Spend(std::size_t units) noexcept;
    /// Ends the walk as the output limit does, for a data lookup that found
    /// the XPath work budget spent.
    void StopForXPathWork() noexcept { overLimit = true; }

    TextSink& sink;
    bool captions;
    const char16_t* docPath;
    std::optional<std::u16string> bodyStyle;
    /// Room for one node's text at a time, reused across the call.
    std::u16string text;
    /// The clock and the document's file times, each read once per call.
    FieldTimes times;
    std::size_t written = 0;
    /// Past the output limit or the XPath work budget: the walk stops.
    bool overLimit = false;
    /// The XPath work the call's lookups may still do, over all of them and
    /// every document of their streams.
    xmldom::XPathBudget xpathWork{kMaxResolutionXPathWork};
};

/// The tagged-text component the module hands out.
class TaggedTextComponent final
    : public ObjectBase<TaggedTextComponent, Implements<ITaggedText, IID_ITaggedText>,
                        Implements<ISourceDataCache, IID_ISourceDataCache>> {
public:
    /// The mode value that renders captions instead of values.
    static constexpr std::int32_t kCaptionMode = 1;
    /// Caption buffers hold up to 31 characters and a terminator.
    static constexpr std::size_t kCaptionSize = 32;

    TaggedTextComponent();
    ~TaggedTextComponent();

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
    friend struct FieldRendering; // the field elements' renderers (RenderNode.cpp)

    // Mark-up check, resolution, compilation and the plan's steps.
    HRESULT CreateMarkupDocument(bool setSelection);
    HRESULT CheckMarkup(const char16_t* text);
    HRESULT ResolveMarkup(const char16_t* markup, TextSink* sink, bool captions);
    /// Runs a kept plan; the result is its root step's.
    HRESULT RunPlan(Resolution& call, const MarkupPlan& plan);
    /// Compiles the parsed mark-up while rendering it; keeps the plan when
    /// the whole of it compiled from reads that all succeeded.
    HRESULT CompileAndRun(Resolution& call, const std::u16string& markup);
    /// Runs one step; a step that could not be rendered is written as its
    /// name, and when even that fails its descendants are passed over
    /// (`descend` cleared). The step's own result.
    HRESULT RunStep(Resolution& call, const PlanStep& step, bool& descend);
    HRESULT RenderStep(Resolution& call, const PlanStep& step);

    // Data lookup and source-data fetch.
    HRESULT RenderDataLookup(Resolution& call, const PlanLookup& lookup, const char16_t* style);
    HRESULT LookupSourceText(Resolution& call, const char16_t* stream, const char16_t* select,
                             const char16_t* style);
    // LookupSourceText's three steps: find the next document, select in it,
    // write what was selected.
    struct SourceSearch {
        std::uint32_t start = 0;
        bool mayFetch = true; // only the first search of a call asks the provider
    };
    /// What an expression selected in one document: the item's memo, or a
    /// fresh selection collected in full before anything is written (a
    /// callback may clear the cache), with the hold on its tree and, when a
    /// text could not be kept or read, where writing goes on from the list.
    struct SourceSelection {
        std::shared_ptr<const Selection> known;
        xmldom::XmlTree tree;
        xmldom::XmlNodeList list;
        Selection fresh;
        std::int32_t length = 0;
        std::int32_t resumeAt = -1; // the first node left uncollected, or -1
        HRESULT failure = S_OK;     // what ended the collection early
    };
    HRESULT FindSourceDocument(const char16_t* stream, SourceSearch& search, StorageItem*& item);
    HRESULT SelectSourceTexts(StorageItem& item, std::u16string_view expression,
                              xmldom::XPathBudget& budget, SourceSelection& out);
    HRESULT WriteSourceTexts(Resolution& call, StorageItem& item, std::u16string_view expression,
                             SourceSelection& selected, const char16_t* style, bool& found);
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
    /// parsed it: the same text again is compiled without parsing it again.
    std::optional<std::u16string> markupDocText;
    /// The plan of the mark-up last resolved, when it was kept: the same text
    /// again runs the plan, without the document.
    std::shared_ptr<const MarkupPlan> markupPlan;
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
