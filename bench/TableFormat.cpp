/*
 * Turns times and sizes into short text by testing units from the largest down, with one snprintf
 * helper that cuts its result at 63 characters.
 */
#include "TableFormat.h"

#include <cstdio>

namespace bench {

namespace {
constexpr double kMegabyte = 1024.0 * 1024.0;
}

std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Time(double seconds) {
    if (seconds >= 1)
        return Format("%.2f s", seconds);
    if (seconds >= 1e-3)
        return Format("%.2f ms", seconds * 1e3);
    if (seconds >= 1e-6)
        return Format("%.2f µs", seconds * 1e6);
    return Format("%.0f ns", seconds * 1e9);
}

// Both signs are tested so that a shrinking size is scaled too: -2048 gives "-2.0 KB".
std::string Bytes(double bytes) {
    if (bytes >= kMegabyte || bytes <= -kMegabyte)
        return Format("%.1f MB", bytes / kMegabyte);
    if (bytes >= 1024 || bytes <= -1024)
        return Format("%.1f KB", bytes / 1024);
    return Format("%.0f B", bytes);
}

} // namespace bench
