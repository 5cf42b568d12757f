#include "ComRuntime.h"
#include "ClassRegistry.h"
#include "Registry.h"

#include <libxml/parser.h>
#include <mutex>

namespace platform {

HRESULT InitializeApartment() noexcept {
    // xmlInitParser is idempotent but not safe to race; run it once.
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
    return S_OK;
}

HRESULT ProgIDFromCLSID(const GUID& clsid, std::u16string& progId) {
    return FindProgIDOfClass(Registry::LoadUserFile(), clsid, progId);
}

} // namespace platform
