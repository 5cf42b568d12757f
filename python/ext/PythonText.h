// Python objects to the module's texts and back, with the TypeError a wrong
// argument type deserves.
#ifndef TESSMARK_PYTHON_PYTHONTEXT_H
#define TESSMARK_PYTHON_PYTHONTEXT_H

#include "Engine.h"

#include <pybind11/pybind11.h>

#include <optional>
#include <string>

namespace tessmark::python {

/// A Python str of UTF-16 units; a lone surrogate comes through as itself.
pybind11::str ToPython(const std::u16string& units);
/// A Python str of UTF-8 text.
pybind11::str FromUtf8(const std::string& text);

/// The UTF-16 units of a str argument named `name`; TypeError for anything else.
std::u16string TextFromPython(const pybind11::handle& object, const char* name);
/// As TextFromPython, for the mark-up argument.
std::u16string MarkupFromPython(const pybind11::handle& object, const char* name = "markup");
/// None, or a str style.
std::optional<std::u16string> StyleFromPython(const pybind11::handle& object);
/// None, or a str or os.PathLike document path.
std::optional<std::u16string> DocPathFromPython(const pybind11::handle& object);
/// A bool (True or False only).
bool CaptionFromPython(const pybind11::handle& object);

/// The streams of a `data` argument (or of a record, `what` says which):
/// None, or a mapping from str to a str or bytes document or a sequence of
/// them. Bytes are decoded as XML says.
Streams StreamsFromPython(const pybind11::handle& data, const char* what = "data");

} // namespace tessmark::python

#endif // TESSMARK_PYTHON_PYTHONTEXT_H
