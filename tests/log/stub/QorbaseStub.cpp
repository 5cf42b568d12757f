// A stand-in for the host engine library, driven by the environment:
//   QORBASE_STUB_CLSID     the class identifier to hand out, "{XXXXXXXX-...}"
//   QORBASE_STUB_RESULT    the result code to return, hexadecimal (default 0)
//   QORBASE_STUB_CALLS     a file that gets one line per call
//   QORBASE_STUB_DELAY_MS  a pause inside each call, to let callers pile up
// Built a second time without its export, as a library that lacks it.
#include <tessmark/TessmarkTypes.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#ifdef _WIN32
#define QORBASE_EXPORT __declspec(dllexport)
#else
#define QORBASE_EXPORT __attribute__((visibility("default")))
#endif

#ifdef QORBASE_STUB_WITHOUT_EXPORT
extern "C" QORBASE_EXPORT HRESULT QGetSomethingElse(GUID* clsid) {
    (void)clsid;
    return S_OK;
}
#else
namespace {

bool ParseClsid(const char* text, GUID& clsid) {
    unsigned d1 = 0, d2 = 0, d3 = 0, b[8] = {};
    if (std::sscanf(text, "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}", &d1, &d2, &d3, &b[0], &b[1],
                    &b[2], &b[3], &b[4], &b[5], &b[6], &b[7]) != 11)
        return false;
    clsid.Data1 = d1;
    clsid.Data2 = static_cast<std::uint16_t>(d2);
    clsid.Data3 = static_cast<std::uint16_t>(d3);
    for (int i = 0; i < 8; ++i)
        clsid.Data4[i] = static_cast<std::uint8_t>(b[i]);
    return true;
}

void NoteCall() {
    const char* path = std::getenv("QORBASE_STUB_CALLS");
    if (!path)
        return;
    if (std::FILE* file = std::fopen(path, "a")) {
        std::fputs("QGetAppCLSID\n", file);
        std::fclose(file);
    }
}

} // namespace

extern "C" QORBASE_EXPORT HRESULT QGetAppCLSID(GUID* clsid) {
    NoteCall();
    if (const char* delay = std::getenv("QORBASE_STUB_DELAY_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(delay)));
    const char* result = std::getenv("QORBASE_STUB_RESULT");
    const auto code = result ? static_cast<HRESULT>(std::strtoul(result, nullptr, 16)) : S_OK;
    if (code < 0)
        return code;
    const char* text = std::getenv("QORBASE_STUB_CLSID");
    if (!clsid || !text || !ParseClsid(text, *clsid))
        return E_FAIL;
    return code;
}
#endif
