// The C runtime's names of the calling thread's locales: setlocale answers
// for the thread's own locale when the thread has one (_configthreadlocale).
#include "platform/TimeLocale.h"

#include <clocale>

namespace platform {

bool TimeLocaleNames(const char*& timeName, const char*& characterName) noexcept {
    timeName = std::setlocale(LC_TIME, nullptr);
    characterName = std::setlocale(LC_CTYPE, nullptr);
    return timeName != nullptr && characterName != nullptr;
}

} // namespace platform
