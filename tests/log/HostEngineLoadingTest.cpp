// Loading the host engine library by its file name, against the stub engines.
#include "platform/HostEngine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <string>

namespace {

using platform::HostEngine;

TEST(HostEngineLoadingTest, FindsACopyAlreadyLoadedInTheProcess) {
    // If the search by name already succeeded here, the success below would not show that the
    // preloaded copy was found.
    ASSERT_FALSE(HostEngine::Load().IsLoaded())
        << "this test needs libqorbase.so off the library search path";
    // Loaded by path, privately: the search by file name matches its soname.
    void* preloaded = dlopen(QORBASE_STUB_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(preloaded, nullptr) << dlerror();
    {
        const HostEngine engine = HostEngine::Load();
        ASSERT_TRUE(engine.IsLoaded());
        const platform::QGetAppCLSIDFunc getAppClsid = engine.GetAppCLSID();
        ASSERT_NE(getAppClsid, nullptr);
        // Equal addresses show that Load found the copy opened above and not a second one mapped
        // from elsewhere.
        EXPECT_EQ(reinterpret_cast<void*>(getAppClsid), dlsym(preloaded, "QGetAppCLSID"));

        // The stub reads this variable on each call, so setting it after loading still takes
        // effect.
        setenv("QORBASE_STUB_CLSID", "{01234567-89AB-CDEF-0123-456789ABCDEF}", 1);
        GUID clsid{};
        EXPECT_EQ(getAppClsid(&clsid), S_OK);
        // The last two groups fill Data4 in written order: 0123-456789ABCDEF becomes the bytes 01,
        // 23 and so on to EF.
        const GUID expected = {
            0x01234567u, 0x89ABu, 0xCDEFu, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
        EXPECT_EQ(clsid, expected);
        unsetenv("QORBASE_STUB_CLSID");
    }
    dlclose(preloaded);
}

TEST(HostEngineLoadingTest, LibraryWithoutTheExport) {
    const HostEngine engine((std::string(QORBASE_STUB_NOEXPORT_DIR) + "/libqorbase.so").c_str());
    ASSERT_TRUE(engine.IsLoaded());
    EXPECT_EQ(engine.GetAppCLSID(), nullptr);
}

} // namespace
