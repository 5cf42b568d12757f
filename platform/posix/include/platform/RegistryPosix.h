// What the registry's types hold on POSIX systems: a registry is a registry
// file's keys, an open key points at its values there. Included by
// "platform/Registry.h" only.
#ifndef TESSMARK_PLATFORM_REGISTRYPOSIX_H
#define TESSMARK_PLATFORM_REGISTRYPOSIX_H

#include "platform/RegistryFile.h"

namespace platform {

using RegistryContents = RegistryFile;
using RegistryKeyHandle = const RegistryKeyData*;

} // namespace platform

#endif // TESSMARK_PLATFORM_REGISTRYPOSIX_H
