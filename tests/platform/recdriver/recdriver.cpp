// A small rendering module for the GDI tests: it exports DrvEnableDriver and
// the DDI entry points, logs every call it receives with the arguments that
// matter to a test, and draws nothing itself except in banding mode, where
// its blits go to the engine so the bands hold the page's pixels.
#include <cstdarg>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <string>

#include "recdriver.h"
#include "winddi.h"

namespace {

// The engine gets a function table from DrvEnableDriver and then drives everything through it:
// device creation, surface, document, pages or bands, drawing and teardown. RecEnablePDEV
// allocates the per-device state, which comes back as a DHPDEV or through a surface's dhpdev and
// is checked by Pdev. Configuration, log and application DC are globals shared by all devices.
// Page geometry and banding are copied when a device is enabled, so they must be configured before
// that, while failCalls is read at each call that honours it.
RECDRIVERCONFIG g_cfg = {FALSE, 200, 300, 128, 100, 0, FALSE};
// Grows by one line per Log call until RecDriverClear empties it.
std::string g_log;
HDC g_appDc = nullptr;  // from RECESC_SETAPPDC: drawn on inside each band, as the stamps are

// The format attribute lets the compiler check arguments against the format string, which is why
// callers cast to long or unsigned long.
void Log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    // Longer text is cut to 511 characters and still terminated; the newline is added separately,
    // so even a cut entry ends its line.
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    g_log += buf;
    g_log += '\n';
}

struct RECPDEV {
    DWORD signature;  // 'RECD'
    HDEV hdev;
    HSURF hsurf;
    HPALETTE hpal;
    BOOL banding;
    LONG width, height, bandHeight;
    // Top of the current band in page rows; RecStartBanding resets it and RecNextBand advances it.
    LONG bandY;
    SHORT orientation;
};
constexpr DWORD kSignature = 0x44434552;

// Returns null for a null pointer or a block without the signature, which callers turn into a
// failure or a "bad-pdev" entry. The check reads through the pointer, so the memory must be
// readable.
RECPDEV* Pdev(DHPDEV d) {
    RECPDEV* p = (RECPDEV*)d;
    return p && p->signature == kSignature ? p : nullptr;
}
RECPDEV* Pdev(SURFOBJ* pso) { return pso ? Pdev(pso->dhpdev) : nullptr; }

// A null string gives an empty one, and each character outside ASCII becomes a question mark,
// which keeps the log plain ASCII.
std::string Narrow(const WCHAR* s) {
    std::string out;
    for (; s && *s; ++s) out += (*s < 0x80) ? (char)*s : '?';
    return out;
}

// Black pixels (0 bits) of a 1-bpp band.
long CountInk(SURFOBJ* pso) {
    // -1 means the surface can't be counted, as distinct from 0 for a blank band.
    if (!pso || pso->iBitmapFormat != BMF_1BPP || !pso->pvScan0) return -1;
    long n = 0;
    for (LONG y = 0; y < pso->sizlBitmap.cy; ++y) {
        // The stride is signed and is multiplied as ptrdiff_t, so a bottom-up bitmap with a
        // negative lDelta is walked correctly too.
        const BYTE* row = (const BYTE*)pso->pvScan0 + (ptrdiff_t)y * pso->lDelta;
        // The leftmost pixel is the high bit: x = 10 is in byte 1 under mask 0x80 >> 2 = 0x20.
        for (LONG x = 0; x < pso->sizlBitmap.cx; ++x)
            if (!(row[x >> 3] & (0x80 >> (x & 7)))) ++n;
    }
    return n;
}

const char* ClipKind(CLIPOBJ* pco) {
    if (!pco) return "none";
    switch (pco->iDComplexity) {
    case DC_TRIVIAL: return "trivial";
    case DC_RECT: return "rect";
    default: return "complex";
    }
}

// ---------------------------------------------------------------- PDEV

DHPDEV APIENTRY RecEnablePDEV(DEVMODEW* pdm, LPWSTR, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps, ULONG* pdevcaps,
                              ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR pwszDeviceName, HANDLE hDriver) {
    // GPTR zero-fills the block, so the surface handle and band position start at zero.
    // RecDisablePDEV frees it.
    RECPDEV* p = (RECPDEV*)GlobalAlloc(GPTR, sizeof(RECPDEV));
    if (!p) return nullptr;
    p->signature = kSignature;
    p->hdev = hdev;
    p->banding = g_cfg.banding;
    p->orientation = pdm ? pdm->dmOrientation : 0;
    // Landscape swaps the configured sides: a 200 by 300 page becomes 300 wide and 200 high. A
    // null DEVMODE counts as not landscape.
    bool landscape = p->orientation == DMORIENT_LANDSCAPE;
    p->width = landscape ? g_cfg.pageHeight : g_cfg.pageWidth;
    p->height = landscape ? g_cfg.pageWidth : g_cfg.pageHeight;
    p->bandHeight = g_cfg.bandHeight;
    Log("DrvEnablePDEV device=%s orientation=%d printer=%s", Narrow(pwszDeviceName).c_str(), (int)p->orientation,
        hDriver ? "yes" : "no");
    GDIINFO gi = {};
    gi.ulVersion = 0x400;
    gi.ulTechnology = DT_RASPRINTER;
    // Pixels to millimetres at 25.4 per inch, multiplying first to keep precision: 300 pixels at
    // 100 dpi give 76200 / 100 / 10 = 76, rounded down.
    gi.ulHorzSize = (ULONG)(p->width * 254 / g_cfg.dpi / 10);
    gi.ulVertSize = (ULONG)(p->height * 254 / g_cfg.dpi / 10);
    gi.ulHorzRes = (ULONG)p->width;
    gi.ulVertRes = (ULONG)p->height;
    gi.cBitsPixel = p->banding ? 1 : 24;
    gi.cPlanes = 1;
    gi.ulNumColors = p->banding ? 2 : (ULONG)-1;
    gi.ulLogPixelsX = (ULONG)g_cfg.dpi;
    gi.ulLogPixelsY = (ULONG)g_cfg.dpi;
    gi.ulAspectX = gi.ulAspectY = (ULONG)g_cfg.dpi;
    // The diagonal resolution, with 1.414 for the square root of two: 100 dpi gives 141.
    gi.ulAspectXY = (ULONG)(g_cfg.dpi * 1414 / 1000);
    gi.flTextCaps = p->banding ? 0 : 0x1FFF;
    // The sheet is 20 pixels wider and 40 taller than the printable area, so these offsets leave
    // equal margins: 10 left and right, 20 top and bottom.
    gi.ptlPhysOffset.x = 10;
    gi.ptlPhysOffset.y = 20;
    gi.szlPhysSize.cx = p->width + 20;
    gi.szlPhysSize.cy = p->height + 40;
    // Copies no more than the caller's size, so a shorter structure is not overrun. DEVINFO below
    // is handled the same way.
    std::memcpy(pdevcaps, &gi, cjCaps < sizeof gi ? cjCaps : sizeof gi);
    DEVINFO di = {};
    di.flGraphicsCaps = p->banding ? (GCAPS_HALFTONE | GCAPS_MONO_DITHER)
                                   : (GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL |
                                      GCAPS_HALFTONE | GCAPS_OPAQUERECT);
    di.cFonts = g_cfg.deviceFonts ? 1 : 0;
    di.iDitherFormat = p->banding ? BMF_1BPP : BMF_24BPP;
    if (p->banding) {
        // Index 0 is black and 1 is white. CountInk and the 0xFF fills that blank a band both
        // depend on this order.
        ULONG mono[2] = {0x000000, 0xFFFFFF};
        p->hpal = EngCreatePalette(PAL_INDEXED, 2, mono, 0, 0, 0);
    } else {
        p->hpal = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
    }
    di.hpalDefault = p->hpal;
    std::memcpy(pdi, &di, cjDevInfo < sizeof di ? cjDevInfo : sizeof di);
    // No pattern surfaces are supplied; the handles are cleared so the caller doesn't read
    // leftovers.
    if (phsurfPatterns) std::memset(phsurfPatterns, 0, cPat * sizeof(HSURF));
    return (DHPDEV)p;
}

VOID APIENTRY RecCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
    RECPDEV* p = Pdev(dhpdev);
    Log("DrvCompletePDEV%s", p ? "" : " bad-pdev");
    // RecEnableSurface associates the surface with this handle, so completion has to come first.
    if (p) p->hdev = hdev;
}

VOID APIENTRY RecDisablePDEV(DHPDEV dhpdev) {
    RECPDEV* p = Pdev(dhpdev);
    Log("DrvDisablePDEV%s", p ? "" : " bad-pdev");
    if (!p) return;
    // The palette handle lives in the block, so it is deleted before the block is freed. The
    // surface is not released here: RecDisableSurface does that and needs the block still valid.
    if (p->hpal) EngDeletePalette(p->hpal);
    p->signature = 0;
    GlobalFree(p);
}

BOOL APIENTRY RecResetPDEV(DHPDEV oldPdev, DHPDEV newPdev) {
    RECPDEV* o = Pdev(oldPdev);
    RECPDEV* n = Pdev(newPdev);
    // -1 marks a side that isn't a valid device. No state moves from the old device to the new
    // one.
    Log("DrvResetPDEV old-orientation=%d new-orientation=%d", o ? o->orientation : -1, n ? n->orientation : -1);
    return o && n;
}

HSURF APIENTRY RecEnableSurface(DHPDEV dhpdev) {
    RECPDEV* p = Pdev(dhpdev);
    if (!p) return nullptr;
    SIZEL size{p->width, p->height};
    if (p->banding) {
        SIZEL band{p->width, p->bandHeight};
        // The bitmap is one band high, not one page. A null bits pointer makes the engine allocate
        // the pixels, which the banding calls reach through pvBits.
        HBITMAP hbm = EngCreateBitmap(band, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
        if (!hbm) return nullptr;
        p->hsurf = (HSURF)hbm;
        EngMarkBandingSurface(p->hsurf);
        // Only blits are hooked here, so text and paths are left to the engine, which can draw
        // them into the bitmap.
        EngAssociateSurface(p->hsurf, p->hdev, HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_COPYBITS);
        Log("DrvEnableSurface banding %ldx%ld", (long)band.cx, (long)band.cy);
    } else {
        // A device surface has no pixels the engine could draw on, so the drawing calls are hooked
        // and answered by this module.
        p->hsurf = EngCreateDeviceSurface((DHSURF)p, size, BMF_24BPP);
        if (!p->hsurf) return nullptr;
        EngAssociateSurface(p->hsurf, p->hdev,
                            HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_PAINT | HOOK_STROKEPATH |
                                HOOK_FILLPATH | HOOK_STROKEANDFILLPATH | HOOK_COPYBITS);
        Log("DrvEnableSurface device %ldx%ld", (long)size.cx, (long)size.cy);
    }
    return p->hsurf;
}

VOID APIENTRY RecDisableSurface(DHPDEV dhpdev) {
    RECPDEV* p = Pdev(dhpdev);
    Log("DrvDisableSurface");
    if (p && p->hsurf) {
        EngDeleteSurface(p->hsurf);
        // Cleared so that a repeated call doesn't delete the surface twice.
        p->hsurf = nullptr;
    }
}

// ---------------------------------------------------------------- document

BOOL APIENTRY RecStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
    Log("DrvStartDoc doc=%s job=%lu", Narrow(pwszDocName).c_str(), (unsigned long)dwJobId);
    return Pdev(pso) != nullptr;
}

BOOL APIENTRY RecEndDoc(SURFOBJ* pso, FLONG fl) {
    Log("DrvEndDoc%s", (fl & ED_ABORTDOC) ? " abort" : "");
    // The configured failure applies only to a normal end; an aborted document is still accepted.
    if (!(fl & ED_ABORTDOC) && (g_cfg.failCalls & RECFAIL_ENDDOC)) return FALSE;
    return Pdev(pso) != nullptr;
}

BOOL APIENTRY RecStartPage(SURFOBJ* pso) {
    Log("DrvStartPage");
    return Pdev(pso) != nullptr;
}

BOOL APIENTRY RecSendPage(SURFOBJ* pso) {
    Log("DrvSendPage");
    return Pdev(pso) != nullptr;
}

BOOL APIENTRY RecStartBanding(SURFOBJ* pso, POINTL* pptl) {
    RECPDEV* p = Pdev(pso);
    if (!p) return FALSE;
    p->bandY = 0;
    pptl->x = 0;
    pptl->y = 0;
    // All bits set is white in the two-entry palette, so each page starts blank.
    std::memset(pso->pvBits, 0xFF, pso->cjBits);
    Log("DrvStartBanding");
    return TRUE;
}

BOOL APIENTRY RecNextBand(SURFOBJ* pso, POINTL* pptl) {
    RECPDEV* p = Pdev(pso);
    if (!p) return FALSE;
    // A mark at the page's top left, drawn through the application's DC while
    // the band is being made.
    if (g_appDc) PatBlt(g_appDc, 0, 0, 10, 10, BLACKNESS);
    // The order matters: the mark is drawn before the ink is counted, and both come before the
    // band is wiped. bandY still names the finished band here.
    Log("DrvNextBand band=%ld ink=%ld", (long)p->bandY, CountInk(pso));
    p->bandY += p->bandHeight;
    std::memset(pso->pvBits, 0xFF, pso->cjBits);
    // With a height of 300 and bands of 128, the tops are 0, 128 and 256; the next would be 384,
    // so -1,-1 tells the engine the page is done. The last band may reach past the page.
    if (p->bandY >= p->height) {
        pptl->x = -1;
        pptl->y = -1;
    } else {
        pptl->x = 0;
        pptl->y = p->bandY;
    }
    return TRUE;
}

ULONG APIENTRY RecEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
    Log("DrvEscape code=%lu in=%lu out=%lu", (unsigned long)iEsc, (unsigned long)cjIn, (unsigned long)cjOut);
    switch (iEsc) {
    case QUERYESCSUPPORT: {
        if (!pvIn || cjIn < sizeof(DWORD)) return 0;
        DWORD code;
        // Copied rather than dereferenced, since the caller's buffer need not be aligned for a
        // DWORD.
        std::memcpy(&code, pvIn, sizeof code);
        return code == QUERYESCSUPPORT || code == PASSTHROUGH || code == RECESC_ECHO;
    }
    // By convention a PASSTHROUGH buffer starts with a WORD byte count; it is returned as the
    // amount accepted, though nothing is sent anywhere.
    case PASSTHROUGH: return pvIn && cjIn >= 2 ? *(WORD*)pvIn : 0;
    case RECESC_SETAPPDC:
        // The size must match exactly, because the buffer holds the handle itself. A null handle
        // inside it switches the band mark off again.
        if (!pvIn || cjIn != sizeof(HDC)) return (ULONG)-1;
        std::memcpy(&g_appDc, pvIn, sizeof(HDC));
        return 1;
    case RECESC_ECHO:
        // The copy stops at the shorter buffer, but the result is the full input length: 8 bytes
        // in and 4 out copy 4 and return 8.
        if (pvOut && pvIn) std::memcpy(pvOut, pvIn, cjIn < cjOut ? cjIn : cjOut);
        return cjIn;
    }
    return 0;
}

// ---------------------------------------------------------------- drawing

BOOL APIENTRY RecStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                            POINTL* pptlBrushOrg, LINEATTRS* pla, MIX mix) {
    Log("DrvStrokePath curves=%d color=0x%06lx clip=%s mix=0x%04lx", (ppo->fl & PO_BEZIERS) ? 1 : 0,
        pbo ? (unsigned long)pbo->iSolidColor : 0ul, ClipKind(pco), (unsigned long)mix);
    // The call is logged before the configured failure is applied, so a test sees the attempt even
    // when it is refused. The other drawing calls with a failure flag do the same.
    return (g_cfg.failCalls & RECFAIL_STROKEPATH) ? FALSE : TRUE;
}

BOOL APIENTRY RecFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                          FLONG flOptions) {
    Log("DrvFillPath %s color=0x%06lx clip=%s", (flOptions & FP_WINDINGMODE) ? "winding" : "alternate",
        pbo ? (unsigned long)pbo->iSolidColor : 0ul, ClipKind(pco));
    // TRUE tells the engine the drawing is done, although only the log has changed.
    return TRUE;
}

BOOL APIENTRY RecStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                   LINEATTRS* pla, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                   FLONG flOptions) {
    Log("DrvStrokeAndFillPath %s clip=%s", (flOptions & FP_WINDINGMODE) ? "winding" : "alternate", ClipKind(pco));
    return TRUE;
}

BOOL APIENTRY RecPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
    Log("DrvPaint clip=%s mix=0x%04lx", ClipKind(pco), (unsigned long)mix);
    return TRUE;
}

BOOL APIENTRY RecBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                        RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                        ROP4 rop4) {
    Log("DrvBitBlt rop4=0x%04lx rect=%ld,%ld,%ld,%ld source=%s", (unsigned long)rop4, (long)prclTrg->left,
        (long)prclTrg->top, (long)prclTrg->right, (long)prclTrg->bottom, psoSrc ? "yes" : "no");
    // Checked before the banding branch, so a refused blit leaves the band's pixels untouched too.
    if (g_cfg.failCalls & RECFAIL_BITBLT) return FALSE;
    RECPDEV* p = Pdev(psoTrg);
    // Only a banding surface has pixels, so only there is the blit passed on, with its arguments
    // unchanged. RecCopyBits and RecStretchBlt follow the same pattern.
    if (p && p->banding)
        return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
    return TRUE;
}

BOOL APIENTRY RecCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                          POINTL* pptlSrc) {
    Log("DrvCopyBits rect=%ld,%ld,%ld,%ld source-format=%lu", (long)prclDest->left, (long)prclDest->top,
        (long)prclDest->right, (long)prclDest->bottom, psoSrc ? (unsigned long)psoSrc->iBitmapFormat : 0ul);
    RECPDEV* p = Pdev(psoDest);
    if (p && p->banding) return EngCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
    return TRUE;
}

BOOL APIENTRY RecStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                            COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                            ULONG iMode) {
    Log("DrvStretchBlt dest=%ld,%ld,%ld,%ld src=%ld,%ld,%ld,%ld mode=%lu", (long)prclDest->left, (long)prclDest->top,
        (long)prclDest->right, (long)prclDest->bottom, (long)prclSrc->left, (long)prclSrc->top, (long)prclSrc->right,
        (long)prclSrc->bottom, (unsigned long)iMode);
    RECPDEV* p = Pdev(psoDest);
    if (p && p->banding)
        return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode);
    return TRUE;
}

BOOL APIENTRY RecTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                         BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
    // A null font is logged as truetype, because only a set device flag yields "device".
    Log("DrvTextOut glyphs=%lu font=%s opaque=%s clip=%s", pstro ? (unsigned long)pstro->cGlyphs : 0ul,
        pfo && (pfo->flFontType & FO_TYPE_DEVICE) ? "device" : "truetype", prclOpaque ? "yes" : "no", ClipKind(pco));
    return (g_cfg.failCalls & RECFAIL_TEXTOUT) ? FALSE : TRUE;
}

BOOL APIENTRY RecRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                              ULONG iHatch) {
    Log("DrvRealizeBrush hatch=%lu", (unsigned long)iHatch);
    // The 16 bytes are never filled or read in this module; the allocation is what marks the brush
    // as realized.
    void* rb = BRUSHOBJ_pvAllocRbrush(pbo, 16);
    return rb != nullptr;
}

// Hands the colour back to the engine for halftoning; the output array is not written.
ULONG APIENTRY RecDitherColor(DHPDEV, ULONG, ULONG, ULONG*) { return DCR_HALFTONE; }

// ---------------------------------------------------------------- one device font

// "RecMincho": a fixed-pitch Shift-JIS font of 1000 units per em, half an em
// wide below U+0100 and a full em from there on.
struct RECFONT {
    // Must stay first: the metrics find their names by byte offset from their own start, so
    // structure and string have to share one block.
    IFIMETRICS ifi;
    WCHAR family[16];
};

const RECFONT* DeviceFont() {
    // Built once on first use and kept for the life of the module, so the pointer given to the
    // engine stays valid.
    static RECFONT f = [] {
        RECFONT r = {};
        r.ifi.cjThis = sizeof(RECFONT);
        // All four names are offsets to the same string, so family, face, style and unique name
        // read alike.
        r.ifi.dpwszFamilyName = (PTRDIFF)offsetof(RECFONT, family);
        r.ifi.dpwszFaceName = (PTRDIFF)offsetof(RECFONT, family);
        r.ifi.dpwszStyleName = (PTRDIFF)offsetof(RECFONT, family);
        r.ifi.dpwszUniqueName = (PTRDIFF)offsetof(RECFONT, family);
        r.ifi.jWinCharSet = SHIFTJIS_CHARSET;
        r.ifi.jWinPitchAndFamily = FIXED_PITCH | FF_ROMAN;
        r.ifi.usWinWeight = FW_NORMAL;
        r.ifi.fwdUnitsPerEm = 1000;
        // Ascender and descender add up to the 1000 units of the em.
        r.ifi.fwdWinAscender = 800;
        r.ifi.fwdWinDescender = 200;
        r.ifi.fwdAveCharWidth = 500;
        r.ifi.fwdMaxCharInc = 1000;
        r.ifi.wcFirstChar = 0x20;
        r.ifi.wcLastChar = 0xFFFE;
        r.ifi.wcDefaultChar = 0x30FB;
        r.ifi.wcBreakChar = 0x20;
        const char* name = "RecMincho";
        // The terminator isn't copied; it comes from the zero-initialized array, which has room
        // for 16 characters against the 9 used.
        for (int i = 0; name[i]; ++i) r.family[i] = (WCHAR)name[i];
        return r;
    }();
    return &f;
}

PIFIMETRICS APIENTRY RecQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid) {
    Log("DrvQueryFont face=%lu", (unsigned long)iFace);
    // Zero, because the metrics are static and there is nothing to release later.
    if (pid) *pid = 0;
    // Faces count from 1 and there is just one, offered only while device fonts are configured.
    if (iFace != 1 || !g_cfg.deviceFonts) return nullptr;
    return (PIFIMETRICS)&DeviceFont()->ifi;
}

PVOID APIENTRY RecQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid) {
    Log("DrvQueryFontTree face=%lu mode=%lu", (unsigned long)iFace, (unsigned long)iMode);
    if (pid) *pid = 0;
    // One run of 0xFFDF glyphs from 0x20 ends at 0xFFFE, matching wcLastChar. Glyph handles are
    // the Unicode values themselves, so the run needs no handle table, and RecQueryAdvanceWidths
    // can compare handles with 0x100.
    static FD_GLYPHSET gs = {sizeof(FD_GLYPHSET), GS_UNICODE_HANDLES, 0xFFDF, 1, {{0x20, 0xFFDF, nullptr}}};
    return iMode == QFT_GLYPHSET ? &gs : nullptr;
}

BOOL APIENTRY RecQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths,
                                    ULONG cGlyphs) {
    Log("DrvQueryAdvanceWidths glyphs=%lu", (unsigned long)cGlyphs);
    XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
    XFORML m = {};
    if (!pxo) return FALSE;
    XFORMOBJ_iGetXform(pxo, &m);
    USHORT* out = (USHORT*)pvWidths;
    for (ULONG i = 0; i < cGlyphs; ++i) {
        double units = phg[i] < 0x100 ? 500 : 1000;
        // The length of the transformed x axis, so rotated text keeps its widths.
        double len = units * __builtin_sqrt((double)m.eM11 * m.eM11 + (double)m.eM12 * m.eM12);
        // Sixteenths of a pixel, rounded: at a scale of 0.02 a full-width glyph is 1000 * 0.02 =
        // 20 pixels, stored as 320, and a half-width one is 160. A USHORT holds widths below 4096
        // pixels.
        out[i] = (USHORT)(len * 16 + 0.5);  // 12.4 fixed point
    }
    return TRUE;
}

// Erases the differing signatures so the entry points fit one table. The compiler can no longer
// check them, so each function must match the DDI prototype for its index.
template <class F>
PFN AsPfn(F f) {
    return reinterpret_cast<PFN>(reinterpret_cast<void*>(f));
}

// The engine identifies each entry by its index, not its position, so the order is free. A
// function left out of this table is never offered to the engine.
const DRVFN kFunctions[] = {
    {INDEX_DrvEnablePDEV, AsPfn(RecEnablePDEV)},
    {INDEX_DrvResetPDEV, AsPfn(RecResetPDEV)},
    {INDEX_DrvCompletePDEV, AsPfn(RecCompletePDEV)},
    {INDEX_DrvDisablePDEV, AsPfn(RecDisablePDEV)},
    {INDEX_DrvEnableSurface, AsPfn(RecEnableSurface)},
    {INDEX_DrvDisableSurface, AsPfn(RecDisableSurface)},
    {INDEX_DrvStartDoc, AsPfn(RecStartDoc)},
    {INDEX_DrvEndDoc, AsPfn(RecEndDoc)},
    {INDEX_DrvStartPage, AsPfn(RecStartPage)},
    {INDEX_DrvSendPage, AsPfn(RecSendPage)},
    {INDEX_DrvStartBanding, AsPfn(RecStartBanding)},
    {INDEX_DrvNextBand, AsPfn(RecNextBand)},
    {INDEX_DrvEscape, AsPfn(RecEscape)},
    {INDEX_DrvStrokePath, AsPfn(RecStrokePath)},
    {INDEX_DrvFillPath, AsPfn(RecFillPath)},
    {INDEX_DrvStrokeAndFillPath, AsPfn(RecStrokeAndFillPath)},
    {INDEX_DrvPaint, AsPfn(RecPaint)},
    {INDEX_DrvBitBlt, AsPfn(RecBitBlt)},
    {INDEX_DrvCopyBits, AsPfn(RecCopyBits)},
    {INDEX_DrvStretchBlt, AsPfn(RecStretchBlt)},
    {INDEX_DrvTextOut, AsPfn(RecTextOut)},
    {INDEX_DrvRealizeBrush, AsPfn(RecRealizeBrush)},
    {INDEX_DrvDitherColor, AsPfn(RecDitherColor)},
    {INDEX_DrvQueryFont, AsPfn(RecQueryFont)},
    {INDEX_DrvQueryFontTree, AsPfn(RecQueryFontTree)},
    {INDEX_DrvQueryAdvanceWidths, AsPfn(RecQueryAdvanceWidths)},
};

}  // namespace

QUILL_EXPORT BOOL APIENTRY DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
    Log("DrvEnableDriver version=0x%lx", (unsigned long)iEngineVersion);
    // The log entry comes first, so a refused load is recorded as well. The size check ensures
    // that the fields written below fit the caller's buffer.
    if (iEngineVersion < DDI_DRIVER_VERSION_NT4 || cj < sizeof(DRVENABLEDATA) || !pded) {
        SetLastError(ERROR_BAD_DRIVER_LEVEL);
        return FALSE;
    }
    pded->iDriverVersion = DDI_DRIVER_VERSION_NT4;
    pded->c = sizeof kFunctions / sizeof kFunctions[0];
    // The engine gets a pointer to the table, not a copy. The cast only drops const to suit the
    // field type; the entries must not be written.
    pded->pdrvfn = (DRVFN*)kFunctions;
    return TRUE;
}

// Resets nothing, so the log can still be read after the driver is disabled, as long as the module
// stays loaded.
QUILL_EXPORT VOID APIENTRY DrvDisableDriver() { Log("DrvDisableDriver"); }

// Copies the settings, so the caller's structure may go away; null keeps the current ones. Devices
// already enabled keep their page size and banding, but a change to failCalls takes effect at
// once.
QUILL_EXPORT void RecDriverConfigure(const RECDRIVERCONFIG* cfg) {
    if (cfg) g_cfg = *cfg;
}

// The pointer is into the live log: the next logged call or a clear can invalidate it, so copy the
// text before driving the module further.
QUILL_EXPORT const char* RecDriverLog() { return g_log.c_str(); }

// Empties the log only; the configuration and the application DC remain.
QUILL_EXPORT void RecDriverClear() { g_log.clear(); }
