// Reference counting and interface lookup for the module's COM-style objects,
// written once: an object lists the interfaces it implements, each with the
// identifier it answers to, and gets IUnknown's three operations.
#ifndef TESSMARK_OBJECTBASE_H
#define TESSMARK_OBJECTBASE_H

#include <tessmark/TessmarkTypes.h>

#include <atomic>

namespace tessmark {

/// One entry of an object's interface list: `Interface`, found by
/// QueryInterface under `iid`.
template <typename Interface, const GUID& iid> struct Implements : Interface {
    using InterfaceType = Interface;
    static constexpr const GUID& kInterfaceId = iid;
};

/// The object's own IUnknown, apart from those its interfaces begin with:
/// the pointer that stands for the object's identity.
struct PrimaryUnknown : IUnknown {
protected:
    ~PrimaryUnknown() = default;
};

/// IUnknown for `Object`, which derives from ObjectBase<Object, ...> and
/// implements each listed interface (an Implements<> entry). An object starts
/// with no reference; the last Release deletes it. The count is atomic, since
/// a host may hold and drop references on several threads.
template <typename Object, typename... Entries>
class ObjectBase : public PrimaryUnknown, public Entries... {
public:
    ObjectBase(const ObjectBase&) = delete;
    ObjectBase& operator=(const ObjectBase&) = delete;

    HRESULT TESSMARK_CALL QueryInterface(const GUID& riid, void** ppv) final {
        if (!ppv)
            return E_INVALIDARG;
        void* found = nullptr;
        if (IsEqualGUID(riid, IID_IUnknown))
            found = static_cast<IUnknown*>(static_cast<PrimaryUnknown*>(this));
        else
            (void)(Find<Entries>(riid, found) || ...);
        *ppv = found;
        if (!found)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    RefCount TESSMARK_CALL AddRef() final {
        return refCount.fetch_add(1, std::memory_order_relaxed) + 1;
    }
    RefCount TESSMARK_CALL Release() final {
        const RefCount left = refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete static_cast<Object*>(this);
        return left;
    }

protected:
    ObjectBase() = default;
    ~ObjectBase() = default;

private:
    template <typename Entry> bool Find(const GUID& riid, void*& found) noexcept {
        if (!IsEqualGUID(riid, Entry::kInterfaceId))
            return false;
        found = static_cast<typename Entry::InterfaceType*>(static_cast<Entry*>(this));
        return true;
    }

    std::atomic<RefCount> refCount{0};
};

} // namespace tessmark

#endif // TESSMARK_OBJECTBASE_H
