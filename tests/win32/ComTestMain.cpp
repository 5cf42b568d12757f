// The main of suites that use the DOM adapter directly: the test thread joins
// a single-threaded apartment first, as the module does for each call.
#include <gtest/gtest.h>

#include <objbase.h>

int main(int argc, char** argv) {
    if (CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED) < 0)
        return 1;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
