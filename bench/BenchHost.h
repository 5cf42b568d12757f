// The host side of the benchmarks: the plug-in loaded once with the host
// kit's tessmark::Module, and a sink that only counts.
#ifndef TESSMARK_BENCH_BENCHHOST_H
#define TESSMARK_BENCH_BENCHHOST_H

#include <tessmark/TessmarkHost.h>

#include <cstdint>

namespace bench {

/// The plug-in under measurement, loaded once per process (and kept loaded:
/// it stays resident anyway): $TESSMARK_BENCH_MODULE when set, else the
/// Tessmark.so of this build.
const tessmark::Module& BenchModule();

/// A new component (the holder owns the one reference), or null.
tessmark::ComPtr<ITaggedText> NewComponent();

/// A sink that counts what it receives and reads every run once, as a host
/// copying the text would; it keeps nothing.
class CountingSink final : public tessmark::SinkBase {
public:
    HRESULT BeginOutput() override;
    HRESULT AppendText(const char16_t* text, const char16_t* style) override;
    HRESULT AppendParagraph(const char16_t* style) override;

    std::int64_t Begins() const { return begins_; }
    std::int64_t Calls() const { return texts_ + paragraphs_; }
    std::int64_t Characters() const { return characters_; }
    void Reset();

private:
    std::int64_t begins_ = 0;
    std::int64_t texts_ = 0;
    std::int64_t paragraphs_ = 0;
    std::int64_t characters_ = 0;
};

} // namespace bench

#endif // TESSMARK_BENCH_BENCHHOST_H
