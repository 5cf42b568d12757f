#include "ErrorLog.h"

// Placeholder until the registry-switched log lands: reports go nowhere.
void reportError(HRESULT, const char*, const char*, int) noexcept {}
