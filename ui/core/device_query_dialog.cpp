// The device-query dialog: shown while the printer is asked over SNMP for its
// trays and options (the query runs from a message the dialog posts itself,
// so the dialog is up first), then the answer laid into the working copy, or
// the user told that the query failed.
#include "device_query_dialog.h"

#include "conflict_messages.h"
#include "device_config.h"
#include "model_data.h"
#include "property_pages.h"

namespace {

// Message 817, 818 or 819 by the record's status, with the printer's model
// name as caption.
void ShowQueryMessage(HWND hDlg, PAGECONTEXT* pCtx, UINT idText) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    ShowMessageById(hDlg, idText, GetModelPrinterName(pSheet->pModel), 0, MB_ICONEXCLAMATION, pSheet->hLanguage);
}

void EndWithStatusMessage(HWND hDlg, PAGECONTEXT* pCtx) {
    const DWORD dwStatus = pCtx->pSheet->deviceInfo.dwStatus;
    UINT idText = IDS_DEVQUERY_FAILED;
    if (dwStatus & DEVSTATUS_MESSAGE817) {
        idText = IDS_DEVQUERY_STATUS100;
    } else if (dwStatus & DEVSTATUS_MESSAGE818) {
        idText = IDS_DEVQUERY_STATUS200;
    }
    ShowQueryMessage(hDlg, pCtx, idText);
    EndDialog(hDlg, 0);
}

}  // namespace

INT_PTR CALLBACK DeviceQueryDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    (void)wParam;
    PAGECONTEXT* pCtx = PageContextOf(hDlg);
    switch (uMsg) {
    case WM_INITDIALOG: {
        SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
        pCtx = reinterpret_cast<PAGECONTEXT*>(lParam);
        if (pCtx == nullptr || pCtx->pSheet == nullptr) {
            EndDialog(hDlg, 0);
            return TRUE;
        }
        SHEETSTATE* pSheet = pCtx->pSheet;
        DEVICEINFO& info = pSheet->deviceInfo;
        if ((info.dwFlags & DEVINFO_ENDQUERY) || (info.dwQueryFlags & DEVQUERY_ENDATONCE)) {
            EndWithStatusMessage(hDlg, pCtx);
            return TRUE;
        }
        StartDeviceQuery(&info, pSheet->hPrinter, hDlg);
        ProbeBidiStatus(&pSheet->dmWorking, &info, pSheet->hPrinter);
        return TRUE;
    }
    case WM_DEVQUERY_RUN: {
        if (pCtx == nullptr) {
            return FALSE;
        }
        SHEETSTATE* pSheet = pCtx->pSheet;
        DEVICEINFO& info = pSheet->deviceInfo;
        const INT nResult = QueryDeviceBySnmp(&info, pSheet->hPrinter);
        if (nResult != SNMPQUERY_OK) {
            ShowQueryMessage(hDlg, pCtx, IDS_DEVQUERY_FAILED);
            EndDialog(hDlg, 0);
        } else {
            ApplyDeviceInfo(&pSheet->dmWorking, &info, pSheet->hPrinter, pSheet->pModel);
            EndDialog(hDlg, 1);
        }
        info.dwDeviceData &= ~DEVDATA_UNAPPLIED;
        return TRUE;
    }
    case WM_DEVQUERY_RESTART:
        if (pCtx == nullptr) {
            return FALSE;
        }
        StartDeviceQuery(&pCtx->pSheet->deviceInfo, pCtx->pSheet->hPrinter, hDlg);
        ProbeBidiStatus(&pCtx->pSheet->dmWorking, &pCtx->pSheet->deviceInfo, pCtx->pSheet->hPrinter);
        EndWithStatusMessage(hDlg, pCtx);
        return TRUE;
    case WM_DEVQUERY_CANCEL:
        if (pCtx == nullptr) {
            return FALSE;
        }
        EndWithStatusMessage(hDlg, pCtx);
        return TRUE;
    }
    return FALSE;
}

INT_PTR RunDeviceQueryDialog(PAGECONTEXT* pCtx, HWND hPage) {
    if (pCtx == nullptr || pCtx->pSheet == nullptr) {
        return -1;
    }
    return DialogBoxParamW(pCtx->pSheet->hLanguage, MAKEINTRESOURCEW(IDD_DEVICE_QUERY), hPage, DeviceQueryDlgProc,
                           reinterpret_cast<LPARAM>(pCtx));
}
