// Class registrations in the registry: which ProgID a class identifier has.
#ifndef TESSMARK_PLATFORM_CLASSREGISTRY_H
#define TESSMARK_PLATFORM_CLASSREGISTRY_H

#include "platform/Registry.h"
#include <tessmark/TessmarkTypes.h>

#include <string>

namespace platform {

#ifndef REGDB_E_CLASSNOTREG // the platform's headers define it on Windows
/// The class is not registered.
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
#endif

/// The registry's text form of a class identifier:
/// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal.
std::string FormatClassId(const GUID& clsid);

/// The default value of HKEY_CLASSES_ROOT\CLSID\{clsid}\ProgID in `registry`,
/// as UTF-16. REGDB_E_CLASSNOTREG when the key or its default value is
/// missing or the value is not a string; `progId` is then left empty.
HRESULT FindProgIDOfClass(const Registry& registry, const GUID& clsid, std::u16string& progId);

} // namespace platform

#endif // TESSMARK_PLATFORM_CLASSREGISTRY_H
