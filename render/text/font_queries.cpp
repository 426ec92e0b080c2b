// The DDI font queries of the device fonts: metrics (DrvQueryFont), glyph
// sets and kerning pairs (DrvQueryFontTree), realised extents and glyph
// advances (DrvQueryFontData, DrvQueryAdvanceWidths) and the glyph mode.
// Sizes in the metrics are 1/1000 em; the font transform takes them to device
// pixels (XF_LTOL) or to device 28.4 fixed point (XF_LTOFX).
#include <cstring>

#include "device_fonts.h"
#include "pdev.h"

namespace {

// Answers GDI's questions about the device fonts out of their metrics resources. Each entry point
// except DrvGetGlyphMode first passes its handle through CheckedPdev, then turns the face number
// into a resource with CheckedFont; both set the last error when they fail, so callers just
// return. The size queries also need the FONTOBJ's transform: TransformedLength gives lengths
// along a rotated baseline, while Transform keeps the direction. DrvQueryFontData stores that
// transform in the PDEV as a side effect, which makes it more than a pure query.
PDEV* CheckedPdev(DHPDEV dhpdev) {
    if (!IsValidPdev(dhpdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return reinterpret_cast<PDEV*>(dhpdev);
}

const FONTMETRICSRES* CheckedFont(const PDEV* pPdev, ULONG iFace) {
    const FONTMETRICSRES* pfm = GetDeviceFont(pPdev, iFace);
    if (!pfm) SetLastError(ERROR_INVALID_PARAMETER);
    return pfm;
}

// The vector (x, y) through the font transform in iMode.
bool Transform(XFORMOBJ* pxo, ULONG iMode, LONG x, LONG y, POINTL* pOut) {
    POINTL in = {x, y};
    return XFORMOBJ_bApplyXform(pxo, iMode, 1, &in, pOut) != FALSE;
}

// GetVectorLength of (x, y) through the font transform; -1 when it fails.
LONG TransformedLength(XFORMOBJ* pxo, ULONG iMode, LONG x, LONG y) {
    // Real lengths are not negative, so -1 stays distinct and callers need only test for a value
    // below 0.
    POINTL out;
    if (!Transform(pxo, iMode, x, y, &out)) return -1;
    return GetVectorLength(out.x, out.y);
}

LONG Abs(LONG v) { return v < 0 ? -v : v; }

// A 28.4 length rounded to whole pixels.
FIX RoundToPixel(LONG fx) { return (fx + 8) & ~15; }

// Decides in QueryGlyph whether a glyph's width comes from the face-wide metrics or from the width
// table; a charset outside these three uses the table.
bool IsDbcsCharSet(BYTE charSet) {
    return charSet == SHIFTJIS_CHARSET || charSet == HANGEUL_CHARSET || charSet == CHINESEBIG5_CHARSET;
}

// Builds the answer in a local structure and copies it out at the end, so a failure on the way
// leaves the caller's buffer untouched.
LONG QueryMaxExtents(PDEV* pPdev, const FONTMETRICSRES* pfm, XFORMOBJ* pxo, FD_DEVICEMETRICS* pdm) {
    const IFIMETRICS* pifi = FontIfiMetrics(pfm);
    const LONG top = pifi->rclFontBox.top, bottom = pifi->rclFontBox.bottom;
    const bool fixedPitch = (pifi->jWinPitchAndFamily & FIXED_PITCH) != 0;
    const bool dbcsFixed = (pifi->flInfo & FM_INFO_DBCS_FIXED_PITCH) != 0;
    const LONG dpi = pPdev->dm.dm.dmPrintQuality;
    // The resolution divides in the point conversions below, so zero or less has to be refused
    // first.
    if (dpi <= 0) return FD_ERROR;

    POINTL base, side;
    // One em along the baseline and one em upwards, up being negative y. Their device lengths
    // serve twice: as divisors that make pteBase and pteSide unit vectors, and as the em size.
    if (!Transform(pxo, XF_LTOFX, 1000, 0, &base) || !Transform(pxo, XF_LTOFX, 0, -1000, &side)) return FD_ERROR;
    const LONG lenBase = GetVectorLength(base.x, base.y), emHeight = GetVectorLength(side.x, side.y);
    if (lenBase == 0 || emHeight == 0) return FD_ERROR;  // a transform that flattens the font

    FD_DEVICEMETRICS dm;
    memset(&dm, 0, sizeof(dm));
    dm.flRealizedType = 0;
    dm.pteBase.x = static_cast<FLOATL>(base.x) / lenBase;
    dm.pteBase.y = static_cast<FLOATL>(base.y) / lenBase;
    dm.pteSide.x = static_cast<FLOATL>(side.x) / emHeight;
    dm.pteSide.y = static_cast<FLOATL>(side.y) / emHeight;

    // Leading: the external leading is given in points by the family.
    const LONG emPixels = Abs(emHeight >> 4);
    // Em height in points: at 600 dpi an emHeight of 1600 (28.4) is 100 pixels, and 100 * 72 / 600
    // gives 12 points.
    const LONG points = MulDiv(emPixels, 72, dpi);
    LONG external;
    // This tests one bit, not the whole family value, so the order counts: a family of 0x30 has
    // both bits and takes this branch.
    if (pifi->jWinPitchAndFamily & 0x10) {
        external = 2;
    } else if (pifi->jWinPitchAndFamily & 0x20) {
        external = points <= 12 ? 2 : points == 13 ? 3 : 4;
    } else {
        // 19.6 percent of the size, rounded: 20 points give 3.92, hence 4.
        external = MulDiv(points, 196, 1000);
    }
    // What the font box has beyond one em, in pixels: top 900 and bottom -200 leave 100 units,
    // which is 10 pixels at an em of 100 pixels.
    LONG internal = MulDiv(top - bottom - 1000, emPixels, 1000);
    if (internal < 0) internal = 0;
    // Points to pixels, less the internal part, then to 28.4. With external 2, 600 dpi and
    // internal 10 this is (17 - 10) * 16 = 112, or 7 pixels.
    LONG extLeading = (MulDiv(external, dpi, 72) - internal) * 16;
    if (extLeading < 0 || fixedPitch || dbcsFixed) extLeading = 0;
    dm.lNonLinearExtLeading = extLeading;
    dm.lNonLinearIntLeading = 0;

    const LONG cxMax = TransformedLength(pxo, XF_LTOL, pifi->fwdMaxCharInc, 0);
    LONG descent = Abs(bottom);
    if (fixedPitch && !dbcsFixed) {
        // For a bottom below the baseline this comes to 1000 - top, so that ascent and descent add
        // up to exactly one em: top 800 and bottom -300 give 200 instead of 300.
        descent = Abs(bottom) + (bottom - top) + 1000;
        if (descent < 0) descent = 0;
    }
    const LONG ascender = TransformedLength(pxo, XF_LTOFX, 0, top);
    const LONG descender = TransformedLength(pxo, XF_LTOFX, 0, descent);
    if (cxMax < 0 || ascender < 0 || descender < 0) return FD_ERROR;
    dm.cxMax = static_cast<ULONG>(cxMax);
    // A nonzero lD tells GDI that all glyphs share this advance, so it is set for constant-width
    // fonts alone and stays 0 for the rest.
    dm.lD = (pifi->flInfo & FM_INFO_CONSTANT_WIDTH) ? cxMax : 0;
    // Rounds to the nearest pixel with halves going up: 23 becomes 16 and 24 becomes 32 in 28.4
    // units.
    dm.fxMaxAscender = RoundToPixel(ascender);
    dm.fxMaxDescender = RoundToPixel(descender);

    // The positions are negated because the font counts y upwards and the transform's input counts
    // it downwards: an underscore at -100 goes in as 100, below the baseline.
    if (!Transform(pxo, XF_LTOL, 0, -pifi->fwdUnderscorePosition, &dm.ptlUnderline1) ||
        !Transform(pxo, XF_LTOL, 0, -pifi->fwdStrikeoutPosition, &dm.ptlStrikeOut) ||
        !Transform(pxo, XF_LTOL, 0, pifi->fwdUnderscoreSize, &dm.ptlULThickness))
        return FD_ERROR;
    dm.ptlSOThickness = dm.ptlULThickness;
    memcpy(pdm, &dm, sizeof(dm));
    return sizeof(FD_DEVICEMETRICS);
}

LONG QueryGlyph(const FONTMETRICSRES* pfm, XFORMOBJ* pxo, HGLYPH hg, GLYPHDATA* pgd) {
    const IFIMETRICS* pifi = FontIfiMetrics(pfm);
    LONG width;
    if (IsDbcsCharSet(pifi->jWinCharSet)) {
        width = (pifi->flInfo & FM_INFO_DBCS_FIXED_PITCH) ? pifi->fwdMaxCharInc : pifi->fwdAveCharWidth;
        // Codes below 256 are the half-width glyphs of a double-byte font: a full width of 1000
        // gives them 500.
        if (hg < 256) width /= 2;
    } else {
        // Single-byte fonts are looked up by the low byte of the handle; higher bits are dropped.
        width = LookupCharWidth(FontCodeList(pfm), FontWidths(pfm), static_cast<BYTE>(hg & 0xFF), pfm->cGlyphs);
    }
    const LONG top = pifi->rclFontBox.top, bottom = pifi->rclFontBox.bottom;
    // These are lengths and have lost their sign. It is put back from the font box below, so a
    // bottom of -200 ends up as a negative fxInkBottom.
    LONG inkBottom = TransformedLength(pxo, XF_LTOFX, 0, bottom);
    LONG inkTop = TransformedLength(pxo, XF_LTOFX, 0, top);
    POINTL advance;
    if (inkBottom < 0 || inkTop < 0 || !Transform(pxo, XF_LTOFX, width, 0, &advance)) return FD_ERROR;
    const LONG length = GetVectorLength(advance.x, advance.y);

    GLYPHDATA gd;
    memset(&gd, 0, sizeof(gd));
    gd.gdf.pgb = nullptr;  // no bitmap: the printer draws the glyph
    gd.hg = hg;
    gd.fxInkBottom = bottom < 0 ? -inkBottom : inkBottom;
    gd.fxInkTop = top < 0 ? -inkTop : inkTop;
    gd.fxD = length;
    gd.fxA = 0;
    // With fxA at 0 and fxAB equal to fxD, the glyph has no side bearings: its ink is reported as
    // filling the whole advance.
    gd.fxAB = length;
    // The 28.4 advance goes into the high half of the 64-bit value; the low half, the extra
    // fraction, stays 0 from the memset.
    gd.ptqD.x.u.HighPart = advance.x;
    gd.ptqD.y.u.HighPart = advance.y;
    memcpy(pgd, &gd, sizeof(gd));
    return 0;
}

}  // namespace

PIFIMETRICS APIENTRY DrvQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid) {
    PDEV* pPdev = CheckedPdev(dhpdev);
    if (!pPdev) return nullptr;
    // Cleared before the face is checked, so the caller gets a defined id even when the font
    // lookup fails.
    if (pid) *pid = 0;
    const FONTMETRICSRES* pfm = CheckedFont(pPdev, iFace);
    if (!pfm) return nullptr;
    // GDI only reads the block; it stays valid until the PDEV is freed.
    return const_cast<PIFIMETRICS>(FontIfiMetrics(pfm));
}

PVOID APIENTRY DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid) {
    PDEV* pPdev = CheckedPdev(dhpdev);
    if (!pPdev) return nullptr;
    if (pid) *pid = 0;
    const FONTMETRICSRES* pfm = CheckedFont(pPdev, iFace);
    if (!pfm) return nullptr;
    switch (iMode) {
    case QFT_KERNPAIRS:
        // A font without pairs answers null with no error.
        if (pfm->cKernPairs == 0) return nullptr;
        return const_cast<FD_KERNINGPAIR*>(FontKernPairs(pfm));
    case QFT_GLYPHSET:
        // The Shift-JIS set belongs to the PDEV; fonts of other charsets share one global glyph
        // set.
        if (FontIfiMetrics(pfm)->jWinCharSet == SHIFTJIS_CHARSET) return GetDbcsGlyphSet(pPdev);
        return pAnsiGlyphSet;
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}

LONG APIENTRY DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv,
                               ULONG cjSize) {
    // A failed check answers FD_ERROR: 0 would tell GDI a glyph was filled in.
    PDEV* pPdev = CheckedPdev(dhpdev);
    if (!pPdev) return FD_ERROR;
    if (!pfo) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FD_ERROR;
    }
    const FONTMETRICSRES* pfm = CheckedFont(pPdev, pfo->iFace);
    if (!pfm) return FD_ERROR;
    XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
    if (!pxo) return FD_ERROR;
    // Text output reads the transform of the font last measured.
    XFORMOBJ_iGetFloatObjXform(pxo, &pPdev->text.xfText);

    switch (iMode) {
    case QFD_MAXEXTENTS:
        // A null buffer asks for the size needed, and nothing is computed.
        if (!pv) return sizeof(FD_DEVICEMETRICS);
        if (cjSize < sizeof(FD_DEVICEMETRICS)) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FD_ERROR;
        }
        return QueryMaxExtents(pPdev, pfm, pxo, static_cast<FD_DEVICEMETRICS*>(pv));
    case QFD_GLYPHANDBITMAP:
        if (!pgd) return 0;
        return QueryGlyph(pfm, pxo, hg, pgd);
    default: return FD_ERROR;
    }
}

BOOL APIENTRY DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths,
                                    ULONG cGlyphs) {
    PDEV* pPdev = CheckedPdev(dhpdev);
    if (!pPdev) return FALSE;
    if (iMode != QAW_GETWIDTHS && iMode != QAW_GETEASYWIDTHS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Tested before the pointers, so an empty request succeeds even with null arrays.
    if (cGlyphs == 0) return TRUE;
    if (!pfo || !phg || !pvWidths) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const FONTMETRICSRES* pfm = CheckedFont(pPdev, pfo->iFace);
    if (!pfm) return FALSE;
    XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
    if (!pxo) return FALSE;
    auto* pWidths = static_cast<USHORT*>(pvWidths);
    for (ULONG i = 0; i < cGlyphs; ++i) {
        LONG width = static_cast<LONG>(GetDeviceCharWidth(pfm, phg[i]));
        // The length of the transformed vector is the advance along the baseline, whatever the
        // rotation. The largest value that fits below is 0xFFFF, just under 4096 pixels.
        LONG length = TransformedLength(pxo, XF_LTOFX, width, 0);
        // Widths already stored stay in the caller's array, so after FALSE its contents are
        // incomplete.
        if (length < 0) return FALSE;
        // 12.4 fixed point; a wider advance than it holds is kept at its largest.
        pWidths[i] = static_cast<USHORT>(length > 0xFFFF ? 0xFFFF : length);
    }
    return TRUE;
}

ULONG APIENTRY DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo) {
    // Glyphs are asked of GDI as bitmaps.
    return FO_GLYPHBITS;
}
