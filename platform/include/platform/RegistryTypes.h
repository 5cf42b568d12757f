// The registry's vocabulary, shared by the registry file that stands in for it
// and the system registry on Windows: roots, value types, results, access.
#ifndef TESSMARK_PLATFORM_REGISTRYTYPES_H
#define TESSMARK_PLATFORM_REGISTRYTYPES_H

#include <cstdint>

namespace platform {

enum class RegistryRoot { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig };

/// A value's type, numbered as the registry numbers them. hex(N) gives any N.
enum class RegistryValueType : std::uint32_t {
    None = 0,
    String = 1,
    ExpandString = 2,
    Binary = 3,
    Dword = 4,
    MultiString = 7,
};

/// Results, numbered as the registry's error codes.
enum class RegistryStatus : std::int32_t {
    Success = 0,
    NotFound = 2,
    InvalidHandle = 6,
    InvalidParameter = 87,
    MoreData = 234,
};

/// The one kind of access a read-only registry grants.
enum class RegistryAccess { QueryValue };

} // namespace platform

#endif // TESSMARK_PLATFORM_REGISTRYTYPES_H
