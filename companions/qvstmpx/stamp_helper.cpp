// Stand-in for the stamp helper qvstmpx: DrvStampString, DrvStampStringZ,
// DrvStampBitmap and DrvStampBitmapZ draw a text or bitmap-file stamp on the
// device context they are given, and record every call for the tests
// (quillctl/companions.h). How a stamp is laid out is this stand-in's own
// choice: the page area is a three-by-three grid, a stamp sits in its cell a
// quarter inch from the page edges, and a nonzero drawing mode blanks the
// stamp's box white before drawing (a zero mode draws over the page).
#include <quillctl/companions.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

namespace {

// Draws text and bitmap-file stamps on a caller's device context and keeps a log of the attempts.
// The exported functions pass their own name to a shared wrapper, which copies the arguments into
// a log entry, draws, and stores the entry with the result and the rectangle covered. Both kinds
// of stamp work out their box size in device pixels first and then ask one routine for the box's
// centre in the page grid. The lock guards the log alone and is not held while drawing.
std::mutex g_lock;
std::vector<QUILL_STAMP_CALL> g_calls;

// Cuts the text to cb - 1 characters and terminates it; a null text becomes an empty one. cb must
// be at least 1, since the terminator is written in any case.
void CopyCut(char* out, size_t cb, const char* text) {
    size_t n = 0;
    if (text != nullptr) {
        for (; n + 1 < cb && text[n] != 0; ++n) {
            out[n] = text[n];
        }
    }
    out[n] = 0;
}

// Takes the lock itself, so a caller must not hold it.
void Record(const QUILL_STAMP_CALL& call) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_calls.push_back(call);
}

std::u16string Widen(const char* text) {
    if (text == nullptr || *text == 0) {
        return std::u16string();
    }
    int cch = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (cch <= 0) {
        return std::u16string();
    }
    std::u16string out(static_cast<size_t>(cch), u'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), cch);
    // With a length of -1 the count includes the terminator, which is dropped here so that size()
    // is the number of characters to draw.
    out.resize(static_cast<size_t>(cch - 1));
    return out;
}

// The stamp's centre for a box of bw x bh in the page area's grid cell.
POINT CellCentre(DWORD position, LONG width, LONG height, DWORD dpi, LONG bw, LONG bh) {
    // Cells run row by row from the top left, 0 to 8; a larger number falls back to the middle
    // cell.
    if (position > 8) {
        position = 4;
    }
    const LONG col = static_cast<LONG>(position % 3);
    const LONG row = static_cast<LONG>(position / 3);
    LONG marginX = static_cast<LONG>(dpi / 4);
    LONG marginY = marginX;
    // On a small page the quarter inch is capped at a tenth of the side: 600 pixels wide at 600
    // dpi gives a margin of 60, not 150.
    if (marginX > width / 10) marginX = width / 10;
    if (marginY > height / 10) marginY = height / 10;
    POINT c;
    // The halves are split so that an odd box still meets the margin exactly once callers take
    // centre - bw / 2 as its left edge. With width 4800, margin 150 and bw 1001 the right column's
    // centre is 4800 - 150 - 501 = 4149, so the box runs from 3649 to 4650.
    c.x = col == 0 ? marginX + bw / 2 : col == 1 ? width / 2 : width - marginX - (bw - bw / 2);
    c.y = row == 0 ? marginY + bh / 2 : row == 1 ? height / 2 : height - marginY - (bh - bh / 2);
    return c;
}

// A resolution of 0 means the device's own vertical one, or 96 when the device gives none.
DWORD Resolution(HDC hdc, DWORD dpi) {
    if (dpi != 0) {
        return dpi;
    }
    int caps = hdc != nullptr ? GetDeviceCaps(hdc, LOGPIXELSY) : 0;
    return caps > 0 ? static_cast<DWORD>(caps) : 96;
}

// A point of the box (dx, dy from its unrotated top-left corner) turned by
// the angle about the box's centre, which lands on centre.
POINT Turn(double dx, double dy, double cw, double ch, double a, POINT centre) {
    // Offsets are taken from the box's centre, so that point stays fixed. For a 100 x 20 box at 90
    // degrees the middle of the right edge, (100, 10), becomes (50, 0) and then (0, -50): straight
    // above the centre.
    const double x = dx - cw / 2, y = dy - ch / 2;
    // Counter-clockwise on the page, whose y axis points down.
    const double tx = x * std::cos(a) + y * std::sin(a);
    const double ty = -x * std::sin(a) + y * std::cos(a);
    POINT p;
    p.x = centre.x + static_cast<LONG>(std::lround(tx));
    p.y = centre.y + static_cast<LONG>(std::lround(ty));
    return p;
}

INT DrawString(HDC hdc, const char* pszText, DWORD position, INT size, INT angle, INT weight, DWORD italic,
               const char* pszFace, DWORD drawMode, COLORREF color, INT frame, LONG width, LONG height, DWORD dpiIn,
               RECT* drawn) {
    const std::u16string text = Widen(pszText);
    if (hdc == nullptr || width <= 0 || height <= 0 || size <= 0 || text.empty()) {
        return 0;
    }
    const DWORD dpi = Resolution(hdc, dpiIn);
    // At 600 dpi a size of 120, 12 points, gives 120 * 600 / 720 = 100 pixels.
    LONG em = MulDiv(size, static_cast<int>(dpi), 720);  // size is in 0.1 point
    if (em < 1) em = 1;

    LOGFONTW lf = {};
    // A negative height asks GDI for the character height; a positive one would mean the cell
    // height, which includes internal leading.
    lf.lfHeight = -em;
    lf.lfWeight = weight;
    // The field is a single byte, so a plain cast would turn a value such as 256 into 0.
    lf.lfItalic = italic ? 1 : 0;
    lf.lfCharSet = DEFAULT_CHARSET;
    const std::u16string face = Widen(pszFace);
    for (size_t i = 0; i < face.size() && i + 1 < LF_FACESIZE; ++i) {
        lf.lfFaceName[i] = face[i];
    }
    // Measured upright, drawn turned.
    HFONT hUpright = CreateFontIndirectW(&lf);
    // GDI takes both angles in tenths of a degree, counter-clockwise, which matches Turn. The
    // upright font supplies the extents because the box is computed unrotated and turned
    // afterwards.
    lf.lfEscapement = angle;
    lf.lfOrientation = angle;
    HFONT hTurned = CreateFontIndirectW(&lf);
    if (hUpright == nullptr || hTurned == nullptr) {
        if (hUpright) DeleteObject(hUpright);
        if (hTurned) DeleteObject(hTurned);
        return 0;
    }
    HGDIOBJ hOldFont = SelectObject(hdc, hUpright);
    SIZE ext = {0, 0};
    GetTextExtentPoint32W(hdc, text.c_str(), static_cast<int>(text.size()), &ext);
    SelectObject(hdc, hTurned);

    const double a = angle / 10.0 * M_PI / 180.0;
    // A quarter of the em, rounded up, between text and frame: 25 pixels for an em of 100. Without
    // a frame the box hugs the text.
    const LONG pad = frame != 0 ? (em + 3) / 4 : 0;
    const double bw0 = ext.cx + 2.0 * pad, bh0 = ext.cy + 2.0 * pad;
    LONG bw, bh;
    double diameter = 0;
    if (frame == 1) {
        // The circle goes round the text's diagonal, so its size does not depend on the angle.
        // Text of 300 x 100 with a pad of 25 gives 316.2 + 50, rounded to 366.
        diameter = std::hypot(static_cast<double>(ext.cx), static_cast<double>(ext.cy)) + 2.0 * pad;
        bw = bh = static_cast<LONG>(std::lround(diameter));
    } else {
        // Otherwise the upright rectangle that encloses the turned box: 200 x 100 at 90 degrees
        // becomes 100 x 200. The grid placement needs this size to keep a turned stamp inside the
        // margins.
        bw = static_cast<LONG>(std::lround(std::fabs(bw0 * std::cos(a)) + std::fabs(bh0 * std::sin(a))));
        bh = static_cast<LONG>(std::lround(std::fabs(bw0 * std::sin(a)) + std::fabs(bh0 * std::cos(a))));
    }
    const POINT centre = CellCentre(position, width, height, dpi, bw, bh);
    // The corners go round the box in order; any crossing order would make Polygon draw a bow tie.
    POINT box[4] = {Turn(0, 0, bw0, bh0, a, centre), Turn(bw0, 0, bw0, bh0, a, centre),
                    Turn(bw0, bh0, bw0, bh0, a, centre), Turn(0, bh0, bw0, bh0, a, centre)};
    const LONG r = bw / 2;

    const int penWidth = em / 24 > 1 ? em / 24 : 1;
    HPEN hPen = CreatePen(PS_SOLID, penWidth, color);
    HBRUSH hWhite = CreateSolidBrush(RGB(255, 255, 255));
    // The null pen keeps the white fill from getting an outline. This selection and the next
    // return the caller's own pen and brush, which must be kept for the restore at the end.
    HGDIOBJ hOldPen = SelectObject(hdc, GetStockObject(NULL_PEN));
    HGDIOBJ hOldBrush = SelectObject(hdc, hWhite);
    if (drawMode != 0) {
        if (frame == 1) {
            Ellipse(hdc, centre.x - r, centre.y - r, centre.x - r + bw, centre.y - r + bh);
        } else {
            Polygon(hdc, box, 4);
        }
    }
    const int oldBk = SetBkMode(hdc, TRANSPARENT);
    const COLORREF oldColor = SetTextColor(hdc, color);
    // TextOutW places the text by its top-left corner, so the origin below is the padded corner
    // turned with the box. The caller's alignment would shift the text out of its frame.
    const UINT oldAlign = SetTextAlign(hdc, TA_LEFT | TA_TOP);
    const POINT origin = Turn(pad, pad, bw0, bh0, a, centre);
    TextOutW(hdc, origin.x, origin.y, text.c_str(), static_cast<int>(text.size()));
    if (frame != 0) {
        SelectObject(hdc, hPen);
        // The frame is drawn after the text, so it needs an empty brush; the white one would paint
        // over the text.
        SelectObject(hdc, GetStockObject(NULL_BRUSH));
        if (frame == 1) {
            Ellipse(hdc, centre.x - r, centre.y - r, centre.x - r + bw, centre.y - r + bh);
        } else {
            Polygon(hdc, box, 4);
        }
    }
    SetTextAlign(hdc, oldAlign);
    SetTextColor(hdc, oldColor);
    SetBkMode(hdc, oldBk);
    // The caller's objects go back first, because GDI does not delete a pen, brush or font
    // properly while it is selected into a device context.
    SelectObject(hdc, hOldBrush);
    SelectObject(hdc, hOldPen);
    SelectObject(hdc, hOldFont);
    DeleteObject(hPen);
    DeleteObject(hWhite);
    DeleteObject(hUpright);
    DeleteObject(hTurned);
    // Reports the upright enclosing rectangle, not the turned corners.
    drawn->left = centre.x - bw / 2;
    drawn->top = centre.y - bh / 2;
    drawn->right = drawn->left + bw;
    drawn->bottom = drawn->top + bh;
    return 1;
}

// Reads a whole file named by an ANSI path; empty when it cannot.
std::vector<BYTE> ReadFileBytes(const char* pszPath) {
    std::vector<BYTE> bytes;
    const std::u16string path = Widen(pszPath);
    if (path.empty()) {
        return bytes;
    }
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return bytes;
    }
    const DWORD cb = GetFileSize(h, nullptr);
    if (cb != INVALID_FILE_SIZE && cb <= 64u * 1024 * 1024) {
        bytes.resize(cb);
        DWORD got = 0;
        // An empty file or a short read gives the same empty result as a file that cannot be
        // opened.
        if (cb == 0 || !ReadFile(h, bytes.data(), cb, &got, nullptr) || got != cb) {
            bytes.clear();
        }
    }
    CloseHandle(h);
    return bytes;
}

INT DrawBitmap(HDC hdc, const char* pszPath, DWORD position, INT scale, DWORD drawMode, LONG width, LONG height,
               DWORD dpiIn, RECT* drawn) {
    if (hdc == nullptr || width <= 0 || height <= 0 || scale <= 0) {
        return 0;
    }
    const std::vector<BYTE> file = ReadFileBytes(pszPath);
    // An uncompressed Windows bitmap file, every part inside the file.
    if (file.size() < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) || file[0] != 'B' || file[1] != 'M') {
        return 0;
    }
    BITMAPFILEHEADER bfh;
    BITMAPINFOHEADER bih;
    std::memcpy(&bfh, file.data(), sizeof(bfh));
    std::memcpy(&bih, file.data() + sizeof(bfh), sizeof(bih));
    // INT_MIN has no positive height (its negation overflows): no bitmap.
    if (bih.biHeight == std::numeric_limits<LONG>::min()) {
        return 0;
    }
    const LONG srcW = bih.biWidth;
    // A negative height marks rows stored top to bottom. The sign stays in the header handed to
    // GDI; only the size arithmetic uses the positive value.
    const LONG srcH = bih.biHeight < 0 ? -bih.biHeight : bih.biHeight;
    const WORD bpp = bih.biBitCount;
    if (bih.biSize < sizeof(BITMAPINFOHEADER) || bih.biCompression != BI_RGB || srcW <= 0 || srcH <= 0 ||
        srcW > 20000 || srcH > 20000 || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)) {
        return 0;
    }
    // A color count of 0, or one too large for the depth, means the full table: 256 entries at 8
    // bits. Depths of 24 and 32 bits carry no table here.
    const size_t colors =
        bpp <= 8 ? (bih.biClrUsed != 0 && bih.biClrUsed < (1u << bpp) ? bih.biClrUsed : 1u << bpp) : 0;
    const size_t cbInfo = sizeof(BITMAPINFOHEADER) + colors * sizeof(RGBQUAD);
    // Rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, so 15 bytes become 16.
    const size_t stride = ((static_cast<size_t>(srcW) * bpp + 31) / 32) * 4;
    // The offset is compared with the file size before the subtraction, which is unsigned and
    // would wrap for an offset past the end.
    if (sizeof(bfh) + bih.biSize + colors * sizeof(RGBQUAD) > file.size() || bfh.bfOffBits > file.size() ||
        stride * static_cast<size_t>(srcH) > file.size() - bfh.bfOffBits) {
        return 0;
    }
    std::vector<BYTE> info(cbInfo);
    std::memcpy(info.data(), &bih, sizeof(bih));
    // A file may have a longer header, with its colors after it. The copy keeps only the basic
    // header, so its size field must say so for GDI to find the colors right behind it.
    reinterpret_cast<BITMAPINFOHEADER*>(info.data())->biSize = sizeof(BITMAPINFOHEADER);
    std::memcpy(info.data() + sizeof(bih), file.data() + sizeof(bfh) + bih.biSize, colors * sizeof(RGBQUAD));

    const DWORD dpi = Resolution(hdc, dpiIn);
    // The file's own resolution when it names one, else 96 dpi.
    double srcDpi = bih.biXPelsPerMeter > 0 ? bih.biXPelsPerMeter * 0.0254 : 96.0;
    // Fewer than 40 pixels per meter comes to less than 1 dpi and is treated as no resolution.
    if (srcDpi < 1) srcDpi = 96.0;
    // Scale is in percent: 300 pixels at 100, from 96 dpi to 600 dpi, become 300 * 600 / 96 =
    // 1875.
    double fw = srcW * (scale / 100.0) * dpi / srcDpi;
    double fh = srcH * (scale / 100.0) * dpi / srcDpi;
    // Never drawn larger than the page: a bigger stamp is shrunk to fit, its
    // proportions kept, so a small bitmap at a huge scale stays one page of work.
    if (fw > width || fh > height) {
        // The tighter side decides: 9600 x 3300 on a 4800 x 6600 page gives k = 0.5 and a stamp of
        // 4800 x 1650.
        const double k = std::min(width / fw, height / fh);
        fw *= k;
        fh *= k;
    }
    const LONG bw = static_cast<LONG>(std::lround(fw));
    const LONG bh = static_cast<LONG>(std::lround(fh));
    // A tiny scale or a very thin bitmap can round to nothing, which counts as a failure.
    if (bw <= 0 || bh <= 0) {
        return 0;
    }
    const POINT centre = CellCentre(position, width, height, dpi, bw, bh);
    const LONG x = centre.x - bw / 2, y = centre.y - bh / 2;
    // SRCCOPY replaces the page under the bitmap, white parts included. SRCAND combines the bits,
    // so white pixels leave the page as it was and black ones turn it black.
    const int lines = StretchDIBits(hdc, x, y, bw, bh, 0, 0, srcW, srcH, file.data() + bfh.bfOffBits,
                                    reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS,
                                    drawMode != 0 ? SRCCOPY : SRCAND);
    if (lines <= 0) {
        return 0;
    }
    drawn->left = x;
    drawn->top = y;
    drawn->right = x + bw;
    drawn->bottom = y + bh;
    return 1;
}

INT StampString(const char* function, HDC hdc, LPCSTR pszText, DWORD position, INT size, INT angle, INT weight,
                DWORD italic, LPCSTR pszFace, DWORD drawMode, COLORREF color, INT frame, LONG width, LONG height,
                DWORD dpi) {
    QUILL_STAMP_CALL call = {};
    CopyCut(call.function, sizeof(call.function), function);
    call.hdc = hdc;
    // Only the logged text is cut to its array; DrawString gets the full one.
    CopyCut(call.text, sizeof(call.text), pszText);
    call.position = position;
    call.size = size;
    call.angle = angle;
    call.weight = weight;
    call.italic = italic;
    CopyCut(call.face, sizeof(call.face), pszFace);
    call.drawMode = drawMode;
    call.color = color;
    call.frame = frame;
    call.pageWidth = width;
    call.pageHeight = height;
    // Logs the resolution as passed, so a 0 stays 0 even though drawing uses the device's value.
    call.resolution = dpi;
    call.result = DrawString(hdc, pszText, position, size, angle, weight, italic, pszFace, drawMode, color, frame,
                             width, height, dpi, &call.drawn);
    // Logged after drawing so that the entry holds the result and rectangle. A failed stamp is
    // logged too, with result 0 and an all-zero rectangle.
    Record(call);
    return call.result;
}

INT StampBitmap(const char* function, HDC hdc, LPCSTR pszPath, DWORD position, INT scale, DWORD drawMode, INT reserved,
                LONG width, LONG height, DWORD dpi) {
    QUILL_STAMP_CALL call = {};
    CopyCut(call.function, sizeof(call.function), function);
    call.hdc = hdc;
    CopyCut(call.text, sizeof(call.text), pszPath);
    call.position = position;
    // Bitmap entries reuse the text stamp's fields: size holds the scale, weight the reserved
    // argument, which drawing ignores, and text the path. Angle, italic, face, color and frame
    // stay zero.
    call.size = scale;
    call.weight = reserved;
    call.drawMode = drawMode;
    call.pageWidth = width;
    call.pageHeight = height;
    call.resolution = dpi;
    call.result = DrawBitmap(hdc, pszPath, position, scale, drawMode, width, height, dpi, &call.drawn);
    Record(call);
    return call.result;
}

}  // namespace

QUILL_EXPORT INT WINAPI DrvStampString(HDC hdc, LPCSTR pszText, DWORD dwPosition, INT iSize, INT iAngle, INT iWeight,
                                       DWORD dwItalic, LPCSTR pszFace, DWORD dwDrawMode, COLORREF crColor, INT iFrame,
                                       LONG lPageWidth, LONG lPageHeight, DWORD dwResolution) {
    return StampString("DrvStampString", hdc, pszText, dwPosition, iSize, iAngle, iWeight, dwItalic, pszFace,
                       dwDrawMode, crColor, iFrame, lPageWidth, lPageHeight, dwResolution);
}

// Draws exactly as DrvStampString does; only the name in the log differs.
QUILL_EXPORT INT WINAPI DrvStampStringZ(HDC hdc, LPCSTR pszText, DWORD dwPosition, INT iSize, INT iAngle, INT iWeight,
                                        DWORD dwItalic, LPCSTR pszFace, DWORD dwDrawMode, COLORREF crColor, INT iFrame,
                                        LONG lPageWidth, LONG lPageHeight, DWORD dwResolution) {
    return StampString("DrvStampStringZ", hdc, pszText, dwPosition, iSize, iAngle, iWeight, dwItalic, pszFace,
                       dwDrawMode, crColor, iFrame, lPageWidth, lPageHeight, dwResolution);
}

QUILL_EXPORT INT WINAPI DrvStampBitmap(HDC hdc, LPCSTR pszPath, DWORD dwPosition, INT iScale, DWORD dwDrawMode,
                                       INT iReserved, LONG lPageWidth, LONG lPageHeight, DWORD dwResolution) {
    return StampBitmap("DrvStampBitmap", hdc, pszPath, dwPosition, iScale, dwDrawMode, iReserved, lPageWidth,
                       lPageHeight, dwResolution);
}

QUILL_EXPORT INT WINAPI DrvStampBitmapZ(HDC hdc, LPCSTR pszPath, DWORD dwPosition, INT iScale, DWORD dwDrawMode,
                                        INT iReserved, LONG lPageWidth, LONG lPageHeight, DWORD dwResolution) {
    return StampBitmap("DrvStampBitmapZ", hdc, pszPath, dwPosition, iScale, dwDrawMode, iReserved, lPageWidth,
                       lPageHeight, dwResolution);
}

// ------------------------------------------------------------ test side doors

QUILL_EXPORT DWORD QuillStampCallCount(void) {
    std::lock_guard<std::mutex> guard(g_lock);
    return static_cast<DWORD>(g_calls.size());
}

// Entries are numbered from 0 in the order the stamps finished; an index past the end returns
// FALSE and leaves *out alone.
QUILL_EXPORT BOOL QuillStampGetCall(DWORD index, QUILL_STAMP_CALL* out) {
    std::lock_guard<std::mutex> guard(g_lock);
    if (out == nullptr || index >= g_calls.size()) {
        return FALSE;
    }
    *out = g_calls[index];
    return TRUE;
}

QUILL_EXPORT void QuillStampClearCalls(void) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_calls.clear();
}
