// Settings import: the open-file dialog, then a file read whole and checked
// chunk by chunk before its devmode becomes the sheet's working copy. A file
// that fails any check is refused with its message and changes nothing.
#include <windows.h>

#include <commdlg.h>

#include <cstring>

#include "conflict_messages.h"
#include "devmode.h"
#include "forms.h"
#include "model_data.h"
#include "settings_file.h"

namespace {

// Copies only the given bit from the working copy.
void TakeBits(DWORD* pdwTo, DWORD dwFrom, DWORD dwBits) { *pdwTo = (*pdwTo & ~dwBits) | (dwFrom & dwBits); }

// Paper sizes (0.1 mm) any printer of the family takes: the paper window,
// the long paper's length included.
BOOL IsPrintablePaperSize(LONG lWidth, LONG lLength) {
    return lWidth >= FORM_MIN_WIDTH / 100 && lWidth <= FORM_MAX_WIDTH / 100 && lLength >= FORM_MIN_LENGTH_V4 / 100 &&
           lLength <= LONG_PAPER_LENGTH / 100;
}

// *pfAdd: no spooler form has the devmode's form name. FALSE when the
// forms cannot be read.
BOOL NeedsSpoolerForm(HANDLE hPrinter, const DRVDEVMODE* pdm, BOOL* pfAdd) {
    *pfAdd = FALSE;
    if (pdm->dm.dmFormName[0] == 0) {
        return TRUE;
    }
    DWORD cForms = 0;
    PFORM_INFO_1W pForms = EnumSpoolerForms(hPrinter, &cForms);
    if (pForms == nullptr) {
        return FALSE;
    }
    WCHAR szName[CCHFORMNAME] = {};
    lstrcpynW(szName, pdm->dm.dmFormName, CCHFORMNAME);
    BOOL fAdd = TRUE;
    for (DWORD j = 0; fAdd && j < cForms; ++j) {
        if (pForms[j].pName != nullptr && lstrcmpW(pForms[j].pName, szName) == 0) {
            fAdd = FALSE;
        }
    }
    GlobalFree(pForms);
    *pfAdd = fAdd;
    return TRUE;
}

// The import's message boxes take the model's printer name as caption.
void ShowImportMessage(PAGECONTEXT* pCtx, HWND hOwner, UINT idText, UINT uIcon) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    if (uIcon == MB_ICONEXCLAMATION) {
        MessageBeep(MB_ICONEXCLAMATION);
    }
    ShowMessageById(hOwner, idText, GetModelPrinterName(pSheet->pModel), 0, MB_OK | uIcon, pSheet->hLanguage);
}

// The whole file into a zeroed block (GlobalFree); 0 with the block, or the
// message that refuses the file.
UINT ReadWholeFile(LPCWSTR pszPath, LPBYTE* ppb, DWORD* pcb) {
    *ppb = nullptr;
    *pcb = 0;
    HANDLE hFile =
        CreateFileW(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        return IDS_IMPORT_UNREADABLE;
    }
    UINT idError = 0;
    DWORD cbHigh = 0;
    const DWORD cb = GetFileSize(hFile, &cbHigh);
    WCHAR chFirst = 0;
    DWORD cbRead = 0;
    if (cb == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
        idError = IDS_IMPORT_UNREADABLE;
    } else if (!ReadFile(hFile, &chFirst, sizeof chFirst, &cbRead, nullptr)) {
        idError = IDS_IMPORT_UNREADABLE;
    } else if (cbRead != sizeof chFirst || chFirst != u'<') {
        idError = IDS_IMPORT_OTHERMODEL;
    } else if (cbHigh != 0 || cb > SETTINGSFILE_MAX_BYTES) {
        idError = IDS_IMPORT_BADFORMAT;
    }
    LPBYTE pb = nullptr;
    if (idError == 0) {
        pb = static_cast<LPBYTE>(GlobalAlloc(GPTR, cb));
        if (pb == nullptr) {
            idError = IDS_IMPORT_UNREADABLE;
        } else if (SetFilePointer(hFile, 0, nullptr, FILE_BEGIN) != 0 || !ReadFile(hFile, pb, cb, &cbRead, nullptr) ||
                   cbRead != cb) {
            idError = IDS_IMPORT_UNREADABLE;
        }
    }
    CloseHandle(hFile);
    if (idError != 0) {
        if (pb != nullptr) {
            GlobalFree(pb);
        }
        return idError;
    }
    *ppb = pb;
    *pcb = cb;
    return 0;
}

}  // namespace

BOOL IsDevmodeOfSheetModel(const SHEETSTATE* pSheet, const DRVDEVMODE* pdm) {
    return pdm->dm.dmSize == sizeof(DEVMODEW) && pdm->dm.dmDriverExtra == sizeof(DRVEXTRA) &&
           pdm->ext.dwPrivateId == pSheet->dmWorking.ext.dwPrivateId;
}

BOOL IsImportedPaperAcceptable(PAGECONTEXT* pCtx, const DRVDEVMODE* pdm) {
    BOOL fAdd = FALSE;
    if (!NeedsSpoolerForm(pCtx->pSheet->hPrinter, pdm, &fAdd)) {
        return FALSE;
    }
    return !fAdd || IsPrintablePaperSize(pdm->dm.dmPaperWidth, pdm->dm.dmPaperLength);
}

BOOL ValidateImportedDevmode(PAGECONTEXT* pCtx, DRVDEVMODE* pdm) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    const DRVDEVMODE& work = pSheet->dmWorking;
    if (!IsDevmodeOfSheetModel(pSheet, pdm)) {
        return FALSE;
    }
    TerminateDevmodeTexts(pdm);

    // Its paper becomes a spooler form when the spooler has none of that
    // name; a size no printer takes is refused before anything is added.
    BOOL fAddForm = FALSE;
    if (!NeedsSpoolerForm(pSheet->hPrinter, pdm, &fAddForm) ||
        (fAddForm && !IsPrintablePaperSize(pdm->dm.dmPaperWidth, pdm->dm.dmPaperLength))) {
        return FALSE;
    }

    // The form overlay is a file of the machine that wrote the settings.
    pdm->ext.wOverlayFlags = 4;
    pdm->ext.aShadow.wOverlayFlags = 4;
    memset(pdm->ext.szOverlayFolder, 0, sizeof pdm->ext.szOverlayFolder);
    memset(pdm->ext.szOverlayName, 0, sizeof pdm->ext.szOverlayName);
    pdm->ext.wReserved364 = 1;
    pdm->ext.dwOverlayStatus = 0;

    if (fAddForm) {
        FORM_INFO_1W form = {};
        form.Flags = FORM_PRINTER;
        form.pName = pdm->dm.dmFormName;
        form.Size.cx = pdm->dm.dmPaperWidth * 100;
        form.Size.cy = pdm->dm.dmPaperLength * 100;
        form.ImageableArea.left = 5000;
        form.ImageableArea.top = 5000;
        form.ImageableArea.right = form.Size.cx - 5000;
        form.ImageableArea.bottom = form.Size.cy - 5000;
        if (AddFormW(pSheet->hPrinter, 1, reinterpret_cast<LPBYTE>(&form))) {
            RebuildSheetPapers(pSheet);
        }
    }

    // What belongs to this printer and this user stays.
    TakeBits(&pdm->ext.dwFeatures, work.ext.dwFeatures, DXF_USEROUTPAPER);
    TakeBits(&pdm->ext.aShadow.dwFeatures, work.ext.aShadow.dwFeatures, DXF_USEROUTPAPER);
    TakeBits(&pdm->ext.dwOptions, work.ext.dwOptions, DXO_CONVERSIONFORM | DXO_TTSUBSTDEFAULT);
    TakeBits(&pdm->ext.aShadow.dwOptions, work.ext.aShadow.dwOptions, DXO_CONVERSIONFORM | DXO_TTSUBSTDEFAULT);
    memcpy(pdm->ext.szOutPaperName, work.ext.szOutPaperName, sizeof pdm->ext.szOutPaperName);
    memcpy(pdm->ext.aShadow.szOutPaperName, work.ext.aShadow.szOutPaperName, sizeof pdm->ext.aShadow.szOutPaperName);
    memcpy(pdm->ext.szComputerName, work.ext.szComputerName, sizeof pdm->ext.szComputerName);
    memcpy(pdm->ext.szJobUserName, work.ext.szJobUserName, sizeof pdm->ext.szJobUserName);
    memcpy(pdm->ext.szUserName, work.ext.szUserName, sizeof pdm->ext.szUserName);
    return TRUE;
}

INT AskImportFileName(PAGECONTEXT* pCtx, HWND hOwner, LPWSTR pszPath) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    // The filter's parts are separated by the string's last character.
    WCHAR szFilter[260] = {};
    int cch = LoadStringW(pSheet->hLanguage, IDS_IMPORT_FILTER, szFilter, 258);
    if (cch > 0) {
        const WCHAR chSeparator = szFilter[cch - 1];
        for (int i = 0; i < cch; ++i) {
            if (szFilter[i] == chSeparator) {
                szFilter[i] = 0;
            }
        }
    }
    WCHAR szFolder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, szFolder);
    pszPath[0] = 0;

    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = hOwner;
    ofn.lpstrFilter = cch > 0 ? szFilter : nullptr;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = pszPath;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrInitialDir = szFolder;
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileNameW(&ofn)) {
        return 1;
    }
    return lstrlenW(pszPath) >= SETTINGSFILE_PATH_MAX + 1 ? 2 : 0;
}

BOOL ImportSettingsFile(PAGECONTEXT* pCtx, HWND hOwner) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    WCHAR szPath[MAX_PATH + 1] = {};
    if (AskImportFileName(pCtx, hOwner, szPath) != 0) {
        return FALSE;
    }
    LPBYTE pb = nullptr;
    DWORD cb = 0;
    UINT idError = ReadWholeFile(szPath, &pb, &cb);
    SETTINGSFILEVIEW view = {};
    DRVDEVMODE* pdm = nullptr;
    if (idError == 0) {
        idError = ReadSettingsFile(pb, cb, GetSettingsDriverName(pSheet->pModel), &view);
    }
    if (idError == 0) {
        pdm = static_cast<DRVDEVMODE*>(GlobalAlloc(GPTR, sizeof(DRVDEVMODE)));
        if (pdm == nullptr) {
            idError = IDS_IMPORT_UNREADABLE;
        } else {
            memcpy(pdm, view.pbDevmode, sizeof(DRVDEVMODE));
            TerminateDevmodeTexts(pdm);
            if (!IsDevmodeOfSheetModel(pSheet, pdm)) {
                idError = IDS_IMPORT_OTHERMODEL;
            } else if (!IsImportedPaperAcceptable(pCtx, pdm)) {
                idError = IDS_IMPORT_BADFORMAT;
            } else if (!ValidateImportedDevmode(pCtx, pdm)) {
                idError = IDS_IMPORT_OTHERMODEL;
            }
        }
    }
    if (idError == 0) {
        // The personal fields stay the sheet's own.
        BYTE* pbTo = reinterpret_cast<BYTE*>(pdm);
        const BYTE* pbFrom = reinterpret_cast<const BYTE*>(&pSheet->dmWorking);
        for (const DEVMODERANGE& r : g_aPersonalRanges) {
            memcpy(pbTo + r.wOffset, pbFrom + r.wOffset, r.cb);
        }
        memcpy(&pSheet->dmWorking, pdm, sizeof(DRVDEVMODE));
    }
    if (pdm != nullptr) {
        GlobalFree(pdm);
    }
    if (pb != nullptr) {
        GlobalFree(pb);
    }
    if (idError != 0) {
        ShowImportMessage(pCtx, hOwner, idError, MB_ICONEXCLAMATION);
        return FALSE;
    }
    ShowImportMessage(pCtx, hOwner, IDS_IMPORT_DONE, MB_ICONINFORMATION);
    return TRUE;
}
