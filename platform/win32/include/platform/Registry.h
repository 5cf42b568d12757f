// The system registry, read only: open a key, read a value's bytes, close.
// The same calls as the registry file that stands in for it elsewhere, over
// RegOpenKeyExW and RegQueryValueExW. Key and value names are narrow texts in
// the ANSI code page.
#ifndef TESSMARK_PLATFORM_REGISTRY_H
#define TESSMARK_PLATFORM_REGISTRY_H

#include "platform/RegistryTypes.h"

#include <windows.h>

#include <cstdint>

namespace platform {

/// The process's view of the system registry; there is nothing to load.
class Registry {
public:
    /// The current user's registry (HKEY_CURRENT_USER and the other roots).
    static Registry LoadUserFile() noexcept { return Registry(); }
};

/// An open key, closed (RegCloseKey) when the holder goes.
class RegistryKey {
public:
    RegistryKey() noexcept = default;
    ~RegistryKey() { Close(); }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    /// Opens `subKey` under `root` (closing the key held before);
    /// InvalidParameter for a null `subKey`. Failures are the registry's own
    /// error codes, those without a name here included.
    RegistryStatus Open(const Registry& registry, RegistryRoot root, const char* subKey,
                        RegistryAccess access);

    /// Reads the value `valueName` (null or empty: the default value). `*size`
    /// announces the room at `data`; on Success it becomes the value's size.
    /// MoreData when the value is larger; a null `data` asks for the size alone.
    /// `type`, when not null, receives the value's type.
    RegistryStatus QueryValue(const char* valueName, void* data, std::uint32_t* size,
                              RegistryValueType* type = nullptr) const;

    void Close() noexcept;
    bool IsOpen() const noexcept { return openKey != nullptr; }

private:
    HKEY openKey = nullptr;
};

} // namespace platform

#endif // TESSMARK_PLATFORM_REGISTRY_H
