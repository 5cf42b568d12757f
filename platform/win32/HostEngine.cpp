// The host engine library through LoadLibraryW and GetProcAddress.
#include "platform/HostEngine.h"
#include "platform/TextConversion.h"

#include <windows.h>

#include <string>
#include <utility>

namespace platform {

const char* const HostEngine::kLibraryName = "qorbase.dll";

HostEngine::HostEngine(const char* fileName) noexcept {
    if (!fileName)
        return;
    try {
        const std::u16string name = FromNarrow(fileName);
        library =
            reinterpret_cast<void*>(LoadLibraryW(reinterpret_cast<const wchar_t*>(name.c_str())));
    } catch (...) {
        library = nullptr; // no memory for the name: not loaded
    }
}

// Null when the library is not loaded or does not export the name. The pointer may be called only
// while the library stays loaded, so not after release().
QGetAppCLSIDFunc HostEngine::GetAppCLSID() const noexcept {
    if (!library)
        return nullptr;
    return reinterpret_cast<QGetAppCLSIDFunc>(
        reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), kGetAppCLSIDName)));
}

// Clearing the handle makes a second call do nothing, so each successful load is freed once, and
// GetAppCLSID returns null from then on.
void HostEngine::release() noexcept {
    if (library)
        FreeLibrary(static_cast<HMODULE>(library));
    library = nullptr;
}

} // namespace platform
