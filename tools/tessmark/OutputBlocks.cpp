/*
 * Groups calls into blocks in one pass. Runs point into `calls`, so that vector must outlive the
 * blocks unchanged.
 */
#include "OutputBlocks.h"

#include <algorithm>

namespace tessmark::cli {

bool OutputBlock::HasText() const {
    // Each run's text can be dereferenced because SplitIntoBlocks keeps only calls that have one.
    return std::any_of(runs.begin(), runs.end(),
                       [](const SinkCall* run) { return !run->text->empty(); });
}

std::vector<OutputBlock> SplitIntoBlocks(const std::vector<SinkCall>& calls) {
    std::vector<OutputBlock> blocks(1);
    bool written = false;
    for (const SinkCall& call : calls) {
        if (call.kind == SinkCall::Kind::Text && call.text) {
            blocks.back().runs.push_back(&call);
            written = written || !call.text->empty();
        } else if (call.kind == SinkCall::Kind::Paragraph) {
            // Never reset, so two breaks in a row after text leave an empty block between them.
            if (written)
                blocks.emplace_back();
            blocks.back().style = call.style;
        }
    }
    return blocks;
}

} // namespace tessmark::cli
