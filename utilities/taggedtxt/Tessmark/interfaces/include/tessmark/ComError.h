// The exception that carries a result code: inside the module, a failing XML
// DOM operation, a call through a null reference or an allocation failure of
// a wrapped string raises it, and the interface methods catch it at the
// boundary and return the code, so it never crosses the binary interface.
// In a host, ComPtr raises it (E_POINTER) for a call through an empty holder.
#ifndef TESSMARK_COMERROR_H
#define TESSMARK_COMERROR_H

#include "TessmarkTypes.h"

#include <exception>
#include <string>
#include <utility>

namespace tessmark {

class ComError : public std::exception {
public:
    explicit ComError(HRESULT code, std::string description = {})
        : code_(code), description_(std::move(description)) {}

    /// The result code the failure carries.
    HRESULT code() const noexcept { return code_; }
    /// The DOM's description of the failure (UTF-8), possibly empty.
    const std::string& description() const noexcept { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    HRESULT code_;
    std::string description_;
};

/// Raises ComError(hr) for a failure code; passes success codes through.
inline HRESULT ThrowIfFailed(HRESULT hr) {
    if (hr < 0)
        throw ComError(hr);
    return hr;
}

} // namespace tessmark

using tessmark::ComError;
using tessmark::ThrowIfFailed;

#endif // TESSMARK_COMERROR_H
