// Text output: the text-call record DrvTextOut hands down, the character
// cells of the run writers, font selection, the integer trigonometry of
// turned text, the code mapping of the device fonts and the run writers that
// turn a batch of glyphs into the printer's character commands.
#pragma once

#include <windows.h>
#include <winddi.h>

#include "qrix_opcodes.h"

typedef struct _PDEV PDEV;
typedef struct _FONTMETRICSRES FONTMETRICSRES;

// Character attribute bits (C8).
#define CHARATTR_BOLD 0x0001
#define CHARATTR_ITALIC 0x0002
#define CHARATTR_VERTICAL 0x8000

// fsTextKind bits.
#define TEXTKIND_DBCS 0x1
#define TEXTKIND_VERTICAL 0x2

// Indexes of LASTSENT.awLastCharSize and awLastCharAttr.
#define CHARSIZE_C3 0
#define CHARSIZE_C4 1
#define CHARSIZE_C5 2
#define CHARSIZE_C6 3
#define CHARATTR_SENT 0
#define CHARATTR_SHADOW 1

#define TEXT_GRAY_BLACK 16
#define TEXT_GRAY_WHITE 79
#define NO_CELL_VALUE 0xFFFF  // wAttr / wAngle of a cell: none of its own

// The text call as DrvTextOut sees it, on its stack; the run writers and the
// glyph writers read it.
typedef struct _TEXTCALL {
    FLONG flAccel;      // of the STROBJ (the single-byte writer may clear default placement)
    ULONG iFont;        // device font index, 0 = none
    BOOL bSubstituted;  // a TrueType font replaced by a device font
    BOOL bDeviceFont;   // the characters go out in a device font
    BOOL bEvenSpacing;  // result of AnalyzeRunSpacing
    LONG lSpaceExtraX;
    LONG lSpaceExtraY;
    LONG lCharExtraX;
    LONG lCharExtraY;
} TEXTCALL, *PTEXTCALL;

// One resident character of a run.
typedef struct _CHARCELL {
    WORD wCode;          // printer code (one byte or Shift-JIS)
    POINTL ptl;          // printer position (already doubled under PDEVSTATE_DOUBLED)
    signed char dx, dy;  // offset to the next character beyond the font's own advance
    WORD bRelative;      // dx and dy are valid for a CD or CE run
    BOOL bDoubleByte;    // the code has a lead byte
    WORD wAttr;          // attribute word to send first, NO_CELL_VALUE = none
    BOOL bVertical;      // the vertical attribute bit in force
    WORD wRemaining;     // cells left to the end of the batch, 1 for the last
    BOOL bSwapCell;      // send the double-byte sizes swapped first
    WORD wAngle;         // angle of this character, NO_CELL_VALUE = the call's
} CHARCELL, *PCHARCELL;

// An entry of the glyph-name table of the single-byte fonts.
typedef struct _GLYPHNAMEMAP {
    const char* pszName;
    WORD wCode;  // printer code
    WORD wUnicode;
} GLYPHNAMEMAP;

// The process-wide glyph-name table, ended by an all-zero entry.
extern const GLYPHNAMEMAP g_aGlyphNameMap[];
// Side bearings of the proportional single-byte fonts, codes 0x20-0x7F.
extern const signed char g_abSideBearing[96];

// ---------------------------------------------------------------------------
// Integer trigonometry (angles in whole degrees 0..360, values x 10000)
// ---------------------------------------------------------------------------
LONG SinDegrees(LONG a);
LONG NegSinDegrees(LONG a);
LONG CosDegrees(LONG a);
LONG ArcSinDegrees(LONG v);
ULONGLONG IntegerSqrt(ULONGLONG n);
LONG GetHypotenuse(LONG a, LONG b);

// ---------------------------------------------------------------------------
// Font selection
// ---------------------------------------------------------------------------

// The text transform and sizes back to their start.
void ResetTextTransform(PDEV* pPdev);
// TRUE for a skewed or mirrored font transform (not a plain rotation).
BOOL IsFontTransformed(FONTOBJ* pfo);
// The device font (1..29) standing in for a TrueType face, or 0.
ULONG MatchDeviceFontFace(PDEV* pPdev, FONTOBJ* pfo);
// Selects font, size, angle and attributes for the call; FALSE on failure.
BOOL SelectTextFont(PDEV* pPdev, FONTOBJ* pfo, XFORMOBJ* pxo, TEXTCALL* ptc);
// The text angle of a font transform as font selection computes it: each
// element scaled by 1000 x 18432 / dpi (and by dScale); FALSE for a
// transform that flattens the font (no angle can be had).
BOOL ComputeTextAngle(const FLOATOBJ_XFORM* pxf, LONG lDpi, double dScale, LONG* plAngle);

// ---------------------------------------------------------------------------
// Character runs and code mapping
// ---------------------------------------------------------------------------
BOOL WriteSingleByteRun(PDEV* pPdev, ULONG cGlyphs, GLYPHPOS* pgp, FONTOBJ* pfo, STROBJ* pstro, TEXTCALL* ptc,
                        const WCHAR* pwsz, XFORMOBJ* pxo);
BOOL WriteDoubleByteRun(PDEV* pPdev, ULONG cGlyphs, GLYPHPOS* pgp, FONTOBJ* pfo, STROBJ* pstro, TEXTCALL* ptc,
                        const WCHAR* pwsz, XFORMOBJ* pxo);
// Writes cCells cells (their wRemaining set) as CC, CD and CE commands.
void WritePositionedString(PDEV* pPdev, CHARCELL* pCells, ULONG cCells);
// ptlRunOrigin = the printer position of a device-font character at the
// glyph position pptl with the extra offset pptlExtra.
void ComputeRunOrigin(PDEV* pPdev, const POINTL* pptl, const POINTL* pptlExtra);
// The same for a glyph of the glyph path, then a move there.
void PositionTextRun(PDEV* pPdev, const POINTL* pptl, const POINTL* pptlExtra);
BOOL IsResidentSingleByteChar(PDEV* pPdev, WCHAR wc);
BOOL IsResidentDoubleByteChar(PDEV* pPdev, WCHAR wc);
void MapSingleByteCode(PDEV* pPdev, HGLYPH hg, CHARCELL* pCell);
void MapDoubleByteCode(PDEV* pPdev, HGLYPH hg, CHARCELL* pCell);
BOOL ToggleCellOrientation(PDEV* pPdev);
LONG GetSideBearing(PDEV* pPdev, WORD wCode);
// TRUE when a fixed-pitch run is evenly spaced; fills the extras of ptc.
BOOL AnalyzeRunSpacing(PDEV* pPdev, FONTOBJ* pfo, STROBJ* pstro, TEXTCALL* ptc);
// Draws one character through the glyph path (download or image).
BOOL DrawGlyphPathChar(PDEV* pPdev, FONTOBJ* pfo, XFORMOBJ* pxo, const WCHAR* pwc, GLYPHPOS* pgp, const POINTL* pptlAt);
// C7 00 angle (through the turned-cell form when needed) unless LastSent has it.
void SendTextAngle(PDEV* pPdev, WORD wAngle);
// The device font selected for the call (null when none).
const FONTMETRICSRES* CurrentTextFont(const PDEV* pPdev, const TEXTCALL* ptc);
// Resolution divisor d of the character origin offsets.
LONG OriginDivisor(const PDEV* pPdev);
