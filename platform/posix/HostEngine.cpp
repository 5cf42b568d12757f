/*
 * Loads the library with dlopen, looks up its export by name and unloads it on release.
 */
#include "platform/HostEngine.h"

#include <dlfcn.h>
#include <utility>

namespace platform {

const char* const HostEngine::kLibraryName = "libqorbase.so";

HostEngine::HostEngine(const char* fileName) noexcept
    : library(fileName ? dlopen(fileName, RTLD_NOW) : nullptr) {}

QGetAppCLSIDFunc HostEngine::GetAppCLSID() const noexcept {
    if (!library)
        return nullptr;
    return reinterpret_cast<QGetAppCLSIDFunc>(dlsym(library, kGetAppCLSIDName));
}

void HostEngine::release() noexcept {
    // The field is already null when dlclose runs, so a repeated release does nothing.
    if (library)
        dlclose(std::exchange(library, nullptr));
}

} // namespace platform
