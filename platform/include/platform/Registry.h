// The registry, read only: open a key, read a value's bytes, close. On Windows
// the system registry (RegOpenKeyExW, RegQueryValueExW); on POSIX systems a
// registry file that stands in for it, with the same roots, keys and values
// ("platform/RegistryFile.h"). Key and value names are narrow texts.
#ifndef TESSMARK_PLATFORM_REGISTRY_H
#define TESSMARK_PLATFORM_REGISTRY_H

#include "platform/RegistryTypes.h"

// What a registry and an open key hold on this platform.
#ifdef _WIN32
#include "platform/RegistryWin32.h"
#else
#include "platform/RegistryPosix.h"
#endif

#include <cstdint>
#include <utility>

namespace platform {

/// The registry keys are opened in. On POSIX systems it holds a registry
/// file's keys; the system registry needs nothing of the process's own.
class Registry : public RegistryContents {
public:
    Registry() = default;
    /// On POSIX systems, the registry a parsed file describes.
    Registry(RegistryContents contents) : RegistryContents(std::move(contents)) {}

    /// The current user's registry: the system registry on Windows, else the
    /// registry file at RegistryFile::UserFilePath().
    static Registry LoadUserFile();
};

/// An open key of a Registry, closed when the holder goes. The registry must
/// outlive the keys opened in it.
class RegistryKey {
public:
    RegistryKey() noexcept = default;
    ~RegistryKey() { Close(); }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    /// Opens `subKey` under `root` (closing the key held before); NotFound
    /// when it doesn't exist, InvalidParameter for a null `subKey`. On Windows
    /// other failures are the registry's own error codes.
    RegistryStatus Open(const Registry& registry, RegistryRoot root, const char* subKey,
                        RegistryAccess access);
    /// A temporary registry would be gone before its key.
    RegistryStatus Open(const Registry&& registry, RegistryRoot root, const char* subKey,
                        RegistryAccess access) = delete;

    /// Reads the value `valueName` (null or empty: the default value). `*size`
    /// announces the room at `data`; on Success it becomes the value's size and
    /// the bytes are copied. MoreData (nothing copied, `*size` the size needed)
    /// when the value is larger; a null `data` asks for the size alone.
    /// `type`, when not null, receives the value's type.
    RegistryStatus QueryValue(const char* valueName, void* data, std::uint32_t* size,
                              RegistryValueType* type = nullptr) const;

    void Close() noexcept;
    bool IsOpen() const noexcept { return openKey != nullptr; }

private:
    RegistryKeyHandle openKey = nullptr;
};

} // namespace platform

#endif // TESSMARK_PLATFORM_REGISTRY_H
