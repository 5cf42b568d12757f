// The names of the global locale; a thread that set a locale of its own
// (uselocale) formats with that one, which setlocale does not name.
#include "platform/TimeLocale.h"

#include <clocale>
#include <locale.h>

namespace platform {

bool TimeLocaleNames(const char*& timeName, const char*& characterName) noexcept {
    if (uselocale(static_cast<locale_t>(0)) != LC_GLOBAL_LOCALE)
        return false;
    timeName = std::setlocale(LC_TIME, nullptr);
    characterName = std::setlocale(LC_CTYPE, nullptr);
    return timeName != nullptr && characterName != nullptr;
}

} // namespace platform
