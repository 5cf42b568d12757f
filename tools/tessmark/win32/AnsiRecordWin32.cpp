/*
 * Converts UTF-8 to the ANSI code page by way of UTF-16, which WideCharToMultiByte takes.
 */
#include "AnsiRecord.h"

#include <tessmark/TessmarkHost.h>

#include <windows.h>

#include <climits>

namespace tessmark::cli {

std::string ToAnsiCodePage(const std::string& utf8, bool& replaced) {
    replaced = false;
    // Besides needing no conversion, UTF-8 as the code page would make WideCharToMultiByte reject
    // the `usedDefault` pointer below.
    if (GetACP() == CP_UTF8 || utf8.empty())
        return utf8;
    const std::u16string wide = ToUtf16(utf8);
    if (wide.size() > static_cast<std::size_t>(INT_MAX))
        return utf8; // past what the module takes anyway: the size check refuses it
    const auto* units = reinterpret_cast<const wchar_t*>(wide.data());
    const int count = static_cast<int>(wide.size());
    BOOL usedDefault = FALSE;
    // With no output buffer the call only returns the size needed.
    const int size = WideCharToMultiByte(CP_ACP, 0, units, count, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_ACP, 0, units, count, narrow.data(), size, nullptr, &usedDefault);
    replaced = usedDefault != FALSE;
    return narrow;
}

} // namespace tessmark::cli
