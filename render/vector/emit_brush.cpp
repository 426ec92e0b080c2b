// Brushes for fills: solid grays, the six hatch styles, 8 x 8 patterns of
// 1-bpp pattern brushes, and the raster operation each kind of brush takes
// for the caller's mix (or ROP4 while a blit writer fills rectangles).
#include <cstdint>
#include <cstring>

#include "color_adjust.h"
#include "command_mode.h"
#include "device_transform.h"
#include "gray_level.h"
#include "last_sent.h"
#include "pdev.h"
#include "qrix_opcodes.h"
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
        const BYTE ab[4] = {QRX_PATTERN_SET_GRAY, c, 0x00, bGraySet};
        WriteSpoolData(pPdev, ab, sizeof ab);
        pls->abLastRop[0] = c;
        pls->wLastBrushFg = bGraySet;
    }
    if (pls->abLastRop[1] != c || pls->wLastBrushBg != bGrayClear) {
        const BYTE ab[4] = {QRX_PATTERN_CLEAR_GRAY, c, 0x00, bGrayClear};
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

// A colour pattern brush becomes the printer's pattern: a 24 x 24 tile of
// it is drawn by the engine, then copied to the target through DrvBitBlt
// while PDEVSTATE_BRUSHCAPTURE is set, where the halftoned tile is taken as
// the pattern instead of being drawn.
BOOL CaptureColorPattern(PDEV* pPdev, BRUSHOBJ* pbo, POINTL* pptlBrush, RECTL* prclTrg, SURFOBJ* psoTrg,
                         const REALIZEDBRUSH* prb) {
    if (!psoTrg) return FALSE;
    const SIZEL sizl = {24, 24};
    HBITMAP hbm = EngCreateBitmap(sizl, 0, BMF_24BPP, prb->flPattern & BMF_TOPDOWN, nullptr);
    if (!hbm) return FALSE;
    SURFOBJ* pso = EngLockSurface(reinterpret_cast<HSURF>(hbm));
    if (!pso) {
        EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
        return FALSE;
    }
    RECTL rclTile = {0, 0, 24, 24};
    BOOL bResult =
        EngBitBlt(pso, nullptr, nullptr, nullptr, nullptr, &rclTile, nullptr, nullptr, pbo, pptlBrush, 0xF0F0);
    if (bResult) {
        RECTL rcl = prclTrg ? *prclTrg : RECTL{0, 0, 24, 24};
        if (rcl.right - rcl.left < 24) rcl.right = rcl.left + 24;
        if (rcl.bottom - rcl.top < 24) rcl.bottom = rcl.top + 24;
        POINTL ptlSrc = {0, 0};
        pPdev->dwDevState |= PDEVSTATE_BRUSHCAPTURE;
        bResult = DrvBitBlt(psoTrg, pso, nullptr, nullptr, nullptr, &rcl, &ptlSrc, nullptr, pbo, pptlBrush, 0xCCCC);
        pPdev->dwDevState &= ~PDEVSTATE_BRUSHCAPTURE;
    }
    EngUnlockSurface(pso);
    EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
    return bResult;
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
    BYTE ab[16] = {QRX_DEFINE_PATTERN, PatternResolutionCode(pPdev), 0x01, 0x00};
    memcpy(ab + 4, pabRows, 8);
    ab[12] = QRX_SELECT_PATTERN;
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
            const BYTE ab[4] = {QRX_BRUSH, static_cast<BYTE>(k), f, b};
            WriteSpoolData(pPdev, ab, sizeof ab);
            pls->wLastBrushFg = f;
            pls->wLastBrushBg = b;
            pls->wLastBrushKind = k;
        }
        SendBrushRop(pPdev, dwMix, BrushRule::Hatch);
        return TRUE;
    }
    // Index 6 without a pattern is a solid brush; the engine also realizes
    // pattern brushes with index 6, and those carry their pattern.
    if (prb->iHatch == HS_DDI_MAX && prb->offColors <= RBRUSH_HEAD_SIZE) {
        SelectSolid(pPdev, dwMix, p1);
        return TRUE;
    }
    if (prb->iFormat == BMF_1BPP) {
        SetPattern8x8(pPdev, prb);
        SendPatternRop(pPdev, dwMix, GrayOperand(pPdev, p0), GrayOperand(pPdev, p1));
        return TRUE;
    }
    return CaptureColorPattern(pPdev, pbo, pptlBrush, prclTrg, psoTrg, prb);
}
