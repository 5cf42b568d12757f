// Texts that cost libxml2 more than linear time, through the command: its
// own account of a refused text comes from the module's parse, so it meets
// the module's bounds and gives the module's reason, whether the text is
// checked, rendered as mark-up or read as source data.
#include "CliRunner.h"
#include "kit/HostileText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using clitest::RunCli;
using clitest::TempDir;
namespace hostile = testkit::hostile;

struct HostileCase {
    const char* name;
    std::string xml;
    std::string cause; // the module parser's reason
};

void PrintTo(const HostileCase& c, std::ostream* out) {
    *out << c.name;
}

// The cause follows the file's name and, where the parser stood, its place.
bool Explains(const std::string& err, const std::string& file, const std::string& cause) {
    const std::size_t at = err.find(file);
    return at != std::string::npos && err.find(": " + cause + "\n", at) != std::string::npos;
}

class CliHostileInput : public ::testing::TestWithParam<HostileCase> {
protected:
    TempDir dir;
    const std::string file = dir.Write("hostile.xml", GetParam().xml);
};

TEST_P(CliHostileInput, CheckGivesTheModulesReason) {
    const auto result = RunCli({"check", file});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_EQ(result.out, "not tagged text\n");
    EXPECT_TRUE(Explains(result.err, file, GetParam().cause)) << result.err;
    EXPECT_NE(result.err.find("is well-formed XML, but past the module parser's limits"),
              std::string::npos)
        << result.err;
}

TEST_P(CliHostileInput, RenderAsMarkupGivesTheModulesReason) {
    const auto result = RunCli({"render", file});
    EXPECT_NE(result.exitCode, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(Explains(result.err, file, GetParam().cause)) << result.err;
    EXPECT_NE(result.err.find("tessmark: the mark-up is well-formed XML, but past the module "
                              "parser's limits"),
              std::string::npos)
        << result.err;
}

TEST_P(CliHostileInput, SourceDataIsPassedOverWithTheModulesReason) {
    const auto result = RunCli({"render", "--data", "s=" + file, "-"},
                               R"(<body><intstgxml stream="s" select="/*" alt="none"/></body>)");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "none\n");
    EXPECT_TRUE(Explains(result.err, file,
                         GetParam().cause + "; stream 's' will not use this "
                                            "record"))
        << result.err;
}

// Each just past one of the module parser's bounds (the benchmarks take
// them to megabytes).
INSTANTIATE_TEST_SUITE_P(
    Cases, CliHostileInput,
    ::testing::Values(HostileCase{"ManyAttributes", hostile::ManyAttributes(100'000),
                                  "Element has more than 2048 attributes"},
                      HostileCase{"NamespacesInScope", hostile::NamespacesInScope(8, 2000, 2000),
                                  "Namespace declarations in scope exceed the document's limit"},
                      HostileCase{"Enumeration", hostile::Enumeration(3000),
                                  "Attribute enumerations exceed the document's limit"},
                      HostileCase{
                          "DefaultedAttributes", hostile::DefaultedAttributes(2048, 16),
                          "Attributes, written and defaulted, exceed the document's limit"}),
    [](const auto& info) { return std::string(info.param.name); });

// Entity text joined into one text parses as it did, through every path.
TEST(CliHostileInputTest, MergedEntityTextParses) {
    TempDir dir;
    const std::string file = dir.Write("merged.xml", hostile::MergedEntityText(100'000));
    const auto checked = RunCli({"check", file});
    EXPECT_EQ(checked.exitCode, 0) << checked.err;
    EXPECT_EQ(checked.out, "tagged text\n");

    const auto looked = RunCli({"render", "--data", "s=" + file, "-"},
                               R"(<body><intstgxml stream="s" select="/r" alt="none"/></body>)");
    EXPECT_EQ(looked.exitCode, 0) << looked.err;
    EXPECT_EQ(looked.out, std::string(100'000, 'x') + "\n");
    EXPECT_EQ(looked.err, "");
}

// The command's account of a lookup that fell back to its alt selects again
// as the module does, within the module's bounds: a selection past them is
// told as failed, for the reason the module gave up on it.
TEST(CliHostileInputTest, LookupsAreSelectedAgainWithinTheModulesBounds) {
    TempDir dir;
    std::string source = "<r>";
    for (int i = 0; i < 5'000; ++i)
        source += "<e/>";
    const std::string file = dir.Write("source.xml", source + "</r>");
    struct Case {
        const char* select;
        const char* told;
    };
    // 5,000 x 5,000 steps; a union whose merge libxml2 does not count.
    const Case cases[] = {
        {"//e[count(//e) = 0]", "which failed (Operation limit exceeded)"},
        {"//e[count(//e|//e|//e) = 0]", "which failed (Operation limit exceeded)"},
        {"/r/none|/r/nothing", "which matched nothing"},
    };
    for (const Case& c : cases) {
        const auto result = RunCli({"render", "--data", "s=" + file, "-"},
                                   std::string(R"(<body><intstgxml stream="s" select=")") +
                                       c.select + R"(" alt="none"/></body>)");
        EXPECT_EQ(result.exitCode, 0) << c.select << ": " << result.err;
        EXPECT_EQ(result.out, "none\n") << c.select;
        EXPECT_NE(result.err.find(c.told), std::string::npos) << c.select << ": " << result.err;
    }
}

} // namespace
