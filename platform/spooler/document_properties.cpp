// DocumentPropertiesW, AdvancedDocumentPropertiesW and PrinterProperties:
// the spooler loads the printer's interface module (its driver's
// pConfigFile) and calls its sheet entry points, DrvDocumentPropertySheets
// and DrvDevicePropertySheets, through compstui.dll's
// CommonPropertySheetUIW when a sheet is to be shown and directly (with no
// PROPSHEETUI_INFO) when not. The module is freed after the call.
#include <libloaderapi.h>
#include <windows.h>
#include <winddiui.h>
#include <winspool.h>

#include <vector>

#include "spool_internal.h"

namespace {

// Runs a driver's property sheet code for three spooler calls. Each builds a Module on the stack,
// which settles the printer handle and loads the driver's interface module, then looks up one
// entry point and hands it a header structure. Interactive requests go through ShowSheet, and the
// others call the entry directly. Module's destructor undoes the load on every return path, so the
// entry pointer must not outlive it.
typedef LONG(WINAPI* COMMONPROPERTYSHEETUIW)(HWND, PFNPROPSHEETUI, LPARAM, LPDWORD);

// Asks for the size first, then the record, and copies the chosen path out of the buffer. An empty
// vector covers both a failed query and a driver with no such file.
std::vector<WCHAR> DriverFile(HANDLE hPrinter, bool config) {
    DWORD cbNeeded = 0;
    GetPrinterDriverW(hPrinter, nullptr, 2, nullptr, 0, &cbNeeded);
    if (cbNeeded == 0) return {};
    std::vector<BYTE> buf(cbNeeded);
    if (!GetPrinterDriverW(hPrinter, nullptr, 2, buf.data(), cbNeeded, &cbNeeded)) return {};
    const auto* pdi = reinterpret_cast<const DRIVER_INFO_2W*>(buf.data());
    LPWSTR file = config ? pdi->pConfigFile : pdi->pDriverPath;
    if (file == nullptr || file[0] == 0) return {};
    return std::vector<WCHAR>(file, file + lstrlenW(file) + 1);
}

// The printer's interface module, its entry point, and the printer handle
// (opened by name when the caller gave none).
struct Module {
    HANDLE printer = nullptr;
    bool opened = false;
    HMODULE module = nullptr;
    // A handle passed in by the caller stays open; only one that Load opened itself is closed.
    ~Module() {
        if (module) FreeLibrary(module);
        if (opened) ClosePrinter(printer);
    }
    // The name matters only when no handle is given. After a false return the destructor still
    // releases whatever was obtained, so callers can simply return.
    bool Load(HANDLE hPrinter, LPWSTR name) {
        printer = hPrinter;
        if (!printer) {
            if (!name || !OpenPrinterW(name, &printer, nullptr)) return false;
            opened = true;
        }
        std::vector<WCHAR> config = DriverFile(printer, true);
        module = config.empty() ? nullptr : LoadLibraryW(config.data());
        if (!module) SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
        return module != nullptr;
    }
    // Needs a successful Load first, as the lookup is made in the loaded module.
    PFNPROPSHEETUI Entry(const char* name) const {
        auto p = reinterpret_cast<PFNPROPSHEETUI>(reinterpret_cast<void*>(GetProcAddress(module, name)));
        if (!p) SetLastError(ERROR_NOT_SUPPORTED);
        return p;
    }
};

// CommonPropertySheetUIW from compstui.dll; -1 when it cannot be reached.
LONG ShowSheet(HWND hWnd, PFNPROPSHEETUI entry, LPARAM header, DWORD* result) {
    HMODULE ui = LoadLibraryW(u"compstui.dll");
    auto show = ui ? reinterpret_cast<COMMONPROPERTYSHEETUIW>(
                         reinterpret_cast<void*>(GetProcAddress(ui, "CommonPropertySheetUIW")))
                   : nullptr;
    // When the function cannot be reached, *result is left alone, so callers must preset it.
    LONG r = show ? show(hWnd, entry, header, result) : -1;
    if (ui) FreeLibrary(ui);
    return r;
}

LONG DocumentSheets(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW out, PDEVMODEW in, DWORD fMode) {
    Module m;
    if (!m.Load(hPrinter, pDeviceName)) return -1;
    PFNPROPSHEETUI entry = m.Entry("DrvDocumentPropertySheets");
    if (!entry) return -1;
    DOCUMENTPROPERTYHEADER h{};
    h.cbSize = sizeof(h);
    h.hPrinter = m.printer;
    h.pszPrinterName = pDeviceName;
    h.pdmIn = in;
    h.pdmOut = out;
    h.fMode = fMode;
    // A size query: a positive answer from the driver counts only together with a size. An answer
    // of 1 with cbOut 300 gives 300, 1 with cbOut 0 gives -1, and a zero or negative answer passes
    // through.
    if (fMode == 0 || out == nullptr) {  // the size the output needs
        h.fMode = 0;
        h.pdmOut = nullptr;
        LONG r = entry(nullptr, reinterpret_cast<LPARAM>(&h));
        return r > 0 && h.cbOut > 0 ? (LONG)h.cbOut : (r > 0 ? -1 : r);
    }
    if (fMode & DM_IN_PROMPT) {
        // Starting from cancel means a sheet that closes without reporting a result never counts
        // as OK.
        DWORD result = CPSUI_CANCEL;
        LONG r = ShowSheet(hWnd, entry, reinterpret_cast<LPARAM>(&h), &result);
        if (r < 0) return -1;
        return result == CPSUI_OK ? IDOK : IDCANCEL;
    }
    LONG r = entry(nullptr, reinterpret_cast<LPARAM>(&h));
    // Without a prompt any positive answer becomes IDOK, while zero and negative answers reach the
    // caller as they are.
    return r > 0 ? IDOK : r;
}

}  // namespace

WINBASEAPI LONG WINAPI DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pDevModeOutput,
                                           PDEVMODEW pDevModeInput, DWORD fMode) {
    return DocumentSheets(hWnd, hPrinter, pDeviceName, pDevModeOutput, pDevModeInput, fMode);
}

WINBASEAPI LONG WINAPI AdvancedDocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName,
                                                   PDEVMODEW pDevModeOutput, PDEVMODEW pDevModeInput) {
    // Mode 0 with no output buffer takes the size query path, so no sheet is shown.
    if (!pDevModeOutput) return DocumentSheets(hWnd, hPrinter, pDeviceName, nullptr, pDevModeInput, 0);
    LONG r = DocumentSheets(hWnd, hPrinter, pDeviceName, pDevModeOutput, pDevModeInput,
                            DM_ADVANCED | DM_IN_PROMPT | DM_OUT_BUFFER);
    // IDOK becomes 1, IDCANCEL (2) becomes 0, and a negative error is kept.
    return r == IDOK ? 1 : (r < 0 ? r : 0);
}

WINBASEAPI BOOL WINAPI PrinterProperties(HWND hWnd, HANDLE hPrinter) {
    Module m;
    // Load gets no name to open, so a handle is required here.
    if (!hPrinter || !m.Load(hPrinter, nullptr)) return FALSE;
    PFNPROPSHEETUI entry = m.Entry("DrvDevicePropertySheets");
    if (!entry) return FALSE;
    DEVICEPROPERTYHEADER h{};
    h.cbSize = sizeof(h);
    h.hPrinter = hPrinter;
    // Without administer rights the sheet may show the device settings, not change them.
    const spool::PrinterHandle* ph = spool::PrinterFromHandle(hPrinter);
    // A handle that does not resolve to a printer record is treated like one without rights.
    if (ph == nullptr || !spool::HasAdminRights(ph)) h.Flags |= DPS_NOPERMISSION;
    DWORD result = CPSUI_CANCEL;
    // Reports whether the sheet could be shown; cancelling it still gives TRUE, as result is not
    // consulted.
    return ShowSheet(hWnd, entry, reinterpret_cast<LPARAM>(&h), &result) >= 0;
}
