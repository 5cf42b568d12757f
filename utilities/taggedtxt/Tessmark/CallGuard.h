// The module's error boundary: between code that may raise (the DOM adapter's
// raising operations and everything that calls them) and code that only
// carries result codes (the binary interface).
#ifndef TESSMARK_TESSMARK_CALLGUARD_H
#define TESSMARK_TESSMARK_CALLGUARD_H

#include <tessmark/ComError.h>
#include <tessmark/TessmarkTypes.h>

#include <new>

namespace tessmark {

/// Runs `work` and returns its result; a raised ComError ends the call with
/// the code it carries, an allocation failure with E_OUTOFMEMORY, anything
/// else with E_UNEXPECTED. No exception leaves.
template <typename Work> HRESULT CallGuarded(Work&& work) noexcept {
    try {
        return work();
    } catch (const ComError& error) {
        return error.code();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

} // namespace tessmark

#endif // TESSMARK_TESSMARK_CALLGUARD_H
