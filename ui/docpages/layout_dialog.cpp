// The layout adjustment dialog: the front (and back) offsets of the image from
// the sheet's top-left corner and the zoom set by hand, shown in millimetres
// or inches. It edits the sheet's scratch copy and hands it to the working
// copy on OK; the preview beside the values lives in layout_preview.cpp.
#include "layout_dialog.h"

#include <commctrl.h>

#include <cmath>

#include "conflict_messages.h"
#include "context_help.h"
#include "option_conflicts.h"
#include "property_pages.h"

namespace {

// Runs the dialog on offsets stored in tenths of a millimetre, whichever unit is shown; edits and
// up-downs carry display units, 0.1 mm or 0.01 inch. Input is parsed into the scratch devmode, and
// RefreshLayout then recomputes the geometry, shows the derived values and repaints the preview.
// The flags in the layout state say which sides and which zoom mode apply, so they are derived
// again after the manual zoom bit changes. The working copy is written in OnOk alone.
constexpr double kInchPerTenthMm = 0.39370078740157477;  // hundredths of an inch per 0.1 mm
constexpr double kTenthMmPerInch = 2.54;                 // 0.1 mm per hundredth of an inch
constexpr LONG kMmLimit = 32767;                         // 0.1 mm
// Matches the millimetre limit: 12900 * 2.54 = 32766, so an offset at the inch limit still fits
// within 32767 when converted.
constexpr LONG kInchLimit = 12900;                       // 0.01 inch
// The range OnOk accepts. Typing allows 0 to 999 and the up-down 1 to 999, so an unfinished number
// is not corrected while it is entered.
constexpr WORD kZoomMin = 10;
constexpr WORD kZoomMax = 400;
constexpr DWORD kSheetAdvancedOnly = SHEET_ADVANCED;

const HELPIDPAIR kLayoutHelp[] = {{IDC_LAYOUT_PREVIEW, 25093},
                                  {IDC_LAYOUT_PAPERLABEL, 25097},
                                  {IDC_LAYOUT_PAPER, 25097},
                                  {2404, 25088},
                                  {2405, 25088},
                                  {2406, 25088},
                                  {2407, 25088},
                                  {2408, 25088},
                                  {2409, 25088},
                                  {2410, 25088},
                                  {2411, 25088},
                                  {2412, 25088},
                                  {2413, 25088},
                                  {2414, 25088},
                                  {2415, 25088},
                                  {2416, 25088},
                                  {2417, 25088},
                                  {2418, 25088},
                                  {IDC_LAYOUT_FRONT_CENTRE, 25094},
                                  {2420, 25088},
                                  {2421, 25088},
                                  {2422, 25088},
                                  {2423, 25088},
                                  {2424, 25088},
                                  {2425, 25088},
                                  {2426, 25088},
                                  {2427, 25088},
                                  {2428, 25088},
                                  {2429, 25088},
                                  {2430, 25088},
                                  {2431, 25088},
                                  {2432, 25088},
                                  {2433, 25088},
                                  {2434, 25088},
                                  {IDC_LAYOUT_BACK_CENTRE, 25094},
                                  {IDC_LAYOUT_MIRROR, 25095},
                                  {IDC_LAYOUT_COPY, 25096},
                                  {2438, 25089},
                                  {2439, 25089},
                                  {2440, 25089},
                                  {2441, 25089},
                                  {2442, 25089},
                                  {IDC_LAYOUT_UNITGROUP, 25090},
                                  {IDC_LAYOUT_MM, 25091},
                                  {IDC_LAYOUT_INCH, 25092},
                                  {IDOK, 28672},
                                  {IDCANCEL, 28673},
                                  {IDC_LAYOUT_DEFAULTS, 20505},
                                  {0, 0}};

// The four offset edits with their up-down controls, in the order of
// aLayoutMargins: front top, front left, back top, back left.
struct OFFSETEDIT {
    int idEdit;
    int idUpDown;
};
const OFFSETEDIT kOffsetEdits[4] = {{IDC_LAYOUT_FRONT_TOP, IDC_LAYOUT_FRONT_TOP_UD},
                                    {IDC_LAYOUT_FRONT_LEFT, IDC_LAYOUT_FRONT_LEFT_UD},
                                    {IDC_LAYOUT_BACK_TOP, IDC_LAYOUT_BACK_TOP_UD},
                                    {IDC_LAYOUT_BACK_LEFT, IDC_LAYOUT_BACK_LEFT_UD}};
// Same index as kOffsetEdits: entry k is the gap on the side opposite offset k. The gaps are
// derived values; OnCentre and OnMirror read them back, but OnCommand takes no input from them.
const int kGapEdits[4] = {IDC_LAYOUT_FRONT_BOTTOM, IDC_LAYOUT_FRONT_RIGHT, IDC_LAYOUT_BACK_BOTTOM,
                          IDC_LAYOUT_BACK_RIGHT};
const int kUnitLabels[8] = {IDC_LAYOUT_FRONT_TOP_UNIT,   IDC_LAYOUT_FRONT_LEFT_UNIT, IDC_LAYOUT_FRONT_BOTTOM_UNIT,
                            IDC_LAYOUT_FRONT_RIGHT_UNIT, IDC_LAYOUT_BACK_TOP_UNIT,   IDC_LAYOUT_BACK_LEFT_UNIT,
                            IDC_LAYOUT_BACK_BOTTOM_UNIT, IDC_LAYOUT_BACK_RIGHT_UNIT};

DRVDEVMODE* Scratch(const PAGECONTEXT* pCtx) { return &pCtx->pSheet->dmScratch; }

// The unit is a feature bit of the devmode, so it reaches the working copy on OK and is dropped
// with the scratch copy on cancel.
BOOL IsInch(const PAGECONTEXT* pCtx) { return (Scratch(pCtx)->ext.dwFeatures & DXF_INCHUNITS) != 0; }

LONG Clamp(LONG v, LONG lo, LONG hi) { return v < lo ? lo : v > hi ? hi : v; }

// A zoom that is typed or stepped goes to the field and its shadow together; ClampZoom changes the
// field alone.
void SetZoom(PAGECONTEXT* pCtx, WORD wZoom) {
    Scratch(pCtx)->ext.wZoom = wZoom;
    Scratch(pCtx)->ext.aShadow.wZoom = wZoom;
}

BOOL IsDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }

// The value of an edit's text in display units, and how many characters of
// it make sense (the rest is cut by the caller). A margin may carry a sign
// and one decimal (millimetres) or two (inches); the zoom is a whole number.
LONG ParseLayoutText(LPCWSTR psz, BOOL fZoom, BOOL fInch, int* pcchFit) {
    int i = 0;
    BOOL fNegative = FALSE;
    // The zoom takes no sign, so a leading minus there stops the parse at once with value 0 and no
    // fitting characters.
    if (!fZoom && psz[0] == u'-') {
        fNegative = TRUE;
        i = 1;
    }
    LONG whole = 0;
    while (IsDigit(psz[i])) {
        // Beyond any limit already; keep the number from overflowing.
        if (whole < 100000000) {
            whole = whole * 10 + (psz[i] - u'0');
        }
        ++i;
    }
    const int cDecimals = fZoom ? 0 : fInch ? 2 : 1;
    LONG fraction = 0;
    int cFraction = 0;
    // The point counts as fitting even with no digit after it, so "1." is not cut back while the
    // decimals are still being typed.
    if (!fZoom && psz[i] == u'.') {
        ++i;
        // Surplus decimals are left unread: "12.345" in inches stops after "12.34" and reports 5
        // fitting characters.
        while (IsDigit(psz[i]) && cFraction < cDecimals) {
            fraction = fraction * 10 + (psz[i] - u'0');
            ++cFraction;
            ++i;
        }
    }
    // Pads missing decimals so the fraction matches the scale: "1.5" in inches gives fraction 50
    // and value 150, in millimetres 15.
    for (int k = cFraction; k < cDecimals; ++k) {
        fraction *= 10;
    }
    LONG scale = 1;
    for (int k = 0; k < cDecimals; ++k) {
        scale *= 10;
    }
    if (pcchFit != nullptr) {
        *pcchFit = i;
    }
    const LONG value = whole * scale + fraction;
    // The sign goes on last; applied to the whole part it would be lost for "-0.5", where that
    // part is 0.
    return fNegative ? -value : value;
}

// Reads without side effects, unlike ParseLayoutEdit, which may rewrite the edit and move its
// up-down. Empty text and the zoom's dashes read as 0.
LONG ReadDisplayValue(PAGECONTEXT* pCtx, HWND hDlg, int idEdit) {
    WCHAR sz[64] = {};
    GetDlgItemTextW(hDlg, idEdit, sz, 64);
    return ParseLayoutText(sz, idEdit == IDC_LAYOUT_ZOOM, IsInch(pCtx), nullptr);
}

// Must agree with the decimals ParseLayoutText takes: two for inches, one for millimetres.
int DisplayScale(const PAGECONTEXT* pCtx) { return IsInch(pCtx) ? 100 : 10; }

// Writes a value into an edit: always with fRewrite, else only when the
// edit's text reads as another value.
void ShowValue(PAGECONTEXT* pCtx, HWND hDlg, int idEdit, LONG value, BOOL fRewrite) {
    WCHAR sz[64] = {};
    if (!fRewrite) {
        GetDlgItemTextW(hDlg, idEdit, sz, 64);
        // Empty text and the dashes both parse as 0, so they are ruled out first; otherwise a
        // value of 0 would leave the edit without a number. Text such as "5" for value 50 in
        // millimetres stays as the user typed it.
        if (sz[0] != 0 && lstrcmpW(sz, u"---") != 0 &&
            ParseLayoutText(sz, idEdit == IDC_LAYOUT_ZOOM, IsInch(pCtx), nullptr) == value) {
            return;
        }
    }
    FormatFixedPoint(sz, value, idEdit == IDC_LAYOUT_ZOOM ? 1 : DisplayScale(pCtx));
    SetDlgItemTextW(hDlg, idEdit, sz);
}

void EnableControl(HWND hDlg, int id, BOOL fOn) {
    HWND h = GetDlgItem(hDlg, id);
    if (h != nullptr) {
        EnableWindow(h, fOn);
    }
}

void RepaintPreview(HWND hDlg) {
    HWND hPreview = GetDlgItem(hDlg, IDC_LAYOUT_PREVIEW);
    // The background is not erased, and UpdateWindow paints at once instead of waiting for the
    // message queue to run empty, so the preview keeps up with a held up-down.
    InvalidateRect(hPreview, nullptr, FALSE);
    UpdateWindow(hPreview);
}

// Frames from the current values, the values shown, the preview drawn.
void RefreshLayout(PAGECONTEXT* pCtx, HWND hDlg, BOOL fRewriteAll) {
    // Geometry comes first, because ShowLayoutValues works out the gaps from the sheet and
    // printable sizes in the layout state.
    ComputeLayoutGeometry(pCtx, hDlg, FALSE);
    ShowLayoutValues(pCtx, hDlg, fRewriteAll);
    RepaintPreview(hDlg);
}

// An offset edit's text taken into the devmode. A value that shows as it
// stands keeps its exact stored form (inches would round it otherwise).
void StoreOffsetEdit(PAGECONTEXT* pCtx, HWND hDlg, int k, BOOL fReformat) {
    const LONG display = ParseLayoutEdit(pCtx, hDlg, fReformat, kOffsetEdits[k].idEdit, kOffsetEdits[k].idUpDown);
    // The comparison is made in display units. A stored 100 shows as 0.39 inch, and 39 converts
    // back to 99; without this test, merely showing the value in inches would change the offset,
    // as setting an edit's text sends EN_CHANGE back here.
    if (LayoutToDisplay(pCtx, LayoutOffset(pCtx, k)) != display) {
        SetLayoutOffset(pCtx, k, LayoutFromDisplay(pCtx, display));
    }
}

int OffsetIndexOfEdit(int id) {
    for (int k = 0; k < 4; ++k) {
        if (kOffsetEdits[k].idEdit == id) {
            return k;
        }
    }
    // Tells OnCommand that the control is not an offset edit, so that it goes on to its switch.
    return -1;
}

int OffsetIndexOfUpDown(int id) {
    for (int k = 0; k < 4; ++k) {
        if (kOffsetEdits[k].idUpDown == id) {
            return k;
        }
    }
    return -1;
}

void OnUpDown(PAGECONTEXT* pCtx, HWND hDlg, HWND hUpDown) {
    const int idUpDown = GetDlgCtrlID(hUpDown);
    LONG lower = 0, upper = 0;
    SendMessageW(hUpDown, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
    LONG pos = static_cast<LONG>(SendMessageW(hUpDown, UDM_GETPOS32, 0, 0));
    int idEdit = 0;
    if (idUpDown == IDC_LAYOUT_ZOOM_UD) {
        idEdit = IDC_LAYOUT_ZOOM;
        // The typed text wins over the up-down's position when it lies outside the range: it snaps
        // to the nearer limit. An offset typed as 4000.0 mm reads as 40000 and becomes 32767,
        // shown as 3276.7.
        const LONG typed = ReadDisplayValue(pCtx, hDlg, idEdit);
        if (typed < lower || typed > upper) {
            pos = typed < lower ? lower : upper;
        }
        SetZoom(pCtx, static_cast<WORD>(Clamp(pos, 1, 999)));
        ShowValue(pCtx, hDlg, idEdit, Scratch(pCtx)->ext.wZoom, TRUE);
    } else {
        const int k = OffsetIndexOfUpDown(idUpDown);
        // An up-down that belongs to neither the zoom nor an offset changes nothing and causes no
        // refresh.
        if (k < 0) {
            return;
        }
        idEdit = kOffsetEdits[k].idEdit;
        const LONG typed = ReadDisplayValue(pCtx, hDlg, idEdit);
        if (typed < lower || typed > upper) {
            pos = typed < lower ? lower : upper;
        }
        ShowValue(pCtx, hDlg, idEdit, pos, TRUE);
        // Stores the converted position itself: 40 in inches is 40 * 2.54 = 101.6, stored as 102.
        SetLayoutOffset(pCtx, k, LayoutFromDisplay(pCtx, pos));
    }
    RefreshLayout(pCtx, hDlg, FALSE);
    // Selects the whole text, so that typing after a step replaces the number.
    SendDlgItemMessageW(hDlg, idEdit, EM_SETSEL, 0, -1);
}

void OnManualZoom(PAGECONTEXT* pCtx, HWND hDlg) {
    DRVEXTRA& ext = Scratch(pCtx)->ext;
    LAYOUTSTATE* pState = LayoutStateOf(pCtx);
    const BOOL fOn = IsDlgButtonChecked(hDlg, IDC_LAYOUT_MANUALZOOM) == BST_CHECKED;
    // The bit is kept equal in the features and their shadow. Switching on also copies the current
    // zoom to the shadow.
    if (fOn) {
        ext.dwFeatures |= DXF_MANUALZOOM;
        ext.aShadow.dwFeatures |= DXF_MANUALZOOM;
        ext.aShadow.wZoom = ext.wZoom;
    } else {
        ext.dwFeatures &= ~DXF_MANUALZOOM;
        ext.aShadow.dwFeatures &= ~DXF_MANUALZOOM;
        pState->dwFlags &= ~LAYOUT_FRAMEZOOM;
    }
    EnableControl(hDlg, IDC_LAYOUT_ZOOM, fOn);
    EnableControl(hDlg, IDC_LAYOUT_ZOOM_UD, fOn);
    // Must follow the bit change, as the mode flags depend on it: switching manual zoom on ends
    // the n-up mode, and switching it off can bring that mode back.
    SetLayoutModeFlags(pCtx);
    ResolveScratchCopy(pCtx, hDlg);
    // The zoom is forced into 10 to 400 just when manual zoom goes off. With it on, a value
    // outside stays for OnOk to refuse.
    if (!fOn) {
        ClampZoom(pCtx);
    }
    // Rewrites all the values, since the zoom edit may change between a number and dashes and the
    // gaps follow another formula in n-up mode.
    RefreshLayout(pCtx, hDlg, TRUE);
}

void OnUnits(PAGECONTEXT* pCtx, HWND hDlg, BOOL fInch) {
    DRVEXTRA& ext = Scratch(pCtx)->ext;
    // Both sides are results of comparisons, so they are 0 or 1 and can be compared directly.
    // Choosing the unit already in use does nothing.
    if (fInch == IsInch(pCtx)) {
        return;
    }
    if (fInch) {
        ext.dwFeatures |= DXF_INCHUNITS;
    } else {
        ext.dwFeatures &= ~DXF_INCHUNITS;
    }
    // The limits go before the values, because an up-down confines a new position to its range:
    // going from inches to millimetres, position 30000 would stop at 12900 under the old range.
    // The stored offsets need no conversion, so neither the geometry nor the preview is touched.
    SetLayoutEditLimits(pCtx, hDlg);
    ShowLayoutValues(pCtx, hDlg, TRUE);
    ShowLayoutUnits(pCtx, hDlg);
    ShowLayoutPaperCaption(pCtx, hDlg);
}

// The image put midway between the sheet's edges: the mean of the offset
// and the gap on the other side.
void OnCentre(PAGECONTEXT* pCtx, HWND hDlg, BOOL fBack) {
    ComputeLayoutGeometry(pCtx, hDlg, FALSE);
    // Brings the edits up to date first, because the offsets and gaps below are read from their
    // texts.
    ShowLayoutValues(pCtx, hDlg, FALSE);
    // Index of the side's top offset and bottom gap; k + 1 is its left offset and right gap.
    const int k = fBack ? 2 : 0;
    const LONG top = ReadDisplayValue(pCtx, hDlg, kOffsetEdits[k].idEdit);
    const LONG left = ReadDisplayValue(pCtx, hDlg, kOffsetEdits[k + 1].idEdit);
    const LONG bottom = ReadDisplayValue(pCtx, hDlg, kGapEdits[k]);
    const LONG right = ReadDisplayValue(pCtx, hDlg, kGapEdits[k + 1]);
    // Offset and gap add up to the free space, so half the sum centres the image: top 100 and
    // bottom 300 give 200 on both sides. In n-up mode the sum is the fixed span, and the result is
    // its middle.
    const LONG newTop = RoundHalfAwayFromZero((top + bottom) / 2.0);
    const LONG newLeft = RoundHalfAwayFromZero((left + right) / 2.0);
    if (IsInch(pCtx)) {
        // The cast drops the fraction, where LayoutFromDisplay would round: 40 gives 101, not 102.
        // Less than 0.1 mm is lost, under 0.4 of a display step, so 101 still shows as 0.40.
        SetLayoutOffset(pCtx, k, static_cast<LONG>(newTop * kTenthMmPerInch));
        SetLayoutOffset(pCtx, k + 1, static_cast<LONG>(newLeft * kTenthMmPerInch));
    } else {
        SetLayoutOffset(pCtx, k, newTop);
        SetLayoutOffset(pCtx, k + 1, newLeft);
    }
    RefreshLayout(pCtx, hDlg, FALSE);
}

// The front offsets on the back, mirrored at the binding edge: the back's
// offset from the binding side equals the front's gap on the far side.
void OnMirror(PAGECONTEXT* pCtx, HWND hDlg) {
    ComputeLayoutGeometry(pCtx, hDlg, FALSE);
    ShowLayoutValues(pCtx, hDlg, FALSE);
    const DRVDEVMODE* pdm = Scratch(pCtx);
    LAYOUTSTATE* pState = LayoutStateOf(pCtx);
    // The gaps are read as text in display units, so they are converted to tenths of a millimetre
    // and held to the offset range before they can become back offsets.
    const LONG bottom =
        Clamp(LayoutFromDisplay(pCtx, ReadDisplayValue(pCtx, hDlg, IDC_LAYOUT_FRONT_BOTTOM)), -kMmLimit, kMmLimit);
    const LONG right =
        Clamp(LayoutFromDisplay(pCtx, ReadDisplayValue(pCtx, hDlg, IDC_LAYOUT_FRONT_RIGHT)), -kMmLimit, kMmLimit);
    const int o = pdm->dm.dmOrientation;
    const int d = pdm->dm.dmDuplex;
    // Two, six or eight pages per sheet swap the binding cases below, but just while the n-up mode
    // is in force; a manual zoom or an overlay ends that mode.
    const BOOL fNup = (pState->dwFlags & LAYOUT_NUPMODE) && IsNupOfTwoSixEight(pdm->ext.wNup);
    // True when the sheet turns about a side edge: portrait with DMDUP_VERTICAL and no such n-up,
    // for example. With two pages per sheet the same settings give FALSE, and DMDUP_HORIZONTAL
    // gives TRUE.
    BOOL fSideBinding =
        (((o == DMORIENT_PORTRAIT && d == DMDUP_HORIZONTAL) || (o == DMORIENT_LANDSCAPE && d == DMDUP_VERTICAL)) &&
         fNup) ||
        (((o == DMORIENT_PORTRAIT && d == DMDUP_VERTICAL) || (o == DMORIENT_LANDSCAPE && d == DMDUP_HORIZONTAL)) &&
         !fNup);
    const MODELDATA* pModel = pCtx->pSheet->pModel;
    // For a model of data version 4 or later, a paper that is output rotated exchanges the two
    // cases once more.
    if (pModel != nullptr && pModel->hdr.dwVersion >= 4 && IsRotatedOutputPaper(pState->szSheetName)) {
        fSideBinding = !fSideBinding;
    }
    // Turning about the side exchanges left and right and keeps the top: a front right gap of 10.0
    // mm becomes the back's left offset, 100. Otherwise top and bottom are exchanged and the left
    // offset is kept.
    if (fSideBinding) {
        SetLayoutOffset(pCtx, 2, LayoutOffset(pCtx, 0));
        SetLayoutOffset(pCtx, 3, right);
    } else {
        SetLayoutOffset(pCtx, 2, bottom);
        SetLayoutOffset(pCtx, 3, LayoutOffset(pCtx, 1));
    }
    RefreshLayout(pCtx, hDlg, FALSE);
}

void OnDefaults(PAGECONTEXT* pCtx, HWND hDlg) {
    LAYOUTSTATE* pState = LayoutStateOf(pCtx);
    DRVEXTRA& ext = Scratch(pCtx)->ext;
    const BOOL fNup = (pState->dwFlags & LAYOUT_NUPMODE) != 0;
    // In n-up mode 100 is the middle of the 200 span that ShowLayoutValues divides, so offset and
    // gap both show 10.0 mm. Otherwise the image starts at the sheet's own margins.
    const LONG top = fNup ? 100 : pState->alSheetMargins[MARGIN_TOP];
    const LONG left = fNup ? 100 : pState->alSheetMargins[MARGIN_LEFT];
    SetLayoutOffset(pCtx, 0, top);
    SetLayoutOffset(pCtx, 1, left);
    // Without a two-sided layout the back offsets keep what they hold, as their edits are hidden.
    if (pState->dwFlags & LAYOUT_TWOSIDED) {
        SetLayoutOffset(pCtx, 2, top);
        SetLayoutOffset(pCtx, 3, left);
    }
    // Manual zoom returns to its state in the default devmode, in the features and the shadow
    // alike; the other feature bits are kept here.
    const DWORD dwManual = pCtx->pSheet->dmDefault.ext.dwFeatures & DXF_MANUALZOOM;
    ext.dwFeatures = (ext.dwFeatures & ~DXF_MANUALZOOM) | dwManual;
    ext.aShadow.dwFeatures = (ext.aShadow.dwFeatures & ~DXF_MANUALZOOM) | dwManual;
    CheckDlgButton(hDlg, IDC_LAYOUT_MANUALZOOM, dwManual ? BST_CHECKED : BST_UNCHECKED);
    EnableControl(hDlg, IDC_LAYOUT_ZOOM, dwManual != 0);
    EnableControl(hDlg, IDC_LAYOUT_ZOOM_UD, dwManual != 0);
    pState->dwFlags &= ~LAYOUT_FRAMEZOOM;
    // The flags are derived after the manual bit is settled and before the conflicts are resolved,
    // the same order as in OnManualZoom.
    SetLayoutModeFlags(pCtx);
    ResolveScratchCopy(pCtx, hDlg);
    // Read after the resolver, which works on the copy that ext refers to.
    ext.aShadow.wZoom = ext.wZoom;
    ClampZoom(pCtx);
    // The defaults are shown in millimetres whichever unit was chosen. The bit must be cleared
    // before the limits and values below, which all ask for the unit.
    ext.dwFeatures &= ~DXF_INCHUNITS;
    SetLayoutEditLimits(pCtx, hDlg);
    ComputeLayoutGeometry(pCtx, hDlg, FALSE);
    ShowLayoutValues(pCtx, hDlg, TRUE);
    ShowLayoutUnits(pCtx, hDlg);
    ShowLayoutPaperCaption(pCtx, hDlg);
    SetFocus(GetDlgItem(hDlg, IDC_LAYOUT_FRONT_TOP));
    RepaintPreview(hDlg);
}

void OnOk(PAGECONTEXT* pCtx, HWND hDlg) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    const WORD wZoom = Scratch(pCtx)->ext.wZoom;
    // A zoom outside 10 to 400 keeps the dialog open, with the number selected for retyping. The
    // offsets have not been taken over at this point.
    if (wZoom < kZoomMin || wZoom > kZoomMax) {
        MessageBeep(MB_ICONEXCLAMATION);
        ShowMessageById(hDlg, IDS_LAYOUT_BAD_ZOOM, GetModelPrinterName(pSheet->pModel), 0, MB_OK | MB_ICONEXCLAMATION,
                        pSheet->hLanguage);
        SetFocus(GetDlgItem(hDlg, IDC_LAYOUT_ZOOM));
        SendDlgItemMessageW(hDlg, IDC_LAYOUT_ZOOM, EM_SETSEL, 0, -1);
        return;
    }
    // The back edits are read for a two-sided layout alone; otherwise they are hidden and their
    // text must not replace the stored offsets.
    const int cEdits = (LayoutStateOf(pCtx)->dwFlags & LAYOUT_TWOSIDED) ? 4 : 2;
    for (int k = 0; k < cEdits; ++k) {
        // Enter sends IDOK without moving the focus, so an edit may still hold text that no
        // EN_KILLFOCUS has clamped and formatted.
        StoreOffsetEdit(pCtx, hDlg, k, TRUE);
    }
    ComputeLayoutGeometry(pCtx, hDlg, FALSE);
    // A warning, not a refusal: after the message the dialog goes on to store the layout and
    // close.
    if (!IsImageOnPrintableArea(pCtx)) {
        MessageBeep(MB_ICONEXCLAMATION);
        ShowMessageById(hDlg, IDS_LAYOUT_OFF_PAGE, GetModelPrinterName(pSheet->pModel), 0, MB_OK | MB_ICONEXCLAMATION,
                        pSheet->hLanguage);
    }
    // Resolved before the copy, so that the working devmode receives the settled settings. From
    // here on the edit cannot be undone by this dialog.
    ResolveScratchCopy(pCtx, hDlg);
    pSheet->dmWorking = pSheet->dmScratch;
    EndDialog(hDlg, 1);
}

BOOL OnCommand(PAGECONTEXT* pCtx, HWND hDlg, int id, int code) {
    const int k = OffsetIndexOfEdit(id);
    if (k >= 0) {
        if (code == EN_KILLFOCUS) {
            StoreOffsetEdit(pCtx, hDlg, k, TRUE);
            RefreshLayout(pCtx, hDlg, FALSE);
        } else if (code == EN_CHANGE) {
            // While typing, just the part that makes no sense is cut. Formatting and the refresh
            // wait for the focus to leave, so "5" is not turned into "5.0" under the caret.
            StoreOffsetEdit(pCtx, hDlg, k, FALSE);
        }
        return TRUE;
    }
    switch (id) {
    case IDC_LAYOUT_ZOOM:
        if (code == EN_KILLFOCUS) {
            // In n-up mode the edit shows dashes, which parse as 0 and would overwrite the stored
            // zoom.
            if (!(LayoutStateOf(pCtx)->dwFlags & LAYOUT_NUPMODE)) {
                const LONG zoom = ParseLayoutEdit(pCtx, hDlg, FALSE, IDC_LAYOUT_ZOOM, 0);
                // 0 is let through, as an emptied edit parses to it; OnOk refuses it.
                SetZoom(pCtx, static_cast<WORD>(Clamp(zoom, 0, 999)));
            }
            RefreshLayout(pCtx, hDlg, FALSE);
        } else if (code == EN_CHANGE && !(LayoutStateOf(pCtx)->dwFlags & LAYOUT_NUPMODE)) {
            const LONG zoom = ParseLayoutEdit(pCtx, hDlg, FALSE, IDC_LAYOUT_ZOOM, 0);
            if (zoom != Scratch(pCtx)->ext.wZoom) {
                SetZoom(pCtx, static_cast<WORD>(Clamp(zoom, 0, 999)));
            }
        }
        return TRUE;
    case IDC_LAYOUT_MANUALZOOM:
        if (code == BN_CLICKED) {
            OnManualZoom(pCtx, hDlg);
        }
        return TRUE;
    case IDC_LAYOUT_MM:
    case IDC_LAYOUT_INCH:
        if (code == BN_CLICKED) {
            OnUnits(pCtx, hDlg, id == IDC_LAYOUT_INCH);
        }
        return TRUE;
    case IDC_LAYOUT_FRONT_CENTRE:
    case IDC_LAYOUT_BACK_CENTRE: OnCentre(pCtx, hDlg, id == IDC_LAYOUT_BACK_CENTRE); return TRUE;
    // Copies the front offsets to the back as they are, without the mirroring of OnMirror.
    case IDC_LAYOUT_COPY:
        SetLayoutOffset(pCtx, 2, LayoutOffset(pCtx, 0));
        SetLayoutOffset(pCtx, 3, LayoutOffset(pCtx, 1));
        RefreshLayout(pCtx, hDlg, FALSE);
        return TRUE;
    case IDC_LAYOUT_MIRROR: OnMirror(pCtx, hDlg); return TRUE;
    case IDC_LAYOUT_DEFAULTS: OnDefaults(pCtx, hDlg); return TRUE;
    case IDOK: OnOk(pCtx, hDlg); return TRUE;
    case IDCANCEL: EndDialog(hDlg, 0); return TRUE;
    }
    return FALSE;
}

void OnInitDialog(PAGECONTEXT* pCtx, HWND hDlg) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    // Stored before any control is set, because setting an edit's text sends EN_CHANGE back to
    // LayoutDlgProc, which needs the page context.
    SetWindowLongPtrW(hDlg, DWLP_USER, reinterpret_cast<LONG_PTR>(pCtx));
    // The dialog works on this copy, so cancelling has nothing to undo.
    pSheet->dmScratch = pSheet->dmWorking;
    LAYOUTSTATE* pState = LayoutStateOf(pCtx);
    *pState = LAYOUTSTATE{};

    // The flags must be known before ArrangeLayoutDialog and SetLayoutEditLimits, which use them
    // to decide what to hide, disable and limit.
    SetLayoutModeFlags(pCtx);
    ResolveScratchCopy(pCtx, hDlg);
    ArrangeLayoutDialog(pCtx, hDlg);
    CheckDlgButton(hDlg, IDC_LAYOUT_MANUALZOOM,
                   (pSheet->dmScratch.ext.dwFeatures & DXF_MANUALZOOM) ? BST_CHECKED : BST_UNCHECKED);
    SetLayoutEditLimits(pCtx, hDlg);
    // The geometry is computed again after ClampZoom, since the clamp may have changed the zoom it
    // was computed from.
    ComputeLayoutGeometry(pCtx, hDlg, TRUE);
    ClampZoom(pCtx);
    ComputeLayoutGeometry(pCtx, hDlg, FALSE);
    ShowLayoutValues(pCtx, hDlg, TRUE);
    ShowLayoutUnits(pCtx, hDlg);
    ShowLayoutPaperCaption(pCtx, hDlg);
    ComputeSnapPoints(pCtx, hDlg);

    HWND hPreview = GetDlgItem(hDlg, IDC_LAYOUT_PREVIEW);
    if (hPreview != nullptr) {
        pState->hPreview = hPreview;
        // The context goes into the window before its procedure is replaced, so the new procedure
        // can find it from its first message on. The former procedure is kept in the layout state.
        SetWindowLongPtrW(hPreview, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pCtx));
        pState->pfnPreviewProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(hPreview, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LayoutPreviewWndProc)));
    }
}

}  // namespace

// The state lies in a buffer inside the page context and needs no allocation or release. It
// outlasts the dialog, which is why OnInitDialog resets it.
LAYOUTSTATE* LayoutStateOf(PAGECONTEXT* pCtx) { return reinterpret_cast<LAYOUTSTATE*>(pCtx->abLayout); }

INT_PTR ShowLayoutDialog(PAGECONTEXT* pCtx, HWND hParent) {
    if (pCtx == nullptr || pCtx->pSheet == nullptr) {
        return 0;
    }
    const INT_PTR result = DialogBoxParamW(pCtx->pSheet->hLanguage, MAKEINTRESOURCEW(IDD_LAYOUT), hParent,
                                           LayoutDlgProc, reinterpret_cast<LPARAM>(pCtx));
    // DialogBoxParamW returns -1 on failure; that and a cancel both become 0, so 1 means the
    // working copy was replaced.
    return result == 1 ? 1 : 0;
}

double SignedHalf(double x) { return x >= 0 ? 0.5 : -0.5; }

LONG RoundHalfAwayFromZero(double x) {
    // The cast cuts towards zero, so the half carries the sign of x: 39.5 gives 40 and -39.5 gives
    // -40.
    const double r = x + SignedHalf(x);
    // Limited before the cast, because converting a double outside the range of LONG is undefined.
    return r > 0x7FFFFFFF ? 0x7FFFFFFF : r < -0x7FFFFFFF ? -0x7FFFFFFF : static_cast<LONG>(r);
}

LONG LayoutOffset(const PAGECONTEXT* pCtx, int k) {
    // The field is a DWORD holding a signed offset, so 0xFFFFFF9C reads as -100. The limit keeps
    // an extreme stored value from overflowing the sums made with it.
    const LONG v = static_cast<LONG>(Scratch(pCtx)->ext.aLayoutMargins[k]);
    return v > 1000000 ? 1000000 : v < -1000000 ? -1000000 : v;
}

void SetLayoutOffset(PAGECONTEXT* pCtx, int k, LONG lValue) {
    Scratch(pCtx)->ext.aLayoutMargins[k] = static_cast<DWORD>(lValue);
}

BOOL IsNupOfTwoSixEight(WORD wNup) { return wNup == 2 || wNup == 6 || wNup == 8; }

LONG LayoutToDisplay(const PAGECONTEXT* pCtx, LONG lTenthsMm) {
    return IsInch(pCtx) ? RoundHalfAwayFromZero(lTenthsMm * kInchPerTenthMm) : lTenthsMm;
}

LONG LayoutFromDisplay(const PAGECONTEXT* pCtx, LONG lDisplay) {
    // A shown number survives the round trip: 39 is stored as 99, and 99 shows as 39 again. The
    // opposite trip is not exact, which StoreOffsetEdit allows for.
    return IsInch(pCtx) ? RoundHalfAwayFromZero(lDisplay * kTenthMmPerInch) : lDisplay;
}

// May change fields of the scratch copy, so callers run it before they compute the geometry or
// show values.
void ResolveScratchCopy(PAGECONTEXT* pCtx, HWND hDlg) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    ResolveOptionConflictsFor(&pSheet->dmScratch, &pSheet->deviceInfo, pSheet->hPrinter, pSheet->pModel, hDlg, nullptr,
                              pSheet->hLanguage);
}

// Derives the three mode flags afresh from the scratch copy and leaves the other state flags
// alone. LAYOUT_FRAMEZOOM needs manual zoom and LAYOUT_NUPMODE its absence, so the two exclude
// each other.
void SetLayoutModeFlags(PAGECONTEXT* pCtx) {
    LAYOUTSTATE* pState = LayoutStateOf(pCtx);
    const SHEETSTATE* pSheet = pCtx->pSheet;
    const DRVDEVMODE* pdm = &pSheet->dmScratch;
    const DRVEXTRA& ext = pdm->ext;
    const BOOL fManual = (ext.dwFeatures & DXF_MANUALZOOM) != 0;
    const BOOL fOverlay = (ext.wOverlayFlags & OVERLAY_ON) != 0;
    pState->dwFlags &= ~(LAYOUT_FRAMEZOOM | LAYOUT_TWOSIDED | LAYOUT_NUPMODE);
    if (fManual && !fOverlay && !IsConversionForm(pdm, pSheet->pModel)) {
        pState->dwFlags |= LAYOUT_FRAMEZOOM;
    }
    if (pdm->dm.dmDuplex != DMDUP_SIMPLEX) {
        // Duplex in the devmode is not enough: the duplex device slot must be marked present too.
        BOOL fTwoSided = (ext.aDevSlots[SLOT_DUPLEX].wFlags & DEVSLOT_PRESENT) != 0;
        // An exact comparison, so the media test applies when this is the sole flag set. A source
        // in neither list below leaves the layout two-sided.
        if (fTwoSided && pSheet->dwFlags == kSheetAdvancedOnly) {
            const SHORT source = pdm->dm.dmDefaultSource;
            const BOOL fAutoSource = source == 7 || source == 281 || source == 282;
            const BOOL fTraySource = source == 1 || source == 2 || source == 3 || source == 11 || source == 256;
            if ((fAutoSource && ext.wAutoMediaType != 8) || (fTraySource && ext.wTrayMediaType != 8)) {
                fTwoSided = FALSE;
            }
        }
        if (fTwoSided) {
            pState->dwFlags |= LAYOUT_TWOSIDED;
        }
    }
    // Four pages per sheet, say, count as n-up mode as long as neither manual zoom nor an overlay
    // is on.
    if (ext.wNup != 1 && !fManual && !fOverlay) {
        pState->dwFlags |= LAYOUT_NUPMODE;
    }
}

// A positive dx moves the control left, as it is subtracted; ArrangeLayoutDialog passes a negative
// one to move right.
void ShiftDialogControl(int id, int dx, HWND hDlg) {
    HWND h = GetDlgItem(hDlg, id);
    if (h == nullptr) {
        return;
    }
    RECT rc;
    GetWindowRect(h, &rc);
    // GetWindowRect gives screen coordinates, while SetWindowPos places a child relative to its
    // parent's client area.
    MapWindowPoints(nullptr, hDlg, reinterpret_cast<POINT*>(&rc), 2);
    SetWindowPos(h, nullptr, rc.left - dx, rc.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ArrangeLayoutDialog(PAGECONTEXT* pCtx, HWND hDlg) {
    const LAYOUTSTATE* pState = LayoutStateOf(pCtx);
    const BOOL fManual = (Scratch(pCtx)->ext.dwFeatures & DXF_MANUALZOOM) != 0;
    if (!(pState->dwFlags & LAYOUT_TWOSIDED)) {
        // Relies on the back side's controls having consecutive ids; a control added in this range
        // is hidden with them, and unused ids are skipped.
        for (int id = IDC_LAYOUT_BACKGROUP; id <= IDC_LAYOUT_COPY; ++id) {
            HWND h = GetDlgItem(hDlg, id);
            if (h != nullptr) {
                ShowWindow(h, SW_HIDE);
                // Disabled as well as hidden, since the access key of a hidden control can still
                // act.
                EnableWindow(h, FALSE);
            }
        }
        RECT rcFront = {}, rcBack = {};
        GetWindowRect(GetDlgItem(hDlg, IDC_LAYOUT_FRONTGROUP), &rcFront);
        GetWindowRect(GetDlgItem(hDlg, IDC_LAYOUT_BACKGROUP), &rcBack);
        // Half the distance between the right edges centres the remaining groups in the old width:
        // with edges at 300 and 500 they move 100 to the right. Just the difference counts, so
        // screen coordinates will do.
        const int half = (rcBack.right - rcFront.right) / 2;
        for (int id = IDC_LAYOUT_FRONTGROUP; id <= IDC_LAYOUT_FRONT_CENTRE; ++id) {
            ShiftDialogControl(id, -half, hDlg);
        }
        for (int id = IDC_LAYOUT_ZOOMGROUP; id <= IDC_LAYOUT_ZOOM_UNIT; ++id) {
            ShiftDialogControl(id, -half, hDlg);
        }
        WCHAR sz[64] = {};
        if (LoadStringW(pCtx->pSheet->hLanguage, IDS_LAYOUT_SINGLE_SIDE, sz, 64) > 0) {
            SetDlgItemTextW(hDlg, IDC_LAYOUT_FRONTGROUP, sz);
        }
    }
    if (pState->dwFlags & LAYOUT_NUPMODE) {
        // The n-up mode leaves no zoom to set by hand, so the whole zoom group goes grey, the
        // manual zoom check box included.
        for (int id = IDC_LAYOUT_ZOOMGROUP; id <= IDC_LAYOUT_ZOOM_UNIT; ++id) {
            EnableControl(hDlg, id, FALSE);
        }
    } else {
        EnableControl(hDlg, IDC_LAYOUT_ZOOMGROUP, TRUE);
        EnableControl(hDlg, IDC_LAYOUT_MANUALZOOM, TRUE);
        EnableControl(hDlg, IDC_LAYOUT_ZOOM_UNIT, TRUE);
        EnableControl(hDlg, IDC_LAYOUT_ZOOM, fManual);
        EnableControl(hDlg, IDC_LAYOUT_ZOOM_UD, fManual);
    }
}

void SetLayoutEditLimits(PAGECONTEXT* pCtx, HWND hDlg) {
    const LONG limit = IsInch(pCtx) ? kInchLimit : kMmLimit;
    for (int k = 0; k < 4; ++k) {
        // Seven characters hold the longest value of either unit: "-3276.7" and "-129.00".
        SendDlgItemMessageW(hDlg, kOffsetEdits[k].idEdit, EM_LIMITTEXT, 7, 0);
        SendDlgItemMessageW(hDlg, kGapEdits[k], EM_LIMITTEXT, 7, 0);
    }
    const int cUpDowns = (LayoutStateOf(pCtx)->dwFlags & LAYOUT_TWOSIDED) ? 4 : 2;
    for (int k = 0; k < cUpDowns; ++k) {
        SendDlgItemMessageW(hDlg, kOffsetEdits[k].idUpDown, UDM_SETRANGE32, static_cast<WPARAM>(-limit), limit);
    }
    // Three characters fit the up-down's upper end, 999.
    SendDlgItemMessageW(hDlg, IDC_LAYOUT_ZOOM, EM_LIMITTEXT, 3, 0);
    SendDlgItemMessageW(hDlg, IDC_LAYOUT_ZOOM_UD, UDM_SETRANGE32, 1, 999);
}

void ShowLayoutUnits(PAGECONTEXT* pCtx, HWND hDlg) {
    const BOOL fInch = IsInch(pCtx);
    CheckRadioButton(hDlg, IDC_LAYOUT_MM, IDC_LAYOUT_INCH, fInch ? IDC_LAYOUT_INCH : IDC_LAYOUT_MM);
    for (int id : kUnitLabels) {
        SetDlgItemTextW(hDlg, id, fInch ? u"inch" : u"mm");
    }
}

void ShowLayoutPaperCaption(PAGECONTEXT* pCtx, HWND hDlg) {
    const LAYOUTSTATE* pState = LayoutStateOf(pCtx);
    WCHAR sz[160] = {};
    const LONG w = pState->lSheetWidth, h = pState->lSheetHeight;
    if (IsInch(pCtx)) {
        // wsprintfW formats no floating point, so hundredths are split into whole and rest. The
        // cast cuts: 2100 x 2970 shows as 8.26 x 11.69 inch, or 210.0 x 297.0 mm.
        const LONG wi = static_cast<LONG>(w * kInchPerTenthMm), hi = static_cast<LONG>(h * kInchPerTenthMm);
        wsprintfW(sz, u"%s (%d.%02d x %d.%02d inch)", pState->szSheetName, wi / 100, wi % 100, hi / 100, hi % 100);
    } else {
        wsprintfW(sz, u"%s (%d.%d x %d.%d mm)", pState->szSheetName, w / 10, w % 10, h / 10, h % 10);
    }
    SetDlgItemTextW(hDlg, IDC_LAYOUT_PAPER, sz);
}

void FormatFixedPoint(LPWSTR pszOut, LONG lValue, int nScale) {
    // The sign is written apart from the digits, because -5 / 10 is 0 and would lose it: -5 at
    // scale 10 gives "-0.5".
    const LPCWSTR pszSign = lValue < 0 ? u"-" : u"";
    const LONG a = lValue < 0 ? -lValue : lValue;
    if (nScale == 10) {
        wsprintfW(pszOut, u"%s%d.%d", pszSign, a / 10, a % 10);
    } else if (nScale == 100) {
        wsprintfW(pszOut, u"%s%d.%02d", pszSign, a / 100, a % 100);
    } else {
        wsprintfW(pszOut, u"%s%d", pszSign, a);
    }
}

LONG ParseLayoutEdit(PAGECONTEXT* pCtx, HWND hDlg, BOOL fReformat, int idEdit, int idUpDown) {
    WCHAR sz[64] = {};
    GetDlgItemTextW(hDlg, idEdit, sz, 64);
    // An empty edit counts as 0 but stays empty, and its up-down is not moved, so the user can
    // clear the text and type anew.
    if (sz[0] == 0) {
        return 0;
    }
    const BOOL fZoom = idEdit == IDC_LAYOUT_ZOOM;
    if (fZoom) {
        if (lstrcmpW(sz, u"---") == 0) {
            return 0;
        }
        // A minus in the zoom edit clears the whole text, unlike other unreadable characters,
        // which are cut from where they begin.
        if (sz[0] == u'-') {
            SetDlgItemTextW(hDlg, idEdit, u"");
            return 0;
        }
    }
    const BOOL fInch = IsInch(pCtx);
    int cchFit = 0;
    LONG value = ParseLayoutText(sz, fZoom, fInch, &cchFit);
    if (fReformat) {
        if (!fZoom) {
            const LONG limit = fInch ? kInchLimit : kMmLimit;
            // Clamped in this mode alone; while typing, the value is returned as read.
            value = Clamp(value, -limit, limit);
        }
        WCHAR szOut[64] = {};
        FormatFixedPoint(szOut, value, fZoom ? 1 : DisplayScale(pCtx));
        // Written just when the text differs, as a write sends EN_CHANGE again. Formatted text
        // formats to itself, so this settles.
        if (lstrcmpW(szOut, sz) != 0) {
            SetDlgItemTextW(hDlg, idEdit, szOut);
        }
    } else if (sz[cchFit] != 0) {
        // Cuts the tail and puts the caret at the end: "12.34" in millimetres becomes "12.3" with
        // the caret after the 3.
        sz[cchFit] = 0;
        SetDlgItemTextW(hDlg, idEdit, sz);
        SendDlgItemMessageW(hDlg, idEdit, EM_SETSEL, cchFit, cchFit);
    }
    // Keeps the up-down at the typed value, so that its next step starts from there.
    if (!fZoom && idUpDown != 0) {
        SendDlgItemMessageW(hDlg, idUpDown, UDM_SETPOS32, 0, value);
    }
    return value;
}

void ShowLayoutValues(PAGECONTEXT* pCtx, HWND hDlg, BOOL fRewriteAll) {
    const LAYOUTSTATE* pState = LayoutStateOf(pCtx);
    const DRVEXTRA& ext = Scratch(pCtx)->ext;
    const BOOL fInch = IsInch(pCtx);
    const BOOL fNup = (pState->dwFlags & LAYOUT_NUPMODE) != 0;
    // A single-sided layout leaves the back edits untouched.
    const int cSides = (pState->dwFlags & LAYOUT_TWOSIDED) ? 2 : 1;
    const double printW = LayoutSourcePrintableWidth(pState);
    const double printH = LayoutSourcePrintableHeight(pState);
    for (int side = 0; side < cSides; ++side) {
        const int k = 2 * side;
        const LONG top = LayoutToDisplay(pCtx, LayoutOffset(pCtx, k));
        const LONG left = LayoutToDisplay(pCtx, LayoutOffset(pCtx, k + 1));
        ShowValue(pCtx, hDlg, kOffsetEdits[k].idEdit, top, fRewriteAll);
        SendDlgItemMessageW(hDlg, kOffsetEdits[k].idUpDown, UDM_SETPOS32, 0, top);
        ShowValue(pCtx, hDlg, kOffsetEdits[k + 1].idEdit, left, fRewriteAll);
        SendDlgItemMessageW(hDlg, kOffsetEdits[k + 1].idUpDown, UDM_SETPOS32, 0, left);
        LONG bottom = 0, right = 0;
        if (fNup) {
            // In n-up mode offset and gap share a fixed 20 mm, which is 200 tenths or, at 78.7
            // hundredths of an inch, 79. A top of 50 then shows a bottom of 150.
            const LONG span = fInch ? 79 : 200;
            bottom = span - top;
            right = span - left;
        } else {
            // What remains of the sheet after the offset and the zoomed image: height 2970, offset
            // 50 and printable height 2870 at 50 percent leave 2970 - 50 - 1435 = 1485. It starts
            // from the stored offset, not the shown one, so rounding to inches does not add up. An
            // image reaching past the edge gives a negative gap.
            const double gapBottom = pState->lSheetHeight - LayoutOffset(pCtx, k) - ext.wZoom * printH * 0.01;
            const double gapRight = pState->lSheetWidth - LayoutOffset(pCtx, k + 1) - ext.wZoom * printW * 0.01;
            bottom = RoundHalfAwayFromZero(fInch ? gapBottom * kInchPerTenthMm : gapBottom);
            right = RoundHalfAwayFromZero(fInch ? gapRight * kInchPerTenthMm : gapRight);
        }
        ShowValue(pCtx, hDlg, kGapEdits[k], bottom, fRewriteAll);
        ShowValue(pCtx, hDlg, kGapEdits[k + 1], right, fRewriteAll);
    }
    if (fNup) {
        WCHAR sz[8] = {};
        GetDlgItemTextW(hDlg, IDC_LAYOUT_ZOOM, sz, 8);
        // Dashes already there are not written again, which spares an EN_CHANGE.
        if (fRewriteAll || lstrcmpW(sz, u"---") != 0) {
            SetDlgItemTextW(hDlg, IDC_LAYOUT_ZOOM, u"---");
        }
    } else {
        ShowValue(pCtx, hDlg, IDC_LAYOUT_ZOOM, ext.wZoom, fRewriteAll);
        SendDlgItemMessageW(hDlg, IDC_LAYOUT_ZOOM_UD, UDM_SETPOS32, 0, ext.wZoom);
    }
}

void ClampZoom(PAGECONTEXT* pCtx) {
    WORD& wZoom = Scratch(pCtx)->ext.wZoom;
    if (wZoom < kZoomMin) {
        wZoom = kZoomMin;
    } else if (wZoom > kZoomMax) {
        wZoom = kZoomMax;
    }
}

BOOL IsImageOnPrintableArea(PAGECONTEXT* pCtx) {
    const LAYOUTSTATE* pState = LayoutStateOf(pCtx);
    const WORD wZoom = Scratch(pCtx)->ext.wZoom;
    // The sheet less its margins, in tenths of a millimetre from the top-left corner, like the
    // offsets.
    const RECT rcPrintable = {pState->alSheetMargins[MARGIN_LEFT], pState->alSheetMargins[MARGIN_TOP],
                              pState->lSheetWidth - pState->alSheetMargins[MARGIN_RIGHT],
                              pState->lSheetHeight - pState->alSheetMargins[MARGIN_BOTTOM]};
    const LONG width = RoundHalfAwayFromZero(LayoutSourcePrintableWidth(pState) * wZoom / 100.0);
    const LONG height = RoundHalfAwayFromZero(LayoutSourcePrintableHeight(pState) * wZoom / 100.0);
    const int cSides = (pState->dwFlags & LAYOUT_TWOSIDED) ? 2 : 1;
    for (int side = 0; side < cSides; ++side) {
        const LONG top = LayoutOffset(pCtx, 2 * side);
        const LONG left = LayoutOffset(pCtx, 2 * side + 1);
        const RECT rcImage = {left, top, left + width, top + height};
        RECT rcBoth;
        // One side with any overlap is enough. IntersectRect reports none for rectangles that
        // merely touch or for an empty image.
        if (IntersectRect(&rcBoth, &rcImage, &rcPrintable)) {
            return TRUE;
        }
    }
    return FALSE;
}

INT_PTR CALLBACK LayoutDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_INITDIALOG) {
        PAGECONTEXT* pCtx = reinterpret_cast<PAGECONTEXT*>(lParam);
        // Without a context nothing can be shown, so the dialog ends as if cancelled.
        if (pCtx == nullptr) {
            EndDialog(hDlg, 0);
            return TRUE;
        }
        OnInitDialog(pCtx, hDlg);
        return TRUE;
    }
    PAGECONTEXT* pCtx = PageContextOf(hDlg);
    // Some messages, such as WM_SETFONT, arrive before WM_INITDIALOG has stored the context; they
    // get the default handling.
    if (pCtx == nullptr) {
        return FALSE;
    }
    switch (uMsg) {
    case WM_COMMAND:
        if (LOWORD(wParam) == HELP_MENU_COMMAND) {
            return HandlePageHelp(hDlg, uMsg, wParam, lParam, kLayoutHelp);
        }
        return OnCommand(pCtx, hDlg, LOWORD(wParam), HIWORD(wParam));
    case WM_VSCROLL:
        // SB_ENDSCROLL follows when the button is released and would repeat the work of the last
        // step. A zero lParam means no up-down sent the message.
        if (lParam != 0 && LOWORD(wParam) != SB_ENDSCROLL) {
            OnUpDown(pCtx, hDlg, reinterpret_cast<HWND>(lParam));
        }
        return TRUE;
    case WM_HELP:
    case WM_CONTEXTMENU: return HandlePageHelp(hDlg, uMsg, wParam, lParam, kLayoutHelp);
    case WM_MEASUREITEM: {
        MEASUREITEMSTRUCT* pMeasure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        RECT rc = {};
        GetClientRect(GetDlgItem(hDlg, static_cast<int>(wParam)), &rc);
        pMeasure->itemWidth = static_cast<UINT>(rc.right);
        pMeasure->itemHeight = static_cast<UINT>(rc.bottom);
        return TRUE;
    }
    case WM_DRAWITEM: return TRUE;
    case WM_CLOSE: EndDialog(hDlg, 0); return TRUE;
    }
    return FALSE;
}
