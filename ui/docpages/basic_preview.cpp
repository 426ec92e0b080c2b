// The preview pictures: which bitmaps a devmode shows and where, their
// drawing (each loaded, copied and freed at once), and the zoom caption.
#include "basic_preview.h"

#include <cstring>

#include "interface_module.h"
#include "paper_lists.h"

namespace {

// The indicator column.
constexpr INT kIndicatorX = 2;
// One fixed slot per indicator: collation, then sheet detail or covers, then the stamp, label and
// overlay marks. A missing second indicator leaves a gap, and the third does not move up.
constexpr INT kIndicatorY[PREVIEW_INDICATORS_MAX] = {1, 33, 65};

// Sheet frames and where the page image sits inside them.
constexpr WORD kFramePortrait = 1000;
constexpr WORD kFrameLandscape = 1001;
constexpr INT kPortraitFrameX = 95, kPortraitFrameY = 15;
constexpr INT kLandscapeFrameX = 87, kLandscapeFrameY = 27;
// Added to both frame coordinates, so the page image in a portrait frame starts at 104, 24.
constexpr INT kPageImageInset = 9;
// The short-edge turn pictures sit 100 ids below the long-edge ones.
constexpr WORD kShortEdgeOffset = 100;

// Papers printed across the sheet: their pictures swap the orientation.
const char16_t* const kAcrossV4[] = {u"A3 横",     u"A4 横",     u"A5 横",      u"B4 (JIS) 横",      u"B5 (JIS) 横",
                                     u"Letter 横", u"はがき 横", u"往復はがき", u"封筒 洋形 4 号 横"};
constexpr char16_t kReplyPostcard[] = u"往復はがき";
constexpr char16_t kArrow[] = u"->";
constexpr char16_t kAutoZoom[] = u" (自動)";

// Below version 4 only the reply postcard counts as printed across; from version 4 the whole table
// does. Names must match in full, so a paper listed under another spelling keeps its orientation.
BOOL IsPrintedAcross(LPCWSTR pszName, DWORD dwVersion) {
    if (dwVersion < 4) {
        return lstrcmpW(pszName, kReplyPostcard) == 0;
    }
    for (const char16_t* n : kAcrossV4) {
        if (lstrcmpW(pszName, n) == 0) return TRUE;
    }
    return FALSE;
}

// These layouts put the pages on a sheet lying the other way, so the frame is turned against the
// page orientation.
BOOL IsTurnedLayout(INT nUp) { return nUp == 2 || nUp == 6 || nUp == 8; }

// Base of the four-variant page images and turn pictures (o - 4P - 8(1 - r)).
INT PageImageBase(INT nUp) {
    // The base is the first landscape picture of the rotated group, and the formula counts down
    // from it. For 4 pages, portrait, unrotated and o = 0, that is 1026 - 4 - 8 = 1014, so the set
    // spans 1014 to 1029. Zero means the count has no such set; 2 pages per sheet is handled by
    // the caller.
    switch (nUp) {
    case 4: return 1026;
    case 6: return 1042;
    case 8: return 1058;
    case 9: return 1074;
    case 16: return 1090;
    }
    return 0;
}

// One mark: its key t, then picture and offset for a landscape frame and for a portrait one.
// Offsets count from the frame's top left corner.
struct STAPLEMARK {
    INT t;
    WORD wLandscape;
    INT xl, yl;
    WORD wPortrait;
    INT xp, yp;
};
// Keys up to 8 are staple positions; 11 to 14 are a finishing edge plus 10, which keeps the two
// kinds apart in one table.
const STAPLEMARK kStaples[] = {
    {1, 973, 2, 2, 973, 2, 2},     {5, 974, 90, 2, 973, 2, 2},    {6, 973, 2, 2, 971, 2, 90},
    {7, 972, 90, 16, 974, 66, 2},  {8, 971, 2, 16, 972, 66, 90},  {11, 978, 20, 2, 980, 2, 20},
    {12, 977, 93, 16, 982, 16, 2}, {13, 976, 2, 16, 979, 16, 93}, {14, 975, 20, 69, 981, 69, 20},
};
// Keyed by the finishing edge itself, 1 to 4.
const STAPLEMARK kPunches[] = {
    {1, 968, 35, 3, 969, 3, 35},
    {2, 967, 92, 27, 970, 27, 3},
    {3, 967, 3, 27, 970, 27, 92},
    {4, 968, 35, 68, 969, 68, 35},
};

// Looks up t and turns its offsets into preview coordinates by adding the frame corner g, h. An
// unknown t leaves *pItem untouched and returns FALSE, so the caller must not count the slot.
BOOL AddMark(const STAPLEMARK* pMarks, size_t n, INT t, BOOL fFrameLandscape, INT g, INT h, PREVIEWITEM* pItem) {
    for (size_t k = 0; k < n; ++k) {
        if (pMarks[k].t == t) {
            *pItem = fFrameLandscape ? PREVIEWITEM{pMarks[k].wLandscape, g + pMarks[k].xl, h + pMarks[k].yl}
                                     : PREVIEWITEM{pMarks[k].wPortrait, g + pMarks[k].xp, h + pMarks[k].yp};
            return TRUE;
        }
    }
    return FALSE;
}

}  // namespace

// Fills pItems and returns how many entries are valid: at least one, since collation has a picture
// for both states, and at most three.
INT PlanPreviewIndicators(const DRVDEVMODE* pdm, BOOL bScratch, PREVIEWITEM* pItems) {
    const DRVEXTRA& ext = pdm->ext;
    INT n = 0;
    pItems[n++] = {static_cast<WORD>((ext.dwFeatures & DXF_COLLATE) != 0 ? 860 : 861), kIndicatorX, kIndicatorY[0]};
    const DWORD dwDetail = bScratch ? ext.dwPaperDetailChosen : ext.dwPaperDetail;
    // Sheet detail and covers share the second slot, and detail wins when both are set.
    if (dwDetail == 1) {
        pItems[n++] = {static_cast<WORD>(ext.dwDetailSheetPrint == 1 ? 864 : 863), kIndicatorX, kIndicatorY[1]};
    } else if (ext.dwCoverSheets == 1) {
        pItems[n++] = {862, kIndicatorX, kIndicatorY[1]};
    }
    DWORD dwStampOn = 0;
    // The flag sits inside a byte array, so it is copied out rather than read through a cast
    // pointer that might be misaligned.
    memcpy(&dwStampOn, ext.abStampRecord + STAMPREC_ON, sizeof dwStampOn);
    const int marks =
        (dwStampOn == 1 ? 1 : 0) | (ext.dwLabelOn == 1 ? 2 : 0) | ((ext.wOverlayFlags & OVERLAY_ON) != 0 ? 4 : 0);
    // stamp 865, label 866, both 867, overlay 868, label and overlay 869,
    // stamp and overlay 870, all three 871.
    static const WORD kMarks[8] = {0, 865, 866, 867, 868, 870, 869, 871};
    // The mark bits index the table directly: stamp with overlay is 1 + 4 = 5, giving 870, and
    // label with overlay is 2 + 4 = 6, giving 869.
    if (marks != 0) {
        pItems[n++] = {kMarks[marks], kIndicatorX, kIndicatorY[2]};
    }
    return n;
}

// Plans the frame, the page image and up to three optional marks, so pItems needs room for five.
// The order is the drawing order: later bitmaps are copied opaquely over earlier ones, so the
// frame has to come first.
INT PlanLayoutPreview(const DRVDEVMODE* pdm, const MODELDATA* pModel, PREVIEWITEM* pItems) {
    const DRVEXTRA& ext = pdm->ext;
    // Without model data the version is 0, which selects the older rule in IsPrintedAcross.
    const DWORD dwVersion = pModel != nullptr ? pModel->hdr.dwVersion : 0;
    INT nOrient = pdm->dm.dmOrientation;
    if (IsPrintedAcross(EffectivePaperName(pdm), dwVersion)) {
        nOrient = nOrient == DMORIENT_PORTRAIT ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    }
    const INT L = nOrient != DMORIENT_PORTRAIT ? 1 : 0;
    const INT P = nOrient == DMORIENT_PORTRAIT ? 1 : 0;
    const INT r = ext.dwRotate180 != 0 ? 1 : 0;
    INT nUp = ext.wNup;
    // A count without pictures is shown as one page per sheet.
    if (nUp != 2 && PageImageBase(nUp) == 0) {
        nUp = 1;
    }
    // Two pages have only two orders, the other layouts four; the mask keeps a stray value from
    // reaching a neighbouring picture set.
    const INT o = ext.wNupOrder & (nUp == 2 ? 1 : 3);
    // Portrait with 2 pages per sheet gives L = 0 and a landscape frame at 87, 27. The picture ids
    // below still use the page orientation L, not that of the frame.
    const BOOL fFrameLandscape = IsTurnedLayout(nUp) ? !L : L;
    const INT g = fFrameLandscape ? kLandscapeFrameX : kPortraitFrameX;
    const INT h = fFrameLandscape ? kLandscapeFrameY : kPortraitFrameY;

    INT n = 0;
    pItems[n++] = {fFrameLandscape ? kFrameLandscape : kFramePortrait, g, h};
    INT image = 0;
    INT turn = 0;  // the long-edge picture
    if (nUp == 1) {
        image = (r ? 1004 : 1002) + L;
        turn = (r ? 1202 : 1200) + L;
    } else if (nUp == 2) {
        image = 1006 + o + 2 * L + 4 * r;
        turn = 1204 + o + 2 * L + 4 * r;
    } else {
        image = PageImageBase(nUp) + o - 4 * P - 8 * (1 - r);
        switch (nUp) {
        case 4: turn = 1224 + o - 4 * P - 8 * (1 - r); break;
        case 9: turn = 1272 + o - 4 * P - 8 * (1 - r); break;
        case 6: turn = 1228 + o + 4 * L + 8 * r; break;
        case 8: turn = 1244 + o + 4 * L + 8 * r; break;
        case 16: turn = 1276 + o + 4 * L + 8 * r; break;
        }
    }
    pItems[n++] = {static_cast<WORD>(image), g + kPageImageInset, h + kPageImageInset};
    // The turn picture starts six pixels outside the frame, at the left of a landscape one and at
    // the top of a portrait one.
    if (pdm->dm.dmDuplex == DMDUP_VERTICAL) {
        pItems[n++] = fFrameLandscape ? PREVIEWITEM{static_cast<WORD>(turn), g - 6, h + 34}
                                      : PREVIEWITEM{static_cast<WORD>(turn), g + 34, h - 6};
    } else if (pdm->dm.dmDuplex == DMDUP_HORIZONTAL) {
        const WORD wShort = static_cast<WORD>(turn - kShortEdgeOffset);
        pItems[n++] = fFrameLandscape ? PREVIEWITEM{wShort, g + 49, h - 11} : PREVIEWITEM{wShort, g - 7, h + 54};
    }
    INT t = 0;
    if (ext.wStapleMode == 1) {
        t = ext.wStaplePosition;
    } else if (ext.wStapleMode == 2) {
        // Edge 3 becomes key 13, clear of the position keys used by mode 1.
        t = ext.wFinishingEdge + 10;
    }
    if (t != 0 && AddMark(kStaples, sizeof kStaples / sizeof kStaples[0], t, fFrameLandscape, g, h, &pItems[n])) {
        ++n;
    }
    if (ext.wPunchMode == 1 && AddMark(kPunches, sizeof kPunches / sizeof kPunches[0], ext.wFinishingEdge,
                                       fFrameLandscape, g, h, &pItems[n])) {
        ++n;
    }
    return n;
}

// Draws nothing if the bitmap cannot be loaded or the memory DC cannot be created.
void DrawBitmapAt(WORD wBitmap, HDC hdc, INT x, INT y) {
    HBITMAP hbm = LoadBitmapW(g_hInterfaceModule, MAKEINTRESOURCEW(wBitmap));
    if (hbm == nullptr) {
        return;
    }
    BITMAP bm = {};
    HDC hdcMem = CreateCompatibleDC(hdc);
    if (hdcMem != nullptr && GetObjectW(hbm, sizeof bm, &bm) == sizeof bm) {
        HGDIOBJ hOld = SelectObject(hdcMem, hbm);
        BitBlt(hdc, x, y, bm.bmWidth, bm.bmHeight, hdcMem, 0, 0, SRCCOPY);
        // The bitmap must leave the DC before the deletes below, because GDI does not delete a
        // bitmap that is still selected.
        SelectObject(hdcMem, hOld);
    }
    if (hdcMem != nullptr) {
        DeleteDC(hdcMem);
    }
    DeleteObject(hbm);
}

// nWhich 1 draws from the scratch devmode, any other value from the working one. The layout
// preview has no such choice and uses the working devmode.
void DrawPreviewIndicators(PAGECONTEXT* pCtx, HDC hdc, INT nWhich) {
    const DRVDEVMODE* pdm = nWhich == 1 ? &pCtx->pSheet->dmScratch : &pCtx->pSheet->dmWorking;
    PREVIEWITEM items[PREVIEW_INDICATORS_MAX];
    const INT n = PlanPreviewIndicators(pdm, nWhich == 1, items);
    for (INT k = 0; k < n; ++k) {
        DrawBitmapAt(items[k].wBitmap, hdc, items[k].x, items[k].y);
    }
}

void DrawLayoutPreview(PAGECONTEXT* pCtx, HDC hdc, HWND hWnd) {
    (void)hWnd;
    PREVIEWITEM items[PREVIEW_ITEMS_MAX];
    const INT n = PlanLayoutPreview(&pCtx->pSheet->dmWorking, pCtx->pSheet->pModel, items);
    for (INT k = 0; k < n; ++k) {
        DrawBitmapAt(items[k].wBitmap, hdc, items[k].x, items[k].y);
    }
}

// Builds, for example, "A4->A3 (141%)". The output name is left out when it is empty, equals the
// form name, or the form name is a conversion paper name.
void BuildZoomCaption(PAGECONTEXT* pCtx, HWND hWnd, INT nWhich) {
    if (GetDlgItem(hWnd, IDC_ZOOMCAPTION) == nullptr) {
        return;
    }
    const DRVDEVMODE* pdm = nWhich == 1 ? &pCtx->pSheet->dmScratch : &pCtx->pSheet->dmWorking;
    WCHAR szCaption[SHEET_FORMNAME_UNITS * 2 + 32] = {};
    // The limit of 33 includes the terminator, so at most 32 characters are taken even if the name
    // fills its field without one.
    lstrcpynW(szCaption, pdm->dm.dmFormName, 33);
    const WCHAR* pszOut = pdm->ext.szOutPaperName;
    if (pszOut[0] != 0 && lstrcmpW(pszOut, pdm->dm.dmFormName) != 0 && !IsConversionPaperName(pdm->dm.dmFormName)) {
        lstrcatW(szCaption, kArrow);
        WCHAR szOut[33] = {};
        lstrcpynW(szOut, pszOut, 33);
        lstrcatW(szCaption, szOut);
    }
    // The percentage appears only for one page per sheet; other layouts get the automatic text
    // instead.
    if (pdm->ext.wNup == 1) {
        WCHAR szZoom[16] = {};
        wsprintfW(szZoom, u" (%d%%)", static_cast<int>(pdm->ext.wZoom));
        lstrcatW(szCaption, szZoom);
    } else {
        lstrcatW(szCaption, kAutoZoom);
    }
    SetDlgItemTextW(hWnd, IDC_ZOOMCAPTION, szCaption);
}

// Leaves the list with a single item carrying the paper size, then repaints it. Pages without the
// preview control are skipped.
void ResetPreviewList(PAGECONTEXT* pCtx, HWND hWnd) {
    if (GetDlgItem(hWnd, IDC_PREVIEW) == nullptr) {
        return;
    }
    SendDlgItemMessageW(hWnd, IDC_PREVIEW, LB_RESETCONTENT, 0, 0);
    const LRESULT i = SendDlgItemMessageW(hWnd, IDC_PREVIEW, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u""));
    // Adding can fail with a negative result, which must not be used as an index. The WORD cast
    // below keeps a paper size above 32767 from being sign-extended in the item data.
    if (i >= 0) {
        SendDlgItemMessageW(hWnd, IDC_PREVIEW, LB_SETITEMDATA, static_cast<WPARAM>(i),
                            static_cast<LPARAM>(static_cast<WORD>(pCtx->pSheet->dmWorking.dm.dmPaperSize)));
    }
    InvalidateRect(GetDlgItem(hWnd, IDC_PREVIEW), nullptr, TRUE);
}

// nId only decides whether anything happens: if that control exists, the full page width below the
// caption is erased and repainted, not just the control.
void InvalidateBelowZoomCaption(HWND hPage, INT nId) {
    HWND hCaption = GetDlgItem(hPage, IDC_ZOOMCAPTION);
    if (GetDlgItem(hPage, nId) == nullptr || hCaption == nullptr) {
        return;
    }
    RECT rcCaption = {};
    RECT rcPage = {};
    GetWindowRect(hCaption, &rcCaption);
    // Window rectangles are in screen coordinates; both corners are mapped to the page's client
    // area before the bottom edge is used.
    MapWindowPoints(nullptr, hPage, reinterpret_cast<POINT*>(&rcCaption), 2);
    GetClientRect(hPage, &rcPage);
    rcPage.top = rcCaption.bottom;
    InvalidateRect(hPage, &rcPage, TRUE);
}
