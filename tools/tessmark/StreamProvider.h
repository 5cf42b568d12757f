// The command's source-data provider: serves the blobs of the streams given
// on the command line and notes which streams the module asked for.
#ifndef TESSMARK_TOOLS_TESSMARK_STREAMPROVIDER_H
#define TESSMARK_TOOLS_TESSMARK_STREAMPROVIDER_H

#include <tessmark/TessmarkHost.h>

#include <set>
#include <string>

namespace tessmark::cli {

class StreamProvider final : public ProviderBase {
public:
    /// Serves `blob` for `key`; E_INVALIDARG when it is too large.
    HRESULT Serve(std::u16string key, std::string blob);

    HRESULT GetSourceData(const char16_t* path, const char16_t* key, std::int32_t* size,
                          char** buffer) override;

    /// The keys that were served a blob.
    const std::set<std::u16string>& Given() const { return given_; }
    /// The blob served for `key`, or null.
    const std::string* Blob(const std::u16string& key) const { return blobs_.Find(key); }
    /// The keys the module asked for, served or not.
    const std::set<std::u16string>& Asked() const { return asked_; }

private:
    MemoryProvider blobs_;
    std::set<std::u16string> given_;
    std::set<std::u16string> asked_;
};

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_STREAMPROVIDER_H
