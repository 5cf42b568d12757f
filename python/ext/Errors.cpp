#include "Errors.h"

#include <pybind11/pybind11.h>

namespace tessmark::python {

void RaiseTessmarkError(HRESULT code, const std::string& message) {
    namespace py = pybind11;
    // Defined in Python (tessmark._errors), so that it pickles and is
    // subclassed like any other exception.
    const py::object errorType = py::module_::import("tessmark._errors").attr("TessmarkError");
    PyErr_SetObject(errorType.ptr(), errorType(code, message).ptr());
    throw py::error_already_set();
}

} // namespace tessmark::python
