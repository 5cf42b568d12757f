// The module's entry routine on Windows. Only process detach does work: it
// frees the instance registry's storage (components still alive are not
// touched). The static destructors run after it and find the storage gone.
#include "Tessmark.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_DETACH) {
        tessmark::InstanceRegistry& registry = tessmark::TheInstanceRegistry();
        if (reserved) {
            // The process is ending and its other threads are gone, perhaps
            // one of them inside the lock: nothing can race the free.
            registry.FreeStorage();
        } else {
            const platform::RecursiveLockGuard guard(tessmark::RegistryLock());
            registry.FreeStorage();
        }
    }
    return TRUE;
}
