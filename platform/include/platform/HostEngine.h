// The host engine library (libqorbase.so): it tells which host application
// runs the module. It lies outside the module; only its one export is used.
#ifndef TESSMARK_PLATFORM_HOSTENGINE_H
#define TESSMARK_PLATFORM_HOSTENGINE_H

#include <tessmark/TessmarkTypes.h>

#include <utility>

namespace platform {

/// The library's export: fills `clsid` with the class identifier of the host
/// application; negative on failure.
extern "C" {
using QGetAppCLSIDFunc = HRESULT (*)(GUID* clsid);
}

/// A loaded copy of the host engine library, released (dlclose) when the
/// holder goes. Move-only.
class HostEngine {
public:
    /// The library's file name on this platform: libqorbase.so, found by
    /// dlopen's own search (a copy already loaded in the process, matched by
    /// its soname, LD_LIBRARY_PATH, the loader's cache, the system folders);
    /// on Windows qorbase.dll, found by LoadLibraryW's search (a copy already
    /// loaded, the application's folder, the system folders, PATH).
    static const char* const kLibraryName;
    static constexpr const char* kGetAppCLSIDName = "QGetAppCLSID";

    HostEngine() noexcept = default;
    /// Loads `fileName` with RTLD_NOW; check IsLoaded().
    explicit HostEngine(const char* fileName) noexcept;
    ~HostEngine() { release(); }
    HostEngine(HostEngine&& other) noexcept : library(std::exchange(other.library, nullptr)) {}
    HostEngine& operator=(HostEngine&& other) noexcept {
        if (this != &other) {
            release();
            library = std::exchange(other.library, nullptr);
        }
        return *this;
    }
    HostEngine(const HostEngine&) = delete;
    HostEngine& operator=(const HostEngine&) = delete;

    /// Loads the host engine library by its file name.
    static HostEngine Load() noexcept { return HostEngine(kLibraryName); }

    bool IsLoaded() const noexcept { return library != nullptr; }
    /// The QGetAppCLSID export; null when the library isn't loaded or lacks it.
    QGetAppCLSIDFunc GetAppCLSID() const noexcept;

private:
    /// Unloads the library (each platform's own call); the field is null after.
    void release() noexcept;

    void* library = nullptr;
};

} // namespace platform

#endif // TESSMARK_PLATFORM_HOSTENGINE_H
