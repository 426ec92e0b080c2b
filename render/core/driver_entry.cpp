// The rendering module's exports: the module entry point, DrvEnableDriver with
// the table of 28 DDI functions GDI calls, DrvDisableDriver and
// DrvQueryDriverInfo.
#include <windows.h>
#include <winddi.h>

#include "device_fonts.h"
#include "model_data.h"
#include "pdev.h"

// Null until the process attach in DllEntryPoint stores the handle.
HMODULE g_hRenderModule = nullptr;

namespace {

// A table entry's function; the cast goes through the generic function type
// the compiler accepts between any two function types.
template <typename F>
PFN DdiFunction(F* pfn) {
    // The cast drops the signature, so the compiler cannot notice an index paired with the wrong
    // function. GDI goes by the index alone when it calls the entry.
    return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(pfn));
}

// The DDI functions, in the order the driver hands them to GDI.
const DRVFN kDriverFunctions[] = {
    {INDEX_DrvEnablePDEV, DdiFunction(DrvEnablePDEV)},
    {INDEX_DrvResetPDEV, DdiFunction(DrvResetPDEV)},
    {INDEX_DrvCompletePDEV, DdiFunction(DrvCompletePDEV)},
    {INDEX_DrvDisablePDEV, DdiFunction(DrvDisablePDEV)},
    {INDEX_DrvEnableSurface, DdiFunction(DrvEnableSurface)},
    {INDEX_DrvDisableSurface, DdiFunction(DrvDisableSurface)},
    {INDEX_DrvGetGlyphMode, DdiFunction(DrvGetGlyphMode)},
    {INDEX_DrvTextOut, DdiFunction(DrvTextOut)},
    {INDEX_DrvQueryFont, DdiFunction(DrvQueryFont)},
    {INDEX_DrvQueryFontTree, DdiFunction(DrvQueryFontTree)},
    {INDEX_DrvQueryFontData, DdiFunction(DrvQueryFontData)},
    {INDEX_DrvQueryAdvanceWidths, DdiFunction(DrvQueryAdvanceWidths)},
    {INDEX_DrvBitBlt, DdiFunction(DrvBitBlt)},
    {INDEX_DrvStretchBlt, DdiFunction(DrvStretchBlt)},
    {INDEX_DrvCopyBits, DdiFunction(DrvCopyBits)},
    {INDEX_DrvStartDoc, DdiFunction(DrvStartDoc)},
    {INDEX_DrvStartPage, DdiFunction(DrvStartPage)},
    {INDEX_DrvSendPage, DdiFunction(DrvSendPage)},
    {INDEX_DrvEndDoc, DdiFunction(DrvEndDoc)},
    {INDEX_DrvStrokePath, DdiFunction(DrvStrokePath)},
    {INDEX_DrvFillPath, DdiFunction(DrvFillPath)},
    {INDEX_DrvStrokeAndFillPath, DdiFunction(DrvStrokeAndFillPath)},
    {INDEX_DrvPaint, DdiFunction(DrvPaint)},
    {INDEX_DrvRealizeBrush, DdiFunction(DrvRealizeBrush)},
    {INDEX_DrvEscape, DdiFunction(DrvEscape)},
    {INDEX_DrvDitherColor, DdiFunction(DrvDitherColor)},
    {INDEX_DrvStartBanding, DdiFunction(DrvStartBanding)},
    {INDEX_DrvNextBand, DdiFunction(DrvNextBand)},
};
// Adding or removing a table entry stops the build until this count is changed too; the count
// given to GDI is computed from the table.
static_assert(sizeof(kDriverFunctions) / sizeof(kDriverFunctions[0]) == 28, "the driver hands GDI 28 functions");

// Engine version and enable-data size the driver needs.
constexpr ULONG kMinEngineVersion = DDI_DRIVER_VERSION_NT4;
// A smaller buffer could not hold all the fields DrvEnableDriver writes.
constexpr ULONG kMinEnableData = sizeof(DRVENABLEDATA);

}  // namespace

// Reasons other than process attach do nothing and still succeed. The caches are not released on
// detach; that happens in DrvDisableDriver.
QUILL_EXPORT BOOL WINAPI DllEntryPoint(HINSTANCE hModule, DWORD dwReason, LPVOID lpReserved) {
    if (dwReason == DLL_PROCESS_ATTACH) {
        // No work is done per thread, so the thread attach and detach calls are switched off.
        DisableThreadLibraryCalls(reinterpret_cast<HMODULE>(hModule));
        g_hRenderModule = reinterpret_cast<HMODULE>(hModule);
    }
    return TRUE;
}

// The checks come before the first write, so a rejected call leaves *pded untouched. The version
// test is a minimum: newer engines are accepted and still get the NT4 version back.
QUILL_EXPORT BOOL APIENTRY DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
    if (iEngineVersion < kMinEngineVersion || cj < kMinEnableData || pded == nullptr) {
        SetLastError(ERROR_BAD_DRIVER_LEVEL);
        return FALSE;
    }
    pded->iDriverVersion = DDI_DRIVER_VERSION_NT4;
    pded->c = sizeof(kDriverFunctions) / sizeof(kDriverFunctions[0]);
    // GDI's field is not const, hence the cast. The table has static storage, so the pointer stays
    // valid after the return.
    pded->pdrvfn = const_cast<DRVFN*>(kDriverFunctions);
    InitModelDataCache();
    // The glyph set decides the result. *pded is already filled by then, so only the return value
    // tells whether the driver is enabled.
    return CreateAnsiGlyphSet();
}

// Releases what DrvEnableDriver set up, in the reverse order.
QUILL_EXPORT VOID APIENTRY DrvDisableDriver(VOID) {
    FreeGlyphSets();
    FreeModelDataCache();
}

// *pcbNeeded is written only on success; a null or short buffer gets FALSE with no size reported.
QUILL_EXPORT BOOL APIENTRY DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded) {
    if (dwMode != DRVQUERY_USERMODE || pBuffer == nullptr || cbBuf < sizeof(DWORD)) return FALSE;
    *static_cast<DWORD*>(pBuffer) = 1;  // a user-mode driver
    if (pcbNeeded != nullptr) *pcbNeeded = sizeof(DWORD);
    return TRUE;
}
