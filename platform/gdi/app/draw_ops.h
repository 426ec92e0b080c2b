// The device-space form of drawing calls. Every drawing function of a DC turns
// its logical coordinates into one of these operations (a path to stroke or
// fill, a blit, a run of glyphs) with a snapshot of the attributes it needs;
// a target then carries it out: the rasteriser for memory DCs, the driver
// (or the display list of a banded page) for printer DCs.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "gdi/app/pixels.h"
#include "gdi/app/region.h"
#include "windef.h"
#include "wingdi.h"

namespace gdi {

// Point types of a path (as GetPath reports them).
enum : BYTE { PT_CLOSEFIGURE_ = 0x01, PT_LINETO_ = 0x02, PT_BEZIERTO_ = 0x04, PT_MOVETO_ = 0x06 };

// A path in device space, coordinates in 28.4 fixed point (FIX): each figure
// starts with PT_MOVETO_, Bézier points come in threes, the last point of a
// closed figure carries PT_CLOSEFIGURE_.
struct DevPath {
    std::vector<POINT> pts;
    std::vector<BYTE> types;

    bool Empty() const { return pts.empty(); }
    void MoveTo(LONG fx, LONG fy);
    void LineTo(LONG fx, LONG fy);
    void BezierTo(POINT c1, POINT c2, POINT end);
    void Close();
    void Append(const DevPath& o);
    // Bounds in whole pixels (floor of the FIX values; right and bottom
    // inclusive).
    RECT Bounds() const;
    void Offset(LONG fdx, LONG fdy);
};

// Device coordinates are kept within 27 bits, as GDI keeps them, so that
// their 28.4 form fits a LONG.
inline LONG ToFix(double v) {
    const double lim = 134217727.0;
    v = v > lim ? lim : v < -lim ? -lim : v;
    return (LONG)(v * 16.0 + (v >= 0 ? 0.5 : -0.5));
}
inline LONG FixRound(LONG f) { return (f + 8) >> 4; }

struct PenDesc {
    DWORD style = PS_SOLID;  // full style word
    LONG width = 0;          // device pixels (0 or 1: cosmetic one-pixel line)
    COLORREF color = 0;
    std::vector<DWORD> userStyle;
    bool Null() const { return (style & PS_STYLE_MASK) == PS_NULL; }
    int Kind() const { return (int)(style & PS_STYLE_MASK); }
};

struct BrushDesc {
    UINT style = BS_NULL;
    COLORREF color = 0;
    int hatch = 0;
    std::shared_ptr<const PixelBuffer> pattern;
    bool Null() const { return style == BS_NULL; }
};

// The attributes an operation is carried out with.
struct DrawState {
    PenDesc pen;
    BrushDesc brush;
    int rop2 = R2_COPYPEN;
    int bkMode = OPAQUE;
    COLORREF bkColor = RGB(255, 255, 255);
    COLORREF textColor = 0;
    POINT brushOrg{0, 0};  // device pixels
    int fillMode = ALTERNATE;
    int stretchMode = BLACKONWHITE;
    std::optional<Region> clip;  // device pixels; none: the whole surface
};

// One glyph of a text run: its index in the font and its origin on the
// baseline, in device 28.4 fixed point.
struct PlacedGlyph {
    UINT glyph;
    char16_t ch;
    POINT origin;
    bool turned = false;  // a wide character of a vertical face
};

class RealFont;

struct TextRun {
    std::shared_ptr<RealFont> font;
    std::vector<PlacedGlyph> glyphs;
    std::optional<RECT> opaque;     // rectangle filled with the background colour first
    std::optional<RECT> clipRect;   // ETO_CLIPPED
    std::vector<RECT> extras;       // underline and strike-out bars, in text colour
    RECT bounds{};                  // the text's box in device pixels
    POINT start{};                  // reference point of the string (device pixels)
    bool glyphIndexText = false;    // ETO_GLYPH_INDEX: the glyphs are the font's indexes
    bool defaultPlacement = false;  // no caller spacing and no character extra
    // A device font of a printer driver (glyphs are the driver's HGLYPHs).
    ULONG deviceFace = 0;
    std::vector<BYTE> deviceIfi;
    LONG deviceEmHeight = 0;
    LONG deviceEmWidth = 0;
    LONG deviceEscapement = 0;
};

// A blit: the destination rectangle (device pixels), an optional source in
// its own pixels (rectangle in source pixels; negative extents mirror), the
// ROP3 and, for colour conversion, the source DC's background colour.
struct BltOp {
    RECT dst{};
    std::shared_ptr<const PixelBuffer> src;
    RECT srcRect{};
    DWORD rop3 = 0xCC;  // the ROP3 byte
    COLORREF srcBkColor = RGB(255, 255, 255);
    COLORREF srcTextColor = 0;
    bool srcColorTable = false;  // a 1-bit source with its own colours (a DIB), not the DC's
    bool stretch = false;
    // MaskBlt: where the mask bit is 0 the background ROP3 applies.
    std::shared_ptr<const PixelBuffer> mask;
    POINT maskOrg{0, 0};
    BYTE backRop3 = 0xAA;
};

inline bool RopUsesSource(BYTE rop) { return ((rop >> 2) & 0x33) != (rop & 0x33); }
inline bool RopUsesPattern(BYTE rop) { return ((rop >> 4) & 0x0F) != (rop & 0x0F); }
inline bool RopUsesDest(BYTE rop) { return ((rop >> 1) & 0x55) != (rop & 0x55); }

// A target that carries out operations. Answers FALSE when the operation
// could not be done.
class Target {
public:
    virtual ~Target() = default;
    virtual bool StrokePath(const DrawState& st, const DevPath& path) = 0;
    virtual bool FillPath(const DrawState& st, const DevPath& path) = 0;
    virtual bool StrokeAndFillPath(const DrawState& st, const DevPath& path) = 0;
    virtual bool FillRegion(const DrawState& st, const Region& rgn, int rop2) = 0;
    virtual bool Blt(const DrawState& st, const BltOp& op) = 0;
    virtual bool Text(const DrawState& st, const TextRun& run) = 0;
    // Surface size in device pixels.
    virtual SIZE Size() const = 0;
    virtual int Bpp() const = 0;
};

}  // namespace gdi
