// The test hook every implementation of the adapter asks before an operation.
#include "xmldom/XMLDomCalls.h"

#include <atomic>

namespace xmldom {
namespace {

std::atomic<FaultHook> faultHook{nullptr};

} // namespace

HRESULT detail::InjectedFault(const char* operation) noexcept {
    const FaultHook hook = faultHook.load(std::memory_order_relaxed);
    if (hook == nullptr) [[likely]]
        return S_OK;
    const HRESULT hr = hook(operation);
    return hr < 0 ? hr : S_OK;
}

void SetFaultHookForTesting(FaultHook hook) noexcept {
    faultHook.store(hook);
}

bool FaultHookIsSet() noexcept {
    return faultHook.load(std::memory_order_relaxed) != nullptr;
}

} // namespace xmldom
