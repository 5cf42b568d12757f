// A SourceDataProvider that serves scripted blobs and can misbehave, for tests.
#ifndef TESSMARK_TESTS_KIT_SCRIPTEDPROVIDER_H
#define TESSMARK_TESTS_KIT_SCRIPTEDPROVIDER_H

#include <tessmark/ITaggedText.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testkit {

/// A blob of records: each text gets its NUL and a little-endian length.
std::string MakeBlob(const std::vector<std::string>& recordTexts);
/// One raw record: `length` as the 4-byte field, then `bytes` as they are.
std::string RawRecord(std::uint32_t length, const std::string& bytes);

class ScriptedProvider : public SourceDataProvider {
public:
    /// How the provider misbehaves on the two calls of a fetch.
    struct Script {
        HRESULT sizeResult = S_OK;              // result of the size query
        std::optional<std::int32_t> sizeReport; // size to report instead of the blob's
        HRESULT fillResult = S_OK;              // result of the fill call
        bool fillNullsPointer = false;          // sets *buffer to null
        bool fillReplacesPointer = false;       // points *buffer at its own memory
        std::optional<std::int32_t> fillSize;   // size left in *size after the fill
        bool fillWritesNothing = false;         // leaves the buffer as it was
    };

    HRESULT QueryInterface(const GUID& riid, void** ppv) override;
    tessmark::RefCount AddRef() override;
    tessmark::RefCount Release() override;
    HRESULT Reserved() override;
    HRESULT GetSourceData(const char16_t* path, const char16_t* key, std::int32_t* size,
                          char** buffer) override;

    /// Serves `blob` for `key`; a key without a blob reports size 0.
    void Serve(const std::u16string& key, std::string blob);
    void SetScript(Script script) { script_ = script; }

    /// Size queries (first calls) and fills (second calls) so far.
    int SizeCalls() const { return sizeCalls_; }
    int FillCalls() const { return fillCalls_; }
    int Fetches(const std::u16string& key) const;
    const std::vector<std::u16string>& Paths() const { return paths_; }
    int ReferenceCalls() const { return referenceCalls_; }

private:
    std::map<std::u16string, std::string> blobs_;
    std::map<std::u16string, int> fetches_;
    std::vector<std::u16string> paths_;
    Script script_;
    std::string foreignBuffer_;
    int sizeCalls_ = 0;
    int fillCalls_ = 0;
    int referenceCalls_ = 0;
};

} // namespace testkit

#endif // TESSMARK_TESTS_KIT_SCRIPTEDPROVIDER_H
