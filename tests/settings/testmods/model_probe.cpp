// A test module that links the settings library statically, as each driver
// module does: it sets up its model-data cache on attach, frees it on detach,
// and exports one probe that acquires the printer's block and reports it with
// the module's own use count, and one that releases it. Built twice
// (qsprobea, qsprobeb).
#include <windows.h>

#include "model_data.h"

QUILL_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        InitModelDataCache();
    else if (reason == DLL_PROCESS_DETACH)
        FreeModelDataCache();
    return TRUE;
}

// Acquires the printer's model block in this module and gives the module's
// use count of its cached block.
QUILL_EXPORT const MODELDATA* ProbeAcquireModel(HANDLE hPrinter, DWORD* pcUsers) {
    const MODELDATA* p = AcquireModelData(hPrinter);
    GetCachedModelData(pcUsers);
    return p;
}

// Releases a block ProbeAcquireModel gave, as every holder does.
QUILL_EXPORT void ProbeReleaseModel(const MODELDATA* pModel) { ReleaseModelData(const_cast<MODELDATA*>(pModel)); }
