// The system registry through RegOpenKeyExW and RegQueryValueExW.
#include "platform/Registry.h"
#include "platform/TextConversion.h"

#include <string>

namespace platform {
namespace {

HKEY RootKey(RegistryRoot root) noexcept {
    switch (root) {
    case RegistryRoot::ClassesRoot:
        return HKEY_CLASSES_ROOT;
    case RegistryRoot::CurrentUser:
        return HKEY_CURRENT_USER;
    case RegistryRoot::LocalMachine:
        return HKEY_LOCAL_MACHINE;
    case RegistryRoot::Users:
        return HKEY_USERS;
    case RegistryRoot::CurrentConfig:
        return HKEY_CURRENT_CONFIG;
    }
    // Reached only by a value outside the enumerators.
    return nullptr;
}

// The pointer is good only while `text` lives and is unchanged, so callers keep the string in a
// local.
const wchar_t* Wide(const std::u16string& text) noexcept {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

} // namespace

// There is no file to read here: RegistryKey::Open ignores its Registry argument and goes to the
// system's predefined roots.
Registry Registry::LoadUserFile() {
    return Registry();
}

RegistryStatus RegistryKey::Open(const Registry&, RegistryRoot root, const char* subKey,
                                 RegistryAccess) {
    // The old key is closed before anything can fail, so after a failed Open the object holds no
    // key.
    Close();
    if (!subKey)
        return RegistryStatus::InvalidParameter;
    const std::u16string path = FromNarrow(subKey);
    HKEY opened = nullptr;
    const LSTATUS status = RegOpenKeyExW(RootKey(root), Wide(path), 0, KEY_QUERY_VALUE, &opened);
    if (status != ERROR_SUCCESS)
        return static_cast<RegistryStatus>(status);
    openKey = opened;
    return RegistryStatus::Success;
}

RegistryStatus RegistryKey::QueryValue(const char* valueName, void* data, std::uint32_t* size,
                                       RegistryValueType* type) const {
    if (!openKey)
        return RegistryStatus::InvalidHandle;
    if (!size)
        return RegistryStatus::InvalidParameter;
    // A null and an empty name both end up as a null pointer below, which reads the key's default
    // value.
    const std::u16string name = valueName ? FromNarrow(valueName) : std::u16string();
    DWORD valueType = REG_NONE;
    // `room` goes in as the buffer's size in bytes and comes back as the data's size. With a null
    // `data` the call succeeds and reports the size needed.
    DWORD room = *size;
    const LSTATUS status = RegQueryValueExW(openKey, name.empty() ? nullptr : Wide(name), nullptr,
                                            &valueType, static_cast<BYTE*>(data), &room);
    // ERROR_MORE_DATA reports the size too, so the caller can retry with a larger buffer. After
    // other errors `*size` and `*type` keep their values.
    if (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
        *size = room;
        if (type)
            *type = static_cast<RegistryValueType>(valueType);
    }
    return static_cast<RegistryStatus>(status);
}

void RegistryKey::Close() noexcept {
    if (openKey)
        RegCloseKey(openKey);
    openKey = nullptr;
}

} // namespace platform
