// Page control: the lazy page start that writes the job header and the
// page-setup blocks, the comparison of page settings, cover-sheet paper
// switching, the sheet end, the page counting of N-up cells and sheets, and
// the DDI entries DrvStartPage and DrvSendPage.
#include <windows.h>
#include <winddi.h>

#include <cstring>

#include "clip_region.h"
#include "command_mode.h"
#include "glyph_download.h"
#include "job_settings.h"
#include "last_sent.h"
#include "mnemonic_vector.h"
#include "nup_frame.h"
#include "page_control.h"
#include "page_geometry.h"
#include "page_setup.h"
#include "pdev.h"
#include "pjl_header.h"
#include "qrix_opcodes.h"
#include "spool_stream.h"
#include "text_output.h"
#include "units.h"

namespace {

const BYTE kFormFeed[2] = {0x0D, 0x0C};
const BYTE kOneSided[4] = {0x1C, 0x27, 0x53, 0x2E};
const BYTE kResetDownload[4] = {QRX_RESET_DOWNLOAD, 0x21, 0x00, 0x00};

// A model that takes downloaded glyphs, at a resolution where it does.
BOOL IsDownloadingJob(const PDEV* pPdev) {
    // The null test comes first because the flag is read through pModelData.
    return pPdev->pModelData != nullptr && (pPdev->pModelData->hdr.dwFlags & 0x1) && JobDpi(pPdev) != 240;
}

BOOL IsCoverSwitchOn(const PDEV* pPdev) { return pPdev->bFirstCover || pPdev->bSecondCover; }

BOOL IsNupOn(const PDEV* pPdev) { return pPdev->dm.ext.wNup != 1; }

// The glyph cache to its start: heads cleared, the budget restored.
void ClearGlyphCache(PDEV* pPdev) {
    // Zeroing the heads drops whatever still hangs from them, so both callers run FreeGlyphCache
    // before this.
    memset(pPdev->glyphs.apGlyphBucket, 0, sizeof pPdev->glyphs.apGlyphBucket);
    // One font's cost is taken in advance. DrvSendPage takes the same cost again for each page
    // without testing the result, so the budget is signed and can fall below zero.
    pPdev->glyphs.cbGlyphMemFree = static_cast<LONG>(pPdev->limits.cbPrinterMemory) - DOWNLOAD_FONT_COST;
}

// The job header, the sheet shift and orientation of the first sheet, and a
// blank lead sheet when one is configured.
void BeginJob(PDEV* pPdev, BOOL bClearCoverOrient) {
    WriteJobHeader(pPdev);
    // Clearing the owed bit makes this run once per job; from here on a trailer is due.
    pPdev->dwJobState = (pPdev->dwJobState & ~JOBSTATE_HEADEROWED) | JOBSTATE_TRAILEROWED;
    pPdev->ptlSheetShift[0] = pPdev->ptlShiftFront;
    pPdev->ptlSheetShift[1] = pPdev->ptlShiftBack;
    pPdev->wSheetOrient = pPdev->dm.dm.dmOrientation;
    // Saved before SwitchCoverSource can overwrite dmDefaultSource with a cover tray; this copy is
    // what it puts back once the cover sides are done.
    pPdev->wJobSource = pPdev->dm.dm.dmDefaultSource;
    // Zero means that no orientation is held yet; the first changed setup with covers and N-up on
    // fills it in.
    if (bClearCoverOrient) pPdev->wCoverOrient = 0;
    if (pPdev->bLeadSheet) {
        EnterCommandMode(pPdev);
        WriteSpoolData(pPdev, kOneSided, sizeof kOneSided);
        WriteCoverPageSetup(pPdev, pPdev->wLeadSheetSource);
        WriteSpoolData(pPdev, kFormFeed, sizeof kFormFeed);
        // DMDUP values run from 1 to 3, so 255 matches none of them and ComparePageSettings has to
        // report a change.
        pPdev->psLast.wDuplex = 255;  // the next page setup sends the duplex command again
    }
}

// The glyph memory ran full on the last page: the printer's download memory
// is reset and the cache starts again.
void RecoverGlyphMemory(PDEV* pPdev) {
    if (!pPdev->bGlyphMemFull || !IsDownloadingJob(pPdev)) return;
    FreeGlyphCache(pPdev);
    ClearGlyphCache(pPdev);
    pPdev->bGlyphMemFull = FALSE;
    LeaveCommandMode(pPdev);
    WriteSpoolData(pPdev, kResetDownload, sizeof kResetDownload);
    // Codes, font id and the defined flag describe what the printer holds, so they start over
    // together with the reset just written.
    pPdev->glyphs.wNextGlyphCode = 0;
    pPdev->glyphs.wDownloadFontId = DOWNLOAD_FONT_FIRST;
    pPdev->dwDevState &= ~PDEVSTATE_GLYPHDEFINED;
}

// The page start of BeginPageIfNeeded (bEscape clear) or BeginPageForEscape.
void StartPageOutput(PDEV* pPdev, BOOL bEscape) {
    // Must come before the comparison: it changes dmDefaultSource, which ComparePageSettings
    // copies into psCur. Done afterwards, a tray change would go unnoticed on this page.
    if (!bEscape && IsCoverSwitchOn(pPdev)) SwitchCoverSource(pPdev);
    BOOL bChanged = ComparePageSettings(pPdev);
    if (pPdev->dwJobState & JOBSTATE_NEWSHEET) {
        // With no cell filled there is nothing to eject, and the request for a new sheet is simply
        // dropped below.
        if (pPdev->psCur.iCell >= 1) {
            // A changed page setup ends the partly filled sheet first.
            EnterCommandMode(pPdev);
            WriteSpoolData(pPdev, kFormFeed, sizeof kFormFeed);
            pPdev->psCur.iCell = 0;
            pPdev->psCur.iSheet += 1;
            FlushSpoolData(pPdev);
            pPdev->bSheetBlank = !(pPdev->dm.ext.dwFeatures & DXF_PRINTBLANKPAGES);
            // The new sheet gets its own setup block even when the settings compare equal.
            bChanged = TRUE;
        }
        pPdev->dwJobState &= ~JOBSTATE_NEWSHEET;
    }
    if (bChanged) {
        // With cover sheets and N-up together, all setups share one orientation. The first changed
        // setup finds wCoverOrient at 0 and stores wCurOrient after the block is written; later
        // ones load the stored value before writing theirs.
        const BOOL bKeepOrient = !bEscape && IsCoverSwitchOn(pPdev) && IsNupOn(pPdev);
        if (bKeepOrient && pPdev->wCoverOrient != 0) {
            pPdev->dm.dm.dmOrientation = static_cast<SHORT>(pPdev->wCoverOrient);
            pPdev->wCurOrient = pPdev->wCoverOrient;
        }
        WritePageSetup(pPdev);
        if (bKeepOrient && pPdev->wCoverOrient == 0) pPdev->wCoverOrient = pPdev->wCurOrient;
        ResetPrinterStateCache(pPdev);
        if (!bEscape) {
            SelectVectorScale(pPdev);
            pPdev->wScaleDpi = static_cast<WORD>(JobDpi(pPdev));
        }
        ResetTextTransform(pPdev);
    }
    pPdev->dwJobState &= ~JOBSTATE_PAGENOTSET;
    // Copied even when nothing was reported as changed, so that fields outside the comparison,
    // such as the orientation under N-up, stay current as well.
    pPdev->psLast = pPdev->psCur;
    RecoverGlyphMemory(pPdev);
}

}  // namespace

// ---------------------------------------------------------------------------
// Page start
// ---------------------------------------------------------------------------

void BeginPageIfNeeded(PDEV* pPdev) {
    // The header test stands first so that the job header precedes the first page setup. Each step
    // clears its own bit, so further calls on the same page cost only the two tests until
    // DrvStartPage sets JOBSTATE_PAGENOTSET again.
    if (pPdev->dwJobState & JOBSTATE_HEADEROWED) BeginJob(pPdev, TRUE);
    if (pPdev->dwJobState & JOBSTATE_PAGENOTSET) StartPageOutput(pPdev, FALSE);
}

// Clears the same bits as BeginPageIfNeeded, so whichever of the two runs first on a page decides
// how that page starts.
void BeginPageForEscape(PDEV* pPdev) {
    if (pPdev->dwJobState & JOBSTATE_HEADEROWED) BeginJob(pPdev, FALSE);
    if (pPdev->dwJobState & JOBSTATE_PAGENOTSET) StartPageOutput(pPdev, TRUE);
}

// Refreshes the settings in psCur but leaves its counters iCell, iSheet and iPage alone; those
// belong to CountPage and the sheet ends.
BOOL ComparePageSettings(PDEV* pPdev) {
    PAGESETTINGS* ps = &pPdev->psCur;
    const PAGESETTINGS* pl = &pPdev->psLast;
    const DRVDEVMODE& dm = pPdev->dm;
    ps->wPaperCode = static_cast<WORD>(pPdev->prSheet.dwPaperCode);
    ps->sizPaper = pPdev->prSheet.sizPaper;
    ps->wOrientation = static_cast<WORD>(dm.dm.dmOrientation);
    ps->wSource = static_cast<WORD>(dm.dm.dmDefaultSource);
    ps->wDuplex = static_cast<WORD>(dm.dm.dmDuplex);
    ps->bBinding = (dm.ext.dwFeatures & DXF_BINDING) ? 1 : 0;
    ps->wNup = dm.ext.wNup;
    ps->wResolution = static_cast<WORD>(dm.dm.dmPrintQuality);
    // With overlays off the name stays empty, so switching an overlay on or off shows up as a
    // change of name.
    memset(ps->szOverlay, 0, sizeof ps->szOverlay);
    if (dm.ext.wOverlayFlags & OVERLAY_ON) {
        static_assert(sizeof ps->szOverlay > sizeof dm.ext.szOverlayName, "overlay name fits");
        memcpy(ps->szOverlay, dm.ext.szOverlayName, sizeof dm.ext.szOverlayName);
        // The devmode name may fill its whole array without a terminator; the assertion above
        // guarantees room for this one, which strcmp relies on.
        ps->szOverlay[sizeof dm.ext.szOverlayName] = 0;
    }
    if (strcmp(ps->szOverlay, pl->szOverlay) != 0) return TRUE;
    if (ps->wPaperCode != pl->wPaperCode || ps->wSource != pl->wSource || ps->wDuplex != pl->wDuplex ||
        ps->bBinding != pl->bBinding || ps->wNup != pl->wNup || ps->wResolution != pl->wResolution) {
        return TRUE;
    }
    // Orientation counts only without N-up: going from portrait to landscape gives TRUE at wNup 1,
    // but FALSE at wNup 4 if all else is equal.
    return ps->wNup == 1 && ps->wOrientation != pl->wOrientation;
}

void GetSheetPageNumbers(PDEV* pPdev, DWORD* pdwSide, DWORD* pdwFirst, DWORD* pdwSecond) {
    // Simplex gives ranges ending at sides 1 and 2, duplex at 2 and 4, duplex with binding at 1
    // and 3. The two double papers below double these, so plain duplex then gives 4 and 8.
    DWORD F = 1, B = 2;
    if (pPdev->psCur.wDuplex != DMDUP_SIMPLEX) {
        F = 2;
        B = 4;
        if (pPdev->dm.ext.dwFeatures & DXF_BINDING) {
            F = 1;
            B = 3;
        }
    }
    if (pPdev->prForm.dwPaperCode == PAPER_A4X2_A4 || pPdev->prForm.dwPaperCode == PAPER_B5X2_B5) {
        F *= 2;
        B *= 2;
    }
    if (pdwSide != nullptr) *pdwSide = pPdev->psCur.iSheet + 1;
    if (pdwFirst != nullptr) *pdwFirst = F;
    if (pdwSecond != nullptr) *pdwSecond = B;
}

// Example for duplex without binding, F = 2 and B = 4, both covers on: sides 1 and 2 take the
// first cover source, 3 and 4 the second, side 5 returns to the job source, and from side 6 on
// nothing is touched.
void SwitchCoverSource(PDEV* pPdev) {
    DWORD S = 0, F = 0, B = 0;
    GetSheetPageNumbers(pPdev, &S, &F, &B);
    BOOL bTake = FALSE;
    WORD wSource = 0;
    if (pPdev->bFirstCover) {
        if (S <= F) {
            bTake = TRUE;
            // With a second cover on, side F + 1 already belongs to its range, so the return to
            // the job source is left to the block below.
            wSource = pPdev->wFirstCoverSource;
        } else if (S == F + 1 && !pPdev->bSecondCover) {
            bTake = TRUE;
            wSource = pPdev->wJobSource;
        }
    }
    if (pPdev->bSecondCover) {
        if (S >= F + 1 && S <= B) {
            bTake = TRUE;
            wSource = pPdev->wSecondCoverSource;
        } else if (S == B + 1) {
            bTake = TRUE;
            wSource = pPdev->wJobSource;
        }
    }
    if (bTake) {
        pPdev->dm.dm.dmDefaultSource = static_cast<SHORT>(wSource);
        pPdev->psCur.wSource = wSource;
    }
}

// ---------------------------------------------------------------------------
// Sheet end and counting
// ---------------------------------------------------------------------------

BOOL EndSheet(PDEV* pPdev) {
    EnterCommandMode(pPdev);
    // A blank side sends no form feed and advances no counter, so the next page uses the same
    // side.
    if (pPdev->bSheetBlank) return TRUE;
    WriteSpoolData(pPdev, kFormFeed, sizeof kFormFeed);
    pPdev->psCur.iCell = 0;
    pPdev->psCur.iSheet += 1;
    FlushSpoolData(pPdev);
    // With DXF_PRINTBLANKPAGES set the next side starts as not blank, and is therefore counted and
    // ejected even if nothing is drawn on it.
    pPdev->bSheetBlank = !(pPdev->dm.ext.dwFeatures & DXF_PRINTBLANKPAGES);
    return TRUE;
}

BOOL ResetDownloadMemory(PDEV* pPdev) {
    if (!IsDownloadingJob(pPdev)) return TRUE;
    // Cleared so that the next page start does not reset the memory a second time through
    // RecoverGlyphMemory.
    pPdev->bGlyphMemFull = FALSE;
    pPdev->glyphs.wNextGlyphCode = 0;
    pPdev->glyphs.wDownloadFontId = DOWNLOAD_FONT_FIRST;
    pPdev->dwDevState &= ~PDEVSTATE_GLYPHDEFINED;
    // The printer forgets every downloaded glyph: so does the cache.
    FreeGlyphCache(pPdev);
    ClearGlyphCache(pPdev);
    return WriteSpoolData(pPdev, kResetDownload, sizeof kResetDownload);
}

// Example with wNup 4: inked pages at iCell 0, 1 and 2 return FALSE and move on one cell; at iCell
// 3, (3 + 1) % 4 is 0 and the sheet is complete. A blank page is not counted and leaves its cell
// to the next page.
BOOL CountPage(PDEV* pPdev) {
    PAGESETTINGS* ps = &pPdev->psCur;
    const WORD wNup = pPdev->dm.ext.wNup;
    const BOOL bInk = !pPdev->bSheetBlank;
    if (wNup > 1 && (ps->iCell + 1) % wNup != 0) {
        if (bInk) {
            ps->iPage += 1;
            ps->iCell += 1;
            pPdev->bSheetBlank = !(pPdev->dm.ext.dwFeatures & DXF_PRINTBLANKPAGES);
        }
        return FALSE;
    }
    // iCell stays at the last cell here; EndSheet sets it back to 0.
    if (bInk) ps->iPage += 1;
    return TRUE;
}

void DrawPageFrame(PDEV* pPdev) {
    const BOOL bFrame = IsNupOn(pPdev) && (pPdev->dm.ext.wNupFrame != 0 || (pPdev->dm.ext.dwFeatures & DXF_NUPFRAME));
    if (!bFrame && !pPdev->label.bLabelOn) return;
    LeaveCommandMode(pPdev);
    const WORD wNup = pPdev->dm.ext.wNup;
    const BOOL bTurnedGrid = IsTurnedNupCount(wNup);
    const BOOL bTurnedPage = pPdev->wCurOrient != static_cast<WORD>(pPdev->dm.dm.dmOrientation);
    // Saved because the drawing below works on altered PDEV values; every one of them must be
    // restored before returning, as CountPage reads wNup right afterwards.
    const RECTL rclForm = pPdev->prForm.rclPrintable;
    const POINTL ptlMargin = pPdev->ptlMargin;
    if (bTurnedGrid) {
        pPdev->prForm.rclPrintable.right = rclForm.bottom;
        pPdev->prForm.rclPrintable.bottom = rclForm.right;
    }
    if (bTurnedPage) pPdev->ptlMargin = POINTL{ptlMargin.y, ptlMargin.x};
    pPdev->dm.ext.wNup = 1;
    pPdev->bDrawingFrame = TRUE;
    if (!pPdev->bSheetBlank) DrawNupFrame(pPdev);
    pPdev->bDrawingFrame = FALSE;
    pPdev->dm.ext.wNup = wNup;
    pPdev->prForm.rclPrintable = rclForm;
    pPdev->ptlMargin = ptlMargin;
}

// ---------------------------------------------------------------------------
// DDI entries
// ---------------------------------------------------------------------------

BOOL APIENTRY DrvStartPage(SURFOBJ* pso) {
    PDEV* pPdev = PdevFromSurface(pso);
    if (pPdev == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (pPdev->dwDevState & PDEVSTATE_ABORTED) return FALSE;
    // Nothing is written yet: the bit makes the first drawing call, or DrvSendPage at the latest,
    // start the page.
    pPdev->dwJobState |= JOBSTATE_PAGENOTSET;
    pPdev->dwJobState &= ~JOBSTATE_PAGEBANDED;
    if (pPdev->dwDevState & PDEVSTATE_BANDING) {
        const SHORT sDpi = JobDpi(pPdev);
        LONG cx = ConvertMicronsToDots(PrintableWidth(&pPdev->prForm), sDpi);
        LONG cy = ConvertMicronsToDots(PrintableHeight(&pPdev->prForm), sDpi);
        // The width is rounded up to whole 32-dot units, for example 4801 to 4832, and only then
        // cut to the bitmap, so the erased rectangle never exceeds the surface.
        cx = (cx + 31) / 32 * 32;
        if (cx > pso->sizlBitmap.cx) cx = pso->sizlBitmap.cx;
        if (cy > pso->sizlBitmap.cy) cy = pso->sizlBitmap.cy;
        RECTL rcl = {0, 0, cx, cy};
        EngEraseSurface(pso, &rcl, 1);  // index 1 of the monochrome palette: white
    }
    pPdev->dwJobState |= JOBSTATE_SHEETENDOWED;
    return TRUE;
}

BOOL APIENTRY DrvSendPage(SURFOBJ* pso) {
    PDEV* pPdev = PdevFromSurface(pso);
    if (pPdev == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (pPdev->dwDevState & PDEVSTATE_ABORTED) return FALSE;
    // A page without any drawing call gets its header and setup here, before it is counted.
    BeginPageIfNeeded(pPdev);
    if (pPdev->dwJobState & JOBSTATE_PAGEBANDED) {
        // DrvNextBand has framed, counted and ended this page already.
        pPdev->dwJobState &= ~JOBSTATE_PAGEBANDED;
    } else {
        // The frame comes before the count, because CountPage may advance iCell and set
        // bSheetBlank again, and the frame depends on the state of the cell just finished.
        DrawPageFrame(pPdev);
        const BOOL bComplete = CountPage(pPdev);
        if (bComplete && (pPdev->dwJobState & JOBSTATE_SHEETENDOWED)) {
            EndSheet(pPdev);
            pPdev->dwJobState &= ~JOBSTATE_SHEETENDOWED;
        }
    }
    if (IsDownloadingJob(pPdev)) {
        // A new download font for every page.
        pPdev->dwDevState &= ~PDEVSTATE_GLYPHDEFINED;
        pPdev->glyphs.cbGlyphMemFree -= DOWNLOAD_FONT_COST;
        pPdev->glyphs.wDownloadFontId += 1;
        pPdev->glyphs.wNextGlyphCode = 0;
        // The font ids end at 0xFFFF: before they would wrap onto fonts
        // still in use, the next page resets the download memory.
        if (pPdev->glyphs.wDownloadFontId == 0xFFFF) pPdev->bGlyphMemFull = TRUE;
    }
    if (pPdev->pPageGlyphs != nullptr) {
        AllocListFree(pPdev->pAllocList, pPdev->pPageGlyphs);
        // Cleared so that the next page end does not free the same block again.
        pPdev->pPageGlyphs = nullptr;
    }
    pPdev->bPageGlyphs = FALSE;
    // Tested again because the job may have been aborted while this page end was being written.
    return (pPdev->dwDevState & PDEVSTATE_ABORTED) ? FALSE : TRUE;
}
