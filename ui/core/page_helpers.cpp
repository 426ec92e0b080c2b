// The shared page helpers.
#include "page_helpers.h"

namespace {

// Redraws icons into image-list cells and gives pages a tree-item lookup and an icon setter. For
// an icon, GetIconInfo supplies mask and colour bitmaps, each is stretched into a new cell bitmap,
// and CreateIconIndirect builds the result from the pair. The bitmaps and device contexts are
// temporary and are released before the function returns, whether or not an icon was made.
constexpr int kCellWidth = 16;
constexpr int kCellHeight = 18;
constexpr int kIconSize = 16;

// The bitmap's width, height, planes and bits per pixel; FALSE without one.
BOOL BitmapOf(HBITMAP hbm, BITMAP* pbm) {
    return hbm != nullptr && GetObjectW(hbm, sizeof(BITMAP), pbm) == sizeof(BITMAP);
}

// Copies the source bitmap whole into the 16 x 16 square one row down in the
// 16 x 18 target, over a background of the given raster operation.
void CopyIntoCell(HDC hdcSrc, HDC hdcDst, HBITMAP hbmSrc, HBITMAP hbmDst, int cxSrc, int cySrc, DWORD dwFill) {
    HGDIOBJ hOldSrc = SelectObject(hdcSrc, hbmSrc);
    HGDIOBJ hOldDst = SelectObject(hdcDst, hbmDst);
    SetStretchBltMode(hdcDst, BLACKONWHITE);
    // The picture covers rows 1 to 16 only, so rows 0 and 17 keep this fill.
    PatBlt(hdcDst, 0, 0, kCellWidth, kCellHeight, dwFill);
    StretchBlt(hdcDst, 0, 1, kIconSize, kIconSize, hdcSrc, 0, 0, cxSrc, cySrc, SRCCOPY);
    // The old bitmaps go back because the contexts are used again and a bitmap still selected into
    // one cannot be deleted.
    SelectObject(hdcSrc, hOldSrc);
    SelectObject(hdcDst, hOldDst);
}

}  // namespace

HICON MakeImageListIcon(HICON hIcon) {
    ICONINFO ii = {};
    if (hIcon == nullptr || !GetIconInfo(hIcon, &ii)) {
        return nullptr;
    }
    BITMAP bmMask = {};
    BITMAP bmColor = {};
    HICON hNew = nullptr;
    const BOOL fColor = BitmapOf(ii.hbmColor, &bmColor);
    if (BitmapOf(ii.hbmMask, &bmMask)) {
        // A monochrome icon keeps both halves in its mask: the colour is the lower half.
        const int cxSrc = fColor ? bmColor.bmWidth : bmMask.bmWidth;
        // A 32 x 32 monochrome icon has a 32 x 64 mask, so cySrc is 32 and the colour half starts
        // at row 32.
        const int cySrc = fColor ? bmColor.bmHeight : bmMask.bmHeight / 2;
        HDC hdcScreen = GetDC(nullptr);
        HDC hdcSrc = CreateCompatibleDC(hdcScreen);
        HDC hdcDst = CreateCompatibleDC(hdcScreen);
        HBITMAP hbmMask = CreateBitmap(kCellWidth, kCellHeight, bmMask.bmPlanes, bmMask.bmBitsPixel, nullptr);
        HBITMAP hbmColor = fColor
                               ? CreateBitmap(kCellWidth, kCellHeight, bmColor.bmPlanes, bmColor.bmBitsPixel, nullptr)
                               : CreateCompatibleBitmap(hdcScreen, kCellWidth, kCellHeight);
        if (hdcSrc != nullptr && hdcDst != nullptr && hbmMask != nullptr && hbmColor != nullptr) {
            // A white mask over black colour leaves the screen unchanged, which makes the two
            // border rows transparent.
            CopyIntoCell(hdcSrc, hdcDst, ii.hbmMask, hbmMask, cxSrc, cySrc, WHITENESS);
            if (fColor) {
                CopyIntoCell(hdcSrc, hdcDst, ii.hbmColor, hbmColor, cxSrc, cySrc, BLACKNESS);
            } else {
                HGDIOBJ hOldSrc = SelectObject(hdcSrc, ii.hbmMask);
                HGDIOBJ hOldDst = SelectObject(hdcDst, hbmColor);
                PatBlt(hdcDst, 0, 0, kCellWidth, kCellHeight, BLACKNESS);
                // Starts at row cySrc to read the lower half; CopyIntoCell reads from row 0 and
                // would take the mask half.
                StretchBlt(hdcDst, 0, 1, kIconSize, kIconSize, hdcSrc, 0, cySrc, cxSrc, cySrc, SRCCOPY);
                SelectObject(hdcSrc, hOldSrc);
                SelectObject(hdcDst, hOldDst);
            }
            ICONINFO made = {};
            made.fIcon = TRUE;
            made.xHotspot = ii.xHotspot + 1;
            made.yHotspot = ii.yHotspot + 1;
            made.hbmMask = hbmMask;
            made.hbmColor = hbmColor;
            // CreateIconIndirect copies both bitmaps, so they can be deleted below.
            hNew = CreateIconIndirect(&made);
        }
        if (hbmMask != nullptr) DeleteObject(hbmMask);
        if (hbmColor != nullptr) DeleteObject(hbmColor);
        if (hdcSrc != nullptr) DeleteDC(hdcSrc);
        if (hdcDst != nullptr) DeleteDC(hdcDst);
        ReleaseDC(nullptr, hdcScreen);
    }
    // GetIconInfo made these copies for the caller, so they are deleted even when the mask could
    // not be read.
    if (ii.hbmMask != nullptr) DeleteObject(ii.hbmMask);
    if (ii.hbmColor != nullptr) DeleteObject(ii.hbmColor);
    return hNew;
}

HTREEITEM FindSettingsTreeItem(const PAGECONTEXT* pCtx, INT nStringId) {
    if (pCtx == nullptr || pCtx->pSummary == nullptr) {
        return nullptr;
    }
    // The list ends at level -1 or at the array's size, whichever comes first; the size is tested
    // before the entry is read. Entry p and tree handle p belong together, and the first match
    // wins.
    for (DWORD p = 0; p < PAGECTX_TREE_ITEMS && pCtx->pSummary[p].nLevel != -1; ++p) {
        if (pCtx->pSummary[p].nStringId == nStringId) {
            return pCtx->ahTreeItems[p];
        }
    }
    return nullptr;
}

// The answer is the icon the control held before, or null if it had none.
LRESULT SetDlgItemIcon(HWND hDlg, INT nId, HICON hIcon) {
    return SendMessageW(GetDlgItem(hDlg, nId), STM_SETICON, reinterpret_cast<WPARAM>(hIcon), 0);
}
