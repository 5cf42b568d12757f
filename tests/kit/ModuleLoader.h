// The built Tessmark.so, loaded by the tests with tessmark::Module as a host loads it.
#ifndef TESSMARK_TESTS_KIT_MODULELOADER_H
#define TESSMARK_TESTS_KIT_MODULELOADER_H

#include <tessmark/TessmarkHost.h>

#include <gtest/gtest.h>

#include <utility>

namespace testkit {

/// The path of the built module under test.
inline const char* ModulePath() {
    return TESSMARK_MODULE_PATH;
}

/// A new component of `module` (the holder owns the one reference). Fails
/// the current test and returns null when creation fails.
inline ComPtr<ITaggedText> NewComponent(const tessmark::Module& module) {
    auto [hr, component] = module.CreateComponent();
    if (Failed(hr))
        ADD_FAILURE() << "ClassFactoryFunc failed: 0x" << std::hex << hr;
    return std::move(component);
}

} // namespace testkit

#endif // TESSMARK_TESTS_KIT_MODULELOADER_H
