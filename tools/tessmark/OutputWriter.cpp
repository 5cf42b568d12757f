/*
 * Turns resolutions into output bytes through a writer chosen by format. The text, ansi and JSON
 * writers share a base that puts the heading before the formatted calls and returns the bytes at
 * once. The HTML writer returns nothing per record and gives the whole page from Finish, so a
 * caller has to write both results.
 */
#include "OutputWriter.h"

namespace tessmark::cli {
namespace {

// Text, ansi and JSON: each record as it comes, a heading line before it,
// and a blank line between two records, as head(1) writes files.
class StreamWriter : public OutputWriter {
public:
    std::string Record(const std::vector<SinkCall>& calls, const std::string& heading) final {
        std::string out;
        if (!heading.empty()) {
            // Only a record with a heading clears first_, so records without headings follow each
            // other with no blank line added here.
            out = (first_ ? "==> " : "\n==> ") + heading + " <==\n";
            first_ = false;
        }
        return out + Format(calls);
    }

protected:
    virtual std::string Format(const std::vector<SinkCall>& calls) = 0;

private:
    bool first_ = true;
};

class TextWriter final : public StreamWriter {
    std::string Format(const std::vector<SinkCall>& calls) override { return FormatAsText(calls); }
};

class JsonWriter final : public StreamWriter {
    std::string Format(const std::vector<SinkCall>& calls) override { return FormatAsJson(calls); }
};

class AnsiWriter final : public StreamWriter {
public:
    std::string Legend() const override { return formatter_.Legend(); }

private:
    std::string Format(const std::vector<SinkCall>& calls) override {
        return formatter_.Format(calls);
    }

    // Kept across records, so a style holds its look and Legend covers what was formatted so far.
    AnsiFormatter formatter_;
};

class HtmlWriter final : public OutputWriter {
public:
    explicit HtmlWriter(HtmlPageOptions options) : page_(std::move(options)) {}

    std::string Record(const std::vector<SinkCall>& calls, const std::string& heading) override {
        page_.Add(calls, heading);
        return {};
    }
    std::string Finish() override { return page_.Finish(); }

private:
    HtmlPage page_;
};

} // namespace

std::unique_ptr<OutputWriter> MakeOutputWriter(const WriterOptions& options) {
    switch (options.format) {
    case OutputFormat::Text:
        break;
    case OutputFormat::Ansi:
        if (options.colour)
            return std::make_unique<AnsiWriter>();
        break;
    case OutputFormat::Json:
        return std::make_unique<JsonWriter>();
    case OutputFormat::Html:
        return std::make_unique<HtmlWriter>(options.page);
    }
    // Text, ansi without colour and a value that matches no case end here, so the result is never
    // null.
    return std::make_unique<TextWriter>();
}

} // namespace tessmark::cli
