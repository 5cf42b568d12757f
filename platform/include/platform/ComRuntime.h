// The component runtime: per-thread initialisation and ProgID lookup.
#ifndef TESSMARK_PLATFORM_COMRUNTIME_H
#define TESSMARK_PLATFORM_COMRUNTIME_H

#include <tessmark/TessmarkTypes.h>

#include <string>

namespace platform {

/// Prepares the calling thread for the XML DOM service. The libxml2 adapter
/// needs no per-thread preparation, so this does nothing; always S_OK.
HRESULT InitializeApartment() noexcept;

/// The ProgID registered for `clsid`: the default value of
/// HKEY_CLASSES_ROOT\CLSID\{GUID}\ProgID in the registry file.
/// REGDB_E_CLASSNOTREG (0x80040154) when there is none.
HRESULT ProgIDFromCLSID(const GUID& clsid, std::u16string& progId);

} // namespace platform

#endif // TESSMARK_PLATFORM_COMRUNTIME_H
