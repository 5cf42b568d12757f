#include "EncodingConversion.h"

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
        error = "declares the encoding '" + encoding + "', which this system cannot convert";
        return false;
    }
    std::string out(bytes.size() * 4 + 4, '\0'); // room for every byte as a surrogate pair
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* to = out.data();
    std::size_t outLeft = out.size();
    if (::iconv(converter.Get(), &in, &inLeft, &to, &outLeft) == static_cast<std::size_t>(-1)) {
        const std::size_t offset = bytes.size() - inLeft;
        error = errno == EINVAL
                    ? "ends inside a character of " + encoding
                    : "byte offset " + std::to_string(offset) + " is not valid " + encoding;
        return false;
    }
    out.resize(out.size() - outLeft);
    text.resize(out.size() / 2);
    std::memcpy(text.data(), out.data(), text.size() * 2); // x86-64: UTF-16LE is char16_t
    return true;
}

} // namespace tessmark::cli
