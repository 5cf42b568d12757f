// The host side of the fuzz targets: a component from ClassFactoryFunc, a
// sink that checks the output protocol, and a provider that serves one blob
// and can misbehave in the ways the two-call protocol allows.
//
// A broken promise of the module (a sink call before BeginOutput, a second
// BeginOutput, a provider call in caption mode) aborts, so that libFuzzer
// keeps the input; memory errors are the sanitizers' to find.
#ifndef TESSMARK_FUZZ_FUZZHOST_H
#define TESSMARK_FUZZ_FUZZHOST_H

#include <tessmark/ComPtr.h>
#include <tessmark/ITaggedText.h>

#include <cstdint>
#include <string>

namespace fuzzhost {

/// Aborts with `what` on standard error when `condition` is false.
void Expect(bool condition, const char* what);

/// Once per process: keeps the user's registry (and error log) out unless
/// $TESSMARK_REGISTRY_FILE names one.
void InitializeHost();

/// A new component; aborts when the factory fails.
ComPtr<ITaggedText> CreateComponent();

/// Counts the output and reads every string whole.
class CheckingSink : public TextSink {
public:
    HRESULT QueryInterface(const GUID& riid, void** ppv) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    HRESULT BeginOutput() override;
    HRESULT AppendText(const char16_t* text, const char16_t* style) override;
    HRESULT AppendParagraph(const char16_t* style) override;

    /// Before each resolution.
    void Reset() { begins_ = calls_ = 0; }
    int Begins() const { return begins_; }
    int Calls() const { return calls_; }

private:
    int begins_ = 0;
    int calls_ = 0;
};

/// How the provider behaves on the two calls of a fetch.
struct ProviderScript {
    enum class SizeReport { Exact, Zero, Negative, Smaller, Larger };
    enum class SizeAfterFill { Unchanged, Zero, Negative, Smaller, Larger, Maximum };
    SizeReport sizeReport = SizeReport::Exact;
    SizeAfterFill sizeAfterFill = SizeAfterFill::Unchanged;
    std::int32_t delta = 0; // for Smaller and Larger
    bool sizeQueryFails = false;
    bool fillFails = false;
    bool fillNullsPointer = false;
    bool fillWritesNothing = false;
};

/// Serves `blob` for one stream (other streams report size 0). Writes at
/// most the size it reported into the component's buffer, as a provider
/// that keeps to its own word must.
class ScriptedProvider : public SourceDataProvider {
public:
    ScriptedProvider(std::u16string stream, std::string blob, ProviderScript script = {});

    HRESULT QueryInterface(const GUID& riid, void** ppv) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    HRESULT Reserved() override;
    HRESULT GetSourceData(const char16_t* path, const char16_t* key, std::int32_t* size,
                          char** buffer) override;

    int Calls() const { return calls_; }

private:
    std::u16string stream_;
    std::string blob_;
    ProviderScript script_;
    std::int32_t reported_ = 0;
    int calls_ = 0;
};

/// Records in the blob format: a little-endian 32-bit length, then the text
/// and its NUL.
std::string MakeRecord(const std::string& text);

} // namespace fuzzhost

#endif // TESSMARK_FUZZ_FUZZHOST_H
