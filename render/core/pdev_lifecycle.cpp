// The PDEV's life: DrvEnablePDEV builds it, DrvCompletePDEV and
// DrvEnableSurface finish it, DrvResetPDEV carries a running job into a new
// one, DrvDisableSurface and DrvDisablePDEV take it down.
#include <cstring>

#include "command_mode.h"
#include "constraints.h"
#include "device_fonts.h"
#include "gdi_info.h"
#include "job_accounting.h"
#include "job_settings.h"
#include "page_control.h"
#include "page_geometry.h"
#include "pdev.h"
#include "spool_stream.h"
#include "system_helpers.h"
#include "units.h"

namespace {

// The hooks of the two kinds of surface.
constexpr FLONG kBandingHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_COPYBITS;
// The device surface hooks text, paint and path calls as well, so GDI hands these to the driver as
// objects. A banding surface leaves them out, and GDI draws text and paths into the band bitmap
// itself.
constexpr FLONG kDeviceHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_PAINT | HOOK_STROKEPATH |
                               HOOK_FILLPATH | HOOK_STROKEANDFILLPATH | HOOK_COPYBITS;
// Pins both sets to their numeric values, so adding or dropping a hook stops the build until the
// number here is changed too. The banding set is 0x1 + 0x2 + 0x400 = 0x403.
static_assert(kBandingHooks == 0x403 && kDeviceHooks == 0x4FB, "surface hooks");

// Two sheet positions further apart than this need their own layout shifts.
constexpr LONG kShiftTolerance = 10;

// The DDI entry points that receive a bad handle report it this way and then return null, FALSE or
// nothing.
void FailParameter() { SetLastError(ERROR_INVALID_PARAMETER); }

// Stores the module handle of the driver file when the entry point did not.
void FindRenderModule(HANDLE hPrinter) {
    // The handle is shared by the whole module, so the lookup runs only while it is still null. If
    // the lookup fails it stays null, and DrvEnablePDEV tries again for the next PDEV.
    if (g_hRenderModule != nullptr) return;
    LPBYTE pInfo = GetPrinterDriverInfo(hPrinter, 2);
    if (pInfo == nullptr) return;
    const DRIVER_INFO_2W* pdi = reinterpret_cast<const DRIVER_INFO_2W*>(pInfo);
    // GetModuleHandleW takes no reference on the module, so no FreeLibrary has to match it. The
    // path string lies inside the pInfo block, which is why the block is freed only afterwards.
    if (pdi->pDriverPath != nullptr) g_hRenderModule = GetModuleHandleW(pdi->pDriverPath);
    GlobalFree(pInfo);
}

// Loads the device fonts into a zeroed pointer array of cDevFonts + 1.
BOOL LoadDeviceFonts(PDEV* pPdev) {
    // In banding mode the count is 0 and the array pointer stays null, which FreePdev accepts.
    if (pPdev->cDevFonts == 0) return TRUE;
    // The extra entry is never written. It keeps the zero of the allocation and ends the array.
    pPdev->apFontMetrics = static_cast<FONTMETRICSRES**>(
        AllocListAlloc(pPdev->pAllocList, (pPdev->cDevFonts + 1) * sizeof(FONTMETRICSRES*)));
    if (pPdev->apFontMetrics == nullptr) return FALSE;
    // Font ids start at 1 and array slots at 0, so font 1 goes into slot 0 and font cDevFonts into
    // the slot just before the closing null.
    for (ULONG id = 1; id <= pPdev->cDevFonts; ++id) {
        pPdev->apFontMetrics[id - 1] = LoadFontMetrics(pPdev, id);
        // The fonts already loaded stay in the array. The caller must pass the PDEV to FreePdev,
        // which skips the slots still null.
        if (pPdev->apFontMetrics[id - 1] == nullptr) return FALSE;
    }
    return TRUE;
}

void FreeShadowBits(PDEV* pPdev) {
    // The halftone record itself stays allocated; only its shadow bits go. Clearing the pointer
    // makes a second call harmless, which matters because both DrvEnableSurface and
    // DrvDisableSurface call this.
    if (pPdev->pHalftone != nullptr && pPdev->pHalftone->pShadowBits != nullptr) {
        AllocListFree(pPdev->pAllocList, pPdev->pHalftone->pShadowBits);
        pPdev->pHalftone->pShadowBits = nullptr;
    }
}

// The surface takes its size from the document's form (prForm), not from the sheet printed on
// (prSheet), so GDI draws in the form's own coordinates even when the two papers differ.
void SizeOfPrintableForm(const PDEV* pPdev, SIZEL* psizl) {
    psizl->cx = ConvertMicronsToDots(PrintableWidth(&pPdev->prForm), JobDpi(pPdev));
    psizl->cy = ConvertMicronsToDots(PrintableHeight(&pPdev->prForm), JobDpi(pPdev));
}

// Front or back position of a sheet: the printable left and top rounded up
// to 0.1 mm, in dots, plus the shift.
POINTL SheetPosition(const PDEV* pPdev, const PAPERRECORD* pSheet, const POINTL& ptlShift) {
    // Adding 99 before the integer division rounds up: 4233 micrometres gives 4332 / 100 * 100 =
    // 4300, while an exact 4200 stays 4200.
    LONG left = (pSheet->rclPrintable.left + 99) / 100 * 100;
    LONG top = (pSheet->rclPrintable.top + 99) / 100 * 100;
    return POINTL{ConvertMicronsToDots(left, JobDpi(pPdev)) + ptlShift.x,
                  ConvertMicronsToDots(top, JobDpi(pPdev)) + ptlShift.y};
}

// The axes are tested separately and the limit itself still counts as equal: a distance of 10 dots
// in x is no difference, 11 dots is one.
BOOL PositionsDiffer(const POINTL& a, const POINTL& b) {
    LONG dx = a.x - b.x, dy = a.y - b.y;
    return dx > kShiftTolerance || dx < -kShiftTolerance || dy > kShiftTolerance || dy < -kShiftTolerance;
}

// What DRVESC_SETLAYOUT set in the old job's devmode goes into the new one.
void CarryLayoutChoices(const PDEV* pOld, PDEV* pNew) {
    // Only the devmode fields and the label change here. The zoom, cells and printable dots of the
    // new PDEV still describe its former layout until the caller recomputes them.
    const DRVDEVMODE& o = pOld->dm;
    DRVDEVMODE& n = pNew->dm;
    constexpr DWORD kLayoutFeatures = DXF_NUPFRAME | DXF_BINDING | DXF_COLLATE | DXF_PAPERSORT | DXF_BIT10 | DXF_BIT20;
    n.ext.wNup = o.ext.wNup;
    memcpy(n.ext.aLayoutMargins, o.ext.aLayoutMargins, sizeof n.ext.aLayoutMargins);
    n.ext.wNupFrame = o.ext.wNupFrame;
    n.ext.wNupOrder = o.ext.wNupOrder;
    // The features in the mask are taken from the old job whether set or clear, so a choice
    // switched off there is switched off here too. Features outside the mask keep the new job's
    // value.
    n.ext.dwFeatures = (n.ext.dwFeatures & ~kLayoutFeatures) | (o.ext.dwFeatures & kLayoutFeatures);
    n.dm.dmDuplex = o.dm.dmDuplex;
    n.dm.dmCopies = o.dm.dmCopies;
    n.ext.dwLabelOn = o.ext.dwLabelOn;
    n.ext.dwLabelKind = o.ext.dwLabelKind;
    memcpy(n.ext.szLabelText, o.ext.szLabelText, sizeof n.ext.szLabelText);
    n.ext.dwLabelPosition = o.ext.dwLabelPosition;
    n.ext.dwStampNumber = o.ext.dwStampNumber;
    memcpy(n.ext.abStampRecord, o.ext.abStampRecord, sizeof n.ext.abStampRecord);
    // The label exists twice, as devmode fields and as this working record. Both are copied so
    // that they agree.
    pNew->label = pOld->label;
}

}  // namespace

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

BOOL IsValidPdev(const void* pv) {
    // Null is refused before anything is read. Any other pointer must refer to at most readable
    // memory as large as a PDEV, because the second comparison reads the record's last four bytes.
    if (pv == nullptr) return FALSE;
    const PDEV* pPdev = static_cast<const PDEV*>(pv);
    return memcmp(pPdev->abSignature, PDEV_SIGNATURE, 4) == 0 &&
           memcmp(pPdev->tail.abSignatureEnd, PDEV_SIGNATURE, 4) == 0;
}

PDEV* PdevFromSurface(SURFOBJ* pso) {
    // A null surface becomes a null PDEV, which then fails the same signature test, so both cases
    // end with the same error code and a null result.
    PDEV* pPdev = pso != nullptr ? reinterpret_cast<PDEV*>(pso->dhpdev) : nullptr;
    if (!IsValidPdev(pPdev)) {
        FailParameter();
        return nullptr;
    }
    return pPdev;
}

void InitPageSettings(PAGESETTINGS* pps) {
    *pps = PAGESETTINGS{};
    // 255 is neither a DMORIENT_ nor a DMDUP_ value, and as an N-up count it is above
    // NUP_CELL_MAX. These three fields therefore cannot equal real settings until real ones are
    // stored.
    pps->wOrientation = 255;
    pps->wDuplex = 255;
    pps->wNup = 255;
    pps->iPage = 1;
}

// Expects pModelData, the job's resolution and the model limits to be in place already, since the
// glyph bookkeeping near the end reads all three.
void InitPdevState(PDEV* pPdev) {
    memcpy(pPdev->abSignature, PDEV_SIGNATURE, 4);
    memcpy(pPdev->tail.abSignatureEnd, PDEV_SIGNATURE, 4);
    pPdev->bSkipJobMode = FALSE;
    pPdev->bPjlText = FALSE;
    // This assigns the whole word, so every other state bit is cleared. PDEVSTATE_BANDING has to
    // be set after this call or it is lost.
    pPdev->dwDevState = PDEVSTATE_COMMANDMODE;
    pPdev->cCoordMul = 1;
    pPdev->clip.rclClipSent = RECTL{};
    pPdev->clip.bClipPathCached = FALSE;
    pPdev->clip.cClipPathPoints = 0;
    pPdev->text.iTextAngle = 0;
    pPdev->text.ptlCellOffset = POINTL{};
    pPdev->wZoomPct = 100;
    memset(pPdev->arcCell, 0, sizeof pPdev->arcCell);
    pPdev->ptlMargin = POINTL{};
    pPdev->rclMargin = RECTL{};
    pPdev->prForm.szName[0] = 0;
    pPdev->prForm.dwPaperCode = 0;
    pPdev->prSheet.szName[0] = 0;
    pPdev->prSheet.dwPaperCode = 0;
    pPdev->ptlShiftFront = POINTL{};
    pPdev->ptlShiftBack = POINTL{};
    pPdev->dwJobState = JOBSTATE_HEADEROWED;
    InitPageSettings(&pPdev->psLast);
    InitPageSettings(&pPdev->psCur);
    const MODELDATA* pModel = pPdev->pModelData;
    if (pModel != nullptr && (pModel->hdr.dwFlags & 0x1) && JobDpi(pPdev) != 240) {
        pPdev->glyphs.wNextGlyphCode = 0;
        memset(pPdev->glyphs.apGlyphBucket, 0, sizeof pPdev->glyphs.apGlyphBucket);
        // One download font's cost is taken off in advance: with 100000 bytes of printer memory,
        // 99620 remain. The cast comes before the subtraction so that a model with less than 380
        // bytes gives a negative number and not a huge unsigned one.
        pPdev->glyphs.cbGlyphMemFree = static_cast<LONG>(pPdev->limits.cbPrinterMemory) - DOWNLOAD_FONT_COST;
    }
    pPdev->glyphs.wDownloadFontId = DOWNLOAD_FONT_FIRST;
    pPdev->bDownloadReset = FALSE;
}

// Does not delete the palette or close the store file. Callers must do both first, because the
// record that holds these handles is gone afterwards.
void FreePdev(PDEV* pPdev) {
    // Copied out of the record because the later frees need the list and the record is destroyed
    // along with it.
    PALLOCLIST pList = pPdev->pAllocList;
    if (pPdev->apFontMetrics != nullptr) {
        for (ULONG i = 0; i < pPdev->cDevFonts; ++i) {
            if (pPdev->apFontMetrics[i] != nullptr) AllocListFree(pList, pPdev->apFontMetrics[i]);
        }
        AllocListFree(pList, pPdev->apFontMetrics);
        pPdev->apFontMetrics = nullptr;
    }
    if (pPdev->pTTSubst != nullptr) {
        AllocListFree(pList, pPdev->pTTSubst);
        pPdev->pTTSubst = nullptr;
    }
    if (pPdev->pModelData != nullptr) {
        // The model data was acquired without this PDEV's list, so destroying the list would not
        // release it.
        ReleaseModelData(pPdev->pModelData);
        pPdev->pModelData = nullptr;
    }
    DestroyAllocList(pList);  // the PDEV is one of its blocks
}

// Orientation is not compared in itself; DrvResetPDEV deals with a turned page separately when it
// settles the sheet shift.
BOOL IsPageSetupChanged(const PDEV* pOld, const PDEV* pNew) {
    const DRVDEVMODE& o = pOld->dm;
    const DRVDEVMODE& n = pNew->dm;
    if (o.dm.dmPrintQuality != n.dm.dmPrintQuality || o.dm.dmDefaultSource != n.dm.dmDefaultSource ||
        o.dm.dmDuplex != n.dm.dmDuplex) {
        return TRUE;
    }
    // Binding and layout margins count only for two-sided jobs. Testing the new job alone is
    // enough, since differing duplex values have already returned TRUE above.
    if (n.dm.dmDuplex != DMDUP_SIMPLEX) {
        if ((o.ext.dwFeatures & DXF_BINDING) != (n.ext.dwFeatures & DXF_BINDING)) return TRUE;
        if (memcmp(o.ext.aLayoutMargins, n.ext.aLayoutMargins, sizeof o.ext.aLayoutMargins) != 0) return TRUE;
    }
    return o.ext.wNup != n.ext.wNup || o.ext.wNupOrder != n.ext.wNupOrder ||
           lstrcmpW(pOld->prForm.szName, pNew->prForm.szName) != 0 ||
           lstrcmpW(pOld->prSheet.szName, pNew->prSheet.szName) != 0;
}

HSURF CreateBandingSurface(PDEV* pPdev, SIZEL sizl) {
    // Bytes per row of a 1-bpp bitmap, rounded up to a multiple of four: 100 dots give 131 / 8 =
    // 16 bytes, and 33 dots give 64 / 8 = 8.
    LONG lWidth = ((sizl.cx + 31) / 8) & ~3;
    HBITMAP hbm = EngCreateBitmap(sizl, lWidth, BMF_1BPP, BMF_TOPDOWN | BMF_NOZEROINIT | BMF_USERMEM, nullptr);
    if (hbm == nullptr) return nullptr;
    HSURF hsurf = reinterpret_cast<HSURF>(hbm);
    // The association uses pPdev->hdev, so DrvCompletePDEV must have run. If either step fails the
    // bitmap is deleted here, and the caller has nothing to clean up.
    if (!EngMarkBandingSurface(hsurf) || !EngAssociateSurface(hsurf, pPdev->hdev, kBandingHooks)) {
        EngDeleteSurface(hsurf);
        return nullptr;
    }
    return hsurf;
}

// ---------------------------------------------------------------------------
// DDI functions
// ---------------------------------------------------------------------------

DHPDEV APIENTRY DrvEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps,
                              ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR pwszDeviceName,
                              HANDLE hDriver) {
    // The list comes first because the PDEV is itself one of its blocks. Until the PDEV exists a
    // failure destroys the bare list; from then on FreePdev does the clean-up.
    PALLOCLIST pList = CreateAllocList();
    if (pList == nullptr) return nullptr;
    PDEV* pPdev = static_cast<PDEV*>(AllocListAlloc(pList, sizeof(PDEV)));
    if (pPdev == nullptr) {
        DestroyAllocList(pList);
        return nullptr;
    }
    pPdev->pAllocList = pList;
    pPdev->hPrinter = hDriver;

    FindRenderModule(hDriver);
    pPdev->hModule = g_hRenderModule;

    pPdev->pModelData = AcquireModelData(hDriver);
    if (pPdev->pModelData == nullptr) {
        FreePdev(pPdev);
        return nullptr;
    }
    ResetOutputBuffer(pPdev);
    pPdev->pHalftone = static_cast<PHALFTONESTATE>(AllocListAlloc(pList, sizeof(HALFTONESTATE)));
    // The model data, output buffer and halftone record are all in place before the devmode is
    // applied. Neither failure needs palette handling, as FillDevInfo has not run yet.
    if (pPdev->pHalftone == nullptr || !InitPdevFromDevmode(pPdev, pdm, pwszDeviceName)) {
        FreePdev(pPdev);
        return nullptr;
    }

    ULONG ulPatternSize = 0;
    FillGdiInfo(pPdev, cjCaps, pdevcaps, &ulPatternSize);
    // Read after the devmode was applied, because that settles whether the job is banded.
    // LoadDeviceFonts below and FreePdev both rely on this count.
    pPdev->cDevFonts = (pPdev->dwDevState & PDEVSTATE_BANDING) ? 0 : DEVICE_FONT_COUNT;
    // Clears the stored user ID and password before reading its own source, so anything placed in
    // those two fields earlier does not survive.
    ReadJobAccountingSettings(&pPdev->dm, hDriver);
    if (!FillDevInfo(pPdev, cjDevInfo, pdi, ulPatternSize) || !LoadDeviceFonts(pPdev)) {
        // FillDevInfo may have made the palette before a font failed to load, and FreePdev does
        // not delete it. The record starts zero-filled, so null here means no palette was made.
        if (pPdev->hpal != nullptr) EngDeletePalette(pPdev->hpal);
        FreePdev(pPdev);
        return nullptr;
    }

    // The driver supplies no pattern surfaces of its own: all cPat handles are returned as null.
    if (phsurfPatterns != nullptr) memset(phsurfPatterns, 0, cPat * sizeof(HSURF));
    pPdev->bStoreMode = FALSE;
    pPdev->bStoreFailed = FALSE;
    pPdev->hStoreFile = nullptr;
    pPdev->szStorePath[0] = 0;
    return reinterpret_cast<DHPDEV>(pPdev);
}

VOID APIENTRY DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
    PDEV* pPdev = reinterpret_cast<PDEV*>(dhpdev);
    if (!IsValidPdev(pPdev)) {
        FailParameter();
        return;
    }
    // DrvEnablePDEV does not keep the handle it is passed. This is where the record gets the one
    // that DrvEnableSurface needs to associate its surface.
    pPdev->hdev = hdev;
}

HSURF APIENTRY DrvEnableSurface(DHPDEV dhpdev) {
    PDEV* pPdev = reinterpret_cast<PDEV*>(dhpdev);
    if (!IsValidPdev(pPdev)) {
        FailParameter();
        return nullptr;
    }
    // Shadow bits left from an earlier surface are dropped, and the halftone fields below return
    // to their starting values, so each surface begins with no engine halftoning running and no
    // colour table seen.
    FreeShadowBits(pPdev);
    if (pPdev->pHalftone != nullptr) {
        pPdev->pHalftone->bFlags = 0;
        pPdev->pHalftone->abColorCodes[0] = 0xFF;
        pPdev->pHalftone->dwReserved = 0;
    }
    SIZEL sizl;
    SizeOfPrintableForm(pPdev, &sizl);

    HSURF hsurf = nullptr;
    if (pPdev->dwDevState & PDEVSTATE_BANDING) {
        hsurf = CreateBandingSurface(pPdev, sizl);
        if (hsurf == nullptr) {
            // Without a band bitmap the job runs on the device surface: the
            // state word follows the surface, so no call takes the job for a
            // banded one. The DEVINFO GDI already holds (no device fonts)
            // stays as it was.
            pPdev->dm.ext.dwFeatures &= ~DXF_BITMAPMODE;
            // Clearing the bit also matters to DrvResetPDEV, which leaves the banding bit of the
            // new PDEV as it finds it.
            pPdev->dwDevState &= ~PDEVSTATE_BANDING;
        }
    }
    if (hsurf == nullptr) {
        // The PDEV pointer doubles as the device surface handle. This path serves both jobs that
        // never asked for banding and those whose band bitmap could not be made.
        hsurf = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pPdev), sizl, BMF_24BPP);
        if (hsurf == nullptr) return nullptr;
        if (!EngAssociateSurface(hsurf, pPdev->hdev, kDeviceHooks)) {
            EngDeleteSurface(hsurf);
            return nullptr;
        }
    }
    pPdev->hsurf = hsurf;
    return hsurf;
}

VOID APIENTRY DrvDisableSurface(DHPDEV dhpdev) {
    PDEV* pPdev = reinterpret_cast<PDEV*>(dhpdev);
    if (!IsValidPdev(pPdev)) {
        FailParameter();
        return;
    }
    FreeShadowBits(pPdev);
    if (pPdev->hsurf != nullptr) {
        EngDeleteSurface(pPdev->hsurf);
        // Cleared so that a repeated call does not delete the same surface twice.
        pPdev->hsurf = nullptr;
    }
}

BOOL APIENTRY DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
    PDEV* pOld = reinterpret_cast<PDEV*>(dhpdevOld);
    PDEV* pNew = reinterpret_cast<PDEV*>(dhpdevNew);
    if (!IsValidPdev(pOld) || !IsValidPdev(pNew)) {
        FailParameter();
        return FALSE;
    }

    // 1. A layout the print-time escape set survives while the header is owed.
    if ((pOld->dwJobState & JOBSTATE_HEADEROWED) && (pOld->dwJobState & JOBSTATE_LAYOUTSET)) {
        CarryLayoutChoices(pOld, pNew);
        // The carried choices may conflict with the rest of the new devmode, so the constraints
        // are resolved again before the zoom, the page geometry and the printable dots are worked
        // out from it.
        ResolveDevmodeConstraints(&pNew->dm, nullptr, pNew->hPrinter, pNew->pModelData);
        SelectNupZoom(pNew);
        ComputePageGeometry(pNew);
        ComputePrintableDots(pNew);
    }

    // 2. Document name, store file (the handle moves), application DC, sources.
    memcpy(pNew->szDocName, pOld->szDocName, sizeof pNew->szDocName);
    pNew->bStoreMode = pOld->bStoreMode;
    pNew->bStoreFailed = pOld->bStoreFailed;
    pNew->hStoreFile = pOld->hStoreFile;
    memcpy(pNew->szStorePath, pOld->szStorePath, sizeof pNew->szStorePath);
    // Ownership has moved. Were the handle left here, DrvDisablePDEV of the old PDEV would close
    // it and delete the file the new one is still using.
    pOld->hStoreFile = nullptr;
    pOld->bStoreMode = FALSE;
    pOld->szStorePath[0] = 0;
    // The new PDEV keeps its own value when the old one has none.
    if (pOld->hdcApp != nullptr) pNew->hdcApp = pOld->hdcApp;
    pNew->wJobSource = pOld->wJobSource;

    // 3. A running N-up sheet goes on unless the page setup changed. The old
    // job's N-up counts as well as the new one's: a sheet of cells that the
    // new 1-up job would not end would take its page as a further cell.
    const BOOL bPastFirstPage = pOld->psCur.iPage > 1;
    // Going from 4-up to 1-up gives TRUE through the old job, and from 1-up to 4-up through the
    // new one. Only 1-up to 1-up skips the decision below.
    const BOOL bNup = pNew->dm.ext.wNup > 1 || pOld->dm.ext.wNup > 1;
    DWORD dwNewSheetBit = pOld->dwJobState & JOBSTATE_NEWSHEET;  // still owed unless decided here
    if (bNup && bPastFirstPage) {
        // The cover switch counts sides with the job's live counters, which
        // the old record holds (step 4 carries them over in any case).
        pNew->psCur = pOld->psCur;
        SwitchCoverSource(pNew);
        if (IsPageSetupChanged(pOld, pNew)) {
            pNew->dwJobState |= JOBSTATE_NEWSHEET;
        } else {
            // The sheet is still being filled, so the new PDEV adopts its cells and printable
            // size. The next page then lands in the following cell of the same grid.
            memcpy(pNew->arcCell, pOld->arcCell, sizeof pNew->arcCell);
            pNew->cxPrintDots = pOld->cxPrintDots;
            pNew->cyPrintDots = pOld->cyPrintDots;
            pNew->dwJobState &= ~JOBSTATE_NEWSHEET;
        }
        dwNewSheetBit = pNew->dwJobState & JOBSTATE_NEWSHEET;
    }

    // 4. Job and page state, and the buffered output with its fill.
    pNew->psLast = pOld->psLast;
    pNew->psCur = pOld->psCur;
    // This replaces the new PDEV's word, including the JOBSTATE_HEADEROWED bit it was created
    // with. A job whose header has gone out therefore does not send it again, and a trailer still
    // owed stays owed.
    pNew->dwJobState = (pOld->dwJobState & ~JOBSTATE_NEWSHEET) | dwNewSheetBit;
    constexpr DWORD kCarriedDevState = PDEVSTATE_SUBMODE | PDEVSTATE_COMMANDMODE | PDEVSTATE_ABORTED;
    // Only these three bits describe the running stream. Masking them out first lets a cleared bit
    // carry over as well; the rest, such as banding, belong to the new PDEV.
    pNew->dwDevState = (pNew->dwDevState & ~kCarriedDevState) | (pOld->dwDevState & kCarriedDevState);
    pNew->bPjlText = pOld->bPjlText;
    pNew->bDownloadReset = pOld->bDownloadReset;
    // The buffer's bytes move; its pointer is rebased onto the new record, so
    // the next write lands in the new buffer and not in the old one.
    const DWORD cbUsed = pOld->cbOutBufUsed <= OUTBUF_SIZE ? pOld->cbOutBufUsed : OUTBUF_SIZE;
    memcpy(pNew->abOutBuf, pOld->abOutBuf, cbUsed);
    pNew->cbOutBufSize = OUTBUF_SIZE;
    pNew->cbOutBufUsed = cbUsed;
    pNew->pOutBufPtr = pNew->abOutBuf + cbUsed;
    // Must follow the copy, since the buffered bytes now belong to the new PDEV alone.
    ResetOutputBuffer(pOld);
    pNew->wCurOrient = pOld->wCurOrient;
    pNew->wCoverOrient = pOld->wCoverOrient;

    // 5. Sheet shift and orientation.
    const POINTL ptlOldFront = SheetPosition(pOld, &pOld->prSheet, pOld->ptlSheetShift[0]);
    const POINTL ptlOldBack = SheetPosition(pOld, &pOld->prSheet, pOld->ptlSheetShift[1]);
    const POINTL ptlNewFront = SheetPosition(pNew, &pNew->prSheet, pNew->ptlShiftFront);
    const POINTL ptlNewBack = SheetPosition(pNew, &pNew->prSheet, pNew->ptlShiftBack);
    const BOOL bOldDuplex = pOld->dm.dm.dmDuplex != DMDUP_SIMPLEX;
    const BOOL bNewDuplex = pNew->dm.dm.dmDuplex != DMDUP_SIMPLEX;
    // On the first page nothing has been placed yet, so a difference is ignored and the old sheet
    // values are kept. Later, one differing side or a switch between one-sided and two-sided
    // printing is enough to take the new values.
    if (bPastFirstPage && (PositionsDiffer(ptlOldFront, ptlNewFront) || PositionsDiffer(ptlOldBack, ptlNewBack) ||
                           bOldDuplex != bNewDuplex)) {
        pNew->ptlSheetShift[0] = pNew->ptlShiftFront;
        pNew->ptlSheetShift[1] = pNew->ptlShiftBack;
        pNew->wSheetOrient = pNew->dm.dm.dmOrientation;
    } else {
        pNew->ptlSheetShift[0] = pOld->ptlSheetShift[0];
        pNew->ptlSheetShift[1] = pOld->ptlSheetShift[1];
        pNew->wSheetOrient = pOld->wSheetOrient;
        // The sheet position stays, but a 1-up page turned against the sheet needs its shift
        // expressed in the turned axes. Only ptlShiftFront and ptlShiftBack change; the sheet's
        // own shift and orientation remain.
        if (bPastFirstPage && pOld->dm.ext.wNup <= 1 && pNew->dm.dm.dmOrientation != pOld->wSheetOrient) {
            const POINTL f = pOld->ptlSheetShift[0], b = pOld->ptlSheetShift[1];
            // Since step 4 wCurOrient holds the old job's value. A shift of (3, 5) becomes (5, -3)
            // for landscape and (-5, 3) otherwise; the two turns are inverses of each other.
            if (pNew->wCurOrient == DMORIENT_LANDSCAPE) {
                pNew->ptlShiftFront = POINTL{f.y, -f.x};
                pNew->ptlShiftBack = POINTL{b.y, -b.x};
            } else {
                pNew->ptlShiftFront = POINTL{-f.y, f.x};
                pNew->ptlShiftBack = POINTL{-b.y, b.x};
            }
            const DWORD dwTurned = 1;
            // The flag lives at a byte offset inside a byte array, so it is copied in bytes and
            // not stored through a DWORD pointer that might be misaligned.
            memcpy(pNew->dm.ext.abStampRecord + STAMPREC_TURNED, &dwTurned, sizeof dwTurned);
        }
    }

    // 6. Job accounting: its bits and the four credential strings.
    pNew->dm.ext.dwOptions =
        (pNew->dm.ext.dwOptions & ~DXO_ACCOUNTSETTINGS) | (pOld->dm.ext.dwOptions & DXO_ACCOUNTSETTINGS);
    // DrvEnablePDEV read fresh values into the new PDEV. The old ones replace them, so the
    // accounting identity does not change in the middle of a job.
    memcpy(pNew->dm.ext.szSetUserId, pOld->dm.ext.szSetUserId, sizeof pNew->dm.ext.szSetUserId);
    memcpy(pNew->dm.ext.szSetPassword, pOld->dm.ext.szSetPassword, sizeof pNew->dm.ext.szSetPassword);
    memcpy(pNew->dm.ext.szPopUserId, pOld->dm.ext.szPopUserId, sizeof pNew->dm.ext.szPopUserId);
    memcpy(pNew->dm.ext.szPopPassword, pOld->dm.ext.szPopPassword, sizeof pNew->dm.ext.szPopPassword);
    return TRUE;
}

VOID APIENTRY DrvDisablePDEV(DHPDEV dhpdev) {
    PDEV* pPdev = reinterpret_cast<PDEV*>(dhpdev);
    if (!IsValidPdev(pPdev)) {
        FailParameter();
        return;
    }
    // After DrvResetPDEV the old PDEV holds null here and leaves the file alone; only the last
    // owner closes and deletes it. Closing comes first because an open handle can keep DeleteFileW
    // from succeeding.
    if (pPdev->hStoreFile != nullptr && pPdev->hStoreFile != INVALID_HANDLE_VALUE) {
        CloseHandle(pPdev->hStoreFile);
        pPdev->hStoreFile = nullptr;
        if (pPdev->szStorePath[0] != 0) DeleteFileW(pPdev->szStorePath);
    }
    if (pPdev->hpal != nullptr) {
        // Has to happen before FreePdev, which frees the record holding the handle without
        // deleting the palette.
        EngDeletePalette(pPdev->hpal);
        pPdev->hpal = nullptr;
    }
    ResetOutputBuffer(pPdev);
    FreePdev(pPdev);
}
