// Constructors of the DDI objects the application side of GDI hands a driver:
// the device (HDEV) of a PDEV, clip objects from rectangles, paths, solid,
// hatch and pattern brushes, colour translations, transforms, fonts and
// strings. Each Create* has a Delete* (paths: EngDeletePath); the engine's own
// Eng* and *OBJ_* services accept every object made here. Internal to the
// platform layer (gdi/app and tests include it).
#pragma once

#include <cstddef>
#include <vector>

#include "winddi.h"

namespace eng {

// ---------------------------------------------------------------- devices

// What the engine keeps of one PDEV: the driver's function table (indexed by
// INDEX_Drv*, null entries for what the driver does not offer), the PDEV, what
// it reported, the printer handle and the driver's files.
struct DeviceSetup {
    const PFN* fns = nullptr;  // INDEX_LAST + 1 entries, copied
    DHPDEV dhpdev = nullptr;
    const GDIINFO* gdiInfo = nullptr;  // copied; may come later (SetDeviceInfo)
    const DEVINFO* devInfo = nullptr;  // copied
    HANDLE hPrinter = nullptr;         // for EngGetPrinterDataFileName/EngGetDriverName when the paths are not given
    const char16_t* driverPath = nullptr;  // the rendering module's Windows path (EngGetDriverName)
    const char16_t* dataFile = nullptr;    // the driver's data file (EngGetPrinterDataFileName)
};

HDEV CreateDevice(const DeviceSetup& setup);
void SetDevicePdev(HDEV hdev, DHPDEV dhpdev);
void SetDeviceInfo(HDEV hdev, const GDIINFO* gi, const DEVINFO* di);
void DeleteDevice(HDEV hdev);
// After this EngCheckAbort answers TRUE for the device's surfaces (the job was
// cancelled or a write failed).
void SetDeviceAbort(HDEV hdev, bool aborted);
// The driver's entry point at an INDEX_Drv* index, or null.
PFN DeviceFunction(HDEV hdev, ULONG index);

// What EngAssociateSurface and EngMarkBandingSurface recorded for a surface.
FLONG SurfaceHooks(HSURF hsurf);
bool SurfaceIsBanding(HSURF hsurf);
HDEV SurfaceDevice(HSURF hsurf);

// A surface over pixels the caller keeps (rows top-down, stride bytes apart):
// EngCreateBitmap with the caller's bits, locked. DeleteBitmapSurface unlocks
// and deletes it; the pixels stay the caller's.
SURFOBJ* CreateBitmapSurface(SIZEL size, ULONG iFormat, void* bits, LONG stride);
void DeleteBitmapSurface(SURFOBJ* pso);

// The engine's row-wise paths for the blits, stretches and fills printing
// uses (on by default). Off, every pixel goes through the general per-pixel
// path: tests compare the two.
void SetSpanPaths(bool on);
bool SpanPaths();

// ---------------------------------------------------------------- palettes

// The nearest entry of an indexed palette, or the colour in the palette's
// format (PAL_RGB, PAL_BGR, PAL_BITFIELDS) for a COLORREF.
ULONG PaletteColorIndex(HPALETTE hpal, COLORREF rgb);
// The COLORREF of a colour index in the palette.
COLORREF PaletteIndexColor(HPALETTE hpal, ULONG index);

// ---------------------------------------------------------------- clip objects

// DC_TRIVIAL: nothing is clipped (rclBounds = bounds, normally the surface).
CLIPOBJ* CreateTrivialClip(const RECTL& bounds);
// The union of the rectangles (any order, overlaps allowed; empty ones are
// ignored), kept as y-x bands: DC_RECT for one rectangle, DC_COMPLEX for more.
// Null when nothing is left. A region's band rectangles go in as they are.
CLIPOBJ* CreateClipFromRects(const RECTL* rects, size_t count);
void DeleteClip(CLIPOBJ* pco);
// The rectangles of a clip object in band order (for tests and the app side).
std::vector<RECTL> ClipRects(CLIPOBJ* pco);

// ---------------------------------------------------------------- paths

// Point types as GetPath reports them.
enum : BYTE { kPtCloseFigure = 0x01, kPtLineTo = 0x02, kPtBezierTo = 0x04, kPtMoveTo = 0x06 };

// A path from device points in 28.4 fixed point with their types: each figure
// starts with kPtMoveTo, Bézier points come in threes, kPtCloseFigure may be
// or-ed into a figure's last point. Béziers are kept (PO_BEZIERS) unless
// flatten. Null when the types are malformed. Free with EngDeletePath.
PATHOBJ* CreatePath(const POINTFIX* pts, const BYTE* types, size_t count, bool flatten = false);

// ---------------------------------------------------------------- brushes

// A solid brush: iSolidColor is the colour index on the target, rgb what
// BRUSHOBJ_ulGetBrushColor answers.
BRUSHOBJ* CreateSolidBrush(ULONG iSolidColor, COLORREF rgb);

// A pattern brush (iSolidColor 0xFFFFFFFF). The pattern is copied; its pixels
// are in iFormat, rows top-down stride bytes apart, its colour indices mean
// the COLORREFs of colors (for BMF_24BPP/BMF_32BPP the pixels are BGR and
// colors is unused). BRUSHOBJ_pvGetRbrush realises it through the device's
// DrvRealizeBrush with psoTarget, a surface of the pattern and an xlate from
// those colours to the device palette; the engine draws it itself in EngBitBlt
// and friends. iHatch is HS_* for a hatch, else HS_DDI_MAX.
struct PatternSetup {
    SIZEL size{8, 8};
    ULONG iFormat = BMF_1BPP;
    const void* bits = nullptr;
    LONG stride = 4;
    const COLORREF* colors = nullptr;
    ULONG cColors = 0;
    ULONG iHatch = HS_DDI_MAX;
};
BRUSHOBJ* CreatePatternBrush(HDEV hdev, SURFOBJ* psoTarget, const PatternSetup& pattern);
// A solid colour on a device that dithers (GCAPS_COLOR_DITHER or
// GCAPS_MONO_DITHER in its DEVINFO) and whose palette lacks the colour: the
// driver's DrvDitherColor is asked. DCR_HALFTONE gives a pattern brush of the
// colour halftoned on the device's halftone cell, in black and white; every
// other answer (or no device, no DrvDitherColor) gives null: draw it solid.
BRUSHOBJ* CreateDitherBrush(HDEV hdev, SURFOBJ* psoTarget, COLORREF rgb);
// An 8 x 8 hatch (HS_HORIZONTAL .. HS_DIAGCROSS) in fore on back; a
// transparent hatch leaves the background pixels alone when the engine draws it.
BRUSHOBJ* CreateHatchBrush(HDEV hdev, SURFOBJ* psoTarget, ULONG iHatch, COLORREF fore, COLORREF back,
                           bool transparent = false);
void DeleteBrush(BRUSHOBJ* pbo);

// ---------------------------------------------------------------- colour translation

// XO_TRIVIAL: source indices are destination indices.
XLATEOBJ* CreateIdentityXlate();
// From a source whose indices mean the COLORREFs srcColors (a colour table) to
// the destination palette: XO_TABLE with one entry per source colour.
XLATEOBJ* CreateTableXlate(const COLORREF* srcColors, ULONG cColors, HPALETTE hpalDst);
// From a source palette to a destination palette: XO_TABLE for an indexed
// source, else a translation computed colour by colour.
XLATEOBJ* CreatePaletteXlate(HPALETTE hpalSrc, HPALETTE hpalDst);
void DeleteXlate(XLATEOBJ* pxlo);

// ---------------------------------------------------------------- transforms

// A transform from logical (notional) to device space.
XFORMOBJ* CreateXform(const XFORML& m);
void DeleteXform(XFORMOBJ* pxo);

// ---------------------------------------------------------------- fonts and strings

// A TrueType font realised from a font file at a size. The transform maps the
// font's notional units (fwdUnitsPerEm per em) to device pixels; without one,
// emHeight pixels per em upright. The IFIMETRICS carries the names given (the
// Windows face name the application asked for) and the file's own metrics.
struct TrueTypeFontSetup {
    const char* fontFile = nullptr;  // a POSIX path (the IPA fonts)
    LONG faceIndex = 0;
    LONG emHeight = 0;              // device pixels per em
    LONG emWidth = 0;               // 0: as emHeight
    LONG escapement = 0;            // tenths of a degree, counter-clockwise
    const XFORML* xform = nullptr;  // overrides emHeight/emWidth/escapement when given
    const char16_t* familyName = nullptr;
    const char16_t* faceName = nullptr;
    BYTE charSet = 1;       // jWinCharSet (128: Shift-JIS)
    FLONG flSim = 0;        // FO_SIM_BOLD, FO_SIM_ITALIC
    bool vertical = false;  // FO_VERT_FACE ("@" face)
    ULONG iUniq = 0;
    ULONG_PTR iFile = 0;  // 0: made from the file name
    SIZE logResPpi{600, 600};
    HDEV hdev = nullptr;  // the device the font is realised for (DrvDestroyFont)
};
FONTOBJ* CreateTrueTypeFont(const TrueTypeFontSetup& setup);

// A device font of the driver: iFace, its IFIMETRICS (copied) and the
// transform from notional to device units.
FONTOBJ* CreateDeviceFont(HDEV hdev, ULONG iFace, const IFIMETRICS* ifi, const XFORML& xform, ULONG iUniq,
                          SIZE logResPpi);
// Tells the driver (DrvDestroyFont) when it left something in pvConsumer.
void DeleteFont(FONTOBJ* pfo);
// The glyph handle of a character in a TrueType font (0: the missing glyph).
HGLYPH FontGlyphHandle(FONTOBJ* pfo, char32_t ch);
// Advance of a glyph in device 28.4 units along the baseline direction.
POINTFIX FontGlyphAdvance(FONTOBJ* pfo, HGLYPH hg);

// A string of glyphs with their origins on the baseline in device pixels; text
// may be null (glyph-index output). flAccel as GDI sets it; with a TrueType
// font the positions carry their glyph bitmaps (pgdf) for FO_GLYPHBITS.
STROBJ* CreateString(FONTOBJ* pfo, const HGLYPH* glyphs, const POINTL* origins, const char16_t* text, ULONG count,
                     const RECTL& background, FLONG flAccel, ULONG ulCharInc = 0);
void DeleteString(STROBJ* pstro);

// ---------------------------------------------------------------- test view

// Live engine objects of every kind (surfaces, palettes, clips, paths,
// brushes, xlates, transforms, fonts, strings, semaphores): leak checks.
size_t LiveObjectCount();

}  // namespace eng
