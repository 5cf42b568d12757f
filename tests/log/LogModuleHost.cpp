// A minimal host for the log tests: loads Tessmark.so (Tessmark.dll), makes
// one component and runs the commands it is given, each load in a process of
// its own.
//   log_module_host <module> [command...]
//     preload <library>     dlopen the library by path (RTLD_GLOBAL; LoadLibraryW)
//     validate              ValidateMarkup(u"x", nullptr): a reported E_INVALIDARG
//     replace <from> <to>   rename a file (a registry change during the load)
//     lookup                resolves data lookups against a provider whose
//                           record is not well-formed, and one without stream
// Exits 0 when every step did what it should.
#include <tessmark/TessmarkHost.h>

#include <cstdio>
#include <cstring>
#include <string>
#ifndef _WIN32
#include <dlfcn.h>
#endif

namespace {

enum ExitCode {
    kDone = 0,
    kUsage = 2,
    kNoModule = 3,
    kWrongResult = 4,
    kNoPreload = 5,
    kNoRename = 6
};

bool Preload(const char* path) {
#ifdef _WIN32
    const std::u16string widePath = tessmark::ToUtf16(path);
    return LoadLibraryW(reinterpret_cast<const wchar_t*>(widePath.c_str())) != nullptr;
#else
    return dlopen(path, RTLD_NOW | RTLD_GLOBAL) != nullptr;
#endif
}

int Run(int argc, char** argv, ITaggedText* component) {
    for (int i = 2; i < argc; ++i) {
        const char* command = argv[i];
        if (std::strcmp(command, "validate") == 0) {
            if (component->ValidateMarkup(u"x", nullptr) != E_INVALIDARG)
                return kWrongResult;
        } else if (std::strcmp(command, "lookup") == 0) {
            // One record of length 3 ("<a" and its NUL): not well-formed.
            tessmark::MemoryProvider provider;
            provider.Serve(u"s", std::string("\x03\x00\x00\x00<a\0", 7));
            tessmark::CallRecorder sink;
            component->SetSourceDataProvider(&provider);
            if (component->ResolveTaggedText(nullptr,
                                             u"<body><intstgxml stream=\"s\" select=\"/a\"/>"
                                             u"<intstgxml select=\"/a\"/></body>",
                                             0, &sink) != S_OK)
                return kWrongResult;
        } else if (std::strcmp(command, "preload") == 0 && i + 1 < argc) {
            if (!Preload(argv[++i]))
                return kNoPreload;
        } else if (std::strcmp(command, "replace") == 0 && i + 2 < argc) {
            if (std::rename(argv[i + 1], argv[i + 2]) != 0)
                return kNoRename;
            i += 2;
        } else {
            return kUsage;
        }
    }
    return kDone;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return kUsage;
    const tessmark::Module module(argv[1]);
    auto [hr, component] = module.CreateComponent();
    if (Failed(hr))
        return kNoModule;
    const int result = Run(argc, argv, component.get());
    component.reset();
    return result;
}
