// What the registry's types hold on Windows: the process's view of the system
// registry holds nothing, an open key is its HKEY. Included by
// "platform/Registry.h" only.
#ifndef TESSMARK_PLATFORM_REGISTRYWIN32_H
#define TESSMARK_PLATFORM_REGISTRYWIN32_H

#include <windows.h>

namespace platform {

struct RegistryContents {};
using RegistryKeyHandle = HKEY;

} // namespace platform

#endif // TESSMARK_PLATFORM_REGISTRYWIN32_H
