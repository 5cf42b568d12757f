// Reference counting and interface lookup shared by the module's objects.
#include "Tessmark.h"

namespace tessmark {

// The object begins as its own outer with a count of zero, so the first reference taken brings it
// to 1.
ObjectBase::ObjectBase() {
    SetOuter(Self());
}

ObjectBase::~ObjectBase() = default;

// Null makes the object stand alone. The count restarts at zero, so this belongs before any
// reference is handed out.
void ObjectBase::SetOuter(IUnknown* outerObject) {
    outer = outerObject ? outerObject : Self();
    refCount = 0;
}

// This and the next two work on the object's own count and interfaces, never the outer's, which
// lets an outer object hold this one through them.
HRESULT ObjectBase::QueryInterface(const GUID& riid, void** ppv) {
    return InternalQueryInterface(riid, ppv, nullptr);
}

RefCount ObjectBase::AddRef() {
    return static_cast<RefCount>(InternalAddRef(nullptr));
}

RefCount ObjectBase::Release() {
    return static_cast<RefCount>(InternalRelease(nullptr));
}

HRESULT ObjectBase::Initialize() {
    return S_OK;
}

void ObjectBase::OnFinalRelease() {}

IUnknown* ObjectBase::FindInterface(const GUID& riid) {
    return IsEqualGUID(riid, IID_IUnknown) ? Self() : nullptr;
}

IUnknown* ObjectBase::FindInterfaceFallback(const GUID&) {
    return nullptr;
}

std::int32_t ObjectBase::InternalAddRef(const char*) {
    return ++refCount;
}

std::int32_t ObjectBase::InternalRelease(const char*) {
    if (refCount == 1) {
        // The hook runs with the count still at 1, so a balanced AddRef and Release inside it goes
        // to 2 and back without starting a second deletion.
        OnFinalRelease();
        refCount = 0;
        delete this;
        return 0;
    }
    return --refCount;
}

HRESULT ObjectBase::InternalQueryInterface(const GUID& riid, void** ppv, const char* name) {
    if (!ppv)
        return E_INVALIDARG;
    if (IUnknown* found = FindInterface(riid)) {
        *ppv = found;
        // The object's own identity counts on itself; other interfaces count through their own
        // AddRef, which may lead to the outer object.
        if (found == Self())
            InternalAddRef(name);
        else
            found->AddRef();
        return S_OK;
    }
    // A fallback goes out as the hook returned it, with no reference added here.
    IUnknown* fallback = FindInterfaceFallback(riid);
    *ppv = fallback;
    return fallback ? S_OK : E_NOINTERFACE;
}

// With a separate outer, the reference lands there and the count returned is the outer's; the
// object's own count stays unchanged.
std::int32_t ObjectBase::OuterAddRef(const char* name) {
    if (outer && outer != Self())
        return static_cast<std::int32_t>(outer->AddRef());
    return InternalAddRef(name);
}

std::int32_t ObjectBase::OuterRelease(const char* name) {
    if (outer && outer != Self())
        return static_cast<std::int32_t>(outer->Release());
    return InternalRelease(name);
}

HRESULT ObjectBase::OuterQueryInterface(const GUID& riid, void** ppv, const char* name) {
    if (outer && outer != Self())
        return outer->QueryInterface(riid, ppv);
    return InternalQueryInterface(riid, ppv, name);
}

const char* ObjectBase::GetName() {
    return "UUnknown";
}

// Forwarding to the owner's outer makes every interface of an aggregate answer with the same
// identity and share one lifetime.
HRESULT TaggedTextInterfaceImp::QueryInterface(const GUID& riid, void** ppv) {
    return Owner().OuterQueryInterface(riid, ppv, kName);
}

RefCount TaggedTextInterfaceImp::AddRef() {
    return static_cast<RefCount>(Owner().OuterAddRef(kName));
}

RefCount TaggedTextInterfaceImp::Release() {
    return static_cast<RefCount>(Owner().OuterRelease(kName));
}

} // namespace tessmark
