// The fixtures of the workloads W1 to W4, made by the suite itself: the
// tagged texts (as a list of pieces, so that a peer can be written for the
// same content), the source documents and the record blobs.
#ifndef TESSMARK_BENCH_WORKLOADFIXTURES_H
#define TESSMARK_BENCH_WORKLOADFIXTURES_H

#include <string>
#include <string_view>
#include <vector>

namespace bench::workload {

/// The styles the fixtures give: the body's, the document-name and -folder
/// fields', the clock fields' (their values move, so checks leave them out)
/// and the data lookups'.
inline constexpr char16_t kBodyStyle[] = u"Normal";
inline constexpr char16_t kFieldStyle[] = u"Field";
inline constexpr char16_t kClockStyle[] = u"Clock";
inline constexpr char16_t kDataStyle[] = u"Data";

/// The host document the tagged texts are resolved for; its name and folder
/// are what the docname and docpath fields write.
inline constexpr char16_t kDocPath[] = u"C:\\Reports\\2024\\Quarterly summary.tdoc";
inline constexpr char kDocName[] = "Quarterly summary.tdoc";
inline constexpr char kDocFolder[] = "C:\\Reports\\2024";

/// One piece of a tagged text.
struct Piece {
    enum class Kind {
        Text,      // a run of text (UTF-8, no mark-up characters)
        Paragraph, // <p/>, with `value` as its style when not empty
        Field,     // a field element: `value` is its name (docname, currdate, ...)
        Lookup,    // <intstgxml>: `value` is its select expression
    };
    Kind kind;
    std::string value;
};

/// W1: a letter of about 1 KB with six fields and no lookups. It holds the
/// serial kSerialPlaceholder, which W1 overwrites before every resolution
/// so that each one is of a mark-up text the module has not seen.
std::vector<Piece> LetterPieces();
inline constexpr std::string_view kSerialPlaceholder = "00000000";
/// W2: the letter with six lookups in kSourceStream (three `[@id='…']`
/// scans, three positional steps), all of which find one element.
std::vector<Piece> LetterWithLookupsPieces();

/// The pieces as tagged text (UTF-8, with an XML declaration).
std::string MarkupOf(const std::vector<Piece>& pieces);
/// The select expressions of the lookups, in order.
std::vector<std::string> LookupSelects(const std::vector<Piece>& pieces);

/// W2's source: one document of kSourceRecords customer records, about 1 MB.
inline constexpr char16_t kSourceStream[] = u"customers";
inline constexpr int kSourceRecords = 5000;
std::string SourceDocument();

/// W3: kStreamCount streams of one small record each; the lookup asks for
/// the stream added last, the worst case for a search in cache order.
inline constexpr int kStreamCount = 10000;
std::u16string StreamKey(int index);
std::string StreamRecord(int index);
/// Tagged text with one lookup of stream `index`'s name.
std::string StreamLookupMarkup(int index);
/// Tagged text with a lookup of each stream in [first, last), to fill a cache.
std::string StreamFillMarkup(int first, int last);
/// What the lookup of stream `index` writes.
std::string StreamRecordName(int index);

/// W4: kBlobRecords records of about kBlobRecordBytes each.
inline constexpr int kBlobRecords = 100;
inline constexpr std::size_t kBlobRecordBytes = 100 * 1024;
inline constexpr char16_t kBlobStream[] = u"orders";
std::vector<std::string> BlobRecords();
/// An expression only the last record answers, so a lookup after the fetch
/// reaches every record of the blob.
std::string BlobLastRecordSelect();
std::string BlobLookupMarkup();

/// A large tagged text for the memory probe: `paragraphs` paragraphs of a
/// line of text each, every tenth with a document-name field.
std::string LongMarkup(int paragraphs);
inline constexpr int kLongMarkupParagraphs = 300000;

} // namespace bench::workload

#endif // TESSMARK_BENCH_WORKLOADFIXTURES_H
