// A read-only registry held in a file in the `.reg` export format: what the
// registry is on POSIX systems, where it stands in for the system registry
// with the same roots, keys and values. Keys are opened and read through
// "platform/Registry.h".
//
// The file: a first line "Windows Registry Editor Version 5.00" or
// "REGEDIT4"; UTF-8 (with or without a byte-order mark) or UTF-16LE with its
// byte-order mark. Then, one a line:
//   [HKEY_CURRENT_USER\Software\Corvane]   a key (HKCU, HKCR, HKLM, HKU, HKCC too)
//   @="text"                               the key's default value, a string
//   "Name"=dword:00000001                  a named 4-byte value
//   "Name"=hex:01,02,\                     raw bytes; a trailing backslash
//     03                                   continues the list on the next line
//   "Name"=hex(7):...                      raw bytes of the given value type
//   ; comment
// Strings take the escapes \" and \\ and no others. A key line names its
// parent keys too, so they exist as well. A later value of the same name
// replaces an earlier one; a key named twice gathers both lists.
//
// Key and value names compare case-insensitively in ASCII; other bytes compare
// exactly. A line that doesn't parse is left out, and so are the values under a
// key line that doesn't (deletions, "[-...]" and "=-", included); a file without
// the header line is an empty registry.
#ifndef TESSMARK_PLATFORM_REGISTRYFILE_H
#define TESSMARK_PLATFORM_REGISTRYFILE_H

#include "platform/RegistryTypes.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

struct RegistryValue {
    RegistryValueType type = RegistryValueType::None;
    /// As a read returns them. A string is its UTF-8 text and a NUL; a DWORD
    /// its 4 bytes, least significant first.
    std::vector<std::uint8_t> data;
};

/// One key's values by folded name; the default value's name is empty.
struct RegistryKeyData {
    std::map<std::string, RegistryValue, std::less<>> values;
};

class RegistryFile {
public:
    /// An empty registry: only the roots exist.
    RegistryFile();

    /// The registry a file's bytes describe.
    static RegistryFile Parse(std::string_view fileContent);
    /// The registry in the file at `path`; empty when the file is missing,
    /// unreadable, not a regular file, or larger than 16 MiB.
    static RegistryFile LoadFile(const std::string& path);
    /// The user's registry file: $TESSMARK_REGISTRY_FILE if set and not empty,
    /// else ${XDG_CONFIG_HOME:-$HOME/.config}/Corvane/user.reg; empty when
    /// neither XDG_CONFIG_HOME nor HOME is set.
    static std::string UserFilePath();
    /// LoadFile(UserFilePath()).
    static RegistryFile LoadUserFile();

    /// The key at `subKey` (backslash-separated) under `root`; null when
    /// absent. An empty `subKey` is the root itself, which always exists.
    const RegistryKeyData* FindKey(RegistryRoot root, std::string_view subKey) const;

    /// Adds the key and its parents (if new); returns the key's values.
    RegistryKeyData& AddKey(RegistryRoot root, std::string_view subKey);

private:
    using KeyName = std::pair<RegistryRoot, std::string>; // the path folded
    /// The keys added, each path held once: a parent that was never added
    /// itself exists as a prefix of a path here, so a long path costs its
    /// own length and not that of every parent's path as well.
    std::map<KeyName, RegistryKeyData> keys;
};

/// ASCII case folding, as names are compared.
std::string FoldRegistryName(std::string_view name);

} // namespace platform

#endif // TESSMARK_PLATFORM_REGISTRYFILE_H
