#include "platform/ModuleImage.h"

#include <cstring>
#include <dlfcn.h>
#include <iterator>
#include <string_view>

namespace platform {

const char* const kModuleFileName = "Tessmark.so";

namespace {

struct StringResource {
    unsigned id;
    std::u16string_view text;
};

// The module's string table; ids are those the component loads its captions by.
constexpr StringResource kStrings[] = {
    {2, u"Document Name"}, {3, u"Document Path"}, {4, u"Last Modified"},
    {5, u"Creation Date"}, {6, u"Current Time"},  {7, u"Current Date"},
};

} // namespace

bool FindOwnImage(const char* fileName) noexcept {
    Dl_info info{};
    // Any address inside this image identifies it; this function's will do.
    if (dladdr(reinterpret_cast<void*>(&FindOwnImage), &info) == 0 || !info.dli_fname)
        return false;
    const char* slash = std::strrchr(info.dli_fname, '/');
    const char* base = slash ? slash + 1 : info.dli_fname;
    return std::strcmp(base, fileName) == 0;
}

std::size_t LoadStringResource(unsigned id, char16_t* buffer, std::size_t capacity) noexcept {
    if (!buffer || capacity == 0)
        return 0;
    for (const StringResource& entry : kStrings) {
        if (entry.id != id)
            continue;
        std::size_t n = entry.text.size() < capacity - 1 ? entry.text.size() : capacity - 1;
        entry.text.copy(buffer, n);
        buffer[n] = u'\0';
        return n;
    }
    buffer[0] = u'\0';
    return 0;
}

} // namespace platform
