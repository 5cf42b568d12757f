/*
 * Finds the module in the folder this extension was loaded from, loads it once, and runs
 * resolutions and mark-up checks on it. Render and Check each create a new component per call, so
 * the loaded module is what calls have in common. No Python object is touched here, so callers can
 * run both with the interpreter lock released.
 */
#include "Engine.h"

#include <dlfcn.h>

#include <stdexcept>

namespace tessmark::python {
namespace {

// The folder of the file this code was loaded from: the package's folder.
std::string ExtensionFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ExtensionFolder), &info) == 0 || !info.dli_fname)
        throw std::runtime_error("tessmark: cannot find the extension's own file");
    const std::string file = info.dli_fname;
    const std::size_t slash = file.rfind('/');
    // "/a/b/ext.so" gives "/a/b"; a name without a slash gives ".", the current folder.
    return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
}

HRESULT ServeStreams(MemoryProvider& provider, const Streams* streams) {
    if (!streams)
        return S_OK;
    for (const auto& [key, texts] : *streams)
        if (const HRESULT hr = provider.ServeRecords(key, texts); Failed(hr))
            return hr;
    return S_OK;
}

} // namespace

// The function-local static is initialised once even when threads race here. A load that fails is
// kept too, so later calls throw the same error instead of trying again.
const Module& LoadedModule() {
    // The captions are found through the module's file name, so the bundled
    // copy keeps the name Tessmark.so.
    static const Module module(ExtensionFolder() + "/Tessmark.so");
    if (!module.IsLoaded())
        throw std::runtime_error("tessmark: " + module.Error());
    return module;
}

RenderOutcome Render(const RenderRequest& request) {
    RenderOutcome outcome;
    // Declared before the component, which borrows it.
    MemoryProvider provider;
    if (outcome.hr = ServeStreams(provider, request.shared); Failed(outcome.hr))
        return outcome;
    // Served after the shared streams, so that a stream of the same name here takes the shared
    // one's place.
    if (outcome.hr = ServeStreams(provider, request.own); Failed(outcome.hr))
        return outcome;
    auto [hr, component] = LoadedModule().CreateComponent();
    if (outcome.hr = hr; Failed(hr))
        return outcome;
    if (outcome.hr = component->SetSourceDataProvider(&provider); Failed(outcome.hr))
        return outcome;
    CallRecorder sink;
    outcome.hr =
        component->ResolveTaggedText(request.docPath ? request.docPath->c_str() : nullptr,
                                     request.markup.c_str(), request.caption ? 1 : 0, &sink);
    // Filled in even when the resolution failed, so callers must test hr before they look at began
    // or the document.
    outcome.began = sink.BeganOutput();
    outcome.document = MakeDocument(sink.Calls());
    return outcome;
}

HRESULT Check(const std::u16string& text) {
    auto [hr, component] = LoadedModule().CreateComponent();
    if (Failed(hr))
        return hr;
    std::int32_t result = 0;
    return component->ValidateMarkup(text.c_str(), &result);
}

} // namespace tessmark::python
