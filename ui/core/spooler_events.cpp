// The spooler's events in the interface module: devmode conversion (and the
// driver's defaults for a new printer), printer events and driver upgrades.
// Initialising a printer writes the fixed printer-data values and registers
// the model's papers as spooler forms.
#include <winddiui.h>

#include "model_data.h"
#include "model_forms.h"
#include "printer_data_store.h"

namespace {

// Answers the spooler's calls into the driver by opening the named printer, acquiring its model
// data, doing the work and giving both back in reverse order. Each entry point holds them only for
// the length of its call and keeps no state between calls. Initialising and upgrading ask for full
// access, since they change forms or printer data; filling in a default devmode does not.
HANDLE OpenPrinterByName(LPWSTR pPrinterName, DWORD dwAccess) {
    if (pPrinterName == nullptr) return nullptr;
    PRINTER_DEFAULTSW defaults = {};
    defaults.DesiredAccess = dwAccess;
    HANDLE hPrinter = nullptr;
    if (!OpenPrinterW(pPrinterName, &hPrinter, dwAccess != 0 ? &defaults : nullptr)) return nullptr;
    return hPrinter;
}

BOOL InitializePrinter(LPWSTR pPrinterName) {
    HANDLE hPrinter = OpenPrinterByName(pPrinterName, PRINTER_ALL_ACCESS);
    if (hPrinter == nullptr) return FALSE;
    MODELDATA* pModel = AcquireModelData(hPrinter);
    // Zero-filled, and allocated before either pointer is tested, so one cleanup path below can
    // release whichever of the two exists.
    auto* pdm = static_cast<DRVDEVMODE*>(GlobalAlloc(GPTR, sizeof(DRVDEVMODE)));
    BOOL bDone = FALSE;
    if (pModel != nullptr && pdm != nullptr) {
        RegisterModelForms(hPrinter, pModel);
        // Must come before SaveDeviceSettings, which takes its settings from this devmode.
        SetDefaultDevmode(pdm, hPrinter, pModel);
        SaveDeviceSettings(pdm, hPrinter, pModel, nullptr);
        DWORD dwVoxa = 0;
        SetPrinterDataW(hPrinter, const_cast<LPWSTR>(u"VOXAInfo"), REG_DWORD, reinterpret_cast<LPBYTE>(&dwVoxa),
                        sizeof dwVoxa);
        DWORD dwType = 0, cbNeeded = 0;
        GetPrinterDataW(hPrinter, const_cast<LPWSTR>(u"VOXAInfo"), &dwType, reinterpret_cast<LPBYTE>(&dwVoxa),
                        sizeof dwVoxa, &cbNeeded);
        bDone = TRUE;
    } else {
        // Missing model data takes precedence when both are missing.
        SetLastError(pModel == nullptr ? ERROR_FILE_NOT_FOUND : ERROR_NOT_ENOUGH_MEMORY);
    }
    if (pdm != nullptr) GlobalFree(pdm);
    if (pModel != nullptr) ReleaseModelData(pModel);
    ClosePrinter(hPrinter);
    return bDone;
}

typedef HANDLE(WINAPI* PFNREVERTTOPRINTERSELF)();
typedef BOOL(WINAPI* PFNIMPERSONATEPRINTERCLIENT)(HANDLE hToken);

BOOL RefreshCache() {
    HMODULE hSpoolss = LoadLibraryW(u"spoolss.dll");
    if (hSpoolss == nullptr) return FALSE;
    auto pfnRevert = reinterpret_cast<PFNREVERTTOPRINTERSELF>(
        reinterpret_cast<void*>(GetProcAddress(hSpoolss, "RevertToPrinterSelf")));
    auto pfnImpersonate = reinterpret_cast<PFNIMPERSONATEPRINTERCLIENT>(
        reinterpret_cast<void*>(GetProcAddress(hSpoolss, "ImpersonatePrinterClient")));
    BOOL bDone = FALSE;
    if (pfnRevert != nullptr && pfnImpersonate != nullptr) {
        // Reverting drops the client's identity and yields the token that restores it, so the two
        // calls belong together; without the second the thread would go on under the spooler's own
        // identity.
        HANDLE hToken = pfnRevert();
        if (hToken != nullptr) pfnImpersonate(hToken);
        bDone = TRUE;
    }
    FreeLibrary(hSpoolss);
    return bDone;
}

}  // namespace

QUILL_EXPORT BOOL WINAPI DrvConvertDevMode(LPWSTR pPrinterName, PDEVMODEW pdmIn, PDEVMODEW pdmOut, LONG* pcbNeeded,
                                           DWORD fMode) {
    // Three outcomes: converted, defaults wanted, or failure. Only the second needs the printer,
    // so the others return before it is opened.
    const INT iAnswer = ConvertDevModeForSpooler(pdmIn, pdmOut, pcbNeeded, fMode, &kDriverConvertInfo);
    if (iAnswer == CONVERT_DONE) return TRUE;
    if (iAnswer != CONVERT_FILLDEFAULTS) return FALSE;
    // Access 0 makes the helper pass no defaults, so the printer opens with the spooler's default
    // rights.
    HANDLE hPrinter = OpenPrinterByName(pPrinterName, 0);
    if (hPrinter == nullptr) return FALSE;
    MODELDATA* pModel = AcquireModelData(hPrinter);
    BOOL bDone = FALSE;
    if (pModel != nullptr) {
        SetDefaultDevmode(reinterpret_cast<DRVDEVMODE*>(pdmOut), hPrinter, pModel);
        ReleaseModelData(pModel);
        bDone = TRUE;
    }
    ClosePrinter(hPrinter);
    return bDone;
}

QUILL_EXPORT BOOL WINAPI DrvPrinterEvent(LPWSTR pPrinterName, INT DriverEvent, DWORD Flags, LPARAM lParam) {
    (void)Flags;
    (void)lParam;
    switch (DriverEvent) {
    case PRINTER_EVENT_INITIALIZE: return InitializePrinter(pPrinterName);
    case PRINTER_EVENT_CACHE_REFRESH: return RefreshCache();
    // Events without work here count as handled, so the spooler sees no failure.
    default: return TRUE;
    }
}

QUILL_EXPORT BOOL WINAPI DrvUpgradePrinter(DWORD Level, LPBYTE pDriverUpgradeInfo) {
    // The cast below is valid only for level 1, whose structure carries the printer name.
    if (Level != 1 || pDriverUpgradeInfo == nullptr) return FALSE;
    const auto* pUpgrade = reinterpret_cast<const DRIVER_UPGRADE_INFO_1W*>(pDriverUpgradeInfo);
    HANDLE hPrinter = OpenPrinterByName(pUpgrade->pPrinterName, PRINTER_ALL_ACCESS);
    if (hPrinter == nullptr) return FALSE;
    MODELDATA* pModel = AcquireModelData(hPrinter);
    if (pModel != nullptr) {
        // Removing first lets the forms be registered anew from the current model data.
        RemoveModelForms(hPrinter, pModel);
        RegisterModelForms(hPrinter, pModel);
        ReleaseModelData(pModel);
    }
    ClosePrinter(hPrinter);
    return TRUE;
}
