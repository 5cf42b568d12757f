#include "Commands.h"
#include "Console.h"
#include "InputFiles.h"
#include "ModuleLocation.h"
#include "OutputFormats.h"
#include "SourceData.h"

namespace tessmark::cli {

int RunRender(const Options& options) {
    const std::string input = options.inputs.empty() ? "-" : options.inputs.front();
    std::string error;
    std::u16string markup;
    if (!ReadUtf16Text(input, markup, error)) {
        PrintError(error);
        return kExitFailure;
    }
    // Declared before the component: it borrows the provider and keeps the
    // document path's pointer for as long as it lives.
    MemoryProvider provider;
    if (!LoadSourceData(options.sources, provider, error)) {
        PrintError(error);
        return kExitFailure;
    }
    const std::optional<std::u16string> docPath =
        options.docPath ? std::optional<std::u16string>(ToUtf16(*options.docPath)) : std::nullopt;

    Module module;
    if (!LoadModule(options.modulePath, module, error)) {
        PrintError(error);
        return kExitFailure;
    }
    auto [hr, component] = module.CreateComponent();
    if (Failed(hr)) {
        PrintError("cannot create a component: " + HexCode(hr));
        return kExitFailure;
    }
    hr = component->SetSourceDataProvider(&provider);
    if (Failed(hr)) {
        PrintError("cannot set the source-data provider: " + HexCode(hr));
        return kExitFailure;
    }

    CallRecorder sink;
    hr = component->ResolveTaggedText(docPath ? docPath->c_str() : nullptr, markup.c_str(),
                                      options.caption ? 1 : 0, &sink);
    component.reset();

    // What the sink received is printed even when the resolution failed later.
    const std::string output = options.format == OutputFormat::Json ? FormatAsJson(sink.Calls())
                                                                    : FormatAsText(sink.Calls());
    if (!WriteStdout(output, error)) {
        PrintError("cannot write the output: " + error);
        return kExitFailure;
    }
    if (Failed(hr)) {
        PrintError("resolution failed: " + HexCode(hr));
        return kExitFailure;
    }
    if (!sink.BeganOutput()) {
        PrintError(markup.empty()
                       ? "the mark-up is empty; nothing was rendered"
                       : "the mark-up could not be parsed (not well-formed XML, or past the "
                         "parser's limits of 256 levels of nesting and of entity expansion); "
                         "nothing was rendered");
        return kExitFailure;
    }
    return kExitSuccess;
}

} // namespace tessmark::cli
