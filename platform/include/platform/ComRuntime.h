// The component runtime: the apartment a call runs in, and ProgID lookup.
#ifndef TESSMARK_PLATFORM_COMRUNTIME_H
#define TESSMARK_PLATFORM_COMRUNTIME_H

#include <tessmark/TessmarkTypes.h>

#include <string>

namespace platform {

/// Holds the calling thread in a COM apartment for the scope's lifetime, so
/// that the XML DOM service can be used on a thread the host never joined to
/// one. On Windows a thread with no apartment joins a single-threaded one and
/// leaves it when the scope ends; a thread in an apartment already keeps it,
/// the host's own, unchanged (joined again and left as often, or, for the
/// multithreaded one, not joined at all). The libxml2 adapter needs nothing
/// of the thread, so elsewhere the scope does nothing.
class ApartmentScope {
public:
    ApartmentScope() noexcept;
    ~ApartmentScope();
    ApartmentScope(const ApartmentScope&) = delete;
    ApartmentScope& operator=(const ApartmentScope&) = delete;

private:
    /// True when the scope's end must leave the apartment (once); Windows only.
    [[maybe_unused]] bool joined = false;
};

/// The ProgID registered for `clsid`: the default value of
/// HKEY_CLASSES_ROOT\CLSID\{GUID}\ProgID in the registry file.
/// REGDB_E_CLASSNOTREG (0x80040154) when there is none.
HRESULT ProgIDFromCLSID(const GUID& clsid, std::u16string& progId);

} // namespace platform

#endif // TESSMARK_PLATFORM_COMRUNTIME_H
