#include "ComRuntime.h"

#include <libxml/parser.h>
#include <mutex>

namespace platform {

HRESULT InitializeApartment() noexcept {
    // xmlInitParser is idempotent but not safe to race; run it once.
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
    return S_OK;
}

} // namespace platform
