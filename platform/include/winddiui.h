// The printer-interface module's side of the driver interface: the functions
// the spooler and applications call in it without showing a sheet, and the
// records they pass. Written from the public DDI reference.
#pragma once

#include "windef.h"
#include "winbase.h"
#include "wingdi.h"
#include "winspool.h"
#include "compstui.h"

#include <cstddef>

// DrvConvertDevMode modes.
#define CDM_CONVERT 0x01
#define CDM_CONVERT351 0x02
#define CDM_DRIVER_DEFAULT 0x04

// DrvPrinterEvent events and flags.
#define PRINTER_EVENT_CONFIGURATION_CHANGE 0
// Events are consecutive numbers, not bits, so DriverEvent is compared for equality.
// PRINTER_EVENT_FLAG_NO_UI is a bit and travels in the separate Flags argument.
#define PRINTER_EVENT_ADD_CONNECTION 1
#define PRINTER_EVENT_DELETE_CONNECTION 2
#define PRINTER_EVENT_INITIALIZE 3
#define PRINTER_EVENT_DELETE 4
#define PRINTER_EVENT_CACHE_REFRESH 5
#define PRINTER_EVENT_CACHE_DELETE 6
#define PRINTER_EVENT_ATTRIBUTES_CHANGED 7
#define PRINTER_EVENT_FLAG_NO_UI 0x00000001

// DevQueryPrintEx's query.
typedef struct _DEVQUERYPRINT_INFO {
    // The two WORDs fill bytes 0 to 3 and the handle needs 8-byte alignment, so 4 bytes of padding
    // follow Level. The three pointers then sit at 8, 16 and 24 and the two DWORDs at 32 and 36,
    // which gives the 40 bytes asserted below.
    WORD cbSize;
    WORD Level;
    HANDLE hPrinter;
    DEVMODEW* pDevMode;
    LPWSTR pszErrorStr;
    // Counted in characters, not bytes: room for 64 characters means a 128-byte buffer.
    DWORD cchErrorStr;
    DWORD cchNeeded;
} DEVQUERYPRINT_INFO, *PDEVQUERYPRINT_INFO;
static_assert(sizeof(DEVQUERYPRINT_INFO) == 40, "DEVQUERYPRINT_INFO is 40 bytes on x64");
static_assert(offsetof(DEVQUERYPRINT_INFO, hPrinter) == 8 && offsetof(DEVQUERYPRINT_INFO, cchNeeded) == 36);

// DrvUpgradePrinter's level-1 information.
typedef struct _DRIVER_UPGRADE_INFO_1W {
    // DrvUpgradePrinter receives this record as a plain LPBYTE, so Level has to be checked before
    // the pointer is cast to this type.
    LPWSTR pPrinterName;
    LPWSTR pOldDriverDirectory;
} DRIVER_UPGRADE_INFO_1W, *PDRIVER_UPGRADE_INFO_1W;

// Document events: GDI tells the printer's interface module (through the
// spooler's DocumentEvent) of each step of a printer DC's life.
#define DOCUMENTEVENT_FIRST 1
#define DOCUMENTEVENT_CREATEDCPRE 1
#define DOCUMENTEVENT_CREATEDCPOST 2
#define DOCUMENTEVENT_RESETDCPRE 3
#define DOCUMENTEVENT_RESETDCPOST 4
#define DOCUMENTEVENT_STARTDOC 5
// Shares the value 5 with DOCUMENTEVENT_STARTDOC, as the ENDDOC pair shares 8, so a switch can't
// list both names of a pair as cases.
#define DOCUMENTEVENT_STARTDOCPRE 5
#define DOCUMENTEVENT_STARTPAGE 6
#define DOCUMENTEVENT_ENDPAGE 7
#define DOCUMENTEVENT_ENDDOC 8
#define DOCUMENTEVENT_ENDDOCPRE 8
#define DOCUMENTEVENT_ABORTDOC 9
#define DOCUMENTEVENT_DELETEDC 10
#define DOCUMENTEVENT_ESCAPE 11
#define DOCUMENTEVENT_ENDDOCPOST 12
// Numbered after the end-of-document events although it belongs to the start of a document, so the
// numbers don't give the order of events.
#define DOCUMENTEVENT_STARTDOCPOST 13
#define DOCUMENTEVENT_QUERYFILTER 14
// One more than the highest event above, 14, so a walk from DOCUMENTEVENT_FIRST stops before this
// value.
#define DOCUMENTEVENT_LAST 15
#define DOCUMENTEVENT_SUCCESS 1
#define DOCUMENTEVENT_UNSUPPORTED 0
// Nonzero like success, so a result has to be compared with these names; a plain truth test would
// take -1 for success.
#define DOCUMENTEVENT_FAILURE (-1)

typedef struct _DOCEVENT_CREATEDCPRE {
    PWSTR pszDriver;
    PWSTR pszDevice;
    PDEVMODEW pdm;
    BOOL bIC;
} DOCEVENT_CREATEDCPRE, *PDCEVENT_CREATEDCPRE;

typedef struct _DOCEVENT_ESCAPE {
    int iEscape;
    int cjInput;
    PVOID pvInData;
} DOCEVENT_ESCAPE, *PDOCEVENT_ESCAPE;

// Has to keep the same signature as DrvDocumentEvent below: a pointer looked up by name is cast to
// this type, and the compiler can't check that cast.
typedef int(WINAPI* PFNDRVDOCUMENTEVENT)(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                         PVOID pvOut);

// The result is unsigned, so GDI_ERROR has to be compared as a DWORD. Where long is 64-bit,
// 0xFFFFFFFFL is 4294967295, and a result stored in a LONG would be -1 and never match it.
typedef DWORD(WINAPI* PFNDRVDEVICECAPABILITIES)(HANDLE hPrinter, PWSTR pDeviceName, WORD iDevCap, PVOID pvOutput,
                                                PDEVMODEW pDevMode);
typedef BOOL(WINAPI* PFNDRVCONVERTDEVMODE)(LPWSTR pPrinterName, PDEVMODEW pdmIn, PDEVMODEW pdmOut, LONG* pcbNeeded,
                                           DWORD fMode);
typedef BOOL(WINAPI* PFNDRVPRINTEREVENT)(LPWSTR pPrinterName, INT DriverEvent, DWORD Flags, LPARAM lParam);
typedef BOOL(WINAPI* PFNDRVUPGRADEPRINTER)(DWORD Level, LPBYTE pDriverUpgradeInfo);
typedef BOOL(WINAPI* PFNDEVQUERYPRINTEX)(PDEVQUERYPRINT_INFO pDQPInfo);

// GDI_ERROR as DrvDeviceCapabilities answers it.
#ifndef GDI_ERROR
#define GDI_ERROR (0xFFFFFFFFL)
#endif

// The sheet entry points' records (their lParamInit from the spooler).
#define DM_ADVANCED 0x10
#define DM_NOPERMISSION 0x20
#define DM_USER_DEFAULT 0x40

typedef struct _DOCUMENTPROPERTYHEADER {
    WORD cbSize;
    WORD Reserved;
    HANDLE hPrinter;
    LPWSTR pszPrinterName;
    PDEVMODEW pdmIn;
    PDEVMODEW pdmOut;
    DWORD cbOut;
    DWORD fMode;
} DOCUMENTPROPERTYHEADER, *PDOCUMENTPROPERTYHEADER;
// Pins the layout both sides rely on: pointers from offset 8 to 39, then cbOut at 40 and fMode at
// 44.
static_assert(sizeof(DOCUMENTPROPERTYHEADER) == 48, "DOCUMENTPROPERTYHEADER is 48 bytes on x64");
static_assert(offsetof(DOCUMENTPROPERTYHEADER, pdmOut) == 32 && offsetof(DOCUMENTPROPERTYHEADER, fMode) == 44);

// Goes in DEVICEPROPERTYHEADER's Flags. Its value differs from DM_NOPERMISSION, 0x20, so the two
// can't stand in for each other.
#define DPS_NOPERMISSION 0x0001

typedef struct _DEVICEPROPERTYHEADER {
    WORD cbSize;
    WORD Flags;
    HANDLE hPrinter;
    LPWSTR pszPrinterName;
} DEVICEPROPERTYHEADER, *PDEVICEPROPERTYHEADER;
static_assert(sizeof(DEVICEPROPERTYHEADER) == 24, "DEVICEPROPERTYHEADER is 24 bytes on x64");

// Both sheet entry points have this same type, so the compiler won't notice if their pointers are
// swapped.
typedef LONG(WINAPI* PFNDRVDOCUMENTPROPERTYSHEETS)(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);
typedef LONG(WINAPI* PFNDRVDEVICEPROPERTYSHEETS)(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);

// The functions a printer-interface module exports.
extern "C" {
// C linkage keeps the exported names unmangled, so they can be found by their plain names.
DWORD WINAPI DrvDeviceCapabilities(HANDLE hPrinter, PWSTR pDeviceName, WORD iDevCap, PVOID pvOutput,
                                   PDEVMODEW pDevMode);
BOOL WINAPI DrvConvertDevMode(LPWSTR pPrinterName, PDEVMODEW pdmIn, PDEVMODEW pdmOut, LONG* pcbNeeded, DWORD fMode);
BOOL WINAPI DrvPrinterEvent(LPWSTR pPrinterName, INT DriverEvent, DWORD Flags, LPARAM lParam);
BOOL WINAPI DrvUpgradePrinter(DWORD Level, LPBYTE pDriverUpgradeInfo);
BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO pDQPInfo);
int WINAPI DrvDocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut);
LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);
LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);
}
