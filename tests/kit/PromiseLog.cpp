/*
 * Keeps broken promises in order, then tells the handler, if set.
 */
#include "PromiseLog.h"

namespace testkit {

void PromiseLog::Check(bool kept, const char* what) {
    if (kept)
        return;
    broken_.emplace_back(what);
    if (handler_)
        handler_(what);
}

} // namespace testkit
