// The host side of the benchmarks: the plug-in loaded with dlopen, a sink
// that only counts, and a provider that serves one prepared blob per stream.
#ifndef TESSMARK_BENCH_BENCHHOST_H
#define TESSMARK_BENCH_BENCHHOST_H

#include <tessmark/ComPtr.h>
#include <tessmark/ITaggedText.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace bench {

/// The plug-in under measurement, loaded once per process:
/// $TESSMARK_BENCH_MODULE when set, else the Tessmark.so of this build.
class Module {
public:
    static const Module& Get();

    bool Loaded() const { return factory_ && clearCache_; }
    const std::string& Error() const { return error_; }
    const std::string& Path() const { return path_; }

    /// A new component (the holder owns the one reference), or null.
    ComPtr<ITaggedText> CreateComponent() const;
    /// ClearXMLSrcDataCacheFunc.
    HRESULT ClearCaches() const { return clearCache_(); }

private:
    Module();

    std::string path_;
    std::string error_;
    ClassFactoryFuncPtr factory_ = nullptr;
    ClearXMLSrcDataCacheFuncPtr clearCache_ = nullptr;
};

/// A sink that counts what it receives and reads every run once, as a host
/// copying the text would; it keeps nothing.
class CountingSink : public TextSink {
public:
    HRESULT QueryInterface(const GUID& riid, void** ppv) override;
    std::uint32_t AddRef() override { return 2; }
    std::uint32_t Release() override { return 1; }
    HRESULT BeginOutput() override;
    HRESULT AppendText(const char16_t* text, const char16_t* style) override;
    HRESULT AppendParagraph(const char16_t* style) override;

    std::int64_t Begins() const { return begins_; }
    std::int64_t Calls() const { return texts_ + paragraphs_; }
    std::int64_t Characters() const { return characters_; }
    /// The runs of the last resolution joined, paragraphs as "\n" (kept only
    /// while recording is on, for checking output before measuring).
    const std::u16string& Recorded() const { return recorded_; }
    void Record(bool on) {
        recording_ = on;
        recorded_.clear();
    }
    void Reset();

private:
    std::int64_t begins_ = 0;
    std::int64_t texts_ = 0;
    std::int64_t paragraphs_ = 0;
    std::int64_t characters_ = 0;
    bool recording_ = false;
    std::u16string recorded_;
};

/// Records in the provider's blob format: a little-endian 32-bit length,
/// then the text and its NUL.
std::string MakeBlob(const std::vector<std::string>& recordTexts);

/// Serves one blob per stream with the two-call protocol.
class BlobProvider : public SourceDataProvider {
public:
    HRESULT QueryInterface(const GUID& riid, void** ppv) override;
    std::uint32_t AddRef() override { return 2; }
    std::uint32_t Release() override { return 1; }
    HRESULT Reserved() override { return E_NOTIMPL; }
    HRESULT GetSourceData(const char16_t* path, const char16_t* key, std::int32_t* size,
                          char** buffer) override;

    void Serve(const std::u16string& stream, std::string blob);
    /// Completed fills (second calls) so far.
    std::int64_t Fills() const { return fills_; }

private:
    std::map<std::u16string, std::string> blobs_;
    std::int64_t fills_ = 0;
};

/// The mark-up is ASCII: widening is a copy.
std::u16string Widen(const std::string& ascii);

} // namespace bench

#endif // TESSMARK_BENCH_BENCHHOST_H
