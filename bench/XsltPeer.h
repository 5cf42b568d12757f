// The peer of W2 a Linux user would reach for: an XSLT stylesheet that writes
// what the tagged text writes, compiled once with libxslt and applied to the
// already parsed source document.
#ifndef TESSMARK_BENCH_XSLTPEER_H
#define TESSMARK_BENCH_XSLTPEER_H

#include "WorkloadFixtures.h"

#include <libxml/tree.h>
#include <libxslt/xsltInternals.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bench {

/// Around the clock fields' values in the stylesheet's output (U+E000 and
/// U+E001, private-use characters no fixture holds), so a check can leave
/// them out as it leaves out the module's runs in the clock style.
inline constexpr char kClockOpen[] = "\xEE\x80\x80";
inline constexpr char kClockClose[] = "\xEE\x80\x81";

/// The stylesheet equivalent to `pieces`: text as written, a paragraph as a
/// line break, the document's name and folder from parameters, the clock
/// fields from EXSLT's date functions, each lookup as a for-each over its
/// expression that writes the nodes' string values, or its alt text.
std::string StylesheetOf(const std::vector<workload::Piece>& pieces);

class XsltPeer {
public:
    explicit XsltPeer(const std::vector<workload::Piece>& pieces);
    bool Compiled() const { return stylesheet_ != nullptr; }

    /// Applies the stylesheet to `source` and serialises the result: the
    /// text output, or nothing when either step fails.
    std::optional<std::string> Apply(xmlDoc* source) const;

private:
    struct Free {
        void operator()(xsltStylesheet* stylesheet) const;
    };
    std::unique_ptr<xsltStylesheet, Free> stylesheet_;
};

/// `text` without the stretches from kClockOpen to kClockClose.
std::string WithoutClockValues(const std::string& text);

} // namespace bench

#endif // TESSMARK_BENCH_XSLTPEER_H
