// The basic page: its procedure, the handlers of its controls, the checks it
// posts to itself after each activation, and the drawing of its owner-drawn
// preview and combos. Every change goes into the working copy at once.
#include "basic_page.h"

#include <cstring>
#include <initializer_list>

#include "basic_checks.h"
#include "basic_preview.h"
#include "conflict_messages.h"
#include "device_config.h"
#include "favorites_dialogs.h"
#include "favorites_store.h"
#include "held_job_dialog.h"
#include "interface_module.h"
#include "layout_combos.h"
#include "layout_dialog.h"
#include "page_helpers.h"
#include "paper_lists.h"
#include "paper_page_needs.h"
#include "property_pages.h"

namespace {

// Turns control notifications into edits of the sheet's shared dmWorking. BasicPageProc looks up
// the page context and passes messages to OnCommand, OnNotify or the drawing code. A typical
// handler reads its control, leaves when nothing differs, writes the field and often its aShadow
// copy, calls ResolvePageConflicts, and then refills the page and tells the sheet. The resolver
// may alter other fields, so values are shown after it has run. OnInitDialog fills the fixed
// combos and marks the page ready last; OnSetActive records the sheet window that Changed sends
// to.
constexpr int IDC_COPIES = 1229;
constexpr int IDC_COPIES_UPDOWN = 1230;
constexpr int IDC_COMMENT = 1000;
constexpr int IDC_COMMENT_ICON = 1006;
constexpr int IDC_SMALL_ICON = 1761;
constexpr int IDC_LAYOUT = 446;
constexpr int IDC_SUMMARY = 1149;
constexpr int IDC_SUMMARY2 = 1003;
constexpr int IDC_DEFAULTS = 1002;
constexpr int IDC_ZOOM_AREA_MARK = 1188;

constexpr UINT IDS_LONG_PAPER_1200 = 738;
constexpr UINT IDS_OUTPUT_SIZE_LOST = 800;
constexpr UINT IDS_BAD_ZOOM = 809;
constexpr UINT IDS_NO_DUPLEX_MEDIA = 811;
constexpr UINT IDS_BAD_COPIES = 813;
constexpr UINT IDS_CONVERSION_NUP = 814;
constexpr UINT IDS_LP_PORTRAIT = 815;
constexpr UINT IDS_PRIVATE_NO_OPTION = 868;
constexpr UINT IDS_PROOF_NO_OPTION_ONE = 869;
constexpr UINT IDS_HOLD_RESET = 892;
constexpr UINT IDS_PROOF_NO_OPTION = 917;
constexpr UINT IDS_PROOF_ONE_COPY = 918;
constexpr UINT IDS_PROOF_COPIES_BACK = 919;
constexpr INT kPaperFeature = 421;

constexpr char16_t kLongPaper[] = u"長尺紙";
constexpr char16_t kZoomNotApplicable[] = u"---";
constexpr short kQuality1200 = 1200;
constexpr WORD kMediaType8 = 8;
constexpr DWORD kMarginOnePage = 50;   // 5 mm
constexpr DWORD kMarginSeveral = 100;  // 10 mm

// Pairs of a control id and a help number, closed by the pair of zeros; a new control's pair
// belongs before that end mark.
const HELPIDPAIR kHelp[] = {{1698, 28417}, {1699, 28417}, {3833, 20515}, {1240, 20480}, {1013, 20480}, {1355, 20481},
                            {1356, 20482}, {1203, 20483}, {1204, 20483}, {1207, 20484}, {1208, 20484}, {1216, 20485},
                            {1217, 20486}, {1219, 20487}, {2900, 20488}, {1213, 20489}, {1177, 20496}, {1214, 20497},
                            {2702, 20497}, {1228, 20498}, {1229, 20498}, {1230, 20498}, {1128, 20499}, {1127, 20499},
                            {1135, 20500}, {1134, 20500}, {1113, 20501}, {1114, 20501}, {1121, 20502}, {1120, 20502},
                            {1116, 20517}, {1117, 20517}, {446, 20503},  {1149, 20516}, {3831, 20504}, {1002, 20505},
                            {1008, 20512}, {3838, 20513}, {0, 0}};

// The page's static pictures, set at each activation.
const struct {
    int id;
    WORD wIcon;
} kStaticIcons[] = {{1202, 731}, {1231, 779}, {1206, 732}, {1209, 772}, {1212, 733},
                    {1221, 736}, {1224, 737}, {1232, 797}, {1227, 738}, {1001, 782}};

// GWLP_USERDATA of the page: set once WM_INITDIALOG is done, so the edits'
// changes made while the page is built are not taken as the user's.
constexpr LONG_PTR kPageReady = 1;

// Asked only for the EN_CHANGE of the two edits. The combos need no such guard, because selecting
// an entry by message raises no CBN_SELCHANGE.
BOOL IsReady(HWND hPage) { return GetWindowLongPtrW(hPage, GWLP_USERDATA) == kPageReady; }

// A reference into the sheet's state and not a copy: a handler that holds it across
// ResolvePageConflicts or a dialog sees the values those left behind.
DRVDEVMODE& Working(PAGECONTEXT* pCtx) { return pCtx->pSheet->dmWorking; }

// PSM_CHANGED enables the sheet's Apply button; without it a changed setting could not be applied
// while the sheet stays open.
void Changed(PAGECONTEXT* pCtx, HWND hPage) {
    SendMessageW(pCtx->hSheet, PSM_CHANGED, reinterpret_cast<WPARAM>(hPage), 0);
}

void Refresh(PAGECONTEXT* pCtx, HWND hPage) { FillPaperPage(pCtx, hPage); }

// Setting the text of a single-line edit raises EN_CHANGE, so on a ready page OnZoom runs inside
// this call. It finds the number equal to wZoom and stores nothing, which keeps the two from
// chasing each other.
void ShowZoom(PAGECONTEXT* pCtx, HWND hPage) { SetDlgItemInt(hPage, IDC_ZOOM, Working(pCtx).ext.wZoom, FALSE); }

// The item data of the combo's chosen entry, or -1.
LRESULT ChosenData(HWND hPage, int id) {
    // CB_GETCURSEL answers CB_ERR, a negative number, when nothing is chosen. Since -1 is the
    // answer for that case, no entry may carry -1 as its own data.
    const LRESULT i = SendDlgItemMessageW(hPage, id, CB_GETCURSEL, 0, 0);
    return i < 0 ? -1 : SendDlgItemMessageW(hPage, id, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
}

// Copies at most 31 units and terminates, which fits the 32 units of dmFormName; a longer name is
// cut.
void SetText32(WCHAR* pszTo, LPCWSTR pszFrom) { lstrcpynW(pszTo, pszFrom, 32); }

// The values the conflict report after a paper change compares, in its order.
void SavePaperValues(const DRVDEVMODE& dm, WORD* pw) {
    // The position of a value is a contract with ReportPaperChangeConflicts, which gets the bare
    // array, and with kSavedDuplex. Moving or inserting a slot means changing those as well.
    pw[0] = static_cast<WORD>(dm.dm.dmDefaultSource);
    pw[1] = dm.ext.wAutoMediaType;
    pw[2] = dm.ext.wTrayMediaType;
    pw[3] = dm.ext.wManualMediaType;
    pw[4] = dm.ext.wOutputChoice;
    pw[5] = dm.ext.wOffsetStackMode;
    pw[6] = dm.ext.wStapleMode;
    pw[7] = dm.ext.wPunchMode;
    pw[8] = dm.ext.wStaplePosition;
    pw[9] = dm.ext.wFinishingEdge;
    pw[10] = static_cast<WORD>(dm.dm.dmDuplex);
}
// The slot SavePaperValues fills with dmDuplex. kSavedValues must stay one above the last slot,
// since the callers size their arrays with it.
constexpr int kSavedDuplex = 10;
constexpr int kSavedValues = 11;

// Long paper cannot be printed at 1200 dpi: the resolver lowers the
// resolution now and brings it back later from the copy.
void CheckLongPaper(PAGECONTEXT* pCtx, HWND hPage, LPCWSTR pszName) {
    DRVDEVMODE& dm = Working(pCtx);
    // Has to run before the conflicts are settled: once the resolver has lowered dmPrintQuality,
    // this test no longer sees 1200 and neither the warning nor the remembered value would come.
    if (lstrcmpW(pszName, kLongPaper) == 0 && dm.dm.dmPrintQuality == kQuality1200) {
        ShowPageWarning(pCtx, hPage, IDS_LONG_PAPER_1200, nullptr);
        dm.ext.aShadow.wPrintQuality = static_cast<WORD>(kQuality1200);
    }
}

void ReportPaperChange(PAGECONTEXT* pCtx, HWND hPage, const WORD* pwSaved) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    // Settling comes first because the report compares the settled dmWorking with pwSaved. The
    // caller must therefore have filled pwSaved before this call, or there would be no difference
    // left to report.
    ResolvePageConflicts(pCtx, hPage);
    ReportPaperChangeConflicts(hPage, kPaperFeature, PrinterNameCaption(pCtx), 0, MB_ICONWARNING, pSheet->hLanguage,
                               &pSheet->dmWorking, pwSaved, pSheet->pModel);
}

// What every paper and output-size change ends with.
void PaperChangeTail(PAGECONTEXT* pCtx, HWND hPage, const WORD* pwSaved) {
    ShowZoom(pCtx, hPage);
    Refresh(pCtx, hPage);
    CheckPaperSourcePaper(pCtx, hPage);
    WarnPaperTypeMismatch(pCtx, hPage);
    const DRVDEVMODE& dm = Working(pCtx);
    // Looks at the duplex value saved before the settling, not the present one: the resolver may
    // already have switched to one-sided, and the user is to be told why. The source and media
    // type, in contrast, are the present ones.
    if (pwSaved[kSavedDuplex] != DMDUP_SIMPLEX) {
        const INT nSource = dm.dm.dmDefaultSource;
        const BOOL fAuto = nSource == 7 || nSource == 281 || nSource == 282;
        if ((fAuto && dm.ext.wAutoMediaType == kMediaType8) ||
            (IsTraySource(nSource) && dm.ext.wTrayMediaType == kMediaType8)) {
            ShowPageWarning(pCtx, hPage, IDS_NO_DUPLEX_MEDIA, nullptr);
        }
    }
    Changed(pCtx, hPage);
}

void OnPaperSize(PAGECONTEXT* pCtx, HWND hPage) {
    const LRESULT data = ChosenData(hPage, IDC_PAPERSIZE);
    if (data == -1) {
        return;
    }
    WCHAR szName[SHEET_FORMNAME_UNITS] = {};
    GetPaperNameById(pCtx, hPage, LOWORD(data), szName);
    DRVDEVMODE& dm = Working(pCtx);
    // Compares names and not ids, so choosing the form already in use leaves settings, warnings
    // and the Apply state untouched.
    if (lstrcmpW(szName, dm.dm.dmFormName) == 0) {
        return;
    }
    SetText32(dm.dm.dmFormName, szName);
    SetText32(dm.ext.aShadow.szFormName, szName);
    WORD awSaved[kSavedValues] = {};
    // Taken before anything is settled; the new form name is already in place but is not among the
    // saved values.
    SavePaperValues(dm, awSaved);
    const BOOL fConversion = IsConversionPaperName(szName);
    if (dm.dm.dmOrientation == DMORIENT_PORTRAIT &&
        (lstrcmpW(szName, u"LP->A4") == 0 || lstrcmpW(szName, u"LP->B4") == 0)) {
        ShowPageWarning(pCtx, hPage, IDS_LP_PORTRAIT, nullptr);
    }
    if (dm.ext.wNup != 1 && fConversion) {
        ShowPageWarning(pCtx, hPage, IDS_CONVERSION_NUP, nullptr);
    }
    // Applies when a user output size is on but its index is 0, so the output depends on the
    // paper's name being in the output list. Conversion papers are left out of this check.
    if ((dm.ext.dwFeatures & DXF_USEROUTPAPER) != 0 && dm.ext.wOutPaperIndex == 0 && !fConversion &&
        FindComboEntryText(hPage, IDC_OUTPUTSIZE, szName) < 0) {
        ShowPageWarning(pCtx, hPage, IDS_OUTPUT_SIZE_LOST, nullptr);
    }
    CheckLongPaper(pCtx, hPage, szName);
    ReportPaperChange(pCtx, hPage, awSaved);
    // For a conversion paper the copy keeps the zoom from before, so a zoom the resolver put into
    // wZoom for the conversion does not replace the remembered one.
    if (!fConversion) {
        dm.ext.aShadow.wZoom = dm.ext.wZoom;
    }
    PaperChangeTail(pCtx, hPage, awSaved);
}

void OnOutputSize(PAGECONTEXT* pCtx, HWND hPage) {
    const LRESULT data = ChosenData(hPage, IDC_OUTPUTSIZE);
    if (data == -1) {
        return;
    }
    WCHAR szName[SHEET_FORMNAME_UNITS] = {};
    // Data 0 is the entry without a paper of its own and leaves the name empty; other entries
    // carry the paper id in the low word.
    if (data != 0) {
        GetPaperNameById(pCtx, hPage, LOWORD(data), szName);
    }
    DRVDEVMODE& dm = Working(pCtx);
    if (lstrcmpW(szName, dm.ext.szOutPaperName) == 0) {
        return;
    }
    // With no output name chosen, the paper's own name has to be found in the output list; when it
    // is missing the user is warned, but the choice is still stored.
    if (szName[0] == 0 && FindComboEntryText(hPage, IDC_OUTPUTSIZE, dm.dm.dmFormName) < 0) {
        ShowPageWarning(pCtx, hPage, IDS_OUTPUT_SIZE_LOST, nullptr);
    }
    SetText32(dm.ext.szOutPaperName, szName);
    SetText32(dm.ext.aShadow.szOutPaperName, szName);
    WORD awSaved[kSavedValues] = {};
    SavePaperValues(dm, awSaved);
    CheckLongPaper(pCtx, hPage, szName);
    ReportPaperChange(pCtx, hPage, awSaved);
    // Copied after the settling, so the copy holds the resulting zoom. Unlike OnPaperSize, this
    // makes no exception for conversion papers.
    dm.ext.aShadow.wZoom = dm.ext.wZoom;
    PaperChangeTail(pCtx, hPage, awSaved);
}

void OnOrientation(PAGECONTEXT* pCtx, HWND hPage, short nOrientation) {
    DRVDEVMODE& dm = Working(pCtx);
    if (dm.dm.dmOrientation == nOrientation) {
        return;
    }
    dm.dm.dmOrientation = nOrientation;
    // The copy is written along with the live field and before the settling, because the resolver
    // brings values back from the copy; a stale one could undo the user's choice.
    dm.ext.aShadow.wOrientation = static_cast<WORD>(nOrientation);
    ResolvePageConflicts(pCtx, hPage);
    dm.ext.aShadow.wZoom = dm.ext.wZoom;
    Refresh(pCtx, hPage);
    Changed(pCtx, hPage);
}

void OnRotate(PAGECONTEXT* pCtx, HWND hPage) {
    const DWORD dwOn = IsDlgButtonChecked(hPage, IDC_ROTATE180) == BST_CHECKED ? 1 : 0;
    DRVDEVMODE& dm = Working(pCtx);
    // The rotation is stored in its live field alone, with no copy and no settling, so this
    // handler only redraws and reports.
    if (dm.ext.dwRotate180 == dwOn) {
        return;
    }
    dm.ext.dwRotate180 = dwOn;
    Refresh(pCtx, hPage);
    Changed(pCtx, hPage);
}

void OnCopies(PAGECONTEXT* pCtx, HWND hPage) {
    DRVDEVMODE& dm = Working(pCtx);
    BOOL fNumber = FALSE;
    UINT d = GetDlgItemInt(hPage, IDC_COPIES, &fNumber, FALSE);
    // An empty field, as while the user retypes the number, counts as 0. It is stored like that
    // for the moment, and CheckCopiesAndZoom refuses it when the page is left.
    if (!fNumber) {
        d = 0;
    } else if (d == 1 && dm.dm.dmCopies != 1 && dm.ext.dwHoldMode == 2) {
        MessageBeep(MB_ICONEXCLAMATION);
        ShowMessageById(hPage, IDS_PROOF_COPIES_BACK, g_szWarningCaption, 0, MB_ICONWARNING, pCtx->pSheet->hLanguage);
        // This raises EN_CHANGE, so OnCopies runs a second time inside the call and stores 2.
        // Setting d as well lets the outer run go on with the same number instead of the typed 1.
        SetDlgItemInt(hPage, IDC_COPIES, 2, FALSE);
        d = 2;
    } else if (d == DRV_MAX_COPIES + 1) {
        // One past the maximum wraps round: 1000 becomes 1.
        SetDlgItemInt(hPage, IDC_COPIES, 1, FALSE);
        d = 1;
    }
    if (d != static_cast<UINT>(dm.dm.dmCopies)) {
        Changed(pCtx, hPage);
    }
    // Past 999 the text is refused when the page is left; the field keeps a
    // value it can hold meanwhile.
    dm.dm.dmCopies = static_cast<short>(d > 0x7FFF ? 0 : d);
    ResolvePageConflicts(pCtx, hPage);
    Refresh(pCtx, hPage);
}

void OnZoom(PAGECONTEXT* pCtx, HWND hPage) {
    DRVDEVMODE& dm = Working(pCtx);
    BOOL fNumber = FALSE;
    const UINT z = GetDlgItemInt(hPage, IDC_ZOOM, &fNumber, FALSE);
    // The typed number counts only while manual zoom is on. Values outside 10 to 400 are stored
    // too, since 1 and 15 are steps on the way to typing 150; the range is checked on leaving the
    // page. The limit of 0xFFFF protects the cast to WORD.
    if ((dm.ext.dwFeatures & DXF_MANUALZOOM) != 0 && fNumber && z <= 0xFFFF && z != dm.ext.wZoom) {
        dm.ext.wZoom = static_cast<WORD>(z);
        dm.ext.aShadow.wZoom = static_cast<WORD>(z);
        Changed(pCtx, hPage);
    }
    ResolvePageConflicts(pCtx, hPage);
    Refresh(pCtx, hPage);
}

void OnManualZoom(PAGECONTEXT* pCtx, HWND hPage) {
    DRVDEVMODE& dm = Working(pCtx);
    const BOOL fOn = IsDlgButtonChecked(hPage, IDC_MANUALZOOM) == BST_CHECKED;
    // The masked flag is reduced to a truth value before the comparison; compared as the raw bit,
    // a set flag would equal fOn only if the bit were 1.
    if (fOn == ((dm.ext.dwFeatures & DXF_MANUALZOOM) != 0)) {
        return;
    }
    if (fOn) {
        dm.ext.dwFeatures |= DXF_MANUALZOOM;
        dm.ext.aShadow.dwFeatures |= DXF_MANUALZOOM;
    } else {
        dm.ext.dwFeatures &= ~static_cast<DWORD>(DXF_MANUALZOOM);
        dm.ext.aShadow.dwFeatures &= ~static_cast<DWORD>(DXF_MANUALZOOM);
    }
    // Copied before the settling, unlike in the paper handlers, so the copy remembers the zoom in
    // force at the moment of the switch and not what the resolver makes of it.
    dm.ext.aShadow.wZoom = dm.ext.wZoom;
    ResolvePageConflicts(pCtx, hPage);
    Refresh(pCtx, hPage);
    ShowZoom(pCtx, hPage);
    Changed(pCtx, hPage);
}

// A combo change that sets one field and its copy, then settles.
void OnDuplex(PAGECONTEXT* pCtx, HWND hPage) {
    const LRESULT data = ChosenData(hPage, IDC_DUPLEX);
    DRVDEVMODE& dm = Working(pCtx);
    // The entry's data is its string id, and its distance from IDS_DUPLEX_BASE is the dmDuplex
    // value itself. The string ids must keep that spacing. The lower bound also catches the -1 of
    // an empty selection.
    if (data < IDS_DUPLEX_NONE || data - IDS_DUPLEX_BASE == dm.dm.dmDuplex) {
        return;
    }
    dm.dm.dmDuplex = static_cast<short>(data - IDS_DUPLEX_BASE);
    dm.ext.aShadow.wDuplex = static_cast<WORD>(dm.dm.dmDuplex);
    ResolvePageConflicts(pCtx, hPage);
    Refresh(pCtx, hPage);
    Changed(pCtx, hPage);
}

void OnBinding(PAGECONTEXT* pCtx, HWND hPage) {
    const LRESULT i = SendDlgItemMessageW(hPage, IDC_BINDING, CB_GETCURSEL, 0, 0);
    DRVDEVMODE& dm = Working(pCtx);
    const BOOL fSet = (dm.ext.dwFeatures & DXF_BINDING) != 0;
    // Works by position and not by item data: entry 1 means the flag is set, entry 0 that it is
    // clear. Reordering the combo's entries would invert the setting.
    if (i < 0 || (i == 1) == fSet) {
        return;
    }
    if (i == 1) {
        dm.ext.dwFeatures |= DXF_BINDING;
        dm.ext.aShadow.dwFeatures |= DXF_BINDING;
    } else {
        dm.ext.dwFeatures &= ~static_cast<DWORD>(DXF_BINDING);
        dm.ext.aShadow.dwFeatures &= ~static_cast<DWORD>(DXF_BINDING);
    }
    ResolvePageConflicts(pCtx, hPage);
    Refresh(pCtx, hPage);
    Changed(pCtx, hPage);
}

void OnPagesPerSheet(PAGECONTEXT* pCtx, HWND hPage) {
    const LRESULT data = ChosenData(hPage, IDC_PAGESPERSHEET);
    DRVDEVMODE& dm = Working(pCtx);
    // Also turns away -1. Above it, the id's distance from IDS_NUP_BASE is the number of pages, so
    // the string ids must be spaced like the page counts.
    if (data < IDS_NUP_1) {
        return;
    }
    const WORD n = static_cast<WORD>(data - IDS_NUP_BASE);
    if (n == dm.ext.wNup) {
        return;
    }
    // Margins are reset only when crossing between one page and several. Going from 1 to 4 sets
    // them to 100, going on from 4 to 2 leaves them as they are, so margins set for several pages
    // survive.
    if (dm.ext.wNup != 1 && n == 1) {
        for (DWORD& m : dm.ext.aLayoutMargins) m = kMarginOnePage;
    } else if (dm.ext.wNup == 1 && n != 1) {
        for (DWORD& m : dm.ext.aLayoutMargins) m = kMarginSeveral;
    }
    dm.ext.wNup = n;
    dm.ext.aShadow.wNup = n;
    ResolvePageConflicts(pCtx, hPage);
    ShowZoom(pCtx, hPage);
    Refresh(pCtx, hPage);
    Changed(pCtx, hPage);
}

void OnNupFrame(PAGECONTEXT* pCtx, HWND hPage) {
    const LRESULT data = ChosenData(hPage, IDC_NUPFRAME);
    DRVDEVMODE& dm = Working(pCtx);
    // The lower bound turns away the -1 of an empty selection, which would otherwise give a
    // meaningless frame number after the cast to WORD.
    if (data < IDS_FRAME_BASE || data - IDS_FRAME_BASE == dm.ext.wNupFrame) {
        return;
    }
    dm.ext.wNupFrame = static_cast<WORD>(data - IDS_FRAME_BASE);
    dm.ext.aShadow.wNupFrame = dm.ext.wNupFrame;
    ResolvePageConflicts(pCtx, hPage);
    Refresh(pCtx, hPage);
    Changed(pCtx, hPage);
}

void OnNupOrder(PAGECONTEXT* pCtx, HWND hPage) {
    const LRESULT data = ChosenData(hPage, IDC_NUPORDER);
    DRVDEVMODE& dm = Working(pCtx);
    // Two pages per sheet have their own set of order strings, so the same wNupOrder number names
    // a different arrangement depending on wNup. ComboIcon makes the same split for the pictures.
    const LRESULT base = dm.ext.wNup == 2 ? IDS_ORDER2_BASE : IDS_ORDER_BASE;
    if (data < base || data - base == dm.ext.wNupOrder) {
        return;
    }
    dm.ext.wNupOrder = static_cast<WORD>(data - base);
    dm.ext.aShadow.wNupOrder = dm.ext.wNupOrder;
    ResolvePageConflicts(pCtx, hPage);
    Refresh(pCtx, hPage);
    Changed(pCtx, hPage);
}

void RunHoldDialog(PAGECONTEXT* pCtx, HWND hPage, WORD wTemplate) {
    DialogBoxParamW(pCtx->pSheet->hLanguage, MAKEINTRESOURCEW(wTemplate), hPage, HoldJobDlgProc,
                    reinterpret_cast<LPARAM>(pCtx));
    // Both result bits are cleared after the dialog, so an OK or Cancel from this run is not
    // mistaken for the outcome of the next one. The dialog's return value is not used.
    pCtx->dwFlags &= ~static_cast<DWORD>(PAGECTX_HOLDOK | PAGECTX_HOLDCANCEL);
}

void OnHoldMode(PAGECONTEXT* pCtx, HWND hPage) {
    const LRESULT mode = ChosenData(hPage, IDC_HOLDMODE);
    DRVDEVMODE& dm = Working(pCtx);
    if (mode < 0 || static_cast<DWORD>(mode) == dm.ext.dwHoldMode) {
        return;
    }
    // Modes other than 0 need the hold option, and mode 2 also more than one copy. A refused
    // choice brings a warning and leaves dwHoldMode as it was; the refill that follows works from
    // that old mode.
    const BOOL fOption = IsHoldOptionInstalled(&dm);
    if (mode == 0) {
        dm.ext.dwHoldMode = 0;
    } else if (mode == 1) {
        if (!fOption) {
            ShowPageWarning(pCtx, hPage, IDS_PRIVATE_NO_OPTION, g_szWarningCaption);
        } else {
            // Stored before the dialog opens, so code running during the dialog already finds the
            // new mode in the working settings.
            dm.ext.dwHoldMode = 1;
            RunHoldDialog(pCtx, hPage, IDD_HOLD_PRIVATE);
        }
    } else if (!fOption) {
        ShowPageWarning(pCtx, hPage, dm.dm.dmCopies == 1 ? IDS_PROOF_NO_OPTION_ONE : IDS_PROOF_NO_OPTION,
                        g_szWarningCaption);
    } else if (dm.dm.dmCopies == 1) {
        ShowPageWarning(pCtx, hPage, IDS_PROOF_ONE_COPY, g_szWarningCaption);
    } else {
        dm.ext.dwHoldMode = 2;
        RunHoldDialog(pCtx, hPage, IDD_HOLD_PROOF);
    }
    ResolvePageConflicts(pCtx, hPage);
    Refresh(pCtx, hPage);
    Changed(pCtx, hPage);
}

void OnHoldSettings(PAGECONTEXT* pCtx, HWND hPage) {
    const DWORD dwMode = Working(pCtx).ext.dwHoldMode;
    // Only modes 1 and 2 have a dialog, and the mode picks its template; in other modes the button
    // does nothing.
    if (dwMode != 1 && dwMode != 2) {
        return;
    }
    RunHoldDialog(pCtx, hPage, dwMode == 1 ? IDD_HOLD_PRIVATE : IDD_HOLD_PROOF);
    Refresh(pCtx, hPage);
    Changed(pCtx, hPage);
}

// After the settings changed under the page: settled, the copies and zoom
// shown again, the page refilled.
void ShowSettled(PAGECONTEXT* pCtx, HWND hPage) {
    ResolvePageConflicts(pCtx, hPage);
    SendDlgItemMessageW(hPage, IDC_COPIES_UPDOWN, UDM_SETPOS32, 0, Working(pCtx).dm.dmCopies);
    ShowZoom(pCtx, hPage);
    Refresh(pCtx, hPage);
}

void ShowFavoriteComment(PAGECONTEXT* pCtx, HWND hPage) {
    PRESETRECORD record = {};
    // Starts zeroed, so a favorite that yields no record shows an empty comment and a hidden icon
    // instead of leftover text.
    LoadFavorite(pCtx, &record);
    SetDlgItemTextW(hPage, IDC_COMMENT, record.szComment);
    HWND hIcon = GetDlgItem(hPage, IDC_COMMENT_ICON);
    const BOOL fComment = record.szComment[0] != 0;
    if (hIcon != nullptr) {
        ShowWindow(hIcon, fComment ? SW_SHOW : SW_HIDE);
        EnableWindow(hIcon, fComment);
        if (fComment) {
            SetDlgItemIcon(hPage, IDC_COMMENT_ICON, PageIconById(pCtx, 778));
        }
    }
}

void OnFavorite(PAGECONTEXT* pCtx, HWND hPage) {
    // A zero answer means no favorite was applied, so the page is neither settled nor marked as
    // changed.
    if (!ApplyFavoriteSelection(pCtx, hPage)) {
        return;
    }
    ShowSettled(pCtx, hPage);
    ShowFavoriteComment(pCtx, hPage);
    Changed(pCtx, hPage);
}

void OnRegisterFavorite(PAGECONTEXT* pCtx, HWND hPage) {
    ShowRegisterFavoriteDialog(pCtx, hPage);
    Refresh(pCtx, hPage);
    Changed(pCtx, hPage);
}

void OnManageFavorites(PAGECONTEXT* pCtx, HWND hPage) {
    // Cleared before the dialog, so only an import made during this run can trigger the apply and
    // close below.
    ImportDoneFlag = 0;
    pCtx->dwFlags |= PAGECTX_SUMMARYDIALOG;
    ShowManageFavoritesDialog(pCtx, hPage);
    pCtx->dwFlags &= ~static_cast<DWORD>(PAGECTX_SUMMARYDIALOG);
    // Settled even if the dialog is about to lead to closing the sheet, so that an apply after an
    // import sends settings without open conflicts.
    ShowSettled(pCtx, hPage);
    if (ImportDoneFlag != 0) {
        // Imported settings are applied at once and the sheet closed.
        ImportDoneFlag = 0;
        // Kept in a local because the context's handle is cleared before the window goes.
        // Destroying the sheet destroys this page too, so the function must return at once; the
        // Changed call at the end would address windows that no longer exist.
        HWND hSheet = pCtx->hSheet;
        SendMessageW(hSheet, PSM_APPLY, 0, 0);
        pCtx->hSheet = nullptr;
        DestroyWindow(hSheet);
        return;
    }
    Changed(pCtx, hPage);
}

void OnDefaults(PAGECONTEXT* pCtx, HWND hPage) {
    // Zero means that nothing was restored, and the page stays as it is.
    if (RestorePageDefaults(pCtx, hPage, 0) == 0) {
        return;
    }
    ResolvePageConflicts(pCtx, hPage);
    SetDlgItemInt(hPage, IDC_COPIES, static_cast<UINT>(Working(pCtx).dm.dmCopies), FALSE);
    ShowZoom(pCtx, hPage);
    Refresh(pCtx, hPage);
    SetFocus(GetDlgItem(hPage, IDC_HOLDMODE));
    Changed(pCtx, hPage);
    // The settings tree is rebuilt only when it exists and has a selection; the selection then
    // moves to the root, since the rebuilt tree may no longer hold the former item.
    if (pCtx->hSummaryTree != nullptr && TreeView_GetSelection(pCtx->hSummaryTree) != nullptr) {
        RefreshSettingsTree(pCtx, hPage, FALSE);
        (void)TreeView_SelectItem(pCtx->hSummaryTree, TreeView_GetRoot(pCtx->hSummaryTree));
    }
}

void OnLayout(PAGECONTEXT* pCtx, HWND hPage) {
    ShowLayoutDialog(pCtx, hPage);
    // Asked after the dialog, which may have changed the page count. Three characters are enough
    // for the largest zoom, 400; the limit governs typing only, not text set by the program.
    if (Working(pCtx).ext.wNup == 1) {
        SendDlgItemMessageW(hPage, IDC_ZOOM, EM_LIMITTEXT, 3, 0);
    }
    ShowZoom(pCtx, hPage);
    Refresh(pCtx, hPage);
    Changed(pCtx, hPage);
}

void OnDeviceQuery(PAGECONTEXT* pCtx, HWND hPage) {
    const INT_PTR result = DialogBoxParamW(pCtx->pSheet->hLanguage, MAKEINTRESOURCEW(IDD_DEVICE_QUERY), hPage,
                                           DeviceQueryDlgProc, reinterpret_cast<LPARAM>(pCtx));
    // DialogBoxParamW gives -1 or 0 when the dialog cannot be shown, so only a positive result
    // marks the sheet as changed. Settling and redrawing happen in any case.
    if (result > 0) {
        Changed(pCtx, hPage);
    }
    ResolvePageConflicts(pCtx, hPage);
    InvalidateBelowZoomCaption(hPage, IDC_ZOOM_AREA_MARK);
    Refresh(pCtx, hPage);
}

// Copies 1..999; zoom 10..400, or "---" with more than one page per sheet.
// Each failure is shown and its control focused and selected; with
// fFirstOnly only the first failure is reported.
BOOL CheckCopiesAndZoom(PAGECONTEXT* pCtx, HWND hPage, BOOL fFirstOnly) {
    BOOL fOk = TRUE;
    BOOL fNumber = FALSE;
    const UINT copies = GetDlgItemInt(hPage, IDC_COPIES, &fNumber, FALSE);
    // Does not leave the function by itself. With fFirstOnly FALSE and both fields wrong, two
    // warnings appear and the focus ends up on the zoom field, the later of the two.
    auto fail = [&](int id, UINT idText) {
        ShowPageWarning(pCtx, hPage, idText, nullptr);
        SetFocus(GetDlgItem(hPage, id));
        SendDlgItemMessageW(hPage, id, EM_SETSEL, 0, -1);
        fOk = FALSE;
    };
    if (!fNumber || copies < 1 || copies > DRV_MAX_COPIES) {
        fail(IDC_COPIES, IDS_BAD_COPIES);
        if (fFirstOnly) return FALSE;
    }
    const UINT zoom = GetDlgItemInt(hPage, IDC_ZOOM, &fNumber, FALSE);
    WCHAR szZoom[8] = {};
    GetDlgItemTextW(hPage, IDC_ZOOM, szZoom, 8);
    // GetDlgItemInt reports no number for the dashes, so the text has to be read separately. With
    // one page per sheet dashes are refused like any other text.
    const BOOL fDashes = lstrcmpW(szZoom, kZoomNotApplicable) == 0 && Working(pCtx).ext.wNup != 1;
    // Typed 9 or 401 fails, 10 and 400 pass; an empty field fails because fNumber is FALSE.
    if (!((fNumber && zoom >= 10 && zoom <= 400) || fDashes)) {
        fail(IDC_ZOOM, IDS_BAD_ZOOM);
    }
    return fOk;
}

void OnSetActive(PAGECONTEXT* pCtx, HWND hPage, HWND hSheet) {
    // Stored first, because filling the edits below can raise EN_CHANGE on a page already marked
    // ready, and the handlers then send to this window.
    pCtx->hSheet = hSheet;
    ResetPreviewList(pCtx, hPage);
    ResolvePageConflicts(pCtx, hPage);
    const DRVDEVMODE& dm = Working(pCtx);
    if (dm.ext.wNup == 1) {
        SendDlgItemMessageW(hPage, IDC_ZOOM, EM_LIMITTEXT, 3, 0);
    }
    ShowZoom(pCtx, hPage);
    SendDlgItemMessageW(hPage, IDC_COPIES, EM_LIMITTEXT, 3, 0);
    // The range goes in before the position: an up-down control clamps a position to the range in
    // force, so a count of 500 could be cut down if the order were reversed.
    SendDlgItemMessageW(hPage, IDC_COPIES_UPDOWN, UDM_SETRANGE32, 1, DRV_MAX_COPIES);
    SendDlgItemMessageW(hPage, IDC_COPIES_UPDOWN, UDM_SETPOS32, 0, dm.dm.dmCopies);
    Refresh(pCtx, hPage);
    for (const auto& s : kStaticIcons) {
        SetDlgItemIcon(hPage, s.id, PageIconById(pCtx, s.wIcon));
    }
    // Posted and not sent, so the warnings come up after the activation has returned and the page
    // can appear first. The messages are handled in this order: the cover-sheet check may replace
    // the paper source, which the media check then reads.
    for (UINT msg : {PGM_CHECKSOURCEINSTALLED, PGM_CHECKSOURCEPAPER, PGM_CHECKMEDIA, PGM_CHECKPAPERTYPE, PGM_CHECKHOLD,
                     PGM_CHECKHOLDCOPIES}) {
        PostMessageW(hPage, msg, 0, 0);
    }
}

BOOL OnNotify(PAGECONTEXT* pCtx, HWND hPage, const NMHDR* pHdr) {
    switch (pHdr->code) {
    case PSN_SETACTIVE:
        OnSetActive(pCtx, hPage, pHdr->hwndFrom);
        SetWindowLongPtrW(hPage, DWLP_MSGRESULT, 0);
        return TRUE;
    case PSN_KILLACTIVE:
        // TRUE as the message result keeps the user on the page. The result counts only because
        // the handler itself returns TRUE, and only the first bad field is reported.
        SetWindowLongPtrW(hPage, DWLP_MSGRESULT, CheckCopiesAndZoom(pCtx, hPage, TRUE) ? FALSE : TRUE);
        return TRUE;
    case PSN_RESET: return TRUE;
    case PSN_APPLY:
    case PSN_HELP: return HandlePageNotify(hPage, pHdr);
    }
    return FALSE;
}

BOOL OnCommand(PAGECONTEXT* pCtx, HWND hPage, WPARAM wParam, LPARAM lParam) {
    const UINT code = HIWORD(wParam);
    const BOOL fSelect = code == CBN_SELCHANGE;
    switch (LOWORD(wParam)) {
    case IDC_PAPERSIZE:
        if (fSelect) OnPaperSize(pCtx, hPage);
        return TRUE;
    case IDC_OUTPUTSIZE:
        if (fSelect) OnOutputSize(pCtx, hPage);
        return TRUE;
    case IDC_PORTRAIT:
    case IDC_LANDSCAPE:
        // A click counts only for the button that ends up checked, so the orientation is taken
        // from the button now in force.
        if (code == BN_CLICKED && IsDlgButtonChecked(hPage, LOWORD(wParam)) == BST_CHECKED) {
            OnOrientation(pCtx, hPage, LOWORD(wParam) == IDC_PORTRAIT ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE);
        }
        return TRUE;
    case IDC_ROTATE180:
        if (code == BN_CLICKED) OnRotate(pCtx, hPage);
        return TRUE;
    case IDC_COPIES:
        if (code == EN_CHANGE && IsReady(hPage)) OnCopies(pCtx, hPage);
        return TRUE;
    case IDC_DUPLEX:
        if (fSelect) OnDuplex(pCtx, hPage);
        return TRUE;
    case IDC_BINDING:
        if (fSelect) OnBinding(pCtx, hPage);
        return TRUE;
    case IDC_PAGESPERSHEET:
        if (fSelect) OnPagesPerSheet(pCtx, hPage);
        return TRUE;
    case IDC_NUPFRAME:
        if (fSelect) OnNupFrame(pCtx, hPage);
        return TRUE;
    case IDC_NUPORDER:
        if (fSelect) OnNupOrder(pCtx, hPage);
        return TRUE;
    case IDC_MANUALZOOM:
        if (code == BN_CLICKED) OnManualZoom(pCtx, hPage);
        return TRUE;
    case IDC_ZOOM:
        if (code == EN_CHANGE && IsReady(hPage)) OnZoom(pCtx, hPage);
        return TRUE;
    case IDC_FAVORITES:
        if (fSelect) OnFavorite(pCtx, hPage);
        return TRUE;
    case IDC_HOLDMODE:
        if (fSelect) OnHoldMode(pCtx, hPage);
        return TRUE;
    case IDC_HOLDSETTINGS:
        if (code == BN_CLICKED) OnHoldSettings(pCtx, hPage);
        return TRUE;
    case IDC_SUMMARY:
    case IDC_SUMMARY2:
        if (code == BN_CLICKED) {
            // The settings summary opens once copies and zoom are sound.
            pCtx->dwFlags |= PAGECTX_SUMMARYDIALOG;
            // FALSE asks for both fields to be checked and reported. The flag raised above is
            // lowered again even when the check fails and no summary opens.
            if (CheckCopiesAndZoom(pCtx, hPage, FALSE)) {
                DialogBoxParamW(pCtx->pSheet->hLanguage, MAKEINTRESOURCEW(IDD_SETTINGS_SUMMARY), hPage,
                                SettingsSummaryDlgProc, reinterpret_cast<LPARAM>(pCtx));
            }
            pCtx->dwFlags &= ~static_cast<DWORD>(PAGECTX_SUMMARYDIALOG);
        }
        return TRUE;
    case IDC_LAYOUT:
        if (code == BN_CLICKED) OnLayout(pCtx, hPage);
        return TRUE;
    case IDC_REGISTER_FAVORITE:
        if (code == BN_CLICKED) OnRegisterFavorite(pCtx, hPage);
        return TRUE;
    case IDC_MANAGE_FAVORITES:
        if (code == BN_CLICKED) OnManageFavorites(pCtx, hPage);
        return TRUE;
    case IDC_DEFAULTS:
        if (code == BN_CLICKED) OnDefaults(pCtx, hPage);
        return TRUE;
    case IDC_DEVICEQUERY:
        if (code == BN_CLICKED) OnDeviceQuery(pCtx, hPage);
        return TRUE;
    case HELP_MENU_COMMAND: return HandlePageHelp(hPage, WM_COMMAND, wParam, lParam, kHelp);
    }
    return FALSE;
}

// The two posted checks of the held-job mode: it is reset when it has
// become impossible.
void CheckHoldPossible(PAGECONTEXT* pCtx, HWND hPage, BOOL fCopies) {
    DRVDEVMODE& dm = Working(pCtx);
    // The copies check concerns mode 2 with a single copy, the other check any mode without the
    // option. OnSetActive posts the option check first; once that has set the mode to 0, the
    // copies check finds nothing and no second warning follows.
    const BOOL fReset =
        fCopies ? dm.ext.dwHoldMode == 2 && dm.dm.dmCopies == 1 : dm.ext.dwHoldMode != 0 && !IsHoldOptionInstalled(&dm);
    if (fReset) {
        ShowPageWarning(pCtx, hPage, IDS_HOLD_RESET, g_szWarningCaption);
        dm.ext.dwHoldMode = 0;
        Refresh(pCtx, hPage);
    }
}

// ---- owner drawing

void OnMeasureItem(HWND hPage, MEASUREITEMSTRUCT* pmis) {
    switch (pmis->CtlID) {
    case IDC_PREVIEW: {
        RECT rc = {};
        GetClientRect(GetDlgItem(hPage, IDC_PREVIEW), &rc);
        pmis->itemWidth = static_cast<UINT>(rc.right - rc.left + 1);
        pmis->itemHeight = static_cast<UINT>(rc.bottom - rc.top + 1);
        break;
    }
    case IDC_FAVORITES:
    // With the usual icon height of 32 this gives 15 pixels, and the picture combos below get 26.
    case IDC_HOLDMODE: pmis->itemHeight = static_cast<UINT>(GetSystemMetrics(SM_CYICON) / 2 - 1); break;
    case IDC_PAGESPERSHEET:
    case IDC_NUPORDER:
    case IDC_DUPLEX:
    case IDC_BINDING: pmis->itemHeight = static_cast<UINT>(GetSystemMetrics(SM_CYICON) - 6); break;
    }
}

void DrawPreview(PAGECONTEXT* pCtx, HWND hPage, const DRAWITEMSTRUCT* pdis) {
    // Changes of focus or selection alone leave the picture as it is; only a full redraw is
    // answered.
    if ((pdis->itemAction & ODA_DRAWENTIRE) == 0) {
        return;
    }
    RECT rc = {};
    GetClientRect(pdis->hwndItem, &rc);
    HBRUSH hBrush = CreateSolidBrush(PREVIEW_BACKGROUND);
    FillRect(pdis->hDC, &rc, hBrush);
    DeleteObject(hBrush);
    SetBkMode(pdis->hDC, TRANSPARENT);
    SetROP2(pdis->hDC, R2_COPYPEN);
    DrawPreviewIndicators(pCtx, pdis->hDC, 0);
    DrawLayoutPreview(pCtx, pdis->hDC, hPage);
}

// The icon an entry of a picture combo shows, or 0.
WORD ComboIcon(const DRVDEVMODE& dm, UINT idCtl, UINT item) {
    const BOOL fLandscape = dm.dm.dmOrientation == DMORIENT_LANDSCAPE;
    switch (idCtl) {
    case IDC_PAGESPERSHEET: {
        // Indexed by the entry's position, so the tables must follow the order in which the combo
        // is filled. The first picture is the same for both orientations.
        static const WORD kPortrait[] = {910, 911, 913, 915, 917, 919, 921};
        static const WORD kLandscape[] = {910, 912, 914, 916, 918, 920, 922};
        return item < 7 ? (fLandscape ? kLandscape[item] : kPortrait[item]) : 0;
    }
    // Pictures come in pairs, portrait then landscape: entry 1 gives 942 in portrait and 943 in
    // landscape.
    case IDC_DUPLEX: return item < 3 ? static_cast<WORD>(940 + 2 * item + (fLandscape ? 1 : 0)) : 0;
    case IDC_NUPORDER:
        if (dm.ext.wNup == 2) {
            return item < 2 ? static_cast<WORD>((fLandscape ? 932 : 930) + item) : 0;
        }
        return item < 4 ? static_cast<WORD>(934 + item) : 0;
    }
    return 0;
}

void DrawCombo(PAGECONTEXT* pCtx, const DRAWITEMSTRUCT* pdis) {
    // An item number of -1 means that the combo has no entry to draw.
    if ((pdis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) == 0 || pdis->itemID == static_cast<UINT>(-1)) {
        return;
    }
    const DRVDEVMODE& dm = Working(pCtx);
    // Page order has no meaning for one page per sheet, nor binding for one-sided printing, so
    // their entries are not painted in those cases.
    if ((pdis->CtlID == IDC_NUPORDER && dm.ext.wNup == 1) ||
        (pdis->CtlID == IDC_BINDING && dm.dm.dmDuplex == DMDUP_SIMPLEX)) {
        return;
    }
    HDC hdc = pdis->hDC;
    // The previous font must be selected again on each way out from here on, including the early
    // return for favorites, because the device context belongs to the control.
    HGDIOBJ hOldFont = SelectObject(hdc, reinterpret_cast<HGDIOBJ>(SendMessageW(pdis->hwndItem, WM_GETFONT, 0, 0)));
    const BOOL fSelected = (pdis->itemState & ODS_SELECTED) != 0;
    HBRUSH hBrush = CreateSolidBrush(fSelected ? RGB(0, 0, 0x50) : RGB(0xFF, 0xFF, 0xFF));
    FillRect(hdc, &pdis->rcItem, hBrush);
    DeleteObject(hBrush);
    SetTextColor(hdc, fSelected ? RGB(0xFF, 0xFF, 0xFF) : RGB(0, 0, 0));
    SetBkMode(hdc, TRANSPARENT);

    WCHAR szText[COMBO_TEXT_UNITS + 1] = {};
    if (pdis->CtlID == IDC_FAVORITES) {
        // Guards the index into aFavoriteNames; an entry beyond the array is left with its
        // background only.
        if (pdis->itemID >= DRV_FAVORITE_NAME_COUNT) {
            SelectObject(hdc, hOldFont);
            return;
        }
        // The name in the working settings takes precedence; the combo's own text is used only
        // when that name is empty.
        lstrcpynW(szText, dm.ext.aFavoriteNames[pdis->itemID], COMBO_TEXT_UNITS);
        if (szText[0] == 0) {
            SendMessageW(pdis->hwndItem, CB_GETLBTEXT, pdis->itemID, reinterpret_cast<LPARAM>(szText));
        }
    } else if (SendMessageW(pdis->hwndItem, CB_GETLBTEXTLEN, pdis->itemID, 0) <= COMBO_TEXT_UNITS) {
        // CB_GETLBTEXT has no buffer size to obey, which is why the length is asked first. A text
        // of exactly COMBO_TEXT_UNITS still fits, thanks to the extra unit for the terminator.
        SendMessageW(pdis->hwndItem, CB_GETLBTEXT, pdis->itemID, reinterpret_cast<LPARAM>(szText));
    }
    const int cxIcon = GetSystemMetrics(SM_CXICON);
    const int cyIcon = GetSystemMetrics(SM_CYICON);
    RECT rcText = pdis->rcItem;
    const WORD wIcon = ComboIcon(dm, pdis->CtlID, pdis->itemID);
    if (wIcon != 0) {
        // Icons from LoadIconW are shared and must not be destroyed, unlike the small icon made in
        // OnInitDialog.
        HICON hIcon = LoadIconW(g_hInterfaceModule, MAKEINTRESOURCEW(wIcon));
        if (hIcon != nullptr) {
            DrawIconEx(hdc, pdis->rcItem.left, pdis->rcItem.top, hIcon, cxIcon, cyIcon, 0, nullptr, DI_NORMAL);
        }
        // Moved even when the icon fails to load, so the texts of the entries stay aligned.
        rcText.left += cxIcon;
    } else if (pdis->CtlID == IDC_HOLDMODE) {
        rcText.left += cxIcon * 5 / 8;
        const BOOL fOption = IsHoldOptionInstalled(&dm);
        // Marks the entries OnHoldMode would refuse: both without the option, and entry 2 also
        // with a single copy. The two conditions have to be kept in step.
        if ((pdis->itemID == 1 && !fOption) || (pdis->itemID == 2 && (!fOption || dm.dm.dmCopies == 1))) {
            HICON hIcon = LoadIconW(g_hInterfaceModule, MAKEINTRESOURCEW(958));
            if (hIcon != nullptr) {
                const int cy = pdis->rcItem.bottom - pdis->rcItem.top;
                DrawIconEx(hdc, pdis->rcItem.left, pdis->rcItem.top, hIcon, cy, cy, 0, nullptr, DI_NORMAL);
            }
        }
    } else {
        rcText.left += 2;
    }
    // DT_NOPREFIX keeps an ampersand in a favorite's name visible instead of turning it into an
    // underline.
    DrawTextW(hdc, szText, -1, &rcText, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(hdc, hOldFont);
}

BOOL OnInitDialog(HWND hPage, LPARAM lParam) {
    HandlePageInit(hPage, lParam);
    PAGECONTEXT* pCtx = PageContextOf(hPage);
    // Without a context the combos stay empty and the page is never marked ready.
    if (pCtx == nullptr) {
        return TRUE;
    }
    SHEETSTATE* pSheet = pCtx->pSheet;
    // The device information is reset, probed and applied to the working settings before the
    // combos are filled, so filling starts from settings that already reflect it.
    ResetDeviceInfo(&pSheet->deviceInfo, pSheet->hPrinter);
    ProbeBidiStatus(&pSheet->dmWorking, &pSheet->deviceInfo, pSheet->hPrinter);
    ApplyDeviceInfo(&pSheet->dmWorking, &pSheet->deviceInfo, pSheet->hPrinter, pSheet->pModel);
    FillDuplexCombo(pCtx, hPage);
    FillDuplexBindingCombo(pCtx, hPage);
    FillPagesPerSheetCombo(pCtx, hPage);
    FillNupOrderCombo(pCtx, hPage);
    FillNupFrameCombo(pCtx, hPage);
    FillFavoritesCombo(pCtx, hPage);
    FillHoldModeCombo(pCtx, hPage);
    // Loaded without LR_SHARED, so the page owns this icon and OnDestroy has to free it.
    HICON hSmall = static_cast<HICON>(LoadImageW(g_hInterfaceModule, MAKEINTRESOURCEW(951), IMAGE_ICON, 16, 16, 0));
    SetDlgItemIcon(hPage, IDC_SMALL_ICON, hSmall);
    SetWindowLongPtrW(hPage, GWLP_USERDATA, kPageReady);
    return TRUE;
}

void OnDestroy(HWND hPage) {
    // The control is the only place the handle is kept. It is detached before DestroyIcon, so the
    // control never refers to a destroyed icon; a failed load leaves null and nothing to free.
    HICON hSmall = reinterpret_cast<HICON>(SendDlgItemMessageW(hPage, IDC_SMALL_ICON, STM_GETICON, 0, 0));
    if (hSmall != nullptr) {
        SetDlgItemIcon(hPage, IDC_SMALL_ICON, nullptr);
        DestroyIcon(hSmall);
    }
}

}  // namespace

INT_PTR CALLBACK BasicPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_INITDIALOG) {
        return OnInitDialog(hPage, lParam);
    }
    // Owner-drawn controls can ask for their size while the dialog is being created, before
    // WM_INITDIALOG. No context exists then, so this is answered ahead of the lookup and works
    // from control ids and system metrics alone.
    if (uMsg == WM_MEASUREITEM) {
        OnMeasureItem(hPage, reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
        return TRUE;
    }
    PAGECONTEXT* pCtx = PageContextOf(hPage);
    if (pCtx == nullptr) {
        return FALSE;
    }
    switch (uMsg) {
    case WM_NOTIFY: return OnNotify(pCtx, hPage, reinterpret_cast<const NMHDR*>(lParam));
    case WM_COMMAND: return OnCommand(pCtx, hPage, wParam, lParam);
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* pdis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (pdis->CtlID == IDC_PREVIEW) {
            DrawPreview(pCtx, hPage, pdis);
        } else {
            DrawCombo(pCtx, pdis);
        }
        return TRUE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU: return HandlePageHelp(hPage, uMsg, wParam, lParam, kHelp);
    case WM_DESTROY: OnDestroy(hPage); return FALSE;
    case PGM_CHECKSOURCEINSTALLED: CheckPaperSourceInstalled(pCtx, hPage); return TRUE;
    case PGM_CHECKSOURCEPAPER: CheckPaperSourcePaper(pCtx, hPage); return TRUE;
    case PGM_CHECKMEDIA: WarnMediaForPaper(pCtx, hPage); return TRUE;
    case PGM_CHECKPAPERTYPE: WarnPaperTypeMismatch(pCtx, hPage); return TRUE;
    case PGM_CHECKHOLD: CheckHoldPossible(pCtx, hPage, FALSE); return TRUE;
    case PGM_CHECKHOLDCOPIES: CheckHoldPossible(pCtx, hPage, TRUE); return TRUE;
    }
    return FALSE;
}
