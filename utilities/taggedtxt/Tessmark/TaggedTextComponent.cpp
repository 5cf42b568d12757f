// The tagged-text component: construction, destruction and the entry side of
// its ITaggedText operations, where each operation checks its arguments once.
#include "Tessmark.h"

#include "CallGuard.h"
#include "diagnostics/ErrorLog.h"
#include "platform/ComRuntime.h"
#include "platform/ModuleImage.h"

namespace tessmark {

using diagnostics::Report;

TaggedTextComponent::TaggedTextComponent() {
    // Captions come from the module's own string resources, found through the
    // module's loaded image; linked into another image, they stay empty.
    if (platform::FindOwnImage(platform::kModuleFileName)) {
        char16_t* const captions[] = {captionDocName,      captionDocPath,     captionLastModified,
                                      captionCreationDate, captionCurrentTime, captionCurrentDate};
        unsigned id = 2;
        for (char16_t* caption : captions)
            platform::LoadStringResource(id++, caption, kCaptionSize);
    }
}

TaggedTextComponent::~TaggedTextComponent() {
    {
        const platform::RecursiveLockGuard guard(RegistryLock());
        TheInstanceRegistry().Remove(this);
    }
    markupDoc.reset();
    // The plan and sourceCache go with the members, cache last.
}

HRESULT TaggedTextComponent::ClearSourceCache() {
    std::unique_lock running(callLock, std::try_to_lock);
    if (!running.owns_lock()) {
        // Another thread is inside a call; its next lookup clears.
        clearPending.store(true);
        return S_OK;
    }
    clearPending.store(false);
    return sourceCache.Clear();
}

HRESULT TaggedTextComponent::ClearSourceData(const char16_t* key) {
    if (!key)
        return ClearSourceCache();
    std::unique_lock running(callLock, std::try_to_lock);
    if (!running.owns_lock()) {
        clearPending.store(true); // more than asked, and never what is in use
        return S_OK;
    }
    return sourceCache.ClearStream(key);
}

void TaggedTextComponent::ApplyPendingClear() {
    if (clearPending.exchange(false))
        (void)sourceCache.Clear();
}

HRESULT TaggedTextComponent::ValidateMarkup(const char16_t* text, std::int32_t* result) {
    if (!text || !result)
        return Report(E_INVALIDARG);
    const platform::ApartmentScope apartment;
    const HRESULT hr = CallGuarded([&] { return CheckMarkup(text); });
    *result = 0;
    return hr;
}

HRESULT TaggedTextComponent::ResolveTaggedText(const char16_t* docPathArg, const char16_t* markup,
                                               std::int32_t mode, TextSink* sink) {
    const std::lock_guard running(callLock);
    if (docPathArg)
        docPath = docPathArg;
    if (!markup)
        return S_FALSE;
    const platform::ApartmentScope apartment;
    return CallGuarded([&] { return ResolveMarkup(markup, sink, mode == kCaptionMode); });
}

HRESULT TaggedTextComponent::SetSourceDataProvider(SourceDataProvider* providerArg) {
    if (!providerArg)
        return E_INVALIDARG;
    provider = providerArg;
    return S_OK;
}

} // namespace tessmark
