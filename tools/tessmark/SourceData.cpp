/*
 * Turns the files given for each stream into one blob per stream and hands it to the provider that
 * rendering looks streams up in. LoadSourceData gathers blob and record checks side by side in a
 * StreamData, through AppendRecords for text files and AppendBlobFile for ready-made blobs, and
 * serves them once all sources are read. Malformed records are not errors here: they stay in the
 * blob and lead to a warning. WarnAboutStreamUse belongs after rendering, since it compares the
 * streams given with those asked for by then.
 */
#include "SourceData.h"

#include "BlobCheck.h"
#include "InputFiles.h"
#include "TerminalText.h"
#ifdef _WIN32
#include "win32/AnsiRecord.h"
#endif

#include <map>

namespace tessmark::cli {
namespace {

std::string TooLarge(const std::string& file) {
    return DisplayName(file) + ": the stream's source data would be larger than " +
           std::to_string(kMaxBlobSize) + " bytes, the most the module can take";
}

std::string Quoted(const std::u16string& key) {
    return QuoteName(ToUtf8(key));
}

std::string JoinQuoted(const std::set<std::u16string>& keys) {
    std::string out;
    for (const std::u16string& key : keys)
        out += (out.empty() ? "" : ", ") + Quoted(key);
    return out;
}

} // namespace

// On failure, files already appended stay in `data`, so a caller that gets false should discard
// it.
bool AppendRecords(const std::vector<std::string>& files, StreamData& data, Warnings& warnings,
                   std::string& error) {
    for (const std::string& file : files) {
        std::string text;
        std::vector<std::string> notes;
        if (!ReadUtf8Text(file, text, notes, error))
            return false;
        for (const std::string& note : notes)
            warnings.Add(note);
        // Checked before any code page conversion, so the problem found describes the text as it
        // was read.
        std::optional<XmlProblem> problem = CheckWellFormed(text);
#ifdef _WIN32
        // The module reads a record in the ANSI code page there.
        bool replaced = false;
        text = ToAnsiCodePage(text, replaced);
        if (replaced)
            warnings.Add(DisplayName(file) +
                         ": characters the ANSI code page lacks were replaced by '?'");
#endif
        // Measured after the conversion, which can change the length. The first test keeps the
        // unsigned subtraction in the second from wrapping. With 100 bytes of room, a text of 95
        // bytes fits exactly and one of 96 is refused.
        const std::size_t room = kMaxBlobSize - data.blob.size(); // never exceeds the maximum
        if (text.size() > room || room - text.size() < 5) {       // length field and NUL
            error = TooLarge(file);
            return false;
        }
        data.blob += BuildBlob({text});
        data.records.push_back({LocationName(file), std::move(problem)});
    }
    return true;
}

bool AppendBlobFile(const std::string& file, StreamData& data, Warnings& warnings,
                    std::string& error) {
    std::string bytes;
    if (!ReadBytes(file, kMaxBlobSize, Content::Binary, bytes, error))
        return false;
    // The read limit covers this file alone; this test covers the stream's total. Subtracting from
    // the maximum avoids a sum that could overflow.
    if (bytes.size() > kMaxBlobSize - data.blob.size()) {
        error = TooLarge(file);
        return false;
    }
    if (bytes.empty())
        warnings.Add(DisplayName(file) + " is empty: it adds no records");
    CheckBlobRecords(bytes, LocationName(file), data.records);
    data.blob += bytes;
    return true;
}

void WarnAboutRefusedRecords(const std::string& stream, const StreamData& data,
                             Warnings& warnings) {
    for (std::size_t i = 0; i < data.records.size(); ++i) {
        const RecordCheck& record = data.records[i];
        if (!record.problem)
            continue;
        // Of 5 records with the first problem at index 1, 5 - 1 - 1 = 3 follow it, and the warning
        // names them as lost too.
        const std::size_t after = data.records.size() - i - 1;
        std::string consequence =
            stream.empty() ? "; the module will not use this record"
                           : "; stream " + QuoteName(stream) + " will not use this record";
        if (after > 0)
            consequence += " nor the " + std::to_string(after) +
                           (after == 1 ? " record after it" : " records after it");
        warnings.Add(record.problem->At(record.label) + consequence);
        return; // the module stops at the first
    }
}

bool LoadSourceData(const std::vector<StreamSource>& sources, StreamProvider& provider,
                    Warnings& warnings, std::string& error) {
    std::map<std::string, StreamData> streams;
    // Sources naming the same stream share one entry, so their records join in the order given.
    for (const StreamSource& source : sources) {
        StreamData& data = streams[source.stream];
        const bool ok = source.kind == StreamSource::Kind::Records
                            ? AppendRecords(source.files, data, warnings, error)
                            : AppendBlobFile(source.files.front(), data, warnings, error);
        if (!ok)
            return false;
    }
    // A separate pass, so a file that cannot be read leaves the provider untouched. Streams are
    // served in name order, not in the order given.
    for (auto& [stream, data] : streams) {
        WarnAboutRefusedRecords(stream, data, warnings);
        if (Failed(provider.Serve(ToUtf16(stream), std::move(data.blob)))) {
            error = "source data of stream " + QuoteName(stream) + " are too large";
            return false;
        }
    }
    return true;
}

void WarnAboutStreamUse(const StreamProvider& provider, Warnings& warnings) {
    // With a and b given and b and c asked for, a is unused and c is missing. Being sets, they
    // list each name once, sorted.
    std::set<std::u16string> unused;
    std::set<std::u16string> missing;
    for (const std::u16string& key : provider.Given())
        if (provider.Asked().count(key) == 0)
            unused.insert(key);
    for (const std::u16string& key : provider.Asked())
        if (provider.Given().count(key) == 0)
            missing.insert(key);
    if (!unused.empty())
        warnings.Add("source data given but never looked up: stream" +
                     std::string(unused.size() == 1 ? " " : "s ") + JoinQuoted(unused) +
                     " (stream names compare exactly)");
    if (!missing.empty())
        warnings.Add("looked up, but no --data or --blob given: stream" +
                     std::string(missing.size() == 1 ? " " : "s ") + JoinQuoted(missing) +
                     " (its look-ups write their alt text)");
}

} // namespace tessmark::cli
