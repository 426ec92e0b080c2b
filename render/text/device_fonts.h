// Device fonts: the 29 font-metrics resources (type 200) compiled into the
// rendering module, the two process-wide glyph sets (single-byte, computed at
// DrvEnableDriver; double-byte, resource type 260) and the DDI font queries.
// Text output reads the same records through the accessors below.
#pragma once

#include <windows.h>
#include <winddi.h>

typedef struct _PDEV PDEV;

// Resource types and ids of the rendering module.
#define RT_FONTMETRICS 200   // ids 1..29, one per device font (iFace = id)
#define RT_DBCSGLYPHSET 260  // id 1: the double-byte FD_GLYPHSET
#define IDR_DBCSGLYPHSET 1
#define DEVICE_FONT_COUNT 29
#define FONTMETRICS_VERSION 0x00010000

// Glyph counts of the two kinds of device font.
#define SBCS_FONT_GLYPHS 226
#define DBCS_FONT_GLYPHS 95

// String resources naming device faces and the TrueType faces they stand in
// for (5200 + i pairs with 164 + i).
#define IDS_FACE_OCRB 150
#define IDS_FACE_MINCHOU 164
#define IDS_FACE_MINCHOU_V 165
#define IDS_FACE_GOTHIC 166
#define IDS_FACE_GOTHIC_V 167
#define IDS_TTFACE_MINCHOU 5200
#define IDS_TTFACE_MINCHOU_V 5201
#define IDS_TTFACE_GOTHIC 5202
#define IDS_TTFACE_GOTHIC_V 5203

// The header of a font-metrics resource. Offsets count from the start of the
// resource; every part after the header starts on a 4-byte boundary. After
// the header: the four ASCII strings, the kerning pairs (cKernPairs
// FD_KERNINGPAIR of 6 bytes and a zeroed end pair, as GDI reads them; none at
// all when the font has no pairs), the width table (cGlyphs WORDs in 1/1000
// em), padding to 4, the code list (cGlyphs printer code bytes; entry i is the
// code of width i), padding to 8, the IFIMETRICS block (64-bit layout, so
// 8-aligned; its own offsets from its own start). cjThis ends with it.
typedef struct _FONTMETRICSRES {
    ULONG cjThis;
    ULONG ulVersion;  // FONTMETRICS_VERSION
    ULONG aulReserved[2];
    LONG alFontBox[5];     // left, top, right, bottom, reference height (1/1000 em)
    ULONG dpszFaceName;    // "Courier Bold"
    ULONG dpszUniqueName;  // "Courier-Bold"
    ULONG dpszFamilyName;  // "Courier"
    ULONG dpszSelectCode;  // eight characters, "06F1-002"
    ULONG cKernPairs;
    ULONG dpKernPairs;  // equals dpWidths when there are no pairs
    ULONG cGlyphs;      // 226 single-byte, 95 double-byte
    ULONG dpWidths;
    ULONG ulReserved;
    ULONG dpIfiMetrics;
} FONTMETRICSRES, *PFONTMETRICSRES;
static_assert(sizeof(FONTMETRICSRES) == 76, "FONTMETRICSRES header is 76 bytes");
static_assert(offsetof(FONTMETRICSRES, alFontBox) == 16 && offsetof(FONTMETRICSRES, dpszFaceName) == 36 &&
                  offsetof(FONTMETRICSRES, cKernPairs) == 52 && offsetof(FONTMETRICSRES, cGlyphs) == 60 &&
                  offsetof(FONTMETRICSRES, dpIfiMetrics) == 72,
              "FONTMETRICSRES offsets");

// Font-box indexes into alFontBox.
#define FONTBOX_LEFT 0
#define FONTBOX_TOP 1
#define FONTBOX_RIGHT 2
#define FONTBOX_BOTTOM 3
#define FONTBOX_REFHEIGHT 4

// Accessors of a loaded (already checked) font-metrics copy.
inline const IFIMETRICS* FontIfiMetrics(const FONTMETRICSRES* pfm) {
    return reinterpret_cast<const IFIMETRICS*>(reinterpret_cast<const BYTE*>(pfm) + pfm->dpIfiMetrics);
}
inline const char* FontSelectCode(const FONTMETRICSRES* pfm) {
    return reinterpret_cast<const char*>(pfm) + pfm->dpszSelectCode;
}
inline const char* FontFaceName(const FONTMETRICSRES* pfm) {
    return reinterpret_cast<const char*>(pfm) + pfm->dpszFaceName;
}
inline const FD_KERNINGPAIR* FontKernPairs(const FONTMETRICSRES* pfm) {
    return reinterpret_cast<const FD_KERNINGPAIR*>(reinterpret_cast<const BYTE*>(pfm) + pfm->dpKernPairs);
}
inline const WORD* FontWidths(const FONTMETRICSRES* pfm) {
    return reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(pfm) + pfm->dpWidths);
}
inline ULONG FontCodeListOffset(const FONTMETRICSRES* pfm) { return (pfm->dpWidths + 2 * pfm->cGlyphs + 3) & ~3u; }
inline const BYTE* FontCodeList(const FONTMETRICSRES* pfm) {
    return reinterpret_cast<const BYTE*>(pfm) + FontCodeListOffset(pfm);
}

// The loaded font of index iFace (1..cDevFonts) of a PDEV, or null.
const FONTMETRICSRES* GetDeviceFont(const PDEV* pPdev, ULONG iFace);

// Process-wide glyph sets, shared by every PDEV. pAnsiGlyphSet lives from
// DrvEnableDriver to DrvDisableDriver; pDbcsGlyphSet is null until the first
// glyph-set query of a double-byte font (use GetDbcsGlyphSet, which loads it
// once under a guard).
extern FD_GLYPHSET* pAnsiGlyphSet;
extern FD_GLYPHSET* pDbcsGlyphSet;

// DrvEnableDriver: computes pAnsiGlyphSet (EngComputeGlyphSet(0, 0, 256)).
BOOL CreateAnsiGlyphSet();
// DrvDisableDriver: frees whichever sets exist, each with the allocator that
// made it (EngFreeMem for the engine's set, GlobalFree for the loaded one).
void FreeGlyphSets();
// DrvEnablePDEV: a checked copy of font-metrics resource id (1..29) in a block
// of the PDEV's ALLOCLIST, or null.
FONTMETRICSRES* LoadFontMetrics(PDEV* pPdev, ULONG id);
// A new global block holding the double-byte glyph set with its run pointers
// set, or null. The caller owns it (GetDbcsGlyphSet installs it once).
FD_GLYPHSET* LoadDbcsGlyphSet(PDEV* pPdev);
// pDbcsGlyphSet, loading it on first use; null when the load fails (retried
// at the next call).
FD_GLYPHSET* GetDbcsGlyphSet(PDEV* pPdev);

// Length of an integer 2-D vector, the Euclidean length rounded up.
LONG GetVectorLength(LONG x, LONG y);
// Width of printer code byte in a font's code list / width table: the first
// match, else the width of 0x95, else of the space, else the first width.
WORD LookupCharWidth(const BYTE* pCodes, const WORD* pWidths, BYTE code, ULONG cGlyphs);
// Advance width in 1/1000 em of glyph handle hg in font pfm, as the advance
// widths query and text output use it (double-byte: 500 below handle 256,
// 1000 from 256 on; 600/1200 for a selection code ending in '9').
ULONG GetDeviceCharWidth(const FONTMETRICSRES* pfm, HGLYPH hg);

// DDI font queries (in the function table DrvEnableDriver fills).
PIFIMETRICS APIENTRY DrvQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid);
PVOID APIENTRY DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid);
LONG APIENTRY DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv,
                               ULONG cjSize);
BOOL APIENTRY DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths,
                                    ULONG cGlyphs);
ULONG APIENTRY DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo);
