// Loading the device fonts' metrics resources into a PDEV, and the width and
// length helpers the font queries and text output share.
#include <cstring>

#include "device_fonts.h"
#include "pdev.h"

namespace {

// TRUE when the zero-terminated string at off ends before cb, with at least
// cchMin characters.
bool HasString(const BYTE* p, ULONG cb, ULONG off, ULONG cchMin) {
    if (off < sizeof(FONTMETRICSRES) || off >= cb) return false;
    const void* end = memchr(p + off, 0, cb - off);
    return end && static_cast<const BYTE*>(end) - (p + off) >= static_cast<ptrdiff_t>(cchMin);
}

bool HasWideString(const BYTE* pIfi, ULONG cbIfi, PTRDIFF off) {
    if (off < static_cast<PTRDIFF>(sizeof(IFIMETRICS)) || off % 2 || static_cast<ULONG>(off) >= cbIfi) return false;
    for (ULONG at = static_cast<ULONG>(off); at + 1 < cbIfi; at += 2)
        if (pIfi[at] == 0 && pIfi[at + 1] == 0) return true;
    return false;
}

// Every offset of a font-metrics copy points inside it, so the accessors of
// device_fonts.h may be used on it without further checks.
bool CheckFontMetrics(const BYTE* p, ULONG cb) {
    if (cb < sizeof(FONTMETRICSRES)) return false;
    FONTMETRICSRES h;
    memcpy(&h, p, sizeof(h));
    if (h.ulVersion != FONTMETRICS_VERSION || h.cjThis < sizeof(FONTMETRICSRES) || h.cjThis > cb) return false;
    const ULONG cj = h.cjThis;
    if (!HasString(p, cj, h.dpszFaceName, 1) || !HasString(p, cj, h.dpszUniqueName, 1) ||
        !HasString(p, cj, h.dpszFamilyName, 1) || !HasString(p, cj, h.dpszSelectCode, 8))
        return false;
    // 64-bit sums: no count can wrap them.
    const ULONGLONG kernEnd = static_cast<ULONGLONG>(h.dpKernPairs) + sizeof(FD_KERNINGPAIR) * ULONGLONG(h.cKernPairs);
    if (h.dpKernPairs % 2 || h.dpKernPairs < sizeof(FONTMETRICSRES) || kernEnd > cj) return false;
    if (h.cGlyphs == 0 || h.cGlyphs > 256 || h.dpWidths % 2 || h.dpWidths < sizeof(FONTMETRICSRES)) return false;
    const ULONGLONG codesAt = (static_cast<ULONGLONG>(h.dpWidths) + 2 * h.cGlyphs + 3) & ~3ull;
    if (codesAt + h.cGlyphs > cj) return false;
    if (h.dpIfiMetrics % 8 || static_cast<ULONGLONG>(h.dpIfiMetrics) + sizeof(IFIMETRICS) > cj) return false;
    IFIMETRICS ifi;
    memcpy(&ifi, p + h.dpIfiMetrics, sizeof(ifi));
    if (ifi.cjThis < sizeof(IFIMETRICS) || static_cast<ULONGLONG>(h.dpIfiMetrics) + ifi.cjThis > cj) return false;
    const BYTE* pIfi = p + h.dpIfiMetrics;
    return HasWideString(pIfi, ifi.cjThis, ifi.dpwszFamilyName) &&
           HasWideString(pIfi, ifi.cjThis, ifi.dpwszStyleName) && HasWideString(pIfi, ifi.cjThis, ifi.dpwszFaceName) &&
           HasWideString(pIfi, ifi.cjThis, ifi.dpwszUniqueName);
}

}  // namespace

FONTMETRICSRES* LoadFontMetrics(PDEV* pPdev, ULONG id) {
    if (!pPdev || !pPdev->pAllocList || id == 0 || id > 0xFFFF) return nullptr;
    HRSRC hRes = FindResourceW(pPdev->hModule, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(RT_FONTMETRICS));
    if (!hRes) return nullptr;
    // A font resource is at most 65,535 bytes.
    DWORD cb = SizeofResource(pPdev->hModule, hRes);
    if (cb == 0 || cb > 0xFFFF) return nullptr;
    HGLOBAL hData = LoadResource(pPdev->hModule, hRes);
    const void* pData = hData ? LockResource(hData) : nullptr;
    if (!pData) return nullptr;
    auto* pCopy = static_cast<BYTE*>(AllocListAlloc(pPdev->pAllocList, cb));
    if (!pCopy) return nullptr;
    memcpy(pCopy, pData, cb);
    if (!CheckFontMetrics(pCopy, cb)) {
        AllocListFree(pPdev->pAllocList, pCopy);
        return nullptr;
    }
    return reinterpret_cast<FONTMETRICSRES*>(pCopy);
}

const FONTMETRICSRES* GetDeviceFont(const PDEV* pPdev, ULONG iFace) {
    if (!pPdev || !pPdev->apFontMetrics || iFace < 1 || iFace > pPdev->cDevFonts) return nullptr;
    return pPdev->apFontMetrics[iFace - 1];
}

LONG GetVectorLength(LONG x, LONG y) {
    // The Euclidean length rounded up: the smallest L with L * L >= x * x +
    // y * y. Found by an integer square root, not by stepping L up one at a
    // time from the longer side, which takes millions of steps for long
    // slanted vectors.
    ULONGLONG ax = x < 0 ? 0ull - static_cast<ULONGLONG>(x) : static_cast<ULONGLONG>(x);
    ULONGLONG ay = y < 0 ? 0ull - static_cast<ULONGLONG>(y) : static_cast<ULONGLONG>(y);
    ULONGLONG len;
    if (ax == 0 || ay == 0) {
        len = ax + ay;
    } else {
        const ULONGLONG sum = ax * ax + ay * ay;         // below 2^63
        ULONGLONG lo = ax > ay ? ax : ay, hi = ax + ay;  // lo^2 <= sum <= hi^2
        while (lo < hi) {
            ULONGLONG mid = lo + (hi - lo) / 2;
            if (mid * mid >= sum) {
                hi = mid;
            } else {
                lo = mid + 1;
            }
        }
        len = lo;
    }
    return len > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<LONG>(len);
}

WORD LookupCharWidth(const BYTE* pCodes, const WORD* pWidths, BYTE code, ULONG cGlyphs) {
    if (!pCodes || !pWidths || cGlyphs == 0) return 0;
    // The code itself, else the default character, else the space.
    const BYTE wanted[3] = {code, 0x95, 0x20};
    for (BYTE want : wanted) {
        for (ULONG i = 0; i < cGlyphs; ++i)
            if (pCodes[i] == want) return pWidths[i];
    }
    return pWidths[0];
}

ULONG GetDeviceCharWidth(const FONTMETRICSRES* pfm, HGLYPH hg) {
    const IFIMETRICS* pifi = FontIfiMetrics(pfm);
    BYTE charSet = pifi->jWinCharSet;
    if (charSet == SHIFTJIS_CHARSET || charSet == HANGEUL_CHARSET || charSet == CHINESEBIG5_CHARSET) {
        // Half width below 256, full width above; a '9' font is measured at
        // 600 and 1200.
        bool wide = FontSelectCode(pfm)[7] == '9';
        if (hg < 256) return wide ? 600 : 500;
        return wide ? 1200 : 1000;
    }
    return LookupCharWidth(FontCodeList(pfm), FontWidths(pfm), static_cast<BYTE>(hg & 0xFF), pfm->cGlyphs);
}
