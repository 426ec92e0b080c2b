// The pen of strokes: its gray with the stroke's raster operation, and the
// line width limited to what the printer takes at each resolution.
#include "command_mode.h"
#include "gray_level.h"
#include "last_sent.h"
#include "pdev.h"
#include "qrix_opcodes.h"
#include "spool_stream.h"

void SetPenColor(PDEV* pPdev, const BYTE* pRgb, DWORD dwMix) {
    // Every transparent mix is taken, R2_MASKPENNOT (0x0B05) included: a pen
    // refused here would stroke with whatever gray was last sent.
    BOOL bTransparent = IsTransparentMix(dwMix);
    if (!bTransparent && !IsSymmetricMix(dwMix)) return;
    SendPenGray(pPdev, static_cast<BYTE>(GRAY_OPERAND_BASE + RgbToGrayLevel(pPdev, pRgb)));
    BYTE c = PrinterRop2Code(dwMix & 0xFF);
    SendRasterOpPair(pPdev, c, bTransparent ? 0xAA : c);
}

void SetLineWidth(PDEV* pPdev, WORD wWidth) {
    LONG w = wWidth < 1 ? 1 : wWidth;
    LONG lMax = 0;  // 0: no limit
    switch (pPdev->dm.dm.dmPrintQuality) {
    case 300:
    case 600: lMax = 1200; break;
    case 1200: lMax = 2400; break;
    case 200:
    case 400: lMax = 800; break;
    case 240: lMax = 480; break;
    default: break;
    }
    if (lMax != 0 && w > lMax) w = lMax;
    if (pPdev->wZoomPct != 100) {
        w = w * pPdev->wZoomPct / 100;
        if (w < 1) w = 1;
    }
    if (w > 0xFFFF) w = 0xFFFF;  // only at zooms above 100 with no resolution limit
    LASTSENT* pls = &pPdev->cmd.LastSent;
    if (pls->wLastLineWidth == w) return;
    const BYTE ab[4] = {QRX_LINE_WIDTH, 0x00, static_cast<BYTE>(w >> 8), static_cast<BYTE>(w)};
    WriteSpoolData(pPdev, ab, sizeof ab);
    pls->wLastLineWidth = static_cast<WORD>(w);
}
