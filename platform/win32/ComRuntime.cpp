// The component runtime: COM itself.
#include "platform/ComRuntime.h"

#include <objbase.h>

namespace platform {

HRESULT InitializeApartment() noexcept {
    // Single-threaded apartment, as the XML DOM's document class expects. A
    // thread that already joined an apartment keeps it (S_FALSE, or
    // RPC_E_CHANGED_MODE for a multithreaded one); it is never left.
    return CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

HRESULT ProgIDFromCLSID(const GUID& clsid, std::u16string& progId) {
    progId.clear();
    LPOLESTR text = nullptr;
    const HRESULT hr = ::ProgIDFromCLSID(clsid, &text);
    if (hr < 0)
        return hr;
    struct TaskMemory {
        LPOLESTR text;
        ~TaskMemory() { CoTaskMemFree(text); }
    } owner{text};
    if (text)
        progId.assign(reinterpret_cast<const char16_t*>(text));
    return hr;
}

} // namespace platform
