// Class registrations in the system registry, read through COM.
#include "platform/ClassRegistry.h"
#include "platform/ComRuntime.h"
#include "platform/TextConversion.h"

#include <objbase.h>

namespace platform {

std::string FormatClassId(const GUID& clsid) {
    wchar_t text[40] = {};
    if (StringFromGUID2(clsid, text, static_cast<int>(std::size(text))) == 0)
        return {};
    return ToNarrow(reinterpret_cast<const char16_t*>(text));
}

HRESULT FindProgIDOfClass(const Registry&, const GUID& clsid, std::u16string& progId) {
    return ProgIDFromCLSID(clsid, progId);
}

} // namespace platform
