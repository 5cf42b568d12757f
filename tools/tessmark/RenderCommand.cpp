#include "Commands.h"
#include "Console.h"
#include "DocumentPath.h"
#include "FormattedOutput.h"
#include "InputFiles.h"
#include "LookupCheck.h"
#include "MarkupReasons.h"
#include "ModuleLocation.h"
#include "OutputFile.h"
#include "OutputWriter.h"
#include "SourceData.h"
#include "TerminalText.h"
#include "Warnings.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <unistd.h>

namespace tessmark::cli {
namespace {

bool WritesToStandardOutput(const Options& options) {
    return !options.outputPath || *options.outputPath == "-";
}

// --format ansi colours the output when asked to always, and under auto
// when it goes to a terminal that shows colours (TERM is not "dumb") and
// NO_COLOR is not set.
bool WantsColour(const Options& options) {
    if (options.color != ColorWhen::Auto)
        return options.color == ColorWhen::Always;
    const char* noColor = std::getenv("NO_COLOR");
    if (noColor != nullptr && *noColor != '\0')
        return false;
    const char* term = std::getenv("TERM");
    if (term != nullptr && std::strcmp(term, "dumb") == 0)
        return false;
    return WritesToStandardOutput(options) && ::isatty(STDOUT_FILENO) == 1;
}

// The calls with the control characters of their text (bound for a terminal
// on standard output), or of their styles (named in the colour legend on a
// terminal's standard error), shown as escapes.
std::vector<SinkCall> ShowControlsIn(std::vector<SinkCall> calls, bool text, bool styles) {
    for (SinkCall& call : calls) {
        if (text && call.text)
            call.text = ToUtf16(ShowControls(ToUtf8(*call.text)));
        if (styles && call.style)
            call.style = ToUtf16(ShowControls(ToUtf8(*call.style)));
    }
    return calls;
}

} // namespace

// The output limit is the one failure of a resolution that the input causes
// and that a user can act on, so E_OUTOFMEMORY names it first.
std::string DescribeResolutionFailure(HRESULT hr) {
    if (hr != E_OUTOFMEMORY)
        return DescribeCode(hr);
    return "E_OUTOFMEMORY (" + HexCode(hr) + "): the output passed the limit of " +
           GroupedDigits(kMaxResolutionOutput) +
           " characters (a paragraph break counts as one), or memory ran out";
}

ControlsShown ControlsShownFor(const Options& options) {
    const bool textual =
        options.format == OutputFormat::Text || options.format == OutputFormat::Ansi;
    ControlsShown shown;
    shown.text = textual && WritesToStandardOutput(options) && IsTerminal(STDOUT_FILENO);
    shown.styles =
        options.format == OutputFormat::Ansi && WantsColour(options) && IsTerminal(STDERR_FILENO);
    return shown;
}

std::vector<SinkCall> ShownCalls(const Options& options, const std::vector<SinkCall>& calls) {
    const ControlsShown shown = ControlsShownFor(options);
    return shown.text || shown.styles ? ShowControlsIn(calls, shown.text, shown.styles) : calls;
}

bool MakeWriterOptions(const Options& options, const std::string& title, WriterOptions& writer,
                       Warnings& warnings, std::string& error) {
    writer = WriterOptions{options.format, WantsColour(options), {}};
    writer.page.captions = options.caption;
    writer.page.title = title;
    if (!options.cssPath)
        return true;
    std::string css;
    std::vector<std::string> notes;
    if (!ReadUtf8Text(*options.cssPath, css, notes, error))
        return false;
    for (const std::string& note : notes)
        warnings.Add(note);
    writer.page.css = std::move(css);
    return true;
}

std::string FormatRendered(const WriterOptions& writer, const std::vector<SinkCall>& calls,
                           std::string* legend) {
    const std::unique_ptr<OutputWriter> output = MakeOutputWriter(writer);
    std::string bytes = output->Record(calls, std::string());
    bytes += output->Finish();
    if (legend)
        *legend = output->Legend();
    return bytes;
}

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

namespace {

// Where the output goes: standard output as it comes, or one file written
// whole at the end, and only when every input rendered.
class Output {
public:
    explicit Output(const Options& options) : options_(options) {}

    // Opened before the work, so that an output that cannot be written
    // fails at once (and a signal from then on removes the temporary file).
    bool Open() {
        if (WritesToStandardOutput(options_))
            return true;
        std::string error;
        if (file_.Open(*options_.outputPath, error))
            return true;
        PrintError("cannot write the output: " + error);
        return false;
    }
    bool Write(const std::string& bytes) {
        if (!WritesToStandardOutput(options_)) {
            pending_ += bytes;
            return true;
        }
        std::string error;
        if (WriteStdout(bytes, error))
            return true;
        PrintError("cannot write the output: " + error);
        return false;
    }
    bool Finish(bool rendered) {
        if (WritesToStandardOutput(options_) || !rendered)
            return true;
        std::string error;
        if (file_.Commit(pending_, error))
            return true;
        PrintError("cannot write the output: " + error);
        return false;
    }

private:
    const Options& options_;
    OutputFile file_;
    std::string pending_;
};

// The session one render runs in: the provider, the module and one
// component, used for every input in turn.
class Renderer {
public:
    explicit Renderer(const Options& options)
        : options_(options), warnings_(options.quiet), output_(options) {}

    int Run() {
        const std::vector<std::string> inputs =
            options_.inputs.empty() ? std::vector<std::string>{"-"} : options_.inputs;
        if (!output_.Open() || !Prepare())
            return kExitFailure;
        bool rendered = true;
        bool lookedUp = false;
        for (const std::string& input : inputs) {
            const std::string heading = inputs.size() > 1 ? HeadingName(input) : std::string();
            bool began = false;
            if (!RenderOne(input, heading, began))
                rendered = false;
            lookedUp = lookedUp || began;
            if (writeFailed_)
                return kExitFailure;
        }
        if (!output_.Write(writer_->Finish()) || !output_.Finish(rendered))
            return kExitFailure;
        const std::string legend = writer_->Legend();
        if (!legend.empty())
            PrintErrorVerbatim("styles:\n" + legend.substr(0, legend.size() - 1));
        // Captions look nothing up, so stream use tells nothing then.
        if (lookedUp && !options_.caption)
            WarnAboutStreamUse(provider_, warnings_);
        return rendered ? warnings_.Finish(kExitSuccess, options_.strict) : kExitFailure;
    }

private:
    bool Prepare() {
        std::string error;
        if (!LoadSourceData(options_.sources, provider_, warnings_, error)) {
            PrintError(error);
            return false;
        }
        if (options_.docPath) {
            std::string absolute;
            if (!AbsoluteDocumentPath(*options_.docPath, absolute, error)) {
                PrintError(error);
                return false;
            }
            docPath_ = ToUtf16(absolute);
        }
        WriterOptions writer;
        const std::string title = options_.inputs.size() == 1 && options_.inputs.front() != "-"
                                      ? options_.inputs.front()
                                      : "tessmark";
        if (!MakeWriterOptions(options_, title, writer, warnings_, error)) {
            PrintError(error);
            return false;
        }
        writer_ = MakeOutputWriter(writer);

        if (!LoadModule(options_.modulePath, module_, error)) {
            PrintError(error);
            return false;
        }
        auto [hr, component] = module_.CreateComponent();
        if (Failed(hr)) {
            PrintError("cannot create a component: " + DescribeCode(hr));
            return false;
        }
        hr = component->SetSourceDataProvider(&provider_);
        if (Failed(hr)) {
            PrintError("cannot set the source-data provider: " + DescribeCode(hr));
            return false;
        }
        component_ = std::move(component);
        return true;
    }

    // Renders one input; false when it did not render. `began` tells
    // whether the module began output, so that its look-ups ran.
    bool RenderOne(const std::string& input, const std::string& heading, bool& began) {
        std::string error;
        std::u16string markup;
        std::vector<std::string> notes;
        if (!ReadUtf16Text(input, markup, notes, error)) {
            PrintError(error);
            return false;
        }
        for (const std::string& note : notes)
            warnings_.Add(note);

        CallRecorder sink;
        const HRESULT hr =
            component_->ResolveTaggedText(docPath_ ? docPath_->c_str() : nullptr, markup.c_str(),
                                          options_.caption ? 1 : 0, &sink);
        began = sink.BeganOutput();
        // On standard output, what the sink received is shown even when the
        // resolution failed later; an output file is written only for a success.
        const bool rendered = Succeeded(hr) && began;
        if ((WritesToStandardOutput(options_) || rendered) &&
            !output_.Write(writer_->Record(Shown(sink.Calls()), Shown(heading)))) {
            writeFailed_ = true;
            return false;
        }
        if (Failed(hr)) {
            PrintError((heading.empty() ? "" : QuoteName(input) + ": ") +
                       "resolution failed: " + DescribeResolutionFailure(hr));
            return false;
        }
        if (!began) {
            ExplainUnrenderedMarkup(input, markup);
            return false;
        }
        // Captions look nothing up; the check runs only where a warning can
        // show or count.
        if (!options_.caption && (!options_.quiet || options_.strict))
            WarnAboutLookups(input, markup, provider_, warnings_);
        return true;
    }

    // Text bound for a terminal shows its control characters as escapes; so
    // do style names in the colour legend when standard error is one.
    std::vector<SinkCall> Shown(const std::vector<SinkCall>& calls) const {
        return ShownCalls(options_, calls);
    }
    std::string Shown(const std::string& heading) const {
        return onTerminal_ ? ShowControls(heading) : heading;
    }

    const Options& options_;
    const bool onTerminal_ = WritesToStandardOutput(options_) && IsTerminal(STDOUT_FILENO);
    Warnings warnings_;
    // Declared before the component: it borrows the provider and keeps the
    // document path's pointer for as long as it lives.
    StreamProvider provider_;
    std::optional<std::u16string> docPath_;
    std::unique_ptr<OutputWriter> writer_;
    Output output_;
    Module module_;
    tessmark::ComPtr<ITaggedText> component_;
    bool writeFailed_ = false;
};

} // namespace

int RunRender(const Options& options) {
    if (WouldReadTerminal(!options.inputs.empty())) {
        PrintError("render reads the mark-up from FILE, or from standard input, which is a "
                   "terminal here; give a FILE, or '-' to type it (end with Ctrl-D)");
        return kExitUsage;
    }
    return Renderer(options).Run();
}

} // namespace tessmark::cli
