// Brushes for fills: solid grays, the six hatch styles, 8 x 8 patterns of
// 1-bpp pattern brushes, and the raster operation each kind of brush takes
// for the caller's mix (or ROP4 while a blit writer fills rectangles).
#include <cstdint>
#include <cstring>

#include "color_adjust.h"
#include "command_mode.h"
#include "last_sent.h"
#include "pdev.h"
#include "realized_brush.h"
#include "spool_stream.h"

namespace {

// Raster-operation rules of the three brush kinds.
enum class BrushRule { Solid, Hatch, Pattern };

BYTE Low(DWORD dwMix) { return static_cast<BYTE>(dwMix); }
BYTE High(DWORD dwMix) { return static_cast<BYTE>(dwMix >> 8); }

// The raster-operation pair of a solid or hatch brush.
void SendBrushRop(PDEV* pPdev, DWORD dwMix, BrushRule rule) {
    BYTE f = 0xF0, b = 0xF0;  // brush copy when the mix is none the printer can mix
    if (pPdev->dwDevState & PDEVSTATE_FILLRECT) {
        f = b = PrinterRopCode(Low(dwMix));
        if (rule == BrushRule::Hatch && High(dwMix) == 0xAA) b = 0xAA;
    } else if (rule == BrushRule::Hatch && IsTransparentMix(dwMix)) {
        f = PrinterRop2Code(Low(dwMix));
        b = 0xAA;
    } else if (IsSymmetricMix(dwMix)) {
        f = b = PrinterRop2Code(Low(dwMix));
    }
    SendRasterOpPair(pPdev, f, b);
}

// A2 and A3: the raster operation and gray of the pattern's set and clear bits.
void SendPatternRop(PDEV* pPdev, DWORD dwMix, BYTE bGraySet, BYTE bGrayClear) {
    BYTE c;
    if (pPdev->dwDevState & PDEVSTATE_FILLRECT)
        c = PrinterRopCode(Low(dwMix));
    else
        c = IsSymmetricMix(dwMix) ? PrinterRop2Code(Low(dwMix)) : 0xF0;
    LASTSENT* pls = &pPdev->cmd.LastSent;
    if (pls->abLastRop[0] != c || pls->wLastBrushFg != bGraySet) {
        const BYTE ab[4] = {0xA2, c, 0x00, bGraySet};
        WriteSpoolData(pPdev, ab, sizeof ab);
        pls->abLastRop[0] = c;
        pls->wLastBrushFg = bGraySet;
    }
    if (pls->abLastRop[1] != c || pls->wLastBrushBg != bGrayClear) {
        const BYTE ab[4] = {0xA3, c, 0x00, bGrayClear};
        WriteSpoolData(pPdev, ab, sizeof ab);
        pls->abLastRop[1] = c;
        pls->wLastBrushBg = bGrayClear;
    }
}

BYTE GrayOperand(PDEV* pPdev, const BYTE* pRgb) {
    return static_cast<BYTE>(GRAY_OPERAND_BASE + RgbToGrayLevel(pPdev, pRgb));
}

void SelectSolid(PDEV* pPdev, DWORD dwMix, const BYTE* pRgb) {
    SendSolidBrushGray(pPdev, GrayOperand(pPdev, pRgb));
    SendBrushRop(pPdev, dwMix, BrushRule::Solid);
}

// Entry i of the brush's colour table as red, green, blue bytes (the entries
// are 0x00BBGGRR); black for an entry the table does not have.
void ColorTableEntry(const REALIZEDBRUSH* prb, ULONG i, BYTE* pRgb) {
    memset(pRgb, 0, 3);
    if (i >= prb->cColors || prb->offColors < RBRUSH_HEAD_SIZE) return;
    memcpy(pRgb, reinterpret_cast<const BYTE*>(prb) + prb->offColors + 4 * static_cast<size_t>(i), 3);
}

// The mean colour of a colour pattern brush, over the tile a pattern capture
// would take (at most 24 x 24 pixels from the pattern's origin).
void MeanPatternColor(const REALIZEDBRUSH* prb, BYTE* pRgb) {
    LONG cx = prb->sizlPattern.cx < 24 ? prb->sizlPattern.cx : 24;
    LONG cy = prb->sizlPattern.cy < 24 ? prb->sizlPattern.cy : 24;
    if (cx <= 0 || cy <= 0) {
        ColorTableEntry(prb, 0, pRgb);
        return;
    }
    ULONG stride = RealizedBrushStride(static_cast<ULONG>(prb->sizlPattern.cx), prb->iFormat);
    uint64_t sum[3] = {0, 0, 0};
    for (LONG y = 0; y < cy; y++) {
        const BYTE* pRow = prb->abPattern + static_cast<size_t>(y) * stride;
        for (LONG x = 0; x < cx; x++) {
            BYTE rgb[3] = {0, 0, 0};
            switch (prb->iFormat) {
            case BMF_4BPP: ColorTableEntry(prb, (x & 1) ? (pRow[x / 2] & 0x0F) : (pRow[x / 2] >> 4), rgb); break;
            case BMF_8BPP: ColorTableEntry(prb, pRow[x], rgb); break;
            case BMF_16BPP: {  // 5-5-5
                WORD w = static_cast<WORD>(pRow[2 * x] | (pRow[2 * x + 1] << 8));
                rgb[0] = static_cast<BYTE>(((w >> 10) & 0x1F) * 255 / 31);
                rgb[1] = static_cast<BYTE>(((w >> 5) & 0x1F) * 255 / 31);
                rgb[2] = static_cast<BYTE>((w & 0x1F) * 255 / 31);
                break;
            }
            case BMF_24BPP:  // blue, green, red in memory
            case BMF_32BPP: {
                const BYTE* p = pRow + static_cast<size_t>(x) * (prb->iFormat == BMF_24BPP ? 3 : 4);
                rgb[0] = p[2];
                rgb[1] = p[1];
                rgb[2] = p[0];
                break;
            }
            default: break;
            }
            for (int k = 0; k < 3; k++) sum[k] += rgb[k];
        }
    }
    uint64_t n = static_cast<uint64_t>(cx) * static_cast<uint64_t>(cy);
    for (int k = 0; k < 3; k++) pRgb[k] = static_cast<BYTE>(sum[k] / n);
}

}  // namespace

BYTE PatternResolutionCode(const PDEV* pPdev) {
    if (!(pPdev->dm.ext.dwFeatures & DXF_PATTERNRES)) return 0x00;
    switch (pPdev->dm.dm.dmPrintQuality) {
    case 1200: return 0x30;
    case 200:
    case 400: return 0x10;
    case 240: return 0x00;
    default: return 0x20;
    }
}

void SendPattern8x8(PDEV* pPdev, const BYTE* pabRows) {
    LASTSENT* pls = &pPdev->cmd.LastSent;
    if (pls->wLastBrushKind == BRUSHKIND_PATTERN8 && memcmp(pls->abLastPattern, pabRows, 8) == 0) return;
    BYTE ab[16] = {0xA0, PatternResolutionCode(pPdev), 0x01, 0x00};
    memcpy(ab + 4, pabRows, 8);
    ab[12] = 0xA4;
    ab[13] = 0x00;
    ab[14] = 0x01;
    ab[15] = 0x00;
    WriteSpoolData(pPdev, ab, sizeof ab);
    memcpy(pls->abLastPattern, pabRows, 8);
    pls->wLastBrushKind = BRUSHKIND_PATTERN8;
}

void SetPattern8x8(PDEV* pPdev, const REALIZEDBRUSH* prb) {
    BYTE abRows[8];
    LONG cx = prb->sizlPattern.cx, cy = prb->sizlPattern.cy;
    if (cx <= 0 || cy <= 0) {
        memset(abRows, 0, sizeof abRows);  // no pixels: nothing black
    } else {
        // The image's first eight rows; a pattern smaller than 8 x 8 is tiled
        // (its rows and bits repeat) instead of reading past its bits.
        ULONG stride = RealizedBrushStride(static_cast<ULONG>(cx), BMF_1BPP);
        BOOL bTopDown = (prb->flPattern & BMF_TOPDOWN) != 0;
        for (LONG i = 0; i < 8; i++) {
            LONG row = i % cy;
            LONG memRow = bTopDown ? row : cy - 1 - row;  // bottom-up bitmaps store the last row first
            BYTE b = prb->abPattern[static_cast<size_t>(memRow) * stride];
            if (cx < 8) {
                BYTE t = 0;
                for (LONG j = 0; j < 8; j++)
                    if (b & (0x80 >> (j % cx))) t |= static_cast<BYTE>(0x80 >> j);
                b = t;
            }
            abRows[i] = static_cast<BYTE>(~b);  // a 0 pixel is black; the printer sets black bits
        }
    }
    if (IsTurnedPage(pPdev)) {
        // A quarter turn: bit j of new row i is bit 7 - i of old row j
        // (bit n meaning mask 0x80 >> n).
        BYTE abTurned[8] = {0};
        for (int i = 0; i < 8; i++)
            for (int j = 0; j < 8; j++)
                if (abRows[j] & (0x80 >> (7 - i))) abTurned[i] |= static_cast<BYTE>(0x80 >> j);
        memcpy(abRows, abTurned, sizeof abRows);
    }
    SendPattern8x8(pPdev, abRows);
}

BOOL SelectBrush(PDEV* pPdev, DWORD dwMix, BRUSHOBJ* pbo, POINTL* pptlBrush, RECTL* prclTrg, SURFOBJ* psoTrg) {
    (void)pptlBrush;
    (void)prclTrg;
    (void)psoTrg;
    BYTE rgb[3];
    // Raster operations that ignore the brush.
    switch (dwMix) {
    case 0x0000:
    case 0x00AA:
        memset(rgb, 0, sizeof rgb);
        SelectSolid(pPdev, dwMix, rgb);
        return TRUE;
    case 0xFFFF:
    case 0xFFAA:
    case 0x5555:
    case 0x55AA:
        memset(rgb, 0xFF, sizeof rgb);
        SelectSolid(pPdev, dwMix, rgb);
        return TRUE;
    default: break;
    }
    if (!pbo) return FALSE;
    if (pbo->iSolidColor != 0xFFFFFFFF) {
        AdjustBrushColor(&pPdev->color.cms, pbo->iSolidColor, rgb);
        SelectSolid(pPdev, dwMix, rgb);
        return TRUE;
    }

    const REALIZEDBRUSH* prb = static_cast<const REALIZEDBRUSH*>(BRUSHOBJ_pvGetRbrush(pbo));
    if (!prb) return FALSE;
    BYTE p0[3], p1[3];
    ColorTableEntry(prb, 0, p0);
    ColorTableEntry(prb, 1, p1);

    if (prb->iHatch <= HS_DIAGCROSS) {
        BYTE f = GrayOperand(pPdev, p1), b = GrayOperand(pPdev, p0);
        ULONG style = prb->iHatch;
        // A turned page turns the hatch: horizontal and vertical lines, and
        // the two diagonals, trade places; the crosses stay.
        if (IsTurnedPage(pPdev) && style <= HS_BDIAGONAL) style ^= 1;
        WORD k = static_cast<WORD>(style + 2);
        LASTSENT* pls = &pPdev->cmd.LastSent;
        if (pls->wLastBrushFg != f || pls->wLastBrushBg != b || pls->wLastBrushKind != k) {
            const BYTE ab[4] = {0xA5, static_cast<BYTE>(k), f, b};
            WriteSpoolData(pPdev, ab, sizeof ab);
            pls->wLastBrushFg = f;
            pls->wLastBrushBg = b;
            pls->wLastBrushKind = k;
        }
        SendBrushRop(pPdev, dwMix, BrushRule::Hatch);
        return TRUE;
    }
    if (prb->iHatch == HS_DDI_MAX) {
        SelectSolid(pPdev, dwMix, p1);
        return TRUE;
    }
    if (prb->iFormat == BMF_1BPP) {
        SetPattern8x8(pPdev, prb);
        SendPatternRop(pPdev, dwMix, GrayOperand(pPdev, p0), GrayOperand(pPdev, p1));
        return TRUE;
    }
    // Colour pattern brushes are meant to be captured as a printer pattern by
    // halftoning a 24 x 24 tile through the blit path (PDEVSTATE_BRUSHCAPTURE).
    // Until that path is here the brush fills as a printer without pattern
    // capture would: a solid gray of the pattern's mean colour.
    BYTE mean[3];
    MeanPatternColor(prb, mean);
    SelectSolid(pPdev, dwMix, mean);
    return TRUE;
}
