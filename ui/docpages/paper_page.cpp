// The paper page (second page of the document sheet): the source, output
// choice, collating, paper sort, staple and punch combos on the working copy,
// and the dialogs for paper types, cover sheets, paper detail, offset
// stacking and binding positions. Each dialog works on the scratch copy; the
// page settles the working copy after it and marks the sheet changed.
#include "paper_page.h"

#include <commctrl.h>
#include <prsht.h>
#include <winspool.h>

#include <initializer_list>

#include "conflict_messages.h"
#include "constraints.h"
#include "device_config.h"
#include "finishing_dialogs.h"
#include "interface_module.h"
#include "option_conflicts.h"
#include "paper_page_needs.h"
#include "paper_type_dialogs.h"
#include "property_pages.h"

namespace {

// Indexed by wOutputChoice: choice 0 loads string 898, 1 loads 744 and 2 loads 745.
// ShowOutputChoiceText checks the range before it indexes, so a further choice needs both a new
// entry here and a wider check there.
constexpr UINT kOutputChoiceText[] = {898, 744, 745};
// The item data of the staple combo is the string id itself, not the mode. OnFinishingMode
// subtracts this base to get the mode back and DrawFinishingItem subtracts it to find the icon, so
// the ids must stay consecutive and in mode order.
constexpr UINT kStapleModeFirst = 962;  // 962, 963, 964 for staple modes 0, 1, 2
constexpr UINT kPunchModeFirst = 965;   // 965, 966 for punch modes 0, 1
// Icon resource ids, indexed by the mode and loaded from the interface module. They overlap in
// number with the string ids above but name a different kind of resource in a different module:
// staple mode 0 has text 962 and icon 961.
constexpr UINT kStapleIcons[] = {961, 962, 963};
constexpr UINT kPunchIcons[] = {965, 966};
constexpr UINT kTextSourceMediaNumbered = 942;
constexpr UINT kInfoSource = 708;
constexpr UINT kInfoDefaults = 716;
constexpr UINT kMsgDuplexOff = 811;
constexpr UINT kMsgDuplexOffDetail = 826;
constexpr UINT kMsgOutputDuplex = 857;
constexpr INT kSubjectSourceMedia = 945;
constexpr INT kSubjectManualMedia = 669;
constexpr DWORD kSourceCoverBody = 301;  // the source list's entry for the cover-sheet body source
constexpr DWORD kSourceUnchanged = 302;  // the source list's entry that keeps the source
constexpr INT kControlBelowCaption = 1188;
constexpr INT kInfoKindNote = 1;

// Pairs of control id and help topic, handed to HandlePageHelp for help requests. Controls that
// belong together share a topic, as 1222 and 1223 do, and the zero pair ends the list.
const HELPIDPAIR kPaperPageHelp[] = {{1222, 20736}, {1223, 20736}, {1006, 20737}, {3839, 20744}, {2901, 20738},
                                     {2902, 20739}, {1141, 20740}, {1144, 20741}, {1233, 20742}, {1234, 20742},
                                     {1235, 20742}, {3315, 20743}, {1171, 20768}, {1170, 20768}, {1174, 20769},
                                     {1173, 20769}, {979, 20770},  {1149, 20516}, {3831, 20504}, {1002, 20505},
                                     {1008, 20512}, {3838, 20513}, {0, 0}};

SHEETSTATE* SheetOf(PAGECONTEXT* pCtx) { return pCtx->pSheet; }

// PSM_CHANGED makes the property sheet enable its Apply button for this page. It goes to
// pCtx->hSheet, which is stored during page activation, so it has a target only after the first
// PSN_SETACTIVE.
void MarkChanged(PAGECONTEXT* pCtx, HWND hPage) {
    SendMessageW(pCtx->hSheet, PSM_CHANGED, reinterpret_cast<WPARAM>(hPage), 0);
}

// The slot indexes aDevSlots without a range check, so callers must pass one of the SLOT_
// constants.
BOOL IsInstalled(const DRVDEVMODE& dm, int slot) { return (dm.ext.aDevSlots[slot].wFlags & DEVSLOT_INSTALLED) != 0; }

// Tells which of the two tray numberings the device uses. FixUpSources needs it because the same
// source number stands for a different feeder under each, and OnInitDialog uses it to pick the
// text of the media button.
BOOL IsTrayNumberingShifted(const SHEETSTATE* pSheet) {
    return (pSheet->deviceInfo.wTrayNumbering & TRAYNUM_SHIFTED) != 0;
}

// The item data of a combo's selection, or -1 without one.
LRESULT SelectedData(HWND hDlg, INT nId) {
    // CB_GETITEMDATA must not be asked with CB_ERR as its index, so an empty selection becomes -1
    // here. Callers rely on that and treat a negative answer as nothing chosen.
    const LRESULT i = SendDlgItemMessageW(hDlg, nId, CB_GETCURSEL, 0, 0);
    return i == CB_ERR ? -1 : SendDlgItemMessageW(hDlg, nId, CB_GETITEMDATA, i, 0);
}

// Fills a combo with string texts (item data: the value given), selecting the
// entry whose value is wanted, else the first.
void FillValueCombo(PAGECONTEXT* pCtx, HWND hDlg, INT nId, const UINT* puValues, const UINT* puTexts, int count,
                    UINT uWanted, int cchText) {
    // A window without the control is skipped quietly, which lets the page and its dialogs share
    // the fillers although each has just some of the combos.
    HWND hCombo = GetDlgItem(hDlg, nId);
    if (hCombo == nullptr) {
        return;
    }
    SendMessageW(hCombo, CB_RESETCONTENT, 0, 0);
    LRESULT selected = 0;
    for (int i = 0; i < count; ++i) {
        WCHAR szText[80] = {};
        // LoadStringW counts the terminating null in its limit, hence the extra unit: a cchText of
        // 32 allows 32 characters in 33 units. cchText must stay at 79 or below to fit szText.
        LoadStringW(SheetOf(pCtx)->hLanguage, puTexts[i], szText, cchText + 1);
        const LRESULT at = SendMessageW(hCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(szText));
        // CB_ADDSTRING answers with a negative code on failure. Such an entry is left out, so from
        // then on the position in the combo no longer equals i, and the item data is set at the
        // returned index instead.
        if (at < 0) {
            continue;
        }
        SendMessageW(hCombo, CB_SETITEMDATA, at, puValues[i]);
        if (puValues[i] == uWanted) {
            selected = at;
        }
    }
    SendMessageW(hCombo, CB_SETCURSEL, selected, 0);
}

// The two postcard papers, matched by their exact names. Both media fillers use this to cut their
// lists down to the types offered for postcards.
BOOL IsPostcardName(LPCWSTR pszName) {
    return lstrcmpW(pszName, u"はがき") == 0 || lstrcmpW(pszName, u"往復はがき") == 0;
}

// Sources of missing trays, and the manual feed named as the model has it,
// put right in the source words while cover sheets or paper detail are in
// force; the same fix-ups the paper lists make when they refill a page.
void FixUpSources(SHEETSTATE* pSheet, DRVDEVMODE& dm) {
    // The renaming of the manual feed below runs whatever the cover and detail settings are; the
    // replacement of missing trays after it runs just while one of the two is on. RefreshPaperPage
    // calls this, so redrawing the page can change the working copy.
    DRVEXTRA& ext = dm.ext;
    const BOOL fManual = IsInstalled(dm, SLOT_MANUAL);
    const BOOL fShifted = IsTrayNumberingShifted(pSheet);
    // The manual feed is the fallback where its slot is installed, and SOURCE_UI_LONGPAPER takes
    // its place where it is not.
    const DWORD dwFallback = fManual ? SOURCE_MANUAL : SOURCE_UI_LONGPAPER;
    // These four words may all take the fallback, so they are handled in one loop. The back cover,
    // the cover body and the detail sheet have replacements of their own and are treated one by
    // one.
    DWORD* const apdwCoverWords[] = {&ext.dwFrontCoverSource, &ext.dwCoverExtraSource, &ext.dwStartSheetSource,
                                     &ext.dwEndSheetSource};

    // The manual feed: 14 where the model has a manual slot, 4 where it has none.
    const DWORD dwFrom = (fManual && !fShifted) ? SOURCE_UI_LONGPAPER : (!fManual ? SOURCE_MANUAL : 0);
    // Zero means there is nothing to rename, which is the case with a manual slot and shifted
    // numbering. Otherwise dwFrom is the name of the manual feed that does not suit this device:
    // without the slot, SOURCE_MANUAL in a cover word becomes SOURCE_UI_LONGPAPER, and with it the
    // change goes the other way.
    if (dwFrom != 0) {
        for (DWORD* pdw : apdwCoverWords) {
            if (*pdw == dwFrom) *pdw = dwFallback;
        }
        if (ext.dwBackCoverSource == dwFrom) ext.dwBackCoverSource = SOURCE_NONE;
        if (ext.dwCoverBodySource == dwFrom) ext.dwCoverBodySource = SOURCE_TRAY1;
        if (ext.dwDetailSheetSource == dwFrom) ext.dwDetailSheetSource = SOURCE_TRAY1;
        if (static_cast<DWORD>(dm.dm.dmDefaultSource) == dwFrom) {
            // The main source depends on the mode in force: tray 1 under cover sheets, the
            // fallback under paper detail, and automatic selection when neither is on. Cover
            // sheets win if both are set.
            dm.dm.dmDefaultSource = static_cast<SHORT>(
                ext.dwCoverSheets == 1 ? SOURCE_TRAY1 : (ext.dwPaperDetail == 1 ? dwFallback : SOURCE_AUTO));
        }
    }

    if (ext.dwCoverSheets != 1 && ext.dwPaperDetail != 1) {
        return;
    }
    const BOOL f2 = IsInstalled(dm, SLOT_FEEDER2), f3 = IsInstalled(dm, SLOT_FEEDER3);
    const BOOL f4 = IsInstalled(dm, SLOT_FEEDER4);
    // Tells whether a source names a tray whose feeder is absent. With feeders 2 and 3 installed
    // but not 4, normal numbering loses just SOURCE_TRAY256, while shifted numbering loses just
    // SOURCE_TRAY2. Sources that are not listed, such as the manual feed, count as present.
    auto missing = [&](DWORD dwSource) -> BOOL {
        if (fShifted) {
            return (dwSource == SOURCE_TRAY1 && !f2) || (dwSource == SOURCE_TRAY3 && !f3) ||
                   (dwSource == SOURCE_TRAY2 && (!f3 || !f4));
        }
        return (dwSource == SOURCE_TRAY3 && !f2) || (dwSource == SOURCE_TRAY2 && (!f2 || !f3)) ||
               (dwSource == SOURCE_TRAY256 && (!f2 || !f3 || !f4));
    };
    for (DWORD* pdw : apdwCoverWords) {
        if (missing(*pdw)) *pdw = dwFallback;
    }
    if (missing(ext.dwBackCoverSource)) ext.dwBackCoverSource = SOURCE_NONE;
    if (missing(ext.dwCoverBodySource)) {
        // Tray 1 is the usual replacement, but under shifted numbering tray 1 can itself be the
        // missing one, when feeder 2 is absent. Putting it back would change nothing, so
        // SOURCE_UI_LONGPAPER is used then.
        ext.dwCoverBodySource = ext.dwCoverBodySource == SOURCE_TRAY1 ? SOURCE_UI_LONGPAPER : SOURCE_TRAY1;
    }
    if (missing(ext.dwDetailSheetSource)) {
        ext.dwDetailSheetSource = ext.dwDetailSheetSource == SOURCE_TRAY1 ? SOURCE_UI_LONGPAPER : SOURCE_TRAY1;
    }
    // dmDefaultSource is a signed SHORT. Going through WORD keeps a value with the top bit set
    // from being sign-extended, which would stop it from matching the unsigned source numbers.
    const DWORD dwSource = static_cast<WORD>(dm.dm.dmDefaultSource);
    if (missing(dwSource)) {
        DWORD dwNew = ext.dwCoverSheets == 1 ? SOURCE_TRAY1 : dwFallback;
        // The same exception as for the cover body: with cover sheets on, shifted numbering and no
        // feeder 2, a source of tray 1 would be replaced by itself. Paper detail without cover
        // sheets takes the fallback and does not need this.
        if (ext.dwCoverSheets == 1 && dwSource == SOURCE_TRAY1) dwNew = SOURCE_UI_LONGPAPER;
        dm.dm.dmDefaultSource = static_cast<SHORT>(dwNew);
    }
}

// The device query needs a local printer that the user may use, on a
// Standard TCP/IP port.
BOOL CanQueryDevice(const SHEETSTATE* pSheet) {
    // A name that starts with two backslashes is a UNC name, so the printer is a connection to
    // another machine's queue. It is turned down before OpenPrinterW, which spares a round trip to
    // the server.
    if (pSheet->szPrinterName[0] == u'\\' && pSheet->szPrinterName[1] == u'\\') {
        return FALSE;
    }
    PRINTER_DEFAULTSW defaults = {};
    defaults.DesiredAccess = PRINTER_ACCESS_USE;
    HANDLE hPrinter = nullptr;
    // Asks for no more than the right to print. A user without even that gets FALSE here, and
    // RefreshPaperPage then greys the query button.
    if (!OpenPrinterW(const_cast<LPWSTR>(pSheet->szPrinterName), &hPrinter, &defaults)) {
        return FALSE;
    }
    BOOL fTcp = FALSE;
    DWORD cbNeeded = 0;
    // This first call has no buffer and is expected to fail; it is made for the size it leaves in
    // cbNeeded. If that stays 0, the port cannot be read and the answer remains FALSE.
    GetPrinterW(hPrinter, 2, nullptr, 0, &cbNeeded);
    if (cbNeeded != 0) {
        BYTE* pb = static_cast<BYTE*>(GlobalAlloc(GPTR, cbNeeded));
        if (pb != nullptr && GetPrinterW(hPrinter, 2, pb, cbNeeded, &cbNeeded)) {
            const PRINTER_INFO_2W* pInfo = reinterpret_cast<const PRINTER_INFO_2W*>(pb);
            // The strings of PRINTER_INFO_2W lie in the same block as the structure, so pPortName
            // has to be examined before the block is freed.
            fTcp = pInfo->pPortName != nullptr && IsStandardTcpIpPort(pInfo->pPortName) != 0;
        }
        GlobalFree(pb);
    }
    ClosePrinter(hPrinter);
    return fTcp;
}

// The preview is an owner-drawn list box. Emptying it and adding one blank item makes Windows ask
// for that item to be drawn again, and the WM_DRAWITEM that follows paints the picture from the
// current settings. This is how a refresh updates the preview.
void ResetPreviewList(HWND hWnd, INT nId, const DRVDEVMODE& dm) {
    HWND hList = GetDlgItem(hWnd, nId);
    if (hList == nullptr) {
        return;
    }
    SendMessageW(hList, LB_RESETCONTENT, 0, 0);
    const LRESULT at = SendMessageW(hList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u""));
    if (at >= 0) {
        SendMessageW(hList, LB_SETITEMDATA, at, static_cast<LPARAM>(static_cast<WORD>(dm.dm.dmPaperSize)));
    }
}

// Both: the paper lists refill the page, then the page's own refill.
void FillBoth(PAGECONTEXT* pCtx, HWND hPage) {
    FillPaperPage(pCtx, hPage);
    RefreshPaperPage(pCtx, hPage);
}

void Resolve(PAGECONTEXT* pCtx, HWND hPage) { ResolvePaperCopy(pCtx, &SheetOf(pCtx)->dmWorking, hPage); }

// Writes the source to the live field and to the shadow's 16-bit word together. The shadow also
// has a separate dwDefaultSource, which is left alone here because OnCoverButton keeps in it the
// source to return to when cover sheets are switched off.
void SetSource(DRVDEVMODE& dm, DWORD dwSource) {
    dm.dm.dmDefaultSource = static_cast<SHORT>(dwSource);
    dm.ext.aShadow.wDefaultSource = static_cast<WORD>(dwSource);
}

// Switches both modes off, each with its "chosen" flag and its shadow. The source words of the
// covers and the detail sheet are kept, so they are still there if the mode is switched on again.
void ClearCoverAndDetail(DRVEXTRA& ext) {
    ext.dwCoverSheets = ext.aShadow.dwCoverSheets = 0;
    ext.dwCoverSheetsChosen = 0;
    ext.dwPaperDetail = ext.aShadow.dwPaperDetail = 0;
    ext.dwPaperDetailChosen = 0;
}

// The paper checks after a new source, and the note when duplex went off.
void CheckAfterSourceChange(PAGECONTEXT* pCtx, HWND hPage, SHORT sOldDuplex, UINT idDuplexMessage) {
    CheckPaperSourcePaper(pCtx, hPage);
    WarnPaperTypeMismatch(pCtx, hPage);
    // The caller must read sOldDuplex before it resolves, because the resolve is what may switch
    // duplex off. The note appears just on the step from on to off, not when duplex was off all
    // along.
    if (sOldDuplex != DMDUP_SIMPLEX && SheetOf(pCtx)->dmWorking.dm.dmDuplex == DMDUP_SIMPLEX) {
        ShowPaperWarning(pCtx, hPage, idDuplexMessage, TRUE);
    }
}

// Runs a modal dialog from the language module and hands it the page context as its init
// parameter. DialogBoxParamW answers 0 or -1 when the dialog cannot be created; callers compare
// with 1, so a failed start takes the same path as a cancel.
INT_PTR OpenDialog(PAGECONTEXT* pCtx, HWND hPage, WORD wTemplate, DLGPROC pfnProc) {
    return DialogBoxParamW(SheetOf(pCtx)->hLanguage, MAKEINTRESOURCEW(wTemplate), hPage, pfnProc,
                           reinterpret_cast<LPARAM>(pCtx));
}

void OnSourceChange(PAGECONTEXT* pCtx, HWND hPage) {
    DRVDEVMODE& dm = SheetOf(pCtx)->dmWorking;
    // Picking from the source list ends cover sheets and paper detail, even when the pick turns
    // out to be the source already in use.
    ClearCoverAndDetail(dm.ext);
    const LRESULT d = SelectedData(hPage, IDC_PAPER_SOURCE);
    if (d >= 0 && static_cast<DWORD>(d) != static_cast<WORD>(dm.dm.dmDefaultSource)) {
        // Two entries are commands and not sources. Entry 301 stands for whatever
        // dwCoverBodySource holds, and entry 302 leaves the source as it is; neither number is
        // stored in dmDefaultSource.
        if (static_cast<DWORD>(d) == kSourceCoverBody) {
            SetSource(dm, dm.ext.dwCoverBodySource);
        } else if (static_cast<DWORD>(d) != kSourceUnchanged) {
            SetSource(dm, static_cast<DWORD>(d));
        }
        dm.ext.aShadow.dwDefaultSource = static_cast<WORD>(dm.dm.dmDefaultSource);
        // Taken before the resolve, so that CheckAfterSourceChange can tell whether duplex was
        // lost to the new source.
        const SHORT sOldDuplex = dm.dm.dmDuplex;
        ReportSourceChangeConflicts();
        Resolve(pCtx, hPage);
        FillBoth(pCtx, hPage);
        CheckAfterSourceChange(pCtx, hPage, sOldDuplex, kMsgDuplexOff);
        MarkChanged(pCtx, hPage);
    }
    // Reached on both paths. When the source did not change, this is what brings the cleared cover
    // and detail settings onto the page.
    Resolve(pCtx, hPage);
    FillBoth(pCtx, hPage);
}

void OnOutputChoice(PAGECONTEXT* pCtx, HWND hPage) {
    DRVDEVMODE& dm = SheetOf(pCtx)->dmWorking;
    const LRESULT d = SelectedData(hPage, IDC_OUTPUT_CHOICE);
    // A choice equal to the current one is dropped here, so picking the same entry again neither
    // resolves nor marks the sheet changed.
    if (d < 0 || static_cast<WORD>(d) == dm.ext.wOutputChoice) {
        return;
    }
    const SHORT sOldDuplex = dm.dm.dmDuplex;
    dm.ext.wOutputChoice = dm.ext.aShadow.wOutputChoice = static_cast<WORD>(d);
    Resolve(pCtx, hPage);
    RefreshPaperPage(pCtx, hPage);
    // Two values from different moments are compared: duplex as it was before the resolve, and the
    // output choice as the resolve left it. If the resolve moved the choice away from 1, no
    // message appears.
    if (sOldDuplex != DMDUP_SIMPLEX && dm.ext.wOutputChoice == 1) {
        ShowPaperWarning(pCtx, hPage, kMsgOutputDuplex, FALSE);
    }
    MarkChanged(pCtx, hPage);
}

void OnFeatureCheck(PAGECONTEXT* pCtx, HWND hPage, INT nId, DWORD dwBit) {
    DRVDEVMODE& dm = SheetOf(pCtx)->dmWorking;
    const BOOL fOn = IsDlgButtonChecked(hPage, nId) == BST_CHECKED;
    // Stops when the box already agrees with the working copy, so what follows handles real
    // changes only.
    if (fOn == ((dm.ext.dwFeatures & dwBit) != 0)) {
        return;
    }
    if (fOn) {
        dm.ext.dwFeatures |= dwBit;
        dm.ext.aShadow.dwFeatures |= dwBit;
    } else {
        dm.ext.dwFeatures &= ~dwBit;
        dm.ext.aShadow.dwFeatures &= ~dwBit;
    }
    Resolve(pCtx, hPage);
    // The resolve may have put the bit back, so the box is set again from the working copy and not
    // from the click.
    CheckDlgButton(hPage, nId, (dm.ext.dwFeatures & dwBit) ? BST_CHECKED : BST_UNCHECKED);
    if (nId == IDC_COLLATE) {
        RefreshPaperPage(pCtx, hPage);
    }
    MarkMatchingPresetItem(pCtx, hPage);
    MarkChanged(pCtx, hPage);
}

void OnFinishingMode(PAGECONTEXT* pCtx, HWND hPage, INT nId) {
    DRVDEVMODE& dm = SheetOf(pCtx)->dmWorking;
    const LRESULT d = SelectedData(hPage, nId);
    const BOOL fStaple = nId == IDC_STAPLE_MODE;
    // A reference and not a copy: the assignment below writes straight into the working copy, for
    // whichever of the two combos sent the message.
    WORD& wMode = fStaple ? dm.ext.wStapleMode : dm.ext.wPunchMode;
    const UINT uFirst = fStaple ? kStapleModeFirst : kPunchModeFirst;
    // The first test also catches the -1 of an empty selection. For a staple pick of 964 the mode
    // is 964 - 962 = 2; if that is the mode already set, nothing is done.
    if (d < static_cast<LRESULT>(uFirst) || static_cast<WORD>(d - uFirst) == wMode) {
        return;
    }
    wMode = static_cast<WORD>(d - uFirst);
    if (fStaple) {
        FillStapleModeCombo(pCtx, hPage);
    } else {
        FillPunchModeCombo(pCtx, hPage);
    }
    // The combos are filled again after this, because the resolve can change the mode just chosen
    // or other options that depend on it.
    Resolve(pCtx, hPage);
    FillBoth(pCtx, hPage);
    MarkChanged(pCtx, hPage);
}

void OnBindingButton(PAGECONTEXT* pCtx, HWND hPage) {
    const DRVEXTRA& ext = SheetOf(pCtx)->dmWorking.ext;
    // The template follows from the staple and punch modes, so the dialog shown depends on what
    // the two combos hold at the time of the click.
    if (OpenDialog(pCtx, hPage, BindingTemplateFor(ext.wStapleMode, ext.wPunchMode), BindingDlgProc) == 1) {
        Resolve(pCtx, hPage);
        FillPaperPage(pCtx, hPage);
        MarkChanged(pCtx, hPage);
    }
    RefreshPaperPage(pCtx, hPage);
}

void OnOffsetButton(PAGECONTEXT* pCtx, HWND hPage) {
    if (OpenDialog(pCtx, hPage, IDD_OFFSET_STACK, OffsetStackDlgProc) == 1) {
        MarkChanged(pCtx, hPage);
        Resolve(pCtx, hPage);
    }
    RefreshPaperPage(pCtx, hPage);
}

// The paper-type dialogs of the source and of the manual feed, with the
// conflicts their change brings.
void OnMediaButton(PAGECONTEXT* pCtx, HWND hPage, BOOL fManual) {
    SHEETSTATE* pSheet = SheetOf(pCtx);
    const DRVDEVMODE& dm = pSheet->dmWorking;
    // The values before the dialog, which ReportSourceMediaConflicts receives along with the
    // resolved working copy. It identifies them by position, so the order and the count of 11 must
    // match what it expects; slots 8 and 9 are passed as 0.
    WORD awSaved[11] = {static_cast<WORD>(dm.dm.dmDefaultSource),
                        dm.ext.wAutoMediaType,
                        dm.ext.wTrayMediaType,
                        dm.ext.wManualMediaType,
                        dm.ext.wOutputChoice,
                        dm.ext.wOffsetStackMode,
                        dm.ext.wStapleMode,
                        dm.ext.wPunchMode,
                        0,
                        0,
                        static_cast<WORD>(dm.dm.dmDuplex)};
    const INT_PTR r = fManual ? OpenDialog(pCtx, hPage, IDD_MANUAL_MEDIA, ManualMediaDlgProc)
                              : OpenDialog(pCtx, hPage, IDD_SOURCE_MEDIA, MediaTypeDlgProc);
    if (r == 1) {
        // Comes before the report, so that the report sees the settled values next to the saved
        // ones.
        Resolve(pCtx, hPage);
        ReportSourceMediaConflicts(hPage, fManual ? kSubjectManualMedia : kSubjectSourceMedia,
                                   PaperMessageCaption(pCtx), 0, MB_ICONWARNING, pSheet->hLanguage, &pSheet->dmWorking,
                                   awSaved);
        MarkChanged(pCtx, hPage);
        // A change for the manual feed also refills the shared paper controls; for the other
        // dialog the page's own refresh below is enough.
        if (fManual) {
            FillPaperPage(pCtx, hPage);
        }
    }
    RefreshPaperPage(pCtx, hPage);
}

void OnCoverButton(PAGECONTEXT* pCtx, HWND hPage) {
    DRVDEVMODE& dm = SheetOf(pCtx)->dmWorking;
    // The source before the dialog. It serves three purposes: it is put back on cancel, stored as
    // the source to return to when cover sheets go on, and compared at the end to see whether the
    // source really changed.
    const DWORD s = static_cast<WORD>(dm.dm.dmDefaultSource);
    const SHORT sOldDuplex = dm.dm.dmDuplex;
    // While the dialog is open the working copy's source is the cover body's, so code that reads
    // the main source there sees the body source. Each way out below replaces this temporary
    // value.
    dm.dm.dmDefaultSource = static_cast<SHORT>(dm.ext.dwCoverBodySource);
    if (OpenDialog(pCtx, hPage, IDD_COVER_SHEETS, PaperTypeDlgProc) != 1) {
        dm.dm.dmDefaultSource = static_cast<SHORT>(s);
        Resolve(pCtx, hPage);
        FillBoth(pCtx, hPage);
        return;
    }
    if (dm.ext.dwCoverSheetsChosen == 0) {
        // Cover sheets were switched off in the dialog, so the source returns to the one that was
        // put aside in the shadow when they were switched on or when a source was last picked from
        // the list.
        SetSource(dm, dm.ext.aShadow.dwDefaultSource);
        dm.ext.dwCoverSheets = dm.ext.aShadow.dwCoverSheets = 0;
        Resolve(pCtx, hPage);
        FillBoth(pCtx, hPage);
        MarkChanged(pCtx, hPage);
        return;
    }
    SetSource(dm, dm.ext.dwCoverBodySource);
    dm.ext.dwCoverSheets = dm.ext.aShadow.dwCoverSheets = 1;
    // Cover sheets and paper detail exclude each other. Switching one on clears the other with its
    // shadow and its "chosen" flag, and OnDetailButton does the same the other way round.
    dm.ext.dwPaperDetail = dm.ext.aShadow.dwPaperDetail = 0;
    dm.ext.dwPaperDetailChosen = 0;
    // Must follow the SetSource above and use s, since dmDefaultSource already holds the body
    // source by now and the earlier one would be lost.
    dm.ext.aShadow.dwDefaultSource = s;
    Resolve(pCtx, hPage);
    FillBoth(pCtx, hPage);
    if (s != static_cast<WORD>(dm.dm.dmDefaultSource)) {
        CheckAfterSourceChange(pCtx, hPage, sOldDuplex, kMsgDuplexOff);
        MarkChanged(pCtx, hPage);
    }
}

void OnDetailButton(PAGECONTEXT* pCtx, HWND hPage) {
    DRVDEVMODE& dm = SheetOf(pCtx)->dmWorking;
    const SHORT sOldDuplex = dm.dm.dmDuplex;
    const SHORT s = dm.dm.dmDefaultSource;
    if (OpenDialog(pCtx, hPage, IDD_PAPER_DETAIL, PaperDetailDlgProc) != 1) {
        // Puts back the source from before the dialog, in case it was changed while the dialog was
        // open. The resolve and refill then bring the page in line again.
        dm.dm.dmDefaultSource = s;
        Resolve(pCtx, hPage);
        FillBoth(pCtx, hPage);
        return;
    }
    if (dm.ext.dwPaperDetailChosen != 0) {
        dm.ext.dwPaperDetail = dm.ext.aShadow.dwPaperDetail = 1;
        dm.ext.dwCoverSheets = dm.ext.aShadow.dwCoverSheets = 0;
        dm.ext.dwCoverSheetsChosen = 0;
        // Needed before the checks: they judge the source as it stands after the conflicts are
        // settled, and the duplex note depends on whether this step switched duplex off.
        Resolve(pCtx, hPage);
        FillBoth(pCtx, hPage);
        CheckAfterSourceChange(pCtx, hPage, sOldDuplex, kMsgDuplexOffDetail);
    } else {
        SetSource(dm, static_cast<WORD>(s));
        dm.ext.dwPaperDetail = dm.ext.aShadow.dwPaperDetail = 0;
        Resolve(pCtx, hPage);
        FillBoth(pCtx, hPage);
    }
    MarkChanged(pCtx, hPage);
}

void OnDefaults(PAGECONTEXT* pCtx, HWND hPage) {
    RestorePageDefaults(pCtx, hPage, 1);
    Resolve(pCtx, hPage);
    FillBoth(pCtx, hPage);
    // Moving the focus makes the combo send CBN_SETFOCUS at once, and OnCommand answers it with
    // the source note. The defaults note is therefore shown at the very end, after that one.
    SetFocus(GetDlgItem(hPage, IDC_PAPER_SOURCE));
    MarkChanged(pCtx, hPage);
    // The tree is refreshed and moved to its root just when it exists and has an item selected.
    if (pCtx->hSummaryTree != nullptr && TreeView_GetSelection(pCtx->hSummaryTree) != nullptr) {
        RefreshSettingsTree(pCtx, hPage, FALSE);
        (void)TreeView_SelectItem(pCtx->hSummaryTree, TreeView_GetRoot(pCtx->hSummaryTree));
    }
    ShowInfoBar(pCtx, hPage, kInfoDefaults, kInfoKindNote);
}

void OnSummary(PAGECONTEXT* pCtx, HWND hPage) { ShowSettingsSummaryDialog(pCtx, hPage); }

void OnDeviceQuery(PAGECONTEXT* pCtx, HWND hPage) {
    // A non-zero answer: the query laid new device settings into the working copy.
    const INT_PTR r = RunDeviceQueryDialog(pCtx, hPage);
    // The resolve and the refill below run for each answer, but the sheet is marked changed only
    // for one that is neither 0 nor -1.
    if (r != 0 && r != -1) {
        MarkChanged(pCtx, hPage);
    }
    Resolve(pCtx, hPage);
    InvalidateBelowZoomCaption(hPage, kControlBelowCaption);
    FillBoth(pCtx, hPage);
}

// Works in two stages. The first switch takes the controls whose notification codes matter one by
// one and, apart from the codes named, swallows them. What is left must be a click, which the
// second switch hands to the handler of the button.
BOOL OnCommand(PAGECONTEXT* pCtx, HWND hPage, WORD wId, WORD wCode) {
    switch (wId) {
    case IDC_PAPER_SOURCE:
        if (wCode == CBN_SELCHANGE) {
            OnSourceChange(pCtx, hPage);
        }
        // The note about sources appears both when the combo gets the focus and after a pick. On a
        // pick it follows OnSourceChange, so it comes after the warnings raised there.
        if (wCode == CBN_SELCHANGE || wCode == CBN_SETFOCUS) {
            ShowInfoBar(pCtx, hPage, kInfoSource, kInfoKindNote);
        }
        SetWindowLongPtrW(hPage, DWLP_MSGRESULT, 0);
        return TRUE;
    case IDC_OUTPUT_CHOICE:
        if (wCode == CBN_SELCHANGE) {
            OnOutputChoice(pCtx, hPage);
        }
        SetWindowLongPtrW(hPage, DWLP_MSGRESULT, 0);
        return TRUE;
    case IDC_COLLATE:
    case IDC_PAPER_SORT:
        if (wCode == BN_CLICKED) {
            OnFeatureCheck(pCtx, hPage, wId, wId == IDC_COLLATE ? DXF_COLLATE : DXF_PAPERSORT);
        }
        return TRUE;
    case IDC_STAPLE_MODE:
    case IDC_PUNCH_MODE:
        if (wCode == CBN_SELCHANGE) {
            OnFinishingMode(pCtx, hPage, wId);
        }
        return TRUE;
    }
    // Leaves notifications other than clicks to the default handling, so that a button's focus
    // messages, for instance, do not open its dialog.
    if (wCode != BN_CLICKED) {
        return FALSE;
    }
    switch (wId) {
    case IDC_BINDING_BUTTON: OnBindingButton(pCtx, hPage); return TRUE;
    case IDC_OFFSET_BUTTON: OnOffsetButton(pCtx, hPage); return TRUE;
    case IDC_SOURCE_MEDIA_BUTTON:
    case IDC_MANUAL_MEDIA_BUTTON: OnMediaButton(pCtx, hPage, wId == IDC_MANUAL_MEDIA_BUTTON); return TRUE;
    case IDC_COVER_BUTTON: OnCoverButton(pCtx, hPage); return TRUE;
    case IDC_DETAIL_BUTTON: OnDetailButton(pCtx, hPage); return TRUE;
    case IDC_DEFAULTS_BUTTON: OnDefaults(pCtx, hPage); return TRUE;
    case IDC_SUMMARY_BUTTON:
    case IDC_SUMMARY_BUTTON2: OnSummary(pCtx, hPage); return TRUE;
    case IDC_DEVICE_QUERY_BUTTON: OnDeviceQuery(pCtx, hPage); return TRUE;
    }
    return FALSE;
}

void OnInitDialog(HWND hPage, LPARAM lParam) {
    // Must come first, as it receives the page's creation parameter; the context is looked up
    // after it, and without one the device setup is skipped.
    HandlePageInit(hPage, lParam);
    PAGECONTEXT* pCtx = PageContextOf(hPage);
    if (pCtx == nullptr) {
        return;
    }
    SHEETSTATE* pSheet = SheetOf(pCtx);
    // The order matters: the device information is cleared, then probed, then applied to the
    // working copy. The tray numbering is tested after these steps, so that the button text
    // follows what the device reported.
    ResetDeviceInfo(&pSheet->deviceInfo, pSheet->hPrinter);
    ProbeBidiStatus(&pSheet->dmWorking, &pSheet->deviceInfo, pSheet->hPrinter);
    ApplyDeviceInfo(&pSheet->dmWorking, &pSheet->deviceInfo, pSheet->hPrinter, pSheet->pModel);
    if (IsTrayNumberingShifted(pSheet)) {
        WCHAR szText[33] = {};
        LoadStringW(pSheet->hLanguage, kTextSourceMediaNumbered, szText, 33);
        SetDlgItemTextW(hPage, IDC_SOURCE_MEDIA_BUTTON, szText);
    }
}

void OnSetActive(HWND hPage, const NMHDR* pHdr) {
    HandlePageNotify(hPage, pHdr);  // stores the sheet window
    PAGECONTEXT* pCtx = PageContextOf(hPage);
    if (pCtx == nullptr) {
        return;
    }
    ResetPreviewList(hPage, IDC_PREVIEW_LIST, SheetOf(pCtx)->dmWorking);
    // Settles the working copy before the controls are filled from it, since another page may have
    // changed options in the meantime.
    Resolve(pCtx, hPage);
    RefreshPaperPage(pCtx, hPage);
    // The checks are posted and not called, because they can bring up message boxes. They run
    // after the activation has returned, when the page can be shown, and posted messages arrive in
    // this order.
    PostMessageW(hPage, WM_PAPER_CHECK_INSTALLED, 0, 0);
    PostMessageW(hPage, WM_PAPER_CHECK_PAPER, 0, 0);
    PostMessageW(hPage, WM_PAPER_WARN_MEDIA, 0, 0);
    PostMessageW(hPage, WM_PAPER_WARN_MISMATCH, 0, 0);
}

// The staple and punch items: an icon at the top left, the text one icon
// width to the right, in the selection colours when selected.
void DrawFinishingItem(const DRAWITEMSTRUCT* pItem) {
    // An owner-drawn combo without a selection asks for item -1. There is no text or icon to fetch
    // for it, so nothing is drawn.
    if (pItem->itemID == static_cast<UINT>(-1)) {
        return;
    }
    const BOOL fSelected = (pItem->itemState & ODS_SELECTED) != 0;
    HDC hdc = pItem->hDC;
    RECT rc = pItem->rcItem;
    // System colour brushes belong to Windows and must not be deleted, unlike the solid brush in
    // DrawPreviewItem.
    HBRUSH hBrush = GetSysColorBrush(fSelected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    FillRect(hdc, &rc, hBrush);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(fSelected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    const UINT uText = static_cast<UINT>(pItem->itemData);
    UINT uIcon = 0;
    // Turns the string id in the item data back into a mode and then into an icon: staple text 963
    // gives index 1 and icon 962. An id outside the range leaves uIcon at 0, and the item is drawn
    // with its text alone.
    if (pItem->CtlID == IDC_STAPLE_MODE && uText >= kStapleModeFirst && uText < kStapleModeFirst + 3) {
        uIcon = kStapleIcons[uText - kStapleModeFirst];
    } else if (pItem->CtlID == IDC_PUNCH_MODE && uText >= kPunchModeFirst && uText < kPunchModeFirst + 2) {
        uIcon = kPunchIcons[uText - kPunchModeFirst];
    }
    const int cxIcon = GetSystemMetrics(SM_CXICON);
    // LoadIconW returns a shared icon, so it is not destroyed after drawing, however often items
    // are painted.
    HICON hIcon = uIcon != 0 ? LoadIconW(g_hInterfaceModule, MAKEINTRESOURCEW(uIcon)) : nullptr;
    if (hIcon != nullptr) {
        DrawIcon(hdc, rc.left, rc.top, hIcon);
    }
    WCHAR szText[80] = {};
    // CB_GETLBTEXT takes no buffer size. The fillers of these two combos load at most 64
    // characters, which fits in 80 units; a longer limit there needs a larger buffer here.
    SendMessageW(pItem->hwndItem, CB_GETLBTEXT, pItem->itemID, reinterpret_cast<LPARAM>(szText));
    RECT rcText = rc;
    rcText.left += cxIcon;
    HFONT hFont = reinterpret_cast<HFONT>(SendMessageW(pItem->hwndItem, WM_GETFONT, 0, 0));
    HGDIOBJ hOldFont = hFont != nullptr ? SelectObject(hdc, hFont) : nullptr;
    DrawTextW(hdc, szText, -1, &rcText, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    // The device context belongs to the control, so its previous font is put back before
    // returning.
    if (hOldFont != nullptr) {
        SelectObject(hdc, hOldFont);
    }
}

void DrawPreviewItem(PAGECONTEXT* pCtx, HWND hWnd, const DRAWITEMSTRUCT* pItem) {
    // Changes of focus or selection alone are ignored. The picture has no selected look, and
    // painting it again for them would only make it flicker.
    if (!(pItem->itemAction & ODA_DRAWENTIRE)) {
        return;
    }
    RECT rc = {};
    // Paints over the list's whole client area and not just the item's rectangle, so no strip of
    // the list shows around the picture.
    GetClientRect(pItem->hwndItem, &rc);
    HBRUSH hBrush = CreateSolidBrush(RGB(0xCC, 0xCC, 0xFF));
    FillRect(pItem->hDC, &rc, hBrush);
    DeleteObject(hBrush);
    DrawPreviewIndicators(pCtx, pItem->hDC, 0);
    DrawLayoutPreview(pCtx, pItem->hDC, hWnd);
}

}  // namespace

void FillTrayMediaCombo(PAGECONTEXT* pCtx, HWND hDlg) {
    if (GetDlgItem(hDlg, IDC_TRAY_MEDIA_COMBO) == nullptr) {
        return;
    }
    SHEETSTATE* pSheet = SheetOf(pCtx);
    // Decides two things below: whether type 0 is offered, and whether the tray's or the automatic
    // source's media type is selected.
    const BOOL fTray = IsTraySource(static_cast<WORD>(pSheet->dmWorking.dm.dmDefaultSource));
    UINT auValues[9];
    int n = 0;
    // The paper comes from the working copy, while the selected type comes from the scratch copy
    // on which the dialogs work. A type the shorter postcard list lacks selects its first entry:
    // type 1 with a postcard shows type 5.
    if (IsPostcardName(GetEffectivePaperName(&pSheet->dmWorking))) {
        for (UINT v : {5u, 6u, 11u}) auValues[n++] = v;
    } else {
        // Type 0 is offered for trays only, so another source gets eight entries. The array size
        // of 9 is the full length of this list and has to grow with it.
        for (UINT v : {0u, 1u, 3u, 4u, 5u, 6u, 10u, 11u, 12u}) {
            if (v != 0 || fTray) auValues[n++] = v;
        }
    }
    UINT auTexts[9];
    for (int i = 0; i < n; ++i) auTexts[i] = TrayMediaStringId(static_cast<INT>(auValues[i]));
    const DRVEXTRA& scratch = pSheet->dmScratch.ext;
    FillValueCombo(pCtx, hDlg, IDC_TRAY_MEDIA_COMBO, auValues, auTexts, n,
                   fTray ? scratch.wTrayMediaType : scratch.wAutoMediaType, 32);
}

void FillManualMediaCombo(PAGECONTEXT* pCtx, HWND hDlg) {
    if (GetDlgItem(hDlg, IDC_MANUAL_MEDIA_COMBO) == nullptr) {
        return;
    }
    SHEETSTATE* pSheet = SheetOf(pCtx);
    LPCWSTR pszPaper = GetEffectivePaperName(&pSheet->dmWorking);
    // Sized for the longest of the three lists below, which has exactly 15 entries; a new type
    // there needs a larger size here and for auTexts.
    UINT auValues[15];
    int n = 0;
    if (IsPostcardName(pszPaper)) {
        for (UINT v : {6u, 7u, 8u, 9u, 14u, 15u}) auValues[n++] = v;
    } else if (lstrcmpW(pszPaper, u"封筒 洋形 4 号") == 0) {
        for (UINT v : {16u, 17u}) auValues[n++] = v;
    } else {
        for (UINT v : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 13u, 14u, 15u, 16u, 17u}) auValues[n++] = v;
    }
    UINT auTexts[15];
    for (int i = 0; i < n; ++i) auTexts[i] = ManualMediaStringId(static_cast<INT>(auValues[i]));
    FillValueCombo(pCtx, hDlg, IDC_MANUAL_MEDIA_COMBO, auValues, auTexts, n, pSheet->dmScratch.ext.wManualMediaType,
                   32);
}

void FillStapleModeCombo(PAGECONTEXT* pCtx, HWND hDlg) {
    // The same array serves as values and as texts, which makes the item data the string id.
    // OnFinishingMode and DrawFinishingItem depend on that.
    static const UINT kIds[] = {kStapleModeFirst, kStapleModeFirst + 1, kStapleModeFirst + 2};
    FillValueCombo(pCtx, hDlg, IDC_STAPLE_MODE, kIds, kIds, 3,
                   SheetOf(pCtx)->dmWorking.ext.wStapleMode + kStapleModeFirst, 64);
}

void FillPunchModeCombo(PAGECONTEXT* pCtx, HWND hDlg) {
    static const UINT kIds[] = {kPunchModeFirst, kPunchModeFirst + 1};
    FillValueCombo(pCtx, hDlg, IDC_PUNCH_MODE, kIds, kIds, 2, SheetOf(pCtx)->dmWorking.ext.wPunchMode + kPunchModeFirst,
                   64);
}

void ShowOutputChoiceText(PAGECONTEXT* pCtx, HWND hPage) {
    const WORD wChoice = SheetOf(pCtx)->dmWorking.ext.wOutputChoice;
    WCHAR szText[128] = {};
    // A choice outside the table leaves the text empty, so the label is cleared and does not keep
    // the text of the choice before.
    if (wChoice < 3) {
        LoadStringW(SheetOf(pCtx)->hLanguage, kOutputChoiceText[wChoice], szText, 128);
    }
    SetDlgItemTextW(hPage, IDC_OUTPUT_CHOICE_TEXT, szText);
}

void RefreshPaperPage(PAGECONTEXT* pCtx, HWND hPage) {
    SHEETSTATE* pSheet = SheetOf(pCtx);
    FillPaperSourceCombo(pCtx, hPage);
    FillTrayMediaCombo(pCtx, hPage);
    FillManualMediaCombo(pCtx, hPage);
    FillOutputChoiceCombo(pCtx, hPage);
    ShowOutputChoiceText(pCtx, hPage);
    FillStapleModeCombo(pCtx, hPage);
    FillPunchModeCombo(pCtx, hPage);

    DRVDEVMODE& dm = pSheet->dmWorking;
    const DRVEXTRA& ext = dm.ext;
    BOOL fCover = TRUE, fDetail = TRUE;
    // Overlay printing greys both buttons. Otherwise a mode that is both chosen and in force greys
    // the other's button, and should both count as on, paper detail wins because it is tested
    // last.
    if (ext.wOverlayFlags & OVERLAY_ON) {
        fCover = fDetail = FALSE;
    } else {
        if (ext.dwCoverSheetsChosen == 1 && ext.dwCoverSheets == 1) {
            fCover = TRUE;
            fDetail = FALSE;
        }
        if (ext.dwPaperDetailChosen == 1 && ext.dwPaperDetail == 1) {
            fDetail = TRUE;
            fCover = FALSE;
        }
    }
    EnableDlgItem(hPage, IDC_COVER_BUTTON, fCover);
    EnableDlgItem(hPage, IDC_DETAIL_BUTTON, fDetail);

    // Changes the cover, detail and main sources in the working copy, as opposed to the fillers of
    // this file, which change just the controls.
    FixUpSources(pSheet, dm);

    CheckDlgButton(hPage, IDC_COLLATE, (ext.dwFeatures & DXF_COLLATE) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hPage, IDC_PAPER_SORT, (ext.dwFeatures & DXF_PAPERSORT) ? BST_CHECKED : BST_UNCHECKED);
    // The test for the control comes first because CanQueryDevice opens the printer and reads its
    // port, a cost that would otherwise arise on each refresh of a window without the button.
    if (GetDlgItem(hPage, IDC_DEVICE_QUERY_BUTTON) != nullptr) {
        EnableDlgItem(hPage, IDC_DEVICE_QUERY_BUTTON, CanQueryDevice(pSheet));
    }
    BuildZoomCaption(pCtx, hPage, 0);
    // Done after the source fix-ups, so that the preview item carries the paper size of the
    // settled working copy.
    ResetPreviewList(hPage, IDC_PREVIEW_LIST, dm);
}

// Settles the copy passed in, which need not be the working one; the page's own handlers reach it
// through Resolve with dmWorking. The device information, the model and the flags come from the
// sheet in either case.
void ResolvePaperCopy(PAGECONTEXT* pCtx, DRVDEVMODE* pdm, HWND hDlg) {
    SHEETSTATE* pSheet = SheetOf(pCtx);
    ResolveOptionConflicts(pdm, pCtx, &pSheet->deviceInfo, pSheet->hPrinter, pSheet->pModel, hDlg, pSheet->hLanguage,
                           pSheet->dwFlags);
}

LPCWSTR PaperMessageCaption(const PAGECONTEXT* pCtx) { return GetModelPrinterName(pCtx->pSheet->pModel); }

void ShowPaperWarning(PAGECONTEXT* pCtx, HWND hwnd, UINT idText, BOOL fBeep) {
    if (fBeep) {
        MessageBeep(MB_ICONEXCLAMATION);
    }
    ShowMessageById(hwnd, idText, PaperMessageCaption(pCtx), 0, MB_OK | MB_ICONEXCLAMATION, SheetOf(pCtx)->hLanguage);
}

INT_PTR CALLBACK PaperPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_INITDIALOG: OnInitDialog(hPage, lParam); return TRUE;
    case WM_NOTIFY: {
        const NMHDR* pHdr = reinterpret_cast<const NMHDR*>(lParam);
        // OnSetActive passes the notification to HandlePageNotify itself, so it must not be passed
        // on a second time here.
        if (pHdr != nullptr && pHdr->code == PSN_SETACTIVE) {
            OnSetActive(hPage, pHdr);
            return TRUE;
        }
        // For PSN_KILLACTIVE, FALSE lets the page lose activation. Both notifications end here and
        // do not reach HandlePageNotify.
        if (pHdr != nullptr && (pHdr->code == PSN_KILLACTIVE || pHdr->code == PSN_RESET)) {
            return FALSE;
        }
        return HandlePageNotify(hPage, pHdr);
    }
    case WM_HELP:
    case WM_CONTEXTMENU: return HandlePageHelp(hPage, uMsg, wParam, lParam, kPaperPageHelp);
    // Windows can send this while the controls are being created, before WM_INITDIALOG has given
    // the page its context, so this branch must do without one.
    case WM_MEASUREITEM: {
        MEASUREITEMSTRUCT* pItem = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (pItem == nullptr) {
            return FALSE;
        }
        if (pItem->CtlID == IDC_STAPLE_MODE || pItem->CtlID == IDC_PUNCH_MODE) {
            // Six pixels less than the system icon height: with 32-pixel icons each row is 26
            // high.
            pItem->itemHeight = static_cast<UINT>(GetSystemMetrics(SM_CYICON) - 6);
            return TRUE;
        }
        if (pItem->CtlID == IDC_PREVIEW_LIST) {
            RECT rc = {};
            GetClientRect(GetDlgItem(hPage, IDC_PREVIEW_LIST), &rc);
            // One pixel more than the client area each way, so that the single preview item covers
            // the whole list.
            pItem->itemWidth = static_cast<UINT>(rc.right + 1);
            pItem->itemHeight = static_cast<UINT>(rc.bottom + 1);
            return TRUE;
        }
        return FALSE;
    }
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* pItem = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        PAGECONTEXT* pCtx = PageContextOf(hPage);
        if (pItem == nullptr || pCtx == nullptr) {
            return FALSE;
        }
        if (pItem->CtlID == IDC_STAPLE_MODE || pItem->CtlID == IDC_PUNCH_MODE) {
            DrawFinishingItem(pItem);
        } else if (pItem->CtlID == IDC_PREVIEW_LIST) {
            DrawPreviewItem(pCtx, hPage, pItem);
        }
        return TRUE;
    }
    case WM_COMMAND: {
        PAGECONTEXT* pCtx = PageContextOf(hPage);
        // Controls can send notifications while the dialog is still being built. Without a context
        // there is no working copy to change, so they are left to the default handling.
        if (pCtx == nullptr) {
            return FALSE;
        }
        if (LOWORD(wParam) == HELP_MENU_COMMAND) {
            return HandlePageHelp(hPage, uMsg, wParam, lParam, kPaperPageHelp);
        }
        return OnCommand(pCtx, hPage, LOWORD(wParam), HIWORD(wParam));
    }
    // The four checks posted by OnSetActive. The context is looked up anew when each message
    // arrives, since it runs later than the code that posted it.
    case WM_PAPER_CHECK_INSTALLED:
    case WM_PAPER_CHECK_PAPER:
    case WM_PAPER_WARN_MEDIA:
    case WM_PAPER_WARN_MISMATCH: {
        PAGECONTEXT* pCtx = PageContextOf(hPage);
        if (pCtx == nullptr) {
            return FALSE;
        }
        if (uMsg == WM_PAPER_CHECK_INSTALLED) CheckPaperSourceInstalled(pCtx, hPage);
        if (uMsg == WM_PAPER_CHECK_PAPER) CheckPaperSourcePaper(pCtx, hPage);
        if (uMsg == WM_PAPER_WARN_MEDIA) WarnMediaForPaper(pCtx, hPage);
        if (uMsg == WM_PAPER_WARN_MISMATCH) WarnPaperTypeMismatch(pCtx, hPage);
        return TRUE;
    }
    }
    return FALSE;
}
