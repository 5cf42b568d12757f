// The per-load diagnostic log. The switch is read at the first report of a
// load; once that open step has run, its outcome holds until unload.
#include "diagnostics/ErrorLog.h"
#include "diagnostics/ResultCodeNames.h"
#include "diagnostics/EscapedText.h"

#include "platform/ClassRegistry.h"
#include "platform/ComputerName.h"
#include "platform/HostEngine.h"
#include "platform/RecursiveLock.h"
#include "platform/Registry.h"
#include "platform/TempFile.h"
#include "platform/TextConversion.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// Constant-initialised, so it exists before any static constructor and every
// report (even one from another static's constructor) takes it; it is never
// destroyed, so a report during unload finds it working.
constinit platform::RecursiveLock logLock;
std::FILE* logFile = nullptr;
std::int32_t openAttempted = 0;

constexpr std::size_t kProgIdSize = 256;
constexpr std::size_t kKeyPathSize = 260;
constexpr std::size_t kComputerNameSize = 260;
constexpr std::size_t kNameBufferSize = 2048;
constexpr const char* kKeyPathFormat = "Software\\Corvane\\Applications\\%s\\PrefSets\\OrtelErrLog";

// The ProgID in the narrow code page into `buffer`. One that doesn't fit
// whole is refused (left empty, as a failed conversion leaves it): a cut name
// could be another application's. No key path holds one that long anyway.
void StoreProgId(const std::u16string& progId, char (&buffer)[kProgIdSize]) {
    buffer[0] = '\0';
    const std::string text = platform::ToNarrow(progId);
    if (text.size() < kProgIdSize)
        std::memcpy(buffer, text.c_str(), text.size() + 1);
}

void WriteHeader(std::FILE* file, const char* progId) {
    // asctime's text ends with its own line end, which ends the line.
    char timestamp[32] = "\n";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == static_cast<std::time_t>(-1) || !localtime_r(&now, &local) ||
        !asctime_r(&local, timestamp))
        std::strcpy(timestamp, "\n");
    // A name that can't be read shows as the empty text.
    char computerName[kComputerNameSize];
    platform::ReadComputerName(computerName, sizeof computerName);

    // The two names come from outside; written escaped, they can't break
    // the header's lines or run terminal escapes when the log is viewed.
    std::fprintf(file, "Timestamp   : %s", timestamp);
    std::fputs("Computer    : ", file);
    diagnostics::WriteEscaped(file, computerName);
    std::fputs("\nApplication : ", file);
    diagnostics::WriteEscaped(file, progId);
    std::fputs("\n\n", file);
}

// The open step; the log stream when the switch is on, else null. Locals are
// declared so that they go in the cleanup order: key, ProgID, registry,
// library.
std::FILE* openLogStream() {
    platform::HostEngine engine = platform::HostEngine::Load();
    if (!engine.IsLoaded())
        return nullptr;
    const platform::QGetAppCLSIDFunc getAppClsid = engine.GetAppCLSID();
    if (!getAppClsid)
        return nullptr;
    GUID clsid{};
    if (getAppClsid(&clsid) < 0)
        return nullptr;

    // One reading of the registry file serves the ProgID and the switch.
    const platform::Registry registry = platform::Registry::LoadUserFile();
    std::u16string progIdText;
    // Not examined: without a ProgID the key path simply names no key.
    (void)platform::FindProgIDOfClass(registry, clsid, progIdText);
    char progId[kProgIdSize];
    StoreProgId(progIdText, progId);

    char keyPath[kKeyPathSize];
    const int pathLength = std::snprintf(keyPath, sizeof keyPath, kKeyPathFormat, progId);
    if (pathLength < 0 || static_cast<std::size_t>(pathLength) >= sizeof keyPath)
        return nullptr; // a path that doesn't fit names no key we could open
    platform::RegistryKey key;
    if (key.Open(registry, platform::RegistryRoot::CurrentUser, keyPath,
                 platform::RegistryAccess::QueryValue) != platform::RegistryStatus::Success)
        return nullptr;
    unsigned char value[4];
    std::uint32_t valueSize = sizeof value;
    if (key.QueryValue(nullptr, value, &valueSize) != platform::RegistryStatus::Success)
        return nullptr;
    // Only a 4-byte value is a switch; a shorter one leaves the log off.
    if (valueSize != sizeof value)
        return nullptr;
    std::uint32_t enabled = 0;
    std::memcpy(&enabled, value, sizeof enabled);
    if (enabled == 0)
        return nullptr;

    std::FILE* file = platform::CreateTemporaryStream("OrtelErrLog");
    if (!file)
        return nullptr;
    WriteHeader(file, progId);
    return file;
}

void openErrorLog() noexcept {
    // First, so the open is attempted once per load whatever its outcome,
    // and a report from inside the open step doesn't start another.
    openAttempted = 1;
    try {
        logFile = openLogStream();
    } catch (...) {
        logFile = nullptr; // out of memory: the log stays off
    }
}

void closeErrorLog() noexcept {
    // Never waits for the lock: at unload its holder may be a thread that
    // won't run again. A thread that is still writing keeps the stream; every
    // line is flushed, and the process is ending.
    if (!logLock.TryLock())
        return;
    if (logFile) {
        std::fclose(logFile);
        logFile = nullptr;
    }
    // Closed for good: a report from a later unload step doesn't reopen it.
    openAttempted = 1;
    logLock.Unlock();
}

// Registered ahead of the module's other statics so that it runs after
// their destructors, which may still report.
struct ErrorLogCloser {
    constexpr ErrorLogCloser() noexcept = default;
    ~ErrorLogCloser() { closeErrorLog(); }
};
__attribute__((init_priority(101))) ErrorLogCloser errorLogCloser;

} // namespace

void diagnostics::reportError(HRESULT hr, const char* extraText, const char* sourceFile,
                              int line) noexcept {
    platform::RecursiveLockGuard guard(logLock);
    if (openAttempted == 0)
        openErrorLog();
    if (!logFile)
        return;
    char names[kNameBufferSize];
    nameResultCode(hr, sizeof names, names);
    const std::size_t labelLength = strnlen(names, sizeof names - 1);
    const char* codeName = labelLength + 1 < sizeof names ? names + labelLength + 1 : "";
    std::fprintf(logFile, "%s(%d): Error 0x%.8x ([%s] %s).  %s\n", sourceFile ? sourceFile : "",
                 line, static_cast<unsigned>(hr), names, codeName, extraText ? extraText : "");
    std::fflush(logFile);
}
