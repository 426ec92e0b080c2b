// Test module qtspoolui: the printer-interface entry points the spooler calls.
// DrvConvertDevMode answers a default devmode with a 16-byte private part;
// DrvPrinterEvent writes printer data on initialize (calling back into the
// spooler, as a driver does) and, like DrvUpgradePrinter, notes each call in
// <root>/uimod-events.txt, since the module is unloaded between calls.
// DrvDocumentEvent notes the document events there too.
#include <quillctl/root.h>
#include <windows.h>
#include <winddiui.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "kernel/text.h"

namespace {

void Note(const char* what, const char16_t* printer) {
    std::string path = std::string(QuillGetSystemRoot()) + "/uimod-events.txt";
    if (FILE* f = fopen(path.c_str(), "a")) {
        if (*printer)
            fprintf(f, "%s %s\n", what, QuillUtf16ToUtf8(printer).c_str());
        else
            fprintf(f, "%s\n", what);
        fclose(f);
    }
}

}  // namespace

QUILL_EXPORT BOOL DrvPrinterEvent(LPWSTR pPrinterName, int DriverEvent, DWORD Flags, LPARAM lParam) {
    if (DriverEvent == 3) {  // PRINTER_EVENT_INITIALIZE
        Note("initialize", pPrinterName);
        HANDLE h = nullptr;
        PRINTER_DEFAULTSW def = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        if (OpenPrinterW(pPrinterName, &h, &def)) {
            DWORD zero = 0;
            SetPrinterDataW(h, const_cast<LPWSTR>(u"VOXAInfo"), REG_DWORD, reinterpret_cast<LPBYTE>(&zero), 4);
            ClosePrinter(h);
        }
    } else if (DriverEvent == 4) {  // PRINTER_EVENT_DELETE
        Note("delete", pPrinterName);
    }
    return TRUE;
}

QUILL_EXPORT BOOL DrvConvertDevMode(LPWSTR pPrinterName, PDEVMODEW pdmIn, PDEVMODEW pdmOut, LONG* pcbNeeded,
                                    DWORD fMode) {
    const LONG need = sizeof(DEVMODEW) + 16;
    if (fMode != 4 || !pcbNeeded) return FALSE;  // only CDM_DRIVER_DEFAULT
    if (!pdmOut || *pcbNeeded < need) {
        *pcbNeeded = need;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    memset(pdmOut, 0, need);
    lstrcpynW(pdmOut->dmDeviceName, pPrinterName, CCHDEVICENAME);
    pdmOut->dmSpecVersion = 0x401;
    pdmOut->dmSize = sizeof(DEVMODEW);
    pdmOut->dmDriverExtra = 16;
    pdmOut->dmFields = DM_PAPERSIZE;
    pdmOut->dmPaperSize = 9;
    BYTE* extra = reinterpret_cast<BYTE*>(pdmOut) + sizeof(DEVMODEW);
    for (int i = 0; i < 16; ++i) extra[i] = static_cast<BYTE>(0xD0 + i);
    *pcbNeeded = need;
    return TRUE;
}

QUILL_EXPORT BOOL DrvUpgradePrinter(DWORD Level, LPBYTE pDriverUpgradeInfo) {
    if (Level == 1 && pDriverUpgradeInfo) Note("upgrade", *reinterpret_cast<LPWSTR*>(pDriverUpgradeInfo));
    return TRUE;
}

// Each document event is noted as "event CODE dc|nodc" with what its input
// says; at the end of a page the module draws a frame on the application's
// page and asks the rendering module an escape of its own, as a driver's
// stamp does.
QUILL_EXPORT int DrvDocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                  PVOID pvOut) {
    std::string line = "event " + std::to_string(iEsc) + (hdc ? " dc" : " nodc");
    if (iEsc == 1 && pvIn && cbIn >= sizeof(DOCEVENT_CREATEDCPRE)) {  // CREATEDCPRE
        const auto* pre = static_cast<const DOCEVENT_CREATEDCPRE*>(pvIn);
        line += pre->bIC ? " ic " : " dc ";
        line += QuillUtf16ToUtf8(pre->pszDevice ? pre->pszDevice : u"");
        if (pvOut && cbOut >= sizeof(PDEVMODEW)) *static_cast<PDEVMODEW*>(pvOut) = nullptr;
    } else if (iEsc == 5 && pvIn && cbIn >= sizeof(DOCINFOW*)) {  // STARTDOCPRE
        const DOCINFOW* di = *static_cast<DOCINFOW* const*>(pvIn);
        line += " " + QuillUtf16ToUtf8(di && di->lpszDocName ? di->lpszDocName : u"");
    } else if (iEsc == 13 && pvIn && cbIn >= sizeof(DWORD)) {  // STARTDOCPOST
        line += " job=" + std::to_string(*static_cast<DWORD*>(pvIn));
    } else if (iEsc == 11 && pvIn && cbIn >= sizeof(DOCEVENT_ESCAPE)) {  // ESCAPE
        line += " escape=" + std::to_string(static_cast<DOCEVENT_ESCAPE*>(pvIn)->iEscape);
    } else if (iEsc == 7 && hdc) {  // ENDPAGE
        Rectangle(hdc, 1, 1, 50, 50);
        char echo[2] = {'s', 0}, back[2] = {};
        line += " echo=" + std::to_string(ExtEscape(hdc, 9999, 2, echo, 2, back));
    }
    Note(line.c_str(), u"");
    return 1;
}
