// The module as the Python package uses it: loaded once per process from the
// package's own folder, and one resolution run without touching Python.
#ifndef TESSMARK_PYTHON_ENGINE_H
#define TESSMARK_PYTHON_ENGINE_H

#include "Documents.h"

#include <tessmark/TessmarkHost.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tessmark::python {

/// A stream's documents, in order, as the UTF-8 records the module reads.
using Streams = std::map<std::u16string, std::vector<std::string>>;

/// What one resolution asks for.
struct RenderRequest {
    std::u16string markup;
    const Streams* shared = nullptr; // the run's streams; null for none
    const Streams* own = nullptr;    // this document's; a stream here wins
    std::optional<std::u16string> docPath;
    bool caption = false;
};

/// What it gave: the module's result and, when it began output, the document.
struct RenderOutcome {
    HRESULT hr = E_FAIL;
    bool began = false;
    Document document;
};

/// The Tessmark.so beside this extension, loaded on first use and kept for the
/// life of the process. Throws std::runtime_error when it cannot be loaded.
const Module& LoadedModule();

/// Resolves one request with a new component. Never throws for the module's
/// failures (they are in the outcome); std::bad_alloc may escape.
RenderOutcome Render(const RenderRequest& request);

/// S_OK for tagged text, S_FALSE for other text, or the module's failure.
HRESULT Check(const std::u16string& text);

} // namespace tessmark::python

#endif // TESSMARK_PYTHON_ENGINE_H
