// A resolution's calls as the blocks a reader sees: a new block at each
// paragraph break once something has been written; a break before that
// gives the first block its style instead.
#ifndef TESSMARK_TOOLS_TESSMARK_OUTPUTBLOCKS_H
#define TESSMARK_TOOLS_TESSMARK_OUTPUTBLOCKS_H

#include <tessmark/TessmarkHost.h>

#include <optional>
#include <string>
#include <vector>

namespace tessmark::cli {

struct OutputBlock {
    std::optional<std::u16string>
        style;                         // the paragraph break's; none for a first block without one
    std::vector<const SinkCall*> runs; // the AppendText calls with a text, in order

    /// Whether any run has text to show.
    bool HasText() const;
};

/// Never empty: a resolution without calls is one empty block.
std::vector<OutputBlock> SplitIntoBlocks(const std::vector<SinkCall>& calls);

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_OUTPUTBLOCKS_H
