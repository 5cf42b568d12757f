// Fuzz input as a registry file's bytes: parsed, then read the ways the
// module reads it (a class's ProgID, the log's switch) and checked for what
// the format promises: every key's parents exist, the root always does, and
// a value reads back at the size it reports.
#include "FuzzHost.h"
#include "platform/ClassRegistry.h"
#include "platform/Registry.h"
#include "platform/RegistryFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace platform;

using fuzzhost::Expect;

namespace {

constexpr RegistryRoot kRoots[] = {RegistryRoot::ClassesRoot, RegistryRoot::CurrentUser,
                                   RegistryRoot::LocalMachine, RegistryRoot::Users,
                                   RegistryRoot::CurrentConfig};

// Reads the default value and a named one of `key` with room too small,
// exact and none.
void ReadValues(const RegistryKey& key, const char* name) {
    std::uint32_t size = 0;
    RegistryValueType type{};
    if (key.QueryValue(name, nullptr, &size, &type) != RegistryStatus::Success)
        return;
    std::vector<std::uint8_t> buffer(size + 1);
    std::uint32_t room = size;
    Expect(key.QueryValue(name, buffer.data(), &room) == RegistryStatus::Success && room == size,
           "a value reads at the size it reports");
    if (size > 0) {
        room = size - 1;
        Expect(key.QueryValue(name, buffer.data(), &room) == RegistryStatus::MoreData &&
                   room == size,
               "a value larger than the room is MoreData");
    }
}

// The path of every key line (what follows "[ROOT\" up to the closing "]"),
// as far as a plain split finds them; the parser decides which are keys.
std::vector<std::string_view> KeyLinePaths(std::string_view text) {
    std::vector<std::string_view> paths;
    for (std::size_t at = 0; at < text.size() && paths.size() < 64;) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (line.size() < 3 || line.front() != '[')
            continue;
        const std::size_t slash = line.find('\\');
        const std::size_t close = line.rfind(']');
        if (slash != std::string_view::npos && close != std::string_view::npos && close > slash)
            paths.push_back(line.substr(slash + 1, close - slash - 1));
    }
    return paths;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const Registry registry = RegistryFile::Parse(bytes);

    for (RegistryRoot root : kRoots)
        Expect(registry.FindKey(root, "") != nullptr, "every root exists");

    const GUID clsid{0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
    std::u16string progId;
    const HRESULT found = FindProgIDOfClass(registry, clsid, progId);
    Expect(found == S_OK || (found == REGDB_E_CLASSNOTREG && progId.empty()),
           "FindProgIDOfClass finds a ProgID or reports the class unregistered");

    for (std::string_view path : KeyLinePaths(bytes)) {
        for (RegistryRoot root : kRoots) {
            if (!registry.FindKey(root, path))
                continue;
            for (std::size_t slash = path.find('\\'); slash != std::string_view::npos;
                 slash = path.find('\\', slash + 1))
                Expect(registry.FindKey(root, path.substr(0, slash)) != nullptr,
                       "a key's parents exist");
            RegistryKey key;
            const std::string terminated(path);
            if (key.Open(registry, root, terminated.c_str(), RegistryAccess::QueryValue) ==
                RegistryStatus::Success) {
                ReadValues(key, nullptr);
                ReadValues(key, "Name");
            }
        }
    }
    return 0;
}
