// The job's settings when GDI makes a PDEV: the job's devmode from the
// application's (three layers, overlay settings, resolution of conflicts),
// cover and sheet sources, the colour-adjustment settings, the papers, zoom
// and geometry, the printable size and the TrueType substitution table.
#include <cstring>

#include "command_mode.h"
#include "constraints.h"
#include "job_settings.h"
#include "last_sent.h"
#include "overlay_embed.h"
#include "page_geometry.h"
#include "page_label.h"
#include "paper_table.h"
#include "pdev.h"
#include "text_output.h"
#include "units.h"

namespace {

// The built-in substitution pairs: TrueType face string, device face string.
const UINT kBuiltInSubst[][2] = {{5200, 164}, {5201, 165}, {5202, 166}, {5203, 167}};
constexpr DWORD kFaceUnits = 64;

SHORT ClampShort(LONG v) {
    if (v > 32767) return 32767;
    if (v < -32768) return -32768;
    return static_cast<SHORT>(v);
}

void SetCoverSources(PDEV* pPdev) {
    const DRVDEVMODE& dm = pPdev->dm;
    pPdev->bRotate180 = dm.ext.dwRotate180 != 0;
    if (dm.ext.dwCoverSheets == 0) return;
    const WORD wSource = static_cast<WORD>(dm.dm.dmDefaultSource);
    pPdev->bFirstCover = dm.ext.dwFrontCoverSource != SOURCE_NONE;
    pPdev->wFirstCoverSource = pPdev->bFirstCover ? static_cast<WORD>(dm.ext.dwFrontCoverSource) : wSource;
    pPdev->bSecondCover = dm.ext.dwBackCoverSource != SOURCE_NONE;
    pPdev->wSecondCoverSource = pPdev->bSecondCover ? static_cast<WORD>(dm.ext.dwBackCoverSource) : wSource;
    pPdev->bLeadSheet = dm.ext.dwStartSheetOn != 0;
    pPdev->wLeadSheetSource = static_cast<WORD>(dm.ext.dwStartSheetSource);
    pPdev->bTailSheet = dm.ext.dwEndSheetOn != 0;
    pPdev->wTailSheetSource = static_cast<WORD>(dm.ext.dwEndSheetSource);
}

// The image-adjustment values as colour settings: two groups of four values,
// the first group brightness, the second contrast; value 0 of each group is
// for everything, values 1-3 for text, graphics and images.
void SetColorSettings(PDEV* pPdev) {
    const LONG* al = pPdev->dm.ext.alImageAdjust;
    COLORSETTINGS& cs = pPdev->color.cs;
    cs = COLORSETTINGS{};
    if (pPdev->dm.ext.wImageAdjustMode == 1) {
        cs.dwMode = 1;
        COLORTRIPLE* apt[3] = {&cs.ctText, &cs.ctGraphics, &cs.ctImage};
        for (int i = 1; i <= 3; ++i) {
            *apt[i - 1] = COLORTRIPLE{ClampShort(al[i]), 0, ClampShort(al[4 + i])};
            if (al[i] != 0 || al[4 + i] != 0) cs.flClasses |= 1u << (i - 1);
        }
    } else {
        cs.dwMode = 0;
        cs.ctAll = COLORTRIPLE{ClampShort(al[0]), 0, ClampShort(al[4])};
        cs.flClasses = (al[0] != 0 || al[4] != 0) ? 7 : 0;
    }
}

void SelectPaperTable(PDEV* pPdev) {
    const BOOL bLandscape = pPdev->dm.dm.dmOrientation == DMORIENT_LANDSCAPE;
    const BOOL bCompat = (pPdev->dm.ext.dwOptions & DXO_COMPATMARGIN) != 0;
    pPdev->iPaperTable =
        bLandscape ? (bCompat ? MT_FORMLANDCOMPATIBLE : MT_FORMLAND) : (bCompat ? MT_FORMPORTCOMPATIBLE : MT_FORMPORT);
    pPdev->cPaperTable = ModelTableCount(pPdev->pModelData, pPdev->iPaperTable);
    pPdev->pPaperTable = GetModelForm(pPdev->pModelData, pPdev->iPaperTable, 0);
}

// TBL_TTSubstTable into a block with two spare zero bytes; null when the
// value is missing, empty or cannot be read.
LPWSTR ReadSubstTable(PDEV* pPdev) {
    DWORD dwType = 0, cbNeeded = 0;
    LPWSTR pszValue = const_cast<LPWSTR>(u"TBL_TTSubstTable");
    if (GetPrinterDataW(pPdev->hPrinter, pszValue, &dwType, nullptr, 0, &cbNeeded) != ERROR_MORE_DATA ||
        cbNeeded < 2 * sizeof(WCHAR)) {
        return nullptr;
    }
    LPWSTR pTable = static_cast<LPWSTR>(AllocListAlloc(pPdev->pAllocList, cbNeeded + 2 * sizeof(WCHAR)));
    if (pTable == nullptr) return nullptr;
    DWORD cbRead = 0;
    if (GetPrinterDataW(pPdev->hPrinter, pszValue, &dwType, reinterpret_cast<LPBYTE>(pTable), cbNeeded, &cbRead) !=
            ERROR_SUCCESS ||
        pTable[0] == 0) {
        AllocListFree(pPdev->pAllocList, pTable);
        return nullptr;
    }
    return pTable;
}

// The four built-in pairs from the string table, in the same layout.
LPWSTR BuildBuiltInSubst(PDEV* pPdev) {
    WCHAR aszFaces[8][kFaceUnits] = {};
    DWORD cch = 0;
    for (DWORD i = 0; i < 4; ++i) {
        for (DWORD k = 0; k < 2; ++k) {
            WCHAR* psz = aszFaces[2 * i + k];
            if (LoadStringW(reinterpret_cast<HINSTANCE>(pPdev->hModule), kBuiltInSubst[i][k], psz, kFaceUnits) <= 0) {
                psz[0] = 0;
            }
            cch += lstrlenW(psz) + 1;
        }
    }
    LPWSTR pTable = static_cast<LPWSTR>(AllocListAlloc(pPdev->pAllocList, (cch + 2) * sizeof(WCHAR)));
    if (pTable == nullptr) return nullptr;
    WCHAR* p = pTable;
    for (auto& szFace : aszFaces) {
        const int n = lstrlenW(szFace);
        memcpy(p, szFace, n * sizeof(WCHAR));
        p += n + 1;
    }
    return pTable;
}

BOOL LoadSubstTable(PDEV* pPdev) {
    if (pPdev->pTTSubst != nullptr) {
        AllocListFree(pPdev->pAllocList, pPdev->pTTSubst);
        pPdev->pTTSubst = nullptr;
    }
    BYTE abDefault[4] = {};
    DWORD dwType = 0, cb = 0;
    LPWSTR pszDefault = const_cast<LPWSTR>(u"TBL_TTSubstDefault");
    const BOOL bUseTable =
        GetPrinterDataW(pPdev->hPrinter, pszDefault, &dwType, abDefault, sizeof abDefault, &cb) == ERROR_SUCCESS &&
        cb == sizeof abDefault && (abDefault[0] & 0x1) == 0;
    if (bUseTable) pPdev->pTTSubst = ReadSubstTable(pPdev);
    if (pPdev->pTTSubst == nullptr) pPdev->pTTSubst = BuildBuiltInSubst(pPdev);
    return pPdev->pTTSubst != nullptr;
}

// The job's owner as the system knows it; the devmode's user name is not
// trusted for the job (an application may bring any devmode).
void TakeSystemUserName(PDEV* pPdev) {
    WCHAR szUser[257] = {};
    DWORD cch = sizeof szUser / sizeof szUser[0];
    pPdev->szJobOwner[0] = 0;
    if (GetUserNameW(szUser, &cch)) CopyDevmodeText(pPdev->szJobOwner, 21, szUser);
    CopyDevmodeText(pPdev->dm.ext.szUserName, 21, pPdev->szJobOwner);
}

}  // namespace

BOOL InitPdevFromDevmode(PDEV* pPdev, const DEVMODEW* pdmApp, LPCWSTR pwszDeviceName) {
    InitPdevState(pPdev);
    BuildDevmode(&pPdev->dm, pdmApp, pPdev->hPrinter, pPdev->pModelData);
    TakeSystemUserName(pPdev);
    pPdev->bSheetBlank = (pPdev->dm.ext.dwFeatures & DXF_PRINTBLANKPAGES) == 0;

    ApplyOverlayFileSettings(pPdev, pPdev->hPrinter, &pPdev->dm, pPdev->pModelData);
    ResolveDevmodeConstraints(&pPdev->dm, nullptr, pPdev->hPrinter, pPdev->pModelData);

    SetCoverSources(pPdev);
    memset(pPdev->dm.ext.abStampRecord + STAMPREC_TURNED, 0, 4);
    BuildPageLabelText(pPdev);
    SetColorSettings(pPdev);

    SelectPaperTable(pPdev);
    LookupFormSize(pPdev, &pPdev->prForm, pPdev->dm.dm.dmFormName);
    SelectOutputPaper(pPdev, &pPdev->prSheet);
    SelectNupZoom(pPdev);
    if (pPdev->dm.ext.dwFeatures & DXF_BITMAPMODE) {
        pPdev->dwDevState |= PDEVSTATE_BANDING;
    } else {
        pPdev->dwDevState &= ~PDEVSTATE_BANDING;
    }
    ComputePageGeometry(pPdev);

    pPdev->text = TEXTSTATE{};
    pPdev->cmd = COMMANDSTATE{};
    ResetTextTransform(pPdev);
    ResetPrinterStateCache(pPdev);

    if (!LoadSubstTable(pPdev)) return FALSE;
    ComputePrintableDots(pPdev);
    return TRUE;
}
