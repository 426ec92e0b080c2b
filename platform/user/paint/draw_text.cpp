// DrawTextW (lines, word breaks, alignment, '&' prefixes, end ellipsis,
// DT_CALCRECT) and the flat drawing the controls share: frames, solid
// fills, edges, focus rectangles and labels.
#include <algorithm>
#include <vector>

#include "user/user_class.h"
#include "user/windows/wnd.h"

namespace {

// Turns text into a list of lines, then measures, aligns and paints them, and offers the small
// drawing helpers that controls call. DrawTextW first expands tabs, then StripPrefix takes out the
// '&' marks, Wrap splits paragraphs and the ellipsis pass shortens lines. The underline index
// travels with each line and must be rebased or dropped whenever its text is cut. Measuring and
// drawing share these steps, so a DT_CALCRECT answer matches what is later painted with the same
// flags and width. DrawEdge and DrawLabel build on FillSolid and DrawTextW.
struct Line {
    std::u16string text;
    int underline = -1;  // index in text of the prefixed character
};

// Empty text measures 0 without a GDI call, and sz starts at zero so a failed measurement also
// gives 0.
int Width(HDC hdc, const std::u16string& s) {
    SIZE sz{0, 0};
    if (!s.empty()) GetTextExtentPoint32W(hdc, s.c_str(), (int)s.size(), &sz);
    return sz.cx;
}

// Removes '&' prefixes: "&&" is one '&', "&x" underlines x.
Line StripPrefix(const std::u16string& s, bool prefix) {
    // The underline index counts characters of the stripped text, not of the source: "A&&B&C"
    // becomes "A&BC" with underline 3.
    Line l;
    if (!prefix) {
        l.text = s;
        return l;
    }
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == u'&' && i + 1 < s.size()) {
            ++i;
            // The index is taken before the character is appended, so it is that character's own
            // position. The first prefix wins; later ones are removed but underline nothing.
            if (s[i] != u'&' && l.underline < 0) l.underline = (int)l.text.size();
        } else if (s[i] == u'&') {
            // A lone '&' at the very end has nothing to mark and is dropped.
            continue;
        }
        l.text += s[i];
    }
    return l;
}

bool IsWide(char16_t c) { return c >= 0x2E80; }

// Breaks one paragraph into lines no wider than width, at spaces or
// between wide (CJK) characters.
void Wrap(HDC hdc, const Line& para, int width, std::vector<Line>* out) {
    const std::u16string& s = para.text;
    size_t start = 0;
    while (start < s.size()) {
        size_t end = start, lastBreak = std::u16string::npos;
        while (end < s.size()) {
            // The test end > start lets one character through even when it is wider than the line;
            // without it cut would equal start and the outer loop would never end.
            if (Width(hdc, s.substr(start, end - start + 1)) > width && end > start) break;
            // A space is cut before itself, since it is trimmed anyway, while a wide character
            // stays on this line and the cut falls after it.
            if (s[end] == u' ' || IsWide(s[end])) lastBreak = s[end] == u' ' ? end : end + 1;
            ++end;
        }
        size_t cut = end;
        // Reaching the end of the text means the rest fits, so no break is used. A word with no
        // break inside it is cut where it overflows.
        if (end < s.size() && lastBreak != std::u16string::npos && lastBreak > start) cut = lastBreak;
        Line l;
        l.text = s.substr(start, cut - start);
        while (!l.text.empty() && l.text.back() == u' ') l.text.pop_back();
        // The index counted from the paragraph's start, so it is moved to count from this line's;
        // the other lines keep -1.
        if (para.underline >= (int)start && para.underline < (int)cut) l.underline = para.underline - (int)start;
        out->push_back(l);
        start = cut;
        while (start < s.size() && s[start] == u' ') ++start;
    }
    // An empty paragraph still yields one line, so blank lines keep their height.
    if (s.empty()) out->push_back(Line{});
}

}  // namespace

// Returns the height of the lines in both modes. With DT_CALCRECT it writes the size into rc and
// draws nothing.
WINBASEAPI int WINAPI DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rc, UINT fmt) {
    if (!hdc || !text || !rc) return 0;
    std::u16string s = count < 0 ? std::u16string(text) : std::u16string(text, text + count);
    if (fmt & DT_EXPANDTABS) {
        std::u16string t;
        // A tab becomes eight spaces wherever it stands; it does not advance to a tab stop.
        for (char16_t c : s) t += c == u'\t' ? std::u16string(8, u' ') : std::u16string(1, c);
        s = t;
    }
    TEXTMETRICW tm{};
    GetTextMetricsW(hdc, &tm);
    int lineH = std::max<LONG>(1, tm.tmHeight);
    int width = rc->right - rc->left;
    bool prefix = !(fmt & DT_NOPREFIX);
    std::vector<Line> lines;
    if (fmt & DT_SINGLELINE) {
        std::u16string one;
        // Line ends are removed, not turned into spaces: "a\r\nb" is drawn as "ab".
        for (char16_t c : s)
            if (c != u'\r' && c != u'\n') one += c;
        lines.push_back(StripPrefix(one, prefix));
    } else {
        size_t a = 0;
        // The test is <= so that empty text, or text ending in a newline, still yields a last
        // empty line.
        while (a <= s.size()) {
            size_t b = s.find(u'\n', a);
            std::u16string para = s.substr(a, b == std::u16string::npos ? std::u16string::npos : b - a);
            if (!para.empty() && para.back() == u'\r') para.pop_back();
            Line l = StripPrefix(para, prefix);
            if ((fmt & DT_WORDBREAK) && width > 0)
                Wrap(hdc, l, width, &lines);
            else
                lines.push_back(l);
            if (b == std::u16string::npos) break;
            a = b + 1;
        }
    }
    if (fmt & DT_END_ELLIPSIS) {
        for (auto& l : lines) {
            // Each line is shortened separately, after wrapping. Characters are dropped until the
            // text and its dots fit; if even the dots are too wide, they stand alone.
            if (Width(hdc, l.text) <= width) continue;
            while (!l.text.empty() && Width(hdc, l.text + u"...") > width) l.text.pop_back();
            l.text += u"...";
            // The last three characters are the dots, so an index there belonged to a character
            // that was cut off.
            if (l.underline >= (int)l.text.size() - 3) l.underline = -1;
        }
    }
    int total = (int)lines.size() * lineH;
    int maxW = 0;
    for (auto& l : lines) maxW = std::max(maxW, Width(hdc, l.text));
    if (fmt & DT_CALCRECT) {
        rc->right = rc->left + maxW;
        rc->bottom = rc->top + total;
        return total;
    }
    int y = rc->top;
    // Vertical placement applies to single lines. With top 10, bottom 40 and a line height of 16,
    // y is 10 + (30 - 16) / 2 = 17.
    if ((fmt & DT_SINGLELINE) && (fmt & DT_VCENTER))
        y = rc->top + ((rc->bottom - rc->top) - lineH) / 2;
    else if ((fmt & DT_SINGLELINE) && (fmt & DT_BOTTOM))
        y = rc->bottom - lineH;
    // The clip set below lasts until RestoreDC, so the caller's own clip region comes back.
    int saved = SaveDC(hdc);
    if (!(fmt & DT_NOCLIP)) IntersectClipRect(hdc, rc->left, rc->top, rc->right, rc->bottom);
    // The x and y worked out below are the top left of the text, whatever alignment the caller had
    // set.
    UINT oldAlign = SetTextAlign(hdc, TA_LEFT | TA_TOP);
    for (auto& l : lines) {
        int w = Width(hdc, l.text);
        int x = rc->left;
        if (fmt & DT_CENTER)
            x = rc->left + (width - w) / 2;
        else if (fmt & DT_RIGHT)
            x = rc->right - w;
        if (!l.text.empty()) TextOutW(hdc, x, y, l.text.c_str(), (int)l.text.size());
        if (l.underline >= 0 && !(fmt & DT_HIDEPREFIX)) {
            int ux = x + Width(hdc, l.text.substr(0, l.underline));
            int uw = Width(hdc, l.text.substr(l.underline, 1));
            // The top of the line plus the ascent is the baseline; the underline lies one pixel
            // below it.
            int uy = y + tm.tmAscent + 1;
            HPEN pen = CreatePen(PS_SOLID, 1, GetTextColor(hdc));
            HGDIOBJ op = SelectObject(hdc, pen);
            MoveToEx(hdc, ux, uy, nullptr);
            LineTo(hdc, ux + uw, uy);
            // The old pen goes back first, because GDI does not delete an object properly while it
            // is selected in a DC.
            SelectObject(hdc, op);
            DeleteObject(pen);
        }
        y += lineH;
    }
    SetTextAlign(hdc, oldAlign);
    RestoreDC(hdc, saved);
    return total;
}

WINBASEAPI BOOL WINAPI DrawEdge(HDC hdc, LPRECT rc, UINT edge, UINT flags) {
    if (!hdc || !rc) return FALSE;
    RECT r = *rc;
    // Paints one ring of the edge, then moves r in by a pixel so that the next ring, and the
    // BF_MIDDLE fill, land inside it. Bottom and right come last, so br takes the corners they
    // share with the top and left sides.
    auto line = [&](COLORREF tl, COLORREF br) {
        if (flags & BF_TOP) user::FillSolid(hdc, RECT{r.left, r.top, r.right, r.top + 1}, tl);
        if (flags & BF_LEFT) user::FillSolid(hdc, RECT{r.left, r.top, r.left + 1, r.bottom}, tl);
        if (flags & BF_BOTTOM) user::FillSolid(hdc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, br);
        if (flags & BF_RIGHT) user::FillSolid(hdc, RECT{r.right - 1, r.top, r.right, r.bottom}, br);
        InflateRect(&r, -1, -1);
    };
    COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
    COLORREF dark = GetSysColor(COLOR_3DDKSHADOW), face = GetSysColor(COLOR_3DLIGHT);
    if (flags & (BF_FLAT | BF_MONO)) {
        if (edge & 0x3) line(shadow, shadow);
        if (edge & 0xC) line(face, face);
    } else {
        // The outer ring must come before the inner one, as each call shrinks r. Where both bits
        // of a ring are set, raised wins.
        if (edge & BDR_RAISEDOUTER)
            line(face, dark);
        else if (edge & BDR_SUNKENOUTER)
            line(shadow, light);
        if (edge & BDR_RAISEDINNER)
            line(light, shadow);
        else if (edge & BDR_SUNKENINNER)
            line(dark, face);
    }
    if (flags & BF_MIDDLE) user::FillSolid(hdc, r, GetSysColor(COLOR_BTNFACE));
    // The caller gets back the area left inside the rings.
    if (flags & BF_ADJUST) *rc = r;
    return TRUE;
}

WINBASEAPI BOOL WINAPI DrawFocusRect(HDC hdc, const RECT* rc) {
    if (!hdc || !rc) return FALSE;
    // A dotted frame: every other pixel inverted.
    for (LONG x = rc->left; x < rc->right; x += 2) {
        SetPixelV(hdc, x, rc->top, RGB(0, 0, 0));
        SetPixelV(hdc, x, rc->bottom - 1, RGB(0, 0, 0));
    }
    for (LONG y = rc->top; y < rc->bottom; y += 2) {
        SetPixelV(hdc, rc->left, y, RGB(0, 0, 0));
        SetPixelV(hdc, rc->right - 1, y, RGB(0, 0, 0));
    }
    return TRUE;
}

namespace user {

// The brush lives for this one call, so callers have nothing to free.
void FillSolid(HDC hdc, const RECT& rc, COLORREF color) {
    HBRUSH b = CreateSolidBrush(color);
    FillRect(hdc, &rc, b);
    DeleteObject(b);
}

void DrawFlatFrame(HDC hdc, const RECT& rc, COLORREF color) {
    HBRUSH b = CreateSolidBrush(color);
    FrameRect(hdc, &rc, b);
    DeleteObject(b);
}

// rc is a copy, so a DT_CALCRECT result does not reach the caller. Font, background mode and text
// colour are put back before returning.
void DrawLabel(HDC hdc, HFONT font, LPCWSTR text, RECT rc, UINT format, bool enabled) {
    HGDIOBJ of = SelectObject(hdc, font ? (HGDIOBJ)font : GetStockObject(DEFAULT_GUI_FONT));
    int mode = SetBkMode(hdc, TRANSPARENT);
    COLORREF oc = GetTextColor(hdc);
    if (!enabled) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    DrawTextW(hdc, text, -1, &rc, format);
    SetTextColor(hdc, oc);
    SetBkMode(hdc, mode);
    SelectObject(hdc, of);
}

// Follows the same prefix rule as StripPrefix, so the key found is the character underlined:
// "&&x&y" skips the doubled '&' and gives 'Y'. Only a to z are raised to capitals; 0 means no
// mnemonic.
WCHAR MnemonicOf(const std::u16string& s) {
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        if (s[i] != u'&') continue;
        if (s[i + 1] == u'&') {
            ++i;
            continue;
        }
        WCHAR c = s[i + 1];
        if (c >= u'a' && c <= u'z') c = c - u'a' + u'A';
        return c;
    }
    return 0;
}

}  // namespace user
