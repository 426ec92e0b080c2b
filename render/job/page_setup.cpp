// Page setup in QRIX command mode: the end of a form overlay no longer
// wanted, the resolution change of long paper, the paper command (tray,
// orientation, paper and the size of sized papers), the duplex command and the
// start of the form overlay; also the setup of blank lead and tail sheets.
#include "glyph_download.h"
#include "media_tables.h"
#include "overlay_embed.h"
#include "page_control.h"
#include "page_setup.h"
#include "qrix_opcodes.h"

#include <cstdio>

#include "command_mode.h"
#include "pdev.h"
#include "pjl_header.h"
#include "spool_stream.h"

namespace {

// A command built in memory so that it goes out in one write.
struct COMMANDBUF {
    CHAR ab[128];
    DWORD cb;
};

void Append(COMMANDBUF* pBuf, LPCSTR psz) {
    for (; psz != nullptr && *psz != '\0' && pBuf->cb < sizeof(pBuf->ab); ++psz) {
        pBuf->ab[pBuf->cb++] = *psz;
    }
}

void AppendChar(COMMANDBUF* pBuf, CHAR c) {
    if (pBuf->cb < sizeof(pBuf->ab)) {
        pBuf->ab[pBuf->cb++] = c;
    }
}

BOOL IsTurnedGrid(DWORD dwNup) { return dwNup == 2 || dwNup == 6 || dwNup == 8; }

// Sheet codes of the later models whose paper lies turned in the tray.
BOOL IsTurnedPaperCode(DWORD dwPaperCode) {
    switch (dwPaperCode) {
    case 126:
    case 129:
    case 131:
    case 132:
    case 134:
    case 138:
    case 139:
    case 140:
    case 141: return TRUE;
    default: return FALSE;
    }
}

DWORD ModelVersion(const MODELDATA* pModel) { return pModel != nullptr ? pModel->hdr.dwVersion : 0; }

BOOL SlotFlag(const DRVDEVMODE* pdm, DWORD iSlot, WORD wFlag) {
    return (pdm->ext.aDevSlots[iSlot].wFlags & wFlag) != 0;
}

// The orientation code of the paper command: landscape for a landscape page
// and for a portrait page in a turned N-up cell.
WORD GetOrientationCode(const PDEV* pPdev) {
    const SHORT sOrient = pPdev->dm.dm.dmOrientation;
    const BOOL fTurned = IsTurnedGrid(pPdev->dm.ext.wNup);
    if ((sOrient != DMORIENT_PORTRAIT && !fTurned) || (sOrient == DMORIENT_PORTRAIT && fTurned)) {
        return 2;
    }
    return 1;
}

// Custom paper goes to a feeder or the MP tray only within the sizes those
// trays take (micrometres across the feed and along it).
BOOL FitsFeeder(const PAPERRECORD* pSheet, WORD wOrientCode) {
    const DWORD dwAcross = wOrientCode == 2 ? pSheet->sizPaper.cy : pSheet->sizPaper.cx;
    const DWORD dwAlong = wOrientCode == 2 ? pSheet->sizPaper.cx : pSheet->sizPaper.cy;
    return dwAcross >= 75000 && dwAcross <= 297000 && dwAlong >= 148000 && dwAlong <= 432000;
}

// Steps 1 and 2 of every page setup: command mode, and the end of a form
// overlay that was started while overlay printing is now off.
void BeginSetup(PDEV* pPdev) {
    EnterCommandMode(pPdev);
    if (pPdev->psCur.bOverlayStarted && !(pPdev->dm.ext.wOverlayFlags & OVERLAY_ON)) {
        SpoolPrintf(pPdev, "\x1Cu2,1,E.");
        SpoolPrintf(pPdev, "\x1B"
                           "c8");
        SpoolPrintf(pPdev, "%s05F2-0%d", "\x1C", (pPdev->dm.ext.dwOptions & DXO_JIS78FONT) ? 0 : 2);
        pPdev->psCur.bOverlayStarted = 0;
    }
}

// Steps 5 and 6: the duplex command when duplex or binding changed, then the
// form overlay.
void EndSetup(PDEV* pPdev) {
    const PAGESETTINGS& cur = pPdev->psCur;
    const PAGESETTINGS& last = pPdev->psLast;
    if ((cur.wDuplex != last.wDuplex || cur.bBinding != last.bBinding) &&
        SlotFlag(&pPdev->dm, SLOT_DUPLEX, DEVSLOT_INSTALLED)) {
        SendDuplexMode(pPdev);
    }
    if (pPdev->dm.ext.wOverlayFlags & OVERLAY_ON) {
        // Only a started overlay is ended later.
        if (EmbedFormOverlay(pPdev)) {
            pPdev->psCur.bOverlayStarted = 1;
        }
    }
}

// Long paper is printed at 600 dpi: moving to or from it between 600 and 1200
// dpi declares the new resolution and starts the download memory afresh.
void ChangeLongPaperResolution(PDEV* pPdev) {
    const PAGESETTINGS& cur = pPdev->psCur;
    const PAGESETTINGS& last = pPdev->psLast;
    const BOOL fUp = last.wResolution == 600 && cur.wResolution == 1200 && last.wPaperCode == PAPER_LONG;
    const BOOL fDown = last.wResolution == 1200 && cur.wResolution == 600 && pPdev->prSheet.dwPaperCode == PAPER_LONG;
    if (!fUp && !fDown) {
        return;
    }
    SpoolPrintf(pPdev, "\x1C&%d.", GetDeclaredResolution(pPdev));
    SpoolPrintf(pPdev, "\x1C"
                       "d240.");
    // The printer forgets its downloaded glyphs: the cache's nodes go back
    // to the allocation list, and its heads and budget start afresh.
    FreeGlyphCache(pPdev);
    pPdev->glyphs.cbGlyphMemFree = static_cast<LONG>(pPdev->limits.cbPrinterMemory) - DOWNLOAD_FONT_COST;
    LeaveCommandMode(pPdev);
    static const BYTE kResetDownload[] = {QRX_RESET_DOWNLOAD, 0x21, 0x00, 0x00};
    WriteSpoolData(pPdev, kResetDownload, sizeof(kResetDownload));
    pPdev->glyphs.wNextGlyphCode = 0;
    pPdev->glyphs.wDownloadFontId = DOWNLOAD_FONT_FIRST;
    pPdev->dwDevState &= ~PDEVSTATE_GLYPHDEFINED;
    SpoolPrintf(pPdev, "\x1CZ");
    pPdev->dwDevState |= PDEVSTATE_COMMANDMODE;
}

}  // namespace

DWORD GetMpFlags(HANDLE hPrinter, const DRVDEVMODE* pdm) {
    WCHAR szName[] = u"DEV_MPCOMPATIBLE";
    DWORD dwType = 0;
    DWORD dwValue = 0;
    DWORD cbNeeded = 0;
    if (hPrinter == nullptr ||
        GetPrinterDataW(hPrinter, szName, &dwType, reinterpret_cast<LPBYTE>(&dwValue), sizeof(dwValue), &cbNeeded) !=
            ERROR_SUCCESS ||
        dwType != REG_DWORD || cbNeeded != sizeof(dwValue)) {
        return 0;
    }
    if (LOWORD(dwValue) != MPCOMPATIBLE_TAG) {
        return 0;
    }
    DWORD dwFlags = HIWORD(dwValue);
    if (!SlotFlag(pdm, SLOT_FEEDER2, DEVSLOT_INSTALLED)) {
        dwFlags &= ~static_cast<DWORD>(MPFLAG_COMPATIBLE);
    }
    return dwFlags;
}

DWORD GetTrayOfSource(const MODELDATA* pModel, WORD wSource) {
    const DWORD cSlots = ModelTableCount(pModel, MT_INPUTSLOT);
    for (DWORD i = 0; i < cSlots; ++i) {
        const MODELWORD* pRow = GetModelWord(pModel, MT_INPUTSLOT, i);
        if (pRow != nullptr && pRow->dwValue == wSource) {
            return GetTrayOfName(ModelString(pModel, pRow->offName));
        }
    }
    const MODELWORD* pDefault = GetModelDefaultInputSlot(pModel);
    return pDefault != nullptr ? GetTrayOfName(ModelString(pModel, pDefault->offName)) : static_cast<DWORD>(TRAY_OTHER);
}

void SendPaperSelect(PDEV* pPdev, const MODELDATA* pModel, WORD wSource, const PAPERRECORD* pSheetIn,
                     WORD wOrientCode) {
    const PAPERRECORD sheet = *pSheetIn;
    const DRVDEVMODE* pdm = &pPdev->dm;
    const BOOL fMpCompatible = (GetMpFlags(pPdev->hPrinter, pdm) & MPFLAG_COMPATIBLE) != 0;

    DWORD dwTray = GetTrayOfSource(pModel, wSource);
    const DWORD dwCode = sheet.dwPaperCode;
    if (dwCode == PAPER_OTHER && ((dwTray >= TRAY_FEEDER1 && dwTray <= TRAY_FEEDER5) || dwTray == TRAY_MP) &&
        !FitsFeeder(&sheet, wOrientCode)) {
        dwTray = TRAY_AUTO;
    }
    if (dwTray == TRAY_MANUAL && !SlotFlag(pdm, SLOT_MANUAL, DEVSLOT_PRESENT)) {
        dwTray = TRAY_AUTO;
    }

    // The envelope is fed the other way round; so is the turned envelope,
    // which is the same sheet and whose orientation code the page setup has
    // already inverted (without the reversal the printer would take its
    // landscape-shaped page as a portrait envelope).
    const BOOL fEnvelope = dwCode == PAPER_ENVELOPE_Y4 || dwCode == PAPER_ENVELOPE_Y4_TURNED;
    BOOL fLandscape = wOrientCode == 2;
    if (fEnvelope) {
        fLandscape = !fLandscape;
    }
    // The paper select carries the orientation as the letter L or P.
    const CHAR cOrient = fLandscape ? 0x4C : 0x50;

    COMMANDBUF cmd = {};
    Append(&cmd, "\x1C"
                 "f");
    AppendChar(&cmd, cOrient);
    if (!(pdm->ext.dwFeatures & DXF_PAPERSORT)) {
        Append(&cmd, GetTrayWord(dwTray, fMpCompatible));
        if (dwTray == TRAY_AUTO) {
            AppendChar(&cmd, cOrient);  // the automatic tray's word opened a new command
            if (dwCode == PAPER_OTHER) {
                Append(&cmd, "UNDF");
            }
        }
    }
    Append(&cmd, GetPaperWord(dwCode, ModelVersion(pModel)));
    if (dwCode == PAPER_LONG || dwCode == PAPER_OTHER || fEnvelope) {
        // Width and length in 0.1 mm in portrait, exchanged in landscape; the
        // envelopes take the reversed test, as their letter does. A paper word
        // "," without its size would leave the command open.
        const BOOL fSwap = fLandscape;
        const LONG lWidth = static_cast<LONG>(sheet.sizPaper.cx / 100);
        const LONG lLength = static_cast<LONG>(sheet.sizPaper.cy / 100);
        CHAR szSize[48];
        std::snprintf(szSize, sizeof(szSize), "%d,%d,1/10,m.", fSwap ? lLength : lWidth, fSwap ? lWidth : lLength);
        Append(&cmd, szSize);
    }
    WriteSpoolData(pPdev, cmd.ab, cmd.cb);
}

void SendDuplexMode(PDEV* pPdev) {
    const DEVMODEW& dm = pPdev->dm.dm;
    const DRVEXTRA& ext = pPdev->dm.ext;
    COMMANDBUF cmd = {};
    // A paper-detail choice forces one-sided printing.
    if (dm.dmDuplex == DMDUP_SIMPLEX || static_cast<WORD>(ext.dwPaperDetail) != 0) {
        Append(&cmd, "\x1C'S.");
    } else {
        Append(&cmd, "\x1C'B,");
        Append(&cmd, (ext.dwFeatures & DXF_BINDING) ? "B," : "F,");
        if (dm.dmOrientation == DMORIENT_PORTRAIT || dm.dmOrientation == DMORIENT_LANDSCAPE) {
            if (dm.dmDuplex == DMDUP_VERTICAL) {
                Append(&cmd, "3,");
            } else if (dm.dmDuplex == DMDUP_HORIZONTAL) {
                Append(&cmd, "2,");
            }
        }
        Append(&cmd, "0.");
    }
    WriteSpoolData(pPdev, cmd.ab, cmd.cb);
}

BOOL WritePageSetup(PDEV* pPdev) {
    BeginSetup(pPdev);
    ChangeLongPaperResolution(pPdev);

    const PAGESETTINGS& cur = pPdev->psCur;
    const PAGESETTINGS& last = pPdev->psLast;
    const BOOL fSizeChanged =
        cur.wPaperCode == PAPER_OTHER && (cur.sizPaper.cx != last.sizPaper.cx || cur.sizPaper.cy != last.sizPaper.cy);
    if (cur.wPaperCode != last.wPaperCode || cur.wOrientation != last.wOrientation || cur.wSource != last.wSource ||
        cur.wNup != last.wNup || fSizeChanged) {
        WORD wOrientCode = GetOrientationCode(pPdev);
        if (ModelVersion(pPdev->pModelData) >= 4 && IsTurnedPaperCode(pPdev->prSheet.dwPaperCode)) {
            wOrientCode = wOrientCode == 2 ? 1 : 2;
        }
        SendPaperSelect(pPdev, pPdev->pModelData, static_cast<WORD>(pPdev->dm.dm.dmDefaultSource), &pPdev->prSheet,
                        wOrientCode);
        pPdev->wCurOrient = static_cast<WORD>(pPdev->dm.dm.dmOrientation);
    }

    EndSetup(pPdev);
    return TRUE;
}

BOOL WriteCoverPageSetup(PDEV* pPdev, WORD wSource) {
    BeginSetup(pPdev);
    SendPaperSelect(pPdev, pPdev->pModelData, wSource, &pPdev->prSheet, GetOrientationCode(pPdev));
    pPdev->wCurOrient = static_cast<WORD>(pPdev->dm.dm.dmOrientation);
    EndSetup(pPdev);
    return TRUE;
}
