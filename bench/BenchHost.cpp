/*
 * Loads the plug-in on first use, makes components from it and tallies the output they send to a
 * sink.
 */
#include "BenchHost.h"

#include <cstdlib>
#include <string>

namespace bench {

const tessmark::Module& BenchModule() {
    static const tessmark::Module module([] {
        const char* chosen = std::getenv("TESSMARK_BENCH_MODULE");
        // A variable set to nothing counts as unset, so the built-in path is used.
        return std::string(chosen && *chosen ? chosen : TESSMARK_MODULE_PATH);
    }());
    return module;
}

tessmark::ComPtr<ITaggedText> NewComponent() {
    return BenchModule().CreateComponent().component;
}

HRESULT CountingSink::BeginOutput() {
    ++begins_;
    return S_OK;
}

HRESULT CountingSink::AppendText(const char16_t* text, const char16_t*) {
    ++texts_;
    // A null run still counts as a call but adds no characters.
    if (text)
        characters_ += static_cast<std::int64_t>(std::char_traits<char16_t>::length(text));
    return S_OK;
}

HRESULT CountingSink::AppendParagraph(const char16_t*) {
    ++paragraphs_;
    return S_OK;
}

void CountingSink::Reset() {
    begins_ = texts_ = paragraphs_ = characters_ = 0;
}

} // namespace bench
