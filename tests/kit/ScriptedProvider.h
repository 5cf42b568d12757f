// The test kit's SourceDataProvider: serves blobs from a host kit
// MemoryProvider, misbehaves on the two calls of a fetch as a script says,
// counts the calls, and checks the protocol the module promises to keep
// (arguments present, the size query from 0, the fill with the size reported,
// no IUnknown calls; see Borrowed.h).
#ifndef TESSMARK_TESTS_KIT_SCRIPTEDPROVIDER_H
#define TESSMARK_TESTS_KIT_SCRIPTEDPROVIDER_H

#include "Borrowed.h"

#include <tessmark/TessmarkHost.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testkit {

/// One raw record: `length` as the 4-byte field, then `bytes` as they are
/// (for records that lie about their length; tessmark::BuildBlob makes good ones).
std::string RawRecord(std::uint32_t length, const std::string& bytes);

class ScriptedProvider : public Borrowed<tessmark::ProviderBase> {
public:
    /// How the provider misbehaves on the two calls of a fetch (every key alike).
    struct Script {
        HRESULT sizeResult = S_OK;              // result of the size query
        std::optional<std::int32_t> sizeReport; // size to report instead of the blob's
        HRESULT fillResult = S_OK;              // result of the fill call
        bool fillNullsPointer = false;          // sets *buffer to null
        bool fillReplacesPointer = false;       // points *buffer at its own memory
        std::optional<std::int32_t> fillSize;   // size left in *size after the fill
        bool fillWritesNothing = false;         // leaves the buffer as it was
    };

    /// Never called by the module: counted with ReferenceCalls().
    HRESULT Reserved() override;
    /// Writes at most the size it reported, as a provider that keeps its word.
    HRESULT GetSourceData(const char16_t* path, const char16_t* key, std::int32_t* size,
                          char** buffer) override;

    /// Serves `blob` for `key`; a key without a blob reports size 0.
    void Serve(const std::u16string& key, std::string blob);
    void SetScript(Script script) { script_ = script; }

    /// Size queries (first calls) and fills (second calls) so far.
    int SizeCalls() const { return sizeCalls_; }
    int FillCalls() const { return fillCalls_; }
    /// Every GetSourceData call so far.
    int Calls() const { return sizeCalls_ + fillCalls_; }
    int Fetches(const std::u16string& key) const;
    const std::vector<std::u16string>& Paths() const { return paths_; }

private:
    tessmark::MemoryProvider blobs_;
    std::map<std::u16string, int> fetches_;
    std::vector<std::u16string> paths_;
    Script script_;
    std::string foreignBuffer_;
    std::int32_t reported_ = 0;
    int sizeCalls_ = 0;
    int fillCalls_ = 0;
};

} // namespace testkit

#endif // TESSMARK_TESTS_KIT_SCRIPTEDPROVIDER_H
