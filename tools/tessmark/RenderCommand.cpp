#include "Commands.h"
#include "Console.h"
#include "FormattedOutput.h"
#include "InputFiles.h"
#include "LookupCheck.h"
#include "MarkupReasons.h"
#include "ModuleLocation.h"
#include "OutputFile.h"
#include "OutputFormats.h"
#include "SourceData.h"
#include "Warnings.h"

#include <cstdlib>
#include <map>
#include <unistd.h>

namespace tessmark::cli {
namespace {

bool WritesToStandardOutput(const Options& options) {
    return !options.outputPath || *options.outputPath == "-";
}

// --format ansi colours the output when asked to always, and under auto
// when it goes to a terminal and NO_COLOR is not set.
bool WantsColour(const Options& options) {
    if (options.color != ColorWhen::Auto)
        return options.color == ColorWhen::Always;
    const char* noColor = std::getenv("NO_COLOR");
    if (noColor != nullptr && *noColor != '\0')
        return false;
    return WritesToStandardOutput(options) && ::isatty(STDOUT_FILENO) == 1;
}

} // namespace

std::string FormatRendered(const Options& options, const std::vector<SinkCall>& calls,
                           const std::string& input) {
    switch (options.format) {
    case OutputFormat::Text:
        break;
    case OutputFormat::Ansi:
        if (WantsColour(options)) {
            std::string legend;
            std::string out = FormatAsAnsi(calls, legend);
            if (!legend.empty())
                PrintError("styles:\n" + legend.substr(0, legend.size() - 1));
            return out;
        }
        break;
    case OutputFormat::Json:
        return FormatAsJson(calls);
    case OutputFormat::Html:
        return FormatAsHtml(calls, options.caption, input == "-" ? "tessmark" : input);
    }
    return FormatAsText(calls);
}

namespace {

// The documents each looked-up stream was served, parsed as the module
// parses them, so that the lookups that wrote their alt can be told.
void WarnAboutLookups(const std::string& input, const std::u16string& markup,
                      const StreamProvider& provider, Warnings& warnings) {
    const LookupCheck check(markup, LocationName(input));
    std::map<std::string, SourceDocuments> parsed;
    for (const LookupCheck::Lookup& lookup : check.Lookups()) {
        if (parsed.count(lookup.stream) != 0)
            continue;
        SourceDocuments& documents = parsed[lookup.stream];
        if (const std::string* blob = provider.Blob(ToUtf16(lookup.stream)))
            documents.ParseBlob(*blob);
    }
    const auto documentsOf = [&](const std::string& stream) -> const std::vector<_xmlDoc*>* {
        const auto found = parsed.find(stream);
        return found == parsed.end() ? nullptr : &found->second.Documents();
    };
    for (const std::string& warning : check.Check(documentsOf, true))
        warnings.Add(warning);
}

} // namespace

int RunRender(const Options& options) {
    if (WouldReadTerminal(!options.inputs.empty())) {
        PrintError("render reads the mark-up from FILE, or from standard input, which is a "
                   "terminal here; give a FILE, or '-' to type it (end with Ctrl-D)");
        return kExitUsage;
    }
    const std::string input = options.inputs.empty() ? "-" : options.inputs.front();
    Warnings warnings(options.quiet);
    std::string error;
    std::u16string markup;
    std::vector<std::string> notes;
    if (!ReadUtf16Text(input, markup, notes, error)) {
        PrintError(error);
        return kExitFailure;
    }
    for (const std::string& note : notes)
        warnings.Add(note);
    // Declared before the component: it borrows the provider and keeps the
    // document path's pointer for as long as it lives.
    StreamProvider provider;
    if (!LoadSourceData(options.sources, provider, warnings, error)) {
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

    // On standard output, what the sink received is printed even when the
    // resolution failed later; an output file is written only for a success.
    const bool rendered = Succeeded(hr) && sink.BeganOutput();
    if (WritesToStandardOutput(options) || rendered) {
        const std::string output = FormatRendered(options, sink.Calls(), input);
        const bool written = WritesToStandardOutput(options)
                                 ? WriteStdout(output, error)
                                 : WriteFileWhole(*options.outputPath, output, error);
        if (!written) {
            PrintError("cannot write the output: " + error);
            return kExitFailure;
        }
    }
    // Captions look nothing up, so stream use tells nothing then.
    if (sink.BeganOutput() && !options.caption) {
        WarnAboutStreamUse(provider, warnings);
        if (!options.quiet || options.strict)
            WarnAboutLookups(input, markup, provider, warnings);
    }
    if (Failed(hr)) {
        PrintError("resolution failed: " + HexCode(hr));
        return kExitFailure;
    }
    if (!sink.BeganOutput()) {
        ExplainUnrenderedMarkup(input, markup);
        return kExitFailure;
    }
    return warnings.Finish(kExitSuccess, options.strict);
}

} // namespace tessmark::cli
