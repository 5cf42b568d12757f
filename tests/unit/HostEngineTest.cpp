// The host engine library holder, with libraries that are or aren't there.
#include "platform/HostEngine.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using platform::HostEngine;

TEST(HostEngineTest, MissingLibraryIsNotLoaded) {
    const HostEngine engine("libqorbase-that-does-not-exist.so");
    EXPECT_FALSE(engine.IsLoaded());
    EXPECT_EQ(engine.GetAppCLSID(), nullptr);
    EXPECT_FALSE(HostEngine(nullptr).IsLoaded());
    EXPECT_FALSE(HostEngine().IsLoaded());
}

TEST(HostEngineTest, LibraryWithoutTheExportGivesNoFunction) {
    // Any library that is surely there and lacks QGetAppCLSID.
    const HostEngine engine("libm.so.6");
    ASSERT_TRUE(engine.IsLoaded());
    EXPECT_EQ(engine.GetAppCLSID(), nullptr);
}

TEST(HostEngineTest, MovingHandsOverTheLibrary) {
    HostEngine first("libm.so.6");
    ASSERT_TRUE(first.IsLoaded());
    HostEngine second(std::move(first));
    EXPECT_FALSE(first.IsLoaded());
    EXPECT_TRUE(second.IsLoaded());
    first = std::move(second);
    EXPECT_TRUE(first.IsLoaded());
    EXPECT_FALSE(second.IsLoaded());
    first = HostEngine();
    EXPECT_FALSE(first.IsLoaded());
}

} // namespace
