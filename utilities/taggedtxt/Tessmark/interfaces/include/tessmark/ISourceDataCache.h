// An extension of the tagged-text component: its own source-data cache,
// emptied without touching any other component's.
//
// A host reaches it with QueryInterface(IID_ISourceDataCache) on a
// component's ITaggedText; a module that lacks it answers E_NOINTERFACE.
// ClearXMLSrcDataCacheFunc empties the cache of every component in the
// process; a host running several components (one per thread, say) uses this
// interface instead, so that the streams one component shares across many
// resolutions stay parsed while another component's are dropped.
#ifndef TESSMARK_ISOURCEDATACACHE_H
#define TESSMARK_ISOURCEDATACACHE_H

#include "TessmarkTypes.h"

namespace tessmark {

/// {4B9C1DEF-DB94-44E2-AE68-2494E93C2A51}
inline constexpr GUID IID_ISourceDataCache = {
    0x4B9C1DEFu, 0xDB94u, 0x44E2u, {0xAE, 0x68, 0x24, 0x94, 0xE9, 0x3C, 0x2A, 0x51}};

/// The source-data cache of one component.
class ISourceDataCache : public IUnknown {
public:
    /// Forgets the cached documents of stream `key` (null: of every stream),
    /// so that the next lookup in it asks the provider again. When a call of
    /// the component is running on another thread, the whole cache is emptied
    /// at that call's next lookup instead, so that nothing in use is freed; a
    /// clear from a callback of the running call takes effect at once.
    /// Always S_OK.
    virtual HRESULT TESSMARK_CALL ClearSourceData(const char16_t* key) = 0;

protected:
    ~ISourceDataCache() = default;
};

} // namespace tessmark

using tessmark::IID_ISourceDataCache;
using tessmark::ISourceDataCache;

#endif // TESSMARK_ISOURCEDATACACHE_H
