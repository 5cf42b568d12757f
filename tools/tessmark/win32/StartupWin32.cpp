/*
 * Turns the process's wide command line into UTF-8 arguments and switches the three standard
 * descriptors to binary mode.
 */
#include "Startup.h"

#include <tessmark/TessmarkHost.h>

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

namespace tessmark::cli {

std::vector<std::string> CommandLineArguments() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> utf8;
    // A failed split gives the same empty list as a command without arguments.
    if (arguments == nullptr)
        return utf8;
    for (int i = 1; i < count; ++i)
        utf8.push_back(ToUtf8(reinterpret_cast<const char16_t*>(arguments[i])));
    // The pointers and their strings are one block, freed by this single call.
    LocalFree(arguments);
    return utf8;
}

void UseBinaryStandardStreams() {
    for (const int fd : {0, 1, 2})
        _setmode(fd, _O_BINARY);
}

} // namespace tessmark::cli
