// MergeDevmode and the three-layer BuildDevmode: an incoming devmode is laid
// over the record field by field, each value only where it passes the model's
// and the spooler's checks; a private part only when it is the driver's own.
#include "devmode.h"

#include "forms.h"
#include "model_data.h"
#include "system_helpers.h"

#include <cstring>

namespace {

// Both sides are compared as 16-bit values, so a source above 32767, negative in the SHORT, still
// finds its row; the upper half of dwValue plays no part.
BOOL HasInputSlotValue(const MODELDATA* pModel, SHORT sSource) {
    const DWORD cRows = ModelTableCount(pModel, MT_INPUTSLOT);
    for (DWORD i = 0; i < cRows; ++i) {
        const MODELWORD* pRow = GetModelWord(pModel, MT_INPUTSLOT, i);
        if (pRow != nullptr && static_cast<WORD>(pRow->dwValue) == static_cast<WORD>(sSource)) {
            return TRUE;
        }
    }
    return FALSE;
}

// The comparison is signed, so a quality code such as DMRES_HIGH (-4) doesn't match a row with a
// positive resolution, and the merge then keeps the resolution it had.
BOOL HasResolution(const MODELDATA* pModel, SHORT sDpi) {
    const DWORD cRows = ModelTableCount(pModel, MT_RESOLUTION);
    for (DWORD i = 0; i < cRows; ++i) {
        const MODELRESOLUTION* pRow = GetModelResolution(pModel, i);
        if (pRow != nullptr && static_cast<LONG>(pRow->dwDpi) == sDpi) {
            return TRUE;
        }
    }
    return FALSE;
}

// Name, width and length must all match exactly; a form that merely has the long paper's size
// doesn't count.
BOOL IsLongPaper(const FORM_INFO_1W& form) {
    return form.pName != nullptr && lstrcmpW(form.pName, LONG_PAPER_NAME) == 0 && form.Size.cx == LONG_PAPER_WIDTH &&
           form.Size.cy == LONG_PAPER_LENGTH;
}

// The paper window of the merge: the usable-form window for the model's
// generation, or the long paper.
BOOL IsInPaperWindow(const FORM_INFO_1W& form, const MODELDATA* pModel) {
    // Without a model the ordinary minimum length applies.
    const LONG lMinLength = (pModel != nullptr && pModel->hdr.dwVersion >= 4) ? FORM_MIN_LENGTH_V4 : FORM_MIN_LENGTH;
    const BOOL fWindow = form.Size.cx >= FORM_MIN_WIDTH && form.Size.cx <= FORM_MAX_WIDTH &&
                         form.Size.cy >= lMinLength && form.Size.cy <= FORM_MAX_LENGTH;
    return fWindow || IsLongPaper(form);
}

LONG AbsDiff(LONG a, LONG b) { return a > b ? a - b : b - a; }

// The form an incoming devmode asks for, by position, then name, then size;
// -1 when none matches. Blanked entries (empty name, no size) never match.
LONG FindIncomingForm(const DRVDEVMODE& in, const FORM_INFO_1W* pForms, DWORD cForms, const MODELDATA* pModel) {
    // A test that fails falls through to the next one, so a devmode with a stale position can
    // still be matched by name or size.
    const DWORD dwFields = in.dm.dmFields;
    if (dwFields & DM_PAPERSIZE) {
        const LONG n = in.dm.dmPaperSize;
        // The position counts from 1: 3 tests pForms[2]. The n >= 1 test comes before the cast,
        // which would turn a negative position into a large number.
        if (n >= 1 && static_cast<DWORD>(n) <= cForms && IsInPaperWindow(pForms[n - 1], pModel)) {
            return n - 1;
        }
    }
    if (dwFields & DM_FORMNAME) {
        const DWORD iForm = FindFormByName(pForms, cForms, in.dm.dmFormName);
        if (iForm != static_cast<DWORD>(-1)) {
            return static_cast<LONG>(iForm);
        }
    }
    // Size counts only when both measures are given. They are scaled back to micrometres and may
    // differ by 100, one devmode unit, which absorbs the truncation: a form of 279450 is stored as
    // 2794, read back as 279400, and matches with a difference of 50. The first form in the list
    // that fits wins.
    if ((dwFields & DM_PAPERLENGTH) && (dwFields & DM_PAPERWIDTH)) {
        const LONG lLength = static_cast<LONG>(in.dm.dmPaperLength) * 100;
        const LONG lWidth = static_cast<LONG>(in.dm.dmPaperWidth) * 100;
        for (DWORD i = 0; i < cForms; ++i) {
            if (IsBlankedForm(&pForms[i])) {
                continue;
            }
            if (AbsDiff(pForms[i].Size.cy, lLength) <= 100 && AbsDiff(pForms[i].Size.cx, lWidth) <= 100) {
                return static_cast<LONG>(i);
            }
        }
    }
    return -1;
}

void MergePaper(DRVDEVMODE* pdm, const DRVDEVMODE& in, HANDLE hPrinter, const MODELDATA* pModel) {
    DWORD cForms = 0;
    PFORM_INFO_1W pForms = EnumUsableForms(hPrinter, &cForms, pModel);
    if (pForms == nullptr) {
        return;  // without a form list no paper is merged
    }
    const LONG iForm = FindIncomingForm(in, pForms, cForms, pModel);
    if (iForm >= 0) {
        // The paper fields are taken from the spooler's form, not from the incoming values, so
        // position, size and name agree. With no match the record keeps its paper.
        SetDevmodeForm(pdm, &pForms[iForm], static_cast<DWORD>(iForm));
    }
    GlobalFree(pForms);
}

// Fills in only names that are still empty, and only where the job is rendered on this machine. If
// a lookup fails, the name stays empty.
void FillJobNames(DRVDEVMODE* pdm, HANDLE hPrinter) {
    DRVEXTRA& ext = pdm->ext;
    if (ext.szUserName[0] != 0 && ext.szComputerName[0] != 0) {
        return;
    }
    // Asked after the test above, which spares the spooler calls when both names are present.
    if (!IsDespoolingLocal(hPrinter)) {
        return;
    }
    if (ext.szUserName[0] == 0) {
        WCHAR szUser[21] = {};
        DWORD cch = 21;
        if (GetUserNameW(szUser, &cch)) {
            CopyDevmodeText(ext.szUserName, 21, szUser);
        }
    }
    if (ext.szComputerName[0] == 0) {
        WCHAR szComputer[16] = {};
        DWORD cch = 16;
        if (GetComputerNameW(szComputer, &cch)) {
            TruncateComputerName(ext.szComputerName, szComputer);
        }
    }
}

BOOL IsAllowedNup(WORD wNup) {
    switch (wNup) {
    case 1:
    case 2:
    case 4:
    case 6:
    case 8:
    case 9:
    case 16: return TRUE;
    default: return FALSE;
    }
}

}  // namespace

// Answers TRUE whenever the spooler gives no clear answer: no printer info, no connection name, or
// no readable setting. Only a connection whose setting is non-zero yields FALSE.
BOOL IsDespoolingLocal(HANDLE hPrinter) {
    PRINTER_INFO_2W* pInfo = reinterpret_cast<PRINTER_INFO_2W*>(GetPrinterInfo(hPrinter, 2));
    if (pInfo == nullptr) {
        return TRUE;
    }
    const LPCWSTR pszName = pInfo->pPrinterName;
    // A name such as \\server\printer marks a connection. The tests stop at the first mismatch, so
    // an empty name isn't read past its terminator.
    const BOOL fConnection = pszName != nullptr && pszName[0] == u'\\' && pszName[1] == u'\\';
    GlobalFree(pInfo);
    if (!fConnection) {
        return TRUE;
    }
    // A connection renders here unless the server despools the EMF itself.
    DWORD dwType = 0, dwValue = 0, cbNeeded = 0;
    WCHAR szValue[] = u"EMFDespoolingSetting";
    const DWORD dwResult =
        GetPrinterDataW(hPrinter, szValue, &dwType, reinterpret_cast<LPBYTE>(&dwValue), sizeof(dwValue), &cbNeeded);
    if (dwResult != ERROR_SUCCESS) {
        return TRUE;
    }
    return dwValue == 0;
}

void MergeDevmode(DRVDEVMODE* pdm, const DEVMODEW* pdmIn, HANDLE hPrinter, const MODELDATA* pModel) {
    if (pdm == nullptr || pdmIn == nullptr) {
        return;
    }
    DRVDEVMODE* pScratch = static_cast<DRVDEVMODE*>(GlobalAlloc(GPTR, sizeof(DRVDEVMODE)));
    if (pScratch == nullptr) {
        return;
    }
    // Starting from the current record means that whatever a shorter incoming devmode lacks keeps
    // its present value, and that the copy is limited by this record's sizes. A failed copy leaves
    // pdm untouched, since only the scratch was written.
    std::memcpy(pScratch, pdm, sizeof(DRVDEVMODE));
    if (CopyDevmode(pdmIn, &pScratch->dm) <= 0) {
        GlobalFree(pScratch);
        return;
    }
    // The incoming texts are read within their fields only.
    TerminateDevmodeTexts(pScratch);
    const DEVMODEW& in = pScratch->dm;
    DEVMODEW& dm = pdm->dm;

    // Each field needs its dmFields bit and an acceptable value; otherwise the earlier layer's
    // value stays.
    if ((in.dmFields & DM_ORIENTATION) &&
        (in.dmOrientation == DMORIENT_PORTRAIT || in.dmOrientation == DMORIENT_LANDSCAPE)) {
        dm.dmOrientation = in.dmOrientation;
    }
    if ((in.dmFields & DM_COPIES) && in.dmCopies > 0) {
        // Too many copies are cut to the maximum, while zero or a negative count is ignored.
        dm.dmCopies = in.dmCopies > DRV_MAX_COPIES ? DRV_MAX_COPIES : in.dmCopies;
    }
    if ((in.dmFields & DM_DEFAULTSOURCE) && HasInputSlotValue(pModel, in.dmDefaultSource)) {
        dm.dmDefaultSource = in.dmDefaultSource;
    }
    if ((in.dmFields & DM_PRINTQUALITY) && HasResolution(pModel, in.dmPrintQuality)) {
        dm.dmPrintQuality = in.dmPrintQuality;
    }
    if ((in.dmFields & DM_DUPLEX) && in.dmDuplex >= DMDUP_SIMPLEX && in.dmDuplex <= DMDUP_HORIZONTAL) {
        dm.dmDuplex = in.dmDuplex;
    }
    MergePaper(pdm, *pScratch, hPrinter, pModel);

    // The private part only when it is the driver's own, whole.
    if (pdmIn->dmDriverExtra == DRVEXTRA_SIZE && pModel != nullptr &&
        pScratch->ext.dwPrivateId == pModel->hdr.dwPrivateId) {
        std::memcpy(&pdm->ext, &pScratch->ext, sizeof(DRVEXTRA));
    }
    // Checked after the copy, which may have brought in any value: 3, for example, becomes 1.
    if (!IsAllowedNup(pdm->ext.wNup)) {
        pdm->ext.wNup = 1;
    }
    // Also after the copy, since the incoming private part replaces both names and may leave them
    // empty.
    FillJobNames(pdm, hPrinter);
    // The copy above may have replaced the shadow too, so it is set again from the merged standard
    // part.
    RefreshShadowPaper(pdm);
    GlobalFree(pScratch);
}

// Later layers win: the driver's defaults, then the printer's stored devmode, then the caller's. A
// layer that is absent or refused leaves the result of the ones before it.
void BuildDevmode(DRVDEVMODE* pdm, const DEVMODEW* pdmCaller, HANDLE hPrinter, const MODELDATA* pModel) {
    SetDefaultDevmode(pdm, hPrinter, pModel);
    PRINTER_INFO_2W* pInfo = reinterpret_cast<PRINTER_INFO_2W*>(GetPrinterInfo(hPrinter, 2));
    if (pInfo != nullptr) {
        // The stored devmode lies in the printer info block, so its sizes are checked against that
        // block before the merge reads it. A printer without a devmode fails the test and the
        // layer is skipped.
        if (DevmodeWithinBlock(pInfo->pDevMode, pInfo, GlobalSize(pInfo))) {
            MergeDevmode(pdm, pInfo->pDevMode, hPrinter, pModel);
        }
        // Freed only after the merge, because pDevMode points into this block.
        GlobalFree(pInfo);
    }
    MergeDevmode(pdm, pdmCaller, hPrinter, pModel);
}
