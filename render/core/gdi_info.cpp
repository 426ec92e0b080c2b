// What the driver tells GDI about the device: GDIINFO with the halftone
// description (printer data DAT_CurDevHTInfo<dpi>, else the model's
// resolution table over a built-in block) and DEVINFO with the palette, the
// default fonts and the graphics capabilities.
#include <cstring>

#include "gdi_info.h"
#include "job_settings.h"
#include "pdev.h"
#include "system_helpers.h"
#include "units.h"

namespace {

// The halftone block: 33 DWORDs. DWORD 0 is not used, 1 is the pattern size,
// 2 the device pels, 3-32 the COLORINFO.
constexpr DWORD kHalftoneDwords = 33;
constexpr DWORD kHalftoneBytes = kHalftoneDwords * 4;
static_assert(sizeof(COLORINFO) == 30 * 4, "COLORINFO is the halftone block's 30 DWORDs");

constexpr DWORD kBuiltInHalftone[kHalftoneDwords] = {
    2,    7,    0,                    // unused, pattern size, device pels
    6700, 3300, 0,                    // red
    2100, 7100, 0,                    // green
    1400, 800,  0,                    // blue
    1750, 3950, 65534,                // cyan
    4050, 2050, 0,                    // magenta
    4400, 5200, 0,                    // yellow
    3127, 3290, 10000,                // alignment white
    5000, 5000, 5000,                 // red, green and blue gammas
    1648, 267,  103,   154, 86, 129,  // dye mixing
};
constexpr DWORD kGammaFirst = 24;  // DWORD index of the red gamma

// Pattern names of the model's resolution table, their index the pattern size.
const char16_t* const kPatternNames[] = {
    u"HT_PATSIZE_2x2",       u"HT_PATSIZE_2x2_M",       u"HT_PATSIZE_4x4",   u"HT_PATSIZE_4x4_M",
    u"HT_PATSIZE_6x6",       u"HT_PATSIZE_6x6_M",       u"HT_PATSIZE_8x8",   u"HT_PATSIZE_8x8_M",
    u"HT_PATSIZE_10x10",     u"HT_PATSIZE_10x10_M",     u"HT_PATSIZE_12x12", u"HT_PATSIZE_12x12_M",
    u"HT_PATSIZE_14x14",     u"HT_PATSIZE_14x14_M",     u"HT_PATSIZE_16x16", u"HT_PATSIZE_16x16_M",
    u"HT_PATSIZE_SUPERCELL", u"HT_PATSIZE_SUPERCELL_M", u"HT_PATSIZE_USER",
};
constexpr DWORD kPatternCount = sizeof(kPatternNames) / sizeof(kPatternNames[0]);
static_assert(kPatternCount == 19, "19 pattern names");

// Printer-data name of the halftone value for a resolution.
const char16_t* HalftoneValueName(SHORT sDpi) {
    switch (sDpi) {
    case 1200: return u"DAT_CurDevHTInfo1200";
    case 400: return u"DAT_CurDevHTInfo400";
    case 300: return u"DAT_CurDevHTInfo300";
    case 240: return u"DAT_CurDevHTInfo240";
    case 200: return u"DAT_CurDevHTInfo200";
    default: return u"DAT_CurDevHTInfo600";
    }
}

DWORD GetLe32(const BYTE* pb) { return pb[0] | (pb[1] << 8) | (pb[2] << 16) | (static_cast<DWORD>(pb[3]) << 24); }

void SetColorInfo(GDIINFO* pgi, const DWORD* pdwBlock) { memcpy(&pgi->ciDevice, pdwBlock + 3, sizeof(COLORINFO)); }

// The halftone fields of GDIINFO.
void FillHalftoneInfo(PDEV* pPdev, GDIINFO* pgi) {
    BYTE abValue[kHalftoneBytes] = {};
    DWORD dwType = 0, cbNeeded = 0;
    LPWSTR pszName = const_cast<LPWSTR>(HalftoneValueName(JobDpi(pPdev)));
    if (GetPrinterDataW(pPdev->hPrinter, pszName, &dwType, abValue, sizeof abValue, &cbNeeded) == ERROR_SUCCESS &&
        cbNeeded == kHalftoneBytes) {
        DWORD adw[kHalftoneDwords];
        for (DWORD i = 0; i < kHalftoneDwords; ++i) adw[i] = GetLe32(abValue + 4 * i);
        pgi->ulHTPatternSize = adw[1];
        pgi->ulDevicePelsDPI = adw[2];
        SetColorInfo(pgi, adw);
        return;
    }

    // The model's resolution table: a pattern name and a gamma for the
    // resolution (the second pair on Windows 5.1 and later). A resolution the
    // table lacks, or a name outside the list, keeps the built-in pattern
    // size; a missing row keeps the built-in gammas too.
    DWORD adw[kHalftoneDwords];
    memcpy(adw, kBuiltInHalftone, sizeof adw);
    DWORD ulPattern = kBuiltInHalftone[1];
    const MODELDATA* pModel = pPdev->pModelData;
    const DWORD cRows = ModelTableCount(pModel, MT_RESOLUTION);
    for (DWORD i = 0; i < cRows; ++i) {
        const MODELRESOLUTION* pRow = GetModelResolution(pModel, i);
        if (pRow == nullptr || pRow->dwDpi != static_cast<DWORD>(JobDpi(pPdev))) continue;
        const BOOL bXp = IsXpOrLater();
        LPCWSTR pszPattern = ModelString(pModel, bXp ? pRow->offPatternXp : pRow->offPattern);
        const DWORD dwGamma = (bXp ? pRow->dwGammaXp : pRow->dwGamma) & 0xFFFF;
        for (DWORD k = 0; k < kPatternCount; ++k) {
            if (lstrcmpW(pszPattern, kPatternNames[k]) == 0) {
                ulPattern = k;
                break;
            }
        }
        adw[kGammaFirst] = adw[kGammaFirst + 1] = adw[kGammaFirst + 2] = dwGamma;
        break;
    }
    pgi->ulHTPatternSize = ulPattern;
    pgi->ulDevicePelsDPI = 0;
    SetColorInfo(pgi, adw);
}

// Millimetres of a micrometre length: a remainder of more than 1 adds 1.
ULONG MicronsToMillimetres(LONG v) {
    if (v <= 0) return 0;
    return static_cast<ULONG>(v / 1000 + (v % 1000 > 1 ? 1 : 0));
}

// Side of a halftone pattern in pixels, for the dither size of banding mode.
// The supercell and user patterns have no fixed side of their own; they get
// the largest side of the fixed patterns.
USHORT PatternSide(ULONG ulPatternSize) {
    if (ulPatternSize < 16) return static_cast<USHORT>(2 + 2 * (ulPatternSize / 2));
    return 16;
}

void SetLogFont(LOGFONTW* plf, LONG lHeight, LONG lWeight, BYTE bCharSet, BYTE bPitchAndFamily, LPCWSTR pszFace) {
    *plf = LOGFONTW{};
    plf->lfHeight = lHeight;
    plf->lfWeight = lWeight;
    plf->lfCharSet = bCharSet;
    plf->lfPitchAndFamily = bPitchAndFamily;
    if (pszFace != nullptr) lstrcpynW(plf->lfFaceName, pszFace, LF_FACESIZE);
}

// GCAPS_DONTJOURNAL: whether GDI must render the job at once rather than
// journal it for a later despool.
BOOL NeedsDontJournal(const PDEV* pPdev) {
    const DRVEXTRA& ext = pPdev->dm.ext;
    const BOOL bAllowJournal = (ext.dwOptions & DXO_ALLOWJOURNAL) != 0;
    if (IsDespoolingLocal(pPdev->hPrinter)) {
        return (ext.dwStampNumber & 0xFFFF) == 0 && !bAllowJournal;
    }
    return (ext.wOverlayFlags & OVERLAY_ON) != 0 || (ext.dwOptions & DXO_ACCOUNTPERUSER) != 0 || !bAllowJournal;
}

}  // namespace

void FillGdiInfo(PDEV* pPdev, ULONG cjCaps, ULONG* pCaps, ULONG* pulPatternSize) {
    const SHORT sDpi = JobDpi(pPdev);
    const PAPERRECORD& pr = pPdev->prForm;
    const LONG cxPrintable = PrintableWidth(&pr), cyPrintable = PrintableHeight(&pr);
    GDIINFO gi = {};
    gi.ulVersion = 0x400;
    gi.ulTechnology = DT_RASPRINTER;
    gi.ulHorzSize = MicronsToMillimetres(cxPrintable);
    gi.ulVertSize = MicronsToMillimetres(cyPrintable);
    gi.ulHorzRes = static_cast<ULONG>(ConvertMicronsToDots(cxPrintable, sDpi));
    gi.ulVertRes = static_cast<ULONG>(ConvertMicronsToDots(cyPrintable, sDpi));
    gi.cBitsPixel = 1;
    gi.cPlanes = 1;
    gi.ulNumColors = 2;
    gi.flRaster = 0;
    gi.ulLogPixelsX = gi.ulLogPixelsY = static_cast<ULONG>(sDpi);
    gi.ulAspectX = gi.ulAspectY = static_cast<ULONG>(sDpi);
    gi.ulAspectXY = static_cast<ULONG>(sDpi) * 1414 / 1000;
    gi.flTextCaps = (pPdev->dwDevState & PDEVSTATE_BANDING) ? 0 : 0x1FFF;
    gi.xStyleStep = 1;
    gi.yStyleStep = 1;
    gi.denStyleStep = sDpi / 50;
    gi.ptlPhysOffset.x = ConvertMicronsToDots(pr.rclPrintable.left, sDpi);
    gi.ptlPhysOffset.y = ConvertMicronsToDots(pr.rclPrintable.top, sDpi);
    gi.szlPhysSize.cx = ConvertMicronsToDots(static_cast<LONG>(pr.sizPaper.cx), sDpi);
    gi.szlPhysSize.cy = ConvertMicronsToDots(static_cast<LONG>(pr.sizPaper.cy), sDpi);
    FillHalftoneInfo(pPdev, &gi);
    gi.ulPrimaryOrder = PRIMARY_ORDER_CBA;
    gi.ulHTOutputFormat = HT_FORMAT_1BPP;
    gi.flHTFlags = HT_FLAG_HAS_BLACK_DYE;
    if (pulPatternSize != nullptr) *pulPatternSize = gi.ulHTPatternSize;

    PHALFTONESTATE pht = pPdev->pHalftone;
    if (pht != nullptr) {
        pht->bFlags = 0;
        pht->cMaxColors = 2;
        pht->bSrcFormat1 = BMF_1BPP;
        pht->bSrcFormat2 = 0xFF;
        pht->dwReserved = 0;
        pht->abColorCodes[0] = 0xFF;
        pht->ca = pPdev->dm.ext.caColorAdjust;
    }
    if (pCaps != nullptr) memcpy(pCaps, &gi, cjCaps < sizeof gi ? cjCaps : sizeof gi);
}

BOOL FillDevInfo(PDEV* pPdev, ULONG cjDevInfo, DEVINFO* pDevInfo, ULONG ulPatternSize) {
    if (pPdev->hpal != nullptr) {
        EngDeletePalette(pPdev->hpal);
        pPdev->hpal = nullptr;
    }
    const SHORT sDpi = JobDpi(pPdev);
    const LONG lHeight = -((11 * static_cast<LONG>(sDpi) + 36) / 72);  // an 11-point font
    DEVINFO di = {};
    if (pPdev->dwDevState & PDEVSTATE_BANDING) {
        di.flGraphicsCaps = GCAPS_HALFTONE | GCAPS_COLOR_DITHER | GCAPS_MONO_DITHER;
        SetLogFont(&di.lfDefaultFont, lHeight, 0, SHIFTJIS_CHARSET, 0x11, nullptr);
        SetLogFont(&di.lfAnsiVarFont, lHeight, 0, ANSI_CHARSET, 0x11, nullptr);
        SetLogFont(&di.lfAnsiFixFont, lHeight, 0, ANSI_CHARSET, 0x12, nullptr);
        di.iDitherFormat = BMF_1BPP;
        di.cxDither = di.cyDither = PatternSide(ulPatternSize);
        // The monochrome palette: index 0 black, index 1 white.
        ULONG aulMono[2] = {0x00000000, 0x00FFFFFF};
        di.hpalDefault = EngCreatePalette(PAL_INDEXED, 2, aulMono, 0, 0, 0);
    } else {
        di.flGraphicsCaps = GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL |
                            GCAPS_HALFTONE | GCAPS_OPAQUERECT;
        SetLogFont(&di.lfDefaultFont, lHeight, FW_NORMAL, SHIFTJIS_CHARSET, 0x31, u"");
        SetLogFont(&di.lfAnsiVarFont, lHeight, FW_NORMAL, ANSI_CHARSET, 0x22, u"Helv");
        SetLogFont(&di.lfAnsiFixFont, lHeight, FW_NORMAL, ANSI_CHARSET, 0x31, u"Courier");
        di.iDitherFormat = BMF_24BPP;
        di.cxDither = di.cyDither = 0;
        di.hpalDefault = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
    }
    di.cFonts = pPdev->cDevFonts;
    if (NeedsDontJournal(pPdev)) di.flGraphicsCaps |= GCAPS_DONTJOURNAL;
    if (di.hpalDefault == nullptr) return FALSE;
    pPdev->hpal = di.hpalDefault;
    if (pDevInfo != nullptr) memcpy(pDevInfo, &di, cjDevInfo < sizeof di ? cjDevInfo : sizeof di);
    return TRUE;
}
