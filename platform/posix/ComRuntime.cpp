#include "platform/ComRuntime.h"
#include "platform/ClassRegistry.h"
#include "platform/Registry.h"

namespace platform {

// Threads need no preparation here; the XML DOM adapter starts libxml2
// itself before its first document.
ApartmentScope::ApartmentScope() noexcept = default;
ApartmentScope::~ApartmentScope() = default;

HRESULT ProgIDFromCLSID(const GUID& clsid, std::u16string& progId) {
    return FindProgIDOfClass(Registry::LoadUserFile(), clsid, progId);
}

} // namespace platform
