// The driver devmode DRVDEVMODE: the standard DEVMODEW part followed by the
// private part DRVEXTRA, 4572 bytes in all. It is a stored format (favorites,
// export files and application documents keep it whole): every offset is fixed
// and asserted below. Also the functions that fill, copy, convert and merge it.
#pragma once

#include <windows.h>

#include <cstddef>

struct _MODELDATA;
typedef struct _MODELDATA MODELDATA;

// ---------------------------------------------------------------------------
// Sizes and fixed values
// ---------------------------------------------------------------------------
#define DRVDEVMODE_SIZE 4572
#define DRVEXTRA_SIZE 4352
#define DRV_SPEC_VERSION 0x0401
#define DRV_DRIVER_VERSION 0x0100
#define DRV_DEFAULT_FIELDS 0x4011703  // orientation, paper, copies, source, quality, duplex, form, dither
#define DRV_DEFAULT_FEATURES 0x62114ED
#define DRV_DEFAULT_OPTIONS 0x1F33400
#define DRV_FORM_TAG "QRIX Level2 Form"
#define DRV_SLOT_COUNT 21
#define DRV_FAVORITE_NAME_COUNT 20
#define DRV_MAX_COPIES 999

// An installed-option slot: the high 16 bits of the model's device entry (or of
// the slot's DEV_ printer-data value) and the chosen device value.
typedef struct _DEVSLOT {
    WORD wFlags;
    WORD wValue;
} DEVSLOT, *PDEVSLOT;

#define DEVSLOT_PRESENT 0x1
#define DEVSLOT_INSTALLED 0x8

// Slot positions in aDevSlots.
enum {
    SLOT_FEEDER1 = 0,
    SLOT_FEEDER2 = 1,
    SLOT_FEEDER3 = 2,
    SLOT_FEEDER4 = 3,
    SLOT_FEEDER5 = 4,
    SLOT_MSF = 5,
    SLOT_MANUAL = 6,
    SLOT_ENV = 7,
    SLOT_DUPLEX = 8,
    SLOT_SORTER = 9,
    SLOT_PLOTTER = 10,
    SLOT_NIC = 11,
    SLOT_RCC = 12,
    SLOT_FIN1 = 13,
    SLOT_FIN2 = 14,
    SLOT_LCS = 15,
    SLOT_FUT = 16,
    SLOT_HDD = 17,
    SLOT_MP = 18,
    SLOT_INN = 19,
    SLOT_HCS = 20,
};

// The shadow copies of the user's choices (offsets 712..943), restored by the
// consistency pass once a setting is allowed again.
typedef struct _DRVSHADOW {
    WORD wPaperSize;            // 712
    WORD wPaperLength;          // 714
    WORD wPaperWidth;           // 716
    WCHAR szFormName[32];       // 718
    WORD wOrientation;          // 782
    WORD wDefaultSource;        // 784
    WORD wDuplex;               // 786
    WORD wPrintQuality;         // 788, always 600
    WORD wReserved790;          // 790
    WORD wOverlayFlags;         // 792
    WORD wReserved794;          // 794
    DWORD dwFeatures;           // 796
    DWORD dwOptions;            // 800
    DWORD dwReserved804;        // 804
    WORD wOutPaperIndex;        // 808
    WORD wOutPaperLength;       // 810
    WORD wOutPaperWidth;        // 812
    WCHAR szOutPaperName[32];   // 814
    WORD wZoom;                 // 878
    WORD wAutoMediaType;        // 880
    WORD wOutputChoice;         // 882
    WORD wNup;                  // 884
    WORD wNupFrame;             // 886
    WORD wNupOrder;             // 888
    WORD wReserved890;          // 890
    DWORD dwCoverBodySource;    // 892
    DWORD dwReserved896;        // 896
    DWORD dwCoverSheets;        // 900
    DWORD dwPaperDetail;        // 904
    DWORD dwDefaultSource;      // 908
    BYTE abReserved912[6];      // 912
    WORD wManualMediaType;      // 918
    WORD wTrayMediaType;        // 920
    WORD wReserved922;          // 922
    DWORD dwFrontCoverSource;   // 924
    DWORD dwBackCoverSource;    // 928
    DWORD dwStartSheetSource;   // 932
    DWORD dwEndSheetSource;     // 936
    DWORD dwDetailSheetSource;  // 940
} DRVSHADOW;

#define STAMPRECORD_BYTES 780

// The private part. Offsets in the comments are from the start of DRVDEVMODE.
typedef struct _DRVEXTRA {
    WORD wOverlayFlags;                                 // 220
    CHAR szOverlayFolder[128];                          // 222, system ANSI code page
    CHAR szOverlayName[14];                             // 350, without extension, at most 8 characters
    WORD wReserved364;                                  // 364, 1 in a default record
    WORD wReserved366;                                  // 366
    DWORD dwOverlayStatus;                              // 368
    CHAR szFormTag[20];                                 // 372
    DWORD dwPrivateId;                                  // 392
    DWORD dwFeatures;                                   // 396, DXF_
    DWORD dwOptions;                                    // 400, DXO_
    DWORD dwTrayCountMask;                              // 404
    DWORD dwReserved408;                                // 408
    WORD wReserved412;                                  // 412
    WORD wFavoriteId;                                   // 414
    WORD wOutPaperIndex;                                // 416, 1-based form position, 0 none
    WORD wOutPaperLength;                               // 418, 0.1 mm
    WORD wOutPaperWidth;                                // 420, 0.1 mm
    WCHAR szOutPaperName[32];                           // 422
    WORD wZoom;                                         // 486, percent
    WORD wAutoMediaType;                                // 488
    WORD wOutputChoice;                                 // 490
    WORD wNup;                                          // 492
    WORD wNupFrame;                                     // 494
    WORD wNupOrder;                                     // 496
    WORD wFeatureValue;                                 // 498, a value of the feature-value engine
    DWORD aLayoutMargins[4];                            // 500, top, left, top, left in 0.1 mm
    WORD awReserved516[3];                              // 516, 518, 520: 1 each in a default record
    WCHAR szComputerName[16];                           // 522
    WCHAR szJobUserName[17];                            // 554
    WCHAR szAltJobUserName[17];                         // 588
    WORD wReserved622;                                  // 622
    DWORD dwMemoryKB;                                   // 624
    DEVSLOT aDevSlots[DRV_SLOT_COUNT];                  // 628
    DRVSHADOW aShadow;                                  // 712
    WCHAR szJobOwner[25];                               // 944
    WCHAR szOwnerInput[25];                             // 994
    DWORD dwLabelOn;                                    // 1044
    DWORD dwLabelKind;                                  // 1048, LABELKIND_
    WCHAR szLabelText[66];                              // 1052
    DWORD dwLabelPosition;                              // 1184
    WCHAR szUserName[21];                               // 1188
    WORD wReserved1230;                                 // 1230
    DWORD dwStampNumber;                                // 1232, the low 16 bits are the number
    BYTE abStampRecord[STAMPRECORD_BYTES];              // 1236, the chosen STAMPRECORD, UTF-16 texts
    BYTE abReserved2016[32];                            // 2016
    DWORD dwStampEditorNew;                             // 2048
    DWORD dwPaperLengthCopy;                            // 2052
    DWORD dwPaperWidthCopy;                             // 2056
    WORD wReserved2060;                                 // 2060, 130 in a default record
    WORD wReserved2062;                                 // 2062, 100 in a default record
    COLORADJUSTMENT caColorAdjust;                      // 2064, halftone colour adjustment of the job
    DWORD dwRotate180;                                  // 2088
    DWORD dwPaperDetail;                                // 2092
    DWORD dwDetailBodySource;                           // 2096
    DWORD dwDetailSheetSource;                          // 2100
    DWORD dwDetailSheetPrint;                           // 2104
    DWORD dwPaperDetailChosen;                          // 2108
    DWORD dwCoverSheets;                                // 2112
    DWORD dwFrontCoverSource;                           // 2116, 300 = none
    DWORD dwBackCoverSource;                            // 2120, 300 = none
    DWORD dwCoverBodySource;                            // 2124
    DWORD dwCoverExtraSource;                           // 2128
    DWORD dwStartSheetSource;                           // 2132
    DWORD dwEndSheetSource;                             // 2136
    DWORD dwStartSheetOn;                               // 2140
    DWORD dwEndSheetOn;                                 // 2144
    DWORD dwCoverSheetsChosen;                          // 2148
    DWORD dwStampEditorDirty;                           // 2152
    DWORD dwConfidentialMark;                           // 2156
    BYTE abReserved2160[8];                             // 2160
    DWORD dwLayoutWord;                                 // 2168, copied into the device information
    WORD wOffsetStackMode;                              // 2172
    WORD wReserved2174;                                 // 2174
    DWORD dwOffsetPageCount;                            // 2176
    DWORD dwOffsetCopyCount;                            // 2180
    WORD wStapleMode;                                   // 2184
    WORD wPunchMode;                                    // 2186
    WORD wStaplePosition;                               // 2188
    WORD wFinishingEdge;                                // 2190
    WORD wDuplexFavoriteMark;                           // 2192
    WORD wReserved2194;                                 // 2194
    DWORD dwFinishing;                                  // 2196, set to 1 by the resolver
    WCHAR aFavoriteNames[DRV_FAVORITE_NAME_COUNT][33];  // 2200
    DWORD dwStampFirstPageOnly;                         // 3520
    DWORD dwDuplexAllowed;                              // 3524
    DWORD dwNupAllowed;                                 // 3528
    WORD wManualMediaType;                              // 3532
    WORD wTrayMediaType;                                // 3534
    WORD wImageAdjustMode;                              // 3536
    WORD wReserved3538;                                 // 3538
    DWORD dwImageAdjustClass;                           // 3540
    LONG alImageAdjust[8];                              // 3544, two groups of four values -100..100
    DWORD dwHoldMode;                                   // 3576
    WCHAR szHoldUserId[25];                             // 3580
    WCHAR abHoldKey[26];                                // 3630, 52 bytes: the key's encoded form
    WORD wReserved3682;                                 // 3682
    DWORD wHoldJobNameMode;                             // 3684 (a DWORD despite its name)
    WCHAR szHoldJobName[25];                            // 3688
    WCHAR szSetUserId[33];                              // 3738
    WCHAR szSetPassword[26];                            // 3804, 52 bytes, encoded form
    WCHAR szPopUserId[33];                              // 3856
    WCHAR szPopPassword[26];                            // 3922, 52 bytes, encoded form
    WCHAR szFavoriteNameEdit[33];                       // 3974
    WCHAR szFavoriteCommentEdit[256];                   // 4040
    DWORD dwReserved4552;                               // 4552
    BYTE bGroupA;                                       // 4556
    BYTE bGroupB;                                       // 4557
    WORD wReserved4558;                                 // 4558
    DWORD dwReserved4560;                               // 4560
    BYTE abGroupBytes[6];                               // 4564, 2 each in a default record
    WORD wReserved4570;                                 // 4570
} DRVEXTRA, *PDRVEXTRA;

typedef struct _DRVDEVMODE {
    DEVMODEW dm;
    DRVEXTRA ext;
} DRVDEVMODE, *PDRVDEVMODE;

// Field offsets inside the stamp record (Stamp texts are UTF-16 in the devmode).
#define STAMPREC_NAME 2      // 65 units
#define STAMPREC_TURNED 776  // DWORD: 1 when the sheet turned under a later PDEV of the job
#define STAMPREC_TEXT 136    // 129 units
#define STAMPREC_BITMAP 394  // 129 units
#define STAMPREC_FACE 668    // 32 units
#define STAMPREC_ON 748

// ---------------------------------------------------------------------------
// Feature bits of dwFeatures
// ---------------------------------------------------------------------------
#define DXF_USEROUTPAPER 0x1
#define DXF_MANUALZOOM 0x2
#define DXF_COLLATE 0x4
#define DXF_PAPERSORT 0x8
#define DXF_BINDING 0x100
#define DXF_NUPFRAME 0x200
#define DXF_PATTERNRES 0x400
#define DXF_BITMAPMODE 0x800
#define DXF_TTSUBST 0x2000
#define DXF_WHITETEXT 0x4000
#define DXF_OCRPITCH 0x8000
#define DXF_INCHUNITS 0x800000
#define DXF_OWNERINPUT 0x40000000
#define DXF_PRINTBLANKPAGES 0x10000000  // blank pages are printed (a sheet is never skipped as blank)
// Bits the resolver clears by its rules; the pages and the rendering module
// give them their meaning.
#define DXF_BIT10 0x10
#define DXF_BIT20 0x20
#define DXF_MANUALTRAYCOUNT 0x40  // manual feed counts as a tray for paper sort
#define DXF_BIT80 0x80
#define DXF_BIT1000 0x1000
#define DXF_TONERSAVE 0x20000        // toner save: the job header asks for ECONOMODE=ON
#define DXF_JOBUSERNAME 0x200000     // the job header takes szJobUserName
#define DXF_ALTJOBUSERNAME 0x400000  // the job header takes szAltJobUserName

// ---------------------------------------------------------------------------
// Option and device-setting bits of dwOptions
// ---------------------------------------------------------------------------
#define DXO_TTSUBSTDEFAULT 0x1
#define DXO_CONVERSIONFORM 0x2
#define DXO_JIS78FONT 0x100
#define DXO_COMPATMARGIN 0x200
#define DXO_HEADERLIMIT 0x400
#define DXO_TRAY500 0x1000
#define DXO_TRAY1000 0x2000
#define DXO_DEVICEINFO 0x10000
#define DXO_BIDI 0x20000
#define DXO_ACCOUNTPERUSER 0x100000
#define DXO_QKATYPE 0x200000
#define DXO_JOBOWNERTYPE 0x400000
#define DXO_DSPBEFORESET 0x800000
#define DXO_USERIDASTERISK 0x1000000
#define DXO_GRAYMAP 0x2000000
#define DXO_PATTERN8X8 0x4000000
#define DXO_SQUARECODE 0x8000000
#define DXO_FORCE600 0x10000000
#define DXO_PATTERN24 0x20000000
#define DXO_ALLOWJOURNAL 0x40000000
// The four job-accounting bits of a set of accounting values, and the five
// a job carries over to the next (the four and where they are stored).
#define DXO_ACCOUNTBITS (DXO_QKATYPE | DXO_JOBOWNERTYPE | DXO_DSPBEFORESET | DXO_USERIDASTERISK)
#define DXO_ACCOUNTSETTINGS (DXO_ACCOUNTPERUSER | DXO_ACCOUNTBITS)
static_assert(DXO_ACCOUNTSETTINGS == 0x1F00000);

// Page-label kinds (dwLabelKind): what the label prints.
enum LABELKIND : DWORD {
    LABELKIND_USERNAME = 0,
    LABELKIND_COMPUTERNAME = 1,
    LABELKIND_USERANDCOMPUTER = 2,  // the user name, "/", the computer name
    LABELKIND_DATE = 3,
    LABELKIND_TIME = 4,
    LABELKIND_DATETIME = 5,
    LABELKIND_DOCUMENTNAME = 6,  // made when the label is fetched
    LABELKIND_PAGENUMBER = 7,    // "-n-", made when the label is fetched
    LABELKIND_CUSTOM = 8,        // szLabelText; kinds above print nothing
};

// wOverlayFlags
#define OVERLAY_ON 0x1
#define OVERLAY_SWITCH 0x8  // cleared by the resolver while OVERLAY_ON is off

// dwOverlayStatus
#define OVERLAYSTATUS_OK 0
#define OVERLAYSTATUS_BADTAG 0x100
#define OVERLAYSTATUS_BADPAPER 0x200
#define OVERLAYSTATUS_NONAME 0x20000
#define OVERLAYSTATUS_UNREADABLE 0x40000
#define OVERLAYSTATUS_NOFOLDER 0x80000

// dmDefaultSource values the settings library names.
#define SOURCE_TRAY1 1
#define SOURCE_TRAY2 2
#define SOURCE_TRAY3 3
#define SOURCE_MANUAL 4
#define SOURCE_AUTO 7
#define SOURCE_TRAY11 11
#define SOURCE_UI_LONGPAPER 14
#define SOURCE_TRAY256 256
#define SOURCE_NONE 300  // cover sources: no cover

// ---------------------------------------------------------------------------
// Layout checks: the devmode is a stored format.
// ---------------------------------------------------------------------------
#define DRV_OFFSET(field) offsetof(DRVDEVMODE, field)
static_assert(sizeof(DEVSLOT) == 4, "DEVSLOT is two words");
static_assert(sizeof(DRVSHADOW) == 232, "aShadow is 232 bytes");
static_assert(sizeof(DRVEXTRA) == DRVEXTRA_SIZE, "DRVEXTRA is 4352 bytes");
static_assert(sizeof(DRVDEVMODE) == DRVDEVMODE_SIZE, "DRVDEVMODE is 4572 bytes");

static_assert(DRV_OFFSET(dm.dmDeviceName) == 0);
static_assert(DRV_OFFSET(dm.dmSpecVersion) == 64);
static_assert(DRV_OFFSET(dm.dmDriverVersion) == 66);
static_assert(DRV_OFFSET(dm.dmSize) == 68);
static_assert(DRV_OFFSET(dm.dmDriverExtra) == 70);
static_assert(DRV_OFFSET(dm.dmFields) == 72);
static_assert(DRV_OFFSET(dm.dmOrientation) == 76);
static_assert(DRV_OFFSET(dm.dmPaperSize) == 78);
static_assert(DRV_OFFSET(dm.dmPaperLength) == 80);
static_assert(DRV_OFFSET(dm.dmPaperWidth) == 82);
static_assert(DRV_OFFSET(dm.dmScale) == 84);
static_assert(DRV_OFFSET(dm.dmCopies) == 86);
static_assert(DRV_OFFSET(dm.dmDefaultSource) == 88);
static_assert(DRV_OFFSET(dm.dmPrintQuality) == 90);
static_assert(DRV_OFFSET(dm.dmColor) == 92);
static_assert(DRV_OFFSET(dm.dmDuplex) == 94);
static_assert(DRV_OFFSET(dm.dmYResolution) == 96);
static_assert(DRV_OFFSET(dm.dmTTOption) == 98);
static_assert(DRV_OFFSET(dm.dmCollate) == 100);
static_assert(DRV_OFFSET(dm.dmFormName) == 102);
static_assert(DRV_OFFSET(dm.dmNup) == 180);
static_assert(DRV_OFFSET(dm.dmICMMethod) == 188);
static_assert(DRV_OFFSET(dm.dmICMIntent) == 192);
static_assert(DRV_OFFSET(dm.dmMediaType) == 196);
static_assert(DRV_OFFSET(dm.dmDitherType) == 200);

static_assert(DRV_OFFSET(ext) == 220);
static_assert(DRV_OFFSET(ext.wOverlayFlags) == 220);
static_assert(DRV_OFFSET(ext.szOverlayFolder) == 222);
static_assert(DRV_OFFSET(ext.szOverlayName) == 350);
static_assert(DRV_OFFSET(ext.wReserved364) == 364);
static_assert(DRV_OFFSET(ext.wReserved366) == 366);
static_assert(DRV_OFFSET(ext.dwOverlayStatus) == 368);
static_assert(DRV_OFFSET(ext.szFormTag) == 372);
static_assert(DRV_OFFSET(ext.dwPrivateId) == 392);
static_assert(DRV_OFFSET(ext.dwFeatures) == 396);
static_assert(DRV_OFFSET(ext.dwOptions) == 400);
static_assert(DRV_OFFSET(ext.dwTrayCountMask) == 404);
static_assert(DRV_OFFSET(ext.dwReserved408) == 408);
static_assert(DRV_OFFSET(ext.wReserved412) == 412);
static_assert(DRV_OFFSET(ext.wFavoriteId) == 414);
static_assert(DRV_OFFSET(ext.wOutPaperIndex) == 416);
static_assert(DRV_OFFSET(ext.wOutPaperLength) == 418);
static_assert(DRV_OFFSET(ext.wOutPaperWidth) == 420);
static_assert(DRV_OFFSET(ext.szOutPaperName) == 422);
static_assert(DRV_OFFSET(ext.wZoom) == 486);
static_assert(DRV_OFFSET(ext.wAutoMediaType) == 488);
static_assert(DRV_OFFSET(ext.wOutputChoice) == 490);
static_assert(DRV_OFFSET(ext.wNup) == 492);
static_assert(DRV_OFFSET(ext.wNupFrame) == 494);
static_assert(DRV_OFFSET(ext.wNupOrder) == 496);
static_assert(DRV_OFFSET(ext.wFeatureValue) == 498);
static_assert(DRV_OFFSET(ext.aLayoutMargins) == 500);
static_assert(DRV_OFFSET(ext.awReserved516) == 516);
static_assert(DRV_OFFSET(ext.szComputerName) == 522);
static_assert(DRV_OFFSET(ext.szJobUserName) == 554);
static_assert(DRV_OFFSET(ext.szAltJobUserName) == 588);
static_assert(DRV_OFFSET(ext.dwMemoryKB) == 624);
static_assert(DRV_OFFSET(ext.aDevSlots) == 628);
static_assert(DRV_OFFSET(ext.aShadow) == 712);
static_assert(DRV_OFFSET(ext.aShadow.wPaperSize) == 712);
static_assert(DRV_OFFSET(ext.aShadow.wPaperLength) == 714);
static_assert(DRV_OFFSET(ext.aShadow.wPaperWidth) == 716);
static_assert(DRV_OFFSET(ext.aShadow.szFormName) == 718);
static_assert(DRV_OFFSET(ext.aShadow.wOrientation) == 782);
static_assert(DRV_OFFSET(ext.aShadow.wDefaultSource) == 784);
static_assert(DRV_OFFSET(ext.aShadow.wDuplex) == 786);
static_assert(DRV_OFFSET(ext.aShadow.wPrintQuality) == 788);
static_assert(DRV_OFFSET(ext.aShadow.wOverlayFlags) == 792);
static_assert(DRV_OFFSET(ext.aShadow.dwFeatures) == 796);
static_assert(DRV_OFFSET(ext.aShadow.dwOptions) == 800);
static_assert(DRV_OFFSET(ext.aShadow.wOutPaperIndex) == 808);
static_assert(DRV_OFFSET(ext.aShadow.wOutPaperLength) == 810);
static_assert(DRV_OFFSET(ext.aShadow.wOutPaperWidth) == 812);
static_assert(DRV_OFFSET(ext.aShadow.szOutPaperName) == 814);
static_assert(DRV_OFFSET(ext.aShadow.wZoom) == 878);
static_assert(DRV_OFFSET(ext.aShadow.wAutoMediaType) == 880);
static_assert(DRV_OFFSET(ext.aShadow.wOutputChoice) == 882);
static_assert(DRV_OFFSET(ext.aShadow.wNup) == 884);
static_assert(DRV_OFFSET(ext.aShadow.wNupFrame) == 886);
static_assert(DRV_OFFSET(ext.aShadow.wNupOrder) == 888);
static_assert(DRV_OFFSET(ext.aShadow.dwCoverBodySource) == 892);
static_assert(DRV_OFFSET(ext.aShadow.dwCoverSheets) == 900);
static_assert(DRV_OFFSET(ext.aShadow.dwPaperDetail) == 904);
static_assert(DRV_OFFSET(ext.aShadow.dwDefaultSource) == 908);
static_assert(DRV_OFFSET(ext.aShadow.wManualMediaType) == 918);
static_assert(DRV_OFFSET(ext.aShadow.wTrayMediaType) == 920);
static_assert(DRV_OFFSET(ext.aShadow.dwFrontCoverSource) == 924);
static_assert(DRV_OFFSET(ext.aShadow.dwBackCoverSource) == 928);
static_assert(DRV_OFFSET(ext.aShadow.dwStartSheetSource) == 932);
static_assert(DRV_OFFSET(ext.aShadow.dwEndSheetSource) == 936);
static_assert(DRV_OFFSET(ext.aShadow.dwDetailSheetSource) == 940);
static_assert(DRV_OFFSET(ext.szJobOwner) == 944);
static_assert(DRV_OFFSET(ext.szOwnerInput) == 994);
static_assert(DRV_OFFSET(ext.dwLabelOn) == 1044);
static_assert(DRV_OFFSET(ext.dwLabelKind) == 1048);
static_assert(DRV_OFFSET(ext.szLabelText) == 1052);
static_assert(DRV_OFFSET(ext.dwLabelPosition) == 1184);
static_assert(DRV_OFFSET(ext.szUserName) == 1188);
static_assert(DRV_OFFSET(ext.dwStampNumber) == 1232);
static_assert(DRV_OFFSET(ext.abStampRecord) == 1236);
static_assert(DRV_OFFSET(ext.abStampRecord) + STAMPREC_ON == 1984);
static_assert(DRV_OFFSET(ext.dwStampEditorNew) == 2048);
static_assert(DRV_OFFSET(ext.dwPaperLengthCopy) == 2052);
static_assert(DRV_OFFSET(ext.dwPaperWidthCopy) == 2056);
static_assert(DRV_OFFSET(ext.wReserved2060) == 2060);
static_assert(DRV_OFFSET(ext.wReserved2062) == 2062);
static_assert(DRV_OFFSET(ext.caColorAdjust) == 2064);
static_assert(DRV_OFFSET(ext.dwRotate180) == 2088);
static_assert(DRV_OFFSET(ext.dwPaperDetail) == 2092);
static_assert(DRV_OFFSET(ext.dwDetailBodySource) == 2096);
static_assert(DRV_OFFSET(ext.dwDetailSheetSource) == 2100);
static_assert(DRV_OFFSET(ext.dwDetailSheetPrint) == 2104);
static_assert(DRV_OFFSET(ext.dwPaperDetailChosen) == 2108);
static_assert(DRV_OFFSET(ext.dwCoverSheets) == 2112);
static_assert(DRV_OFFSET(ext.dwFrontCoverSource) == 2116);
static_assert(DRV_OFFSET(ext.dwBackCoverSource) == 2120);
static_assert(DRV_OFFSET(ext.dwCoverBodySource) == 2124);
static_assert(DRV_OFFSET(ext.dwCoverExtraSource) == 2128);
static_assert(DRV_OFFSET(ext.dwStartSheetSource) == 2132);
static_assert(DRV_OFFSET(ext.dwEndSheetSource) == 2136);
static_assert(DRV_OFFSET(ext.dwStartSheetOn) == 2140);
static_assert(DRV_OFFSET(ext.dwEndSheetOn) == 2144);
static_assert(DRV_OFFSET(ext.dwCoverSheetsChosen) == 2148);
static_assert(DRV_OFFSET(ext.dwStampEditorDirty) == 2152);
static_assert(DRV_OFFSET(ext.dwConfidentialMark) == 2156);
static_assert(DRV_OFFSET(ext.dwLayoutWord) == 2168);
static_assert(DRV_OFFSET(ext.wOffsetStackMode) == 2172);
static_assert(DRV_OFFSET(ext.dwOffsetPageCount) == 2176);
static_assert(DRV_OFFSET(ext.dwOffsetCopyCount) == 2180);
static_assert(DRV_OFFSET(ext.wStapleMode) == 2184);
static_assert(DRV_OFFSET(ext.wPunchMode) == 2186);
static_assert(DRV_OFFSET(ext.wStaplePosition) == 2188);
static_assert(DRV_OFFSET(ext.wFinishingEdge) == 2190);
static_assert(DRV_OFFSET(ext.wDuplexFavoriteMark) == 2192);
static_assert(DRV_OFFSET(ext.dwFinishing) == 2196);
static_assert(DRV_OFFSET(ext.aFavoriteNames) == 2200);
static_assert(DRV_OFFSET(ext.dwStampFirstPageOnly) == 3520);
static_assert(DRV_OFFSET(ext.dwDuplexAllowed) == 3524);
static_assert(DRV_OFFSET(ext.dwNupAllowed) == 3528);
static_assert(DRV_OFFSET(ext.wManualMediaType) == 3532);
static_assert(DRV_OFFSET(ext.wTrayMediaType) == 3534);
static_assert(DRV_OFFSET(ext.wImageAdjustMode) == 3536);
static_assert(DRV_OFFSET(ext.wReserved3538) == 3538);
static_assert(DRV_OFFSET(ext.dwImageAdjustClass) == 3540);
static_assert(DRV_OFFSET(ext.alImageAdjust) == 3544);
static_assert(DRV_OFFSET(ext.dwHoldMode) == 3576);
static_assert(DRV_OFFSET(ext.szHoldUserId) == 3580);
static_assert(DRV_OFFSET(ext.abHoldKey) == 3630);
static_assert(DRV_OFFSET(ext.wHoldJobNameMode) == 3684);
static_assert(DRV_OFFSET(ext.szHoldJobName) == 3688);
static_assert(DRV_OFFSET(ext.szSetUserId) == 3738);
static_assert(DRV_OFFSET(ext.szSetPassword) == 3804);
static_assert(DRV_OFFSET(ext.szPopUserId) == 3856);
static_assert(DRV_OFFSET(ext.szPopPassword) == 3922);
static_assert(DRV_OFFSET(ext.szFavoriteNameEdit) == 3974);
static_assert(DRV_OFFSET(ext.szFavoriteCommentEdit) == 4040);
static_assert(DRV_OFFSET(ext.dwReserved4552) == 4552);
static_assert(DRV_OFFSET(ext.bGroupA) == 4556);
static_assert(DRV_OFFSET(ext.bGroupB) == 4557);
static_assert(DRV_OFFSET(ext.dwReserved4560) == 4560);
static_assert(DRV_OFFSET(ext.abGroupBytes) == 4564);

// ---------------------------------------------------------------------------
// Defaults, copying, conversion and the three-layer build
// ---------------------------------------------------------------------------

// Overwrites the whole record with the driver's defaults from the model data.
void SetDefaultDevmode(DRVDEVMODE* pdm, HANDLE hPrinter, const MODELDATA* pModel);

// The dmSpecVersion a devmode counts as by its size: 188 -> 0x320,
// 212 -> 0x400, 220 -> 0x401, any other size its own dmSpecVersion; none -> 0.
WORD DevmodeSpecVersion(const DEVMODEW* pdm);

// TRUE when devmode pdm, header and the dmSize + dmDriverExtra bytes it
// claims, lies wholly inside the cbBlock bytes at pBlock (a spooler answer).
BOOL DevmodeWithinBlock(const DEVMODEW* pdm, const void* pBlock, SIZE_T cbBlock);

// Copies pSrc into pDst while pDst keeps its header: the smaller dmSize of
// standard bytes, then the smaller dmDriverExtra of private bytes (each from
// behind the source's DEVMODEW part to behind the destination's). Returns the
// bytes copied, -1 when either devmode counts as version 0.
INT CopyDevmode(const DEVMODEW* pSrc, DEVMODEW* pDst);

// Writes pSrc to a caller's buffer, with the header sizes of pReference (the
// caller's own devmode) when one is given; raw otherwise.
BOOL ConvertDevmodeOut(const DEVMODEW* pSrc, const DEVMODEW* pReference, DEVMODEW* pOut);

// The driver's conversion table for DrvConvertDevMode.
typedef struct _DRVCONVERTINFO {
    WORD wDriverVersion;
    WORD wDriverExtra;
    WORD wDriverVersion351;
    WORD wDriverExtra351;
} DRVCONVERTINFO;
inline constexpr DRVCONVERTINFO kDriverConvertInfo = {DRV_DRIVER_VERSION, DRVEXTRA_SIZE, DRV_DRIVER_VERSION,
                                                      DRVEXTRA_SIZE};

#ifndef CDM_CONVERT
#define CDM_CONVERT 0x01
#define CDM_CONVERT351 0x02
#define CDM_DRIVER_DEFAULT 0x04
#endif

// Answers of ConvertDevModeForSpooler.
enum {
    CONVERT_FAILED = 0,        // FALSE; the last error says why
    CONVERT_DONE = 1,          // TRUE
    CONVERT_FILLDEFAULTS = 2,  // the caller fills pdmOut with SetDefaultDevmode
    CONVERT_UNHANDLED = 3,     // a mode the driver does not handle; no last error
};

// The worker of DrvConvertDevMode. *pcbSize is the output's size in bytes on
// entry and the size written or needed on return.
INT ConvertDevModeForSpooler(const DEVMODEW* pdmIn, DEVMODEW* pdmOut, LONG* pcbSize, DWORD dwMode,
                             const DRVCONVERTINFO* pInfo);

// Lays an incoming devmode over the record, field by field, where its values
// pass the model's and the spooler's checks.
void MergeDevmode(DRVDEVMODE* pdm, const DEVMODEW* pdmIn, HANDLE hPrinter, const MODELDATA* pModel);

// The three layers: defaults, the printer's default devmode, the caller's devmode.
void BuildDevmode(DRVDEVMODE* pdm, const DEVMODEW* pdmCaller, HANDLE hPrinter, const MODELDATA* pModel);

// TRUE when the job is rendered on this machine.
BOOL IsDespoolingLocal(HANDLE hPrinter);

// The first 15 units of the name, cut so that their system-ANSI form takes at
// most 15 bytes of whole characters, into the 16-unit output.
void TruncateComputerName(LPWSTR pszOut, LPCWSTR pszName);

// Copies the text, cut to the longest prefix of whole characters whose
// system-ANSI form takes at most cbMax bytes, into cchOut units (terminated).
void CopyFitAnsiBytes(LPWSTR pszOut, DWORD cchOut, LPCWSTR pszText, INT cbMax);

// Puts a terminator at the last unit of every text field of the record, so a
// foreign devmode cannot leave a text that runs past its field.
void TerminateDevmodeTexts(DRVDEVMODE* pdm);

// Copies a text into a field of cch units, cut and always terminated.
void CopyDevmodeText(LPWSTR pszField, DWORD cch, LPCWSTR pszText);

// ---------------------------------------------------------------------------
// Paper fields (0.1 mm in the devmode, micrometres in forms)
// ---------------------------------------------------------------------------

// dmPaperSize (the 1-based position), dmPaperLength, dmPaperWidth and
// dmFormName from the spooler form at index iForm (0-based).
void SetDevmodeForm(DRVDEVMODE* pdm, const FORM_INFO_1W* pForm, DWORD iForm);
// wOutPaperIndex, wOutPaperLength, wOutPaperWidth and szOutPaperName the same way.
void SetDevmodeOutPaper(DRVDEVMODE* pdm, const FORM_INFO_1W* pForm, DWORD iForm);
// No output paper: name empty, the three words 0.
void ClearDevmodeOutPaper(DRVDEVMODE* pdm);
// Paper size, length, width, form name, orientation, source and duplex into
// aShadow; the print-quality shadow becomes 600.
void RefreshShadowPaper(DRVDEVMODE* pdm);

// Key string of the language-resource module for each slot of aDevSlots, and
// whether the slot is looked up in *InputDevice (else *OptionDevice).
UINT GetSlotKeyStringId(DWORD iSlot);
BOOL IsInputDeviceSlot(DWORD iSlot);
// TRUE when bit 0x8 of the slot's flags word is set.
BOOL IsSlotInstalled(const DRVDEVMODE* pdm, DWORD iSlot);
