// The records file of 'merge', read as a stream: one <record> at a time, so
// neither the file nor all its records are ever held in memory.
//
//   <records>
//     <record>
//       <stream name="customer"><customer id="C-1">...</customer></stream>
//       <stream name="orders"><order>...</order><shipment>...</shipment></stream>
//     </record>
//     ...
//   </records>
//
// Each child element of a stream is one document of that stream for that
// record, in order; it becomes the document's root element, with every
// namespace declaration in scope where it stood.
//
// Next does little: in a UTF-8 file without a DOCTYPE it only cuts out each
// record's text (RecordSplitter), and Prepare, on a rendering thread, reads
// it into the streams' documents: with a strict check of its own where the
// record is plain XML (StreamCutter), else with libxml2's parser. Any other
// file is read through libxml2's reader, and Next gives the record whole.
#ifndef TESSMARK_TOOLS_TESSMARK_RECORDSREADER_H
#define TESSMARK_TOOLS_TESSMARK_RECORDSREADER_H

#include "RecordBuffer.h"

#include <tessmark/TessmarkHost.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessmark::cli {

struct RecordsOrigin;

/// What the command attaches to each record it reads.
struct RecordExtras {
    /// What was wrong with the record's shape (elements passed over).
    std::vector<std::string> problems;

    /// Until Prepare: the record's text, from "<record" to its end tag, a
    /// hold on the buffer of the file that holds it (and the origin), and
    /// where it stands in the file.
    std::string_view text;
    RecordHold hold;
    const RecordsOrigin* origin = nullptr;
    std::uint64_t line = 0;
    std::uint64_t column = 0;
    bool complete = true;

    /// What the record rendered: its output, formatted, and whether any
    /// text was written.
    std::string output;
    bool wroteText = false;
};

class RecordsReader {
public:
    /// Opens `path` ('-': standard input). Check Error() for a failure.
    explicit RecordsReader(const std::string& path);
    ~RecordsReader();
    RecordsReader(const RecordsReader&) = delete;
    RecordsReader& operator=(const RecordsReader&) = delete;

    /// Why the file could not be opened, or "".
    const std::string& Error() const { return error_; }

    /// Gives `record` the next record (its extras in hostData) and returns
    /// true; false after the last. Throws std::runtime_error
    /// ("FILE:LINE:COLUMN: cause") where the file is not well-formed or is
    /// not a records file. Prepare fills in its streams.
    bool Next(MergeRecord& record);

    /// Reads the streams of a record that Next gave, on any thread. Throws
    /// std::runtime_error ("FILE:LINE:COLUMN: cause") where it is not
    /// well-formed: the records file ends before it.
    static void Prepare(MergeRecord& record);

    /// Prepare with libxml2's parser alone, as Prepare reads any record that
    /// StreamCutter does not take (what Prepare gives is tested against it).
    static void PrepareParsed(MergeRecord& record);

    /// Bytes of the file read so far, and its size when it has one.
    std::uint64_t BytesRead() const;
    std::optional<std::uint64_t> Size() const { return size_; }

private:
    static void PrepareRecord(MergeRecord& record, bool cutFirst);
    [[noreturn]] void Fail(const std::string& cause);
    bool Advance(); // one xmlTextReaderRead; false at the end
    bool StartParser();
    bool NextParsed(MergeRecord& record);

    struct Reader;
    std::unique_ptr<Reader> reader_;
    std::shared_ptr<RecordsOrigin> origin_;
    std::string name_;
    std::string error_;
    std::optional<std::uint64_t> size_;
    bool started_ = false;
    bool finished_ = false;
    bool failedAhead_ = false;
};

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_RECORDSREADER_H
