// Devices, surfaces and palettes of the engine: EngCreateBitmap (top-down and
// bottom-up, caller's or engine-allocated bits), device surfaces, hooks and
// banding marks, locking and deletion, EngEraseSurface, EngCreatePalette, and
// the pixel access every drawing service uses.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "gdi/engine/engine_internal.h"

namespace eng {

namespace {
// Bitmaps and device surfaces draw iUniq from this one counter. It is atomic, so surfaces created
// on two threads at once get different numbers.
std::atomic<ULONG> g_uniq{1};
}

// A function-local static is built on first use, so a caller running during static initialisation
// still finds a constructed registry.
Registry<EngDevice>& Devices() {
    static Registry<EngDevice> r;
    return r;
}
Registry<EngSurface>& Surfaces() {
    static Registry<EngSurface> r;
    return r;
}
Registry<EngPalette>& Palettes() {
    static Registry<EngPalette> r;
    return r;
}

// A handle is the object's own address. The registry is asked before the pointer is used, so an
// unregistered or null-like handle yields nullptr instead of being followed.
EngDevice* FindDevice(HDEV hdev) { return Devices().Has(hdev) ? (EngDevice*)hdev : nullptr; }
EngSurface* FindSurface(HSURF hsurf) { return Surfaces().Has(hsurf) ? (EngSurface*)hsurf : nullptr; }
// Looks the SURFOBJ pointer up as if it were the EngSurface, which works only while so sits at the
// very start of EngSurface.
EngSurface* SurfaceOf(SURFOBJ* pso) { return Surfaces().Has(pso) ? (EngSurface*)pso : nullptr; }
EngPalette* FindPalette(HPALETTE hpal) { return Palettes().Has(hpal) ? (EngPalette*)hpal : nullptr; }

// ---------------------------------------------------------------- devices

HDEV CreateDevice(const DeviceSetup& setup) {
    auto* d = new EngDevice;
    // Copies INDEX_LAST + 1 entries, so the caller's table must be full length and ordered by
    // INDEX value.
    if (setup.fns) std::copy(setup.fns, setup.fns + INDEX_LAST + 1, d->fns);
    d->dhpdev = setup.dhpdev;
    if (setup.gdiInfo) {
        d->gi = *setup.gdiInfo;
        d->haveGi = true;
    }
    if (setup.devInfo) d->di = *setup.devInfo;
    d->hPrinter = setup.hPrinter;
    if (setup.driverPath) d->driverPath = setup.driverPath;
    if (setup.dataFile) d->dataFile = setup.dataFile;
    Devices().Add(d);
    return (HDEV)d;
}

// EngAssociateSurface copies dhpdev into the surface, so a value set here reaches surfaces
// associated afterwards; those already associated keep the earlier one.
void SetDevicePdev(HDEV hdev, DHPDEV dhpdev) {
    if (EngDevice* d = FindDevice(hdev)) d->dhpdev = dhpdev;
}

void SetDeviceInfo(HDEV hdev, const GDIINFO* gi, const DEVINFO* di) {
    EngDevice* d = FindDevice(hdev);
    if (!d) return;
    if (gi) {
        d->gi = *gi;
        d->haveGi = true;
    }
    if (di) d->di = *di;
}

// Associated surfaces keep the hdev value. DeviceOfSurface looks it up afresh on each call, so
// once the device has left the registry they count as having none.
void DeleteDevice(HDEV hdev) {
    EngDevice* d = FindDevice(hdev);
    if (!d) return;
    Devices().Remove(d);
    delete d;
}

void SetDeviceAbort(HDEV hdev, bool aborted) {
    if (EngDevice* d = FindDevice(hdev)) d->aborted = aborted;
}

// nullptr can mean an unknown device, an index past INDEX_LAST or an empty table slot; the caller
// can't tell which.
PFN DeviceFunction(HDEV hdev, ULONG index) {
    EngDevice* d = FindDevice(hdev);
    return d && index <= INDEX_LAST ? d->fns[index] : nullptr;
}

EngDevice* DeviceOfSurface(const SURFOBJ* pso) { return pso ? FindDevice(pso->hdev) : nullptr; }

FLONG SurfaceHooks(HSURF hsurf) {
    EngSurface* s = FindSurface(hsurf);
    return s ? s->hooks : 0;
}
bool SurfaceIsBanding(HSURF hsurf) {
    EngSurface* s = FindSurface(hsurf);
    return s && s->banding;
}
HDEV SurfaceDevice(HSURF hsurf) {
    EngSurface* s = FindSurface(hsurf);
    return s ? s->so.hdev : nullptr;
}

// ---------------------------------------------------------------- formats and pixels

int FormatBits(ULONG iFormat) {
    switch (iFormat) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
    }
}

// Rounds a row up to whole 32-bit units, in 64 bits so a large width can't overflow. Ten pixels at
// 24 bpp are 240 bits, giving 8 units or 32 bytes.
LONG AlignedStride(LONG width, ULONG iFormat) {
    int64_t bits = (int64_t)width * FormatBits(iFormat);
    return (LONG)(((bits + 31) / 32) * 4);
}

// The fewest whole bytes that hold a row, without alignment: ten pixels at 24 bpp need 30 bytes,
// where AlignedStride gives 32.
static LONG MinStride(LONG width, ULONG iFormat) {
    int64_t bits = (int64_t)width * FormatBits(iFormat);
    return (LONG)((bits + 7) / 8);
}

// No bounds are checked here: x and y must lie inside the bitmap. Bits of v beyond the pixel size
// are dropped.
void PutPixel(SURFOBJ* pso, LONG x, LONG y, ULONG v) {
    BYTE* r = Row(pso, y);
    switch (pso->iBitmapFormat) {
    case BMF_1BPP: {
        // The leftmost pixel is the high bit. For x = 10 the byte is 1 and the mask 0x80 >> 2 =
        // 0x20.
        BYTE m = (BYTE)(0x80 >> (x & 7));
        if (v & 1)
            r[x >> 3] |= m;
        else
            r[x >> 3] &= (BYTE)~m;
        break;
    }
    case BMF_4BPP:
        // Two pixels share a byte, the even x in the high half, so the neighbour's half is masked
        // out and written back unchanged.
        if (x & 1)
            r[x >> 1] = (BYTE)((r[x >> 1] & 0xF0) | (v & 0x0F));
        else
            r[x >> 1] = (BYTE)((r[x >> 1] & 0x0F) | ((v & 0x0F) << 4));
        break;
    case BMF_8BPP: r[x] = (BYTE)v; break;
    case BMF_16BPP:
        // Writing byte by byte, low byte first, fixes the memory layout whatever the alignment of
        // the row.
        r[2 * x] = (BYTE)v;
        r[2 * x + 1] = (BYTE)(v >> 8);
        break;
    case BMF_24BPP: {
        BYTE* p = r + 3 * (size_t)x;
        p[0] = (BYTE)v;
        p[1] = (BYTE)(v >> 8);
        p[2] = (BYTE)(v >> 16);
        break;
    }
    case BMF_32BPP: {
        BYTE* p = r + 4 * (size_t)x;
        p[0] = (BYTE)v;
        p[1] = (BYTE)(v >> 8);
        p[2] = (BYTE)(v >> 16);
        p[3] = (BYTE)(v >> 24);
        break;
    }
    default: break;
    }
}

// ---------------------------------------------------------------- bitmaps

static EngSurface* MakeBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits) {
    if (FormatBits(iFormat) == 0 || sizl.cx <= 0 || sizl.cy <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    LONG minStride = MinStride(sizl.cx, iFormat);
    // The sign of lWidth carries no meaning; BMF_TOPDOWN alone decides the row order.
    LONG stride = lWidth < 0 ? -lWidth : lWidth;
    if (pvBits) {
        // The caller's bits: its scan-line width must hold a row.
        if (stride < minStride) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    } else if (stride < minStride) {
        // For engine-allocated bits a width too small for a row, including 0, selects the aligned
        // stride, while a larger one is kept as given.
        stride = AlignedStride(sizl.cx, iFormat);
    }
    // Multiplied in 64 bits so that the limit check sees the true size; what passes fits both
    // cjBits and a signed 32-bit offset.
    uint64_t cj = (uint64_t)stride * (uint64_t)sizl.cy;
    if (cj > 0x7FFFFFFFull) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* s = new EngSurface;
    BYTE* bits = (BYTE*)pvBits;
    if (!bits) {
        // Neither flag asks for movable memory, so GlobalAlloc returns a handle that is itself the
        // pointer to the bits.
        bits = (BYTE*)GlobalAlloc((fl & BMF_NOZEROINIT) ? GMEM_FIXED : GMEM_ZEROINIT, (SIZE_T)cj);
        if (!bits) {
            delete s;
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        // Bits that are not zeroed hold a pattern, so a driver that forgets
        // to fill them shows it at once.
        if (fl & BMF_NOZEROINIT) memset(bits, 0xCD, (size_t)cj);
        // Set for engine memory alone. FreeSurface frees what is recorded here, so a caller's bits
        // stay the caller's and must outlive the surface.
        s->owned = bits;
    }
    SURFOBJ& so = s->so;
    so.hsurf = (HSURF)s;
    so.sizlBitmap = sizl;
    so.cjBits = (ULONG)cj;
    so.pvBits = bits;
    if (fl & BMF_TOPDOWN) {
        so.pvScan0 = bits;
        so.lDelta = stride;
    } else {
        // Bottom-up: scan 0 is the last row in memory and the step is negative. With stride 4 and
        // three rows, pvScan0 is bits + 8 and row 2 lands on bits.
        so.pvScan0 = bits + (size_t)stride * (sizl.cy - 1);
        so.lDelta = -stride;
    }
    so.iUniq = g_uniq++;
    so.iBitmapFormat = iFormat;
    so.iType = STYPE_BITMAP;
    so.fjBitmap = (USHORT)(fl & (BMF_TOPDOWN | BMF_DONTCACHE | BMF_USERMEM | BMF_KMSECTION | BMF_NOTSYSMEM |
                                 BMF_WINDOW_BLT | BMF_UMPDMEM));
    // Registered last, because from here on lookups can hand the surface out and it must be
    // completely filled in.
    Surfaces().Add(s);
    return s;
}

// The zero width makes MakeBitmap choose the aligned stride. With zero false, the bits start out
// as its fill pattern.
EngSurface* NewScratchBitmap(LONG cx, LONG cy, ULONG iFormat, bool zero) {
    return MakeBitmap(SIZEL{cx, cy}, 0, iFormat, BMF_TOPDOWN | (zero ? 0 : BMF_NOZEROINIT), nullptr);
}

// Leaves the registry before the memory goes, so a lookup can't return a freed surface. The lock
// count is not consulted.
static void FreeSurface(EngSurface* s) {
    Surfaces().Remove(s);
    if (s->owned) GlobalFree(s->owned);
    delete s;
}

void FreeScratch(EngSurface* s) {
    if (s && Surfaces().Has(s)) FreeSurface(s);
}

// The surface comes back with one lock already counted. Release it with DeleteBitmapSurface, which
// frees it without an unlock.
SURFOBJ* CreateBitmapSurface(SIZEL size, ULONG iFormat, void* bits, LONG stride) {
    EngSurface* s = MakeBitmap(size, stride, iFormat, BMF_TOPDOWN, bits);
    if (!s) return nullptr;
    s->locks = 1;
    return &s->so;
}

void DeleteBitmapSurface(SURFOBJ* pso) {
    if (EngSurface* s = SurfaceOf(pso)) FreeSurface(s);
}

// ---------------------------------------------------------------- palettes

static int Channel(COLORREF c, int i) { return (int)((c >> (8 * i)) & 0xFF); }

// Finds the position and length of the lowest run of set bits: 0x07E0 gives shift 5 and 6 bits. A
// zero mask must leave early, as the first loop would never end on it.
static ULONG MaskShift(FLONG mask, int* bits) {
    ULONG shift = 0;
    if (!mask) {
        *bits = 0;
        return 0;
    }
    while (!(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    int n = 0;
    while (mask & 1) {
        mask >>= 1;
        ++n;
    }
    *bits = n;
    return shift;
}

ULONG ColorToIndex(const EngPalette* pal, COLORREF rgb) {
    rgb &= 0xFFFFFF;
    int r = Channel(rgb, 0), g = Channel(rgb, 1), b = Channel(rgb, 2);
    if (!pal) return ((ULONG)r << 16) | ((ULONG)g << 8) | (ULONG)b;  // BGR in memory
    switch (pal->mode) {
    case PAL_INDEXED: {
        ULONG best = 0;
        // A negative distance means no candidate yet. Ties keep the lower index, an exact match
        // ends the search, and an empty table yields 0.
        long bestD = -1;
        for (size_t i = 0; i < pal->colors.size(); ++i) {
            COLORREF c = pal->colors[i];
            long dr = Channel(c, 0) - r, dg = Channel(c, 1) - g, db = Channel(c, 2) - b;
            long d = dr * dr + dg * dg + db * db;
            if (bestD < 0 || d < bestD) {
                bestD = d;
                best = (ULONG)i;
                if (d == 0) break;
            }
        }
        return best;
    }
    case PAL_RGB: return rgb;
    case PAL_BGR: return ((ULONG)r << 16) | ((ULONG)g << 8) | (ULONG)b;
    // Stores the complements of red, green and blue from the low byte up and leaves the top byte
    // 0. Pure red becomes 0xFFFF00.
    case PAL_CMYK: return (ULONG)(255 - r) | ((ULONG)(255 - g) << 8) | ((ULONG)(255 - b) << 16);
    case PAL_BITFIELDS: {
        ULONG v = 0;
        int comps[3] = {r, g, b};
        for (int i = 0; i < 3; ++i) {
            int n = 0;
            ULONG sh = MaskShift(pal->masks[i], &n);
            // Keeps the top n bits of the component: for mask 0xF800, red 255 >> 3 = 31, shifted
            // by 11 to 0xF800. The min keeps the shift count from going negative.
            if (n) v |= ((ULONG)(comps[i] >> (8 - std::min(n, 8))) << sh) & pal->masks[i];
        }
        return v;
    }
    default: return rgb;
    }
}

COLORREF IndexToColor(const EngPalette* pal, ULONG index) {
    if (!pal) return RGB((index >> 16) & 0xFF, (index >> 8) & 0xFF, index & 0xFF);
    switch (pal->mode) {
    // An index past the end wraps round, so 17 in a 16-colour table reads entry 1; the empty test
    // prevents a modulo by zero.
    case PAL_INDEXED: return pal->colors.empty() ? 0 : pal->colors[index % pal->colors.size()] & 0xFFFFFF;
    case PAL_RGB: return index & 0xFFFFFF;
    case PAL_BGR: return RGB((index >> 16) & 0xFF, (index >> 8) & 0xFF, index & 0xFF);
    case PAL_CMYK: return RGB(255 - (index & 0xFF), 255 - ((index >> 8) & 0xFF), 255 - ((index >> 16) & 0xFF));
    case PAL_BITFIELDS: {
        int comps[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i) {
            int n = 0;
            ULONG sh = MaskShift(pal->masks[i], &n);
            if (!n) continue;
            ULONG v = (index & pal->masks[i]) >> sh;
            // Shifting a 32-bit value by 32 is undefined, hence the separate case for a full-width
            // mask.
            ULONG maxv = (n >= 32) ? 0xFFFFFFFF : ((1u << n) - 1);
            // Scales to 0..255 with rounding: in a 5-bit field 31 gives 7920 / 31 = 255, and 16
            // gives 4095 / 31 = 132.
            comps[i] = (int)(maxv ? (v * 255 + maxv / 2) / maxv : 0);
        }
        return RGB(comps[0], comps[1], comps[2]);
    }
    default: return index & 0xFFFFFF;
    }
}

// An unknown or null handle becomes a null palette, which both conversions treat as BGR.
ULONG PaletteColorIndex(HPALETTE hpal, COLORREF rgb) { return ColorToIndex(FindPalette(hpal), rgb); }
COLORREF PaletteIndexColor(HPALETTE hpal, ULONG index) { return IndexToColor(FindPalette(hpal), index); }

// A bitmap without a device: 24 and 32 bpp hold BGR, 1 bpp is black and
// white, 4 and 8 bpp a grey ramp (the engine's scratch bitmaps).
static const EngPalette* DefaultPalette(ULONG iFormat) {
    static EngPalette mono, grey4, grey8, bgr;
    static std::once_flag once;
    std::call_once(once, [] {
        mono.colors = {RGB(0, 0, 0), RGB(255, 255, 255)};
        // The step of 17 spreads 16 greys over the full range, since 15 * 17 = 255.
        for (int i = 0; i < 16; ++i) grey4.colors.push_back(RGB(i * 17, i * 17, i * 17));
        for (int i = 0; i < 256; ++i) grey8.colors.push_back(RGB(i, i, i));
        bgr.mode = PAL_BGR;
    });
    switch (iFormat) {
    case BMF_1BPP: return &mono;
    case BMF_4BPP: return &grey4;
    case BMF_8BPP: return &grey8;
    default: return &bgr;
    }
}

const EngPalette* SurfacePalette(const SURFOBJ* pso) {
    if (!pso) return nullptr;
    // The device's default palette wins whatever the surface's format. The built-in one serves
    // when there is no device or its palette handle isn't registered.
    if (EngDevice* d = DeviceOfSurface(pso)) {
        if (EngPalette* p = FindPalette(d->di.hpalDefault)) return p;
    }
    return DefaultPalette(pso->iBitmapFormat);
}

}  // namespace eng

using namespace eng;

// ================================================================ DDI services

ENGAPI HBITMAP APIENTRY EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits) {
    EngSurface* s = MakeBitmap(sizl, lWidth, iFormat, fl, pvBits);
    return s ? (HBITMAP)s : nullptr;
}

// No pixel memory is allocated and, unlike in MakeBitmap, the format is not checked. The driver's
// dhsurf is merely stored.
static EngSurface* MakeDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat, USHORT iType) {
    if (sizl.cx <= 0 || sizl.cy <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* s = new EngSurface;
    s->so.dhsurf = dhsurf;
    s->so.hsurf = (HSURF)s;
    s->so.sizlBitmap = sizl;
    s->so.iUniq = g_uniq++;
    s->so.iBitmapFormat = iFormatCompat;
    s->so.iType = iType;
    Surfaces().Add(s);
    return s;
}

ENGAPI HSURF APIENTRY EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
    EngSurface* s = MakeDeviceSurface(dhsurf, sizl, iFormatCompat, STYPE_DEVICE);
    return s ? (HSURF)s : nullptr;
}

ENGAPI HBITMAP APIENTRY EngCreateDeviceBitmap(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
    EngSurface* s = MakeDeviceSurface(dhsurf, sizl, iFormatCompat, STYPE_DEVBITMAP);
    return s ? (HBITMAP)s : nullptr;
}

ENGAPI BOOL APIENTRY EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
    EngSurface* s = FindSurface(hsurf);
    EngDevice* d = FindDevice(hdev);
    // Both handles are checked before anything is written, so a failed call leaves the surface as
    // it was. A repeated call replaces device and hooks.
    if (!s || !d) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    s->so.hdev = hdev;
    s->so.dhpdev = d->dhpdev;
    s->hooks = flHooks & HOOK_FLAGS;
    return TRUE;
}

ENGAPI BOOL APIENTRY EngMarkBandingSurface(HSURF hsurf) {
    EngSurface* s = FindSurface(hsurf);
    if (!s) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    s->banding = true;
    return TRUE;
}

ENGAPI SURFOBJ* APIENTRY EngLockSurface(HSURF hsurf) {
    EngSurface* s = FindSurface(hsurf);
    if (!s) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Locking is a plain count and excludes nobody. The returned pointer refers into the surface
    // itself and dies with it.
    ++s->locks;
    return &s->so;
}

ENGAPI VOID APIENTRY EngUnlockSurface(SURFOBJ* pso) {
    if (EngSurface* s = SurfaceOf(pso))
        if (s->locks > 0) --s->locks;
}

ENGAPI BOOL APIENTRY EngDeleteSurface(HSURF hsurf) {
    EngSurface* s = FindSurface(hsurf);
    if (!s) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Deletes bitmaps and device surfaces alike, even while locks are outstanding.
    FreeSurface(s);
    return TRUE;
}

// A null surface or one without a live device reports FALSE; otherwise the answer is the flag last
// set through SetDeviceAbort.
ENGAPI BOOL APIENTRY EngCheckAbort(SURFOBJ* pso) {
    EngDevice* d = DeviceOfSurface(pso);
    return d && d->aborted ? TRUE : FALSE;
}

ENGAPI HPALETTE APIENTRY EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed, FLONG flGreen,
                                          FLONG flBlue) {
    if (iMode != PAL_INDEXED && iMode != PAL_BITFIELDS && iMode != PAL_RGB && iMode != PAL_BGR && iMode != PAL_CMYK) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (iMode == PAL_INDEXED && (cColors == 0 || !pulColors || cColors > 65536)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* p = new EngPalette;
    p->mode = iMode;
    // The colours are copied, so the caller's array may go after the call. Their top byte is
    // cleared.
    if (iMode == PAL_INDEXED)
        for (ULONG i = 0; i < cColors; ++i) p->colors.push_back(pulColors[i] & 0xFFFFFF);
    if (iMode == PAL_BITFIELDS) {
        p->masks[0] = flRed;
        p->masks[1] = flGreen;
        p->masks[2] = flBlue;
    }
    Palettes().Add(p);
    return (HPALETTE)p;
}

ENGAPI BOOL APIENTRY EngDeletePalette(HPALETTE hpal) {
    EngPalette* p = FindPalette(hpal);
    if (!p) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A device may still name this palette as its default; SurfacePalette then fails to find it
    // and falls back to the built-in one.
    Palettes().Remove(p);
    delete p;
    return TRUE;
}

ENGAPI ULONG APIENTRY EngQueryPalette(HPALETTE hpal, ULONG* piMode, ULONG cColors, ULONG* pulColors) {
    EngPalette* p = FindPalette(hpal);
    if (!p) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (piMode) *piMode = p->mode;
    // Without a colour table the masks are offered instead, written only if there is room for all
    // three. PAL_BITFIELDS returns 3 even when nothing was written.
    if (p->mode != PAL_INDEXED) {
        if (pulColors && cColors >= 3)
            for (int i = 0; i < 3; ++i) pulColors[i] = p->masks[i];
        return p->mode == PAL_BITFIELDS ? 3 : 0;
    }
    // A null buffer asks for the size, so a caller can query the count first and then fetch that
    // many entries.
    if (!pulColors) return (ULONG)p->colors.size();
    ULONG n = std::min<ULONG>(cColors, (ULONG)p->colors.size());
    for (ULONG i = 0; i < n; ++i) pulColors[i] = p->colors[i];
    return n;
}
