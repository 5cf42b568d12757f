// tessmark._tessmark: the Python face of the host kit. A render collects the
// sink's calls in C++ with the interpreter released, and crosses into Python
// once, when the caller looks at the document.
#include "Engine.h"
#include "Errors.h"
#include "MergeRun.h"
#include "PythonText.h"

#include <pybind11/pybind11.h>

#include <chrono>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

namespace py = pybind11;

namespace tessmark::python {
namespace {

// The failure of a module call, told in Python.
[[noreturn]] void RaiseFailure(const char* what, HRESULT hr) {
    RaiseTessmarkError(hr, std::string(what));
}

// Keeps no style (None) apart from an empty style name (an empty str). Both branches are made
// py::object because the conditional needs one common type.
py::object StyleObject(const std::optional<std::u16string>& style) {
    return style ? py::object(ToPython(*style)) : py::object(py::none());
}

// Whatever is not a Text call becomes a Paragraph, which relies on MakeDocument having dropped the
// Begin calls. A Text call that carries no text becomes an empty run.
py::object CallObject(const SinkCall& call) {
    if (call.kind == SinkCall::Kind::Text)
        return py::cast(Text{call.text.value_or(std::u16string()), call.style});
    return py::cast(Paragraph{call.style});
}

// The reverse of CallObject, used when Python builds or unpickles a Document. Strings are copied
// out, so the result does not depend on the Python object's life.
SinkCall CallFromObject(const py::handle& object) {
    SinkCall call;
    if (py::isinstance<Text>(object)) {
        const Text& text = object.cast<const Text&>();
        call.kind = SinkCall::Kind::Text;
        call.text = text.text;
        call.style = text.style;
    } else if (py::isinstance<Paragraph>(object)) {
        call.kind = SinkCall::Kind::Paragraph;
        call.style = object.cast<const Paragraph&>().style;
    } else {
        throw py::type_error("a Document's calls are tessmark.Text and tessmark.Paragraph, not " +
                             std::string(py::str(py::type::of(object).attr("__name__"))));
    }
    return call;
}

// Takes the iterable in one pass, so a generator works. The first element of another type throws,
// and the document built so far is dropped with it.
Document DocumentFromCalls(const py::iterable& calls) {
    Document document;
    for (const py::handle call : calls)
        document.calls.push_back(CallFromObject(call));
    return document;
}

py::list CallList(const Document& document) {
    // The list is made at its full length with empty slots, so the loop must fill each one before
    // Python sees the list.
    py::list calls(document.calls.size());
    for (std::size_t i = 0; i < document.calls.size(); ++i)
        calls[i] = CallObject(document.calls[i]);
    return calls;
}

// Python's own repr does the quoting and escaping, so quotes and line breaks in a text come out as
// they would for a plain str.
std::string QuotedRepr(const py::handle& object) {
    return std::string(py::repr(object));
}

std::string StyleRepr(const std::optional<std::u16string>& style) {
    return QuotedRepr(StyleObject(style));
}

// A run "Hi" without a style reads Text('Hi', style=None), which can be typed back as a
// constructor call.
std::string TextRepr(const Text& text) {
    return "Text(" + QuotedRepr(ToPython(text.text)) + ", style=" + StyleRepr(text.style) + ")";
}

std::string ParagraphRepr(const Paragraph& paragraph) {
    return "Paragraph(style=" + StyleRepr(paragraph.style) + ")";
}

// The first calls in full, then how many more: a document can be long.
std::string DocumentRepr(const Document& document) {
    // With six calls the loop writes four and the tail adds ", ... 2 more" before the closing
    // "])". With four or fewer there is no tail.
    constexpr std::size_t kShown = 4;
    std::string out = "Document([";
    for (std::size_t i = 0; i < document.calls.size() && i < kShown; ++i) {
        const SinkCall& call = document.calls[i];
        out += i ? ", " : "";
        out += call.kind == SinkCall::Kind::Text
                   ? TextRepr(Text{call.text.value_or(std::u16string()), call.style})
                   : ParagraphRepr(Paragraph{call.style});
    }
    if (document.calls.size() > kShown)
        out += ", ... " + std::to_string(document.calls.size() - kShown) + " more";
    return out + "])";
}

// Needs the interpreter lock, since it reads Python objects. What it returns holds C++ values
// alone, with both stream pointers still null: the caller sets them.
RenderRequest MakeRequest(const py::handle& markup, const py::handle& docPath,
                          const py::handle& caption) {
    RenderRequest request;
    request.markup = MarkupFromPython(markup);
    request.docPath = DocPathFromPython(docPath);
    request.caption = CaptionFromPython(caption);
    return request;
}

Document RenderDocument(const py::object& markup, const py::object& data, const py::object& docPath,
                        const py::object& caption) {
    RenderRequest request = MakeRequest(markup, docPath, caption);
    const Streams streams = StreamsFromPython(data);
    // The request only borrows the streams, so they must stay in scope until Render has returned.
    request.own = &streams;
    RenderOutcome outcome;
    {
        // From here to the end of the block no Python object may be touched. The outcome is
        // declared outside so that it is still there once the lock is back, which raising an error
        // needs.
        py::gil_scoped_release released;
        outcome = Render(request);
    }
    if (Failed(outcome.hr))
        RaiseFailure("the resolution failed", outcome.hr);
    // Tested after hr: a resolution that failed may not have begun output either, and its own code
    // tells more than S_FALSE.
    if (!outcome.began)
        RaiseTessmarkError(S_FALSE, "the mark-up is not tagged text: it is not well-formed XML");
    // A member of a local is not moved implicitly; without std::move the whole list of calls would
    // be copied.
    return std::move(outcome.document);
}

// The same resolution `count` times from C++, for the benchmark that tells
// what crossing into Python adds to a render. Seconds per resolution.
double TimeRender(const py::object& markup, const py::object& data, const py::object& docPath,
                  const py::object& caption, std::size_t count) {
    RenderRequest request = MakeRequest(markup, docPath, caption);
    // Arguments are converted before the clock starts, so their cost stays out of the figure.
    const Streams streams = StreamsFromPython(data);
    request.own = &streams;
    // Held released until the function returns, so nothing below may use Python.
    py::gil_scoped_release released;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < count; ++i)
        if (Failed(Render(request).hr))
            break;
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // A count of 0 gives 0.0 rather than a division by zero; 2 seconds for 1000 runs give 0.002.
    return count ? elapsed.count() / static_cast<double>(count) : 0.0;
}

bool CheckText(const py::object& text) {
    const std::u16string units = MarkupFromPython(text, "text");
    HRESULT hr = S_OK;
    {
        py::gil_scoped_release released;
        hr = Check(units);
    }
    if (Failed(hr))
        RaiseFailure("the check failed", hr);
    // S_FALSE is a success code, so it passes the Failed test above and becomes False here instead
    // of raising.
    return hr == S_OK;
}

// Packs each shared stream's documents into one blob for MergeOptions. Runs under the interpreter
// lock, before the merge has any thread.
std::map<std::u16string, std::string> SharedBlobs(const py::object& data) {
    std::map<std::u16string, std::string> blobs;
    for (const auto& [stream, documents] : StreamsFromPython(data)) {
        // Adds up the size before anything is built: documents of 10 and 20 bytes count as 15 + 25
        // = 40. A total equal to kMaxBlobSize is still accepted.
        std::size_t total = 0;
        for (const std::string& document : documents)
            total += 4 + document.size() + 1;
        if (total > kMaxBlobSize)
            RaiseTessmarkError(E_INVALIDARG, "stream '" + ToUtf8(stream) +
                                                 "': its documents are larger than the module "
                                                 "can take");
        blobs.emplace(stream, BuildBlob(documents));
    }
    return blobs;
}

// None becomes 0, which MergeRun also reads as the hardware's thread count when it sizes its
// queue. A caller's own 0 is refused below, so None is the one way to ask for that.
unsigned ThreadsFromPython(const py::object& threads) {
    if (threads.is_none())
        return 0; // every core
    // bool is a subclass of int in Python, so without the first test True would pass as one
    // thread.
    if (PyBool_Check(threads.ptr()) || !PyLong_Check(threads.ptr()))
        throw py::type_error("threads must be an int or None, not " +
                             std::string(py::str(py::type::of(threads).attr("__name__"))));
    const long long count = threads.cast<long long>();
    if (count < 1 || count > 4096)
        throw py::value_error("threads must be between 1 and 4096");
    // The range check above makes this narrowing lossless.
    return static_cast<unsigned>(count);
}

// A str is itself iterable, so StartMerge must ask this first; otherwise a path would be taken as
// a series of one-character records.
bool IsPath(const py::object& records) {
    return py::isinstance<py::str>(records) || py::hasattr(records, "__fspath__");
}

// Arguments are converted and checked here, on the calling thread, so a wrong type or range raises
// from merge() itself and not from the first step of the iteration.
std::unique_ptr<MergeRun> StartMerge(const py::object& markup, const py::object& records,
                                     const py::object& data, const py::object& docPath,
                                     const py::object& caption, const py::object& threads) {
    MergeOptions options;
    options.markup = TextFromPython(markup, "template");
    options.docPath = DocPathFromPython(docPath);
    options.captions = CaptionFromPython(caption);
    options.threads = ThreadsFromPython(threads);
    options.sharedBlobs = SharedBlobs(data);
    MergeSource source;
    if (IsPath(records)) {
        // os.fspath returns a str as it is and calls __fspath__ on other objects. That may give
        // bytes, hence the check that follows.
        const py::object path = py::module_::import("os").attr("fspath")(records);
        if (!py::isinstance<py::str>(path))
            throw py::type_error("records must be a str path, not bytes");
        try {
            // RecordsFile also sets options.prepare, so it must run before options is moved into
            // the MergeRun. A file it cannot start reading is reported at once, as E_INVALIDARG.
            source = RecordsFile(path.cast<std::string>(), options);
        } catch (const std::runtime_error& error) {
            RaiseTessmarkError(E_INVALIDARG, error.what());
        }
    } else {
        // Checked by hand so that the error can name the type received. An object that offers
        // __getitem__ but no __iter__ is refused too.
        if (!py::hasattr(records, "__iter__"))
            throw py::type_error("records must be an iterable of mappings or a path, not " +
                                 std::string(py::str(py::type::of(records).attr("__name__"))));
        source = PythonRecords(py::iter(records));
    }
    // The constructor starts the merge thread, so records may be pulled from the iterable before
    // Python asks for the first Document.
    return std::make_unique<MergeRun>(std::move(options), std::move(source));
}

// The argument names used here must stay the same as the py::arg names given where merge is bound,
// since callers pass them as keywords.
constexpr const char* kMergeDoc =
    R"(Renders `template` once per record and yields the Documents in record order.

records   an iterable of mappings like render's `data`, one per record (pulled
          as the threads need them), or the path of a records file:
          <records><record><stream name="S">DOCUMENT...</stream>...</record>...</records>
          read as a stream, each child element of a stream one document
data      streams every record shares, parsed once per merge; a record's own
          stream of the same name wins
doc_path, caption  as for render
threads   how many threads render (None: one per core)

Each Document equals what render gives for the template with the record's
streams and the shared ones. A record that fails raises TessmarkError naming
it, and ends the merge. The interpreter lock is released while the module
works; at most a few records per thread are held at a time.)";

constexpr const char* kRenderDoc = R"(Renders tagged text and returns its Document.

markup    the tagged text (str)
data      the source documents of the lookups: a mapping from stream name
          to one document or a sequence of documents, each str or bytes
          (bytes are decoded as XML says: byte-order mark, then encoding
          declaration, then UTF-8)
doc_path  the host document's path, for docname, docpath and the file times
caption   True renders captions instead of values

Raises TessmarkError when the module fails (its .code and .name tell how,
E_OUTOFMEMORY for output past the module's limit) or when the mark-up is not
tagged text (code S_FALSE), and TypeError for an argument of the wrong type.
The interpreter lock is released while the module works.)";

constexpr const char* kCheckDoc =
    R"(True when `text` is tagged text (it opens with "<?xml" and is well-formed), else False.)";

} // namespace
} // namespace tessmark::python

using namespace tessmark::python;

// The first name becomes part of the init function Python looks up, so it must match the extension
// file's module name.
PYBIND11_MODULE(_tessmark, module) {
    module.doc() = "The compiled core of the tessmark package; use the tessmark package itself.";
    module.attr("__version__") = TESSMARK_VERSION;

    // pybind11 tries overloads in the order they are bound: __eq__ for two Texts comes first, then
    // the one that takes any object and answers False. Swapped, two equal Texts would compare
    // unequal.
    py::class_<Text>(module, "Text", "A run of text written in a style (None: no style).")
        .def(py::init([](const py::object& text, const py::object& style) {
                 return Text{TextFromPython(text, "text"), StyleFromPython(style)};
             }),
             py::arg("text"), py::arg("style") = py::none())
        .def_property_readonly(
            "text", [](const Text& self) { return ToPython(self.text); }, "The run's text.")
        .def_property_readonly(
            "style", [](const Text& self) { return StyleObject(self.style); },
            "The run's style, or None.")
        .def(
            "__eq__", [](const Text& a, const Text& b) { return a == b; }, py::is_operator())
        .def("__eq__", [](const Text&, const py::object&) { return false; })
        .def("__hash__",
             [](const Text& self) {
                 // Hashes the same two values that == compares, so equal Texts have equal hashes
                 // and work as dict keys.
                 return py::hash(py::make_tuple(ToPython(self.text), StyleObject(self.style)));
             })
        .def("__repr__", &TextRepr)
        .def(py::pickle(
            [](const Text& self) {
                return py::make_tuple(ToPython(self.text), StyleObject(self.style));
            },
            [](const py::tuple& state) {
                // The indexes follow the tuple made above: text first, then style. Unpickling uses
                // the same conversions as the constructor, so a state of the wrong types is
                // refused the same way.
                return Text{TextFromPython(state[0], "text"), StyleFromPython(state[1])};
            }));

    // Bound like Text, with the style as the one value that equality, hash and pickling use.
    py::class_<Paragraph>(module, "Paragraph",
                          "A paragraph break carrying a style (None: no style).")
        .def(py::init([](const py::object& style) { return Paragraph{StyleFromPython(style)}; }),
             py::arg("style") = py::none())
        .def_property_readonly(
            "style", [](const Paragraph& self) { return StyleObject(self.style); },
            "The paragraph's style, or None.")
        .def(
            "__eq__", [](const Paragraph& a, const Paragraph& b) { return a == b; },
            py::is_operator())
        .def("__eq__", [](const Paragraph&, const py::object&) { return false; })
        .def(
            "__hash__",
            [](const Paragraph& self) { return py::hash(py::make_tuple(StyleObject(self.style))); })
        .def("__repr__", &ParagraphRepr)
        .def(py::pickle(
            [](const Paragraph& self) { return py::make_tuple(StyleObject(self.style)); },
            [](const py::tuple& state) { return Paragraph{StyleFromPython(state[0])}; }));

    // Both `calls` and `text` are computed anew at each access, so a loop in Python should fetch
    // them once and keep the result.
    py::class_<Document>(module, "Document",
                         "One rendered document: the calls its sink received, in order.")
        .def(py::init(&DocumentFromCalls), py::arg("calls"),
             "A document of the given Text and Paragraph calls.")
        .def_property_readonly("calls", &CallList,
                               "The Text and Paragraph calls in sink order (a new list each time).")
        .def_property_readonly(
            "text", [](const Document& self) { return FromUtf8(PlainText(self.calls)); },
            "Exactly what `tessmark render` writes in its text format for the same input.")
        .def(
            "__eq__", [](const Document& a, const Document& b) { return a == b; },
            py::is_operator())
        .def("__eq__", [](const Document&, const py::object&) { return false; })
        .def(
            "__len__", [](const Document& self) { return self.calls.size(); },
            "The number of calls.")
        .def("__repr__", &DocumentRepr)
        .def(py::pickle([](const Document& self) { return py::make_tuple(CallList(self)); },
                        [](const py::tuple& state) {
                            // The state is a one-element tuple holding the list of calls. Pickling
                            // that list works because Text and Paragraph can be pickled
                            // themselves.
                            return DocumentFromCalls(state[0].cast<py::iterable>());
                        }));

    module.def("render", &RenderDocument, py::arg("markup"), py::arg("data") = py::none(),
               py::arg("doc_path") = py::none(), py::arg("caption") = false, kRenderDoc);
    module.def("check", &CheckText, py::arg("text"), kCheckDoc);
    // No argument has a default here, unlike in render: a benchmark passes all five.
    module.def("_time_render", &TimeRender, py::arg("markup"), py::arg("data"), py::arg("doc_path"),
               py::arg("caption"), py::arg("count"),
               "Seconds per render of the same resolution run from C++ (for the benchmarks).");

    // No constructor is bound, so Python gets these objects from merge alone and then owns them.
    // __iter__ and __enter__ return the object they were given, as a MergeRun cannot be copied.
    // __exit__ returns None, so an exception from the with block goes on; closing again afterwards
    // does no harm, as the thread is no longer joinable.
    py::class_<MergeRun>(module, "MergeIterator",
                         "The Documents of a merge, in record order; close() stops it early.")
        .def("__iter__", [](py::object self) { return self; })
        .def("__next__", &MergeRun::Next)
        .def("close", &MergeRun::Close, "Stops the merge; records not yet yielded are dropped.")
        .def("__enter__", [](py::object self) { return self; })
        .def("__exit__", [](MergeRun& self, const py::args&) { self.Close(); });
    module.def("merge", &StartMerge, py::arg("template"), py::arg("records"),
               py::arg("data") = py::none(), py::arg("doc_path") = py::none(),
               py::arg("caption") = false, py::arg("threads") = py::none(), kMergeDoc);

    // Loaded at import, so that a missing or broken module is an ImportError.
    try {
        // The static in LoadedModule keeps what is loaded here, so the first render does not pay
        // for it.
        LoadedModule();
    } catch (const std::runtime_error& error) {
        throw py::import_error(error.what());
    }
}
