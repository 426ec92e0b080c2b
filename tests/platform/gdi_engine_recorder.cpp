// The GDI engine tests' bitmaps and recording device (see gdi_engine_recorder.h).
#include "gdi_engine_recorder.h"

namespace engtest {

// Gives the engine tests bitmaps that can be written and compared as text, and a device that notes
// what is drawn on it. Get and Set find a row by its signed stride, so bottom-up bitmaps work as
// well, and Rows and SetRows build on them. RecordCopyBits is the device's one driver entry: it
// turns a call into a CopyBitsCall in the list behind RecordingDevice::Calls. That list is shared
// by all devices and emptied by each constructor, so a test should have one device at a time.
static BYTE* RowPtr(SURFOBJ* pso, LONG y) { return (BYTE*)pso->pvScan0 + (ptrdiff_t)y * pso->lDelta; }

// Returns the stored value without any palette: an index up to 8 bpp, otherwise the bytes with the
// first one lowest. Coordinates must lie inside the bitmap.
ULONG Bitmap::Get(LONG x, LONG y) const {
    const BYTE* r = RowPtr(pso, y);
    switch (pso->iBitmapFormat) {
    case BMF_1BPP: return (r[x / 8] >> (7 - x % 8)) & 1;
    case BMF_4BPP: return (x & 1) ? (r[x / 2] & 15) : (r[x / 2] >> 4);
    case BMF_8BPP: return r[x];
    case BMF_24BPP: return r[3 * x] | (r[3 * x + 1] << 8) | (r[3 * x + 2] << 16);
    // The top byte is widened to ULONG first, since shifting an int by 24 would run into its sign
    // bit.
    case BMF_32BPP: return r[4 * x] | (r[4 * x + 1] << 8) | (r[4 * x + 2] << 16) | ((ULONG)r[4 * x + 3] << 24);
    default: return 0;
    }
}

// Below 8 bpp several pixels share a byte, so the neighbours' bits are kept: at 4 bpp an even x
// replaces the high half only.
void Bitmap::Set(LONG x, LONG y, ULONG v) {
    BYTE* r = RowPtr(pso, y);
    switch (pso->iBitmapFormat) {
    case BMF_1BPP:
        if (v & 1)
            r[x / 8] |= (BYTE)(0x80 >> (x % 8));
        else
            r[x / 8] &= (BYTE) ~(0x80 >> (x % 8));
        break;
    case BMF_4BPP:
        r[x / 2] = (x & 1) ? (BYTE)((r[x / 2] & 0xF0) | (v & 15)) : (BYTE)((r[x / 2] & 15) | (v << 4));
        break;
    case BMF_8BPP: r[x] = (BYTE)v; break;
    case BMF_24BPP: r[3 * x] = (BYTE)v, r[3 * x + 1] = (BYTE)(v >> 8), r[3 * x + 2] = (BYTE)(v >> 16); break;
    case BMF_32BPP:
        r[4 * x] = (BYTE)v, r[4 * x + 1] = (BYTE)(v >> 8), r[4 * x + 2] = (BYTE)(v >> 16),
              r[4 * x + 3] = (BYTE)(v >> 24);
        break;
    default: break;
    }
}

// Any nonzero value becomes '#', so only 1-bpp bitmaps survive a round trip through SetRows.
std::string Bitmap::Rows() const {
    std::string s;
    for (LONG y = 0; y < pso->sizlBitmap.cy; ++y) {
        for (LONG x = 0; x < pso->sizlBitmap.cx; ++x) s += Get(x, y) ? '#' : '.';
        s += '\n';
    }
    return s;
}

void Bitmap::SetRows(const std::vector<std::string>& rows) {
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x) Set((LONG)x, (LONG)y, rows[y][x] == '#' ? 1 : 0);
}

std::vector<CopyBitsCall>& RecordingDevice::Calls() {
    static std::vector<CopyBitsCall> calls;
    return calls;
}

// Everything is copied out, because the surfaces and translation belong to the caller and may be
// gone once the call returns.
static BOOL APIENTRY RecordCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                                    POINTL* pptlSrc) {
    (void)dst;
    CopyBitsCall c;
    c.dest = *prclDest;
    c.srcOrigin = *pptlSrc;
    c.srcFormat = src->iBitmapFormat;
    c.srcSize = src->sizlBitmap;
    // Other formats leave rows empty, so tests can look at pixels of 1-bpp sources only.
    if (src->iBitmapFormat == BMF_1BPP)
        for (LONG y = 0; y < src->sizlBitmap.cy; ++y) {
            std::string row;
            const BYTE* r = (const BYTE*)src->pvScan0 + (ptrdiff_t)y * src->lDelta;
            for (LONG x = 0; x < src->sizlBitmap.cx; ++x) row += ((r[x / 8] >> (7 - x % 8)) & 1) ? '#' : '.';
            c.rows.push_back(row);
        }
    if (pxlo) {
        c.xlateFlags = pxlo->flXlate;
        if (pxlo->pulXlate) c.xlate.assign(pxlo->pulXlate, pxlo->pulXlate + pxlo->cEntries);
        // Asked twice: without a buffer the call gives the number of entries, then it fills the
        // resized vector.
        ULONG n = XLATEOBJ_cGetPalette(pxlo, XO_SRCPALETTE, 0, nullptr);
        c.srcPalette.resize(n);
        if (n) XLATEOBJ_cGetPalette(pxlo, XO_SRCPALETTE, n, c.srcPalette.data());
    }
    if (pco) c.clipComplexity = pco->iDComplexity;
    RecordingDevice::Calls().push_back(c);
    return TRUE;
}

RecordingDevice::RecordingDevice(LONG cx, LONG cy, ULONG htPatternSize, bool mono) {
    Calls().clear();
    ULONG monoColors[2] = {0x000000, 0xFFFFFF};
    m_pal =
        mono ? EngCreatePalette(PAL_INDEXED, 2, monoColors, 0, 0, 0) : EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
    // Unlisted entries stay null; DrvCopyBits is the only one supplied.
    PFN fns[INDEX_LAST + 1] = {};
    fns[INDEX_DrvCopyBits] = (PFN)(void*)&RecordCopyBits;
    GDIINFO gi{};
    gi.ulHTPatternSize = htPatternSize;
    gi.ulHorzRes = (ULONG)cx;
    gi.ulVertRes = (ULONG)cy;
    DEVINFO di{};
    di.hpalDefault = m_pal;
    eng::DeviceSetup setup;
    setup.fns = fns;
    setup.dhpdev = (DHPDEV)this;
    setup.gdiInfo = &gi;
    setup.devInfo = &di;
    m_hdev = eng::CreateDevice(setup);
    m_hsurf = EngCreateDeviceSurface((DHSURF)this, SIZEL{cx, cy}, mono ? BMF_1BPP : BMF_24BPP);
    EngAssociateSurface(m_hsurf, m_hdev, HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_COPYBITS);
    m_pso = EngLockSurface(m_hsurf);
}

RecordingDevice::~RecordingDevice() {
    // Undone in reverse: the surface is unlocked before it is deleted and goes before its device,
    // and the palette last, as the device has it as default.
    EngUnlockSurface(m_pso);
    EngDeleteSurface(m_hsurf);
    eng::DeleteDevice(m_hdev);
    EngDeletePalette(m_pal);
}

}  // namespace engtest
