// The HTML page of the example letter, opened in headless Chromium: the text
// the browser holds, paragraph by paragraph, is the text format's output of
// the same render. Skipped where Chromium is not installed (.ci/run installs it).
#include "CliRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using clitest::RunCli;
using clitest::TempDir;

// TESSMARK_SOURCE_DIR is a macro the build must define; wrapping it in std::string lets the + join
// text.
const std::string kExamples = std::string(TESSMARK_SOURCE_DIR) + "/examples";

const char* const kChromiumNames[] = {"chromium", "chromium-browser"};

// The first of kChromiumNames that is an executable on PATH.
std::string FindChromium() {
    // getenv gives null when PATH is unset, and a std::string must not be built from null.
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    // The name is the outer loop, so "chromium" in a late folder wins over "chromium-browser" in
    // an early one.
    for (const char* name : kChromiumNames) {
        std::size_t begin = 0;
        // The bound is <= so that an empty last entry is still visited: in "/bin:" (size 5) the
        // second pass starts at 5, finds an empty folder and tries ".", and then begin is 6 and
        // the loop ends.
        while (begin <= folders.size()) {
            const std::size_t end = std::min(folders.find(':', begin), folders.size());
            const std::string folder = end > begin ? folders.substr(begin, end - begin) : ".";
            const std::string candidate = folder + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0)
                return candidate;
            begin = end + 1;
        }
    }
    return {};
}

std::string Unescape(std::string text) {
    // Applied in order, each over the result of the one before. No replacement holds a '$', which
    // regex_replace would read as a group reference. The no-break space becomes its two UTF-8
    // bytes.
    static const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"},          {"&gt;", ">"},  {"&quot;", "\""}, {"&#39;", "'"},
        {"&nbsp;", "\xC2\xA0"}, {"&amp;", "&"}, // last, so that "&amp;lt;" stays "&lt;"
    };
    for (const auto& [entity, character] : entities)
        text = std::regex_replace(text, std::regex(entity), character);
    return text;
}

// The text of the page's main blocks, one line per block, as the text
// format writes paragraphs.
std::string ShownText(const std::string& dom) {
    std::smatch main;
    // [\s\S] stands in for '.', which does not match line ends in this regex syntax.
    if (!std::regex_search(dom, main, std::regex("<main>([\\s\\S]*)</main>")))
        return "(no main element)";
    // A named copy, because the regex iterators below point into it and must not outlive it.
    const std::string blocks = main[1];
    std::string text;
    // The lazy *? ends each match at the nearest </p>; a greedy one would run to the last and join
    // all the paragraphs.
    const std::regex paragraph("<p[^>]*>([\\s\\S]*?)</p>");
    bool first = true;
    for (auto it = std::sregex_iterator(blocks.begin(), blocks.end(), paragraph);
         it != std::sregex_iterator(); ++it) {
        // A flag and not text.empty() decides on the separator, so an empty first paragraph keeps
        // its line: "" and "b" give "\nb\n".
        if (!first)
            text += '\n';
        first = false;
        // Tags go before entities are decoded; the other way round, a written "&lt;b&gt;" would
        // become "<b>" and be stripped as a tag.
        text += Unescape(std::regex_replace((*it)[1].str(), std::regex("<[^>]*>"), ""));
    }
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    return text;
}

// Times change between two renders; their digits are not compared.
std::string WithoutDigits(const std::string& text) {
    // One '#' for each digit, so the number of digits still counts: "09:41" equals "10:52", but
    // not "9:41".
    return std::regex_replace(text, std::regex("[0-9]"), "#");
}

TEST(CliHtmlPage, TheExampleReadsInChromiumAsItsTextFormat) {
    const std::string chromium = FindChromium();
    if (chromium.empty())
        GTEST_SKIP() << "chromium not found on PATH (neither 'chromium' nor 'chromium-browser'); "
                        "install Debian's chromium package to run this test";
    TempDir dir;
    const std::vector<std::string> render = {"render",
                                             "--doc",
                                             kExamples + "/letter.xml",
                                             "--data",
                                             "customer=" + kExamples + "/data/customer.xml",
                                             "--data",
                                             "orders=" + kExamples + "/data/orders-1.xml," +
                                                 kExamples + "/data/orders-2.xml",
                                             kExamples + "/letter.xml"};
    const auto text = RunCli(render);
    ASSERT_EQ(text.exitCode, 0) << text.err;
    const fs::path page = dir.Path() / "letter.html";
    // A copy of the same arguments, so that the two renders differ only in format and destination.
    auto html = render;
    html.insert(html.end(), {"--format", "html", "-o", page.string()});
    const auto written = RunCli(html);
    ASSERT_EQ(written.exitCode, 0) << written.err;

    // The profile lies in the test's own folder, which keeps the run apart from any profile the
    // user has. --dump-dom prints the parsed page to standard output.
    std::vector<std::string> browser = {"--headless",
                                        "--disable-gpu",
                                        "--no-first-run",
                                        "--disable-background-networking",
                                        "--disable-component-update",
                                        "--disable-sync",
                                        "--user-data-dir=" + (dir.Path() / "profile").string(),
                                        "--dump-dom",
                                        "file://" + page.string()};
    if (::geteuid() == 0)
        browser.insert(browser.begin(), "--no-sandbox"); // Chromium's sandbox refuses root
    const auto dom = RunCli(browser, "", dir.Path().string(), chromium);
    ASSERT_EQ(dom.exitCode, 0) << dom.err;
    // ShownText drops every tag, so the comparison below would pass without any styling; this line
    // checks that the style's span is there.
    EXPECT_NE(dom.out.find("<span class=\"st-Letter\""), std::string::npos) << dom.out;
    EXPECT_EQ(WithoutDigits(ShownText(dom.out)), WithoutDigits(text.out)) << dom.out;
}

} // namespace
