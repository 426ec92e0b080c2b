// REALIZEDBRUSH: the block DrvRealizeBrush makes for a brush GDI realizes
// (BRUSHOBJ_pvAllocRbrush) and the brush emitters read back through
// BRUSHOBJ_pvGetRbrush: a fixed head, the pattern's bits, the colour table.
#pragma once

#include <windows.h>
#include <winddi.h>

#include <cstddef>

typedef struct _REALIZEDBRUSH {
    SIZEL sizlPattern;  // pattern brushes only
    ULONG iFormat;      // BMF_ of the pattern; pattern brushes only
    ULONG flPattern;    // fjBitmap of the pattern (BMF_TOPDOWN); pattern brushes only
    ULONG cColors;      // entries of the colour table
    ULONG offColors;    // colour table from the block start: pattern bytes + 32
    ULONG iHatch;       // HS_ style below HS_DDI_MAX, else a pattern brush
    BYTE abPattern[4];  // the pattern's rows as the surface held them (any length)
} REALIZEDBRUSH, *PREALIZEDBRUSH;

// Offset of the pattern bits and of the colour table after an empty pattern.
#define RBRUSH_PATTERN_OFFSET 28
#define RBRUSH_HEAD_SIZE 32

static_assert(offsetof(REALIZEDBRUSH, iFormat) == 8 && offsetof(REALIZEDBRUSH, cColors) == 16 &&
                  offsetof(REALIZEDBRUSH, iHatch) == 24 && offsetof(REALIZEDBRUSH, abPattern) == RBRUSH_PATTERN_OFFSET,
              "REALIZEDBRUSH head");

// Bits per pixel of a pattern format (any unknown format counts as 1).
inline ULONG RealizedBrushBitsPerPixel(ULONG iFormat) {
    switch (iFormat) {
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 1;
    }
}

// Bytes of one pattern row: whole 32-bit words.
inline ULONG RealizedBrushStride(ULONG cx, ULONG iFormat) {
    return ((cx * RealizedBrushBitsPerPixel(iFormat) + 31) / 32) * 4;
}
