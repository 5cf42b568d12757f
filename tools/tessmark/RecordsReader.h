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
#ifndef TESSMARK_TOOLS_TESSMARK_RECORDSREADER_H
#define TESSMARK_TOOLS_TESSMARK_RECORDSREADER_H

#include "LookupCheck.h"

#include <tessmark/TessmarkHost.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessmark::cli {

/// What the command attaches to each record it reads.
struct RecordExtras {
    /// The parsed documents of each of the record's streams (kept only when
    /// the lookups are checked).
    std::vector<std::pair<std::string, SourceDocuments>> documents;
    /// What was wrong with the record's shape (elements passed over).
    std::vector<std::string> problems;
};

class RecordsReader {
public:
    /// Opens `path` ('-': standard input). Check Error() for a failure.
    RecordsReader(const std::string& path, bool keepDocuments);
    ~RecordsReader();
    RecordsReader(const RecordsReader&) = delete;
    RecordsReader& operator=(const RecordsReader&) = delete;

    /// Why the file could not be opened, or "".
    const std::string& Error() const { return error_; }

    /// Fills `record` with the next record (its extras in hostData) and
    /// returns true; false after the last. Throws std::runtime_error
    /// ("FILE:LINE:COLUMN: cause") where the file is not well-formed or is
    /// not a records file.
    bool Next(MergeRecord& record);

    /// Bytes of the file read so far, and its size when it has one.
    std::uint64_t BytesRead() const;
    std::optional<std::uint64_t> Size() const { return size_; }

private:
    [[noreturn]] void Fail(const std::string& cause);
    bool Advance(); // one xmlTextReaderRead; false at the end

    struct Reader;
    std::unique_ptr<Reader> reader_;
    std::string name_;
    std::string error_;
    std::optional<std::uint64_t> size_;
    bool keepDocuments_;
    bool started_ = false;
    bool finished_ = false;
};

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_RECORDSREADER_H
