// The computer's name, and what a buffer too small for it gives.
#include "platform/ComputerName.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Compares ReadComputerName with the name from gethostname, then tries buffers one byte short, one
// byte long, null and exactly large enough.
std::string SystemHostName() {
    char name[HOST_NAME_MAX + 1] = {};
    // A truncated name may come back unterminated; the byte held back stays zero and ends the
    // string.
    gethostname(name, sizeof name - 1);
    return name;
}

TEST(ComputerNameTest, ReadsTheHostName) {
    char buffer[260];
    ASSERT_TRUE(platform::ReadComputerName(buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer), SystemHostName());
}

TEST(ComputerNameTest, TooSmallBufferGivesTheEmptyText) {
    const std::string name = SystemHostName();
    ASSERT_FALSE(name.empty());
    // Room for all but the terminator.
    std::string buffer(name.size(), 'x');
    EXPECT_FALSE(platform::ReadComputerName(buffer.data(), buffer.size()));
    EXPECT_EQ(buffer[0], '\0');
    char one = 'x';
    EXPECT_FALSE(platform::ReadComputerName(&one, 1));
    EXPECT_EQ(one, '\0');
    EXPECT_FALSE(platform::ReadComputerName(nullptr, 10));
}

TEST(ComputerNameTest, ExactFitIsWhole) {
    const std::string name = SystemHostName();
    // One byte more than the failing buffer above: a five-letter name needs six, counting the
    // terminator.
    std::string buffer(name.size() + 1, 'x');
    EXPECT_TRUE(platform::ReadComputerName(buffer.data(), buffer.size()));
    EXPECT_STREQ(buffer.c_str(), name.c_str());
}

} // namespace
