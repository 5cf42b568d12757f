// The module loader on Windows: Tessmark.dll through LoadLibraryW, as a host
// loads it.
#include "ModuleLoader.h"

#include <tessmark/TessmarkText.h>

#include <gtest/gtest.h>

#include <windows.h>

namespace testkit {

// The module sits next to the test programs; its full path is that folder and
// the module's file name.
const char* ModulePath() {
    // Worked out on the first call and kept for the whole process, so the pointer returned below
    // stays valid.
    static const std::string path = [] {
        wchar_t self[MAX_PATH + 1] = {};
        const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH + 1);
        std::u16string folder(reinterpret_cast<const char16_t*>(self), length);
        // The +1 keeps the separator: "C:\t\a.exe" becomes "C:\t\". Without a separator npos + 1
        // wraps to 0, the whole text is erased and the bare file name remains.
        folder.erase(folder.find_last_of(u"\\/") + 1);
        return tessmark::ToUtf8(folder) + TESSMARK_MODULE_PATH;
    }();
    return path.c_str();
}

LoadedModule::LoadedModule(const std::string& path) {
    const std::u16string widePath = tessmark::ToUtf16(path);
    const HMODULE module = LoadLibraryW(reinterpret_cast<const wchar_t*>(widePath.c_str()));
    // On failure handle_ and factory_ are left as they were, and error_ carries the system's code
    // for CreateComponent to show.
    if (!module) {
        error_ = "LoadLibraryW failed with error " + std::to_string(GetLastError());
        return;
    }
    handle_ = reinterpret_cast<void*>(module);
    factory_ = reinterpret_cast<ClassFactoryFuncPtr>(
        reinterpret_cast<void*>(GetProcAddress(module, "ClassFactoryFunc")));
    clearCache_ = reinterpret_cast<ClearXMLSrcDataCacheFuncPtr>(
        reinterpret_cast<void*>(GetProcAddress(module, "ClearXMLSrcDataCacheFunc")));
    // The library stays loaded even when an export is missing; the destructor frees it through
    // handle_.
    if (!factory_ || !clearCache_)
        error_ = "export missing";
}

LoadedModule::~LoadedModule() {
    if (handle_)
        FreeLibrary(static_cast<HMODULE>(handle_));
}

ComPtr<ITaggedText> LoadedModule::CreateComponent() const {
    if (!factory_) {
        ADD_FAILURE() << "module not loaded: " << error_;
        return nullptr;
    }
    void* raw = nullptr;
    const HRESULT hr = factory_(1, &IID_ITaggedText, &raw);
    // Stricter than a test for failure codes: another success code, or S_OK with a null pointer,
    // also fails the test.
    if (hr != S_OK || !raw) {
        ADD_FAILURE() << "ClassFactoryFunc failed: " << std::hex << hr;
        return nullptr;
    }
    return ComPtr<ITaggedText>::adopt(static_cast<ITaggedText*>(raw));
}

} // namespace testkit
