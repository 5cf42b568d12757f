// A host sink for the workloads: while recording it keeps every run with its
// style, for the checks before measuring; while measuring it only reads each
// run's length, as a host copying the text would, and keeps nothing.
#ifndef TESSMARK_BENCH_TRANSCRIPTSINK_H
#define TESSMARK_BENCH_TRANSCRIPTSINK_H

#include <tessmark/TessmarkHost.h>

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

/// One call on the sink: a run, or a paragraph break (`paragraph` true).
struct SinkCall {
    bool paragraph = false;
    std::u16string style; // empty for a null style
    std::string text;     // the run as UTF-8
};

class TranscriptSink final : public tessmark::SinkBase {
public:
    HRESULT BeginOutput() override;
    HRESULT AppendText(const char16_t* text, const char16_t* style) override;
    HRESULT AppendParagraph(const char16_t* style) override;

    /// Keeps the calls of each resolution from now on (true), or only counts
    /// (false); the calls of the last recorded resolution stay in Calls().
    void Record(bool on) { recording_ = on; }
    const std::vector<SinkCall>& Calls() const { return calls_; }

    std::int64_t Begins() const { return begins_; }
    std::int64_t Characters() const { return characters_; }

private:
    bool recording_ = false;
    std::vector<SinkCall> calls_;
    std::int64_t begins_ = 0;
    std::int64_t characters_ = 0;
};

/// The texts of the runs written in `style`, joined.
std::string RunsInStyle(const std::vector<SinkCall>& calls, const char16_t* style);
/// Each run written in `style`, in order.
std::vector<std::string> EachRunInStyle(const std::vector<SinkCall>& calls, const char16_t* style);
/// What a reader sees: every run joined, a paragraph break as "\n", the runs
/// in `omittedStyle` left out.
std::string VisibleText(const std::vector<SinkCall>& calls, const char16_t* omittedStyle);

} // namespace bench

#endif // TESSMARK_BENCH_TRANSCRIPTSINK_H
