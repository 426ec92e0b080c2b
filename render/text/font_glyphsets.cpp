// The two process-wide glyph sets of the device fonts: the single-byte set
// the engine computes at DrvEnableDriver, and the double-byte set loaded from
// the module's resources at the first glyph-set query of a double-byte font.
#include <cstring>

#include "device_fonts.h"
#include "pdev.h"

FD_GLYPHSET* pAnsiGlyphSet = nullptr;
FD_GLYPHSET* pDbcsGlyphSet = nullptr;

namespace {

// Guards the one-time load of pDbcsGlyphSet: two PDEVs may ask at once. Made
// at DrvEnableDriver, deleted at DrvDisableDriver.
CRITICAL_SECTION g_dbcsGlyphSetLock;
bool g_fLockReady = false;

}  // namespace

BOOL CreateAnsiGlyphSet() {
    if (!g_fLockReady) {
        InitializeCriticalSection(&g_dbcsGlyphSetLock);
        g_fLockReady = true;
    }
    // A second DrvEnableDriver keeps the set the first one made.
    if (!pAnsiGlyphSet) pAnsiGlyphSet = EngComputeGlyphSet(0, 0, 256);
    return pAnsiGlyphSet != nullptr;
}

void FreeGlyphSets() {
    // The engine's set goes back to the engine's allocator; the double-byte
    // set is a global block of ours.
    if (pAnsiGlyphSet) {
        EngFreeMem(pAnsiGlyphSet);
        pAnsiGlyphSet = nullptr;
    }
    if (pDbcsGlyphSet) {
        GlobalFree(pDbcsGlyphSet);
        pDbcsGlyphSet = nullptr;
    }
    if (g_fLockReady) {
        DeleteCriticalSection(&g_dbcsGlyphSetLock);
        g_fLockReady = false;
    }
}

FD_GLYPHSET* LoadDbcsGlyphSet(PDEV* pPdev) {
    if (!pPdev) return nullptr;
    HRSRC hRes = FindResourceW(pPdev->hModule, MAKEINTRESOURCEW(IDR_DBCSGLYPHSET), MAKEINTRESOURCEW(RT_DBCSGLYPHSET));
    if (!hRes) return nullptr;
    DWORD cb = SizeofResource(pPdev->hModule, hRes);
    if (cb < offsetof(FD_GLYPHSET, awcrun)) return nullptr;
    HGLOBAL hData = LoadResource(pPdev->hModule, hRes);
    const void* pData = hData ? LockResource(hData) : nullptr;
    if (!pData) return nullptr;
    auto* pSet = static_cast<FD_GLYPHSET*>(GlobalAlloc(GPTR, cb));
    if (!pSet) return nullptr;
    memcpy(pSet, pData, cb);

    // The runs must lie inside the header size and their handles inside the
    // block before the pointers are aimed at them.
    const SIZE_T cbRuns = offsetof(FD_GLYPHSET, awcrun) + sizeof(WCRUN) * static_cast<SIZE_T>(pSet->cRuns);
    bool ok = pSet->cjThis == cbRuns && cbRuns <= cb;
    WCRUN* pRuns = pSet->awcrun;  // cRuns entries, the declared one and those after it
    SIZE_T cGlyphs = 0;
    for (ULONG i = 0; ok && i < pSet->cRuns; ++i) cGlyphs += pRuns[i].cGlyphs;
    ok = ok && cGlyphs == pSet->cGlyphsSupported && cbRuns + sizeof(HGLYPH) * cGlyphs <= cb;
    if (!ok) {
        GlobalFree(pSet);
        return nullptr;
    }
    // Each run's handles follow those of the run before it, after the runs.
    auto* phg = reinterpret_cast<HGLYPH*>(reinterpret_cast<BYTE*>(pSet) + cbRuns);
    for (ULONG i = 0; i < pSet->cRuns; ++i) {
        pRuns[i].phg = phg;
        phg += pRuns[i].cGlyphs;
    }
    return pSet;
}

FD_GLYPHSET* GetDbcsGlyphSet(PDEV* pPdev) {
    if (!g_fLockReady) return nullptr;  // the driver is not enabled
    EnterCriticalSection(&g_dbcsGlyphSetLock);
    if (!pDbcsGlyphSet) pDbcsGlyphSet = LoadDbcsGlyphSet(pPdev);
    FD_GLYPHSET* pSet = pDbcsGlyphSet;
    LeaveCriticalSection(&g_dbcsGlyphSetLock);
    return pSet;
}
