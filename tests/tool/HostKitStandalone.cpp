// The host kit must compile alone in a C++17 host: this file includes nothing
// else, and touches every part of the kit.
#include <tessmark/TessmarkHost.h>

// Renders `markup` with the module at `modulePath`; the HRESULT of the first failing step.
HRESULT RenderWithStandaloneKit(const char* modulePath, const char* markup) {
    tessmark::Module module(modulePath);
    if (!module.IsLoaded())
        return E_FAIL;
    tessmark::MemoryProvider provider;
    provider.ServeRecords(u"stream", {"<a>1</a>"});
    const std::u16string docPath = tessmark::ToUtf16("C:\\a.doc");
    const std::u16string text = tessmark::ToUtf16(markup);
    auto [hr, component] = module.CreateComponent();
    if (Failed(hr))
        return hr;
    hr = component->SetSourceDataProvider(&provider);
    if (Failed(hr))
        return hr;
    tessmark::CallRecorder sink;
    hr = component->ResolveTaggedText(docPath.c_str(), text.c_str(), 0, &sink);
    component.reset();
    const std::string back = tessmark::ToUtf8(text);
    return back == markup && sink.BeganOutput() ? hr : E_UNEXPECTED;
}
