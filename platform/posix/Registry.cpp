// The registry on POSIX systems: the user's registry file, its keys opened
// and read the way the system registry's are.
#include "platform/Registry.h"

#include <cstring>

namespace platform {

Registry Registry::LoadUserFile() {
    // A missing or unreadable file gives a registry with just the empty roots, not an error.
    return RegistryFile::LoadFile(RegistryFile::UserFilePath());
}

RegistryStatus RegistryKey::Open(const Registry& registry, RegistryRoot root, const char* subKey,
                                 RegistryAccess) {
    // Closing first means a failed open leaves no key open, not the earlier one.
    Close();
    if (!subKey)
        return RegistryStatus::InvalidParameter;
    openKey = registry.FindKey(root, subKey);
    return openKey ? RegistryStatus::Success : RegistryStatus::NotFound;
}

RegistryStatus RegistryKey::QueryValue(const char* valueName, void* data, std::uint32_t* size,
                                       RegistryValueType* type) const {
    if (!openKey)
        return RegistryStatus::InvalidHandle;
    if (!size)
        return RegistryStatus::InvalidParameter;
    // ASCII capitals are folded before the lookup, so "ProgID" and "progid" find the same value.
    const auto found = openKey->values.find(FoldRegistryName(valueName ? valueName : ""));
    if (found == openKey->values.end())
        return RegistryStatus::NotFound;
    const RegistryValue& value = found->second;
    // Set before the size checks, so the type is also known after MoreData or a size-only query.
    if (type)
        *type = value.type;
    const std::size_t needed = value.data.size();
    if (!data) {
        *size = static_cast<std::uint32_t>(needed);
        return RegistryStatus::Success;
    }
    // With 10 bytes stored and *size at 4, nothing is copied and *size becomes 10, the room to
    // bring to the next call.
    if (needed > *size) {
        *size = static_cast<std::uint32_t>(needed);
        return RegistryStatus::MoreData;
    }
    if (needed)
        std::memcpy(data, value.data.data(), needed);
    *size = static_cast<std::uint32_t>(needed);
    return RegistryStatus::Success;
}

void RegistryKey::Close() noexcept {
    openKey = nullptr;
}

} // namespace platform
