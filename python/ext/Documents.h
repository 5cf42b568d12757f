// What one rendered document is on the Python side: the sink's calls, kept
// in C++ until Python asks for them, so that a render crosses into Python once.
#ifndef TESSMARK_PYTHON_DOCUMENTS_H
#define TESSMARK_PYTHON_DOCUMENTS_H

#include <tessmark/TessmarkHost.h>

#include <optional>
#include <string>
#include <vector>

namespace tessmark::python {

/// A run of text and its style (nullopt: the sink got no style).
struct Text {
    std::u16string text;
    std::optional<std::u16string> style;

    friend bool operator==(const Text& a, const Text& b) {
        return a.text == b.text && a.style == b.style;
    }
};

/// A paragraph break and its style.
struct Paragraph {
    std::optional<std::u16string> style;

    friend bool operator==(const Paragraph& a, const Paragraph& b) { return a.style == b.style; }
};

/// One resolution's output: the text and paragraph calls in sink order
/// (BeginOutput is not kept: every document has exactly one).
struct Document {
    std::vector<SinkCall> calls;

    friend bool operator==(const Document& a, const Document& b) { return a.calls == b.calls; }
};

/// The recorded calls less BeginOutput.
Document MakeDocument(const std::vector<SinkCall>& recorded);

/// What `tessmark render` writes in its text format for these calls (its own code).
std::string PlainText(const std::vector<SinkCall>& calls);

} // namespace tessmark::python

#endif // TESSMARK_PYTHON_DOCUMENTS_H
