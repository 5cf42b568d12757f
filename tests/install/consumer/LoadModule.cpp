// A host's first steps with an installed Tessmark: load the plug-in from the
// path the package gives, create a component and check that it answers.
#include <tessmark/ComPtr.h>
#include <tessmark/ITaggedText.h>
// The host kit, where installed, must compile on its own as well.
#if __has_include(<TessmarkHost.h>)
#include <tessmark/TessmarkHost.h>
#endif

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>

namespace {

int Fail(const char* what) {
    std::fprintf(stderr, "%s (module %s)\n", what, TESSMARK_MODULE);
    return 1;
}

} // namespace

int main() {
    void* module = dlopen(TESSMARK_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* message = dlerror();
        return Fail(message ? message : "dlopen failed");
    }
    auto factory = reinterpret_cast<ClassFactoryFuncPtr>(dlsym(module, "ClassFactoryFunc"));
    auto clearCache =
        reinterpret_cast<ClearXMLSrcDataCacheFuncPtr>(dlsym(module, "ClearXMLSrcDataCacheFunc"));
    if (!factory || !clearCache)
        return Fail("an export is missing");

    void* raw = nullptr;
    if (factory(1, &IID_ITaggedText, &raw) != S_OK || !raw)
        return Fail("ClassFactoryFunc did not create a component");
    ComPtr<ITaggedText> component = ComPtr<ITaggedText>::adopt(static_cast<ITaggedText*>(raw));

    // Plain text is told apart by its first characters, before any parse.
    std::int32_t result = -1;
    if (component->ValidateMarkup(u"plain text", &result) != S_FALSE || result != 0)
        return Fail("ValidateMarkup did not answer S_FALSE for plain text");
    if (clearCache() != S_OK)
        return Fail("ClearXMLSrcDataCacheFunc failed");
    if (component.detach()->Release() != 0)
        return Fail("the last Release did not destroy the component");

    std::printf("loaded %s\n", TESSMARK_MODULE);
    return 0;
}
