// The calling conventions every implementation of the XML DOM adapter keeps:
// the test hook asked first, raising operations that throw ComError, and
// code-returning operations from which nothing escapes. Shared by the
// implementations only; the module sees XMLDom.h.
#ifndef TESSMARK_INTERFACES_XMLDOMCALLS_H
#define TESSMARK_INTERFACES_XMLDOMCALLS_H

#include "xmldom/XMLDom.h"

#include <tessmark/ComError.h>

#include <new>
#include <string>

namespace xmldom::detail {

/// The test hook's verdict for `operation`: a failure code, or S_OK.
HRESULT InjectedFault(const char* operation) noexcept;

/// A raising operation: the test hook first, then the work; a failed
/// allocation raises E_OUTOFMEMORY like any other DOM failure.
template <typename Work> auto Raising(const char* operation, Work&& work) {
    if (const HRESULT hr = InjectedFault(operation); hr < 0)
        throw ComError(hr, std::string("injected fault: ") + operation);
    try {
        return work();
    } catch (const std::bad_alloc&) {
        throw ComError(E_OUTOFMEMORY, "out of memory");
    }
}

/// A code-returning operation: the test hook first, then the work; a raised
/// ComError becomes its code, a failed allocation E_OUTOFMEMORY, anything
/// else E_UNEXPECTED.
template <typename Work> HRESULT Returning(const char* operation, Work&& work) noexcept {
    if (const HRESULT hr = InjectedFault(operation); hr < 0)
        return hr;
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

} // namespace xmldom::detail

#endif // TESSMARK_INTERFACES_XMLDOMCALLS_H
