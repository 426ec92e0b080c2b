// The sheet entry points of the printer-interface module: the document and
// device property sheets through the Common Property Sheet UI, the document
// settings without a sheet, and the older document and printer calls.
#include <windows.h>
#include <winddiui.h>

#include <compstui.h>

#include "interface_module.h"
#include "property_pages.h"
#include "sheet_state.h"

#include "sheet_entry.h"

namespace {

constexpr WORD kSheetIcon = 64062;

typedef LONG(WINAPI* PFN_COMMONPROPERTYSHEETUIW)(HWND, PFNPROPSHEETUI, LPARAM, LPDWORD);

}  // namespace

LONG CallCommonPropertySheetUi(HWND hOwner, PFNPROPSHEETUI pfnSheet, LPARAM lHeader, DWORD* pResult) {
    HMODULE hModule = LoadLibraryA("compstui.dll");
    if (hModule == nullptr) {
        return -1;
    }
    auto pfn = reinterpret_cast<PFN_COMMONPROPERTYSHEETUIW>(
        reinterpret_cast<void*>(GetProcAddress(hModule, "CommonPropertySheetUIW")));
    const LONG r = pfn != nullptr ? pfn(hOwner, pfnSheet, lHeader, pResult) : -1;
    FreeLibrary(hModule);
    return r;
}

BOOL WritePermission(HANDLE hPrinter) {
    DWORD dwOne = 1;
    return SetPrinterDataW(hPrinter, const_cast<LPWSTR>(u"DAT_Permission"), REG_DWORD, reinterpret_cast<LPBYTE>(&dwOne),
                           sizeof dwOne) == ERROR_SUCCESS;
}

namespace {

// The sheet given back at its end. Pages still holding the context (a
// refused sheet, or pages released after the sheet) free it at their release.
void EndSheet(SHEETSTATE* pSheet) {
    // Whichever ends last frees the sheet. If the pages went first, the count is 0 and it is freed
    // now; with two still out the flag is set and PageReleaseCallback frees it at the second
    // release. The flag can thus also be set on a sheet that closed normally.
    PAGECONTEXT* pCtx = pSheet->pPages;
    if (pCtx != nullptr && pCtx->cPages > 0) {
        pCtx->dwFlags |= PAGECTX_SHEETREFUSED;
        return;
    }
    FreeSheetState(pSheet);
}

// Null when no sheet was stored at INIT, after DESTROY has cleared UserData, or when the magic
// number does not match; the entry points then answer -1.
SHEETSTATE* SheetOf(const PROPSHEETUI_INFO* pInfo) {
    SHEETSTATE* pSheet = reinterpret_cast<SHEETSTATE*>(pInfo->UserData);
    return pSheet != nullptr && pSheet->dwMagic == SHEETSTATE_MAGIC ? pSheet : nullptr;
}

// Stores the sheet functions first, because adding the pages calls them. UserData is set after the
// pages were taken, so a failed start leaves no pointer to a sheet that EndSheet has freed or left
// to its pages.
LONG InitSheet(PROPSHEETUI_INFO* pInfo, SHEETSTATE* pSheet) {
    pSheet->pfnComPropSheet = pInfo->pfnComPropSheet;
    pSheet->hComPropSheet = pInfo->hComPropSheet;
    if (!AddPropertySheetPages(pSheet)) {
        EndSheet(pSheet);
        return -1;
    }
    pInfo->UserData = reinterpret_cast<ULONG_PTR>(pSheet);
    // 0 is CPSUI_CANCEL, so a sheet closed without an apply reports a cancel.
    pInfo->Result = 0;
    return 1;
}

LONG GetInfoHeader(LPARAM lParam, LPWSTR pszTitle) {
    PROPSHEETUI_INFO_HEADER* pHeader = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
    if (pHeader != nullptr) {
        pHeader->Flags = PSUIHDRF_PROPTITLE;
        pHeader->pTitle = pszTitle;
        pHeader->hInst = reinterpret_cast<HINSTANCE>(g_hInterfaceModule);
        pHeader->IconID = kSheetIcon;
    }
    return 1;
}

// After an accepted apply: the working copy starts again from the device.
void RefreshAfterApply(SHEETSTATE* pSheet) { RefreshWorkingCopy(pSheet); }

// Settles a devmode in one call: builds a state, converts its applied copy out and frees the
// state. With no mode or no output buffer it answers the size in bytes instead. A mode without
// DM_UPDATE and DM_COPY still builds the state but writes nothing to pdmOut.
LONG DocumentPropertiesNoUi(DOCUMENTPROPERTYHEADER* pHeader) {
    pHeader->cbOut = sizeof(DRVDEVMODE);
    if (pHeader->fMode == 0 || pHeader->pdmOut == nullptr) {
        return sizeof(DRVDEVMODE);
    }
    SHEETSTATE* pState = CreateSheetStateNoUi(pHeader->hPrinter, pHeader->pdmIn);
    if (pState == nullptr) {
        return -1;
    }
    if (pHeader->fMode & (DM_UPDATE | DM_COPY)) {
        ConvertDevmodeOut(&pState->dmApplied.dm, pHeader->pdmIn, pHeader->pdmOut);
    }
    FreeSheetState(pState);
    return 1;
}

DOCUMENTPROPERTYHEADER DocumentHeader(HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pdmOut, PDEVMODEW pdmIn,
                                      DWORD fMode) {
    DOCUMENTPROPERTYHEADER h = {};
    h.cbSize = sizeof h;
    h.hPrinter = hPrinter;
    h.pszPrinterName = pDeviceName;
    h.pdmIn = pdmIn;
    h.pdmOut = pdmOut;
    h.fMode = fMode;
    return h;
}

}  // namespace

QUILL_EXPORT LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO pInfo, LPARAM lParam) {
    // With a sheet the header is in lParamInit, since lParam changes its meaning with the reason;
    // without one, lParam is the header itself.
    DOCUMENTPROPERTYHEADER* pHeader =
        reinterpret_cast<DOCUMENTPROPERTYHEADER*>(pInfo != nullptr ? pInfo->lParamInit : lParam);
    if (pHeader == nullptr) {
        return -1;
    }
    // Checked on each call, so the SET_RESULT step can convert into pdmOut without a test of its
    // own.
    if ((pHeader->fMode & (DM_UPDATE | DM_COPY)) && pHeader->pdmOut == nullptr) {
        return -1;
    }
    if (pInfo == nullptr) {
        return DocumentPropertiesNoUi(pHeader);
    }
    if (pInfo->Reason == PROPSHEETUI_REASON_INIT) {
        SHEETSTATE* pSheet = CreateSheetState(pHeader->hPrinter, pHeader->pdmIn);
        if (pSheet == nullptr) {
            return -1;
        }
        if (!(pHeader->fMode & DM_NOPERMISSION)) {
            pSheet->dwFlags |= SHEET_MAYEDIT;
        }
        // This right comes from a trial write, apart from DM_NOPERMISSION, so either flag can be
        // set without the other. SettleAppliedCopy reads it later.
        if (WritePermission(pHeader->hPrinter)) {
            pSheet->dwFlags |= SHEET_MAYWRITEDATA;
        }
        pSheet->dwFlags |= (pHeader->fMode & DM_ADVANCED) ? SHEET_ADVANCED : SHEET_DOCUMENT;
        if (pHeader->fMode & DM_USER_DEFAULT) {
            pSheet->dwFlags |= SHEET_USERDEFAULT;
        }
        return InitSheet(pInfo, pSheet);
    }
    SHEETSTATE* pSheet = SheetOf(pInfo);
    if (pSheet == nullptr) {
        return -1;
    }
    switch (pInfo->Reason) {
    case PROPSHEETUI_REASON_GET_INFO_HEADER: return GetInfoHeader(lParam, pHeader->pszPrinterName);
    case PROPSHEETUI_REASON_DESTROY:
        // Cleared first, so a later call finds no sheet rather than a freed one.
        pInfo->UserData = 0;
        EndSheet(pSheet);
        return 1;
    case PROPSHEETUI_REASON_SET_RESULT: {
        const SETRESULT_INFO* pResult = reinterpret_cast<const SETRESULT_INFO*>(lParam);
        pHeader->cbOut = sizeof(DRVDEVMODE);
        if (pResult == nullptr) {
            return 1;
        }
        if (pResult->Result == CPSUI_OK && (pHeader->fMode & (DM_UPDATE | DM_COPY))) {
            // The order matters: settling changes dmApplied, the conversion hands out the settled
            // values, and the refresh then reads the device into dmWorking without touching
            // dmApplied.
            SettleAppliedCopy(pSheet);
            ConvertDevmodeOut(&pSheet->dmApplied.dm, pHeader->pdmIn, pHeader->pdmOut);
            RefreshAfterApply(pSheet);
        }
        pInfo->Result = static_cast<ULONG_PTR>(pResult->Result);
        return 1;
    }
    }
    return 1;
}

QUILL_EXPORT LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO pInfo, LPARAM lParam) {
    if (pInfo == nullptr) {
        return -1;
    }
    DEVICEPROPERTYHEADER* pHeader = reinterpret_cast<DEVICEPROPERTYHEADER*>(pInfo->lParamInit);
    if (pHeader == nullptr) {
        return -1;
    }
    if (pInfo->Reason == PROPSHEETUI_REASON_INIT) {
        SHEETSTATE* pSheet = CreateSheetState(pHeader->hPrinter, nullptr);
        if (pSheet == nullptr) {
            return -1;
        }
        // Here one flag decides both rights, without the trial write of the document sheet.
        if (!(pHeader->Flags & DPS_NOPERMISSION)) {
            pSheet->dwFlags |= SHEET_MAYEDIT | SHEET_MAYWRITEDATA;
        }
        pSheet->dwFlags |= SHEET_DEVICE;
        return InitSheet(pInfo, pSheet);
    }
    SHEETSTATE* pSheet = SheetOf(pInfo);
    if (pSheet == nullptr) {
        return -1;
    }
    switch (pInfo->Reason) {
    case PROPSHEETUI_REASON_GET_INFO_HEADER: return GetInfoHeader(lParam, pSheet->szPrinterName);
    case PROPSHEETUI_REASON_DESTROY:
        pInfo->UserData = 0;
        EndSheet(pSheet);
        return 1;
    case PROPSHEETUI_REASON_SET_RESULT: {
        const SETRESULT_INFO* pResult = reinterpret_cast<const SETRESULT_INFO*>(lParam);
        if (pResult == nullptr) {
            return 1;
        }
        if (pResult->Result == CPSUI_OK) {
            // No devmode is handed out here: the lasting result of a device sheet is what
            // SettleAppliedCopy saves for the printer.
            SettleAppliedCopy(pSheet);
            RefreshAfterApply(pSheet);
        }
        pInfo->Result = static_cast<ULONG_PTR>(pResult->Result);
        return 1;
    }
    }
    return 1;
}

QUILL_EXPORT LONG WINAPI DrvDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pdmOutput,
                                               PDEVMODEW pdmInput, DWORD fMode) {
    if (fMode == 0 || pdmOutput == nullptr) {
        return sizeof(DRVDEVMODE);
    }
    // The sheet reaches this record through lParamInit, so it has to outlive the sheet; it does,
    // as the call below is modal.
    DOCUMENTPROPERTYHEADER h = DocumentHeader(hPrinter, pDeviceName, pdmOutput, pdmInput, fMode);
    LONG value;
    if (fMode & DM_PROMPT) {
        DWORD dwResult = 1;
        CallCommonPropertySheetUi(hWnd, DrvDocumentPropertySheets, reinterpret_cast<LPARAM>(&h), &dwResult);
        value = static_cast<LONG>(dwResult);
    } else {
        value = DocumentPropertiesNoUi(&h);
    }
    // Turns the result into a dialog answer: CPSUI_OK (1) gives IDOK, CPSUI_CANCEL (0) gives
    // IDCANCEL, and the -1 of a state that could not be built passes through unchanged.
    return value > 0 ? IDOK : (value == 0 ? IDCANCEL : value);
}

QUILL_EXPORT LONG WINAPI DrvAdvancedDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName,
                                                       PDEVMODEW pdmOutput, PDEVMODEW pdmInput) {
    if (pdmOutput == nullptr) {
        return sizeof(DRVDEVMODE);
    }
    // DM_COPY makes an accepted sheet write its devmode to pdmOutput; DM_ADVANCED gives the sheet
    // SHEET_ADVANCED in place of SHEET_DOCUMENT.
    DOCUMENTPROPERTYHEADER h =
        DocumentHeader(hPrinter, pDeviceName, pdmOutput, pdmInput, DM_ADVANCED | DM_PROMPT | DM_COPY);
    DWORD dwResult = 1;
    CallCommonPropertySheetUi(hWnd, DrvDocumentPropertySheets, reinterpret_cast<LPARAM>(&h), &dwResult);
    // True for a result above 0; a cancel and a negative result both give 0, so the caller cannot
    // tell them apart.
    return static_cast<LONG>(dwResult) > 0;
}
