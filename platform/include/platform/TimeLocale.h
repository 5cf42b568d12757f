// The C runtime's locales that formatting a time depends on.
#ifndef TESSMARK_PLATFORM_TIMELOCALE_H
#define TESSMARK_PLATFORM_TIMELOCALE_H

namespace platform {

/// The names of the locales the calling thread formats times with: LC_TIME's
/// (the texts strftime writes) and LC_CTYPE's (how they read as wide text).
/// Equal names mean equal texts for the same time and format. False when the
/// thread's locales have no names to go by (on POSIX, a thread that uses a
/// locale of its own). The names stay valid until a locale is next set.
bool TimeLocaleNames(const char*& timeName, const char*& characterName) noexcept;

} // namespace platform

#endif // TESSMARK_PLATFORM_TIMELOCALE_H
