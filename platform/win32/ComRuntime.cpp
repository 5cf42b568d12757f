// The component runtime: COM itself.
#include "platform/ComRuntime.h"

#include <objbase.h>

namespace platform {

ApartmentScope::ApartmentScope() noexcept {
    // A single-threaded apartment, as the XML DOM's document class expects.
    // S_OK: the thread had none and joins one. S_FALSE: it is in one already,
    // counted once more. Both are left once when the scope ends, which takes
    // the thread back to where it was. RPC_E_CHANGED_MODE: the thread is in
    // the multithreaded apartment, which serves as well and was not joined
    // again, so it is not left either. Any other failure joined nothing; the
    // DOM's own calls then report what the thread lacks.
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    joined = hr == S_OK || hr == S_FALSE;
}

ApartmentScope::~ApartmentScope() {
    if (joined)
        CoUninitialize();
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
