#include "EncodingConversion.h"

#include "TerminalText.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace tessmark::cli {
namespace {

// An iconv descriptor, closed when it goes.
class Converter {
public:
    explicit Converter(const std::string& from) : cd_(::iconv_open("UTF-16LE", from.c_str())) {}
    ~Converter() {
        if (Valid())
            ::iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return cd_; }

private:
    iconv_t cd_;
};

} // namespace

bool ConvertToUtf16(std::string_view bytes, const std::string& encoding, std::u16string& text,
                    std::string& error) {
    const Converter converter(encoding);
    if (!converter.Valid()) {
        error =
            "declares the encoding " + QuoteName(encoding) + ", which this system cannot convert";
        return false;
    }
    // Most encodings need at most two bytes of UTF-16 per byte; some (TSCII)
    // write several characters for one byte. On E2BIG the conversion starts
    // over from the initial state with twice the room: a converter stopped
    // in the middle of a character's sequence need not resume it correctly.
    std::string out(bytes.size() * 2 + 16, '\0');
    std::size_t used = 0;
    for (;;) {
        ::iconv(converter.Get(), nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(bytes.data());
        std::size_t inLeft = bytes.size();
        char* to = out.data();
        std::size_t outLeft = out.size();
        // The input, then the shift back to the initial state, which may
        // write characters a stateful encoding still holds.
        if (::iconv(converter.Get(), &in, &inLeft, &to, &outLeft) != static_cast<std::size_t>(-1) &&
            ::iconv(converter.Get(), nullptr, nullptr, &to, &outLeft) !=
                static_cast<std::size_t>(-1)) {
            used = out.size() - outLeft;
            break;
        }
        if (errno == E2BIG) {
            out.assign(out.size() * 2, '\0');
            continue;
        }
        const std::size_t offset = bytes.size() - inLeft;
        error = errno == EINVAL
                    ? "ends inside a character of " + encoding
                    : "byte offset " + std::to_string(offset) + " is not valid " + encoding;
        return false;
    }
    text.resize(used / 2);
    std::memcpy(text.data(), out.data(), text.size() * 2); // x86-64: UTF-16LE is char16_t
    return true;
}

} // namespace tessmark::cli
