// The texts of --help and --version.
#ifndef TESSMARK_TOOLS_TESSMARK_HELPTEXT_H
#define TESSMARK_TOOLS_TESSMARK_HELPTEXT_H

#include <string>

namespace tessmark::cli {

/// The full help, ending with a line end.
std::string HelpText();
/// "tessmark VERSION" and a line end.
std::string VersionText();
/// The hint printed after a usage error.
std::string UsageHint();

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_HELPTEXT_H
