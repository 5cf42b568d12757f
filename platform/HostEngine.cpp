/*
 * Keeps one dlopen handle with a single owner: loading fills it, a move passes it on, and release
 * closes it. A null handle stands for no library, so lookup gives null and release does nothing.
 */
#include "platform/HostEngine.h"

#include <dlfcn.h>
#include <utility>

namespace platform {

HostEngine::HostEngine(const char* fileName) noexcept
    : handle_(fileName ? dlopen(fileName, RTLD_NOW) : nullptr) {}

HostEngine::~HostEngine() {
    release();
}

HostEngine::HostEngine(HostEngine&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

HostEngine& HostEngine::operator=(HostEngine&& other) noexcept {
    if (this != &other) {
        release();
        // The source is left null, so its destructor has nothing to close.
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

QGetAppCLSIDFunc HostEngine::GetAppCLSID() const noexcept {
    if (!handle_)
        return nullptr;
    return reinterpret_cast<QGetAppCLSIDFunc>(dlsym(handle_, kGetAppCLSIDName));
}

void HostEngine::release() noexcept {
    if (handle_)
        dlclose(std::exchange(handle_, nullptr));
}

} // namespace platform
