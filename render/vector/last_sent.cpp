// ResetPrinterStateCache and the cached state commands shared by the
// emitters: raster-operation pair, solid brush, pen gray. After a reset every
// cache holds a value no command sends, so the next state is sent whatever it is.
#include "last_sent.h"
#include "qrix_opcodes.h"

#include <cstring>

#include "command_mode.h"
#include "pdev.h"
#include "spool_stream.h"

namespace {

// Loads the six limits of a memory record.
void TakeMemoryLimits(MODELLIMITS* pLimits, const MODELMEMORY* pMem) {
    pLimits->cbPrinterMemory = pMem->adwLimit[0];
    pLimits->cMaxGlyphArea = pMem->adwLimit[1];
    pLimits->cMaxGlyphSide = pMem->adwLimit[2];
    pLimits->cMaxPathPoints = pMem->adwLimit[3];
    pLimits->cMaxCurvePoints = pMem->adwLimit[4];
    pLimits->cMaxClipPoints = pMem->adwLimit[5];
}

// The model's limits for the installed memory: the *DefaultMemorySize record,
// replaced by the first *MemorySize row for that memory. At 400 dpi the glyph
// limits are given for 1200-dpi glyphs, so the area shrinks by 9 and the side by 3.
void LoadModelLimits(PDEV* pPdev) {
    MODELLIMITS* pLimits = &pPdev->limits;
    memset(pLimits, 0, sizeof *pLimits);
    const MODELDATA* pModel = pPdev->pModelData;
    if (const MODELMEMORY* pDefault = GetModelDefaultMemory(pModel)) TakeMemoryLimits(pLimits, pDefault);
    DWORD cRows = ModelTableCount(pModel, MT_MEMORYSIZE);
    for (DWORD i = 0; i < cRows; i++) {
        const MODELMEMORY* pRow = GetModelMemory(pModel, i);
        if (pRow && pRow->dwSizeKB == pPdev->dm.ext.dwMemoryKB) {
            TakeMemoryLimits(pLimits, pRow);
            break;
        }
    }
    if (pPdev->dm.dm.dmPrintQuality == 400) {
        pLimits->cbPrinterMemory /= 9;
        pLimits->cMaxGlyphArea /= 9;
        pLimits->cMaxGlyphSide /= 3;
    }
}

}  // namespace

void ResetPrinterStateCache(PDEV* pPdev) {
    LASTSENT* pls = &pPdev->cmd.LastSent;
    pls->abLastRop[0] = pls->abLastRop[1] = LASTSENT_UNKNOWN_ROP;
    pls->wLastBrushFg = pls->wLastBrushBg = pls->wLastBrushKind = LASTSENT_UNKNOWN_WORD;
    memset(pls->abLastPattern, LASTSENT_UNKNOWN_BYTE, sizeof pls->abLastPattern);
    pls->bLastLineStyle = pls->bLastDashCount = LASTSENT_UNKNOWN_BYTE;
    memset(pls->adwLastDash, 0xFF, sizeof pls->adwLastDash);
    pls->bLastPenGray = pls->bLastPenBack = LASTSENT_UNKNOWN_BYTE;
    pls->wLastLineWidth = LASTSENT_UNKNOWN_WORD;
    pls->bLastJoinCap = LASTSENT_UNKNOWN_BYTE;
    pls->wLastMiter = LASTSENT_UNKNOWN_WORD;
    pls->bLastTextGray = pls->bLastTextMode = LASTSENT_UNKNOWN_BYTE;
    pls->wLastTextAngle = LASTSENT_UNKNOWN_WORD;
    pls->awLastCharAttr[0] = pls->awLastCharAttr[1] = LASTSENT_CHARATTR_RESET;
    memset(pls->awLastCharSize, 0, sizeof pls->awLastCharSize);
    pls->wLastDownloadFont = pls->wLastSbFont = pls->wLastDbFont = LASTSENT_UNKNOWN_WORD;
    memset(pls->abLastPattern24, 0, sizeof pls->abLastPattern24);

    // The next drawing call resets the printer's download memory again.
    pPdev->bDownloadReset = FALSE;
    // The clip path is sent again; its point array stays for reuse.
    pPdev->clip.bClipPathCached = FALSE;
    pPdev->clip.cClipPathPoints = 0;
    // The vector set-up selects the resolution's grid (and doubling) again.
    pPdev->dwDevState &= ~PDEVSTATE_DOUBLED;
    pPdev->dwDevState |= PDEVSTATE_CLIPPATH;
    pPdev->path.iPathMode = 0;
    pPdev->path.bFillStroke = FALSE;

    LoadModelLimits(pPdev);
}

void SendRasterOpPair(PDEV* pPdev, BYTE bFore, BYTE bBack) {
    LASTSENT* pls = &pPdev->cmd.LastSent;
    if (pls->abLastRop[0] == bFore && pls->abLastRop[1] == bBack) return;
    const BYTE ab[4] = {QRX_RASTER_OP, 0x00, bFore, bBack};
    WriteSpoolData(pPdev, ab, sizeof ab);
    pls->abLastRop[0] = bFore;
    pls->abLastRop[1] = bBack;
}

void SendSolidBrushGray(PDEV* pPdev, BYTE bGray) {
    LASTSENT* pls = &pPdev->cmd.LastSent;
    if (pls->wLastBrushFg == bGray && pls->wLastBrushBg == 0 && pls->wLastBrushKind == BRUSHKIND_SOLID) return;
    const BYTE ab[4] = {QRX_BRUSH, 0x01, bGray, 0x00};
    WriteSpoolData(pPdev, ab, sizeof ab);
    pls->wLastBrushFg = bGray;
    pls->wLastBrushBg = 0;
    pls->wLastBrushKind = BRUSHKIND_SOLID;
}

void SendPenGray(PDEV* pPdev, BYTE bGray) {
    LASTSENT* pls = &pPdev->cmd.LastSent;
    if (pls->bLastPenGray == bGray && pls->bLastPenBack == PEN_BACK_GRAY) return;
    const BYTE ab[4] = {QRX_PEN_GRAY, 0x00, bGray, PEN_BACK_GRAY};
    WriteSpoolData(pPdev, ab, sizeof ab);
    pls->bLastPenGray = bGray;
    pls->bLastPenBack = PEN_BACK_GRAY;
}

BOOL IsSymmetricMix(DWORD dwMix) {
    DWORD fore = dwMix & 0xFF, back = (dwMix >> 8) & 0xFF;
    return (dwMix >> 16) == 0 && fore == back && fore >= R2_BLACK && fore <= R2_WHITE;
}

BOOL IsTransparentMix(DWORD dwMix) {
    DWORD fore = dwMix & 0xFF, back = (dwMix >> 8) & 0xFF;
    return (dwMix >> 16) == 0 && back == R2_NOP && fore >= R2_BLACK && fore <= R2_WHITE;
}
