/*
 * Converts Python arguments to the UTF-16 and UTF-8 strings the module works with, and its texts
 * back to Python str. A text argument is copied from the str's own storage by TextFromPython,
 * which the mark-up, style and path readers end in after their own checks. Stream data goes from
 * StreamsFromPython through AddStream, which splits a value into documents, to RecordFromPython,
 * which yields one UTF-8 record for each. An argument of an unaccepted type raises TypeError
 * through WrongType. The code calls the Python C API throughout, so the caller must hold the GIL.
 */
#include "PythonText.h"

#include "Errors.h"
#include "TextDecoding.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace py = pybind11;

namespace tessmark::python {
namespace {

std::string TypeName(const py::handle& object) {
    return py::str(py::type::of(object).attr("__name__"));
}

[[noreturn]] void WrongType(const std::string& what, const char* expected,
                            const py::handle& object) {
    throw py::type_error(what + " must be " + expected + ", not " + TypeName(object));
}

std::string Utf8Bytes(const py::handle& text) {
    // The string's own UTF-8 form where it has one (kept by the string).
    Py_ssize_t size = 0;
    // The buffer belongs to the str, so it is copied. The explicit size keeps embedded NULs, which
    // a plain C string copy would cut at.
    if (const char* utf8 = PyUnicode_AsUTF8AndSize(text.ptr(), &size))
        return std::string(utf8, static_cast<std::size_t>(size));
    // The failed call left a Python exception set. It has to go before the next C API call, which
    // would otherwise run with an error pending.
    PyErr_Clear();
    // A lone surrogate has none: surrogatepass hands it to the module as the
    // ill-formed sequence it is, which the module reads as U+FFFD.
    const py::object bytes = py::reinterpret_steal<py::object>(
        PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogatepass"));
    if (!bytes)
        throw py::error_already_set();
    return std::string(PyBytes_AS_STRING(bytes.ptr()),
                       static_cast<std::size_t>(PyBytes_GET_SIZE(bytes.ptr())));
}

// One document of a stream, as the UTF-8 record the module reads.
std::string RecordFromPython(const py::handle& document, const py::handle& key) {
    // A lambda, so that the stream name is encoded only when an error message needs it and not for
    // each document.
    const auto stream = [&] { return Utf8Bytes(key); };
    if (py::isinstance<py::str>(document))
        return Utf8Bytes(document);
    if (!PyBytes_Check(document.ptr()) && !PyByteArray_Check(document.ptr()))
        WrongType("a document of stream '" + stream() + "'", "str or bytes", document);
    // Still undecoded: the bytes may be in an encoding other than UTF-8, which the decoder below
    // works out.
    const std::string bytes = document.cast<std::string>();
    std::u16string text;
    std::vector<std::string> notes; // invalid UTF-8 becomes U+FFFD, as the module does
    std::string error;
    if (!cli::DecodeXmlText(bytes, text, notes, error))
        RaiseTessmarkError(E_INVALIDARG, "a document of stream '" + stream() + "': " + error);
    return ToUtf8(text);
}

} // namespace

py::str ToPython(const std::u16string& units) {
    // A fixed order also keeps a leading U+FEFF as text. With 0 the decoder would take it for a
    // byte order mark and drop it.
    int order = -1; // little-endian, the units as they are in memory here
    // The length is in bytes, two for each unit. A surrogate pair joins into one character, so
    // D835 DC9C becomes U+1D49C, while surrogatepass keeps a lone surrogate instead of raising.
    PyObject* text =
        PyUnicode_DecodeUTF16(reinterpret_cast<const char*>(units.data()),
                              static_cast<Py_ssize_t>(units.size() * 2), "surrogatepass", &order);
    if (!text)
        throw py::error_already_set();
    return py::reinterpret_steal<py::str>(text);
}

py::str FromUtf8(const std::string& text) {
    // With "replace", ill-formed bytes turn into U+FFFD rather than raising UnicodeDecodeError.
    PyObject* object =
        PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
    if (!object)
        throw py::error_already_set();
    return py::reinterpret_steal<py::str>(object);
}

std::u16string TextFromPython(const py::handle& object, const char* name) {
    if (!py::isinstance<py::str>(object))
        WrongType(name, "str", object);
    // Read in the string's own storage: one and two-byte strings widen or copy
    // as they are (a lone surrogate comes through as itself), four-byte ones
    // become surrogate pairs.
    PyObject* text = object.ptr();
    // Counted in code points. That equals the UTF-16 units for the one and two-byte kinds, but not
    // for the four-byte kind.
    const auto length = static_cast<std::size_t>(PyUnicode_GET_LENGTH(text));
    std::u16string units;
    switch (PyUnicode_KIND(text)) {
    case PyUnicode_1BYTE_KIND: {
        const Py_UCS1* data = PyUnicode_1BYTE_DATA(text);
        units.assign(data, data + length);
        break;
    }
    case PyUnicode_2BYTE_KIND: {
        const Py_UCS2* data = PyUnicode_2BYTE_DATA(text);
        units.assign(data, data + length);
        break;
    }
    default: {
        const Py_UCS4* data = PyUnicode_4BYTE_DATA(text);
        // The upper bound, two units for each code point, so the loop does not reallocate.
        units.reserve(length * 2);
        for (std::size_t i = 0; i < length; ++i) {
            const Py_UCS4 c = data[i];
            if (c < 0x10000) {
                units.push_back(static_cast<char16_t>(c));
            } else {
                // For U+1D49C the offset is 0xD49C: its upper bits give 0x35 and so D835, its low
                // ten bits give 0x9C and so DC9C.
                units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
                units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
            }
        }
    }
    }
    return units;
}

std::u16string MarkupFromPython(const py::handle& object, const char* name) {
    return TextFromPython(object, name);
}

// None and an empty string stay distinct: the first gives no value, the second an empty one.
std::optional<std::u16string> StyleFromPython(const py::handle& object) {
    if (object.is_none())
        return std::nullopt;
    return TextFromPython(object, "style");
}

std::optional<std::u16string> DocPathFromPython(const py::handle& object) {
    if (object.is_none())
        return std::nullopt;
    // Checked before os.fspath is called, so that the error names doc_path and the types accepted.
    if (!py::isinstance<py::str>(object) && !PyObject_HasAttrString(object.ptr(), "__fspath__"))
        WrongType("doc_path", "str, os.PathLike or None", object);
    const py::object path = py::module_::import("os").attr("fspath")(object);
    // An __fspath__ method may return bytes, which os.fspath passes on. Such a path is refused
    // here.
    if (!py::isinstance<py::str>(path))
        WrongType("doc_path", "a str path", path);
    return TextFromPython(path, "doc_path");
}

bool CaptionFromPython(const py::handle& object) {
    // Truthiness is not consulted, so 0, 1 and None are refused. True and False are singletons,
    // which makes the pointer comparison below enough.
    if (!PyBool_Check(object.ptr()))
        WrongType("caption", "bool", object);
    return object.ptr() == Py_True;
}

namespace {

// One stream of a data mapping: its documents, each one record.
void AddStream(Streams& streams, const py::handle& key, const py::handle& value) {
    if (!py::isinstance<py::str>(key))
        WrongType("a stream name", "str", key);
    // Looked up before the value is read, so a stream given as an empty sequence still has its
    // entry, with no records.
    std::vector<std::string>& records = streams[TextFromPython(key, "a stream name")];
    // These types are sequences too, so they must be caught first. Otherwise the str "ab" would
    // become the two records "a" and "b", and bytes would yield integers.
    if (py::isinstance<py::str>(value) || PyBytes_Check(value.ptr()) ||
        PyByteArray_Check(value.ptr())) {
        records.push_back(RecordFromPython(value, key));
        return;
    }
    // Sets and generators are not sequences and are refused here, as is a nested dict.
    if (!PySequence_Check(value.ptr()))
        WrongType("the documents of stream '" + Utf8Bytes(key) + "'",
                  "str, bytes or a sequence of them", value);
    for (const py::handle document : value.cast<py::sequence>())
        records.push_back(RecordFromPython(document, key));
}

} // namespace

Streams StreamsFromPython(const py::handle& data, const char* what) {
    Streams streams;
    if (data.is_none())
        return streams;
    // A dict or a subclass is walked through its stored entries, without calling items(). The key
    // and value pointers are borrowed, so nothing is released here.
    if (PyDict_Check(data.ptr())) {
        PyObject* key = nullptr;
        PyObject* value = nullptr;
        Py_ssize_t at = 0;
        while (PyDict_Next(data.ptr(), &at, &key, &value))
            AddStream(streams, key, value);
        return streams;
    }
    // Kept for the life of the process: never released after the interpreter ends.
    static const py::handle mappingType =
        py::object(py::module_::import("collections.abc").attr("Mapping")).release();
    if (!py::isinstance(data, mappingType))
        WrongType(what, "a mapping of stream names to documents", data);
    for (const py::handle item : data.attr("items")()) {
        const py::tuple pair = item.cast<py::tuple>();
        AddStream(streams, pair[0], pair[1]);
    }
    return streams;
}

} // namespace tessmark::python
