// Loads the built Tessmark.so with dlopen and creates components, as a host.
#ifndef TESSMARK_TESTS_KIT_MODULELOADER_H
#define TESSMARK_TESTS_KIT_MODULELOADER_H

#include <tessmark/ComPtr.h>
#include <tessmark/ITaggedText.h>

#include <string>

namespace testkit {

/// The path of the built module under test.
const char* ModulePath();

class LoadedModule {
public:
    /// Loads `path` (default: the module under test). Check Loaded().
    explicit LoadedModule(const std::string& path = ModulePath());
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    bool Loaded() const { return handle_ && factory_ && clearCache_; }
    const std::string& Error() const { return error_; }

    ClassFactoryFuncPtr Factory() const { return factory_; }
    ClearXMLSrcDataCacheFuncPtr ClearCache() const { return clearCache_; }

    /// A new component's ITaggedText (the holder owns the one reference).
    /// Fails the current test and returns null when creation fails.
    ComPtr<ITaggedText> CreateComponent() const;

private:
    void* handle_ = nullptr;
    ClassFactoryFuncPtr factory_ = nullptr;
    ClearXMLSrcDataCacheFuncPtr clearCache_ = nullptr;
    std::string error_;
};

} // namespace testkit

#endif // TESSMARK_TESTS_KIT_MODULELOADER_H
