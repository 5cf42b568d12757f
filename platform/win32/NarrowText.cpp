// The narrow code page is the ANSI code page (CP_ACP) on Windows.
#include "platform/TextConversion.h"

#include <windows.h>

#include <climits>
#include <new>

namespace platform {

// Converts in two calls: the first, without a buffer, returns the byte count, the second fills a
// string of that size. A failed count gives an empty string.
std::string ToNarrow(std::u16string_view text) {
    if (text.empty())
        return {};
    // The Windows call takes its lengths as int, so a longer text would be cut by the cast below.
    if (text.size() > static_cast<std::size_t>(INT_MAX))
        throw std::bad_alloc();
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int units = static_cast<int>(text.size());
    const int bytes = WideCharToMultiByte(CP_ACP, 0, wide, units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return {};
    std::string narrow(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, units, narrow.data(), bytes, nullptr, nullptr);
    return narrow;
}

std::u16string FromNarrow(std::string_view text) {
    if (text.empty())
        return {};
    if (text.size() > static_cast<std::size_t>(INT_MAX))
        throw std::bad_alloc();
    const int bytes = static_cast<int>(text.size());
    // The length is passed explicitly, so no terminating NUL is needed in `text` or counted in
    // `units`; the string adds its own.
    const int units = MultiByteToWideChar(CP_ACP, 0, text.data(), bytes, nullptr, 0);
    if (units <= 0)
        return {};
    std::u16string wide(static_cast<std::size_t>(units), u'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), bytes, reinterpret_cast<wchar_t*>(wide.data()),
                        units);
    return wide;
}

} // namespace platform
