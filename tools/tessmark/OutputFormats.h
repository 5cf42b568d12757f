// The ways render prints a resolution: plain text, text with a colour per
// style, JSON and an HTML page. Each takes one resolution's calls at a time,
// so that a run over several inputs (or records) writes them one after another.
#ifndef TESSMARK_TOOLS_TESSMARK_OUTPUTFORMATS_H
#define TESSMARK_TOOLS_TESSMARK_OUTPUTFORMATS_H

#include <tessmark/TessmarkHost.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tessmark::cli {

/// One resolution formatted call by call, as the sink receives them, so
/// that none need be kept. Finish gives the bytes and starts over.
class CallFormatter {
public:
    virtual ~CallFormatter() = default;
    virtual void Begin() = 0;
    virtual void Text(const char16_t* text, const char16_t* style) = 0;
    virtual void Paragraph(const char16_t* style) = 0;
    virtual std::string Finish() = 0;
    /// The calls of a whole resolution, then Finish.
    std::string Format(const std::vector<SinkCall>& calls);
};

/// The runs as UTF-8, each paragraph break as "\n" once something has been
/// written (so a text never starts with a blank line); a final "\n" is added
/// to output that is not empty and does not end with one.
class TextFormatter final : public CallFormatter {
public:
    void Begin() override {}
    void Text(const char16_t* text, const char16_t* style) override;
    void Paragraph(const char16_t* style) override;
    std::string Finish() override;

private:
    std::string out_;
    bool written_ = false; // a run with text came
};
std::string FormatAsText(const std::vector<SinkCall>& calls);

/// A JSON array, one object per call and per line; "[]" when there were none.
/// Every call is kept, the paragraph breaks before any text included.
class JsonFormatter final : public CallFormatter {
public:
    void Begin() override;
    void Text(const char16_t* text, const char16_t* style) override;
    void Paragraph(const char16_t* style) override;
    std::string Finish() override;

private:
    void Separate();
    std::string out_;
};
std::string FormatAsJson(const std::vector<SinkCall>& calls);

/// As FormatAsText, each style that shows in its own terminal colour or
/// attribute (SGR escapes): runs in their style's look, and a paragraph that
/// carries a style opens with a "¶" in that style's look. Styles are numbered
/// across every resolution given, so a style keeps its look throughout.
class AnsiFormatter {
public:
    /// One resolution's output.
    std::string Format(const std::vector<SinkCall>& calls);
    /// One line per style shown so far, in its look, with the look in words
    /// and where it showed ("runs", "¶ paragraphs"); empty when none showed.
    std::string Legend() const;

private:
    struct Shown {
        std::size_t number;
        bool onRuns = false;
        bool onParagraphs = false;
    };
    std::size_t Number(const std::u16string& style, bool paragraph);

    std::map<std::u16string, Shown> shown_;
    std::vector<std::u16string> order_;
};

/// What an HTML page is made with.
struct HtmlPageOptions {
    bool captions = false;          // marks the page as a caption-mode render
    std::string title;              // the page's title
    std::optional<std::string> css; // replaces the default stylesheet
};

/// One self-contained HTML page: a block per paragraph, with its paragraph
/// style's class and name; a span per run, with one CSS class per style (made
/// from the style's name) and the name on hover; a legend of the styles shown.
class HtmlPage {
public:
    explicit HtmlPage(HtmlPageOptions options) : options_(std::move(options)) {}

    /// Adds one resolution's blocks, under `heading` when it is not empty.
    void Add(const std::vector<SinkCall>& calls, const std::string& heading);
    /// The whole page.
    std::string Finish() const;

private:
    struct Style {
        std::string className;
        std::size_t characters = 0; // written in it, to find the body style
        bool onRuns = false;
        bool onParagraphs = false;
    };
    const Style& Use(const std::u16string& name, std::size_t characters, bool paragraph);
    std::string Stylesheet() const;
    std::string Legend() const;

    HtmlPageOptions options_;
    std::string main_;
    std::map<std::u16string, Style> styles_;
    std::vector<std::u16string> order_; // by first use
    std::vector<std::string> classes_;  // every class given, to keep them distinct
};

/// A CSS class for a style `name` (UTF-8): "st-" and the name with every
/// character other than an ASCII letter, digit, '-' or '_' as '_'. The
/// result is safe in an attribute and a selector as it stands.
std::string StyleClassName(const std::string& name);

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_OUTPUTFORMATS_H
