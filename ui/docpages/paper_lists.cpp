// The shared paper controls: the paper, output-size, source, output-choice and
// pages-per-sheet lists, the refresher that fills them and their neighbours
// from the working copy, and the helpers that name papers and sources.
#include "paper_lists.h"

#include <winspool.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "basic_preview.h"
#include "conflict_messages.h"
#include "device_config.h"
#include "favorites_store.h"
#include "form_overlay.h"
#include "layout_combos.h"
#include "option_conflicts.h"
#include "option_tables.h"
#include "page_helpers.h"
#include "property_pages.h"

// Rebuilds the controls of a paper page from the sheet state: the working device mode holds the
// current choices, while the paper arrays and the model's tables supply what can be offered.
// FillPaperPage drives the pass. It fills the paper, output-size and source lists, lets
// FixManualAndMissingTrays replace sources whose feeder is not installed, and only then fills the
// lists and switches that read the corrected values. Papers and sources are matched by exact text
// or value, and of the steps written out here only the source fix-ups assign to the working copy.
const WCHAR g_szWarningCaption[] = u"警告";

namespace {

// These are compared with the whole form name, so the spelling, including "->" and "x2", has to
// equal the form's name exactly. FillOutputSizeCombo uses the table to keep such papers out of the
// output sizes.
const char16_t* const kConversionNames[] = {
    u"A3->A4", u"A3->B4", u"A4->A3", u"A4x2->A4", u"A4->B4",   u"A4->B5", u"B4->A3",
    u"B4->A4", u"B4->B5", u"B5->A4", u"B5->B4",   u"B5x2->B5", u"LP->A4", u"LP->B4",
};
// The table is wider than its name: "A4 Small", "Letter Small" and "Note" are in it too. The
// layout and output-paper checks give these names weight only for models of version 4 and up.
const char16_t* const kRotatedNames[] = {
    u"A3 Transverse",
    u"A3 横",
    u"A4 Small",
    u"A4 Transverse",
    u"A4 横",
    u"A5 Transverse",
    u"A5 横",
    u"B4 (JIS) 横",
    u"B5 (JIS) Transverse",
    u"B5 (JIS) 横",
    u"Letter Small",
    u"Letter Transverse",
    u"Note",
    u"Letter 横",
    u"はがき 横",
    u"往復はがき 横",
    u"封筒 洋形 4 号 横",
};
// The papers the layout pictures and the output-paper check know by name.
const char16_t* const kListedNames[] = {
    u"A3", u"A4", u"A5", u"B4 (JIS)", u"B5 (JIS)", u"Letter", u"はがき", u"往復はがき", u"封筒 洋形 4 号",
};
// Papers of version 4 models that stay output sizes outside the size window.
const char16_t* const kCrossOutputNames[] = {u"A3 横", u"B4 (JIS) 横", u"はがき 横", u"封筒 洋形 4 号 横"};
// IsOutputPaperListed accepts this name whatever the paper's length is.
constexpr char16_t kLongPaperName[] = u"長尺紙";

// The outputs of a paper shorter than this many 0.1 mm are not listed.
constexpr LONG kMinListedLength = 1270;

// The array size is deduced from the argument, so a name added to a table is searched without a
// count to update. The comparison is case-sensitive and covers the whole text.
template <size_t N>
BOOL IsOneOf(LPCWSTR psz, const char16_t* const (&names)[N]) {
    for (const char16_t* n : names) {
        if (lstrcmpW(psz, n) == 0) {
            return TRUE;
        }
    }
    return FALSE;
}

const MODELDATA* ModelOf(const PAGECONTEXT* pCtx) { return pCtx->pSheet->pModel; }
// Returns a reference into the sheet, not a copy, so a write through it changes the settings the
// other fillers read next.
DRVDEVMODE& Working(PAGECONTEXT* pCtx) { return pCtx->pSheet->dmWorking; }
// Without a model the version is 0, which sends callers down the branch for models below version
// 4.
DWORD ModelVersion(const PAGECONTEXT* pCtx) { return ModelOf(pCtx) != nullptr ? ModelOf(pCtx)->hdr.dwVersion : 0; }

// A model without a default form gives an empty text instead of null, so callers can compare or
// copy the result without a check of their own.
LPCWSTR DefaultFormName(const MODELDATA* pModel) {
    const MODELFORM* pForm = GetModelDefaultForm(pModel);
    return pForm != nullptr ? ModelString(pModel, pForm->offName) : u"";
}

// Item data of a paper entry: the form position in the low 16 bits.
LPARAM PaperItemData(WORD wPosition) { return static_cast<LPARAM>(static_cast<LONG>(wPosition) - 0x10000); }

LRESULT Combo(HWND hWnd, int id, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendDlgItemMessageW(hWnd, id, msg, wParam, lParam);
}

// Adds a text with its item data at the end; the new index.
LRESULT AddEntry(HWND hWnd, int id, LPCWSTR pszText, LPARAM data) {
    const LRESULT i = Combo(hWnd, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(pszText));
    // A negative result is a combo box error; there is then no entry to attach data to, and the
    // caller gets the error value back.
    if (i >= 0) {
        Combo(hWnd, id, CB_SETITEMDATA, static_cast<WPARAM>(i), data);
    }
    return i;
}

// An index of -1 is allowed: CB_SETCURSEL then clears the selection, and the scroll step is
// skipped because there is no entry to bring to the top.
void SelectAndShow(HWND hWnd, int id, LRESULT i) {
    Combo(hWnd, id, CB_SETCURSEL, static_cast<WPARAM>(i));
    if (i >= 0) {
        Combo(hWnd, id, CB_SETTOPINDEX, static_cast<WPARAM>(i));
    }
}

// A control the dialog does not have is passed over, which lets FillPaperPage run the same id
// lists on pages with different controls.
void ShowItem(HWND hWnd, int id, BOOL fShow) {
    HWND h = GetDlgItem(hWnd, id);
    if (h != nullptr) {
        ShowWindow(h, fShow ? SW_SHOW : SW_HIDE);
    }
}

// The form overlay's tray code while overlay printing is on, else 0.
DWORD OverlayTrayCode(const DRVDEVMODE* pdm) {
    if ((pdm->ext.wOverlayFlags & OVERLAY_ON) == 0) {
        return 0;
    }
    CHAR szPath[MAX_PATH] = {};
    OVERLAYHEADER header = {};
    // A path that cannot be built or a header that cannot be read gives 0, the same answer as
    // overlay printing being off. Callers cannot tell the cases apart.
    if (!BuildFormOverlayPath(szPath, sizeof szPath, pdm) || !ReadFormOverlayHeader(&header, szPath)) {
        return 0;
    }
    return header.dwTrayCode;
}

BOOL TrayNumbersShifted(const PAGECONTEXT* pCtx) {
    return (pCtx->pSheet->deviceInfo.wTrayNumbering & TRAYNUM_SHIFTED) != 0;
}

// Key strings of the sources, in the order an *InputSlot name is matched.
const UINT kSourceKeys[] = {200, 201, 202, 203, 219, 207, 204, 205, 226, 227, 206};

// Whether the source of key id is offered.
BOOL IsSourceOffered(PAGECONTEXT* pCtx, UINT key, INT nSource, DWORD dwOverlay) {
    const DRVDEVMODE* pdm = &Working(pCtx);
    const BOOL fShift = TrayNumbersShifted(pCtx);
    auto slot = [pdm](DWORD i) { return IsSlotInstalled(pdm, i); };
    // Kept as a lambda so that the paper check runs only after the feeder or overlay test has
    // passed. It judges the paper that is really printed on, which is the output paper when one is
    // chosen.
    auto paperAllowed = [pCtx, pdm, nSource]() {
        LONG w = 0;
        LONG l = 0;
        EffectivePaperSize(pdm, &w, &l);
        return IsSlotAllowedForPaper(EffectivePaperName(pdm), w, l, nSource, ModelVersion(pCtx)) != 0;
    };
    switch (key) {
    case 200: return TRUE;
    case 201: return (!fShift && slot(SLOT_FEEDER1)) || (fShift && slot(SLOT_FEEDER2)) || dwOverlay == 1;
    case 202: return (!fShift && slot(SLOT_FEEDER2)) || (fShift && slot(SLOT_FEEDER3)) || dwOverlay == 256;
    case 203:
        return ((!fShift && slot(SLOT_FEEDER3)) || (fShift && slot(SLOT_FEEDER4)) || dwOverlay == 0x10000) &&
               paperAllowed();
    // With shifted numbering feeder 4 already serves key 203, so key 204 then appears only through
    // overlay code 16. The paper must be allowed in either case.
    case 204: return ((!fShift && slot(SLOT_FEEDER4)) || dwOverlay == 16) && paperAllowed();
    case 205: return slot(SLOT_FEEDER5) || dwOverlay == 4096;
    case 206: return slot(SLOT_MSF) || dwOverlay == 0x1000000;
    case 207: return slot(SLOT_MANUAL) || dwOverlay == 0x10000000;
    // The counterpart of key 207: it stands in when there is no manual slot. With shifted
    // numbering it is offered even beside an installed manual slot.
    case 219: return fShift || !slot(SLOT_MANUAL) || dwOverlay == 0x1000000;
    case 226: return pdm->ext.bGroupA == 1;
    case 227: return pdm->ext.bGroupB == 1;
    }
    return FALSE;
}

// The text of an offered source: its name, the tray's paper or fill level,
// and the paper type chosen for it.
void BuildSourceText(PAGECONTEXT* pCtx, HWND hWnd, UINT key, LPWSTR pszText, int cchText) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    const DRVDEVMODE* pdm = &pSheet->dmWorking;
    // The strings at 200 and up are the names matched against the model's slots; the ones shown to
    // the user lie 100 higher, so key 201 displays string 301.
    LoadPageString(pCtx, key + 100, pszText, PAPER_TEXT_UNITS);
    if (key == 226 || key == 227) {
        GetTrayLevelText(&pSheet->deviceInfo, pSheet->hLanguage, key == 226 ? 1 : 2, pszText,
                         static_cast<DWORD>(cchText));
        Combo(hWnd, IDC_PAPERSOURCE, CB_SETDROPPEDWIDTH, 500);
    } else {
        GetTrayPaperText(&pSheet->deviceInfo, pSheet->hLanguage, pszText, static_cast<DWORD>(cchText));
    }
    UINT idMedia = 0;
    // Key 200 and the two group keys take the automatic media type and get a string even for type
    // 0. Keys 201 to 205 add one only when a tray type is set, and keys 206 and 219 get none.
    if (key == 200 || key == 226 || key == 227) {
        idMedia = TrayMediaStringId(pdm->ext.wAutoMediaType);
    } else if (key == 207) {
        idMedia = ManualMediaStringId(pdm->ext.wManualMediaType);
    } else if (key >= 201 && key <= 205 && pdm->ext.wTrayMediaType != 0) {
        idMedia = TrayMediaStringId(pdm->ext.wTrayMediaType);
    }
    if (idMedia != 0) {
        WCHAR szMedia[68] = {};
        LoadPageString(pCtx, idMedia, szMedia, 68);
        if (szMedia[0] != 0) {
            const int cch = lstrlenW(pszText);
            // One character goes to the space, and lstrcpynW counts the terminator in its limit,
            // so a long media name is cut to fit rather than written past the end.
            if (cch + 1 < cchText) {
                pszText[cch] = u' ';
                lstrcpynW(pszText + cch + 1, szMedia, cchText - cch - 1);
            }
        }
    }
}

// ---- the manual-feed and missing-tray fix-ups of the sources

struct SOURCEFIX {
    BOOL fMissingTray;  // the missing-tray pass (else the manual-feed pass)
    DWORD dwFrom;
    DWORD dwTo;  // the replacement
};

// Replaces one source value wherever the working copy uses it. The first four sources take dwTo,
// while the back cover, the body and the detail sheets have fixed fallbacks of their own. Values
// other than dwFrom are left alone.
void FixSource(DRVDEVMODE* pdm, const SOURCEFIX& fix) {
    DRVEXTRA& ext = pdm->ext;
    for (DWORD* pw :
         {&ext.dwFrontCoverSource, &ext.dwCoverExtraSource, &ext.dwStartSheetSource, &ext.dwEndSheetSource}) {
        if (*pw == fix.dwFrom) {
            *pw = fix.dwTo;
        }
    }
    if (ext.dwBackCoverSource == fix.dwFrom) {
        // The back cover gets 300 whichever replacement the pass carries.
        ext.dwBackCoverSource = 300;
    }
    // The body and detail sheets fall back to tray 1, or to the manual feed when tray 1 is what is missing.
    const DWORD dwBody = fix.fMissingTray && fix.dwFrom == 1 ? 14 : 1;
    for (DWORD* pw : {&ext.dwCoverBodySource, &ext.dwDetailSheetSource}) {
        if (*pw == fix.dwFrom) {
            *pw = dwBody;
        }
    }
    if (static_cast<DWORD>(pdm->dm.dmDefaultSource) == fix.dwFrom) {
        // 7 is the automatic source, the one FillOutputChoiceCombo pairs with the automatic media
        // type. It remains the answer when neither cover sheets nor paper detail is on; cover
        // sheets win when both are.
        DWORD dwSource = 7;
        if (ext.dwCoverSheets == 1) {
            dwSource = fix.fMissingTray && fix.dwFrom == 1 ? 14 : 1;
        } else if (ext.dwPaperDetail == 1) {
            dwSource = fix.dwTo;
        }
        pdm->dm.dmDefaultSource = static_cast<short>(dwSource);
    }
}

void FixManualAndMissingTrays(PAGECONTEXT* pCtx) {
    DRVDEVMODE* pdm = &Working(pCtx);
    const BOOL fManual = IsSlotInstalled(pdm, SLOT_MANUAL);
    const BOOL fShift = TrayNumbersShifted(pCtx);
    const DWORD dwFallback = fManual ? 4 : 14;
    // With the manual slot installed and shifted numbering neither pass runs, so both 14 and 4 can
    // stay as they are.
    if (fManual && !fShift) {
        FixSource(pdm, {FALSE, 14, 4});
    } else if (!fManual) {
        FixSource(pdm, {FALSE, 4, 14});
    }
    // The missing-tray stage runs only while cover sheets or paper detail is on. Otherwise a
    // source that names a missing tray stays in the working copy.
    if (pdm->ext.dwCoverSheets != 1 && pdm->ext.dwPaperDetail != 1) {
        return;
    }
    const BOOL f2 = IsSlotInstalled(pdm, SLOT_FEEDER2);
    const BOOL f3 = IsSlotInstalled(pdm, SLOT_FEEDER3);
    const BOOL f4 = IsSlotInstalled(pdm, SLOT_FEEDER4);
    if (fShift) {
        if (!f2) FixSource(pdm, {TRUE, 1, dwFallback});
        if (!f3) FixSource(pdm, {TRUE, 3, dwFallback});
        if (!f3 || !f4) FixSource(pdm, {TRUE, 2, dwFallback});
    } else {
        // A later tray also counts as missing when an earlier feeder is. With feeder 2 present and
        // feeder 3 absent, 3 is kept while 2 and 256 are replaced, even if feeder 4 reports as
        // installed.
        if (!f2) FixSource(pdm, {TRUE, 3, dwFallback});
        if (!f2 || !f3) FixSource(pdm, {TRUE, 2, dwFallback});
        if (!f2 || !f3 || !f4) FixSource(pdm, {TRUE, 256, dwFallback});
    }
}

// The device query needs a local printer the user may use on a Standard
// TCP/IP port.
BOOL CanQueryDevice(const SHEETSTATE* pSheet) {
    const WCHAR* pszName = pSheet->szPrinterName;
    // A name that starts with two backslashes belongs to a printer on another computer.
    if (pszName[0] == u'\\' && pszName[1] == u'\\') {
        return FALSE;
    }
    DWORD cbNeeded = 0;
    // This first call is expected to fail; it is made only to learn how many bytes the printer
    // information needs. A size of 0 means that even this could not be found out.
    GetPrinterW(pSheet->hPrinter, 2, nullptr, 0, &cbNeeded);
    if (cbNeeded == 0) {
        return FALSE;
    }
    std::vector<BYTE> info(cbNeeded);
    if (!GetPrinterW(pSheet->hPrinter, 2, info.data(), cbNeeded, &cbNeeded)) {
        return FALSE;
    }
    PRINTER_DEFAULTSW defaults = {};
    defaults.DesiredAccess = PRINTER_ACCESS_USE;
    HANDLE hPrinter = nullptr;
    // The open is only a test of the user's right to print. The handle is closed at once and
    // nothing else is done with it.
    if (!OpenPrinterW(const_cast<LPWSTR>(pszName), &hPrinter, &defaults)) {
        return FALSE;
    }
    ClosePrinter(hPrinter);
    // The port name points into the info buffer, so the buffer has to live until the port check is
    // done.
    const PRINTER_INFO_2W* p2 = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
    return p2->pPortName != nullptr && IsStandardTcpIpPort(p2->pPortName) != 0;
}

}  // namespace

// ---- names and small predicates

LRESULT FindComboEntryText(HWND hWnd, int id, LPCWSTR pszText) {
    const LRESULT n = Combo(hWnd, id, CB_GETCOUNT);
    for (LRESULT i = 0; i < n; ++i) {
        const LRESULT cch = Combo(hWnd, id, CB_GETLBTEXTLEN, static_cast<WPARAM>(i));
        if (cch < 0) {
            continue;
        }
        // CB_GETLBTEXTLEN does not count the terminator, hence the extra character.
        std::vector<WCHAR> text(static_cast<size_t>(cch) + 1);
        Combo(hWnd, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        if (lstrcmpW(text.data(), pszText) == 0) {
            return i;
        }
    }
    return -1;
}

BOOL IsConversionPaperName(LPCWSTR pszName) { return pszName != nullptr && IsOneOf(pszName, kConversionNames); }
BOOL IsRotatedPaperName(LPCWSTR pszName) { return pszName != nullptr && IsOneOf(pszName, kRotatedNames); }

// Goes by the output name, while EffectivePaperSize goes by wOutPaperIndex. Code that sets or
// clears the output paper has to change the name and the index together, or the two functions
// describe different papers.
LPCWSTR EffectivePaperName(const DRVDEVMODE* pdm) {
    return pdm->ext.szOutPaperName[0] != 0 ? pdm->ext.szOutPaperName : pdm->dm.dmFormName;
}

void EffectivePaperSize(const DRVDEVMODE* pdm, LONG* plWidth, LONG* plLength) {
    // The device mode keeps its sizes in signed shorts. The cast to WORD reads a long paper back
    // correctly: 40000 is stored as -25536 and comes out as 40000 again.
    const BOOL fOut = pdm->ext.wOutPaperIndex != 0;
    *plWidth = fOut ? pdm->ext.wOutPaperWidth : static_cast<WORD>(pdm->dm.dmPaperWidth);
    *plLength = fOut ? pdm->ext.wOutPaperLength : static_cast<WORD>(pdm->dm.dmPaperLength);
}

// Types 1 to 8 map straight on, so type 3 gives 883. Types outside the listed ones, 0 and 9 among
// them, fall back to string 880.
UINT TrayMediaStringId(INT nType) {
    if (nType >= 1 && nType <= 8) return static_cast<UINT>(880 + nType);
    if (nType == 10) return 908;
    if (nType == 11) return 909;
    if (nType == 12) return 924;
    return 880;
}

// The strings do not follow the type numbers, so a table pairs them: type 3 gives 682 but type 4
// gives 673. A type that is not in it, such as 12, gets 670.
UINT ManualMediaStringId(INT nType) {
    static const struct {
        INT nType;
        UINT id;
    } kMap[] = {{1, 671}, {2, 672},  {3, 682},  {4, 673},  {5, 683},  {6, 674},  {7, 684},  {8, 675},
                {9, 685}, {10, 676}, {11, 677}, {13, 679}, {14, 680}, {15, 686}, {16, 681}, {17, 687}};
    for (const auto& m : kMap) {
        if (m.nType == nType) return m.id;
    }
    return 670;
}

BOOL IsTraySource(INT nSource) {
    return nSource == 1 || nSource == 2 || nSource == 3 || nSource == 11 || nSource == 256;
}

// Either of the two slots is enough. FillPaperPage uses this to decide whether the hold settings
// can be opened.
BOOL IsHoldOptionInstalled(const DRVDEVMODE* pdm) {
    return IsSlotInstalled(pdm, SLOT_FIN1) || IsSlotInstalled(pdm, SLOT_HDD);
}

void LoadPageString(const PAGECONTEXT* pCtx, UINT id, LPWSTR pszOut, int cchOut) {
    // LoadStringW treats a size of 0 as a request for a pointer to the resource and would write
    // that pointer into the buffer.
    if (cchOut <= 0) {
        return;
    }
    // The buffer is emptied first, so without a language module, or with an id that is not found,
    // the caller gets an empty text and not leftover characters.
    pszOut[0] = 0;
    if (pCtx->pSheet->hLanguage != nullptr) {
        LoadStringW(pCtx->pSheet->hLanguage, id, pszOut, cchOut);
    }
}

LPCWSTR PrinterNameCaption(const PAGECONTEXT* pCtx) { return GetModelPrinterName(ModelOf(pCtx)); }

// A null caption means the model's printer name is used as the title.
INT ShowPageWarning(PAGECONTEXT* pCtx, HWND hWnd, UINT id, LPCWSTR pszCaption) {
    MessageBeep(MB_ICONEXCLAMATION);
    return ShowMessageById(hWnd, id, pszCaption != nullptr ? pszCaption : PrinterNameCaption(pCtx), 0, MB_ICONWARNING,
                           pCtx->pSheet->hLanguage);
}

// Hands over the address of the working copy itself, not a duplicate, so a change made by the
// resolver takes effect in the sheet directly.
void ResolvePageConflicts(PAGECONTEXT* pCtx, HWND hWnd) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    ResolveOptionConflicts(&pSheet->dmWorking, pCtx, &pSheet->deviceInfo, pSheet->hPrinter, pSheet->pModel, hWnd,
                           pSheet->hLanguage, pSheet->dwFlags);
}

// ---- the fillers

void FillPaperSizeCombo(PAGECONTEXT* pCtx, HWND hWnd) {
    if (GetDlgItem(hWnd, IDC_PAPERSIZE) == nullptr) {
        return;
    }
    const SHEETSTATE* pSheet = pCtx->pSheet;
    Combo(hWnd, IDC_PAPERSIZE, CB_RESETCONTENT);
    LRESULT iChosen = -1;
    LRESULT iDefault = -1;
    LPCWSTR pszDefault = DefaultFormName(pSheet->pModel);
    for (DWORD k = 0; k < pSheet->cPapers; ++k) {
        LPCWSTR pszName = pSheet->pszPaperNames[k];
        const LRESULT i = AddEntry(hWnd, IDC_PAPERSIZE, pszName, PaperItemData(pSheet->pwFormPositions[k]));
        // The iChosen test keeps the first hit when two papers share a name.
        if (iChosen < 0 && lstrcmpW(pszName, pSheet->dmWorking.dm.dmFormName) == 0) iChosen = i;
        if (iDefault < 0 && lstrcmpW(pszName, pszDefault) == 0) iDefault = i;
    }
    SelectAndShow(hWnd, IDC_PAPERSIZE, iChosen >= 0 ? iChosen : iDefault);
}

// Lists the papers that fit the model's size window, with the entry for printing on the paper
// itself placed in front. The position of an entry is not the paper's index in the sheet; the item
// data carries the form position.
void FillOutputSizeCombo(PAGECONTEXT* pCtx, HWND hWnd) {
    if (GetDlgItem(hWnd, IDC_OUTPUTSIZE) == nullptr) {
        return;
    }
    const SHEETSTATE* pSheet = pCtx->pSheet;
    const MODELDATA* pModel = pSheet->pModel;
    Combo(hWnd, IDC_OUTPUTSIZE, CB_RESETCONTENT);
    // The model's window is in micrometres, the papers in 0.1 mm.
    const LONG maxW = pModel != nullptr ? static_cast<LONG>(pModel->hdr.dwMaxFormWidth / 100) : 0;
    // Dividing by 100 turns micrometres into tenths of a millimetre, so 420000 becomes 4200. The
    // limits themselves still qualify in the comparison below.
    const LONG maxL = pModel != nullptr ? static_cast<LONG>(pModel->hdr.dwMaxFormLength / 100) : 0;
    const LONG minW = pModel != nullptr ? static_cast<LONG>(pModel->hdr.dwMinFormWidth / 100) : 0;
    const LONG minL = pModel != nullptr ? static_cast<LONG>(pModel->hdr.dwMinFormLength / 100) : 0;
    const DWORD dwVersion = ModelVersion(pCtx);
    for (DWORD k = 0; k < pSheet->cPapers; ++k) {
        const LONG w = pSheet->pPaperSizes[k].lWidth;
        const LONG l = pSheet->pPaperSizes[k].lLength;
        LPCWSTR pszName = pSheet->pszPaperNames[k];
        BOOL fQualifies = minW <= w && w <= maxW && minL <= l && l <= maxL;
        if (!fQualifies) {
            // Outside the window, models below version 4 admit one size only, 297 by 900 mm, and
            // the others admit the four names in kCrossOutputNames.
            fQualifies = dwVersion < 4 ? (w == 2970 && l == 9000) : IsOneOf(pszName, kCrossOutputNames);
        }
        if (fQualifies && !IsConversionPaperName(pszName)) {
            AddEntry(hWnd, IDC_OUTPUTSIZE, pszName, PaperItemData(pSheet->pwFormPositions[k]));
        }
    }
    WCHAR szOnPaper[PAPER_TEXT_UNITS] = {};
    LoadPageString(pCtx, IDS_OUTPUT_ON_PAPER, szOnPaper, PAPER_TEXT_UNITS);
    // Inserted after the papers but at index 0, so the papers begin at index 1, where the search
    // below starts. Its item data of 0 marks it as not being a paper.
    Combo(hWnd, IDC_OUTPUTSIZE, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(szOnPaper));
    Combo(hWnd, IDC_OUTPUTSIZE, CB_SETITEMDATA, 0, 0);
    LRESULT i = 0;
    if (pSheet->dmWorking.ext.szOutPaperName[0] != 0) {
        // The on-paper entry's text could equal a paper's; only the papers count.
        const LRESULT n = Combo(hWnd, IDC_OUTPUTSIZE, CB_GETCOUNT);
        // From here on an output paper is set, so if its name is not in the list the selection is
        // cleared instead of falling back to the on-paper entry.
        i = -1;
        for (LRESULT j = 1; j < n && i < 0; ++j) {
            WCHAR sz[SHEET_FORMNAME_UNITS] = {};
            // The length is checked first because CB_GETLBTEXT takes no buffer size and would
            // write past sz with a longer entry.
            if (Combo(hWnd, IDC_OUTPUTSIZE, CB_GETLBTEXTLEN, static_cast<WPARAM>(j)) < SHEET_FORMNAME_UNITS) {
                Combo(hWnd, IDC_OUTPUTSIZE, CB_GETLBTEXT, static_cast<WPARAM>(j), reinterpret_cast<LPARAM>(sz));
                if (lstrcmpW(sz, pSheet->dmWorking.ext.szOutPaperName) == 0) i = j;
            }
        }
    }
    SelectAndShow(hWnd, IDC_OUTPUTSIZE, i);
}

// Walks the model's input slots, recognises each by comparing its name with the loaded key
// strings, and lists those IsSourceOffered accepts. The item data is the slot's source value, the
// same number dmDefaultSource holds.
void FillPaperSourceCombo(PAGECONTEXT* pCtx, HWND hWnd) {
    if (GetDlgItem(hWnd, IDC_PAPERSOURCE) == nullptr) {
        return;
    }
    const SHEETSTATE* pSheet = pCtx->pSheet;
    const MODELDATA* pModel = pSheet->pModel;
    Combo(hWnd, IDC_PAPERSOURCE, CB_RESETCONTENT);
    // Read once for the whole list, because finding the code means reading the overlay's header
    // again.
    const DWORD dwOverlay = OverlayTrayCode(&pSheet->dmWorking);
    WCHAR aszKeys[sizeof kSourceKeys / sizeof kSourceKeys[0]][PAPER_TEXT_UNITS] = {};
    for (size_t k = 0; k < sizeof kSourceKeys / sizeof kSourceKeys[0]; ++k) {
        LoadPageString(pCtx, kSourceKeys[k], aszKeys[k], PAPER_TEXT_UNITS);
    }
    LRESULT iLast = -1;
    LRESULT iChosen = -1;
    const DWORD cSlots = ModelTableCount(pModel, MT_INPUTSLOT);
    for (DWORD s = 0; s < cSlots; ++s) {
        const MODELWORD* pSlot = GetModelWord(pModel, MT_INPUTSLOT, s);
        if (pSlot == nullptr) {
            continue;
        }
        LPCWSTR pszName = ModelString(pModel, pSlot->offName);
        UINT key = 0;
        for (size_t k = 0; k < sizeof kSourceKeys / sizeof kSourceKeys[0] && key == 0; ++k) {
            // Empty key strings are skipped, so a string that did not load cannot match a slot
            // without a name.
            if (aszKeys[k][0] != 0 && lstrcmpW(pszName, aszKeys[k]) == 0) key = kSourceKeys[k];
        }
        const INT nSource = static_cast<INT>(pSlot->dwValue);
        if (key != 0 && IsSourceOffered(pCtx, key, nSource, dwOverlay)) {
            WCHAR szText[PAPER_TEXT_UNITS + 160] = {};
            BuildSourceText(pCtx, hWnd, key, szText, static_cast<int>(sizeof szText / sizeof szText[0]));
            // Each entry goes right behind the last one added, which keeps the model's slot order;
            // CB_INSERTSTRING does not sort.
            const LRESULT i = Combo(hWnd, IDC_PAPERSOURCE, CB_INSERTSTRING, static_cast<WPARAM>(iLast + 1),
                                    reinterpret_cast<LPARAM>(szText));
            if (i >= 0) {
                Combo(hWnd, IDC_PAPERSOURCE, CB_SETITEMDATA, static_cast<WPARAM>(i), nSource);
                iLast = i;
            }
        }
        if (nSource == pSheet->dmWorking.dm.dmDefaultSource) {
            iChosen = iLast;
        }
    }
    SelectAndShow(hWnd, IDC_PAPERSOURCE, iChosen);
}

void FillOutputChoiceCombo(PAGECONTEXT* pCtx, HWND hWnd) {
    if (GetDlgItem(hWnd, IDC_OUTPUTCHOICE) == nullptr) {
        return;
    }
    const DRVDEVMODE* pdm = &Working(pCtx);
    LONG w = 0;
    LONG l = 0;
    EffectivePaperSize(pdm, &w, &l);
    // An output must suit the paper and also the media type of the current source. Automatic, tray
    // and manual sources each have their own media setting and check; for other sources the paper
    // test alone decides.
    auto allowed = [&](INT nOutput) -> BOOL {
        if (!IsOutputAllowedForPaper(EffectivePaperName(pdm), w, l, nOutput, ModelVersion(pCtx))) {
            return FALSE;
        }
        const INT nSource = pdm->dm.dmDefaultSource;
        if (nSource == 7) return IsOutputAllowedForAutoMedia(pdm->ext.wAutoMediaType, nOutput) != 0;
        if (IsTraySource(nSource)) return IsOutputAllowedForTrayMedia(pdm->ext.wTrayMediaType, nOutput) != 0;
        if (nSource == 4) return IsOutputAllowedForManualMedia(pdm->ext.wManualMediaType, nOutput) != 0;
        return TRUE;
    };
    Combo(hWnd, IDC_OUTPUTCHOICE, CB_RESETCONTENT);
    const struct {
        INT nChoice;
        UINT id;
        BOOL fOffered;
    } kChoices[] = {{0, 850, TRUE},
                    {1, 329, IsSlotInstalled(pdm, SLOT_FUT) && allowed(1)},
                    {2, 330, IsSlotInstalled(pdm, SLOT_HCS) && allowed(2)}};
    // Index 0 is the choice that is always offered. If the stored choice is not offered, for
    // example 2 without SLOT_HCS, the list shows the first entry while wOutputChoice keeps its 2.
    LRESULT iChosen = 0;
    for (const auto& c : kChoices) {
        if (!c.fOffered) {
            continue;
        }
        WCHAR sz[PAPER_TEXT_UNITS] = {};
        LoadPageString(pCtx, c.id, sz, PAPER_TEXT_UNITS);
        const LRESULT i = AddEntry(hWnd, IDC_OUTPUTCHOICE, sz, c.nChoice);
        if (c.nChoice == pdm->ext.wOutputChoice) iChosen = i;
    }
    Combo(hWnd, IDC_OUTPUTCHOICE, CB_SETCURSEL, static_cast<WPARAM>(iChosen));
}

void FillPagesPerSheetCombo(PAGECONTEXT* pCtx, HWND hWnd) {
    static const UINT kIds[] = {IDS_NUP_1, IDS_NUP_2, IDS_NUP_4, IDS_NUP_6, IDS_NUP_8, IDS_NUP_9, IDS_NUP_16};
    // The current value is passed as a string id, wNup + IDS_NUP_BASE, so each id has to stay the
    // base plus its page count: IDS_NUP_4 is the base plus 4.
    FillStringCombo(pCtx, hWnd, IDC_PAGESPERSHEET, kIds, sizeof kIds / sizeof kIds[0],
                    Working(pCtx).ext.wNup + IDS_NUP_BASE);
}

// ---- names of papers and sources

void GetPaperNameById(PAGECONTEXT* pCtx, HWND hWnd, WORD wPosition, LPWSTR pszName) {
    (void)hWnd;
    const SHEETSTATE* pSheet = pCtx->pSheet;
    lstrcpynW(pszName, DefaultFormName(pSheet->pModel), SHEET_FORMNAME_UNITS);
    for (DWORD k = 0; k < pSheet->cPapers; ++k) {
        if (pSheet->pwFormPositions[k] == wPosition) {
            lstrcpynW(pszName, pSheet->pszPaperNames[k], SHEET_FORMNAME_UNITS);
            return;
        }
    }
}

// Gives two results: the model's name for the default source goes into pszKeyword, and the
// overlay's tray code is returned. When no slot has the source's value pszKeyword is left
// untouched, so the caller has to set it beforehand.
DWORD GetSourceKeyword(PAGECONTEXT* pCtx, HWND hWnd, LPWSTR pszKeyword) {
    (void)hWnd;
    const DRVDEVMODE* pdm = &Working(pCtx);
    const MODELDATA* pModel = ModelOf(pCtx);
    const DWORD dwOverlay = OverlayTrayCode(pdm);
    const DWORD cSlots = ModelTableCount(pModel, MT_INPUTSLOT);
    for (DWORD s = 0; s < cSlots; ++s) {
        const MODELWORD* pSlot = GetModelWord(pModel, MT_INPUTSLOT, s);
        if (pSlot != nullptr && static_cast<INT>(pSlot->dwValue) == pdm->dm.dmDefaultSource) {
            lstrcpynW(pszKeyword, ModelString(pModel, pSlot->offName), SHEET_FORMNAME_UNITS);
            break;
        }
    }
    return dwOverlay;
}

// True for the papers known by name, and for others when they are at least as long as they are
// wide. A rotated paper of 2970 by 2100 passes on a version 4 model through its name, but fails on
// a version 3 model through its shape.
BOOL IsLayoutPaperUi(const DRVDEVMODE* pdm, const MODELDATA* pModel) {
    const BOOL fV4 = pModel != nullptr && pModel->hdr.dwVersion >= 4;
    if (pdm->ext.wOutPaperIndex != 0) {
        LPCWSTR pszName = pdm->ext.szOutPaperName;
        // "A3->A4" is left out of the names, so its stored size decides. Conversion names count
        // only in this branch, for a separate output paper.
        if (IsOneOf(pszName, kListedNames) || (IsConversionPaperName(pszName) && lstrcmpW(pszName, u"A3->A4") != 0) ||
            (fV4 && IsRotatedPaperName(pszName))) {
            return TRUE;
        }
        return pdm->ext.wOutPaperLength >= pdm->ext.wOutPaperWidth;
    }
    LPCWSTR pszName = pdm->dm.dmFormName;
    if (IsOneOf(pszName, kListedNames) || (fV4 && IsRotatedPaperName(pszName))) {
        return TRUE;
    }
    return pdm->dm.dmPaperLength >= pdm->dm.dmPaperWidth;
}

// Known names pass at any length; other papers need at least 127 mm, so 1270 passes and 1269 does
// not. The name is looked up by form position and not taken from the stored name fields.
BOOL IsOutputPaperListed(PAGECONTEXT* pCtx, HWND hWnd) {
    const DRVDEVMODE* pdm = &Working(pCtx);
    const BOOL fOut = pdm->ext.wOutPaperIndex != 0;
    WCHAR szName[SHEET_FORMNAME_UNITS] = {};
    GetPaperNameById(pCtx, hWnd, fOut ? pdm->ext.wOutPaperIndex : static_cast<WORD>(pdm->dm.dmPaperSize), szName);
    if (IsOneOf(szName, kListedNames) || lstrcmpW(szName, kLongPaperName) == 0 || IsConversionPaperName(szName) ||
        (ModelVersion(pCtx) >= 4 && IsRotatedPaperName(szName))) {
        return TRUE;
    }
    const LONG lLength = fOut ? pdm->ext.wOutPaperLength : static_cast<WORD>(pdm->dm.dmPaperLength);
    return lLength >= kMinListedLength;
}

// ---- the refresher

void FillPaperPage(PAGECONTEXT* pCtx, HWND hWnd) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    DRVDEVMODE* pdm = &pSheet->dmWorking;

    FillPaperSizeCombo(pCtx, hWnd);
    FillOutputSizeCombo(pCtx, hWnd);
    // The box is the inverse of the flag: it is checked while no output paper of the user's own is
    // set.
    CheckDlgButton(hWnd, IDC_USEPAPERSIZE, (pdm->ext.dwFeatures & DXF_USEROUTPAPER) == 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hWnd, IDC_MANUALZOOM, (pdm->ext.dwFeatures & DXF_MANUALZOOM) != 0 ? BST_CHECKED : BST_UNCHECKED);
    FillPaperSourceCombo(pCtx, hWnd);

    // Has to come before the output choices, which depend on the default source and its media
    // type.
    FixManualAndMissingTrays(pCtx);

    FillOutputChoiceCombo(pCtx, hWnd);
    CheckRadioButton(hWnd, IDC_PORTRAIT, IDC_LANDSCAPE,
                     pdm->dm.dmOrientation == DMORIENT_LANDSCAPE ? IDC_LANDSCAPE : IDC_PORTRAIT);
    if (GetDlgItem(hWnd, IDC_ORIENTPICTURE) != nullptr) {
        const BOOL fLandscape = pdm->dm.dmOrientation == DMORIENT_LANDSCAPE;
        // Four pictures cover the two orientations, each with and without the 180 degree turn.
        const WORD idIcon = pdm->ext.dwRotate180 != 0 ? (fLandscape ? 784 : 783) : (fLandscape ? 735 : 734);
        SetDlgItemIcon(hWnd, IDC_ORIENTPICTURE, PageIconById(pCtx, idIcon));
    }
    CheckDlgButton(hWnd, IDC_ROTATE180, pdm->ext.dwRotate180 != 0 ? BST_CHECKED : BST_UNCHECKED);

    // When duplex is not allowed the list is still filled, but by the fixed variant. Pages per
    // sheet follows the same pattern below.
    if (pdm->ext.dwDuplexAllowed == 1) {
        FillDuplexCombo(pCtx, hWnd);
    } else {
        FillFixedDuplexCombo(pCtx, hWnd);
    }
    FillDuplexBindingCombo(pCtx, hWnd);
    if (pdm->ext.dwNupAllowed == 1) {
        FillPagesPerSheetCombo(pCtx, hWnd);
    } else {
        FillFixedPagesPerSheetCombo(pCtx, hWnd);
    }
    FillNupOrderCombo(pCtx, hWnd);
    FillNupFrameCombo(pCtx, hWnd);
    if (GetDlgItem(hWnd, IDC_FAVORITES) != nullptr) {
        FillFavoritesCombo(pCtx, hWnd);
    }
    FillHoldModeCombo(pCtx, hWnd);

    const BOOL fDuplex = pdm->dm.dmDuplex != DMDUP_SIMPLEX;
    const BOOL fOnePage = pdm->ext.wNup == 1;
    for (int id : {IDC_BINDINGLABEL, IDC_BINDING}) ShowItem(hWnd, id, fDuplex);
    // Page order and frame apply only with several pages on a sheet, and the manual zoom only with
    // one, so exactly one of these two groups is shown.
    for (int id : {IDC_NUPORDERLABEL, IDC_NUPORDER, IDC_NUPFRAMELABEL, IDC_NUPFRAME}) ShowItem(hWnd, id, !fOnePage);
    for (int id : {IDC_MANUALZOOM, IDC_ZOOMLABEL, IDC_ZOOM, IDC_ZOOMUNIT}) ShowItem(hWnd, id, fOnePage);

    if (GetDlgItem(hWnd, IDC_DEVICEQUERY) != nullptr) {
        EnableDlgItem(hWnd, IDC_DEVICEQUERY, CanQueryDevice(pSheet));
    }
    // Both rights are needed, so the mask is compared with the full pair; a plain test for
    // non-zero would let one of them suffice.
    EnableDlgItem(hWnd, IDC_DEVICEDATA,
                  (pSheet->dwFlags & (SHEET_MAYEDIT | SHEET_MAYWRITEDATA)) == (SHEET_MAYEDIT | SHEET_MAYWRITEDATA));

    BOOL fHold = FALSE;
    if (pdm->ext.dwHoldMode == 1) {
        fHold = IsHoldOptionInstalled(pdm);
    } else if (pdm->ext.dwHoldMode == 2) {
        // Mode 2 also needs a copy count other than 1. With any mode besides 1 and 2 the settings
        // button stays disabled.
        fHold = IsHoldOptionInstalled(pdm) && pdm->dm.dmCopies != 1;
    }
    EnableDlgItem(hWnd, IDC_HOLDSETTINGS, fHold);

    BuildZoomCaption(pCtx, hWnd, 0);

    CheckDlgButton(hWnd, IDC_COLLATE, (pdm->ext.dwFeatures & DXF_COLLATE) != 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hWnd, IDC_PAPERSORT, (pdm->ext.dwFeatures & DXF_PAPERSORT) != 0 ? BST_CHECKED : BST_UNCHECKED);

    // Comes last, when the fix-ups and the other controls have settled.
    ResetPreviewList(pCtx, hWnd);
}
