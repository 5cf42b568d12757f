// The host engine library through LoadLibraryW and GetProcAddress.
#include "platform/HostEngine.h"
#include "platform/TextConversion.h"

#include <windows.h>

#include <string>
#include <utility>

namespace platform {

HostEngine::HostEngine(const char* fileName) noexcept {
    if (!fileName)
        return;
    try {
        const std::u16string name = FromNarrow(fileName);
        handle_ =
            reinterpret_cast<void*>(LoadLibraryW(reinterpret_cast<const wchar_t*>(name.c_str())));
    } catch (...) {
        handle_ = nullptr; // no memory for the name: not loaded
    }
}

HostEngine::~HostEngine() {
    release();
}

HostEngine::HostEngine(HostEngine&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

HostEngine& HostEngine::operator=(HostEngine&& other) noexcept {
    if (this != &other) {
        release();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

QGetAppCLSIDFunc HostEngine::GetAppCLSID() const noexcept {
    if (!handle_)
        return nullptr;
    return reinterpret_cast<QGetAppCLSIDFunc>(
        reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), kGetAppCLSIDName)));
}

void HostEngine::release() noexcept {
    if (handle_)
        FreeLibrary(static_cast<HMODULE>(handle_));
    handle_ = nullptr;
}

} // namespace platform
