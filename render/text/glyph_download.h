// Glyph images and the glyph download: glyphs no resident font prints are
// downloaded into the printer as characters of a download font (and
// remembered in the glyph cache, so a second use costs a select and a code)
// or sent as images, scaled by the printer or on the host. The column coding
// of glyph bitmaps serves both.
#pragma once

#include <windows.h>
#include <winddi.h>

#include "pdev.h"
#include "qrix_opcodes.h"

#define GLYPH_NODE_COST 52  // printer memory a downloaded glyph takes beyond its coded bytes
#define GLYPH_DATA_RAW 0x00
#define GLYPH_DATA_COLUMNS 0x10
#define GLYPH_DATA_DELTAROWS 0x20

// flStyle bits of a glyph key.
#define GLYPHSTYLE_ITALIC 0x1
#define GLYPHSTYLE_BOLD 0x2
#define GLYPHSTYLE_VERTICAL 0x4  // a vertical face: its glyphs are turned

// A downloaded glyph: a block of the PDEV's ALLOCLIST, chained in its bucket.
typedef struct _GLYPHCACHENODE {
    GLYPHKEY key;
    WORD wCode;    // character code in its download font
    WORD wFontId;  // the download font that holds it
    struct _GLYPHCACHENODE* pNext;
} GLYPHCACHENODE;

// An entry of a pixel repeat map: the target pixel covers count source
// pixels from start; count 0 ends the map.
typedef struct _REPEATENTRY {
    WORD count;
    WORD start;
} REPEATENTRY;

// TRUE on a model that takes downloaded glyphs, at a resolution where it does.
BOOL IsGlyphDownloadJob(const PDEV* pPdev);

// The three glyph writers; pptlAt, when given, replaces the GLYPHPOS position.
BOOL DrawDownloadedGlyph(PDEV* pPdev, FONTOBJ* pfo, XFORMOBJ* pxo, const WCHAR* pwc, GLYPHPOS* pgp,
                         const POINTL* pptlAt);
BOOL DrawHostScaledGlyph(PDEV* pPdev, GLYPHPOS* pgp, const POINTL* pptlAt, FONTOBJ* pfo);
BOOL DrawPrinterScaledGlyph(PDEV* pPdev, GLYPHPOS* pgp, const POINTL* pptlAt, FONTOBJ* pfo);

// F4 00 mode type sw sh dw dh len32 data.
void WriteGlyphImage(PDEV* pPdev, BYTE bMode, BYTE bType, WORD wSrcW, WORD wSrcH, WORD wDstW, WORD wDstH, DWORD cbData,
                     const BYTE* pData);
// Returns every node of every bucket to the ALLOCLIST; the caller clears the heads.
void FreeGlyphCache(PDEV* pPdev);
void FreeGlyphBucket(PDEV* pPdev, GLYPHCACHENODE* pNode);

// ---- glyph bitmaps (rows of ceil(cx / 8) bytes, MSB leftmost, 1 = ink)

// Column coding of a cx x cy bitmap with rows of cbRow bytes: a new ALLOCLIST
// block of *pcb bytes (null when it cannot be had); *pcColumns the column count.
LPBYTE CodeGlyphColumns(PDEV* pPdev, const BYTE* pBits, LONG cx, LONG cy, LONG cbRow, DWORD* pcb, DWORD* pcColumns);
// The bitmap with every pixel doubled in both directions (rows of 2 x cbRow
// bytes, 2 x cy rows); a new ALLOCLIST block or null.
LPBYTE DoubleGlyphBitmap(PDEV* pPdev, const BYTE* pBits, LONG cbRow, LONG cy);
// The repeat map of zoom Z (at most 100) from S source to T target pixels:
// T entries and the end entry, in a new ALLOCLIST block, or null.
REPEATENTRY* BuildPixelRepeatMap(PDEV* pPdev, WORD wZoom, LONG lSource, LONG lTarget);
// Scales a bitmap down by the two repeat maps into pTarget (rows of
// ceil(cxTarget / 8) bytes, zero-filled by the caller).
BOOL ScaleMonoBitmap(PDEV* pPdev, const BYTE* pSrc, LONG cbSrcRow, LONG cxSrc, LONG cySrc, LONG cxTarget, LONG cyTarget,
                     BYTE* pTarget, const REPEATENTRY* pMapX, const REPEATENTRY* pMapY);
// The bitmap turned by 90 degrees for a turned cell: a new ALLOCLIST block of
// ceil(cx / 8) x ceil(cy / 8) x 8 bytes, cy pixels wide, 8 ceil(cx / 8) high.
LPBYTE TurnGlyphBitmap(PDEV* pPdev, const BYTE* pBits, LONG cx, LONG cy);
