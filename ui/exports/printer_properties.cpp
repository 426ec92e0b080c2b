// The module's PrinterProperties: the device sheet for an older caller. It
// carries the spooler's own name, so it is built into the module only, never
// into programs that also call the spooler's PrinterProperties.
#include <windows.h>
#include <winddiui.h>

#include "sheet_entry.h"

QUILL_EXPORT BOOL WINAPI PrinterProperties(HWND hWnd, HANDLE hPrinter) {
    DEVICEPROPERTYHEADER h = {};
    h.cbSize = sizeof h;
    h.hPrinter = hPrinter;
    if (!WritePermission(hPrinter)) {
        h.Flags |= DPS_NOPERMISSION;
    }
    DWORD dwResult = 1;
    CallCommonPropertySheetUi(hWnd, DrvDevicePropertySheets, reinterpret_cast<LPARAM>(&h), &dwResult);
    return static_cast<LONG>(dwResult) > 0;
}
