// Device fonts of printer DCs: the fonts the driver reports (DrvQueryFont),
// their glyph sets (DrvQueryFontTree) and widths (DrvQueryAdvanceWidths), the
// metrics and extents of a selected device font, and text in a device font
// handed to DrvTextOut. TrueType text on a printer DC goes through
// text_api.cpp and printer_draw.cpp.
#include <cmath>
#include <cstring>

#include "gdi/app/dc.h"
#include "gdi/app/printer_device.h"
#include "gdi/app/text_layout.h"
#include "gdi/app/trace.h"
#include "kernel/text.h"
#include "windows.h"

namespace gdi {

namespace {

// Yields null when the DC has no printer, so callers test dc.printer before they dereference the
// result. The cast is unchecked.
PrinterDriverDevice* DriverOf(DcObject& dc) { return static_cast<PrinterDriverDevice*>(dc.printer.get()); }

std::u16string IfiString(const std::vector<BYTE>& ifi, PTRDIFF offset) {
    // An offset counts bytes from the start of the IFIMETRICS block. Zero, negative or
    // past-the-end offsets give an empty string.
    if (offset <= 0 || (size_t)offset >= ifi.size()) return u"";
    std::u16string s;
    // The at + 1 bound stops an unterminated string at the end of the block and ignores an odd
    // last byte.
    for (size_t at = (size_t)offset; at + 1 < ifi.size(); at += 2) {
        char16_t c = (char16_t)(ifi[at] | (ifi[at + 1] << 8));
        if (!c) break;
        s.push_back(c);
    }
    return s;
}

// The pointer aims into the font's own byte vector, so it lasts only as long as that vector is
// unchanged. DeviceFonts admits no block shorter than IFIMETRICS, which makes the fixed fields
// readable.
const IFIMETRICS* Ifi(const PrinterDriverDevice::DeviceFont& f) { return (const IFIMETRICS*)f.ifi.data(); }

// The em size in device pixels of a LOGFONTW height on a device font.
double EmOf(const IFIMETRICS* ifi, LONG lfHeight, double scale, LONG dpi) {
    double upm = ifi->fwdUnitsPerEm > 0 ? ifi->fwdUnitsPerEm : 1000;
    double cell = (double)ifi->fwdWinAscender + ifi->fwdWinDescender;
    if (cell <= 0) cell = upm;
    // A negative height already is the em height, so only the logical-to-device scale applies.
    if (lfHeight < 0) return -lfHeight * scale;
    // A positive height is the cell height, ascender plus descender, and the em is its upm / cell
    // share. With 1000 units per em, ascender 900, descender 300 and scale 1, a height of 120
    // gives an em of 100 pixels.
    if (lfHeight > 0) return lfHeight * scale * upm / cell;
    return 12.0 * dpi / 72.0 * upm / cell;  // a 12-point cell
}

// Result of matching the selected LOGFONTW to a device font. The font pointer refers to an element
// of the device's font list, which is filled once and then left alone. The vertical and horizontal
// sizes are separate because lfWidth can stretch a font sideways.
struct DeviceFontChoice {
    const PrinterDriverDevice::DeviceFont* font = nullptr;
    double em = 0;  // device pixels
    double emX = 0;
    double unit = 1;  // device pixels per font unit (vertical)
    double unitX = 1;
};

// Gate for metrics, extents and drawing: each starts here, so all three agree on whether a device
// font is selected and at what size. False means no printer, no font object, a request for
// TrueType only, or a face name the driver does not report; *out is then unchanged.
bool Choose(DcObject& dc, DeviceFontChoice* out) {
    if (!dc.printer) return false;
    auto fo = LookupFont(dc.a.font);
    if (!fo || fo->lf.lfOutPrecision == OUT_TT_ONLY_PRECIS) return false;
    const PrinterDriverDevice::DeviceFont* f = DriverOf(dc)->FindDeviceFont(fo->lf.lfFaceName);
    if (!f) return false;
    const IFIMETRICS* ifi = Ifi(*f);
    double upm = ifi->fwdUnitsPerEm > 0 ? ifi->fwdUnitsPerEm : 1000;
    out->font = f;
    out->em = EmOf(ifi, fo->lf.lfHeight, dc.ScaleY(), dc.printer->LogPixelsY());
    out->unit = out->em / upm;
    out->unitX = out->unit;
    // A nonzero lfWidth asks for an average character width, so the horizontal unit comes from it
    // instead of from the height. With lfWidth 50, scale 1 and an average of 500 font units, unitX
    // is 0.1, and 1000 units per em give an emX of 100. The sign of lfWidth is ignored.
    if (fo->lf.lfWidth != 0 && ifi->fwdAveCharWidth > 0)
        out->unitX = std::abs(fo->lf.lfWidth) * dc.ScaleX() / ifi->fwdAveCharWidth;
    out->emX = out->unitX * upm;
    return true;
}

}  // namespace

const std::vector<PrinterDriverDevice::DeviceFont>& PrinterDriverDevice::DeviceFonts() {
    if (m_fontsLoaded) return m_fonts;
    // Set before the query, so a driver without DrvQueryFont or without fonts is also asked only
    // once.
    m_fontsLoaded = true;
    auto query = m_mod->Fn<PFN_DrvQueryFont>(INDEX_DrvQueryFont);
    if (!query || m_di.cFonts == 0) return m_fonts;
    // Driver face numbers start at 1. Skipped faces leave holes, so each entry keeps its own iFace
    // and a position in m_fonts must not be used as a face number.
    for (ULONG face = 1; face <= m_di.cFonts; ++face) {
        ULONG_PTR id = 0;
        Trace("DrvQueryFont face=%lu", (unsigned long)face);
        PIFIMETRICS ifi = query(m_dhpdev, 0, face, &id);
        if (!ifi || ifi->cjThis < sizeof(IFIMETRICS)) continue;
        DeviceFont f;
        f.iFace = face;
        // The whole block is copied, not just the structure, because the name strings lie behind
        // it at offsets from its start.
        f.ifi.assign((const BYTE*)ifi, (const BYTE*)ifi + ifi->cjThis);
        f.family = IfiString(f.ifi, ifi->dpwszFamilyName);
        m_fonts.push_back(std::move(f));
    }
    return m_fonts;
}

const PrinterDriverDevice::DeviceFont* PrinterDriverDevice::FindDeviceFont(const char16_t* face) {
    if (!face || !*face) return nullptr;
    // The first match in driver order wins, on either the family or the face name. Several fonts
    // sharing a family name therefore resolve to the lowest face number among them.
    for (const DeviceFont& f : DeviceFonts()) {
        if (QuillCompareU16(f.family, face, true) == 0) return &f;
        if (QuillCompareU16(IfiString(f.ifi, Ifi(f)->dpwszFaceName), face, true) == 0) return &f;
    }
    return nullptr;
}

bool PrinterDriverDevice::DeviceFontSelected(DcObject& dc) {
    DeviceFontChoice c;
    return Choose(dc, &c);
}

namespace {

// The driver's glyph handle of each character, from its glyph set.
std::vector<HGLYPH> GlyphsOf(PrinterDriverDevice& dev, ULONG iFace, const char16_t* s, UINT n) {
    std::vector<HGLYPH> out(n, 0);
    auto tree = dev.Module().Fn<PFN_DrvQueryFontTree>(INDEX_DrvQueryFontTree);
    FD_GLYPHSET* gs = nullptr;
    if (tree) {
        ULONG_PTR id = 0;
        Trace("DrvQueryFontTree face=%lu QFT_GLYPHSET", (unsigned long)iFace);
        gs = (FD_GLYPHSET*)tree(dev.Pdev(), 0, iFace, QFT_GLYPHSET, &id);
    }
    for (UINT i = 0; i < n; ++i) {
        // Without a glyph set the character code itself serves as the handle. With one, a
        // character that no run covers gets handle 0. Each UTF-16 unit is looked up by itself.
        HGLYPH hg = (HGLYPH)s[i];
        if (gs) {
            hg = 0;
            for (ULONG r = 0; r < gs->cRuns; ++r) {
                const WCRUN& run = gs->awcrun[r];
                // A run covers cGlyphs characters from wcLow, upper end excluded. For wcLow 0x20
                // and 95 glyphs, 'A' (0x41) reads phg[33], while 0x7F falls outside. A run without
                // a handle table uses the character code.
                if (s[i] >= run.wcLow && s[i] < run.wcLow + run.cGlyphs) {
                    hg = run.phg ? run.phg[s[i] - run.wcLow] : (HGLYPH)s[i];
                    break;
                }
            }
        }
        out[i] = hg;
    }
    return out;
}

// Advance widths in device pixels.
std::vector<double> WidthsOf(PrinterDriverDevice& dev, const DeviceFontChoice& c, std::vector<HGLYPH>& glyphs,
                             const char16_t* s) {
    const IFIMETRICS* ifi = Ifi(*c.font);
    std::vector<double> w(glyphs.size(), 0);
    auto fn = dev.Module().Fn<PFN_DrvQueryAdvanceWidths>(INDEX_DrvQueryAdvanceWidths);
    bool done = false;
    if (fn && !glyphs.empty()) {
        // The font object carries the em sizes chosen for this DC, so the driver measures at the
        // size that will be drawn. If the object cannot be made or the call returns zero, the
        // estimate below takes over.
        ddi::Font pfo = ddi::MakeDeviceFont(dev.Hdev(), c.font->iFace, ifi, c.em, c.emX, 0, 0,
                                            SIZE{dev.LogPixelsX(), dev.LogPixelsY()});
        std::vector<USHORT> widths(glyphs.size(), 0);
        Trace("DrvQueryAdvanceWidths glyphs=%zu", glyphs.size());
        if (pfo && fn(dev.Pdev(), ddi::Get(pfo), QAW_GETWIDTHS, glyphs.data(), widths.data(), (ULONG)glyphs.size())) {
            // Widths come in 28.4 device units.
            for (size_t i = 0; i < glyphs.size(); ++i) w[i] = widths[i] / 16.0;
            done = true;
        }
    }
    if (!done) {
        // Without the driver's widths: the average width, doubled for
        // characters outside the single-byte range of a fixed-pitch font.
        for (size_t i = 0; i < glyphs.size(); ++i) {
            // With an average of 500 units and unitX 0.1, 'A' gets 50 pixels and U+3042 gets 100.
            // The half-width forms U+FF61 to U+FF9F stay at 50.
            double avg = ifi->fwdAveCharWidth * c.unitX;
            w[i] = (s[i] >= 0x100 && !(s[i] >= 0xFF61 && s[i] <= 0xFF9F)) ? 2 * avg : avg;
        }
    }
    return w;
}

}  // namespace

bool PrinterTextMetrics(DcObject& dc, TEXTMETRICW* tm) {
    DeviceFontChoice c;
    if (!Choose(dc, &c)) return false;
    const IFIMETRICS* ifi = Ifi(*c.font);
    double sy = dc.ScaleY(), sx = dc.ScaleX();
    TEXTMETRICW t{};
    // Font units times c.unit are device pixels; dividing by the DC scale turns them into the
    // logical units callers expect.
    t.tmAscent = (LONG)std::lround(ifi->fwdWinAscender * c.unit / sy);
    t.tmDescent = (LONG)std::lround(ifi->fwdWinDescender * c.unit / sy);
    // Summed from the rounded parts, so ascent plus descent equals the height exactly.
    t.tmHeight = t.tmAscent + t.tmDescent;
    // The part of the cell beyond the em: a cell of 120 with an em of 100 leaves 20. A cell
    // smaller than the em gives 0, not a negative value.
    t.tmInternalLeading = std::max<LONG>(0, t.tmHeight - (LONG)std::lround(c.em / sy));
    t.tmExternalLeading = (LONG)std::lround(std::max<double>(0, ifi->fwdMacLineGap) * c.unit / sy);
    t.tmAveCharWidth = (LONG)std::lround(ifi->fwdAveCharWidth * c.unitX / sx);
    t.tmMaxCharWidth = (LONG)std::lround(ifi->fwdMaxCharInc * c.unitX / sx);
    t.tmWeight = ifi->usWinWeight;
    t.tmDigitizedAspectX = dc.printer->LogPixelsX();
    t.tmDigitizedAspectY = dc.printer->LogPixelsY();
    t.tmFirstChar = ifi->wcFirstChar;
    t.tmLastChar = ifi->wcLastChar;
    t.tmDefaultChar = ifi->wcDefaultChar;
    t.tmBreakChar = ifi->wcBreakChar;
    t.tmItalic = (ifi->fsSelection & FM_SEL_ITALIC) ? 0xFF : 0;
    // TMPF_FIXED_PITCH has an inverted meaning in Windows: the bit is set for variable pitch.
    // Hence a FIXED_PITCH font contributes 0 here.
    t.tmPitchAndFamily = (BYTE)((ifi->jWinPitchAndFamily & 0xF0) | TMPF_DEVICE |
                                ((ifi->jWinPitchAndFamily & 0x03) == FIXED_PITCH ? 0 : TMPF_FIXED_PITCH));
    t.tmCharSet = ifi->jWinCharSet;
    *tm = t;
    return true;
}

bool PrinterTextExtent(DcObject& dc, const char16_t* s, UINT n, int maxExtent, INT* fit, INT* dx, SIZE* size) {
    DeviceFontChoice c;
    if (!Choose(dc, &c)) return false;
    PrinterDriverDevice& dev = *DriverOf(dc);
    std::vector<HGLYPH> glyphs = GlyphsOf(dev, c.font->iFace, s, n);
    std::vector<double> w = WidthsOf(dev, c, glyphs, s);
    double sx = dc.ScaleX(), sum = 0;
    int fitted = 0;
    // The loop runs on after the limit is passed, because *size reports the whole string while
    // *fit and dx cover only the characters that fit.
    for (UINT i = 0; i < n; ++i) {
        sum += w[i] + dc.a.charExtra * sx;
        // The running sum is rounded, not each width, so errors do not pile up: three widths of
        // 10.4 give 10, 21 and 31, where rounding each first would give 10, 20 and 30.
        LONG logical = (LONG)std::lround(sum / sx);
        if (maxExtent < 0 || logical <= maxExtent) {
            fitted = (int)i + 1;
            if (dx) dx[i] = logical;
        }
    }
    if (fit) *fit = maxExtent < 0 ? (int)n : fitted;
    TEXTMETRICW tm;
    PrinterTextMetrics(dc, &tm);
    size->cx = (LONG)std::lround(sum / sx);
    size->cy = tm.tmHeight;
    return true;
}

BOOL PrinterDeviceText(DcObject& dc, int x, int y, UINT options, const RECT* rect, const char16_t* s, UINT n,
                       const INT* dx) {
    DeviceFontChoice c;
    if (!Choose(dc, &c)) return FALSE;
    PrinterDriverDevice& dev = *DriverOf(dc);
    Target* t = dc.DrawTarget();
    if (!t) return FALSE;
    auto fo = LookupFont(dc.a.font);
    const IFIMETRICS* ifi = Ifi(*c.font);
    std::vector<HGLYPH> glyphs = GlyphsOf(dev, c.font->iFace, s, n);
    std::vector<double> w = WidthsOf(dev, c, glyphs, s);
    double sx = dc.ScaleX();
    // lfEscapement is in tenths of a degree. Device y grows downward, so the sine is negated: 900
    // gives the direction (0, -1), text running up the page.
    double a = (fo ? fo->lf.lfEscapement : 0) / 10.0 * M_PI / 180.0;
    double dirX = std::cos(a), dirY = -std::sin(a);
    double width = 0;
    std::vector<double> pos;
    for (UINT i = 0; i < n; ++i) {
        pos.push_back(width);
        // Caller-supplied advances are logical and replace both the driver's width and the extra
        // character spacing. With ETO_PDY the array holds x, y pairs, so the x advance of
        // character i sits at 2 * i.
        width += dx ? dx[(options & ETO_PDY) ? 2 * i : i] * sx : w[i] + dc.a.charExtra * sx;
    }
    UINT align = dc.a.textAlign;
    POINT ref = (align & TA_UPDATECP) ? dc.a.curPos : POINT{x, y};
    double rx, ry;
    dc.Transform().Apply(ref.x, ref.y, &rx, &ry);
    double ascent = ifi->fwdWinAscender * c.unit, descent = ifi->fwdWinDescender * c.unit;
    // TA_CENTER contains the TA_RIGHT bit, so it must be compared in full and first; a plain bit
    // test would take centred text for right-aligned. TA_BASELINE and TA_BOTTOM overlap in the
    // same way on the next line.
    double shift = (align & TA_CENTER) == TA_CENTER ? -width / 2 : (align & TA_RIGHT) ? -width : 0;
    double drop = (align & TA_BASELINE) == TA_BASELINE ? 0 : (align & TA_BOTTOM) ? -descent : ascent;
    // Moves the reference point to the start of the baseline: shift runs along the text and drop
    // at right angles to it. Unrotated text reduces this to rx + shift and ry + drop, so top
    // alignment puts the baseline one ascent below the point.
    double bx = rx + shift * dirX - drop * dirY, by = ry + shift * dirY + drop * dirX;
    TextRun run;
    for (UINT i = 0; i < n; ++i)
        run.glyphs.push_back(
            PlacedGlyph{(UINT)glyphs[i], s[i], POINT{ToFix(bx + pos[i] * dirX), ToFix(by + pos[i] * dirY)}});
    LONG x0 = (LONG)std::lround(std::min(bx, bx + width * dirX)),
         x1 = (LONG)std::lround(std::max(bx, bx + width * dirX));
    run.bounds = RECT{x0, (LONG)std::lround(by - ascent), x1, (LONG)std::lround(by + descent)};
    // The corners are sorted after the transform because a mapping mode can flip an axis, which
    // would leave left greater than right.
    auto devRect = [&](const RECT& r) {
        double ax, ay, bx2, by2;
        dc.Transform().Apply(r.left, r.top, &ax, &ay);
        dc.Transform().Apply(r.right, r.bottom, &bx2, &by2);
        return RECT{(LONG)std::lround(std::min(ax, bx2)), (LONG)std::lround(std::min(ay, by2)),
                    (LONG)std::lround(std::max(ax, bx2)), (LONG)std::lround(std::max(ay, by2))};
    };
    // An explicit ETO_OPAQUE rectangle takes precedence over the background that an opaque DC
    // paints behind the text itself.
    if ((options & ETO_OPAQUE) && rect)
        run.opaque = devRect(*rect);
    else if (dc.a.bkMode == OPAQUE && n > 0)
        run.opaque = run.bounds;
    if ((options & ETO_CLIPPED) && rect) run.clipRect = devRect(*rect);
    run.deviceFace = c.font->iFace;
    run.deviceIfi = c.font->ifi;
    run.deviceEmHeight = (LONG)std::lround(c.em);
    run.deviceEmWidth = (LONG)std::lround(c.emX);
    run.deviceEscapement = fo ? fo->lf.lfEscapement : 0;
    if (align & TA_UPDATECP) {
        // The current position is logical, so the pixel width is scaled back. Left-aligned text
        // moves it forward, right-aligned text moves it back, and centred text leaves it in place.
        LONG lw = (LONG)std::lround(width / sx);
        if ((align & TA_CENTER) != TA_CENTER) dc.a.curPos.x += (align & TA_RIGHT) ? -lw : lw;
    }
    DrawState st = MakeDrawState(dc, false, false);
    return t->Text(st, run) ? TRUE : FALSE;
}

// Returns false only when the DC is missing or is no printer DC. *result is both input and output:
// it carries the last callback result, and 0 means the callback asked to stop.
bool PrinterEnumFonts(HDC hdc, const LOGFONTW* lf, FONTENUMPROCW proc, LPARAM lParam, int* result) {
    auto dc = LookupDc(hdc);
    if (!dc || !dc->printer) return false;
    // The callback runs with this lock held; the mutex is recursive, so it may use the same DC on
    // this thread.
    std::lock_guard<std::recursive_mutex> lock(dc->mu);
    // A stop requested before this call is honoured without another callback.
    if (*result == 0) return true;
    for (const PrinterDriverDevice::DeviceFont& f : DriverOf(*dc)->DeviceFonts()) {
        if (lf->lfFaceName[0] && QuillCompareU16(f.family, lf->lfFaceName, true) != 0) continue;
        const IFIMETRICS* ifi = Ifi(f);
        if (lf->lfCharSet != DEFAULT_CHARSET && lf->lfCharSet != ifi->jWinCharSet) continue;
        ENUMLOGFONTEXW elf{};
        // Sizes in the enumeration are raw font units, not scaled to the DC.
        elf.elfLogFont.lfHeight = ifi->fwdWinAscender + ifi->fwdWinDescender;
        elf.elfLogFont.lfWeight = ifi->usWinWeight;
        elf.elfLogFont.lfCharSet = ifi->jWinCharSet;
        elf.elfLogFont.lfPitchAndFamily = ifi->jWinPitchAndFamily;
        elf.elfLogFont.lfOutPrecision = OUT_DEVICE_PRECIS;
        // Names are cut to LF_FACESIZE - 1 characters; the zeroed structure supplies the
        // terminator.
        for (size_t i = 0; i < f.family.size() && i < LF_FACESIZE - 1; ++i) elf.elfLogFont.lfFaceName[i] = f.family[i];
        std::memcpy(elf.elfFullName, elf.elfLogFont.lfFaceName, sizeof elf.elfLogFont.lfFaceName);
        // The leading fields of this structure are laid out like TEXTMETRICW, which is what
        // permits the cast in the callback.
        NEWTEXTMETRICEXW ntm{};
        ntm.ntmTm.tmHeight = elf.elfLogFont.lfHeight;
        ntm.ntmTm.tmAscent = ifi->fwdWinAscender;
        ntm.ntmTm.tmDescent = ifi->fwdWinDescender;
        ntm.ntmTm.tmAveCharWidth = ifi->fwdAveCharWidth;
        ntm.ntmTm.tmMaxCharWidth = ifi->fwdMaxCharInc;
        ntm.ntmTm.tmWeight = ifi->usWinWeight;
        ntm.ntmTm.tmCharSet = ifi->jWinCharSet;
        ntm.ntmTm.tmPitchAndFamily = (BYTE)(ifi->jWinPitchAndFamily | TMPF_DEVICE);
        *result = proc(&elf.elfLogFont, (const TEXTMETRICW*)&ntm, DEVICE_FONTTYPE, lParam);
        if (*result == 0) break;
    }
    return true;
}

}  // namespace gdi
