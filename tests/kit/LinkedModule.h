// The module linked into a test or fuzz target (its static library), served
// through the host kit's tessmark::Module as the plug-in would be.
#ifndef TESSMARK_TESTS_KIT_LINKEDMODULE_H
#define TESSMARK_TESTS_KIT_LINKEDMODULE_H

#include <tessmark/TessmarkHost.h>

namespace testkit {

/// The linked module's two exports, loaded once per process.
inline const tessmark::Module& LinkedModule() {
    static const tessmark::Module module =
        tessmark::Module::Linked(ClassFactoryFunc, ClearXMLSrcDataCacheFunc);
    return module;
}

} // namespace testkit

#endif // TESSMARK_TESTS_KIT_LINKEDMODULE_H
