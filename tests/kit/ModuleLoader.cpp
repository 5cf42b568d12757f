/*
 * Loads the module under test with dlopen, looks up its two exports and creates components through
 * the factory. The constructor does not throw on failure but leaves a message in error_, which
 * CreateComponent adds to the test failure when there is no factory. Components have to be
 * released before their LoadedModule goes, since dlclose may unmap their code.
 */
#include "ModuleLoader.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace testkit {

const char* ModulePath() {
    return TESSMARK_MODULE_PATH;
}

LoadedModule::LoadedModule(const std::string& path) {
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* message = dlerror();
        error_ = message ? message : "dlopen failed";
        return;
    }
    factory_ = reinterpret_cast<ClassFactoryFuncPtr>(dlsym(handle_, "ClassFactoryFunc"));
    clearCache_ =
        reinterpret_cast<ClearXMLSrcDataCacheFuncPtr>(dlsym(handle_, "ClearXMLSrcDataCacheFunc"));
    if (!factory_ || !clearCache_)
        error_ = "export missing";
}

LoadedModule::~LoadedModule() {
    if (handle_)
        dlclose(handle_);
}

ComPtr<ITaggedText> LoadedModule::CreateComponent() const {
    if (!factory_) {
        ADD_FAILURE() << "module not loaded: " << error_;
        return nullptr;
    }
    void* raw = nullptr;
    const HRESULT hr = factory_(1, &IID_ITaggedText, &raw);
    if (hr != S_OK || !raw) {
        ADD_FAILURE() << "ClassFactoryFunc failed: " << std::hex << hr;
        return nullptr;
    }
    return ComPtr<ITaggedText>::adopt(static_cast<ITaggedText*>(raw));
}

} // namespace testkit
