/*
 * Walks a blob from record to record, each a four-byte length followed by that many bytes of text,
 * and appends a verdict for each. The first record that does not fit ends the walk, because
 * without a valid length the start of the next one is unknown. An empty blob appends nothing.
 */
#include "BlobCheck.h"

#include <cstdint>

namespace tessmark::cli {
namespace {

// Lowest byte first: 10 01 00 00 (hex) gives 0x110, or 272. The cast keeps bytes from 0x80 up from
// being sign-extended.
std::uint32_t ReadLength(std::string_view bytes) {
    std::uint32_t length = 0;
    for (int i = 3; i >= 0; --i)
        length = length << 8 | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
    return length;
}

} // namespace

void CheckBlobRecords(std::string_view blob, const std::string& name,
                      std::vector<RecordCheck>& records) {
    std::size_t at = 0;
    for (std::size_t number = 1; at < blob.size(); ++number) {
        const std::string label = name + " (record " + std::to_string(number) + ", byte offset " +
                                  std::to_string(at) + ")";
        const std::size_t remaining = blob.size() - at;
        if (remaining < 4) {
            records.push_back({label, XmlProblem{0, 0,
                                                 "not a blob: " + std::to_string(remaining) +
                                                     " bytes after the last record, too few "
                                                     "for a length field"}});
            return;
        }
        const std::uint32_t length = ReadLength(blob.substr(at, 4));
        // remaining is at least 4 here, so the subtraction cannot wrap.
        if (length > remaining - 4) {
            records.push_back(
                {label,
                 XmlProblem{0, 0,
                            "not a blob: the record's length field says " + std::to_string(length) +
                                " bytes, but only " + std::to_string(remaining - 4) +
                                " follow (an XML file goes with --data, not --blob)"}});
            return;
        }
        if (length == 0) {
            records.push_back({label, XmlProblem{0, 0, "not a blob: a record of length 0"}});
            return;
        }
        // The module reads a record's text up to its first NUL.
        const std::string_view text = blob.substr(at + 4, length);
        records.push_back({label, CheckWellFormed(text.substr(0, text.find('\0')))});
        // Cannot pass the end: with 20 bytes and a length of 16, at becomes 20 and the loop stops.
        at += 4 + length;
    }
}

} // namespace tessmark::cli
