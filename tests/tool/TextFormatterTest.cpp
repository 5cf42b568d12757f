// The text format's runs: each written as UTF-8, whatever the mix of ASCII
// and other characters and wherever it falls against the formatter's own
// chunks of ASCII.
#include "OutputFormats.h"

#include <tessmark/TessmarkText.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextFormatter, WritesEachRunAsUtf8WhateverItsLength) {
    const std::u16string tails[] = {u"", u"\u00E9", u"\U0001F600 and on", u"\xD83D", u"x\u20AC"};
    for (const std::size_t ascii : {0u, 1u, 63u, 64u, 65u, 127u, 128u, 129u, 300u}) {
        for (const std::u16string& tail : tails) {
            std::u16string run(ascii, u'a');
            for (std::size_t i = 0; i < ascii; ++i)
                run[i] = static_cast<char16_t>(u' ' + i % 95);
            run += tail;
            if (run.empty())
                continue; // an empty run writes nothing
            tessmark::cli::TextFormatter formatter;
            formatter.Begin();
            formatter.Text(run.c_str(), nullptr);
            formatter.Paragraph(nullptr);
            formatter.Text(run.c_str(), u"Style");
            const std::string line = tessmark::ToUtf8(run);
            EXPECT_EQ(formatter.Finish(), line + "\n" + line + "\n")
                << ascii << " ASCII units, then " << tessmark::ToUtf8(tail);
        }
    }
}

} // namespace
