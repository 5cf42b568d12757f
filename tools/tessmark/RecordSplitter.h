// The fast way through a records file: it finds where each <record> begins
// and ends, and nothing more, so that the one thread that reads the file
// does little per record. A small lexer that knows comments, CDATA sections,
// processing instructions and quoted attribute values follows the elements'
// depth; whether a record is well-formed is left to whoever parses its text
// (the rendering threads).
//
// It takes UTF-8 files without a DOCTYPE. Any other prolog (another
// encoding, a byte order mark of UTF-16, a DOCTYPE, anything it does not
// know) is left to the full parser: Begin says so, and Buffered hands back
// the bytes read so far.
#ifndef TESSMARK_TOOLS_TESSMARK_RECORDSPLITTER_H
#define TESSMARK_TOOLS_TESSMARK_RECORDSPLITTER_H

#include "RecordBuffer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tessmark::cli {

/// A place in the file, as the XML parser counts: lines from 1, columns in
/// characters from 1.
struct TextPlace {
    std::uint64_t line = 1;
    std::uint64_t column = 1;
};

/// Where the file stops being a records file, and why.
struct SplitFailure : std::runtime_error {
    SplitFailure(TextPlace where, const std::string& cause)
        : std::runtime_error(cause), place(where) {}
    TextPlace place;
};

/// A record's text, where it stands in the file's buffer, and a hold on that
/// buffer: the splitter never writes over bytes it gave out.
struct RecordText {
    RecordHold hold;
    std::string_view text;
};

class RecordSplitter {
public:
    /// Reads up to `size` bytes into `into`; 0 at the end. May throw.
    using Read = std::function<std::size_t(char* into, std::size_t size)>;

    explicit RecordSplitter(Read read);
    ~RecordSplitter();
    RecordSplitter(const RecordSplitter&) = delete;
    RecordSplitter& operator=(const RecordSplitter&) = delete;

    /// Kept with every buffer that records are given out of from now on,
    /// for as long as one of those records holds it.
    void KeepWithRecords(std::shared_ptr<const void> keep);

    enum class Start {
        Records,    // the <records> start tag was read: call Next
        NeedsParser // a prolog the splitter leaves to the full parser
    };
    /// Reads the prolog and the <records> start tag. Throws SplitFailure
    /// when the root element is another.
    Start Begin();

    /// The <records> start tag as it stands in the file, and where it begins.
    const std::string& RootTag() const { return rootTag_; }
    TextPlace RootPlace() const { return rootPlace_; }

    /// Gives the next record's text, from "<record" to its end tag's ">",
    /// and says where it begins; false after </records>. Throws SplitFailure
    /// where the file is not a records file; a record cut short by the end
    /// of the file is given whole as far as it goes, with `complete` false.
    /// The text is not copied: it stays in the buffer it was read into,
    /// which `record.hold` keeps.
    bool Next(RecordText& record, TextPlace& where, bool& complete);

    /// The bytes read and not yet given (for the full parser, after Begin).
    std::string Buffered() const { return buffer_->bytes.substr(position_); }
    /// Bytes of the file given so far.
    std::uint64_t BytesRead() const { return base_ + position_; }

private:
    std::string& Bytes() const { return buffer_->bytes; }
    // Retires the buffer records were given out of, for `next`.
    void MoveTo(RecordBuffer* next);
    bool Fill();
    bool Have(std::size_t at, std::size_t count);
    bool StartsWith(std::size_t at, std::string_view text);
    std::size_t Find(std::size_t from, std::string_view text);
    std::size_t FindChar(std::size_t from, char c);
    std::size_t EndOfTag(std::size_t from);
    std::size_t SkipMarkup(std::size_t at, bool& known);
    std::size_t ScanTags(std::size_t at, std::size_t& depth, std::size_t& end) const;
    std::string NameAt(std::size_t at);
    void CountTo(std::size_t at);
    [[noreturn]] void Fail(std::size_t at, const std::string& cause);
    void Compact();

    Read read_;
    std::shared_ptr<RecordBufferPool> pool_;
    RecordBuffer* buffer_;  // the reader's own, until it moves on
    std::size_t given_ = 0; // holds given out on buffer_
    std::shared_ptr<const void> keep_;
    std::size_t position_ = 0; // the next byte to read in buffer_
    std::uint64_t base_ = 0;   // the file offset of buffer_[0]
    bool atEnd_ = false;
    bool finished_ = false;
    std::size_t counted_ = 0; // buffer_ up to here is counted into place_
    TextPlace place_;
    std::string rootTag_;
    TextPlace rootPlace_;
};

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_RECORDSPLITTER_H
