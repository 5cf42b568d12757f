// A minimal Tessmark host: loads the module, hands it one source document and
// prints a greeting rendered from tagged text. Uses only the public headers.
//
//   example_host PATH/TO/Tessmark.so
#include <tessmark/TessmarkHost.h>

#include <cstdio>
#include <string>

namespace {

// Prints runs as they come and each paragraph break as a line end.
class PrintingSink final : public tessmark::SinkBase {
public:
    HRESULT BeginOutput() override { return S_OK; }
    HRESULT AppendText(const char16_t* text, const char16_t* /*style*/) override {
        std::fputs(tessmark::ToUtf8(text).c_str(), stdout);
        return S_OK;
    }
    HRESULT AppendParagraph(const char16_t* /*style*/) override {
        std::fputc('\n', stdout);
        return S_OK;
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PATH/TO/Tessmark.so\n", argv[0]);
        return 2;
    }
    // Declared first, so that it outlives every component it creates.
    tessmark::Module module(argv[1]);
    if (!module.IsLoaded()) {
        std::fprintf(stderr, "cannot load the module: %s\n", module.Error().c_str());
        return 1;
    }

    // The component borrows the provider and keeps the document path's
    // pointer, so both are declared before it.
    tessmark::MemoryProvider provider;
    provider.ServeRecords(u"customer",
                          {"<customer><name><first>Mira</first> <last>Castellan</last></name>"
                           "</customer>"});
    const std::u16string docPath = u"C:\\Letters\\welcome.doc";

    auto [hr, component] = module.CreateComponent();
    if (Failed(hr)) {
        std::fprintf(stderr, "cannot create a component: 0x%08X\n", static_cast<unsigned>(hr));
        return 1;
    }
    component->SetSourceDataProvider(&provider);

    const std::u16string markup = tessmark::ToUtf16(
        "<body>Hello, <intstgxml stream=\"customer\" select=\"/customer/name/first\" "
        "alt=\"friend\"/>! This is <docname/>.</body>");
    PrintingSink sink;
    hr = component->ResolveTaggedText(docPath.c_str(), markup.c_str(), 0, &sink);
    std::fputc('\n', stdout);
    if (Failed(hr)) {
        std::fprintf(stderr, "resolution failed: 0x%08X\n", static_cast<unsigned>(hr));
        return 1;
    }
    return 0;
}
