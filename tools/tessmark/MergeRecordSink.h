// The sink each thread of a merge resolves its records into: every call
// formatted as it comes, in the format render writes, so that no copy of
// the calls is kept. Each record's bytes go into its RecordExtras.
#ifndef TESSMARK_TOOLS_TESSMARK_MERGERECORDSINK_H
#define TESSMARK_TOOLS_TESSMARK_MERGERECORDSINK_H

#include "FormattedOutput.h"
#include "OutputFormats.h"
#include "OutputWriter.h"

#include <tessmark/TessmarkHost.h>

#include <memory>

namespace tessmark::cli {

class MergeRecordSink final : public MergeSink {
public:
    /// `writer` must outlive the sink.
    MergeRecordSink(const WriterOptions& writer, ControlsShown shown);

    HRESULT BeginOutput() override;
    HRESULT AppendText(const char16_t* text, const char16_t* style) override;
    HRESULT AppendParagraph(const char16_t* style) override;

    void StartRecord(MergeResult& result) override;
    void FinishRecord(MergeResult& result) override;

private:
    template <typename Call> HRESULT Guarded(Call&& call) noexcept;

    ControlsShown shown_;
    std::unique_ptr<CallFormatter> formatter_;
    bool wroteText_ = false;
};

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_MERGERECORDSINK_H
