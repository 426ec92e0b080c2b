// Page geometry in device dots: the zoom that fits N-up pages into their
// cells, the cell rectangles in the order the devmode asks for, the centring
// margins, the layout shifts of front and back pages and the printable size.
#include <cstdint>

#include "job_settings.h"
#include "page_geometry.h"
#include "pdev.h"
#include "units.h"

namespace {

// Papers the layout shift applies to.
BOOL TakesLayoutShift(const PDEV* pPdev) {
    const DWORD dwCode = pPdev->prSheet.dwPaperCode;
    if ((dwCode >= PAPER_A3 && dwCode <= PAPER_ENVELOPE_Y4) || dwCode == PAPER_LONG || dwCode == PAPER_OTHER) {
        return TRUE;
    }
    const MODELDATA* pModel = pPdev->pModelData;
    return pModel != nullptr && pModel->hdr.dwVersion >= 4 && dwCode >= PAPER_TURNED_FIRST &&
           dwCode <= PAPER_TURNED_LAST;
}

// Micrometres rounded up to whole 0.1 mm, in 0.1 mm.
LONG TenthsRoundedUp(LONG lMicrons) { return lMicrons > 0 ? (lMicrons + 99) / 100 : lMicrons / 100; }

// Index in arcCell of cell (c, r) of a cols x rows grid, or -1 for an order
// that leaves the cells as they were.
int CellIndex(DWORD iOrder, BOOL bTwoUp, BOOL bBottomUp, DWORD c, DWORD r, DWORD cols, DWORD rows) {
    if (bTwoUp && iOrder == 1) {
        // Rows each right to left; from the bottom for landscape or wide cells.
        const DWORD rr = bBottomUp ? rows - 1 - r : r;
        return static_cast<int>(rr * cols + (cols - 1 - c));
    }
    if (bTwoUp && iOrder == 2) return static_cast<int>(c * rows + r);
    switch (iOrder) {
    case 0: return static_cast<int>(r * cols + c);
    case 1: return static_cast<int>(c * rows + r);
    case 2: return static_cast<int>(r * cols + (cols - 1 - c));
    case 3: return static_cast<int>((cols - 1 - c) * rows + r);
    default: return -1;
    }
}

void LayoutCells(PDEV* pPdev, BOOL bTwoUp) {
    const SHORT sDpi = JobDpi(pPdev);
    const PAPERRECORD& sheet = pPdev->prSheet;
    const DWORD cNup = pPdev->dm.ext.wNup;

    // 10 mm round the sheet.
    const LONG m = ConvertMicronsToDots(10000, sDpi);
    pPdev->rclMargin = RECTL{m, m, ConvertMicronsToDots(static_cast<LONG>(sheet.sizPaper.cx) - 10000, sDpi),
                             ConvertMicronsToDots(static_cast<LONG>(sheet.sizPaper.cy) - 10000, sDpi)};
    const LONG x0 = m - ConvertMicronsToDots(sheet.rclPrintable.left, sDpi);
    const LONG y0 = m - ConvertMicronsToDots(sheet.rclPrintable.top, sDpi);

    LONG p = pPdev->rclMargin.right - m, q = pPdev->rclMargin.bottom - m;
    if (IsTurnedNupCount(cNup)) {
        const LONG t = p;
        p = q;
        q = t;
    }
    DWORD a = 1, b = 1;
    GetNupGrid(cNup, &a, &b);
    const DWORD cols = p > q ? a : b;
    const DWORD rows = p > q ? b : a;
    const LONG cx = p / static_cast<LONG>(cols), cy = q / static_cast<LONG>(rows);
    const BOOL bBottomUp = pPdev->dm.dm.dmOrientation == DMORIENT_LANDSCAPE || cx > cy;

    for (DWORD r = 0; r < rows; ++r) {
        for (DWORD c = 0; c < cols; ++c) {
            const int i = CellIndex(pPdev->dm.ext.wNupOrder, bTwoUp, bBottomUp, c, r, cols, rows);
            if (i < 0 || i >= NUP_CELL_MAX) continue;
            pPdev->arcCell[i] = RECTL{x0 + static_cast<LONG>(c) * cx, y0 + static_cast<LONG>(r) * cy,
                                      x0 + static_cast<LONG>(c + 1) * cx, y0 + static_cast<LONG>(r + 1) * cy};
        }
    }

    // Centre the scaled page in its cell.
    const RECTL& first = pPdev->arcCell[0];
    const LONG cxPage = ConvertMicronsToDots(PrintableWidth(&pPdev->prForm) * pPdev->wZoomPct / 100, sDpi);
    const LONG cyPage = ConvertMicronsToDots(PrintableHeight(&pPdev->prForm) * pPdev->wZoomPct / 100, sDpi);
    pPdev->ptlMargin = POINTL{(first.right - first.left - cxPage) / 2, (first.bottom - first.top - cyPage) / 2};
}

// One axis of the zoom: the percent quotient less 0.05, truncated.
LONG AxisPercent(LONG lCell, LONG lPrintable) {
    if (lPrintable <= 0) return 400;
    const LONG q = static_cast<LONG>(static_cast<int64_t>(lCell) * 100 / lPrintable);
    return static_cast<LONG>(static_cast<float>(q) - 0.05f);
}

}  // namespace

void GetNupGrid(DWORD cNup, DWORD* pcLong, DWORD* pcShort) {
    DWORD a = 1, b = 1;
    switch (cNup) {
    case 2: a = 2, b = 1; break;
    case 4: a = 2, b = 2; break;
    case 6: a = 3, b = 2; break;
    case 8: a = 4, b = 2; break;
    case 9: a = 3, b = 3; break;
    case 16: a = 4, b = 4; break;
    default: break;
    }
    *pcLong = a;
    *pcShort = b;
}

BOOL IsTurnedNupCount(DWORD cNup) { return cNup == 2 || cNup == 6 || cNup == 8; }

WORD ComputeScalePercent(PDEV* pPdev, const PAPERRECORD* pForm, const PAPERRECORD* pSheet) {
    const DWORD cNup = pPdev->dm.ext.wNup;
    LONG w, h;
    if (cNup <= 1) {
        w = PrintableWidth(pSheet);
        h = PrintableHeight(pSheet);
    } else {
        LONG x = static_cast<LONG>(pSheet->sizPaper.cx) - 20000;  // 10 mm each side
        LONG y = static_cast<LONG>(pSheet->sizPaper.cy) - 20000;
        if (IsTurnedNupCount(cNup)) {
            const LONG t = x;
            x = y;
            y = t;
        }
        DWORD a = 1, b = 1;
        GetNupGrid(cNup, &a, &b);
        if (x > y) {
            w = x / static_cast<LONG>(a);
            h = y / static_cast<LONG>(b);
        } else {
            w = x / static_cast<LONG>(b);
            h = y / static_cast<LONG>(a);
        }
    }
    const LONG px = AxisPercent(w, PrintableWidth(pForm));
    const LONG py = AxisPercent(h, PrintableHeight(pForm));
    LONG z = px < py ? px : py;
    if (z > 400) z = 400;
    if (z < 10) z = 10;
    return static_cast<WORD>(z);
}

void LayoutNupCells(PDEV* pPdev) { LayoutCells(pPdev, FALSE); }
void LayoutTwoUpCells(PDEV* pPdev) { LayoutCells(pPdev, TRUE); }

void SelectNupZoom(PDEV* pPdev) {
    const DWORD cNup = pPdev->dm.ext.wNup;
    if (cNup <= 1) {
        const DWORD dwCode = pPdev->prForm.dwPaperCode;
        const BOOL bConversion = dwCode >= PAPER_CONVERSION_FIRST && dwCode <= PAPER_CONVERSION_LAST;
        pPdev->wZoomPct = bConversion ? 100 : pPdev->dm.ext.wZoom;
        return;
    }
    WORD z = ComputeScalePercent(pPdev, &pPdev->prForm, &pPdev->prSheet);
    pPdev->wZoomPct = z == 100 ? 99 : z;
    if (cNup == 2) {
        LayoutTwoUpCells(pPdev);
    } else {
        LayoutNupCells(pPdev);
    }
}

void ComputePageGeometry(PDEV* pPdev) {
    pPdev->ptlShiftFront = POINTL{};
    pPdev->ptlShiftBack = POINTL{};
    if ((pPdev->dm.ext.wOverlayFlags & OVERLAY_ON) || !TakesLayoutShift(pPdev)) return;

    const SHORT sDpi = JobDpi(pPdev);
    const DWORD* m = pPdev->dm.ext.aLayoutMargins;  // top, left, top, left in 0.1 mm
    // A margin from a devmode or the layout escape is taken as a distance on
    // the sheet, so no larger than the paper, and the shift is worked in 64
    // bits: any stored value gives a shift within the sheet.
    const int64_t cxTenths = static_cast<int64_t>(pPdev->prSheet.sizPaper.cx) / 100;
    const int64_t cyTenths = static_cast<int64_t>(pPdev->prSheet.sizPaper.cy) / 100;
    auto onPaper = [](DWORD v, int64_t max) { return static_cast<int64_t>(v) < max ? static_cast<int64_t>(v) : max; };
    const int64_t t = onPaper(m[0], cyTenths), l = onPaper(m[1], cxTenths);
    const int64_t t2 = onPaper(m[2], cyTenths), l2 = onPaper(m[3], cxTenths);
    int64_t baseX = 100, baseY = 100;  // 10 mm: the layout values' zero with N-up on
    if (pPdev->dm.ext.wNup <= 1) {
        baseX = TenthsRoundedUp(pPdev->prSheet.rclPrintable.left);
        baseY = TenthsRoundedUp(pPdev->prSheet.rclPrintable.top);
    }
    auto shift = [sDpi](int64_t tenths, int64_t base) {
        int64_t microns = (tenths - base) * 100;
        if (microns > INT32_MAX / 4) microns = INT32_MAX / 4;
        if (microns < -(INT32_MAX / 4)) microns = -(INT32_MAX / 4);
        return ConvertMicronsToDots(static_cast<LONG>(microns), sDpi);
    };
    pPdev->ptlShiftFront = POINTL{shift(l, baseX), shift(t, baseY)};
    pPdev->ptlShiftBack = POINTL{shift(l2, baseX), shift(t2, baseY)};
    if (sDpi == 200 || sDpi == 300) {
        pPdev->ptlShiftFront.x *= 2;
        pPdev->ptlShiftFront.y *= 2;
        pPdev->ptlShiftBack.x *= 2;
        pPdev->ptlShiftBack.y *= 2;
    }
}

void ComputePrintableDots(PDEV* pPdev) {
    const SHORT sDpi = JobDpi(pPdev);
    const LONG cxForm = ConvertMicronsToDots(PrintableWidth(&pPdev->prForm), sDpi) + 1;
    const LONG cyForm = ConvertMicronsToDots(PrintableHeight(&pPdev->prForm), sDpi) + 1;
    pPdev->rclClipBounds = RECTL{0, 0, cxForm, cyForm};
    pPdev->rclPageDots = RECTL{0, 0, cxForm, cyForm};
    DWORD cx = static_cast<DWORD>(ConvertMicronsToDots(PrintableWidth(&pPdev->prSheet), sDpi) + 1);
    DWORD cy = static_cast<DWORD>(ConvertMicronsToDots(PrintableHeight(&pPdev->prSheet), sDpi) + 1);
    if (IsTurnedNupCount(pPdev->dm.ext.wNup)) SwapDwords(&cx, &cy);
    pPdev->cxPrintDots = cx;
    pPdev->cyPrintDots = cy;
}
