/*
 * Copies a sink's recorded calls into a Document without the Begin calls, keeping the others in
 * order, and leaves text formatting to cli::FormatAsText.
 */
#include "Documents.h"

#include "OutputFormats.h"

namespace tessmark::python {

Document MakeDocument(const std::vector<SinkCall>& recorded) {
    Document document;
    document.calls.reserve(recorded.size());
    for (const SinkCall& call : recorded)
        if (call.kind != SinkCall::Kind::Begin)
            document.calls.push_back(call);
    return document;
}

std::string PlainText(const std::vector<SinkCall>& calls) {
    return cli::FormatAsText(calls);
}

} // namespace tessmark::python
