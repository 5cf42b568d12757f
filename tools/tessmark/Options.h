// What one run of the command-line host was asked to do.
#ifndef TESSMARK_TOOLS_TESSMARK_OPTIONS_H
#define TESSMARK_TOOLS_TESSMARK_OPTIONS_H

#include <optional>
#include <string>
#include <vector>

namespace tessmark::cli {

inline constexpr int kExitSuccess = 0;
/// render and blob: a file, the module, the component or the output failed,
/// or a warning came under --strict.
inline constexpr int kExitFailure = 1;
/// Bad arguments, or no FILE with a terminal as standard input (every
/// command); also check's exit for any error.
inline constexpr int kExitUsage = 2;
/// check: the text is not tagged text.
inline constexpr int kExitNotTagged = 1;
inline constexpr int kExitCheckError = 2;

enum class Command { Render, Check, Blob, Merge };
enum class OutputFormat { Text, Ansi, Json, Html };
enum class ColorWhen { Auto, Always, Never };

/// Source data of one stream from one option: XML files that become one
/// record each (--data), or a ready blob file (--blob).
struct StreamSource {
    enum class Kind { Records, Blob };
    Kind kind = Kind::Records;
    std::string stream; // UTF-8, as given
    std::vector<std::string> files;
};

struct Options {
    Command command = Command::Render;
    std::optional<std::string> modulePath;
    std::optional<std::string> docPath; // UTF-8, as given
    bool caption = false;
    bool strict = false; // any warning fails the run
    bool quiet = false;  // warnings are not printed
    OutputFormat format = OutputFormat::Text;
    ColorWhen color = ColorWhen::Auto;     // for --format ansi
    std::optional<std::string> outputPath; // -o; standard output when not given
    std::vector<StreamSource> sources;     // in command-line order
    std::vector<std::string> inputs;       // "-" is standard input; none means standard input
    // merge
    unsigned threads = 0; // -j; 0: one per core
    bool progress = true; // --no-progress turns it off
};

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_OPTIONS_H
