// merge: one template resolved once per record of a records file, on every
// core, through the host kit's Merge.
#include "Commands.h"
#include "Console.h"
#include "FormattedOutput.h"
#include "InputFiles.h"
#include "LookupCheck.h"
#include "MarkupReasons.h"
#include "MergeProgress.h"
#include "MergeRecordSink.h"
#include "ModuleLocation.h"
#include "OutputFile.h"
#include "OutputPattern.h"
#include "RecordsReader.h"
#include "SourceData.h"
#include "TerminalText.h"
#include "Warnings.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>
#include <unistd.h>

namespace tessmark::cli {
namespace {

// One output for every record: each format's own way of telling them apart.
//   text, ansi  a line "--- record N ---" before each record's output
//   json        one array, an object {"record": N, "calls": [...]} per record
//   html        each record's page, after a line "<!-- record N -->"
// Each record's piece is framed on its rendering thread; the delivering
// thread only joins the pieces.
class CombinedOutput {
public:
    explicit CombinedOutput(OutputFormat format) : format_(format) {}

    /// Turns record `number`'s output into its piece, in place.
    void Frame(std::size_t number, std::string& output) const {
        const std::string n = std::to_string(number);
        switch (format_) {
        case OutputFormat::Json:
            while (!output.empty() && output.back() == '\n')
                output.pop_back();
            output.insert(0, "{\"record\":" + n + ",\"calls\":");
            output += '}';
            break;
        case OutputFormat::Html:
            output.insert(0, "<!-- record " + n + " -->\n");
            break;
        case OutputFormat::Text:
        case OutputFormat::Ansi:
            output.insert(0, "--- record " + n + " ---\n");
            break;
        }
    }

    /// Adds the next record's piece to `out`.
    void Append(std::string& out, const std::string& piece) {
        if (format_ == OutputFormat::Json)
            out += any_ ? ",\n" : "[\n";
        out += piece;
        any_ = true;
    }

    std::string End() const {
        if (format_ != OutputFormat::Json)
            return {};
        return any_ ? "\n]\n" : "[]\n";
    }

private:
    OutputFormat format_;
    bool any_ = false;
};

std::map<std::u16string, std::string> SharedBlobs(const StreamProvider& provider) {
    std::map<std::u16string, std::string> blobs;
    for (const std::u16string& key : provider.Given())
        if (const std::string* blob = provider.Blob(key))
            blobs.emplace(key, *blob);
    return blobs;
}

std::string Plural(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

int RunMerge(const Options& options) {
    const std::string& templatePath = options.inputs.at(0);
    const std::string& recordsPath = options.inputs.at(1);
    if (recordsPath == "-" && WouldReadTerminal(false)) {
        PrintError("merge reads the records from RECORDS, or from standard input, which is a "
                   "terminal here; give a file, or pipe the records in");
        return kExitUsage;
    }
    Warnings warnings(options.quiet);
    std::string error;

    std::u16string markup;
    std::vector<std::string> notes;
    if (!ReadUtf16Text(templatePath, markup, notes, error)) {
        PrintError(error);
        return kExitFailure;
    }
    for (const std::string& note : notes)
        warnings.Add(note);
    // The shared streams are read and checked once per run.
    StreamProvider given;
    if (!LoadSourceData(options.sources, given, warnings, error)) {
        PrintError(error);
        return kExitFailure;
    }

    Module module;
    if (!LoadModule(options.modulePath, module, error)) {
        PrintError(error);
        return kExitFailure;
    }

    // Lookups are checked only where a warning can show or count.
    const bool checkLookups = !options.caption && (!options.quiet || options.strict);
    const LookupCheck lookups(checkLookups ? markup : std::u16string(), LocationName(templatePath));
    std::map<std::string, SourceDocuments> sharedDocuments;
    if (checkLookups)
        for (const std::u16string& key : given.Given())
            if (const std::string* blob = given.Blob(key))
                sharedDocuments[ToUtf8(key)].ParseBlob(*blob);

    RecordsReader reader(recordsPath);
    if (!reader.Error().empty()) {
        PrintError(reader.Error());
        return kExitFailure;
    }

    const std::optional<OutputPattern> pattern =
        options.outputPath && *options.outputPath != "-"
            ? std::optional<OutputPattern>(*options.outputPath)
            : std::nullopt;
    const bool filePerRecord = pattern && pattern->HasNumber();
    const bool toStandardOutput = !options.outputPath || *options.outputPath == "-";
    // Each record is written as render writes the template alone (its page
    // titled by the template's name); an ansi legend is not printed per record.
    WriterOptions writer;
    if (!MakeWriterOptions(options, templatePath == "-" ? "tessmark" : templatePath, writer,
                           warnings, error)) {
        PrintError(error);
        return kExitFailure;
    }

    CombinedOutput combined(options.format);

    MergeOptions merge;
    merge.markup = markup;
    if (options.docPath)
        merge.docPath = ToUtf16(*options.docPath);
    merge.captions = options.caption;
    merge.sharedBlobs = SharedBlobs(given);
    merge.threads = options.threads;
    merge.prepare = &RecordsReader::Prepare;
    // Each record formatted on its rendering thread as the calls come.
    const ControlsShown shown = ControlsShownFor(options);
    merge.sinks = [&writer, shown] { return std::make_unique<MergeRecordSink>(writer, shown); };
    merge.inspect = [&](MergeResult& result) {
        auto* extras = static_cast<RecordExtras*>(result.record.hostData.get());
        for (std::string& problem : extras->problems)
            result.notes.push_back(std::move(problem));
        extras->problems.clear();
        // Only the shared streams' lookups matter once the record is done.
        for (auto stream = result.asked.begin(); stream != result.asked.end();)
            stream = merge.sharedBlobs.count(*stream) > 0 ? std::next(stream)
                                                          : result.asked.erase(stream);
        if (!result.beganOutput)
            return;
        if (checkLookups) {
            // The record's documents parsed here, on the rendering thread.
            std::vector<std::pair<std::string, SourceDocuments>> own;
            for (const auto& [stream, texts] : result.record.streams) {
                own.emplace_back(ToUtf8(stream), SourceDocuments());
                for (const std::string& text : texts)
                    own.back().second.Parse(text);
            }
            const auto documentsOf =
                [&](const std::string& stream) -> const std::vector<_xmlDoc*>* {
                for (const auto& [name, documents] : own)
                    if (name == stream)
                        return &documents.Documents();
                const auto shared = sharedDocuments.find(stream);
                return shared == sharedDocuments.end() ? nullptr : &shared->second.Documents();
            };
            for (std::string& warning : lookups.Check(documentsOf, false))
                result.notes.push_back(std::move(warning));
        }
        if (!extras->wroteText)
            result.notes.emplace_back("it rendered nothing");
        result.record.streams.clear(); // its documents are done with
        result.record.streams.shrink_to_fit();
        if (!filePerRecord)
            combined.Frame(result.number, extras->output);
    };

    MergeProgress progress(options.progress, reader.Size());
    std::atomic<std::uint64_t> bytesRead{0};
    const MergeSource source = [&](MergeRecord& record) {
        const bool more = reader.Next(record);
        bytesRead.store(reader.BytesRead(), std::memory_order_relaxed);
        return more;
    };

    // -o FILE without {n}: written as the records come, put in place at the end.
    OutputFile wholeFile;
    if (!filePerRecord && !toStandardOutput && !wholeFile.Open(*options.outputPath, error)) {
        PrintError("cannot write the output: " + error);
        return kExitFailure;
    }
    std::size_t records = 0;
    std::size_t failedRecords = 0;
    std::set<std::u16string> asked;
    bool templateRefused = false;
    bool outputFailed = false;

    // The one output gets the records in blocks of about 64 KiB, not a
    // write for each; a terminal gets each as it comes.
    const std::size_t blockSize =
        toStandardOutput && IsTerminal(STDOUT_FILENO) ? 0 : std::size_t{64} * 1024;
    std::string pending;
    const auto writePending = [&](bool all) {
        if (pending.empty() || (!all && pending.size() < blockSize))
            return true;
        const bool written =
            toStandardOutput ? WriteStdout(pending, error) : wholeFile.Append(pending, error);
        pending.clear();
        if (written)
            return true;
        progress.Clear();
        PrintError("cannot write the output: " + error);
        outputFailed = true;
        return false;
    };

    const MergeCallback deliver = [&](MergeResult& result) {
        const auto label = [&result] { return "record " + std::to_string(result.number) + ": "; };
        const bool succeeded = Succeeded(result.hr);
        // What standard error says of a record comes after the records before it.
        if ((!result.beganOutput || !result.notes.empty() || !succeeded) && !writePending(true))
            return false;
        if (!result.beganOutput) {
            // The same template for every record: it will not parse for any.
            progress.Clear();
            ExplainUnrenderedMarkup(templatePath, markup);
            templateRefused = true;
            return false;
        }
        ++records;
        asked.insert(result.asked.begin(), result.asked.end());
        if (!result.notes.empty())
            progress.Clear();
        for (const std::string& note : result.notes)
            warnings.Add(label() + note);
        static const std::string kNothing;
        const auto* extras = static_cast<const RecordExtras*>(result.record.hostData.get());
        const std::string& output = extras ? extras->output : kNothing;
        if (!succeeded) {
            progress.Clear();
            PrintError(label() + "resolution failed: " + DescribeResolutionFailure(result.hr));
            ++failedRecords;
        }
        // As render: a file only for a success; standard output gets what
        // the sink received in any case.
        if (filePerRecord) {
            if (succeeded && !WriteFileWhole(pattern->PathFor(result.number), output, error)) {
                progress.Clear();
                PrintError(label() + "cannot write the output: " + error);
                ++failedRecords;
            }
        } else {
            combined.Append(pending, output);
            if (!writePending(false))
                return false;
        }
        progress.Update(records, bytesRead.load(std::memory_order_relaxed));
        return true;
    };

    MergeOutcome outcome;
    std::string recordsError;
    try {
        outcome = Merge(module, merge, source, deliver);
    } catch (const std::runtime_error& problem) {
        recordsError = problem.what();
    }
    progress.Clear();
    if (Failed(outcome.hr)) {
        PrintError("cannot create a component: " + DescribeCode(outcome.hr));
        return kExitFailure;
    }
    if (templateRefused)
        return kExitFailure;
    if (!filePerRecord && !outputFailed) {
        pending += combined.End();
        const bool written =
            toStandardOutput ? WriteStdout(pending, error) : wholeFile.Commit(pending, error);
        if (!written) {
            PrintError("cannot write the output: " + error);
            outputFailed = true;
        }
    }
    if (!recordsError.empty())
        PrintError(recordsError);
    // Shared streams that no record looked up (captions look nothing up).
    if (!options.caption && records > 0)
        for (const std::u16string& key : given.Given())
            if (asked.count(key) == 0)
                warnings.Add("source data given but never looked up: stream " +
                             QuoteName(ToUtf8(key)) + " (stream names compare exactly)");

    const double elapsed = progress.Elapsed();
    if (!options.quiet) {
        char rate[64];
        std::snprintf(rate, sizeof rate, "%.2f s, %.0f records/s", elapsed,
                      elapsed > 0 ? static_cast<double>(records) / elapsed : 0.0);
        PrintError("merged " + Plural(records, "record", "records") + ", " +
                   Plural(warnings.Count(), "warning", "warnings") + ", " +
                   (failedRecords > 0 ? Plural(failedRecords, "failure", "failures") + ", " : "") +
                   rate);
    }
    if (failedRecords > 0 || outputFailed || !recordsError.empty())
        return kExitFailure;
    return warnings.Finish(kExitSuccess, options.strict);
}

} // namespace tessmark::cli
