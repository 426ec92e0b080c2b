// Text functions of a DC: metrics and extents of the selected font, text
// layout (alignment, spacing arrays, character extra, escapement, underline
// and strike-out) and its output as a glyph run to the DC's target, and the
// font enumeration.
#include <cmath>
#include <cstring>

#include "gdi/app/dc.h"
#include "gdi/app/font.h"
#include "gdi/app/printer.h"
#include "gdi/app/text_layout.h"
#include "kernel/text.h"
#include "windows.h"

namespace gdi {

// Measures and draws text from one shared layout. This function walks the string once and gives
// each glyph a pen position relative to the start of the text, in device units and with the
// escapement applied. The extent functions divide the resulting lengths by the DC's scale to get
// logical units, while ExtTextOutW moves the glyphs to the aligned reference point and sends them
// to the open path or the draw target. Printer DCs may answer first for metrics, extents and
// device fonts. Font enumeration stands apart and works from a fixed face table.
TextLayout LayoutText(DcObject& dc, RealFont& font, const char16_t* s, UINT n, const INT* dx, bool pdy,
                      bool glyphIndexes) {
    TextLayout out;
    // The escapement is in tenths of a degree, counter-clockwise. Device y grows downwards, hence
    // the negated sine: 900 gives a direction of (0, -1), straight up.
    double a = font.Escapement() / 10.0 * M_PI / 180.0;
    out.dirX = std::cos(a);
    out.dirY = -std::sin(a);
    double sx = dc.ScaleX();
    double extra = dc.a.charExtra * sx;
    double penX = 0, penY = 0;
    size_t i = 0, k = 0;
    while (i < n) {
        // NextCodePoint moves i itself, so the starting index is kept to record the character with
        // its glyph.
        size_t at = i;
        uint32_t cp = glyphIndexes ? s[i++] : NextCodePoint(s, n, &i);
        UINT glyph = glyphIndexes ? cp : font.GlyphIndex(cp);
        // In glyph index text cp is not a character, so the wide character test would mean
        // nothing.
        bool turned = font.Vertical() && !glyphIndexes && IsWideCharacter(cp);
        out.glyphs.push_back(LaidGlyph{glyph, s[at], penX, penY, turned});
        double ax, ay;
        if (dx) {
            // Given spacing replaces both the font's advance and the character extra. With pdy the
            // array holds pairs, x at 2k and y at 2k + 1.
            double step = dx[pdy ? 2 * k : k] * sx;
            ax = step * out.dirX;
            ay = step * out.dirY;
            if (pdy) {
                ax += 0;
                ay += dx[2 * k + 1] * dc.ScaleY() * -1;  // pdy values go up the page
            }
        } else {
            // Advances are in 64ths of a pixel, so 640 is 10 pixels. A glyph without an image adds
            // no width of its own but still gets the character extra.
            const GlyphImage* img = font.Glyph(glyph, turned);
            ax = (img ? img->advX / 64.0 : 0) + extra * out.dirX;
            ay = (img ? img->advY / 64.0 : 0) + extra * out.dirY;
        }
        penX += ax;
        penY += ay;
        out.advances.push_back(std::hypot(ax, ay));
        ++k;
    }
    // This is the straight distance from start to end, so it also holds for a slanted baseline.
    out.width = std::hypot(penX, penY);
    out.endX = penX;
    out.endY = penY;
    return out;
}

}  // namespace gdi

using namespace gdi;

WINBASEAPI BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm) {
    DC_OR(FALSE);
    if (!lptm) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // When the printer declines, the metrics of the realised font are used instead.
    if (dc.printer && PrinterTextMetrics(dc, lptm)) return TRUE;
    auto f = CurrentFont(dc);
    if (!f) return FALSE;
    TEXTMETRICW tm = f->Metrics();
    double sy = dc.ScaleY(), sx = dc.ScaleX();
    // Font metrics are in device pixels; dividing by the scale makes them logical, so a height of
    // 32 at scale 2 is reported as 16.
    auto Y = [sy](LONG v) { return (LONG)std::lround(v / sy); };
    auto X = [sx](LONG v) { return (LONG)std::lround(v / sx); };
    tm.tmHeight = Y(tm.tmHeight);
    tm.tmAscent = Y(tm.tmAscent);
    // Taken as a difference so that ascent and descent still add up to the height. Ascent 11 and
    // descent 3 at scale 2 round to 6 and 2, but the height 14 gives 7, so the descent becomes 1.
    tm.tmDescent = tm.tmHeight - tm.tmAscent;
    tm.tmInternalLeading = Y(tm.tmInternalLeading);
    tm.tmExternalLeading = Y(tm.tmExternalLeading);
    tm.tmAveCharWidth = X(tm.tmAveCharWidth);
    tm.tmMaxCharWidth = X(tm.tmMaxCharWidth);
    *lptm = tm;
    return TRUE;
}

WINBASEAPI BOOL WINAPI GetTextExtentExPointW(HDC hdc, LPCWSTR lpszString, int cchString, int nMaxExtent, LPINT lpnFit,
                                             LPINT lpnDx, LPSIZE lpSize) {
    DC_OR(FALSE);
    // A null string is accepted as long as the length is zero.
    if (!lpSize || cchString < 0 || (cchString > 0 && !lpszString)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (dc.printer && PrinterTextExtent(dc, lpszString, (UINT)cchString, nMaxExtent, lpnFit, lpnDx, lpSize))
        return TRUE;
    auto f = CurrentFont(dc);
    if (!f) return FALSE;
    TextLayout lay = LayoutText(dc, *f, lpszString, (UINT)cchString, nullptr, false, false);
    double sx = dc.ScaleX();
    double sum = 0;
    int fit = 0;
    for (size_t i = 0; i < lay.advances.size(); ++i) {
        sum += lay.advances[i];
        // The running sum is rounded, not each advance, so errors do not pile up: three advances
        // of 2.4 at scale 1 end at 2, 5 and 7, not at 2, 4 and 6.
        LONG logical = (LONG)std::lround(sum / sx);
        // A negative limit means no limit. Entries of lpnDx are written only for positions within
        // the limit.
        if (nMaxExtent < 0 || logical <= nMaxExtent) {
            fit = (int)i + 1;
            if (lpnDx) lpnDx[i] = logical;
        }
    }
    if (lpnFit) *lpnFit = nMaxExtent < 0 ? cchString : fit;
    // The size covers the whole string, even when only part of it fits. The height comes from the
    // font, so an empty string still has one.
    lpSize->cx = (LONG)std::lround(lay.width / sx);
    lpSize->cy = (LONG)std::lround(f->Metrics().tmHeight / dc.ScaleY());
    return TRUE;
}

WINBASEAPI BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl) {
    return GetTextExtentExPointW(hdc, lpString, c, -1, nullptr, nullptr, psizl);
}

WINBASEAPI BOOL WINAPI GetCharWidth32W(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer) {
    DC_OR(FALSE);
    if (!lpBuffer || iLast < iFirst) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (UINT c = iFirst; c <= iLast; ++c) {
        char16_t ch = (char16_t)c;
        SIZE sz{};
        if (!GetTextExtentExPointW(hdc, &ch, 1, -1, nullptr, nullptr, &sz)) return FALSE;
        // The buffer needs iLast - iFirst + 1 entries; with iFirst 65, character 67 goes to entry
        // 2.
        lpBuffer[c - iFirst] = sz.cx;
    }
    return TRUE;
}

WINBASEAPI int WINAPI GetTextFaceW(HDC hdc, int c, LPWSTR lpName) {
    DC_OR(0);
    auto fo = LookupFont(dc.a.font);
    std::u16string name = fo ? std::u16string(fo->lf.lfFaceName) : std::u16string();
    // A font without a face name is reported under a default name that matches the style of the
    // realised face.
    if (name.empty()) {
        auto f = CurrentFont(dc);
        name = f && f->Face().mincho ? u"ＭＳ 明朝" : u"ＭＳ ゴシック";
    }
    // A null buffer asks for the size needed, terminator included.
    if (!lpName) return (int)name.size() + 1;
    if (c <= 0) return 0;
    // The count c includes the terminator: with c = 5 a longer name is cut to 4 characters and 5
    // is returned.
    int n = std::min<int>(c - 1, (int)name.size());
    std::memcpy(lpName, name.data(), (size_t)n * 2);
    lpName[n] = 0;
    return n + 1;
}

namespace {

RECT LogicalToDeviceRect(DcObject& dc, const RECT& r) {
    Xform m = dc.Transform();
    double x0, y0, x1, y1;
    m.Apply(r.left, r.top, &x0, &y0);
    m.Apply(r.right, r.bottom, &x1, &y1);
    // A transform that flips an axis swaps the corners, so they are put in order again: y from 0
    // to 10 may map to 0 and -10, stored as -10 to 0.
    return RECT{(LONG)std::lround(std::min(x0, x1)), (LONG)std::lround(std::min(y0, y1)),
                (LONG)std::lround(std::max(x0, x1)), (LONG)std::lround(std::max(y0, y1))};
}

}  // namespace

WINBASEAPI BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c,
                                   const INT* lpDx) {
    DC_OR(FALSE);
    if (c > 0 && !lpString) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Fonts built into the printer skip the layout below altogether.
    if (dc.printer && dc.printer->DeviceFontSelected(dc))
        return PrinterDeviceText(dc, x, y, options, lprect, lpString, c, lpDx);
    Target* t = dc.DrawTarget();
    auto f = CurrentFont(dc);
    if (!f) return FALSE;
    const TEXTMETRICW& tm = f->Metrics();
    TextLayout lay = LayoutText(dc, *f, lpString, c, lpDx, (options & ETO_PDY) != 0, (options & ETO_GLYPH_INDEX) != 0);

    UINT align = dc.a.textAlign;
    // With TA_UPDATECP the text starts at the current position and the x and y arguments are
    // ignored.
    POINT ref = (align & TA_UPDATECP) ? dc.a.curPos : POINT{x, y};
    double rx, ry;
    dc.Transform().Apply(ref.x, ref.y, &rx, &ry);
    double downX = -lay.dirY, downY = lay.dirX;  // the baseline's normal, towards the page bottom
    double shift = 0;
    // TA_CENTER contains the bit of TA_RIGHT, so it must be compared as a whole and first;
    // otherwise centred text would be taken as right-aligned.
    if ((align & TA_CENTER) == TA_CENTER)
        shift = -lay.width / 2;
    else if (align & TA_RIGHT)
        shift = -lay.width;
    double drop = 0;
    // TA_BASELINE likewise contains the bit of TA_BOTTOM. In the last case the point is the top of
    // the text, so y = 100 with an ascent of 12 puts the baseline at 112.
    if ((align & TA_BASELINE) == TA_BASELINE)
        drop = 0;
    else if (align & TA_BOTTOM)
        drop = -tm.tmDescent;
    else
        drop = tm.tmAscent;
    // The shift runs along the baseline and the drop at right angles to it, so alignment also
    // works for turned text.
    double bx = rx + shift * lay.dirX + drop * downX;
    double by = ry + shift * lay.dirY + drop * downY;

    TextRun run;
    run.font = f;
    run.glyphIndexText = (options & ETO_GLYPH_INDEX) != 0;
    run.defaultPlacement = !lpDx && dc.a.charExtra == 0;
    for (const LaidGlyph& g : lay.glyphs)
        run.glyphs.push_back(PlacedGlyph{g.glyph, g.ch, POINT{ToFix(bx + g.x), ToFix(by + g.y)}, g.turned});
    run.start = POINT{(LONG)std::lround(bx), (LONG)std::lround(by)};
    // Text can run to the left, as with an escapement of 1800, so the ends are sorted.
    LONG x0 = (LONG)std::lround(std::min(bx, bx + lay.endX)), x1 = (LONG)std::lround(std::max(bx, bx + lay.endX));
    run.bounds = RECT{x0, (LONG)std::lround(by) - tm.tmAscent, x1, (LONG)std::lround(by) + tm.tmDescent};
    // An explicit opaque rectangle takes precedence over the background mode. The text's own box
    // is upright, so it is used only for text without escapement.
    if ((options & ETO_OPAQUE) && lprect)
        run.opaque = LogicalToDeviceRect(dc, *lprect);
    else if (dc.a.bkMode == OPAQUE && f->Escapement() == 0 && c > 0)
        run.opaque = run.bounds;
    if ((options & ETO_CLIPPED) && lprect) run.clipRect = LogicalToDeviceRect(dc, *lprect);
    if (f->Escapement() == 0 && c > 0) {
        LONG base = (LONG)std::lround(by);
        // The line is centred on the underline position. The bottom is the top plus the full size,
        // so halving an odd size does not change the thickness: position 2 and size 3 cover base +
        // 1 to base + 4.
        if (f->LogFont().lfUnderline)
            run.extras.push_back(RECT{x0, base + f->UnderlinePos() - f->UnderlineSize() / 2, x1,
                                      base + f->UnderlinePos() - f->UnderlineSize() / 2 + f->UnderlineSize()});
        if (f->LogFont().lfStrikeOut)
            run.extras.push_back(RECT{x0, base - f->StrikeoutPos(), x1, base - f->StrikeoutPos() + f->StrikeoutSize()});
    }
    // Done before the path and target branches, so the position also moves when nothing is drawn.
    // A width of 25 adds 25 for left-aligned text, subtracts 25 for right-aligned text and changes
    // nothing for centred text.
    if (align & TA_UPDATECP) {
        double lw = lay.width / dc.ScaleX();
        if ((align & TA_CENTER) == TA_CENTER) {
        } else if (align & TA_RIGHT) {
            dc.a.curPos.x -= (LONG)std::lround(lw);
        } else {
            dc.a.curPos.x += (LONG)std::lround(lw);
        }
    }
    if (dc.pathOpen) {
        // Text in a path bracket adds the glyph outlines.
        for (const PlacedGlyph& g : run.glyphs) {
            std::vector<POINT> pts;
            std::vector<BYTE> types;
            // A glyph that yields no outline is left out and the rest still join the path.
            if (!f->GlyphOutline(g.glyph, &pts, &types)) continue;
            for (POINT& p : pts) {
                p.x += g.origin.x;
                p.y += g.origin.y;
            }
            // Points and types are extended together because each type describes the point at the
            // same index.
            dc.path.pts.insert(dc.path.pts.end(), pts.begin(), pts.end());
            dc.path.types.insert(dc.path.types.end(), types.begin(), types.end());
        }
        return TRUE;
    }
    // Without a target an information DC reports failure, while other kinds succeed without
    // drawing.
    if (!t) return dc.kind == DcKind::Info ? FALSE : TRUE;
    DrawState st = MakeDrawState(dc, false, false);
    return t->Text(st, run) ? TRUE : FALSE;
}

WINBASEAPI BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c) {
    // Must come before the cast, which would turn -1 into a length of over four billion.
    if (c < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return ExtTextOutW(hdc, x, y, 0, nullptr, lpString, (UINT)c, nullptr);
}

// ---------------------------------------------------------------- enumeration

namespace {

// One face to enumerate, stored without its "@" form, which is derived from the character set.
struct FaceEntry {
    const char16_t* name;
    BYTE charset;
    BYTE pitch;
};

// The table order is also the order of the callbacks.
const FaceEntry kFaces[] = {
    {u"ＭＳ ゴシック", SHIFTJIS_CHARSET, FIXED_PITCH | FF_MODERN},
    {u"ＭＳ Ｐゴシック", SHIFTJIS_CHARSET, VARIABLE_PITCH | FF_SWISS},
    {u"ＭＳ 明朝", SHIFTJIS_CHARSET, FIXED_PITCH | FF_ROMAN},
    {u"ＭＳ Ｐ明朝", SHIFTJIS_CHARSET, VARIABLE_PITCH | FF_ROMAN},
    {u"MS Gothic", SHIFTJIS_CHARSET, FIXED_PITCH | FF_MODERN},
    {u"MS PGothic", SHIFTJIS_CHARSET, VARIABLE_PITCH | FF_SWISS},
    {u"MS Mincho", SHIFTJIS_CHARSET, FIXED_PITCH | FF_ROMAN},
    {u"MS PMincho", SHIFTJIS_CHARSET, VARIABLE_PITCH | FF_ROMAN},
    {u"IPAGothic", SHIFTJIS_CHARSET, FIXED_PITCH | FF_MODERN},
    {u"IPAPGothic", SHIFTJIS_CHARSET, VARIABLE_PITCH | FF_SWISS},
    {u"IPAMincho", SHIFTJIS_CHARSET, FIXED_PITCH | FF_ROMAN},
    {u"IPAPMincho", SHIFTJIS_CHARSET, VARIABLE_PITCH | FF_ROMAN},
    {u"Arial", ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS},
    {u"Times New Roman", ANSI_CHARSET, VARIABLE_PITCH | FF_ROMAN},
    {u"Courier New", ANSI_CHARSET, FIXED_PITCH | FF_MODERN},
};

}  // namespace

WINBASEAPI int WINAPI EnumFontFamiliesExW(HDC hdc, LPLOGFONTW lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam,
                                          DWORD dwFlags) {
    if (!LookupDc(hdc) || !lpLogfont || !lpProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string want = lpLogfont->lfFaceName;
    // A request starting with "@" turns every candidate into its vertical form, so the name
    // comparison below can match.
    bool vertical = !want.empty() && want[0] == u'@';
    // This stays the return value when no face matches and nothing else changes it.
    int result = 1;
    // Asked for all faces, the Japanese ones come in their vertical ("@") forms too.
    std::vector<std::u16string> names;
    for (const FaceEntry& e : kFaces) {
        names.push_back(vertical ? u"@" + std::u16string(e.name) : std::u16string(e.name));
        if (want.empty() && e.charset == SHIFTJIS_CHARSET) names.push_back(u"@" + std::u16string(e.name));
    }
    for (const std::u16string& name : names) {
        const FaceEntry* found = nullptr;
        // Finds the table entry behind a plain or "@" name. Every name was built from this table,
        // so found is never null afterwards.
        for (const FaceEntry& f : kFaces)
            if (name == f.name || name == u"@" + std::u16string(f.name)) found = &f;
        const FaceEntry& e = *found;
        if (!want.empty() && QuillCompareU16(want, name, true) != 0) continue;
        // DEFAULT_CHARSET in the request accepts faces of any character set.
        if (lpLogfont->lfCharSet != DEFAULT_CHARSET && lpLogfont->lfCharSet != e.charset) continue;
        // Zeroing the structure also terminates the strings, since the loops below copy characters
        // without a terminator.
        ENUMLOGFONTEXW elf{};
        elf.elfLogFont.lfHeight = 16;
        elf.elfLogFont.lfWeight = FW_NORMAL;
        elf.elfLogFont.lfCharSet = e.charset;
        elf.elfLogFont.lfPitchAndFamily = e.pitch;
        elf.elfLogFont.lfOutPrecision = OUT_STROKE_PRECIS;
        elf.elfLogFont.lfQuality = DRAFT_QUALITY;
        for (size_t i = 0; i < name.size() && i < LF_FACESIZE - 1; ++i) elf.elfLogFont.lfFaceName[i] = name[i];
        std::memcpy(elf.elfFullName, elf.elfLogFont.lfFaceName, sizeof elf.elfLogFont.lfFaceName);
        const char16_t* style = u"Regular";
        for (int i = 0; style[i]; ++i) elf.elfStyle[i] = style[i];
        const char16_t* script = e.charset == SHIFTJIS_CHARSET ? u"日本語" : u"Western";
        for (int i = 0; script[i]; ++i) elf.elfScript[i] = script[i];
        NEWTEXTMETRICEXW ntm{};
        // A sample font supplies real metrics. If it cannot be made, the face is still reported,
        // with zero metrics and 1000 units per em.
        auto f = RealFont::Realize(elf.elfLogFont, 1.0, 96);
        // The new text metrics begin with the same fields as TEXTMETRICW, so one copy fills them;
        // the extra fields follow by hand.
        if (f) std::memcpy(&ntm.ntmTm, &f->Metrics(), sizeof(TEXTMETRICW));
        ntm.ntmTm.ntmFlags = NTM_REGULAR;
        ntm.ntmTm.ntmSizeEM = f ? f->UnitsPerEm() : 1000;
        ntm.ntmTm.ntmCellHeight = (UINT)ntm.ntmTm.tmHeight;
        ntm.ntmTm.ntmAvgWidth = (UINT)ntm.ntmTm.tmAveCharWidth;
        // The LOGFONT is the first member of elf, so the callback can cast the pointer back to
        // reach the full name, style and script.
        result = lpProc(&elf.elfLogFont, (const TEXTMETRICW*)&ntm, TRUETYPE_FONTTYPE, lParam);
        if (result == 0) break;
    }
    if (PrinterEnumFonts(hdc, lpLogfont, lpProc, lParam, &result)) return result;
    return result;
}

// The older enumerations: one entry per family without a name, the faces of
// the family named (here every family has one face).
WINBASEAPI int WINAPI EnumFontFamiliesW(HDC hdc, LPCWSTR lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam) {
    LOGFONTW lf{};
    // The zero left by the initialiser would be ANSI_CHARSET and would filter out the Japanese
    // faces.
    lf.lfCharSet = DEFAULT_CHARSET;
    // A null name leaves the face name empty, which selects all faces.
    if (lpLogfont)
        for (int i = 0; lpLogfont[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = lpLogfont[i];
    return EnumFontFamiliesExW(hdc, &lf, lpProc, lParam, 0);
}

WINBASEAPI int WINAPI EnumFontsW(HDC hdc, LPCWSTR lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam) {
    return EnumFontFamiliesW(hdc, lpLogfont, lpProc, lParam);
}
