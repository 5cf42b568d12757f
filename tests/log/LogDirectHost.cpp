// A host for the log tests that calls reportError itself (linked with the
// module's static library), for codes and timings the module can't produce.
//   log_direct_host [command...]
//     report <hex code> <line> <file> <extra>     one report; "@null": a null text
//     threads <count> <hex code>                  that many threads report at once
//     replace <from> <to>                         rename a file
// Exits 0 when every step ran.
#include "diagnostics/ErrorLog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <latch>
#include <thread>
#include <vector>

namespace {

enum ExitCode { kDone = 0, kUsage = 2, kNoRename = 6 };

HRESULT ParseCode(const char* text) {
    return static_cast<HRESULT>(std::strtoul(text, nullptr, 16));
}

const char* TextOrNull(const char* argument) {
    return std::strcmp(argument, "@null") == 0 ? nullptr : argument;
}

// Every thread is released at once, so their first reports meet at the lock.
void ReportFromThreads(int count, HRESULT code) {
    std::latch start(count);
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back([&start, code, i] {
            start.arrive_and_wait();
            diagnostics::reportError(code, nullptr, "threads.cpp", 100 + i);
        });
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* command = argv[i];
        if (std::strcmp(command, "report") == 0 && i + 4 < argc) {
            diagnostics::reportError(ParseCode(argv[i + 1]), TextOrNull(argv[i + 4]), TextOrNull(argv[i + 3]),
                        std::atoi(argv[i + 2]));
            i += 4;
        } else if (std::strcmp(command, "threads") == 0 && i + 2 < argc) {
            const int count = std::atoi(argv[i + 1]);
            if (count <= 0)
                return kUsage;
            ReportFromThreads(count, ParseCode(argv[i + 2]));
            i += 2;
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
