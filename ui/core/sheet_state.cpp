// Building and freeing the state of a sheet and of a call without a sheet.
#include "sheet_state.h"

#include <cstring>

#include "constraints.h"
#include "device_config.h"
#include "form_overlay.h"
#include "forms.h"
#include "job_owner.h"
#include "language_module.h"
#include "model_forms.h"
#include "option_conflicts.h"
#include "printer_data_store.h"
#include "system_helpers.h"
#include "user_name.h"

namespace {

constexpr WCHAR kLongPaper[] = u"長尺紙";

// cch counts the terminator: with 17, at most 16 units are copied and the rest is cut. A null text
// gives an empty string, so record fields that may be null can be passed as they are.
void CopyText(LPWSTR pszOut, DWORD cch, LPCWSTR pszText) {
    lstrcpynW(pszOut, pszText != nullptr ? pszText : u"", static_cast<int>(cch));
}

// The Windows user name, at most the field's units with the terminator.
void ReadUserName(LPWSTR pszOut) {
    WCHAR szName[256] = {};
    DWORD cch = 256;
    if (!GetUserNameW(szName, &cch)) {
        szName[0] = 0;
    }
    CopyText(pszOut, SHEET_USER_UNITS, szName);
}

// The computer name, cut as the job header needs it.
void ReadComputerName(LPWSTR pszOut) {
    WCHAR szName[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD cch = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(szName, &cch)) {
        szName[0] = 0;
    }
    TruncateComputerName(pszOut, szName);
}

// The names the job header takes, into one devmode.
void WriteNames(DRVDEVMODE* pdm, LPCWSTR pszComputer, LPCWSTR pszJobUser, LPCWSTR pszUser) {
    CopyText(pdm->ext.szComputerName, (sizeof(pdm->ext.szComputerName) / sizeof((pdm->ext.szComputerName)[0])),
             pszComputer);
    CopyText(pdm->ext.szJobUserName, (sizeof(pdm->ext.szJobUserName) / sizeof((pdm->ext.szJobUserName)[0])),
             pszJobUser);
    CopyText(pdm->ext.szUserName, (sizeof(pdm->ext.szUserName) / sizeof((pdm->ext.szUserName)[0])), pszUser);
}

// The papers of the enumerated forms that pass the sheet's filter.
BOOL ListPapers(SHEETSTATE* pSheet, const FORM_INFO_1W* pForms, DWORD cForms) {
    const DWORD dwVersion = pSheet->pModel != nullptr ? pSheet->pModel->hdr.dwVersion : 0;
    // The arrays are sized for all the forms, so the filtered count n cannot overrun them. With no
    // forms nothing is allocated and the paper count becomes 0.
    if (cForms > 0) {
        pSheet->pwFormPositions = static_cast<WORD*>(AllocListAlloc(pSheet->pList, cForms * sizeof(WORD)));
        pSheet->pPaperSizes = static_cast<PAPERSIZE*>(AllocListAlloc(pSheet->pList, cForms * sizeof(PAPERSIZE)));
        pSheet->pszPaperNames = static_cast<WCHAR(*)[SHEET_FORMNAME_UNITS]>(
            AllocListAlloc(pSheet->pList, cForms * sizeof(WCHAR[SHEET_FORMNAME_UNITS])));
        if (pSheet->pwFormPositions == nullptr || pSheet->pPaperSizes == nullptr || pSheet->pszPaperNames == nullptr) {
            return FALSE;
        }
    }
    DWORD n = 0;
    // Stops after 65535 forms, since the position j + 1 has to fit in a WORD.
    for (DWORD j = 0; j < cForms && j < 0xFFFF; ++j) {
        if (!IsSheetPaper(&pForms[j], dwVersion)) {
            continue;
        }
        // Positions count from 1 over the enumerated forms, not over the papers kept: if the first
        // form is filtered out and the second passes, paper 0 holds position 2.
        pSheet->pwFormPositions[n] = static_cast<WORD>(j + 1);
        // Form sizes are in thousandths of a millimetre and these in tenths: A4 is 210000 x 297000
        // there and 2100 x 2970 here. A remainder is dropped.
        pSheet->pPaperSizes[n].lWidth = pForms[j].Size.cx / 100;
        pSheet->pPaperSizes[n].lLength = pForms[j].Size.cy / 100;
        CopyText(pSheet->pszPaperNames[n], SHEET_FORMNAME_UNITS, pForms[j].pName);
        ++n;
    }
    pSheet->cPapers = n;
    return TRUE;
}

// The device information read again and laid into the working copy, which is
// then settled without a page.
void SettleWorkingCopy(SHEETSTATE* pSheet) {
    // The probe and the apply work on the freshly reset deviceInfo, and conflicts are resolved
    // last, with the device's values in place. dmWorking is adjusted as it stands, not built again
    // from a devmode.
    ResetDeviceInfo(&pSheet->deviceInfo, pSheet->hPrinter);
    ProbeBidiStatus(&pSheet->dmWorking, &pSheet->deviceInfo, pSheet->hPrinter);
    ApplyDeviceInfo(&pSheet->dmWorking, &pSheet->deviceInfo, pSheet->hPrinter, pSheet->pModel);
    ResolveOptionConflictsFor(&pSheet->dmWorking, &pSheet->deviceInfo, pSheet->hPrinter, pSheet->pModel, nullptr,
                              nullptr, pSheet->hLanguage);
}

// A new zero-filled state as the first block of its own list; none (the
// model data given back) on failure.
SHEETSTATE* NewSheetState(MODELDATA* pModel) {
    // Takes over pModel: on success the state holds it until FreeSheetState, on failure it is
    // released here. Callers then free just their own buffers and must not release it again.
    PALLOCLIST pList = CreateAllocList();
    SHEETSTATE* pSheet = static_cast<SHEETSTATE*>(AllocListAlloc(pList, sizeof(SHEETSTATE)));
    if (pSheet == nullptr) {
        DestroyAllocList(pList);
        ReleaseModelData(pModel);
        return nullptr;
    }
    pSheet->pList = pList;
    pSheet->pModel = pModel;
    return pSheet;
}

}  // namespace

// Bounds are inclusive and in thousandths of a millimetre. The width must be 70 to 594 mm; the
// height 75 to 840 mm from model version 4 on, and 98 to 840 mm below it. A form of 100 x 80 mm
// thus passes for version 4 and fails for version 3.
BOOL IsSheetPaper(const FORM_INFO_1W* pForm, DWORD dwModelVersion) {
    if (pForm == nullptr) {
        return FALSE;
    }
    const LONG cx = pForm->Size.cx;
    const LONG cy = pForm->Size.cy;
    const BOOL fWidth = cx >= 70000 && cx <= 594000;
    if (dwModelVersion >= 4) {
        return fWidth && cy >= 75000 && cy <= 840000;
    }
    if (fWidth && cy >= 98000 && cy <= 840000) {
        return TRUE;
    }
    // Below version 4 one longer form is let in, 297 x 900 mm, and its name must match too, as its
    // height is above the limit.
    return cx == 297000 && cy == 900000 && pForm->pName != nullptr && lstrcmpW(pForm->pName, kLongPaper) == 0;
}

// Keeps hPrinter but does not close it: the handle must stay open until the last page is released,
// as the release callback and the refresh after an apply use it. On failure what was already taken
// is given back and null returned.
SHEETSTATE* CreateSheetState(HANDLE hPrinter, const DEVMODEW* pdmIn) {
    MODELDATA* pModel = AcquireModelData(hPrinter);
    if (pModel == nullptr) {
        return nullptr;
    }
    RegisterModelForms(hPrinter, pModel);
    PPRINTER_INFO_2W pPrinter = reinterpret_cast<PPRINTER_INFO_2W>(GetPrinterInfo(hPrinter, 2));
    PDRIVER_INFO_3W pDriver = reinterpret_cast<PDRIVER_INFO_3W>(GetPrinterDriverInfo(hPrinter, 3));
    DWORD cForms = 0;
    PFORM_INFO_1W pForms = EnumUsableForms(hPrinter, &cForms, pModel);
    auto freeBuffers = [&]() {
        if (pPrinter != nullptr) GlobalFree(pPrinter);
        if (pDriver != nullptr) GlobalFree(pDriver);
        if (pForms != nullptr) GlobalFree(pForms);
    };
    if (pPrinter == nullptr || pDriver == nullptr || pForms == nullptr) {
        freeBuffers();
        ReleaseModelData(pModel);
        return nullptr;
    }
    SHEETSTATE* pSheet = NewSheetState(pModel);
    if (pSheet == nullptr) {
        freeBuffers();
        return nullptr;
    }
    pSheet->dwMagic = SHEETSTATE_MAGIC;
    pSheet->hPrinter = hPrinter;
    pSheet->hLanguage = LoadLanguageDll(hPrinter);
    pSheet->dwUiLanguage = GetUiLanguage();
    if (!ListPapers(pSheet, pForms, cForms)) {
        freeBuffers();
        FreeSheetState(pSheet);
        return nullptr;
    }
    CopyText(pSheet->szDriverPath, SHEET_NAME_UNITS, pDriver->pDriverPath);
    CopyText(pSheet->szHelpFile, SHEET_NAME_UNITS, pDriver->pHelpFile);
    CopyText(pSheet->szPrinterName, SHEET_NAME_UNITS, pPrinter->pPrinterName);
    ReadUserName(pSheet->szUserName);

    // deviceInfo must be reset before the probe. The stored device settings go into the devmode
    // built from pdmIn, then the device's own information, and conflicts are resolved when all of
    // these are in.
    ResetDeviceInfo(&pSheet->deviceInfo, hPrinter);
    SetDefaultDevmode(&pSheet->dmDefault, hPrinter, pModel);
    BuildDevmode(&pSheet->dmWorking, pdmIn, hPrinter, pModel);
    LoadSheetDeviceSettings(pSheet, &pSheet->dmWorking);
    ProbeBidiStatus(&pSheet->dmWorking, &pSheet->deviceInfo, hPrinter);
    ApplyDeviceInfo(&pSheet->dmWorking, &pSheet->deviceInfo, hPrinter, pModel);
    ResolveOptionConflictsFor(&pSheet->dmWorking, &pSheet->deviceInfo, hPrinter, pModel, nullptr, nullptr,
                              pSheet->hLanguage);

    WCHAR szComputer[16] = {};
    WCHAR szJobUser[17] = {};
    ReadComputerName(szComputer);
    TruncateUserName(szJobUser, pSheet->szUserName);
    // The applied copy gets the names through the memcpy below, which therefore has to come after
    // this.
    WriteNames(&pSheet->dmDefault, szComputer, szJobUser, pSheet->szUserName);
    WriteNames(&pSheet->dmWorking, szComputer, szJobUser, pSheet->szUserName);

    memcpy(&pSheet->dmApplied, &pSheet->dmWorking, sizeof(DRVDEVMODE));
    // Saved on opening already, before a page is shown, so cancelling the sheet does not undo this
    // save.
    SaveSheetDeviceSettings(pSheet, &pSheet->dmWorking);
    freeBuffers();
    return pSheet;
}

BOOL RebuildSheetPapers(SHEETSTATE* pSheet) {
    if (pSheet == nullptr || pSheet->hPrinter == nullptr) {
        return FALSE;
    }
    DWORD cForms = 0;
    PFORM_INFO_1W pForms = EnumUsableForms(pSheet->hPrinter, &cForms, pSheet->pModel);
    if (pForms == nullptr) {
        return FALSE;
    }
    // Built aside, so a failure keeps the list the pages show.
    SHEETSTATE fresh = {};
    // ListPapers reads just the list and the model data, so these two are enough. The new arrays
    // come from the sheet's own list, and the old ones are not freed here but stay in it.
    fresh.pList = pSheet->pList;
    fresh.pModel = pSheet->pModel;
    const BOOL fOk = ListPapers(&fresh, pForms, cForms);
    GlobalFree(pForms);
    if (!fOk) {
        return FALSE;
    }
    // The count and the three arrays share one index, so they are replaced together.
    pSheet->cPapers = fresh.cPapers;
    pSheet->pwFormPositions = fresh.pwFormPositions;
    pSheet->pPaperSizes = fresh.pPaperSizes;
    pSheet->pszPaperNames = fresh.pszPaperNames;
    return TRUE;
}

// Builds the settled devmode for a call without a sheet. There is no driver record, paper list or
// magic number, and pSheet->hPrinter stays unset, so functions that read that handle are not for
// this state.
SHEETSTATE* CreateSheetStateNoUi(HANDLE hPrinter, const DEVMODEW* pdmIn) {
    MODELDATA* pModel = AcquireModelData(hPrinter);
    if (pModel == nullptr) {
        return nullptr;
    }
    RegisterModelForms(hPrinter, pModel);
    PPRINTER_INFO_2W pPrinter = reinterpret_cast<PPRINTER_INFO_2W>(GetPrinterInfo(hPrinter, 2));
    if (pPrinter == nullptr) {
        ReleaseModelData(pModel);
        return nullptr;
    }
    SHEETSTATE* pSheet = NewSheetState(pModel);
    if (pSheet == nullptr) {
        GlobalFree(pPrinter);
        return nullptr;
    }
    // The printer handle is used while the state is built, not kept.
    pSheet->hLanguage = LoadLanguageDll(hPrinter);
    pSheet->dwUiLanguage = GetUiLanguage();
    CopyText(pSheet->szPrinterName, SHEET_NAME_UNITS, pPrinter->pPrinterName);
    ReadUserName(pSheet->szUserName);

    ResetDeviceInfo(&pSheet->deviceInfo, hPrinter);
    BuildDevmode(&pSheet->dmWorking, pdmIn, hPrinter, pModel);
    LoadDeviceSettings(&pSheet->dmWorking, hPrinter, &pSheet->accounts);
    ProbeBidiStatus(&pSheet->dmWorking, &pSheet->deviceInfo, hPrinter);
    ApplyDeviceInfo(&pSheet->dmWorking, &pSheet->deviceInfo, hPrinter, pModel);
    ResolveOptionConflictsFor(&pSheet->dmWorking, &pSheet->deviceInfo, hPrinter, pModel, nullptr, nullptr,
                              pSheet->hLanguage);

    WCHAR szComputer[16] = {};
    WCHAR szJobUser[17] = {};
    ReadComputerName(szComputer);
    TruncateUserName(szJobUser, pSheet->szUserName);
    WriteNames(&pSheet->dmWorking, szComputer, szJobUser, pSheet->szUserName);

    JOBOWNERBLOCK block = {};
    BuildJobOwnerStrings(hPrinter, 0, &pSheet->dmWorking, &block);
    WCHAR szOwner[33] = {};
    // strnlen stops at the field's end if there is no terminator. At most 32 units are written, so
    // the zero in szOwner[32] ends the text; an empty name converts nothing and leaves szOwner
    // empty.
    MultiByteToWideChar(CP_ACP, 0, block.szUserName,
                        static_cast<int>(strnlen(block.szUserName, sizeof block.szUserName)), szOwner, 32);
    CopyText(pSheet->dmWorking.ext.szJobOwner,
             (sizeof(pSheet->dmWorking.ext.szJobOwner) / sizeof((pSheet->dmWorking.ext.szJobOwner)[0])), szOwner);
    CopyText(pSheet->dmDefault.ext.szJobOwner,
             (sizeof(pSheet->dmDefault.ext.szJobOwner) / sizeof((pSheet->dmDefault.ext.szJobOwner)[0])), szOwner);

    // Done once the job owner is in, as DocumentPropertiesNoUi hands out the applied copy.
    memcpy(&pSheet->dmApplied, &pSheet->dmWorking, sizeof(DRVDEVMODE));
    SaveDeviceSettings(&pSheet->dmWorking, hPrinter, pModel, &pSheet->deviceInfo);
    GlobalFree(pPrinter);
    return pSheet;
}

void FreeSheetState(SHEETSTATE* pSheet) {
    if (pSheet == nullptr) {
        return;
    }
    ReleaseModelData(pSheet->pModel);
    if (pSheet->hLanguage != nullptr) {
        FreeLanguageDll(pSheet->hLanguage);
    }
    // The record is the list's own first block: take the list before it goes.
    PALLOCLIST pList = pSheet->pList;
    pSheet->dwMagic = 0;
    DestroyAllocList(pList);
}

void LoadSheetDeviceSettings(SHEETSTATE* pSheet, DRVDEVMODE* pdm) {
    LoadDeviceSettings(pdm, pSheet->hPrinter, &pSheet->accounts);
}

void SaveSheetDeviceSettings(SHEETSTATE* pSheet, const DRVDEVMODE* pdm) {
    SaveDeviceSettings(pdm, pSheet->hPrinter, pSheet->pModel, &pSheet->deviceInfo);
    // The job-accounting sets as the user-identification dialog left them:
    // the printer's to printer data, the user's to the user's key.
    if (pSheet->fAccountsChanged) {
        SaveAccountSnapshot(&pSheet->accounts, pSheet->hPrinter);
        // Cleared once written, so later saves leave the account sets alone until the flag is set
        // again.
        pSheet->fAccountsChanged = FALSE;
    }
}

void RefreshWorkingCopy(SHEETSTATE* pSheet) { SettleWorkingCopy(pSheet); }

// Works on the accepted copy: form overlay, then constraints, then the device's information, the
// last just with SHEET_MAYWRITEDATA. The save follows so that it stores the settled values;
// dmWorking is left to RefreshWorkingCopy.
void SettleAppliedCopy(SHEETSTATE* pSheet) {
    DRVDEVMODE* pdm = &pSheet->dmApplied;
    ApplyFormOverlay(pdm, pSheet->hPrinter, pSheet->pModel, pSheet->deviceInfo.wTrayNumbering);
    ResolveDevmodeConstraints(pdm, &pSheet->deviceInfo, pSheet->hPrinter, pSheet->pModel);
    if (pSheet->dwFlags & SHEET_MAYWRITEDATA) {
        ApplyDeviceInfo(pdm, &pSheet->deviceInfo, pSheet->hPrinter, pSheet->pModel);
    }
    SaveSheetDeviceSettings(pSheet, pdm);
    // Runs after the save, so a change it makes to the copy is not part of what was saved.
    BuildTrayListFromOptions(pdm, &pSheet->deviceInfo);
}
