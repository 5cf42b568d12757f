// One hostile input resolved once in a process of its own: the mark-up (and
// the blob of stream "s" it looks up) read from files, a warm component, the
// resident peak reset, then one ResolveTaggedText in value mode, timed.
#include "BenchHost.h"
#include "BenchMarkup.h"
#include "HostileTable.h"
#include "ProcessMemory.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace bench {

namespace {

// Keeps nothing of the output: it only notes whether output began and
// whether a look-up's alt text was written.
class ResultSink final : public tessmark::SinkBase {
public:
    explicit ResultSink(std::u16string alt) : alt_(std::move(alt)) {}

    HRESULT BeginOutput() override {
        began_ = true;
        return S_OK;
    }
    HRESULT AppendText(const char16_t* text, const char16_t*) override {
        if (text && !wroteAlt_ && alt_ == text)
            wroteAlt_ = true;
        return S_OK;
    }
    HRESULT AppendParagraph(const char16_t*) override { return S_OK; }

    bool Began() const { return began_; }
    bool WroteAlt() const { return wroteAlt_; }

private:
    std::u16string alt_;
    bool began_ = false;
    bool wroteAlt_ = false;
};

bool ReadFile(const char* path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad() && in.is_open();
}

// What a resolution came to: refused (no output: not tagged text), alt,
// resolved, or stopped with its code.
std::string Result(HRESULT hr, const ResultSink& sink) {
    if (tessmark::Failed(hr)) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
        return std::string("stopped ") + code;
    }
    if (!sink.Began())
        return "refused";
    return sink.WroteAlt() ? "alt" : "resolved";
}

int Fail(const char* what) {
    std::fprintf(stderr, "hostile case: %s\n", what);
    return 1;
}

} // namespace

int RunHostileCase(int argc, char** argv) {
    if (argc != 2 && argc != 3)
        return Fail("usage: --hostile-case MARKUP ALT [BLOB]");
    std::string markupText, blob;
    if (!ReadFile(argv[0], markupText) || (argc == 3 && !ReadFile(argv[2], blob)))
        return Fail("cannot read the input");
    const std::u16string markup = tessmark::ToUtf16(markupText);
    markupText = std::string();

    tessmark::MemoryProvider provider;
    tessmark::ComPtr<ITaggedText> component = NewComponent();
    if (!component || component->SetSourceDataProvider(&provider) != S_OK)
        return Fail("no component");
    // What a first resolution sets up (libxml2, the captions, a fetch) is
    // left out of the figures.
    const std::u16string warmUp = tessmark::ToUtf16(LookupMarkup(LastRecordSelect(1)));
    CountingSink warmSink;
    if (provider.ServeRecords(kRecordStream, Records(1)) != S_OK ||
        component->ResolveTaggedText(kDocPath, warmUp.c_str(), 0, &warmSink) != S_OK)
        return Fail("the warm-up resolution failed");
    if (argc == 3 && provider.Serve(u"s", std::move(blob)) != S_OK)
        return Fail("the blob does not fit the interface");

    ResultSink sink(tessmark::ToUtf16(argv[1]));
    const std::int64_t before = StatusBytes("VmRSS");
    std::printf("rss_before %lld\n", static_cast<long long>(before));
    std::fflush(stdout);
    if (!ResetResidentPeak())
        return Fail("/proc/self/clear_refs cannot be written");
    const auto start = std::chrono::steady_clock::now();
    const HRESULT hr = component->ResolveTaggedText(kDocPath, markup.c_str(), 0, &sink);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::int64_t peak = StatusBytes("VmHWM");
    std::printf("seconds %.6f\nrss_peak %lld\nresult %s\n", seconds,
                static_cast<long long>(peak - before), Result(hr, sink).c_str());
    return 0;
}

} // namespace bench
