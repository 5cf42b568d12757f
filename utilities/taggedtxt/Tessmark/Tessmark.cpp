// The module's exports, its registry of live components, and what it does at
// load and unload.
#include "Tessmark.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace tessmark {
namespace {

// Constant-initialised: the registry is empty and usable before any static
// constructor of the module has run.
constinit InstanceRegistry instanceRegistry = {nullptr, 0, 0, 8, 0};
// Constant-initialised too, and never destroyed: the unload steps find it.
constinit platform::RecursiveLock registryLock;

void* (*registryAllocate)(std::size_t) = std::malloc;

// Unload: free the registry's storage. Components still alive are neither
// released nor destroyed; the host owns them.
struct RegistryUnload {
    ~RegistryUnload() {
        const platform::RecursiveLockGuard guard(registryLock);
        instanceRegistry.FreeStorage();
    }
} registryUnload;

} // namespace

InstanceRegistry& TheInstanceRegistry() noexcept {
    return instanceRegistry;
}

platform::RecursiveLock& RegistryLock() noexcept {
    return registryLock;
}

void SetRegistryAllocatorForTesting(void* (*allocate)(std::size_t)) noexcept {
    registryAllocate = allocate ? allocate : std::malloc;
}

std::int32_t RegistryGrowthStep(std::int32_t n) noexcept {
    if (n >= 5000)
        return 2500;
    if (n >= 2000)
        return 1000;
    if (n >= 500)
        return 500;
    if (n >= 200)
        return 100;
    if (n >= 100)
        return 50;
    if (n >= 25)
        return 25;
    return 8;
}

bool InstanceRegistry::Add(TaggedTextComponent* component) noexcept {
    const std::int32_t n = count;
    if (!items) {
        const std::int32_t newCapacity = growBy > n + 1 ? growBy : n + 1;
        auto* storage = static_cast<TaggedTextComponent**>(
            registryAllocate(sizeof(TaggedTextComponent*) * static_cast<std::size_t>(newCapacity)));
        if (!storage)
            return false;
        items = storage;
        capacity = newCapacity;
    } else if (n + 1 > capacity) {
        std::int32_t step = RegistryGrowthStep(n);
        if (step < growBy)
            step = growBy;
        const std::int32_t newCapacity = capacity + step > n + 1 ? capacity + step : n + 1;
        auto* storage = static_cast<TaggedTextComponent**>(
            registryAllocate(sizeof(TaggedTextComponent*) * static_cast<std::size_t>(newCapacity)));
        if (!storage)
            return false;
        std::memcpy(storage, items, sizeof(TaggedTextComponent*) * static_cast<std::size_t>(n));
        std::free(items);
        items = storage;
        capacity = newCapacity;
    }
    items[n] = component;
    component->registrySlot = n;
    count = n + 1;
    return true;
}

void InstanceRegistry::Remove(TaggedTextComponent* component) noexcept {
    if (!component)
        return;
    const std::int32_t slot = component->registrySlot;
    if (slot < 0 || slot >= count || items[slot] != component)
        return; // not registered, or the storage was freed at unload
    items[slot] = nullptr;
    component->registrySlot = -1;
    ++emptySlots;
    while (count > 0 && !items[count - 1]) {
        --count;
        --emptySlots;
    }
    if (emptySlots > count / 2)
        Compact();
}

void InstanceRegistry::Compact() noexcept {
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        if (TaggedTextComponent* component = items[i]) {
            component->registrySlot = kept;
            items[kept++] = component;
        }
    }
    count = kept;
    emptySlots = 0;
}

void InstanceRegistry::FreeStorage() noexcept {
    std::free(items);
    items = nullptr;
    capacity = 0;
    count = 0;
    emptySlots = 0;
}

} // namespace tessmark

using tessmark::TaggedTextComponent;

extern "C" TESSMARK_EXPORT HRESULT ClassFactoryFunc(std::uintptr_t hostArg, const GUID* riid,
                                                    void** ppv) {
    if (hostArg == 0)
        return E_INVALIDARG;
    if (!ppv)
        return E_INVALIDARG;
    *ppv = nullptr;
    if (!riid)
        return E_INVALIDARG;
    if (!IsEqualGUID(*riid, IID_ITaggedText))
        return E_NOINTERFACE;

    TaggedTextComponent* component = nullptr;
    try {
        component = new TaggedTextComponent();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    bool added = false;
    {
        const platform::RecursiveLockGuard guard(tessmark::RegistryLock());
        added = tessmark::TheInstanceRegistry().Add(component);
    }
    if (!added) {
        // Nothing half-made: the component never held a reference.
        delete component;
        return E_OUTOFMEMORY;
    }
    return component->QueryInterface(*riid, ppv);
}

extern "C" TESSMARK_EXPORT HRESULT ClearXMLSrcDataCacheFunc() {
    // Holding the registry lock keeps every listed component alive: its
    // destructor leaves the registry first. The clear itself never waits.
    const platform::RecursiveLockGuard guard(tessmark::RegistryLock());
    const tessmark::InstanceRegistry& registry = tessmark::TheInstanceRegistry();
    for (std::int32_t i = 0; i < registry.count; ++i) {
        if (TaggedTextComponent* component = registry.items[i])
            (void)component->ClearSourceCache();
    }
    return S_OK;
}
