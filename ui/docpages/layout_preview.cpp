// The layout dialog's preview: the papers and margins it shows, their
// geometry in preview pixels, the drawing (a kept background of sheets,
// printable areas and punch holes, frames drawn off screen at each paint),
// and dragging and resizing the image frames with the mouse, turned back
// into the offsets and the zoom of the scratch copy.
#include <windows.h>

#include <cmath>

#include "layout_dialog.h"
#include "model_data.h"
#include "paper_lists.h"

namespace {

// COLORREF keeps red in the lowest byte, so the front is teal on pale cyan and the back olive on
// pale yellow. Paint joins the two layers with AND, which leaves pale green (0xC0FFC0) where the
// fills overlap; light fills keep that overlap readable.
constexpr COLORREF kFrontPen = 0x808000;
constexpr COLORREF kFrontBrush = 0xFFFFC0;
constexpr COLORREF kBackPen = 0x008080;
constexpr COLORREF kBackBrush = 0xC0FFFF;
constexpr COLORREF kBlack = 0x000000;
constexpr LONG kDefaultMargin = 50;  // 0.1 mm, for a paper the model's tables lack
// In 0.1 mm, so 10 mm. It serves both as the source margin in N-up mode and as the offset the
// frames snap to there, and the two uses have to agree.
constexpr LONG kNupMargin = 100;
constexpr LONG kPixelLimit = 1 << 20;  // preview coordinates never go beyond this

// IsNamed compares whole names, so these must match the model's paper names character for
// character, spaces included. DrawBindingHoles uses this list to move the holes; the cell lines
// use the separate list below.
const char16_t* const kRotatedOutputPapers[] = {u"A3 横",       u"A4 横",         u"A5 横",
                                                u"B4 (JIS) 横", u"B5 (JIS) 横",   u"Letter 横",
                                                u"はがき 横",   u"往復はがき 横", u"封筒 洋形 4 号 横"};
// The rotated papers that draw their page cells the other way (B5 turned
// keeps the ordinary rule).
const char16_t* const kRotatedCellPapers[] = {u"A3 横",     u"A4 横",     u"A5 横",         u"B4 (JIS) 横",
                                              u"Letter 横", u"はがき 横", u"往復はがき 横", u"封筒 洋形 4 号 横"};
const char16_t kReturnPostcard[] = u"往復はがき";

template <size_t N>
BOOL IsNamed(LPCWSTR psz, const char16_t* const (&list)[N]) {
    for (const char16_t* p : list) {
        if (lstrcmpW(psz, p) == 0) {
            return TRUE;
        }
    }
    return FALSE;
}

// The pointer is writable although the context is const: code that goes through it changes the
// scratch copy itself.
DRVDEVMODE* Scratch(const PAGECONTEXT* pCtx) { return &pCtx->pSheet->dmScratch; }

// Without a model the version is 0, so the tests for version 4 and up fail and the rules for older
// models apply.
DWORD ModelVersion(const PAGECONTEXT* pCtx) {
    return pCtx->pSheet->pModel != nullptr ? pCtx->pSheet->pModel->hdr.dwVersion : 0;
}

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2. The clamp comes before the cast,
// so a huge offset or zoom can't overflow a LONG. Offsets in 0.1 mm are rounded with
// RoundHalfAwayFromZero instead.
LONG Round(double x) {
    const double r = std::floor(x + 0.5);
    return r > kPixelLimit ? kPixelLimit : r < -kPixelLimit ? -kPixelLimit : static_cast<LONG>(r);
}

// Any part of a tenth counts as a whole one: 4200 gives 42 and 4201 gives 43.
LONG CeilTenths(DWORD microns) { return static_cast<LONG>((microns + 99) / 100); }

// The paper-list entry of a form number; -1 when the list lacks it.
int FindListedPaper(const SHEETSTATE* pSheet, WORD wForm) {
    // The first match wins. The position found is also the index into pPaperSizes and
    // pszPaperNames, so those arrays must stay in step with pwFormPositions.
    for (DWORD i = 0; i < pSheet->cPapers; ++i) {
        if (pSheet->pwFormPositions != nullptr && pSheet->pwFormPositions[i] == wForm) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// A size that is not positive becomes the model's default paper, else A4,
// so the preview never divides by it.
void EnsurePaperSize(const PAGECONTEXT* pCtx, LONG* pWidth, LONG* pHeight) {
    // One bad side replaces both, so a paper never mixes its own width with another paper's
    // length.
    if (*pWidth > 0 && *pHeight > 0) {
        return;
    }
    const MODELFORM* pForm = GetModelDefaultForm(pCtx->pSheet->pModel);
    // The model's forms are in microns. At least 100 is asked for because the division below would
    // turn a smaller value into 0, the very size this function has to prevent.
    if (pForm != nullptr && pForm->dwWidth >= 100 && pForm->dwLength >= 100) {
        *pWidth = static_cast<LONG>(pForm->dwWidth / 100);
        *pHeight = static_cast<LONG>(pForm->dwLength / 100);
    } else {
        *pWidth = 2100;
        *pHeight = 2970;
    }
}

MODELTABLE FormTable(BOOL fLandscape, BOOL fCompatible) {
    // The table depends on two independent choices, the turn of the paper and the compatible
    // margins option, which gives four tables.
    if (fCompatible) {
        return fLandscape ? MT_FORMLANDCOMPATIBLE : MT_FORMPORTCOMPATIBLE;
    }
    return fLandscape ? MT_FORMLAND : MT_FORMPORT;
}

// Printable margins (left, top, right, bottom) of a named paper from the
// model's table; FALSE when the table has no row of that name.
BOOL ModelMargins(const PAGECONTEXT* pCtx, BOOL fLandscape, LPCWSTR pszName, LONG width, LONG length, LONG* pMargins) {
    // On FALSE pMargins is left untouched, so the caller has to fill it. Width and length are
    // expected unturned, since the swap for landscape is done here.
    const BOOL fCompatible = (Scratch(pCtx)->ext.dwOptions & DXO_COMPATMARGIN) != 0;
    const MODELFORM* pRow = FindModelForm(pCtx->pSheet->pModel, FormTable(fLandscape, fCompatible), pszName);
    if (pRow == nullptr) {
        return FALSE;
    }
    // The landscape tables measure along the turned paper, so the sides are swapped before the
    // right and bottom values are taken from them.
    if (fLandscape) {
        const LONG t = width;
        width = length;
        length = t;
    }
    pMargins[MARGIN_LEFT] = CeilTenths(pRow->dwLeft);
    pMargins[MARGIN_TOP] = CeilTenths(pRow->dwTop);
    // The row holds the position of the right edge, not a margin, so the margin is what remains of
    // the width. With a width of 2100 and an edge at 205800 microns it is 2100 - 2058 = 42. The
    // bottom works the same way.
    pMargins[MARGIN_RIGHT] = width - CeilTenths(pRow->dwRight);
    pMargins[MARGIN_BOTTOM] = length - CeilTenths(pRow->dwBottom);
    return TRUE;
}

// The order matters: sizes and names first, then margins from the unturned sizes, then the turn of
// both papers, and last the N-up override, which copies the sheet as it finally lies.
void ComputePapers(PAGECONTEXT* pCtx) {
    LAYOUTSTATE* pState = LayoutStateOf(pCtx);
    const SHEETSTATE* pSheet = pCtx->pSheet;
    const DRVDEVMODE* pdm = &pSheet->dmScratch;
    const DRVEXTRA& ext = pdm->ext;

    // The document's paper; the devmode's own size when the list lacks its form.
    const int iSource = FindListedPaper(pSheet, static_cast<WORD>(pdm->dm.dmPaperSize));
    // The list's size takes precedence over the devmode's fields when the form is listed.
    if (iSource >= 0) {
        pState->lSourceWidth = pSheet->pPaperSizes[iSource].lWidth;
        pState->lSourceHeight = pSheet->pPaperSizes[iSource].lLength;
    } else {
        pState->lSourceWidth = pdm->dm.dmPaperWidth;
        pState->lSourceHeight = pdm->dm.dmPaperLength;
    }
    EnsurePaperSize(pCtx, &pState->lSourceWidth, &pState->lSourceHeight);

    // The sheet: the output paper, else the document's paper.
    const WORD wSheetForm = ext.wOutPaperIndex != 0 ? ext.wOutPaperIndex : static_cast<WORD>(pdm->dm.dmPaperSize);
    const int iSheet = FindListedPaper(pSheet, wSheetForm);
    // The name is kept along with the size because DrawBindingHoles later decides by szSheetName
    // whether the holes turn.
    if (iSheet >= 0) {
        pState->lSheetWidth = pSheet->pPaperSizes[iSheet].lWidth;
        pState->lSheetHeight = pSheet->pPaperSizes[iSheet].lLength;
        lstrcpynW(pState->szSheetName, pSheet->pszPaperNames[iSheet], 64);
    } else if (ext.wOutPaperIndex != 0) {
        pState->lSheetWidth = ext.wOutPaperWidth;
        pState->lSheetHeight = ext.wOutPaperLength;
        lstrcpynW(pState->szSheetName, ext.szOutPaperName, 32);
    } else {
        pState->lSheetWidth = pState->lSourceWidth;
        pState->lSheetHeight = pState->lSourceHeight;
        // The count is the size of dmFormName, so the copy ends inside that array even if the name
        // fills it without a terminator.
        lstrcpynW(pState->szSheetName, pdm->dm.dmFormName, CCHFORMNAME);
    }
    EnsurePaperSize(pCtx, &pState->lSheetWidth, &pState->lSheetHeight);

    const BOOL fLandscape = pdm->dm.dmOrientation == DMORIENT_LANDSCAPE;
    const BOOL fNup268 = IsNupOfTwoSixEight(ext.wNup);
    // These are the sizes that the right and bottom margins are taken from. The devmode's own
    // values come first, and each falls back on its own to the source size found above.
    LONG width = pdm->dm.dmPaperWidth > 0 ? pdm->dm.dmPaperWidth : pState->lSourceWidth;
    LONG length = pdm->dm.dmPaperLength > 0 ? pdm->dm.dmPaperLength : pState->lSourceHeight;
    if (!ModelMargins(pCtx, fLandscape, pdm->dm.dmFormName, width, length, pState->alSourceMargins)) {
        for (LONG& m : pState->alSourceMargins) {
            m = kDefaultMargin;
        }
    }
    // With 2, 6 or 8 pages the sheet lies across the pages, so the sheet uses the other
    // orientation's table: portrait with 2 pages looks in the landscape one. A sheet without a row
    // takes over the source margins computed just before.
    if (!ModelMargins(pCtx, fLandscape != fNup268, ext.szOutPaperName, ext.wOutPaperWidth, ext.wOutPaperLength,
                      pState->alSheetMargins)) {
        for (int k = 0; k < 4; ++k) {
            pState->alSheetMargins[k] = pState->alSourceMargins[k];
        }
    }
    // Exactly one of landscape and 2, 6 or 8 pages turns the papers; both together cancel out. A4
    // in portrait with 2 pages becomes 2970 by 2100. Margins are not swapped here, because
    // ModelMargins already returned them for the turned paper.
    if ((!fLandscape && fNup268) || (fLandscape && !fNup268)) {
        LONG t = pState->lSourceWidth;
        pState->lSourceWidth = pState->lSourceHeight;
        pState->lSourceHeight = t;
        t = pState->lSheetWidth;
        pState->lSheetWidth = pState->lSheetHeight;
        pState->lSheetHeight = t;
    }
    // In N-up mode the frame stands for the whole block of pages, so the source becomes the sheet
    // less 10 mm on each side: a width of 2100 leaves 1900. This must follow the turn above, or
    // the block would lie the wrong way round.
    if (pState->dwFlags & LAYOUT_NUPMODE) {
        pState->lSourceWidth = pState->lSheetWidth;
        pState->lSourceHeight = pState->lSheetHeight;
        for (LONG& m : pState->alSourceMargins) {
            m = kNupMargin;
        }
    }
}

// The preview's geometry in numbers: centres, scale and the sheet's sides.
struct PREVIEWMETRICS {
    double cx[2];  // front, back
    double cy;
    // W and H are the sheet's sides in 0.1 mm, L is the longer of them and S the pixels it takes
    // up. S / L therefore turns 0.1 mm into pixels, and L / S turns pixels back.
    double W, H, L, S;
};

PREVIEWMETRICS Metrics(const LAYOUTSTATE* pState, LONG cxClient, LONG cyClient) {
    PREVIEWMETRICS m = {};
    if (pState->dwFlags & LAYOUT_TWOSIDED) {
        // Each sheet is centred on its half of the preview, then pulled towards the middle by 5%
        // of the height. A client area of 400 by 200 gives 110 and 290; at a scale of 140, two
        // wide sheets then cover 40 to 180 and 220 to 360.
        m.cx[0] = Round(cxClient / 4.0 + cyClient * 0.05);
        m.cx[1] = Round(3.0 * cxClient / 4.0 - cyClient * 0.05);
    } else {
        m.cx[0] = m.cx[1] = Round(cxClient / 2.0);
    }
    m.cy = Round(cyClient / 2.0);
    m.W = pState->lSheetWidth;
    m.H = pState->lSheetHeight;
    m.L = m.W < m.H ? m.H : m.W;
    m.S = pState->wScale;
    return m;
}

// FALSE means there is nothing to measure: no window, no client rectangle or a sheet without size.
// Callers must stop then, as they divide by L.
BOOL PreviewMetrics(PAGECONTEXT* pCtx, HWND hPreview, PREVIEWMETRICS* pm) {
    RECT rc = {};
    if (hPreview == nullptr || !GetClientRect(hPreview, &rc)) {
        return FALSE;
    }
    *pm = Metrics(LayoutStateOf(pCtx), rc.right, rc.bottom);
    return pm->L > 0;
}

// Scratch offsets are stored top before left, front before back: index 0 is the front top, 1 the
// front left, 2 the back top and 3 the back left. Both sides share one zoom, so their frames have
// the same size apart from rounding.
void ComputeFrames(PAGECONTEXT* pCtx, const PREVIEWMETRICS& m) {
    LAYOUTSTATE* pState = LayoutStateOf(pCtx);
    const double zoom = Scratch(pCtx)->ext.wZoom;
    const double k = m.S / (2 * m.L);
    const int cSides = (pState->dwFlags & LAYOUT_TWOSIDED) ? 2 : 1;
    for (int side = 0; side < cSides; ++side) {
        LAYOUTSIDE& s = side == 0 ? pState->front : pState->back;
        // This is the sheet's left edge plus the offset, written from the centre. With W 2100, L
        // 2970, S 297, a centre at 200 and an offset of 100, k is 0.05 and left is 200 - 1900 *
        // 0.05 = 105, ten pixels inside the edge at 95. OffsetsFromFrame reverses this formula, so
        // the two must change together.
        const double left = m.cx[side] - (m.W - 2.0 * LayoutOffset(pCtx, 2 * side + 1)) * k;
        const double top = m.cy - (m.H - 2.0 * LayoutOffset(pCtx, 2 * side)) * k;
        s.rcFrame.left = Round(left);
        s.rcFrame.top = Round(top);
        // The width is added to the unrounded left edge, so rounding errors do not add up. At zoom
        // 100, a printable width of 1900 adds 190 pixels to the 105 above, giving 295.
        s.rcFrame.right = Round(left + zoom * LayoutSourcePrintableWidth(pState) * m.S / (100 * m.L));
        s.rcFrame.bottom = Round(top + zoom * LayoutSourcePrintableHeight(pState) * m.S / (100 * m.L));
    }
    // Clearing the back empties its frame and handles, so leftovers of a two-sided layout can't be
    // hit or drawn.
    if (cSides == 1) {
        pState->back = LAYOUTSIDE{};
    }
}

void ComputeSheets(PAGECONTEXT* pCtx, const PREVIEWMETRICS& m) {
    LAYOUTSTATE* pState = LayoutStateOf(pCtx);
    const double k = m.S / (2 * m.L);
    const LONG* mg = pState->alSheetMargins;
    const int cSides = (pState->dwFlags & LAYOUT_TWOSIDED) ? 2 : 1;
    for (int side = 0; side < cSides; ++side) {
        LAYOUTSIDE& s = side == 0 ? pState->front : pState->back;
        const double cx = m.cx[side];
        // The longer side is given exactly S pixels from its rounded start, and just the shorter
        // one is scaled. A square sheet takes the second branch, where both sides come to S.
        if (m.W < m.H) {
            s.rcSheet.top = Round(m.cy - m.S / 2);
            s.rcSheet.bottom = s.rcSheet.top + static_cast<LONG>(m.S);
            s.rcSheet.left = Round(cx - m.W * k);
            s.rcSheet.right = Round(cx + m.W * k);
        } else {
            s.rcSheet.left = Round(cx - m.S / 2);
            s.rcSheet.right = s.rcSheet.left + static_cast<LONG>(m.S);
            s.rcSheet.top = Round(m.cy - m.H * k);
            s.rcSheet.bottom = Round(m.cy + m.H * k);
        }
        // This is the formula ComputeFrames uses, with the margin in place of the offset. A frame
        // whose offset equals the sheet's margin therefore starts on the same pixel as the
        // printable area.
        s.rcPrintable.left = Round(cx - (m.W - 2.0 * mg[MARGIN_LEFT]) * k);
        s.rcPrintable.right = Round(cx + (m.W - 2.0 * mg[MARGIN_RIGHT]) * k);
        s.rcPrintable.top = Round(m.cy - (m.H - 2.0 * mg[MARGIN_TOP]) * k);
        s.rcPrintable.bottom = Round(m.cy + (m.H - 2.0 * mg[MARGIN_BOTTOM]) * k);
    }
}

// PtInRect leaves out the right and bottom edges, so a handle catches ten pixels each way, from 5
// before the corner to 4 after it.
RECT HandleAt(LONG x, LONG y) { return RECT{x - 5, y - 5, x + 5, y + 5}; }

// In the corner numbers bit 0 means right and bit 1 means bottom. HandleFlag shifts by the same
// number, so the enum, arcHandles and the hit flags share one order.
POINT Corner(const RECT& rc, int corner) {
    return POINT{(corner == LAYOUT_TL || corner == LAYOUT_BL) ? rc.left : rc.right,
                 (corner == LAYOUT_TL || corner == LAYOUT_TR) ? rc.top : rc.bottom};
}

// The hit flag of a frame's corner handle and the frame flag of a side.
DWORD HandleFlag(int side, int corner) { return (side == 0 ? LAYOUT_HITFRONT_TL : LAYOUT_HITBACK_TL) << corner; }

DWORD FrameFlag(int side) { return side == 0 ? LAYOUT_HITFRONT : LAYOUT_HITBACK; }

// What the hit flags name: the side (-1 none) and the corner (-1 the frame).
void HitOf(DWORD dwFlags, int* pSide, int* pCorner) {
    *pSide = -1;
    *pCorner = -1;
    for (int side = 0; side < 2; ++side) {
        if (dwFlags & FrameFlag(side)) {
            *pSide = side;
        }
        // HitTest sets either a frame flag or a handle flag, not both, so a handle flag has to
        // name its side here as well.
        for (int corner = 0; corner < 4; ++corner) {
            if (dwFlags & HandleFlag(side, corner)) {
                *pSide = side;
                *pCorner = corner;
            }
        }
    }
}

LAYOUTSIDE& SideOf(LAYOUTSTATE* pState, int side) { return side == 0 ? pState->front : pState->back; }

// Runs on mouse moves without a drag and leaves its result in dwFlags. OnPress and OnDrag rely on
// that result and do not test again, so the flags must stay unchanged while the button is down.
void HitTest(PAGECONTEXT* pCtx, POINT pt) {
    LAYOUTSTATE* pState = LayoutStateOf(pCtx);
    pState->dwFlags &= ~LAYOUT_HITMASK;
    const BOOL fTwoSided = (pState->dwFlags & LAYOUT_TWOSIDED) != 0;
    // In N-up mode, or without frame zoom, the frames can be moved but not resized, so their
    // corners behave like the rest of the frame.
    const BOOL fHandles = (pState->dwFlags & LAYOUT_FRAMEZOOM) && !(pState->dwFlags & LAYOUT_NUPMODE);
    // The side pressed last is tested first, so where the frames overlap the user keeps hold of
    // the one in use.
    const int order[2] = {(pState->dwFlags & LAYOUT_BACKACTIVE) ? 1 : 0, (pState->dwFlags & LAYOUT_BACKACTIVE) ? 0 : 1};
    LPCWSTR cursor = IDC_ARROW;
    for (int side : order) {
        if (side == 1 && !fTwoSided) {
            continue;
        }
        LAYOUTSIDE& s = SideOf(pState, side);
        if (fHandles) {
            // The bottom right comes first because the handles of a very small frame lie on top of
            // each other. The one that wins can then still pull the frame larger to the right and
            // down.
            static const int kCorners[4] = {LAYOUT_BR, LAYOUT_BL, LAYOUT_TR, LAYOUT_TL};
            for (int corner : kCorners) {
                if (PtInRect(&s.arcHandles[corner], pt)) {
                    pState->dwFlags |= HandleFlag(side, corner);
                    cursor = (corner == LAYOUT_TL || corner == LAYOUT_BR) ? IDC_SIZENWSE : IDC_SIZENESW;
                    break;
                }
            }
            // The break above leaves only the corner loop. The hit bits were cleared on entry, so
            // any bit set now is a handle just found, and it takes precedence over the frame below
            // it and over the other side.
            if (pState->dwFlags & LAYOUT_HITMASK) {
                break;
            }
        }
        if (PtInRect(&s.rcFrame, pt)) {
            pState->dwFlags |= FrameFlag(side);
            cursor = IDC_SIZEALL;
            break;
        }
    }
    // The cursor has to be set here, as the window procedure answers WM_SETCURSOR without setting
    // one.
    SetCursor(LoadCursorW(nullptr, cursor));
}

// The side's offsets from its frame; snapped to the sheet's printable
// margins when the frame stands on its snap point.
BOOL OffsetsFromFrame(PAGECONTEXT* pCtx, const PREVIEWMETRICS& m, int side, BOOL fTop, BOOL fLeft, BOOL fSnap) {
    LAYOUTSTATE* pState = LayoutStateOf(pCtx);
    const RECT& rc = SideOf(pState, side).rcFrame;
    const POINT snap = side == 0 ? pState->ptSnapFront : pState->ptSnapBack;
    const BOOL fNup = (pState->dwFlags & LAYOUT_NUPMODE) != 0;
    BOOL fSnapped = FALSE;
    if (fTop) {
        // One pixel stands for several tenths, so a margin would not survive the way back. At ten
        // tenths a pixel, with W 2100 and the centre at 200, a margin of 42 puts the frame at
        // pixel 99, which converts back to 40. On the snap point the exact margin is stored
        // instead.
        if (fSnap && rc.top == snap.y) {
            SetLayoutOffset(pCtx, 2 * side, fNup ? kNupMargin : pState->alSheetMargins[MARGIN_TOP]);
            fSnapped = TRUE;
        } else {
            // The reverse of ComputeFrames. For the left edge, a frame at 105 with the centre at
            // 200, W 2100 and ten tenths a pixel gives (2100 - 2 * 95 * 10) / 2 = 100.
            SetLayoutOffset(pCtx, 2 * side, RoundHalfAwayFromZero((m.H - 2.0 * (m.cy - rc.top) * m.L / m.S) / 2));
        }
    }
    if (fLeft) {
        if (fSnap && rc.left == snap.x) {
            SetLayoutOffset(pCtx, 2 * side + 1, fNup ? kNupMargin : pState->alSheetMargins[MARGIN_LEFT]);
            fSnapped = TRUE;
        } else {
            SetLayoutOffset(pCtx, 2 * side + 1,
                            RoundHalfAwayFromZero((m.W - 2.0 * (m.cx[side] - rc.left) * m.L / m.S) / 2));
        }
    }
    return fSnapped;
}

// After a corner drag the zoom comes from the frame and the offsets from the
// gaps shown beside the fixed corner, so that corner stays where it was.
void OffsetsAfterResize(PAGECONTEXT* pCtx, HWND hDlg, int corner) {
    LAYOUTSTATE* pState = LayoutStateOf(pCtx);
    const DRVDEVMODE* pdm = Scratch(pCtx);
    // The zoom must be updated first, because the offsets below subtract the image's size at the
    // new zoom.
    ZoomFromFrame(pCtx);
    // The gap edits show 0.01 inch or 0.1 mm, and 0.01 inch is 2.54 tenths of a millimetre.
    const double factor = (pdm->ext.dwFeatures & DXF_INCHUNITS) ? 2.54 : 1.0;
    const double zoom = pdm->ext.wZoom;
    static const int kBottomGaps[2] = {IDC_LAYOUT_FRONT_BOTTOM, IDC_LAYOUT_BACK_BOTTOM};
    static const int kRightGaps[2] = {IDC_LAYOUT_FRONT_RIGHT, IDC_LAYOUT_BACK_RIGHT};
    const int cSides = (pState->dwFlags & LAYOUT_TWOSIDED) ? 2 : 1;
    for (int side = 0; side < cSides; ++side) {
        // A top corner moves the top edge, so the bottom gap has to hold. The edit still shows the
        // gap from before this step, as OnDrag refreshes the values afterwards. With a sheet of
        // 2970, a gap of 100 and an image of 2700 at 50%, the top offset becomes 2970 - 100 - 1350
        // = 1520.
        if (corner == LAYOUT_TL || corner == LAYOUT_TR) {
            const LONG gap = ParseLayoutEdit(pCtx, hDlg, FALSE, kBottomGaps[side], 0);
            SetLayoutOffset(pCtx, 2 * side,
                            RoundHalfAwayFromZero(pState->lSheetHeight - gap * factor -
                                                  LayoutSourcePrintableHeight(pState) * zoom / 100));
        }
        if (corner == LAYOUT_TL || corner == LAYOUT_BL) {
            const LONG gap = ParseLayoutEdit(pCtx, hDlg, FALSE, kRightGaps[side], 0);
            SetLayoutOffset(pCtx, 2 * side + 1,
                            RoundHalfAwayFromZero(pState->lSheetWidth - gap * factor -
                                                  LayoutSourcePrintableWidth(pState) * zoom / 100));
        }
    }
}

// Moves one corner of a frame to follow the pointer along the axis that
// moved more, the other edge kept to the image's aspect ratio and the
// opposite corner fixed. Answers the corner's new place (client pixels).
POINT ResizeFrame(LAYOUTSTATE* pState, RECT* prc, int corner, POINT ptPointer, POINT ptGrab) {
    // Height over width of the printable source, which is the shape the frame must keep. Margins
    // that use up the whole width would make the divisor 0 or negative, so a square is assumed
    // then.
    const double aspect =
        LayoutSourcePrintableWidth(pState) > 0
            ? static_cast<double>(LayoutSourcePrintableHeight(pState)) / LayoutSourcePrintableWidth(pState)
            : 1.0;
    const BOOL fLeftCorner = corner == LAYOUT_TL || corner == LAYOUT_BL;
    const BOOL fTopCorner = corner == LAYOUT_TL || corner == LAYOUT_TR;
    // XOR with 3 flips both the right and the bottom bit, which gives the opposite corner: 0 pairs
    // with 3 and 1 with 2.
    const POINT fixed = Corner(*prc, corner ^ 3);
    const LONG dx = ptPointer.x - ptGrab.x, dy = ptPointer.y - ptGrab.y;
    LONG width = 0, height = 0;
    // The axis that moved further leads, and on a tie the width does. A pointer dragged past the
    // fixed corner gives a negative size, which the minimum below catches, so the frame can't turn
    // inside out.
    if ((dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy)) {
        width = fLeftCorner ? fixed.x - ptPointer.x : ptPointer.x - fixed.x;
        height = Round(width * aspect);
    } else {
        height = fTopCorner ? fixed.y - ptPointer.y : ptPointer.y - fixed.y;
        width = Round(height / aspect);
    }
    // The smallest frame: about a hundredth of the sheet, in its proportions.
    const LAYOUTSIDE& s = pState->front;
    // The front sheet serves for either side, since both sheets have the same size. The shorter
    // side gets a hundredth of its length rounded up, the other follows in whole pixels: a sheet
    // of 140 by 198 gives sx 2 and sy 198 * 2 / 140 = 2.
    const LONG sheetW = s.rcSheet.right - s.rcSheet.left, sheetH = s.rcSheet.bottom - s.rcSheet.top;
    LONG sx = 1, sy = 1;
    if (sheetW > 0 && sheetH > 0) {
        if (sheetW < sheetH) {
            sx = (sheetW + 99) / 100;
            sy = sheetH * sx / sheetW;
        } else {
            sy = (sheetH + 99) / 100;
            sx = sheetW * sy / sheetH;
        }
    }
    // If either side is too small both are replaced, so the smallest frame takes the sheet's
    // proportions rather than the image's.
    if (width < sx || height < sy) {
        width = sx;
        height = sy;
    }
    const POINT moved = {fLeftCorner ? fixed.x - width : fixed.x + width,
                         fTopCorner ? fixed.y - height : fixed.y + height};
    prc->left = fLeftCorner ? moved.x : fixed.x;
    prc->right = fLeftCorner ? fixed.x : moved.x;
    prc->top = fTopCorner ? moved.y : fixed.y;
    prc->bottom = fTopCorner ? fixed.y : moved.y;
    return moved;
}

void ScreenToPreview(HWND hWnd, POINT* pt) { ScreenToClient(hWnd, pt); }

void PreviewToScreen(HWND hWnd, POINT* pt) { ClientToScreen(hWnd, pt); }

// Deltas are taken in screen coordinates against ptGrab, which moves on with each step, so every
// message adds only the movement since the last one.
void OnDrag(PAGECONTEXT* pCtx, HWND hWnd, POINT ptClient) {
    LAYOUTSTATE* pState = LayoutStateOf(pCtx);
    HWND hDlg = GetParent(hWnd);
    POINT ptScreen = ptClient;
    PreviewToScreen(hWnd, &ptScreen);
    int side = -1, corner = -1;
    HitOf(pState->dwFlags, &side, &corner);
    // The press hit no frame. The grab point still follows the pointer, because OnRelease puts the
    // cursor back on it and would otherwise make it jump to where the press began.
    if (side < 0) {
        pState->ptGrab = ptScreen;
        return;
    }
    PREVIEWMETRICS m = {};
    if (!PreviewMetrics(pCtx, hWnd, &m)) {
        return;
    }
    const BOOL fTwoSided = (pState->dwFlags & LAYOUT_TWOSIDED) != 0;
    BOOL fSnapped = FALSE;
    if (corner < 0) {
        RECT& rc = SideOf(pState, side).rcFrame;
        OffsetRect(&rc, ptScreen.x - pState->ptGrab.x, ptScreen.y - pState->ptGrab.y);
        pState->ptGrab = ptScreen;
        // The frame is repainted at once from its pixels, before the offsets are worked out, so it
        // follows the pointer directly.
        InvalidateRect(hWnd, nullptr, FALSE);
        UpdateWindow(hWnd);
        fSnapped = OffsetsFromFrame(pCtx, m, side, TRUE, TRUE, TRUE);
    } else {
        const LONG dx = ptScreen.x - pState->ptGrab.x, dy = ptScreen.y - pState->ptGrab.y;
        // Placing the cursor with SetCursorPos can itself bring a mouse move. The pointer then
        // stands on ptGrab, and leaving here keeps that message from starting another resize.
        if (dx == 0 && dy == 0) {
            return;
        }
        // A corner can only grow or shrink the frame along its own diagonal. For the top left, 4
        // right and 3 up would ask for both at once, so the step is refused and the cursor put
        // back. Moves along a single axis pass.
        const BOOL fMainDiagonal = corner == LAYOUT_TL || corner == LAYOUT_BR;
        const BOOL fAgainst =
            fMainDiagonal ? ((dx > 0 && dy < 0) || (dx < 0 && dy > 0)) : ((dx > 0 && dy > 0) || (dx < 0 && dy < 0));
        if (fAgainst) {
            SetCursorPos(pState->ptGrab.x, pState->ptGrab.y);
            return;
        }
        POINT ptGrabClient = pState->ptGrab;
        ScreenToPreview(hWnd, &ptGrabClient);
        POINT moved = ResizeFrame(pState, &SideOf(pState, side).rcFrame, corner, ptClient, ptGrabClient);
        PreviewToScreen(hWnd, &moved);
        // The other frame copies the size of the one just resized, so this has to come after
        // ResizeFrame.
        if (fTwoSided) {
            ResizeOtherFrame(pCtx, moved);
        }
        // The aspect ratio or the minimum size may have put the corner away from the pointer.
        // Taking the real corner as the grab point and moving the cursor there lets the next delta
        // start from the frame as it is.
        pState->ptGrab = moved;
        SetCursorPos(moved.x, moved.y);
        InvalidateRect(hWnd, nullptr, FALSE);
        UpdateWindow(hWnd);
        const BOOL fTop = corner == LAYOUT_TL || corner == LAYOUT_TR;
        const BOOL fLeft = corner == LAYOUT_TL || corner == LAYOUT_BL;
        for (int k = 0; k < (fTwoSided ? 2 : 1); ++k) {
            // Snapping is off while resizing. Only the offsets of edges that moved are taken, so
            // dragging the bottom right changes the zoom and leaves the offsets alone.
            OffsetsFromFrame(pCtx, m, k, fTop, fLeft, FALSE);
        }
        OffsetsAfterResize(pCtx, hDlg, corner);
    }
    // A snap stores an offset other than the one the pixels give, and the flag is handed on as the
    // request to rewrite all values.
    ShowLayoutValues(pCtx, hDlg, fSnapped);
}

// What was pressed comes from the hit flags of the last mouse move. The capture keeps the moves
// coming when the pointer leaves the preview, and OnRelease ends it.
void OnPress(PAGECONTEXT* pCtx, HWND hWnd, POINT ptClient) {
    LAYOUTSTATE* pState = LayoutStateOf(pCtx);
    POINT ptScreen = ptClient;
    PreviewToScreen(hWnd, &ptScreen);
    pState->ptGrab = ptScreen;
    pState->dwFlags |= LAYOUT_DRAGGING;
    SetCapture(hWnd);
    int side = -1, corner = -1;
    HitOf(pState->dwFlags, &side, &corner);
    if (side == 0) {
        pState->dwFlags &= ~LAYOUT_BACKACTIVE;
    } else if (side == 1) {
        pState->dwFlags |= LAYOUT_BACKACTIVE;
    }
    // A handle is ten pixels wide, so the cursor is moved onto the exact corner. Without this the
    // first drag step would start with an offset of up to five pixels.
    if (corner >= 0) {
        POINT pt = Corner(SideOf(pState, side).rcFrame, corner);
        PreviewToScreen(hWnd, &pt);
        pState->ptGrab = pt;
        SetCursorPos(pt.x, pt.y);
    }
}

void OnRelease(PAGECONTEXT* pCtx) {
    LAYOUTSTATE* pState = LayoutStateOf(pCtx);
    // A button release without a press in the preview, such as the one after a double click, must
    // not move the cursor or give up a capture.
    if (!(pState->dwFlags & LAYOUT_DRAGGING)) {
        return;
    }
    pState->dwFlags &= ~LAYOUT_DRAGGING;
    // Moving and resizing change rcFrame only, so the handles are laid around the new corners
    // here, before the next hit test needs them. The dragging flag is already off, so a move
    // caused by SetCursorPos is treated as a plain hit test.
    SetDragHandles(pCtx);
    SetCursorPos(pState->ptGrab.x, pState->ptGrab.y);
    ReleaseCapture();
}

// Rectangle also fills with the brush selected in the DC. The caller selects a hollow one first,
// otherwise the printable area would be painted over the sheet's inside.
void DrawOutline(HDC hdc, HPEN hPen, const RECT& rc) {
    HGDIOBJ hOld = SelectObject(hdc, hPen);
    Rectangle(hdc, rc.left, rc.top, rc.right, rc.bottom);
    SelectObject(hdc, hOld);
}

// The kept layer: sheets, printable areas and punch holes on white.
BOOL MakeBackground(PAGECONTEXT* pCtx, HWND hWnd, HDC hdc, LONG cx, LONG cy) {
    // Built at the first paint and kept until the preview is destroyed. The frames are not part of
    // it, so a drag does not have to draw it again.
    LAYOUTSTATE* pState = LayoutStateOf(pCtx);
    pState->hdcBackground = CreateCompatibleDC(hdc);
    pState->hbmBackground = CreateCompatibleBitmap(hdc, cx, cy);
    pState->hSolidPen = CreatePen(PS_SOLID, 1, kBlack);
    pState->hDotPen = CreatePen(PS_DOT, 1, kBlack);
    if (pState->hdcBackground == nullptr || pState->hbmBackground == nullptr) {
        return FALSE;
    }
    HDC hMem = pState->hdcBackground;
    // The objects that were selected before are kept in the state, because ReleaseBackground has
    // to select them again before it can delete the bitmap and the pens.
    pState->hOldBitmap = SelectObject(hMem, pState->hbmBackground);
    PatBlt(hMem, 0, 0, cx, cy, WHITENESS);
    pState->hOldBrush = SelectObject(hMem, GetStockObject(HOLLOW_BRUSH));
    pState->hOldPen = SelectObject(hMem, pState->hSolidPen);
    const int cSides = (pState->dwFlags & LAYOUT_TWOSIDED) ? 2 : 1;
    for (int side = 0; side < cSides; ++side) {
        const LAYOUTSIDE& s = SideOf(pState, side);
        DrawOutline(hMem, pState->hSolidPen, s.rcSheet);
        DrawOutline(hMem, pState->hDotPen, s.rcPrintable);
    }
    SelectObject(hMem, pState->hSolidPen);
    if (cSides == 2) {
        DrawBindingHoles(pCtx, hWnd, hMem, kBlack);
    }
    return TRUE;
}

// One frame layer: white with the frame filled, and its page cells.
HDC MakeFrameLayer(PAGECONTEXT* pCtx, HDC hdc, LONG cx, LONG cy, const RECT& rcFrame, COLORREF crPen, COLORREF crBrush,
                   HBITMAP* phbm) {
    // On success the caller owns both the DC and the bitmap. The bitmap stays selected, so the DC
    // must be deleted first. On failure whatever was created is freed here and the result is null.
    HDC hMem = CreateCompatibleDC(hdc);
    *phbm = CreateCompatibleBitmap(hdc, cx, cy);
    if (hMem == nullptr || *phbm == nullptr) {
        if (hMem != nullptr) {
            DeleteDC(hMem);
        }
        if (*phbm != nullptr) {
            DeleteObject(*phbm);
        }
        return nullptr;
    }
    SelectObject(hMem, *phbm);
    // White is the neutral value for the AND in Paint: outside its frame a layer lets the others
    // show through unchanged.
    PatBlt(hMem, 0, 0, cx, cy, WHITENESS);
    HPEN hPen = CreatePen(PS_SOLID, 1, crPen);
    HBRUSH hBrush = CreateSolidBrush(crBrush);
    HGDIOBJ hOldPen = SelectObject(hMem, hPen);
    HGDIOBJ hOldBrush = SelectObject(hMem, hBrush);
    Rectangle(hMem, rcFrame.left, rcFrame.top, rcFrame.right, rcFrame.bottom);
    SelectObject(hMem, hOldPen);
    SelectObject(hMem, hOldBrush);
    DeleteObject(hPen);
    DeleteObject(hBrush);
    if (LayoutStateOf(pCtx)->dwFlags & LAYOUT_NUPMODE) {
        DrawNupCellLines(pCtx, hMem, crPen, &rcFrame);
    }
    return hMem;
}

void Paint(PAGECONTEXT* pCtx, HWND hWnd, WNDPROC pfnPrevious) {
    LAYOUTSTATE* pState = LayoutStateOf(pCtx);
    RECT rcUpdate = {};
    // The update rectangle is read before the previous procedure runs, because that procedure's
    // own painting validates the window and would leave it empty.
    GetUpdateRect(hWnd, &rcUpdate, FALSE);
    CallWindowProcW(pfnPrevious, hWnd, WM_PAINT, 0, 0);
    ValidateRect(hWnd, nullptr);
    RECT rcClient = {};
    GetClientRect(hWnd, &rcClient);
    // An empty rectangle would clip away everything, so the whole client area is drawn instead.
    if (IsRectEmpty(&rcUpdate)) {
        rcUpdate = rcClient;
    }
    HDC hdc = GetDC(hWnd);
    if (hdc == nullptr) {
        return;
    }
    IntersectClipRect(hdc, rcUpdate.left, rcUpdate.top, rcUpdate.right, rcUpdate.bottom);
    const LONG cx = rcClient.right, cy = rcClient.bottom;
    if (pState->hdcBackground == nullptr && !MakeBackground(pCtx, hWnd, hdc, cx, cy)) {
        ReleaseDC(hWnd, hdc);
        return;
    }
    HBITMAP hbmFront = nullptr, hbmBack = nullptr;
    // Everything is combined in the front layer and reaches the window in a single copy, which
    // avoids flicker during a drag.
    HDC hFront = MakeFrameLayer(pCtx, hdc, cx, cy, pState->front.rcFrame, kFrontPen, kFrontBrush, &hbmFront);
    if (hFront != nullptr) {
        if (pState->dwFlags & LAYOUT_TWOSIDED) {
            HDC hBack = MakeFrameLayer(pCtx, hdc, cx, cy, pState->back.rcFrame, kBackPen, kBackBrush, &hbmBack);
            if (hBack != nullptr) {
                BitBlt(hFront, 0, 0, cx, cy, hBack, 0, 0, SRCAND);
                DeleteDC(hBack);
                DeleteObject(hbmBack);
            }
        }
        // The background goes in with AND, so its black outlines and holes stay visible through
        // the coloured frames.
        BitBlt(hFront, 0, 0, cx, cy, pState->hdcBackground, 0, 0, SRCAND);
        BitBlt(hdc, 0, 0, cx, cy, hFront, 0, 0, SRCCOPY);
        DeleteDC(hFront);
        DeleteObject(hbmFront);
    }
    ReleaseDC(hWnd, hdc);
}

void ReleaseBackground(LAYOUTSTATE* pState) {
    // GDI does not delete a bitmap or pen properly while a DC has it selected, so the old objects
    // go back first, then the DC is deleted, then the rest.
    if (pState->hdcBackground != nullptr) {
        if (pState->hOldBitmap != nullptr) {
            SelectObject(pState->hdcBackground, pState->hOldBitmap);
        }
        if (pState->hOldPen != nullptr) {
            SelectObject(pState->hdcBackground, pState->hOldPen);
        }
        if (pState->hOldBrush != nullptr) {
            SelectObject(pState->hdcBackground, pState->hOldBrush);
        }
        DeleteDC(pState->hdcBackground);
    }
    if (pState->hbmBackground != nullptr) {
        DeleteObject(pState->hbmBackground);
    }
    if (pState->hSolidPen != nullptr) {
        DeleteObject(pState->hSolidPen);
    }
    if (pState->hDotPen != nullptr) {
        DeleteObject(pState->hDotPen);
    }
    // With the fields cleared a second call does nothing, and a later paint would build the
    // background anew.
    pState->hdcBackground = nullptr;
    pState->hbmBackground = nullptr;
    pState->hSolidPen = pState->hDotPen = nullptr;
    pState->hOldBitmap = pState->hOldPen = pState->hOldBrush = nullptr;
}

// A paper whose cells run the other way: not an ordinary layout paper, the
// return postcard, or a rotated paper of a newer model.
BOOL IsSpecialCellPaper(const PAGECONTEXT* pCtx, WORD wNup) {
    const DRVDEVMODE* pdm = Scratch(pCtx);
    const DWORD dwVersion = ModelVersion(pCtx);
    if (!IsLayoutPaperUi(pdm, pCtx->pSheet->pModel)) {
        return TRUE;
    }
    if (lstrcmpW(pdm->dm.dmFormName, kReturnPostcard) == 0 || lstrcmpW(pdm->ext.szOutPaperName, kReturnPostcard) == 0) {
        return TRUE;
    }
    if (dwVersion < 4) {
        return FALSE;
    }
    // With 2 pages only the paper actually printed on counts: the output paper if one is set, else
    // the document's. With 6 or 8 pages either of the two names is enough.
    if (wNup == 2) {
        return IsNamed(pdm->ext.wOutPaperIndex != 0 ? pdm->ext.szOutPaperName : pdm->dm.dmFormName, kRotatedCellPapers);
    }
    return IsNamed(pdm->ext.szOutPaperName, kRotatedCellPapers) || IsNamed(pdm->dm.dmFormName, kRotatedCellPapers);
}

void VerticalLine(HDC hdc, const RECT& rc, int k, int n) {
    // Multiplying before dividing keeps the lines evenly spread: a width of 100 in thirds gives 33
    // and 66, where 100 / 3 taken first would lose the fraction twice.
    const LONG x = rc.left + (rc.right - rc.left) * k / n;
    MoveToEx(hdc, x, rc.top, nullptr);
    LineTo(hdc, x, rc.bottom);
}

void HorizontalLine(HDC hdc, const RECT& rc, int k, int n) {
    const LONG y = rc.top + (rc.bottom - rc.top) * k / n;
    MoveToEx(hdc, rc.left, y, nullptr);
    LineTo(hdc, rc.right, y);
}

void Hole(HDC hdc, double x, double y, LONG r) {
    const LONG cx = Round(x), cy = Round(y);
    // AngleArc draws a line from the current position to the start of its arc. Moving to the point
    // at 0 degrees first keeps a stray line out of the circle.
    MoveToEx(hdc, cx + r, cy, nullptr);
    AngleArc(hdc, cx, cy, static_cast<DWORD>(r), 0.0f, 360.0f);
}

}  // namespace

LONG LayoutSourcePrintableWidth(const LAYOUTSTATE* pState) {
    // The result can be 0 or negative when the margins exceed the paper, so code that divides by
    // it has to check first, as ResizeFrame and ZoomFromFrame do.
    return pState->lSourceWidth - pState->alSourceMargins[MARGIN_LEFT] - pState->alSourceMargins[MARGIN_RIGHT];
}

LONG LayoutSourcePrintableHeight(const LAYOUTSTATE* pState) {
    return pState->lSourceHeight - pState->alSourceMargins[MARGIN_TOP] - pState->alSourceMargins[MARGIN_BOTTOM];
}

BOOL IsRotatedOutputPaper(LPCWSTR pszName) { return IsNamed(pszName, kRotatedOutputPapers); }

void ComputeLayoutGeometry(PAGECONTEXT* pCtx, HWND hDlg, BOOL fInitial) {
    LAYOUTSTATE* pState = LayoutStateOf(pCtx);
    if (fInitial) {
        ComputePapers(pCtx);
    }
    // Without a dialog only the paper values are computed; scale and rectangles stay as they were.
    HWND hPreview = hDlg != nullptr ? GetDlgItem(hDlg, IDC_LAYOUT_PREVIEW) : nullptr;
    RECT rc = {};
    if (hPreview == nullptr || !GetClientRect(hPreview, &rc)) {
        return;
    }
    if (fInitial) {
        const BOOL fTwoSided = (pState->dwFlags & LAYOUT_TWOSIDED) != 0;
        // The longer side takes 90% of the client height, or 70% when two sheets share the width:
        // 180 or 140 pixels for a height of 200. It must be set before Metrics, which reads it.
        pState->wScale = static_cast<WORD>(rc.bottom * (fTwoSided ? 70 : 90) / 100);
    }
    const PREVIEWMETRICS m = Metrics(pState, rc.right, rc.bottom);
    if (m.L <= 0) {
        return;
    }
    if (fInitial) {
        ComputeSheets(pCtx, m);
    }
    ComputeFrames(pCtx, m);
    SetDragHandles(pCtx);
}

void SetDragHandles(PAGECONTEXT* pCtx) {
    LAYOUTSTATE* pState = LayoutStateOf(pCtx);
    for (int side = 0; side < 2; ++side) {
        LAYOUTSIDE& s = SideOf(pState, side);
        // Empty rectangles contain no point, so a side that isn't shown can't be grabbed.
        if (side == 1 && !(pState->dwFlags & LAYOUT_TWOSIDED)) {
            for (RECT& rc : s.arcHandles) {
                rc = RECT{};
            }
            continue;
        }
        for (int corner = 0; corner < 4; ++corner) {
            const POINT pt = Corner(s.rcFrame, corner);
            s.arcHandles[corner] = HandleAt(pt.x, pt.y);
        }
    }
}

// Finds the snap points by trial: the margins are written as offsets, the frames computed and
// their top left corners noted. That gives the same rounding as a real frame, which the equality
// test in OffsetsFromFrame needs. Papers and scale must have been computed before. The zoom does
// not matter, as it moves only the right and bottom edges.
void ComputeSnapPoints(PAGECONTEXT* pCtx, HWND hDlg) {
    LAYOUTSTATE* pState = LayoutStateOf(pCtx);
    DWORD* aMargins = Scratch(pCtx)->ext.aLayoutMargins;
    DWORD saved[4];
    for (int k = 0; k < 4; ++k) {
        // The raw values are saved rather than read through LayoutOffset, which limits them, so
        // the scratch copy gets back exactly what it held.
        saved[k] = aMargins[k];
    }
    const BOOL fNup = (pState->dwFlags & LAYOUT_NUPMODE) != 0;
    const LONG top = fNup ? kNupMargin : pState->alSheetMargins[MARGIN_TOP];
    const LONG left = fNup ? kNupMargin : pState->alSheetMargins[MARGIN_LEFT];
    for (int side = 0; side < 2; ++side) {
        SetLayoutOffset(pCtx, 2 * side, top);
        SetLayoutOffset(pCtx, 2 * side + 1, left);
    }
    ComputeLayoutGeometry(pCtx, hDlg, FALSE);
    pState->ptSnapFront = POINT{pState->front.rcFrame.left, pState->front.rcFrame.top};
    pState->ptSnapBack = POINT{pState->back.rcFrame.left, pState->back.rcFrame.top};
    for (int k = 0; k < 4; ++k) {
        aMargins[k] = saved[k];
    }
    // The second run returns the frames and handles to the real offsets.
    ComputeLayoutGeometry(pCtx, hDlg, FALSE);
}

void ResizeOtherFrame(PAGECONTEXT* pCtx, POINT ptPointer) {
    LAYOUTSTATE* pState = LayoutStateOf(pCtx);
    int side = -1, corner = -1;
    HitOf(pState->dwFlags, &side, &corner);
    if (side < 0 || corner < 0) {
        return;
    }
    const LAYOUTSIDE& main = SideOf(pState, side);
    RECT& rc = SideOf(pState, 1 - side).rcFrame;
    (void)ptPointer;
    // The same corner moves as the pointer moved the other frame's, which
    // the minimum size may have held back: the two frames keep one size.
    const LONG width = main.rcFrame.right - main.rcFrame.left, height = main.rcFrame.bottom - main.rcFrame.top;
    const BOOL fLeftCorner = corner == LAYOUT_TL || corner == LAYOUT_BL;
    const BOOL fTopCorner = corner == LAYOUT_TL || corner == LAYOUT_TR;
    // The edge away from the dragged corner stays fixed, as in the first frame, so each image
    // grows from its own anchor.
    if (fLeftCorner) {
        rc.left = rc.right - width;
    } else {
        rc.right = rc.left + width;
    }
    if (fTopCorner) {
        rc.top = rc.bottom - height;
    } else {
        rc.bottom = rc.top + height;
    }
}

void ZoomFromFrame(PAGECONTEXT* pCtx) {
    LAYOUTSTATE* pState = LayoutStateOf(pCtx);
    DRVEXTRA& ext = Scratch(pCtx)->ext;
    const LONG* mg = pState->alSheetMargins;
    const RECT& frame = pState->front.rcFrame;
    const RECT& printable = pState->front.rcPrintable;
    INT numerator = 0;
    double denominator = 0;
    // The longer side is used because more pixels give a finer zoom. The frame's share of the
    // printable area, times that area in 0.1 mm, is the image's size. With 2000 printable on sheet
    // and source, a frame of 100 pixels in an area of 200 gives 2000 * 100 * 100 / (2000 * 200) =
    // 50%.
    if (pState->lSheetWidth < pState->lSheetHeight) {
        numerator = (pState->lSheetHeight - mg[MARGIN_TOP] - mg[MARGIN_BOTTOM]) * (frame.bottom - frame.top) * 100;
        denominator = static_cast<double>(LayoutSourcePrintableHeight(pState)) * (printable.bottom - printable.top);
    } else {
        numerator = (pState->lSheetWidth - mg[MARGIN_LEFT] - mg[MARGIN_RIGHT]) * (frame.right - frame.left) * 100;
        denominator = static_cast<double>(LayoutSourcePrintableWidth(pState)) * (printable.right - printable.left);
    }
    // Nothing usable to measure against, so the old zoom stays.
    if (denominator <= 0) {
        return;
    }
    LONG zoom = static_cast<LONG>(numerator / denominator + 0.5);
    zoom = zoom < 1 ? 1 : zoom > 999 ? 999 : zoom;
    ext.wZoom = static_cast<WORD>(zoom);
    // The shadow copy gets the same value, so the two zooms do not drift apart.
    ext.aShadow.wZoom = static_cast<WORD>(zoom);
}

void DrawNupCellLines(PAGECONTEXT* pCtx, HDC hdc, COLORREF crColor, const RECT* prcFrame) {
    const DRVDEVMODE* pdm = Scratch(pCtx);
    const WORD wNup = pdm->ext.wNup;
    HPEN hPen = CreatePen(PS_DOT, 1, crColor);
    HGDIOBJ hOld = SelectObject(hdc, hPen);
    const RECT& rc = *prcFrame;
    const BOOL fPortrait = pdm->dm.dmOrientation == DMORIENT_PORTRAIT;
    BOOL fColumns = FALSE;
    if (wNup == 2 || wNup == 6 || wNup == 8) {
        const BOOL fSpecial = IsSpecialCellPaper(pCtx, wNup);
        // Portrait pages stand side by side on the turned sheet and landscape pages lie one above
        // the other; a special paper reverses both.
        fColumns = (!fSpecial && fPortrait) || (fSpecial && !fPortrait);
    }
    switch (wNup) {
    case 2:
        if (fColumns) {
            VerticalLine(hdc, rc, 1, 2);
        } else {
            HorizontalLine(hdc, rc, 1, 2);
        }
        break;
    case 4:
        VerticalLine(hdc, rc, 1, 2);
        HorizontalLine(hdc, rc, 1, 2);
        break;
    case 6:
    case 8: {
        // Half the pages go along one direction in two rows or columns. With 6 pages and fColumns
        // set, vertical lines at a third and two thirds and one horizontal line at the middle give
        // three columns by two rows.
        const int n = wNup / 2;
        for (int k = 1; k < n; ++k) {
            if (fColumns) {
                VerticalLine(hdc, rc, k, n);
            } else {
                HorizontalLine(hdc, rc, k, n);
            }
        }
        if (fColumns) {
            HorizontalLine(hdc, rc, 1, 2);
        } else {
            VerticalLine(hdc, rc, 1, 2);
        }
        break;
    }
    case 9:
    case 16: {
        const int n = wNup == 9 ? 3 : 4;
        for (int k = 1; k < n; ++k) {
            VerticalLine(hdc, rc, k, n);
            HorizontalLine(hdc, rc, k, n);
        }
        break;
    }
    default: break;
    }
    SelectObject(hdc, hOld);
    DeleteObject(hPen);
}

void DrawBindingHoles(PAGECONTEXT* pCtx, HWND hPreview, HDC hdc, COLORREF crColor) {
    LAYOUTSTATE* pState = LayoutStateOf(pCtx);
    if (!(pState->dwFlags & LAYOUT_TWOSIDED)) {
        return;
    }
    PREVIEWMETRICS m = {};
    if (!PreviewMetrics(pCtx, hPreview, &m)) {
        return;
    }
    const DRVDEVMODE* pdm = Scratch(pCtx);
    const int o = pdm->dm.dmOrientation, d = pdm->dm.dmDuplex;
    const BOOL fNup = (pState->dwFlags & LAYOUT_NUPMODE) && IsNupOfTwoSixEight(pdm->ext.wNup);
    // On an ordinary sheet without turning, the first pairing puts the holes at the left and right
    // edges and the second at the top and bottom. Both depend on orientation and duplex together,
    // because turning the page swaps the meaning of the duplex value.
    const BOOL fLongSide =
        (o == DMORIENT_PORTRAIT && d == DMDUP_VERTICAL) || (o == DMORIENT_LANDSCAPE && d == DMDUP_HORIZONTAL);
    const BOOL fShortSide =
        (o == DMORIENT_PORTRAIT && d == DMDUP_HORIZONTAL) || (o == DMORIENT_LANDSCAPE && d == DMDUP_VERTICAL);
    // Where the holes go: 0 top and bottom, 1 front left and back right, 2 front right and back left.
    int where = 0;
    // On a rotated output paper the results shift by a quarter turn: the long-side pairing without
    // N-up now gives top and bottom, and with N-up the right edge of the front.
    if (ModelVersion(pCtx) >= 4 && IsRotatedOutputPaper(pState->szSheetName)) {
        if ((fLongSide && !fNup) || (fShortSide && fNup)) {
            where = 0;
        } else if (fLongSide && fNup) {
            where = 2;
        } else {
            where = 1;
        }
    } else if (fLongSide && !fNup) {
        where = 1;
    } else if (fShortSide && fNup) {
        where = 2;
    }
    LONG r = Round(m.S * 30 / m.L);
    // A hole has a radius of 3 mm. At a scale of 140 for 2970 that is 1.4 pixels, so a smaller
    // preview could round it to 0 and the hole would vanish.
    r = r < 1 ? 1 : r;
    // The holes lie 40 mm to each side of the middle, so 80 mm apart.
    const double spread = m.S * 400 / m.L;
    const double k = m.S / (2 * m.L);
    HPEN hPen = CreatePen(PS_SOLID, 1, crColor);
    HGDIOBJ hOld = SelectObject(hdc, hPen);
    for (int side = 0; side < 2; ++side) {
        const double cx = m.cx[side];
        if (where == 0) {
            // Taking 260 off the full height puts the hole 130, or 13 mm, inside the edge. The
            // back uses the opposite edge, because the same holes are seen from the other face of
            // the sheet.
            const double y = side == 0 ? m.cy - (m.H - 260) * k : m.cy + (m.H - 260) * k;
            Hole(hdc, cx - spread, y, r);
            Hole(hdc, cx + spread, y, r);
        } else {
            // Placement 1 puts the front's holes left and the back's right; placement 2 makes both
            // comparisons come out the other way round.
            const BOOL fLeft = (where == 1) == (side == 0);
            const double x = fLeft ? cx - (m.W - 260) * k : cx + (m.W - 260) * k;
            Hole(hdc, x, m.cy - spread, r);
            Hole(hdc, x, m.cy + spread, r);
        }
    }
    SelectObject(hdc, hOld);
    DeleteObject(hPen);
}

LRESULT CALLBACK LayoutPreviewWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    PAGECONTEXT* pCtx = reinterpret_cast<PAGECONTEXT*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    // The previous procedure is stored in the context, so without a context only the default
    // handling is left.
    if (pCtx == nullptr) {
        return DefWindowProcW(hWnd, uMsg, wParam, lParam);
    }
    LAYOUTSTATE* pState = LayoutStateOf(pCtx);
    const WNDPROC pfnPrevious = pState->pfnPreviewProc;
    // The halves are read as signed numbers because during a capture the pointer may be left of or
    // above the preview: 0xFFFB must mean -5, not 65531.
    const POINT pt = {static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
    switch (uMsg) {
    case WM_PAINT: Paint(pCtx, hWnd, pfnPrevious); return 0;
    // Handled without passing it on, or the default handling would replace the cursor HitTest has
    // chosen.
    case WM_SETCURSOR: return 0;
    case WM_MOUSEMOVE:
        if (pState->dwFlags & LAYOUT_DRAGGING) {
            OnDrag(pCtx, hWnd, pt);
        } else {
            HitTest(pCtx, pt);
        }
        return 0;
    case WM_LBUTTONDOWN:
        CallWindowProcW(pfnPrevious, hWnd, uMsg, wParam, lParam);
        OnPress(pCtx, hWnd, pt);
        return 0;
    case WM_LBUTTONUP:
        CallWindowProcW(pfnPrevious, hWnd, uMsg, wParam, lParam);
        OnRelease(pCtx);
        return 0;
    case WM_LBUTTONDBLCLK: return 0;
    case WM_DESTROY: {
        const LRESULT result = CallWindowProcW(pfnPrevious, hWnd, uMsg, wParam, lParam);
        // The drawing objects are freed after the previous procedure has finished with the
        // message, and the state itself stays with the page context.
        ReleaseBackground(pState);
        return result;
    }
    }
    return CallWindowProcW(pfnPrevious, hWnd, uMsg, wParam, lParam);
}
