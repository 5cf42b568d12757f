// A host's first steps with an installed Tessmark: load the plug-in from the
// path the package gives with the installed host kit, create a component and
// check that it answers.
#include <tessmark/TessmarkHost.h>

#include <cstdint>
#include <cstdio>

namespace {

int Fail(const char* what) {
    std::fprintf(stderr, "%s (module %s)\n", what, TESSMARK_MODULE);
    return 1;
}

} // namespace

int main() {
    const tessmark::Module module(TESSMARK_MODULE);
    if (!module.IsLoaded()) {
        std::fprintf(stderr, "%s\n", module.Error().c_str());
        return Fail("the module did not load");
    }
    auto [hr, component] = module.CreateComponent();
    if (hr != S_OK || !component)
        return Fail("ClassFactoryFunc did not create a component");

    // Plain text is told apart by its first characters, before any parse.
    std::int32_t result = -1;
    if (component->ValidateMarkup(u"plain text", &result) != S_FALSE || result != 0)
        return Fail("ValidateMarkup did not answer S_FALSE for plain text");
    if (module.ClearSourceDataCache() != S_OK)
        return Fail("ClearXMLSrcDataCacheFunc failed");
    if (component.detach()->Release() != 0)
        return Fail("the last Release did not destroy the component");

    std::printf("loaded %s\n", TESSMARK_MODULE);
    return 0;
}
