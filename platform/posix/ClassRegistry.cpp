/*
 * Builds the registry path of a class identifier and reads the ProgID from that key's default
 * value.
 */
#include "platform/ClassRegistry.h"
#include "platform/TextConversion.h"

#include <cstdio>
#include <string_view>

namespace platform {

std::string FormatClassId(const GUID& clsid) {
    // 32 hex digits, four hyphens and two braces make 38 characters; the last byte is for the NUL.
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(clsid.Data1), static_cast<unsigned>(clsid.Data2),
                  static_cast<unsigned>(clsid.Data3), clsid.Data4[0], clsid.Data4[1],
                  clsid.Data4[2], clsid.Data4[3], clsid.Data4[4], clsid.Data4[5], clsid.Data4[6],
                  clsid.Data4[7]);
    return text;
}

HRESULT FindProgIDOfClass(const Registry& registry, const GUID& clsid, std::u16string& progId) {
    progId.clear();
    const RegistryKeyData* key =
        registry.FindKey(RegistryRoot::ClassesRoot, "CLSID\\" + FormatClassId(clsid) + "\\ProgID");
    if (!key)
        return REGDB_E_CLASSNOTREG;
    // The empty name is the default value. A key known only through its sub-keys holds no values,
    // so it ends as not registered too.
    const auto value = key->values.find(std::string_view());
    if (value == key->values.end() || value->second.type != RegistryValueType::String)
        return REGDB_E_CLASSNOTREG;
    // The stored text ends with its NUL; the ProgID is what comes before it.
    const auto& bytes = value->second.data;
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // With no NUL, find gives npos and the whole text is kept.
    text = text.substr(0, text.find('\0'));
    progId = Utf8ToUtf16(text);
    return S_OK;
}

} // namespace platform
