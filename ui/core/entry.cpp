// Module entry of the printer-interface module: it keeps its own handle for
// its resources and its own model-data cache and lock while it is loaded.
#include <windows.h>

#include "interface_module.h"
#include "model_data.h"

QUILL_EXPORT BOOL WINAPI DllMain(HINSTANCE hModule, DWORD dwReason, LPVOID lpReserved) {
    (void)lpReserved;
    if (dwReason == DLL_PROCESS_ATTACH) {
        g_hInterfaceModule = reinterpret_cast<HMODULE>(hModule);
        InitModelDataCache();
    } else if (dwReason == DLL_PROCESS_DETACH) {
        FreeModelDataCache();
        g_hInterfaceModule = nullptr;
    }
    return TRUE;
}
