// The stamp preview on its miniature page, the circle frame's square root,
// and the checked reading of stamp bitmap files.
#include "stamp_preview.h"

#include <cstring>

namespace {

// The file header is read by byte offset and not through a struct, so this size is also where the
// info header begins.
constexpr DWORD kFileHeaderBytes = 14;
constexpr DWORD kInfoHeaderBytes = 40;  // BITMAPINFOHEADER
constexpr WORD kBitmapTag = 0x4D42;     // "BM"
constexpr BYTE kPreviewPitchAndFamily = 0x52;
constexpr COLORREF kPageFrameGrey = 0x808080;
constexpr COLORREF kPageWhite = 0xFFFFFF;
constexpr LONG kTextWidthLimit = 32000;  // printed dots
constexpr ULONGLONG kCircleLimit = 0x70000000;

// Puts the value together byte by byte, so it can read from unaligned places such as offset 10 of
// a file.
DWORD ReadLe32(const BYTE* p) {
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}

WORD ReadLe16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

// The page area inside the item: side margins 25 and 10 by orientation.
struct PageArea {
    LONG x0, y0, x1, y1;
};

// Paints the white page over a grey one that sticks out 1 pixel at the left and top and 2 at the
// right and bottom. The returned area is the white rectangle, its right and bottom edges
// exclusive. A portrait item of 200 by 200 at 0,0 gives 25..176 across and 10..191 down. The
// transparent background mode set here keeps the stamp's text from painting a box behind it.
PageArea DrawPage(HDC hdc, const RECT* prc, const DRVDEVMODE* pdm) {
    const bool portrait = pdm->dm.dmOrientation == DMORIENT_PORTRAIT;
    const LONG side = portrait ? 25 : 10;
    const LONG top = portrait ? 10 : 25;
    const LONG l = prc->left + side, t = prc->top + top;
    const LONG r = prc->right - side, b = prc->bottom - top;
    HBRUSH hGrey = CreateSolidBrush(kPageFrameGrey);
    HBRUSH hWhite = CreateSolidBrush(kPageWhite);
    RECT rcFrame = {l - 1, t - 1, r + 3, b + 3};
    RECT rcPage = {l, t, r + 1, b + 1};
    FillRect(hdc, &rcFrame, hGrey);
    FillRect(hdc, &rcPage, hWhite);
    DeleteObject(hGrey);
    DeleteObject(hWhite);
    SetBkMode(hdc, TRANSPARENT);
    SetROP2(hdc, R2_COPYPEN);
    return {l, t, r + 1, b + 1};
}

// A file that can't be read or fails the check leaves the page blank, without a message.
void DrawBitmapStamp(HDC hdc, const PageArea& area, const STAMPRECORD& rec) {
    STAMPBITMAP bmp = {};
    if (ReadStampBitmapFile(rec.szBitmapPath, &bmp) != STAMPBMP_OK) {
        return;
    }
    const LONGLONG scale = rec.wScale;
    // About a tenth of the pixel size at scale 100: a width of 1000 gives 100401 / 400 = 251, then
    // 506 / 5 = 101. The added constants keep the result at 1 or more, even for scale 0.
    LONG cx = static_cast<LONG>(((bmp.lWidth * scale + 401) / 400 * 2 + 4) / 5);
    LONG cy = static_cast<LONG>(((bmp.lHeight * scale + 401) / 400 * 2 + 4) / 5);
    // Positions count through a 3 by 3 grid row by row: 5 is column 2, row 1, the right edge at
    // middle height. Numbers past 8 stay in the bottom row.
    const DWORD col = rec.dwPosition % 3;
    const DWORD row = rec.dwPosition / 3 > 2 ? 2 : rec.dwPosition / 3;
    LONG x = col == 0 ? area.x0 : col == 1 ? area.x0 + (area.x1 - area.x0) / 2 - cx / 2 : area.x1 - cx;
    LONG y = row == 0 ? area.y0 : row == 1 ? area.y0 + (area.y1 - area.y0) / 2 - cy / 2 : area.y1 - cy;

    // A large stamp may reach past the page, so drawing is clipped to it; RestoreDC takes the clip
    // off again for whatever is drawn next.
    const int saved = SaveDC(hdc);
    IntersectClipRect(hdc, area.x0, area.y0, area.x1, area.y1);
    HDC hMem = CreateCompatibleDC(hdc);
    HBITMAP hBitmap = CreateDIBitmap(hdc, &bmp.pInfo->bmiHeader, CBM_INIT, bmp.pBits, bmp.pInfo, DIB_RGB_COLORS);
    if (hMem != nullptr && hBitmap != nullptr) {
        HGDIOBJ hOld = SelectObject(hMem, hBitmap);
        // SRCAND lets the page show through where the bitmap is white and darkens it elsewhere.
        StretchBlt(hdc, x, y, cx, cy, hMem, 0, 0, bmp.lWidth, bmp.lHeight, SRCAND);
        SelectObject(hMem, hOld);
    }
    if (hBitmap != nullptr) {
        DeleteObject(hBitmap);
    }
    if (hMem != nullptr) {
        DeleteDC(hMem);
    }
    RestoreDC(hdc, saved);
    StampBitmapFree(&bmp);
}

// Indexed by the angle code, in tenths of a degree counterclockwise, so 2700 is a quarter turn
// clockwise. The table must stay in the order of the STAMPANGLE codes; a code past the last one
// gives level text.
LONG EscapementOf(WORD wAngle) {
    static const LONG kEscapement[] = {2700, 3150, 0, 450, 900};
    return wAngle <= STAMPANGLE_PLUS90 ? kEscapement[wAngle] : 0;
}

// Measures the text level, places that level box by position, shifts it so that the turned or
// circled stamp fits, and only then turns the outline and the text origin about the box's middle.
void DrawTextStamp(HDC hdc, const PageArea& area, const STAMPRECORD& rec, const DRVDEVMODE* pdm) {
    const LONG size = rec.wSize;
    LOGFONTW lf = {};
    // A height of 0 would make GDI choose its default size, so tiny stamps get 1.
    lf.lfHeight = size / 50 > 0 ? size / 50 : 1;
    lf.lfWeight = rec.wWeight;
    lf.lfItalic = static_cast<BYTE>(rec.dwItalic);
    lf.lfEscapement = EscapementOf(rec.wAngle);
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = DRAFT_QUALITY;
    lf.lfPitchAndFamily = kPreviewPitchAndFamily;
    lstrcpynW(lf.lfFaceName, rec.szFaceName, LF_FACESIZE);
    HFONT hFont = CreateFontIndirectW(&lf);
    HGDIOBJ hOldFont = SelectObject(hdc, hFont);
    SetTextAlign(hdc, TA_LEFT | TA_TOP);
    const COLORREF color = StampPreviewColor(rec.wDensity);
    SetTextColor(hdc, color);

    const INT cch = lstrlenW(rec.szText);
    SIZE ext = {};
    // Needs the font already selected. The extent is that of level text whatever the escapement,
    // which is why the turning is worked out by hand below.
    GetTextExtentPoint32W(hdc, rec.szText, cch, &ext);
    LONG w = ext.cx, h = ext.cy;
    if (rec.dwItalic) {
        w += h / 4;
    }
    // Converts the preview width to printed dots and leaves the page blank when it is too wide. At
    // a print quality of 600, a width of 768 gives exactly 32000 and is refused, while 767 is
    // drawn.
    if (static_cast<LONGLONG>(w) * pdm->dm.dmPrintQuality * 50 / 720 >= kTextWidthLimit) {
        SelectObject(hdc, hOldFont);
        DeleteObject(hFont);
        return;
    }
    // Half the width, half the height and the pen width; size 2000 gives a text height of 40 and a
    // pen of 3.
    const LONG a = w / 2, b = h / 2, p = size / 600;

    LONG c = 0;
    bool circle = false;
    if (rec.dwFrame == STAMPFRAME_CIRCLE && w != 0) {
        const ULONGLONG s = static_cast<ULONGLONG>(w) * w + static_cast<ULONGLONG>(h) * h;
        if (s >= kCircleLimit) {
            c = 1;
        } else {
            // The radius is a little more than half the text's diagonal, so the circle clears the
            // corners: w = h = 40 gives a root of 40 and a radius of 32, against a half diagonal
            // of about 28.
            c = (IntegerSquareRoot(s / 2) * 4 + 4) / 5;
            circle = true;
        }
    }

    const DWORD pos = rec.dwPosition;
    const DWORD col = pos % 3;
    const DWORD row = pos / 3 > 2 ? 2 : pos / 3;
    LONG x = col == 0 ? area.x0 : col == 1 ? area.x0 + (area.x1 - area.x0) / 2 - a : area.x1 - w;
    LONG y = row == 0 ? area.y0 : row == 1 ? area.y0 + (area.y1 - area.y0) / 2 - b : area.y1 - h;
    const WORD code = rec.wAngle;
    // A nonzero c moves the middle of the text to c from each page edge that the position names.
    // Position 4 touches no edge and needs no shift.
    if (c != 0 && pos != 4) {
        // The circle touches the page's edges.
        if (col == 0) x = area.x0 + c - a;
        if (col == 2) x = area.x1 - w + a - c;
        if (row == 0) y = area.y0 + c - b;
        if (row == 2) y = area.y1 - h + b - c;
    } else if (c == 0) {
        // Inset so that the turned text stays on the page.
        const LONG half = p / 2;
        // 74/100 is slightly more than the cosine of 45 degrees, which leaves a small margin at
        // the page edge.
        const LONG n = a * 74 / 100, m = b * 74 / 100, u = p * 74 / 100;
        // After a quarter turn the half width is b and the half height is a. With a = 50, b = 10
        // and half = 1, the left column moves x by -39, so the middle lies 11 from the edge.
        if (code == STAMPANGLE_MINUS90 || code == STAMPANGLE_PLUS90) {
            if (col == 0) x += b + half - a;
            if (col == 2) x += a - half - b;
            if (row == 0) y += a + half - b;
            if (row == 2) y += b - half - a;
        } else if (code == STAMPANGLE_MINUS45 || code == STAMPANGLE_PLUS45) {
            if (col == 0) x += u + n + m - a;
            if (col == 2) x += a - n - m - u;
            if (row == 0) y += n + m - b + (code == STAMPANGLE_PLUS45 ? u : 0);
            if (row == 2) y += b - m - n - u - (code == STAMPANGLE_MINUS45 ? u : 0);
        } else {
            if (col == 0) x += half;
            if (col == 2) x -= half;
            if (row == 0) y += half;
            if (row == 2) y -= half;
        }
    }

    // The outline and the text origin turned with the text.
    const LONG k = w * 71 / 100, j = h * 71 / 100;
    const LONG n = a * 74 / 100, m = b * 74 / 100;
    POINT pts[5];
    LONG dx = 0, dy = 0;
    // Each case lists the corners starting from the text origin; dx and dy then bring the turned
    // box back over the level one. For a = 50 and b = 10, MINUS90 moves the origin by 60 and -40,
    // to the top right corner of an upright box 20 wide and 100 high.
    switch (code) {
    case STAMPANGLE_MINUS90:
        pts[0] = {x, y}, pts[1] = {x, y + w}, pts[2] = {x - h, y + w}, pts[3] = {x - h, y};
        dx = a + b, dy = b - a;
        break;
    case STAMPANGLE_PLUS90:
        pts[0] = {x, y}, pts[1] = {x, y - w}, pts[2] = {x + h, y - w}, pts[3] = {x + h, y};
        dx = a - b, dy = a + b;
        break;
    case STAMPANGLE_MINUS45:
        pts[0] = {x, y}, pts[1] = {x + k, y + k}, pts[2] = {x + k - j, y + k + j}, pts[3] = {x - j, y + j};
        dx = m + a - n, dy = h * 74 / 100 - b - n;
        break;
    case STAMPANGLE_PLUS45:
        pts[0] = {x, y}, pts[1] = {x + k, y - k}, pts[2] = {x + k + j, y + j - k}, pts[3] = {x + j, y + j};
        dx = a - n - m, dy = n + b - m;
        break;
    default: pts[0] = {x, y}, pts[1] = {x + w, y}, pts[2] = {x + w, y + h}, pts[3] = {x, y + h}; break;
    }
    // Closes the outline; copied before the loop so that it is shifted with the others.
    pts[4] = pts[0];
    for (POINT& pt : pts) {
        pt.x += dx;
        pt.y += dy;
    }

    HPEN hPen = CreatePen(PS_SOLID, size < 200 ? 1 : p, color);
    HGDIOBJ hOldPen = SelectObject(hdc, hPen);
    if (rec.dwFrame == STAMPFRAME_RECT && w != 0) {
        Polyline(hdc, pts, 5);
    }
    if (circle) {
        // Equal start and end points make Arc draw the whole circle. Its centre is the level box's
        // middle, so dx and dy don't enter.
        Arc(hdc, x + a - c, y + b - c, x + a + c, y + b + c, x + a - c, y + b - c, x + a - c, y + b - c);
    }
    TextOutW(hdc, x + dx, y + dy, rec.szText, cch);
    // The old pen and font go back first, because GDI objects must not be deleted while selected.
    SelectObject(hdc, hOldPen);
    DeleteObject(hPen);
    SelectObject(hdc, hOldFont);
    DeleteObject(hFont);
}

}  // namespace

// Newton's iteration on 16 * n, whose root is four times that of n, until a step changes the
// estimate by 16 or less. For 1600 the last steps are 239, 172 and 160, and 160 / 4 = 40. The
// early return is needed because the loop would give 2 for n = 1; d keeps n = 0 from dividing by
// zero.
INT IntegerSquareRoot(ULONGLONG n) {
    if (n == 1) {
        return 1;
    }
    const ULONGLONG t = 16 * n;
    ULONGLONG e = t;
    for (;;) {
        const ULONGLONG d = e > 0 ? e : 1;
        const ULONGLONG next = t / (2 * d) + d / 2;
        const ULONGLONG diff = next > e ? next - e : e - next;
        e = next;
        if (diff <= 16) {
            break;
        }
    }
    const ULONGLONG root = e / 4;
    return root == 0 ? 1 : static_cast<INT>(root);
}

// Sizes and offsets are summed in 64 bits, so large header values can't wrap past the checks.
// pView is written only on success.
INT CheckStampBitmapBytes(const BYTE* pFile, DWORD cbFile, STAMPBITMAP* pView) {
    if (pFile == nullptr || cbFile < 2 || ReadLe16(pFile) != kBitmapTag) {
        return STAMPBMP_NOTBITMAP;
    }
    if (cbFile < kFileHeaderBytes + kInfoHeaderBytes) {
        return STAMPBMP_DAMAGED;
    }
    const BYTE* pHead = pFile + kFileHeaderBytes;
    const ULONGLONG offBits = ReadLe32(pFile + 10);
    const ULONGLONG cbHeader = ReadLe32(pHead);
    if (cbHeader < kInfoHeaderBytes || kFileHeaderBytes + cbHeader > cbFile) {
        return STAMPBMP_DAMAGED;
    }
    // The cast to LONG comes first so that negative values keep their sign: a negative width is
    // refused, while a negative height only means rows stored top down.
    const LONGLONG width = static_cast<LONG>(ReadLe32(pHead + 4));
    LONGLONG height = static_cast<LONG>(ReadLe32(pHead + 8));
    height = height < 0 ? -height : height;
    const WORD planes = ReadLe16(pHead + 12);
    const WORD bits = ReadLe16(pHead + 14);
    const DWORD compression = ReadLe32(pHead + 16);
    const DWORD clrUsed = ReadLe32(pHead + 32);
    if (width < 1 || width > STAMPBMP_MAX_SIDE || height < 1 || height > STAMPBMP_MAX_SIDE || planes != 1 ||
        compression != BI_RGB) {
        return STAMPBMP_DAMAGED;
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return STAMPBMP_DAMAGED;
    }
    ULONGLONG colors = clrUsed;
    if (bits <= 8) {
        const ULONGLONG most = 1ull << bits;
        // A count of 0 stands for the full table, such as 256 entries at 8 bits.
        if (colors == 0) {
            colors = most;
        }
        if (colors > most) {
            return STAMPBMP_DAMAGED;
        }
    } else if (colors > 256) {
        return STAMPBMP_DAMAGED;
    }
    const ULONGLONG tableEnd = kFileHeaderBytes + cbHeader + colors * sizeof(RGBQUAD);
    // Rows are padded to 4 bytes: 10 pixels of 24 bits take 240 bits, which become 32 bytes.
    const ULONGLONG stride = (static_cast<ULONGLONG>(width) * bits + 31) / 32 * 4;
    // offBits is held against cbFile before the subtraction, which could otherwise wrap.
    if (tableEnd > offBits || offBits > cbFile || stride * height > cbFile - offBits) {
        return STAMPBMP_DAMAGED;
    }
    if (pView == nullptr) {
        return STAMPBMP_OK;
    }
    const DWORD cbInfo = kInfoHeaderBytes + static_cast<DWORD>(colors) * sizeof(RGBQUAD);
    BITMAPINFO* pInfo = static_cast<BITMAPINFO*>(GlobalAlloc(GPTR, cbInfo));
    if (pInfo == nullptr) {
        return STAMPBMP_SHORT;
    }
    // Only the first 40 bytes of a longer header are kept, with the size set to match, and the
    // colour table is taken from behind the full header. The copied height keeps its sign, so GDI
    // still knows the row direction.
    memcpy(pInfo, pHead, kInfoHeaderBytes);
    pInfo->bmiHeader.biSize = kInfoHeaderBytes;
    pInfo->bmiHeader.biClrUsed = static_cast<DWORD>(colors);
    pInfo->bmiHeader.biSizeImage = static_cast<DWORD>(stride * height);
    memcpy(reinterpret_cast<BYTE*>(pInfo) + kInfoHeaderBytes, pHead + cbHeader, cbInfo - kInfoHeaderBytes);
    pView->pInfo = pInfo;
    // Points into the caller's buffer, which must outlive the view.
    pView->pBits = pFile + offBits;
    pView->lWidth = static_cast<LONG>(width);
    pView->lHeight = static_cast<LONG>(height);
    return STAMPBMP_OK;
}

// Clears *pBitmap first, so StampBitmapFree may follow any result. An empty file counts as
// STAMPBMP_SHORT. The file buffer passes to *pBitmap only on success and is freed here otherwise.
INT ReadStampBitmapFile(LPCWSTR pszPath, STAMPBITMAP* pBitmap) {
    memset(pBitmap, 0, sizeof *pBitmap);
    HANDLE hFile =
        CreateFileW(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        return STAMPBMP_NOFILE;
    }
    const DWORD cb = GetFileSize(hFile, nullptr);
    BYTE* pFile = cb != INVALID_FILE_SIZE && cb > 0 ? static_cast<BYTE*>(GlobalAlloc(GPTR, cb)) : nullptr;
    DWORD got = 0;
    const BOOL ok = pFile != nullptr && ReadFile(hFile, pFile, cb, &got, nullptr) && got == cb;
    CloseHandle(hFile);
    if (!ok) {
        if (pFile != nullptr) {
            GlobalFree(pFile);
        }
        return STAMPBMP_SHORT;
    }
    const INT result = CheckStampBitmapBytes(pFile, cb, pBitmap);
    if (result != STAMPBMP_OK) {
        GlobalFree(pFile);
        memset(pBitmap, 0, sizeof *pBitmap);
        return result;
    }
    pBitmap->pFile = pFile;
    pBitmap->cbFile = cb;
    return STAMPBMP_OK;
}

// pBits needs no freeing of its own, as it lies inside pFile. The final clearing makes a second
// call harmless.
void StampBitmapFree(STAMPBITMAP* pBitmap) {
    if (pBitmap->pInfo != nullptr) {
        GlobalFree(pBitmap->pInfo);
    }
    if (pBitmap->pFile != nullptr) {
        GlobalFree(pBitmap->pFile);
    }
    memset(pBitmap, 0, sizeof *pBitmap);
}

COLORREF StampPreviewColor(WORD wDensity) {
    switch (wDensity) {
    case 3041: return 0xFFFFFF;
    case 3042: return 0xC8C8C8;
    case 3043: return 0xA0A0A0;
    case 3044: return 0x888888;
    case 3045: return 0x545454;
    default: return 0x000000;
    }
}

void GetDevmodeStamp(const DRVDEVMODE* pdm, STAMPRECORD* pRecord) {
    memcpy(pRecord, pdm->ext.abStampRecord, sizeof *pRecord);
}

void SetDevmodeStamp(DRVDEVMODE* pdm, const STAMPRECORD* pRecord) {
    memcpy(pdm->ext.abStampRecord, pRecord, sizeof *pRecord);
}

// Works on a copy, so the terminators can be forced without touching the devmode; the string calls
// below depend on them. The page is painted first because the stamp goes over it. Any kind other
// than bitmap is drawn as text.
void DrawStampPreview(HDC hdc, const RECT* prcItem, const DRVDEVMODE* pdm) {
    STAMPRECORD rec;
    GetDevmodeStamp(pdm, &rec);
    rec.szText[STAMP_TEXT_CCH - 1] = 0;
    rec.szBitmapPath[STAMP_BITMAP_CCH - 1] = 0;
    rec.szFaceName[STAMP_FACE_CCH - 1] = 0;
    const PageArea area = DrawPage(hdc, prcItem, pdm);
    if (rec.dwKind == STAMPKIND_BITMAP) {
        DrawBitmapStamp(hdc, area, rec);
    } else {
        DrawTextStamp(hdc, area, rec, pdm);
    }
}

// The item size is taken before the control grows. The growth adds up with each call.
void MeasureStampPreview(HWND hDlg, MEASUREITEMSTRUCT* pMeasure) {
    HWND hList = GetDlgItem(hDlg, IDC_STAMP_PREVIEW);
    RECT rc = {};
    GetClientRect(hList, &rc);
    pMeasure->itemWidth = static_cast<UINT>(rc.right - rc.left + 1);
    pMeasure->itemHeight = static_cast<UINT>(rc.bottom - rc.top + 1);
    RECT rcWindow = {};
    GetWindowRect(hList, &rcWindow);
    SetWindowPos(hList, nullptr, 0, 0, rcWindow.right - rcWindow.left + 6, rcWindow.bottom - rcWindow.top + 6,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The item carries no text or data; it only gives the list something to have drawn. Emptying the
// list first keeps it at one item.
void ResetStampPreview(HWND hDlg) {
    HWND hList = GetDlgItem(hDlg, IDC_STAMP_PREVIEW);
    SendMessageW(hList, LB_RESETCONTENT, 0, 0);
    SendMessageW(hList, LB_ADDSTRING, 0, 0);
    InvalidateRect(hList, nullptr, TRUE);
}
