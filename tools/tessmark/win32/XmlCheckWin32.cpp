// The well-formedness check on Windows: MSXML 3 (DOMDocument 3.0) parses the
// text as the module does, and its parseError gives the reason, the line and
// the column.
#include "../XmlCheck.h"

#include <tessmark/TessmarkHost.h>

#include <windows.h>

#include <msxml2.h>
#include <oleauto.h>

#include <climits>
#include <utility>

namespace tessmark::cli {
namespace {

// DOMDocument 3.0 and IXMLDOMDocument2, which mingw-w64's import libraries lack.
constexpr CLSID kClsidDomDocument30 = {
    0xF5078F32u, 0xC551u, 0x11D3u, {0x89, 0xB9, 0x00, 0x00, 0xF8, 0x1F, 0xE2, 0x21}};
constexpr IID kIidXmlDomDocument2 = {
    0x2933BF95u, 0x7B36u, 0x11D2u, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

// This thread in a COM apartment for as long as the holder lives (the
// module's own, when it joined one first).
class Apartment {
public:
    // S_FALSE, for a thread already in such an apartment, is a success too and needs its own
    // CoUninitialize. A thread in a multithreaded apartment gets a failure code, which must not be
    // balanced, hence the test in the destructor.
    Apartment() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~Apartment() {
        if (SUCCEEDED(hr_))
            CoUninitialize();
    }
    Apartment(const Apartment&) = delete;
    Apartment& operator=(const Apartment&) = delete;

private:
    HRESULT hr_;
};

// An owned BSTR.
class Bstr {
public:
    Bstr() = default;
    // The length is passed along, so a NUL inside the text does not end it. The value stays null
    // when the allocation fails.
    explicit Bstr(const std::u16string& text)
        : value_(SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                                   static_cast<UINT>(text.size()))) {}
    ~Bstr() { SysFreeString(value_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;

    BSTR get() const { return value_; }
    // For getters that overwrite the pointer without freeing it: the old string is released first,
    // and the new one is owned here.
    BSTR* out() {
        SysFreeString(std::exchange(value_, nullptr));
        return &value_;
    }
    std::string Utf8() const {
        return value_ ? ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(value_),
                                                   SysStringLen(value_)))
                      : std::string();
    }

private:
    BSTR value_ = nullptr;
};

XmlProblem ProblemOf(IXMLDOMDocument2& document) {
    XmlProblem problem;
    IXMLDOMParseError* raw = nullptr;
    if (FAILED(document.get_parseError(&raw)) || raw == nullptr)
        return XmlProblem{0, 0, "not well-formed"};
    const tessmark::ComPtr<IXMLDOMParseError> error =
        tessmark::ComPtr<IXMLDOMParseError>::adopt(raw);
    Bstr reason;
    if (SUCCEEDED(error->get_reason(reason.out())))
        problem.cause = reason.Utf8();
    while (!problem.cause.empty() && (problem.cause.back() == '\n' ||
                                      problem.cause.back() == '\r' || problem.cause.back() == ' '))
        problem.cause.pop_back();
    // Tested after the trimming, so a reason made only of blanks and line ends gets the default
    // too.
    if (problem.cause.empty())
        problem.cause = "not well-formed";
    long line = 0;
    long column = 0;
    // A position the parser does not give, or gives as 0, leaves the field at its default.
    if (SUCCEEDED(error->get_line(&line)) && line > 0 && line <= INT_MAX)
        problem.line = static_cast<int>(line);
    if (SUCCEEDED(error->get_linepos(&column)) && column > 0 && column <= INT_MAX)
        problem.column = static_cast<int>(column);
    return problem;
}

} // namespace

std::optional<XmlProblem> CheckWellFormed(std::string_view utf8) {
    if (utf8.empty())
        return XmlProblem{0, 0, "the text is empty"};
    // UTF-16 never needs more units than UTF-8 has bytes, so at most 1073741823 units, or
    // 2147483646 bytes, reach the BSTR, whose byte length is a 32-bit field.
    if (utf8.size() > static_cast<std::size_t>(INT_MAX / 2))
        return XmlProblem{0, 0, "the text is too large"};
    // Declared before the COM pointers so that it is destroyed after them: they must be released
    // before CoUninitialize.
    const Apartment apartment;
    IXMLDOMDocument2* raw = nullptr;
    if (FAILED(CoCreateInstance(kClsidDomDocument30, nullptr, CLSCTX_INPROC_SERVER,
                                kIidXmlDomDocument2, reinterpret_cast<void**>(&raw))) ||
        raw == nullptr)
        return XmlProblem{0, 0, "cannot start the system's XML parser (MSXML 3)"};
    const tessmark::ComPtr<IXMLDOMDocument2> document =
        tessmark::ComPtr<IXMLDOMDocument2>::adopt(raw);
    // As the module parses: nothing outside the text itself is loaded.
    document->put_resolveExternals(VARIANT_FALSE);
    const Bstr source(ToUtf16(utf8));
    if (source.get() == nullptr)
        return XmlProblem{0, 0, "out of memory"};
    VARIANT_BOOL parsed = VARIANT_FALSE;
    // loadXML returns S_FALSE for text that does not parse, which SUCCEEDED accepts, so the flag
    // has to be tested as well.
    if (SUCCEEDED(document->loadXML(source.get(), &parsed)) && parsed != VARIANT_FALSE)
        return std::nullopt;
    return ProblemOf(*document);
}

} // namespace tessmark::cli
