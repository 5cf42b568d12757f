#include "SourceData.h"

#include "InputFiles.h"

#include <map>

namespace tessmark::cli {

bool AppendRecords(const std::vector<std::string>& files, std::string& blob, std::string& error) {
    for (const std::string& file : files) {
        std::string text;
        if (!ReadUtf8Text(file, text, error))
            return false;
        const std::size_t room = kMaxBlobSize - blob.size(); // blob never exceeds the maximum
        if (text.size() > room || room - text.size() < 5) {  // length field and NUL
            error = DisplayName(file) + ": source data larger than " +
                    std::to_string(kMaxBlobSize) + " bytes";
            return false;
        }
        blob += BuildBlob({text});
    }
    return true;
}

bool LoadSourceData(const std::vector<StreamSource>& sources, MemoryProvider& provider,
                    std::string& error) {
    std::map<std::u16string, std::string> blobs;
    for (const StreamSource& source : sources) {
        std::string& blob = blobs[ToUtf16(source.stream)];
        if (source.kind == StreamSource::Kind::Records) {
            if (!AppendRecords(source.files, blob, error))
                return false;
            continue;
        }
        std::string bytes;
        if (!ReadBytes(source.files.front(), bytes, error))
            return false;
        if (bytes.size() > kMaxBlobSize - blob.size()) {
            error = DisplayName(source.files.front()) + ": source data larger than " +
                    std::to_string(kMaxBlobSize) + " bytes";
            return false;
        }
        blob += bytes;
    }
    for (auto& [key, blob] : blobs) {
        if (Failed(provider.Serve(key, std::move(blob)))) {
            error = "source data of stream '" + ToUtf8(key) + "' are too large";
            return false;
        }
    }
    return true;
}

} // namespace tessmark::cli
