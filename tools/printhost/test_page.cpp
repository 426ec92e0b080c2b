// The built-in test page. Everything is laid out in millimetres from the
// printable area's top left corner and drawn with ordinary GDI calls (pens,
// brushes, fonts, StretchDIBits), so the page exercises what an application
// would send the driver.
#include "test_page.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct PAGE {
    HDC hdc;
    int dpiX, dpiY;
    int cx, cy;  // printable area in dots
    bool ok = true;
    const char* failed = nullptr;  // the first call the DC refused
    DWORD error = 0;               // and its last error

    int X(double mm) const { return static_cast<int>(std::lround(mm * dpiX / 25.4)); }
    int Y(double mm) const { return static_cast<int>(std::lround(mm * dpiY / 25.4)); }
    // A font height in dots for a size in points.
    int Points(double pt) const { return static_cast<int>(std::lround(pt * dpiY / 72.0)); }
};

void Check(PAGE& p, bool ok, const char* call) {
    if (!ok && p.ok) {
        p.failed = call;
        p.error = GetLastError();
    }
    p.ok = p.ok && ok;
}

void Text(PAGE& p, double xmm, double ymm, const char16_t* face, double pt, int weight, const std::u16string& s) {
    HFONT font = CreateFontW(-p.Points(pt), 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
    if (font == nullptr) {
        Check(p, false, "CreateFontW");
        return;
    }
    HGDIOBJ old = SelectObject(p.hdc, font);
    Check(p, TextOutW(p.hdc, p.X(xmm), p.Y(ymm), s.data(), static_cast<int>(s.size())) != FALSE, "TextOutW");
    SelectObject(p.hdc, old);
    DeleteObject(font);
}

std::u16string Ascii(const char* s) { return std::u16string(s, s + std::char_traits<char>::length(s)); }

// A frame around the printable area, rules of several widths and a scale.
void DrawRules(PAGE& p, double widthMm) {
    HGDIOBJ oldBrush = SelectObject(p.hdc, GetStockObject(NULL_BRUSH));
    HPEN frame = CreatePen(PS_SOLID, p.X(0.3), RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(p.hdc, frame);
    Check(p, Rectangle(p.hdc, p.X(2), p.Y(2), p.cx - p.X(2), p.cy - p.Y(2)) != FALSE, "Rectangle");
    SelectObject(p.hdc, oldPen);
    DeleteObject(frame);

    // The scale: a tick every millimetre, longer every 5 and 10.
    const double length = widthMm - 20 < 150 ? widthMm - 20 : 150;
    Check(p, MoveToEx(p.hdc, p.X(10), p.Y(40), nullptr) != FALSE, "MoveToEx");
    Check(p, LineTo(p.hdc, p.X(10 + length), p.Y(40)) != FALSE, "LineTo");
    for (int mm = 0; mm <= static_cast<int>(length); ++mm) {
        const double tick = mm % 10 == 0 ? 4 : mm % 5 == 0 ? 2.5 : 1.5;
        Check(p, MoveToEx(p.hdc, p.X(10 + mm), p.Y(40), nullptr) != FALSE, "MoveToEx");
        Check(p, LineTo(p.hdc, p.X(10 + mm), p.Y(40 - tick)) != FALSE, "LineTo");
        if (mm % 10 == 0 && mm > 0)
            Text(p, 10 + mm - 1.5, 31, u"Arial", 6, FW_NORMAL, Ascii(std::to_string(mm / 10).c_str()));
    }
    Text(p, 10, 42, u"Arial", 7, FW_NORMAL, u"centimetres");

    // Rules of growing width.
    const double widths[] = {0.1, 0.25, 0.5, 1.0, 2.0};
    double y = 52;
    for (double w : widths) {
        HPEN pen = CreatePen(PS_SOLID, p.X(w) > 0 ? p.X(w) : 1, RGB(0, 0, 0));
        HGDIOBJ old = SelectObject(p.hdc, pen);
        Check(p, MoveToEx(p.hdc, p.X(10), p.Y(y), nullptr) != FALSE, "MoveToEx");
        Check(p, LineTo(p.hdc, p.X(90), p.Y(y)) != FALSE, "LineTo");
        SelectObject(p.hdc, old);
        DeleteObject(pen);
        char label[32];
        snprintf(label, sizeof label, "%.2f mm", w);
        Text(p, 95, y - 1.5, u"Arial", 7, FW_NORMAL, Ascii(label));
        y += 6;
    }
    SelectObject(p.hdc, oldBrush);
}

// A circle beside the rules: the page's curve.
void DrawCircle(PAGE& p, double cxMm, double cyMm, double rMm) {
    HGDIOBJ oldBrush = SelectObject(p.hdc, GetStockObject(NULL_BRUSH));
    HPEN pen = CreatePen(PS_SOLID, p.X(0.5), RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(p.hdc, pen);
    Check(p, Ellipse(p.hdc, p.X(cxMm - rMm), p.Y(cyMm - rMm), p.X(cxMm + rMm), p.Y(cyMm + rMm)) != FALSE, "Ellipse");
    SelectObject(p.hdc, oldPen);
    DeleteObject(pen);
    SelectObject(p.hdc, oldBrush);
}

// Six boxes from white to black, each framed.
void DrawGreyBoxes(PAGE& p, double top) {
    for (int i = 0; i < 6; ++i) {
        const int level = 255 - i * 51;
        HBRUSH brush = CreateSolidBrush(RGB(level, level, level));
        HGDIOBJ old = SelectObject(p.hdc, brush);
        const double left = 10 + i * 25;
        Check(p, Rectangle(p.hdc, p.X(left), p.Y(top), p.X(left + 20), p.Y(top + 20)) != FALSE, "Rectangle");
        SelectObject(p.hdc, old);
        DeleteObject(brush);
        char label[16];
        snprintf(label, sizeof label, "%d %%", i * 20);
        Text(p, left + 6, top + 21, u"Arial", 7, FW_NORMAL, Ascii(label));
    }
}

// Text in several sizes, Latin and Japanese faces.
double DrawTextSizes(PAGE& p, double top) {
    const double sizes[] = {6, 8, 10, 12, 16, 24};
    double y = top;
    for (double pt : sizes) {
        char line[96];
        // The larger sizes get a shorter line, so that it stays on an A5 page.
        snprintf(line, sizeof line,
                 pt < 16 ? "%g pt  The quick brown fox jumps over the lazy dog 0123456789"
                         : "%g pt  Quick brown fox 0123456789",
                 pt);
        Text(p, 10, y, u"Arial", pt, FW_NORMAL, Ascii(line));
        y += pt * 25.4 / 72 * 1.4;
    }
    Text(p, 10, y, u"ＭＳ 明朝", 12, FW_NORMAL, u"12 pt 明朝  日本語の印刷テスト、かなカナ漢字。");
    y += 7;
    Text(p, 10, y, u"ＭＳ ゴシック", 12, FW_BOLD, u"12 pt ゴシック（太字） 日本語の印刷テスト");
    return y + 8;
}

// A 24-bit image 256 x 256: a grey ramp left to right, a colour ramp top to
// bottom and a ring, stretched onto a 60 mm square.
void DrawImage(PAGE& p, double left, double top) {
    const int n = 256;
    const int stride = n * 3;  // a multiple of four
    std::vector<BYTE> bits(static_cast<size_t>(stride) * n);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            BYTE* px = &bits[static_cast<size_t>(y) * stride + x * 3];  // blue, green, red
            const double dx = x - n / 2.0, dy = y - n / 2.0;
            const double r = std::sqrt(dx * dx + dy * dy);
            if (r > 90 && r < 110) {
                px[0] = px[1] = px[2] = 0;
            } else if (y < n / 2) {
                px[0] = px[1] = px[2] = static_cast<BYTE>(x);
            } else {
                px[2] = static_cast<BYTE>(x);
                px[1] = static_cast<BYTE>(255 - x);
                px[0] = static_cast<BYTE>(y);
            }
        }
    }
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = n;
    bmi.bmiHeader.biHeight = -n;  // top-down
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 24;
    bmi.bmiHeader.biCompression = BI_RGB;
    SetStretchBltMode(p.hdc, HALFTONE);
    Check(p,
          StretchDIBits(p.hdc, p.X(left), p.Y(top), p.X(60), p.Y(60), 0, 0, n, n, bits.data(), &bmi, DIB_RGB_COLORS,
                        SRCCOPY) > 0,
          "StretchDIBits");
}

}  // namespace

bool DrawTestPage(HDC hdc, const std::u16string& printerName, std::string* error) {
    PAGE p{hdc, GetDeviceCaps(hdc, LOGPIXELSX), GetDeviceCaps(hdc, LOGPIXELSY), GetDeviceCaps(hdc, HORZRES),
           GetDeviceCaps(hdc, VERTRES)};
    if (p.dpiX <= 0 || p.dpiY <= 0 || p.cx <= 0 || p.cy <= 0) {
        *error = "the printer DC answers no resolution or page size";
        return false;
    }
    const double widthMm = p.cx * 25.4 / p.dpiX, heightMm = p.cy * 25.4 / p.dpiY;
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, RGB(0, 0, 0));
    SetTextAlign(hdc, TA_LEFT | TA_TOP);

    Text(p, 10, 8, u"Arial", 24, FW_BOLD, u"Quillstream QRIX test page");
    char info[160];
    snprintf(info, sizeof info, "%d x %d dpi, printable area %.1f x %.1f mm", p.dpiX, p.dpiY, widthMm, heightMm);
    Text(p, 10, 20, u"Arial", 10, FW_NORMAL, printerName + u"  -  " + Ascii(info));

    DrawRules(p, widthMm);
    DrawCircle(p, widthMm - 20 < 135 ? widthMm - 20 : 135, 64, 12);
    DrawGreyBoxes(p, 86);
    const double below = DrawTextSizes(p, 118);
    DrawImage(p, 10, below);
    if (!p.ok) *error = std::string(p.failed) + " failed (error " + std::to_string(p.error) + ")";
    return p.ok;
}
