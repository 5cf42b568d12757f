// Raising the package's TessmarkError from C++.
#ifndef TESSMARK_PYTHON_ERRORS_H
#define TESSMARK_PYTHON_ERRORS_H

#include <tessmark/TessmarkTypes.h>

#include <string>

namespace tessmark::python {

/// Raises tessmark.TessmarkError(code, message) (throws error_already_set).
[[noreturn]] void RaiseTessmarkError(HRESULT code, const std::string& message);

} // namespace tessmark::python

#endif // TESSMARK_PYTHON_ERRORS_H
