// The rendering module's per-device record PDEV, its state-bit families and
// the records it holds (page settings, paper records, the halftone state).
// Every piece of the module reaches the job through this record; groups that
// a piece owns are kept as one sub-record each, which that piece extends.
#pragma once

#include <windows.h>
#include <winddi.h>

#include "alloc_list.h"
#include "devmode.h"
#include "model_data.h"

struct _FONTMETRICSRES;

// ---------------------------------------------------------------------------
// Sizes and fixed values
// ---------------------------------------------------------------------------
#define PDEV_SIGNATURE "K8QZ"       // at the first and the last four bytes
#define OUTBUF_SIZE 4096            // the output buffer of the print stream
#define NUP_CELL_MAX 16             // cells of the largest N-up grid
#define GLYPH_BUCKETS 1999          // heads of the glyph cache
#define HOSTINFO_SIZE 328           // the DRVESC_SETHOSTINFO block
#define PAGELABEL_TEXT_MAX 128      // UTF-16 units of the page-label text
#define DOWNLOAD_FONT_FIRST 0xF000  // first download font id of a document
#define DOWNLOAD_FONT_COST 380      // printer memory one download font takes

// ---------------------------------------------------------------------------
// Device-state bits (dwDevState)
// ---------------------------------------------------------------------------
#define PDEVSTATE_BANDING 0x1       // GDI draws the page into a 1-bpp band; no device fonts
#define PDEVSTATE_ABORTED 0x4       // a spooler write failed: no further output
#define PDEVSTATE_COMMANDMODE 0x80  // FS Z sent
#define PDEVSTATE_SUBMODE 0x100     // FS R owed
#define PDEVSTATE_BRUSHCAPTURE 0x200
#define PDEVSTATE_FILLRECT 0x400
#define PDEVSTATE_BIT800 0x800  // cleared with the document state at DrvEndDoc
#define PDEVSTATE_CELLSWAPPED 0x4000
#define PDEVSTATE_DEVICETEXT 0x10000
#define PDEVSTATE_DBCSHORIZ 0x20000
#define PDEVSTATE_ROPSELECTED 0x80000
#define PDEVSTATE_CLIPPATH 0x100000
#define PDEVSTATE_DOUBLED 0x200000  // 200/300 dpi: the stream declares twice the resolution
#define PDEVSTATE_MNEMONICPATH 0x400000
#define PDEVSTATE_GLYPHDEFINED 0x800000
#define PDEVSTATE_TEXTFILL 0x1000000
#define PDEVSTATE_FILLONLY 0x10000000
#define PDEVSTATE_CLIPTOREGION 0x20000000

// ---------------------------------------------------------------------------
// Job-state bits (dwJobState)
// ---------------------------------------------------------------------------
#define JOBSTATE_HEADEROWED 0x1    // the PJL job header has not been sent
#define JOBSTATE_PAGENOTSET 0x2    // a page started and its settings are not compared yet
#define JOBSTATE_TRAILEROWED 0x4   // header sent; DrvEndDoc owes the trailer
#define JOBSTATE_SHEETENDOWED 0x8  // the page's sheet end is owed
#define JOBSTATE_NEWSHEET 0x10     // DrvResetPDEV changed the page setup: end the sheet first
#define JOBSTATE_LAYOUTSET 0x80    // DRVESC_SETLAYOUT was received
#define JOBSTATE_HOSTINFO 0x100    // DRVESC_SETHOSTINFO was received

// ---------------------------------------------------------------------------
// Paper codes: the driver's own paper numbers (PAPERRECORD.dwPaperCode)
// ---------------------------------------------------------------------------
#define PAPER_A3 100
#define PAPER_A4 101
#define PAPER_B4 103
#define PAPER_ENVELOPE_Y4 108       // last of the plain papers 100-108
#define PAPER_CONVERSION_FIRST 109  // 109-122: one size printed onto another
#define PAPER_A4X2_A4 112           // two pages onto one sheet
#define PAPER_B5X2_B5 120
#define PAPER_CONVERSION_LAST 122
#define PAPER_LONG 123          // long paper
#define PAPER_OTHER 124         // custom paper or another spooler form
#define PAPER_TURNED_FIRST 125  // 125-141: models of *Version 4 and later
#define PAPER_TURNED_LAST 141
#define PAPER_ENVELOPE_Y4_TURNED 141  // the envelope as a landscape-shaped paper

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// A paper size in micrometres.
typedef struct _PAPERSIZE {
    DWORD cx;  // width
    DWORD cy;  // length
} PAPERSIZE;

// A paper: the form of the document (prForm) or the paper printed on (prSheet).
typedef struct _PAPERRECORD {
    WCHAR szName[32];
    PAPERSIZE sizPaper;  // micrometres
    RECTL rclPrintable;  // micrometres from the paper's top-left corner
    DWORD dwPaperCode;   // PAPER_ codes, 100-141
} PAPERRECORD, *PPAPERRECORD;

// Page settings: the ones last sent and the ones being built. In the record
// being built iPage, iSheet and iCell are the job's live counters.
typedef struct _PAGESETTINGS {
    DWORD bOverlayStarted;  // the form overlay was started on the printer
    WORD wPaperCode;        // prSheet's paper code
    PAPERSIZE sizPaper;     // prSheet's size
    WORD wOrientation;      // dmOrientation
    WORD wSource;           // dmDefaultSource
    WORD wDuplex;           // dmDuplex
    BYTE bBinding;          // 1 when DXF_BINDING is set
    WORD wNup;              // pages per sheet
    DWORD iPage;            // logical page, from 1
    DWORD iSheet;           // printed sides so far, from 0
    DWORD iCell;            // N-up cell of the current page, from 0
    CHAR szOverlay[15];     // overlay file name while overlay printing is on
    WORD wResolution;       // dmPrintQuality
} PAGESETTINGS, *PPAGESETTINGS;

// The halftone state of the bitmap calls: one ALLOCLIST block per PDEV. The
// leading fields are set up by FillGdiInfo and DrvEnableSurface; the bitmap
// calls extend the record after the colour adjustment.
typedef struct _HALFTONESTATE {
    BYTE bFlags;           // bit 0 engine halftoning running, bit 1 nesting allowed; 0
    BYTE cMaxColors;       // 2: the largest colour table of a black-and-white source
    BYTE bSrcFormat1;      // BMF_1BPP: the source format taken as black and white
    BYTE bSrcFormat2;      // 0xFF: no second format
    DWORD dwReserved;      // 0
    LPBYTE pShadowBits;    // null until the bitmap calls make the shadow bits
    BYTE abColorCodes[8];  // codes of the last black-and-white colour table; first 0xFF = none seen
    COLORADJUSTMENT ca;    // the job's colour adjustment
    // ---- fields of the bitmap calls follow
} HALFTONESTATE, *PHALFTONESTATE;

// The printer-state caches: what was last sent of each state command. The
// value after a reset (ResetPrinterStateCache) stands for "not known".
typedef struct _LASTSENT {
    BYTE abLastRop[2];         // foreground, background printer codes; 0x68 0x68
    WORD wLastBrushFg;         // 0xFFFF
    WORD wLastBrushBg;         // 0xFFFF
    WORD wLastBrushKind;       // 0xFFFF
    BYTE abLastPattern[8];     // 0xFF each
    BYTE bLastLineStyle;       // 0xFF
    BYTE bLastDashCount;       // 0xFF
    DWORD adwLastDash[30];     // all bits set
    BYTE bLastPenGray;         // 0xFF
    BYTE bLastPenBack;         // 0xFF
    WORD wLastLineWidth;       // 0xFFFF
    BYTE bLastJoinCap;         // 0xFF
    WORD wLastMiter;           // 0xFFFF
    BYTE bLastTextGray;        // 0xFF
    BYTE bLastTextMode;        // 0xFF
    WORD wLastTextAngle;       // 0xFFFF
    WORD awLastCharAttr[2];    // 0x0F00 each
    WORD awLastCharSize[4];    // 0 each
    WORD wLastDownloadFont;    // 0xFFFF
    WORD wLastSbFont;          // 0xFFFF
    WORD wLastDbFont;          // 0xFFFF
    BYTE abLastPattern24[72];  // the blit writers' last 24 x 24 pattern; 0 after a reset
} LASTSENT, *PLASTSENT;

// Command mode and the graphics-state emitters: pen position and caches.
typedef struct _COMMANDSTATE {
    POINTL ptlPen;   // printer coordinates of the current position
    BOOL bPenValid;  // ptlPen is known
    LASTSENT LastSent;
    XFORML xfmPen;     // the stroke transform of the current path call
    LONG lMoveShiftX;  // printer dots the image writers add to x of their next move; 0 otherwise
    // ---- further fields of the command-state emitters follow
} COMMANDSTATE;

// Model limits, loaded by ResetPrinterStateCache.
typedef struct _MODELLIMITS {
    DWORD cbPrinterMemory;  // printer memory for downloaded glyphs
    DWORD cMaxGlyphArea;
    DWORD cMaxGlyphSide;
    DWORD cMaxPathPoints;
    DWORD cMaxCurvePoints;
    DWORD cMaxClipPoints;
} MODELLIMITS;

// Paths and paint.
typedef struct _PATHSTATE {
    DWORD iPathMode;  // 1 stroke, 2 fill, 3 fill and stroke, 4 closed stroke; 0 after a reset
    BOOL bFillStroke;
    RECTL rclPathRect;
    BYTE bRectClipSet;
    // ---- further fields of the path writers follow
} PATHSTATE;

// Text output: font selection and the text transform.
typedef struct _TEXTSTATE {
    FLOATOBJ_XFORM xfText;
    LONG lSbWidth, lSbHeight;
    LONG lDbWidth, lDbHeight;
    CHAR szSelectCode[9];
    BOOL bSingleByteFont;
    WORD fsTextKind;
    LONG iTextAngle;
    BOOL bDbcsTTSubst;
    BOOL bVerticalRun;
    POINTL ptlCellOffset;
    WORD wSbCellWidth, wSbCellHeight;
    WORD wDbCellX, wDbCellY;
    BYTE bTextGray;
    LPVOID pGlyphNameMap;
    POINTL ptlRunOrigin;
    BOOL bGlyphIndexText;
    WORD wCodeWidth;
    WORD wSpaceChar;
    // ---- further fields of the text writers follow
} TEXTSTATE;

struct _GLYPHCACHENODE;

// The key of a glyph in the glyph cache.
typedef struct _GLYPHKEY {
    ULONG_PTR iFile;
    ULONG_PTR iTTUniq;
    LONG lWidthKey;
    LONG lHeightKey;
    DWORD flStyle;  // GLYPHSTYLE_ bits
    LONG lAngle;    // whole degrees
    WORD wChar;     // the UTF-16 character, or the glyph index of glyph-index text
    BOOL bGlyphIndex;
} GLYPHKEY;

// Downloaded glyphs and their cache.
typedef struct _GLYPHCACHESTATE {
    WORD wNextGlyphCode;   // 0 at each new download font
    WORD wDownloadFontId;  // DOWNLOAD_FONT_FIRST after a reset, one more per page
    LONG cbGlyphMemFree;   // what the printer has left for glyphs (signed)
    struct _GLYPHCACHENODE* apGlyphBucket[GLYPH_BUCKETS];
    GLYPHKEY gkCurrent;  // the key of the glyph being printed
    // ---- further fields of the glyph download follow
} GLYPHCACHESTATE;

// Clip regions and the packed point coding.
typedef struct _CLIPSTATE {
    RECTL rclClipSent;
    BOOL bClipChanged;
    LPVOID pClipPathPoints;  // pairs of 16-bit page dots, an ALLOCLIST block
    WORD cClipPathPoints;
    BOOL bClipPathCached;
    // Where the cached clip path was sent: the device transform of its
    // points changes with the page, the cell, the band and the zoom.
    DWORD iClipPathPage, iClipPathSheet, iClipPathCell, iClipPathBand;
    WORD wClipPathZoom;
    DWORD iBand;  // counts the bands of a page (DrvStartBanding, DrvNextBand)
    // The packing work area: set only while a point list is coded.
    struct _PACKREC* pPackRec;
    LPBYTE pPackOut;
    BOOL bPackHalf;  // the next nibble goes into the low half of *pPackOut
} CLIPSTATE;

// Raster compression buffers.
typedef struct _RASTERSTATE {
    LPBYTE pSeedRow;  // the row above, for the delta-row coding
    LPBYTE pCompressBuf;
    DWORD cbCompressBuf;
    // ---- further fields of the raster output follow
} RASTERSTATE;

// Colour adjustment settings from the devmode's image-adjustment values.
typedef struct _COLORTRIPLE {
    SHORT sBrightness;
    SHORT sSaturation;
    SHORT sContrast;
} COLORTRIPLE;

typedef struct _COLORSETTINGS {
    DWORD flClasses;  // bit 0 text, bit 1 graphics, bit 2 images; 7 when one setting serves all
    DWORD dwMode;     // 1 a setting per class, 0 one setting for all
    COLORTRIPLE ctText;
    COLORTRIPLE ctGraphics;
    COLORTRIPLE ctImage;
    COLORTRIPLE ctAll;
} COLORSETTINGS, *PCOLORSETTINGS;

// A colour matrix in 16.16 fixed point: m[0..8] the 3 x 3 matrix by rows
// (red, green, blue output), m[9..11] the offsets added to red, green, blue.
typedef struct _COLORMATRIX {
    LONG m[12];
} COLORMATRIX, *PCOLORMATRIX;

// Class flags of COLORMATRIXSET.wFlags.
#define CMS_TEXT 0x1
#define CMS_GRAPHICS 0x4
#define CMS_IMAGE 0x10
#define CMS_ALL 0x20

// The matrices of one document, built at DrvStartDoc from COLORSETTINGS. A
// null pointer means the class is not adjusted; with CMS_ALL all three point
// at aSlot[0].
typedef struct _COLORMATRIXSET {
    WORD wFlags;
    COLORMATRIX* pText;
    COLORMATRIX* pGraphics;
    COLORMATRIX* pImage;
    COLORMATRIX aSlot[3];
} COLORMATRIXSET, *PCOLORMATRIXSET;

typedef struct _COLORSTATE {
    COLORSETTINGS cs;
    COLORMATRIXSET cms;
} COLORSTATE;

// The page label.
typedef struct _PAGELABELSTATE {
    BOOL bLabelOn;
    BOOL bDocumentName;  // the document name, made when fetched
    BOOL bPageNumber;    // the page number, made when fetched
    WCHAR szText[PAGELABEL_TEXT_MAX];
    DWORD dwPosition;
} PAGELABELSTATE;

// The closing signature: an 8-aligned pair of words, so the signature stays
// the last four bytes of the record whatever fields are added before it.
typedef struct alignas(8) _PDEVTAIL {
    CHAR abPad[4];
    CHAR abSignatureEnd[4];
} PDEVTAIL;

// ---------------------------------------------------------------------------
// The PDEV: one zero-filled block of its own ALLOCLIST, from DrvEnablePDEV to
// DrvDisablePDEV. Not a stored format: its layout may grow.
// ---------------------------------------------------------------------------
typedef struct _PDEV {
    CHAR abSignature[4];    // PDEV_SIGNATURE
    PALLOCLIST pAllocList;  // owns the PDEV and every block made for it
    HANDLE hPrinter;
    HDEV hdev;        // from DrvCompletePDEV
    HSURF hsurf;      // from DrvEnableSurface
    HMODULE hModule;  // this module (resources)
    MODELDATA* pModelData;
    DRVDEVMODE dm;  // the job's devmode

    // Output stream
    DWORD cbOutBufSize;  // OUTBUF_SIZE
    LPBYTE pOutBufPtr;   // next free byte of abOutBuf
    DWORD cbOutBufUsed;  // bytes held and not yet sent
    BYTE abOutBuf[OUTBUF_SIZE];

    // Job settings and page geometry
    WORD wZoomPct;                // zoom in force, percent
    RECTL arcCell[NUP_CELL_MAX];  // N-up cells, dots from the printable origin
    POINTL ptlMargin;             // centring of the scaled page in its cell
    RECTL rclMargin;
    PAPERRECORD prForm;            // the form of the document
    PAPERRECORD prSheet;           // the paper printed on
    MODELTABLE iPaperTable;        // the model paper table in use
    const MODELFORM* pPaperTable;  // its first row (null when empty)
    DWORD cPaperTable;             // its row count
    POINTL ptlShiftFront;          // layout shift of front pages, dots
    POINTL ptlShiftBack;           // layout shift of back pages, dots
    PAGESETTINGS psLast;           // last sent
    PAGESETTINGS psCur;            // being built

    // Vector and text state
    COMMANDSTATE cmd;
    BOOL bDownloadReset;  // the download memory was reset for this document
    PATHSTATE path;
    MODELLIMITS limits;

    DWORD dwDevState;   // PDEVSTATE_
    BOOL bSkipJobMode;  // the next job header leaves out its JOB line
    BOOL bPjlText;      // PJL text is being written: not into the store file
    DWORD dwJobState;   // JOBSTATE_
    BOOL bGlyphMemFull;
    WORD wCurOrient;          // orientation of the page being drawn
    POINTL ptlSheetShift[2];  // front and back shift in force on the current sheet
    WORD wSheetOrient;        // orientation in force on the current sheet
    BOOL bDrawingFrame;       // the N-up frame is being drawn
    BOOL bSheetBlank;         // nothing drawn on the current sheet yet

    // Device fonts
    BYTE cDevFonts;                          // DEVICE_FONT_COUNT, or 0 in banding mode
    struct _FONTMETRICSRES** apFontMetrics;  // cDevFonts + 1 pointers, the last null
    LPWSTR pTTSubst;                         // TrueType substitution pairs, ending in an empty string

    // Text and glyph cache
    TEXTSTATE text;
    GLYPHCACHESTATE glyphs;
    LPVOID pPageGlyphs;  // per-page glyph table, freed by DrvSendPage
    BOOL bPageGlyphs;

    // Clip and compression
    RECTL rclClipBounds;  // page dots
    RECTL rclPageDots;    // page dots: the whole printable page + 1
    CLIPSTATE clip;
    RASTERSTATE raster;

    HPALETTE hpal;  // the palette given to GDI in DEVINFO
    PHALFTONESTATE pHalftone;
    DWORD cxPrintDots;      // printable width in dots, plus 1
    DWORD cyPrintDots;      // printable height in dots, plus 1
    WORD wScaleDpi;         // resolution the vector scale was last sent for
    signed char cCoordMul;  // 1, or 2 when PDEVSTATE_DOUBLED
    BYTE abHostInfo[HOSTINFO_SIZE];

    // Cover and sheet settings
    BOOL bFirstCover;
    WORD wFirstCoverSource;
    BOOL bSecondCover;
    WORD wSecondCoverSource;
    BOOL bLeadSheet;
    WORD wLeadSheetSource;
    BOOL bTailSheet;
    WORD wTailSheetSource;
    BOOL bRotate180;
    WORD wJobSource;  // dmDefaultSource when the job header was written
    WORD wCoverOrient;

    PAGELABELSTATE label;
    WCHAR szDocName[MAX_PATH];  // from DrvStartDoc
    HDC hdcApp;                 // from DRVESC_SETAPPDC
    // The user who owns the job, from the system when the PDEV is made; the
    // job attributes take it, never a name an application's devmode carries.
    WCHAR szJobOwner[21];

    // Store file of the driver-side copies
    BOOL bStoreMode;
    BOOL bStoreFailed;
    HANDLE hStoreFile;
    WCHAR szStorePath[MAX_PATH];

    // Bitmap calls
    BOOL bEngineStretch;  // an engine stretch started here is running
    CLIPOBJ* pcoEngineStretch;

    COLORSTATE color;

    PDEVTAIL tail;  // PDEV_SIGNATURE again, in the last four bytes
} PDEV, *PPDEV;

static_assert(offsetof(PDEV, abSignature) == 0, "the signature opens the PDEV");
static_assert(offsetof(PDEV, tail.abSignatureEnd) + 4 == sizeof(PDEV), "the signature closes the PDEV");
static_assert(sizeof(PAPERRECORD) == 64 + 8 + 16 + 4, "PAPERRECORD");

// ---------------------------------------------------------------------------
// Lifecycle helpers
// ---------------------------------------------------------------------------

// TRUE when pv is not null and PDEV_SIGNATURE stands in its first and last
// four bytes.
BOOL IsValidPdev(const void* pv);
// IsValidPdev of the PDEV behind a surface (SURFOBJ::dhpdev); null when it fails.
PDEV* PdevFromSurface(SURFOBJ* pso);
// The starting state of a PDEV being built (signatures, state words, page
// settings, glyph bookkeeping).
void InitPdevState(PDEV* pPdev);
// Start values of a PAGESETTINGS.
void InitPageSettings(PAGESETTINGS* pps);
// Frees the device fonts, the substitution table, the model data and every
// block of the ALLOCLIST with its head (the PDEV itself among them).
void FreePdev(PDEV* pPdev);
// TRUE when two PDEVs of one job need a new sheet between them.
BOOL IsPageSetupChanged(const PDEV* pOld, const PDEV* pNew);
// The 1-bpp band surface of banding mode; null when it cannot be made.
HSURF CreateBandingSurface(PDEV* pPdev, SIZEL sizl);

// The module handle DllEntryPoint kept (or DrvEnablePDEV found).
extern HMODULE g_hRenderModule;
