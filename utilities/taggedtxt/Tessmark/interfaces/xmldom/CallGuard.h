// The boundary between the module's inner code, which may raise, and the
// binary interface, which only carries result codes.
#ifndef TESSMARK_CALLGUARD_H
#define TESSMARK_CALLGUARD_H

#include <tessmark/ComError.h>
#include <tessmark/TessmarkTypes.h>

#include <new>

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

#endif // TESSMARK_CALLGUARD_H
