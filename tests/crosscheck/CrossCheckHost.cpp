// The cross-check's host: loads the module named on its command line as any
// host does, runs every case of the table on a component of its own, and
// prints one line per case, "NAME<TAB>DIFFERENCE<TAB>ANSWER", in ASCII (every
// other code unit, and the controls, as escapes), the same on Linux and
// Windows, so that the two builds' outputs compare line by line. On Windows
// its thread never joins a COM apartment, so every call joins one for itself
// and leaves it, the process's only one, when it returns.
//
//   tessmark_crosscheck MODULE     Tessmark.so's path, or Tessmark.dll's
#include "CrossCheckCases.h"

#include <tessmark/TessmarkHost.h>

#include <cstdio>
#include <optional>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace crosscheck {
namespace {

// `text` in ASCII: printable characters as they are, `\` and `"` escaped,
// line ends and tabs as \r \n \t, every other code unit as \uXXXX (so a
// lone surrogate shows as itself).
std::string Escaped(std::u16string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char16_t unit : text) {
        switch (unit) {
        case u'\\':
            out += "\\\\";
            break;
        case u'"':
            out += "\\\"";
            break;
        case u'\r':
            out += "\\r";
            break;
        case u'\n':
            out += "\\n";
            break;
        case u'\t':
            out += "\\t";
            break;
        default:
            if (unit >= 0x20 && unit < 0x7F) {
                out += static_cast<char>(unit);
            } else {
                out += "\\u";
                for (int shift = 12; shift >= 0; shift -= 4)
                    out += kHex[(unit >> shift) & 0xF];
            }
        }
    }
    return out;
}

std::string Quoted(const std::optional<std::u16string>& text) {
    return text ? "\"" + Escaped(*text) + "\"" : std::string("null");
}

std::string Hex(std::uint32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(value));
    return buffer;
}

// A record as the platform's providers write them: UTF-8 on Linux, the ANSI
// code page on Windows. Null when the code page cannot hold the text, so that
// the case says so instead of comparing a record the two builds never shared.
std::optional<std::string> RecordText(const std::u16string& text) {
#ifdef _WIN32
    if (text.empty())
        return std::string();
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int units = static_cast<int>(text.size());
    BOOL lossy = FALSE;
    const int bytes =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, units, nullptr, 0, nullptr, &lossy);
    if (bytes <= 0 || lossy)
        return std::nullopt;
    std::string narrow(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, units, narrow.data(), bytes, nullptr,
                        nullptr);
    return narrow;
#else
    return tessmark::ToUtf8(text);
#endif
}

// The calls a resolution made, and its result code.
std::string Resolution(const tessmark::CallRecorder& sink, HRESULT hr) {
    std::string out = Hex(static_cast<std::uint32_t>(hr));
    for (const tessmark::SinkCall& call : sink.Calls()) {
        switch (call.kind) {
        case tessmark::SinkCall::Kind::Begin:
            out += " | begin";
            break;
        case tessmark::SinkCall::Kind::Text:
            out += " | text " + Quoted(call.text) + " " + Quoted(call.style);
            break;
        case tessmark::SinkCall::Kind::Paragraph:
            out += " | para " + Quoted(call.style);
            break;
        }
    }
    return out;
}

// One case on a component of its own: its answer.
std::string Run(const tessmark::Module& module, const CrossCheckCase& test) {
    auto [created, component] = module.CreateComponent();
    if (!component)
        return "no component: " + Hex(static_cast<std::uint32_t>(created));
    tessmark::MemoryProvider provider;
    for (const Stream& stream : test.streams) {
        std::vector<std::string> records;
        for (const std::u16string& record : stream.records) {
            std::optional<std::string> text = RecordText(record);
            if (!text)
                return "a record the code page cannot hold";
            records.push_back(std::move(*text));
        }
        if (provider.ServeRecords(stream.name, records) < 0)
            return "records too large";
    }
    if (const HRESULT hr = component->SetSourceDataProvider(&provider); hr < 0)
        return "SetSourceDataProvider: " + Hex(static_cast<std::uint32_t>(hr));

    if (test.call == Call::Validate) {
        std::int32_t result = -1;
        const HRESULT hr = component->ValidateMarkup(test.markup.c_str(), &result);
        return Hex(static_cast<std::uint32_t>(hr)) + " result " + std::to_string(result);
    }
    tessmark::CallRecorder sink;
    const HRESULT hr = component->ResolveTaggedText(
        test.hasDocPath ? test.docPath.c_str() : nullptr, test.markup.c_str(),
        test.call == Call::Captions ? 1 : 0, &sink);
    return Resolution(sink, hr);
}

} // namespace
} // namespace crosscheck

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tessmark_crosscheck MODULE\n");
        return 2;
    }
#ifdef _WIN32
    // The same bytes as on Linux: no CR before each line feed.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    const tessmark::Module module{argv[1]};
    if (!module.IsLoaded()) {
        std::fprintf(stderr, "tessmark_crosscheck: %s\n", module.Error().c_str());
        return 2;
    }
    for (const crosscheck::CrossCheckCase& test : crosscheck::CrossCheckCases()) {
        const std::string answer = crosscheck::Run(module, test);
        std::printf("%s\t%s\t%s\n", test.name.c_str(),
                    test.difference.empty() ? "-" : test.difference.c_str(), answer.c_str());
    }
    return std::fflush(stdout) == 0 ? 0 : 2;
}
