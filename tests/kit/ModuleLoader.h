// The built Tessmark.so (Tessmark.dll), loaded by the tests with
// tessmark::Module as a host loads it.
#ifndef TESSMARK_TESTS_KIT_MODULELOADER_H
#define TESSMARK_TESTS_KIT_MODULELOADER_H

#include <tessmark/TessmarkHost.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace testkit {

#ifdef _WIN32
/// The path of the built module under test: on Windows the build names the
/// file only (TESSMARK_MODULE_PATH), which sits next to the test programs.
inline const char* ModulePath() {
    static const std::string path = [] {
        std::wstring self(MAX_PATH, L'\0');
        for (;;) {
            const DWORD length =
                GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
            if (length == 0)
                return std::string(TESSMARK_MODULE_PATH); // the system's search finds it
            if (length < self.size()) {
                self.resize(length);
                break;
            }
            self.resize(self.size() * 2); // the name was cut short
        }
        std::u16string folder(reinterpret_cast<const char16_t*>(self.data()), self.size());
        folder.erase(folder.find_last_of(u"\\/") + 1);
        return tessmark::ToUtf8(folder) + TESSMARK_MODULE_PATH;
    }();
    return path.c_str();
}
#else
/// The path of the built module under test.
inline const char* ModulePath() {
    return TESSMARK_MODULE_PATH;
}
#endif

/// A new component of `module` (the holder owns the one reference). Fails
/// the current test and returns null when creation fails.
inline tessmark::ComPtr<ITaggedText> NewComponent(const tessmark::Module& module) {
    auto [hr, component] = module.CreateComponent();
    if (Failed(hr))
        ADD_FAILURE() << "ClassFactoryFunc failed: 0x" << std::hex << hr;
    return std::move(component);
}

} // namespace testkit

#endif // TESSMARK_TESTS_KIT_MODULELOADER_H
