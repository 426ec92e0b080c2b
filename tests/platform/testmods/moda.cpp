// Test module qtmoda: a DllMain that reports to the test, an export that
// bumps the shared static library's counter, and the resources of testres.rc.
#include <cstdlib>

#include <windows.h>

#include "counter.h"
#include "observer.h"

namespace {
HINSTANCE g_self = nullptr;
}

QUILL_EXPORT BOOL WINAPI DllMain(HINSTANCE hinst, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_self = hinst;
        DisableThreadLibraryCalls(hinst);
        // As the printer-interface module does: load its own file once more
        // from inside the attach, so that it stays loaded.
        if (getenv("QT_SELFLOAD")) {
            WCHAR path[MAX_PATH];
            if (GetModuleFileNameW(hinst, path, MAX_PATH)) LoadLibraryW(path);
        }
    }
    QtNotify("qtmoda", reason);
    return TRUE;
}

QUILL_EXPORT int QtBump() { return QtCounterBump(); }

// The handle DllMain was given, so a test can compare it with LoadLibraryW's.
QUILL_EXPORT HINSTANCE QtSelf() { return g_self; }
