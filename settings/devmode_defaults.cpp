// SetDefaultDevmode: a DRVDEVMODE filled with the driver's defaults from the
// model data (names, paper, source, resolution, memory, installed options),
// with the shadow copies of the user's choices set to match.
#include "devmode.h"

#include "forms.h"
#include "language_module.h"
#include "model_data.h"
#include "system_helpers.h"

#include <cstring>

namespace {

// Micrometres to 0.1 mm, rounded up.
DWORD ToTenthsMmUp(DWORD dwMicrometres) { return dwMicrometres / 100 + (dwMicrometres % 100 != 0 ? 1 : 0); }

// Looks up each slot's key string and lets the model data fill in the slot. The record must
// already be zeroed: a slot that is skipped here keeps its zero flags and so reads as not
// installed.
void FillDefaultSlots(DRVDEVMODE* pdm, HANDLE hPrinter, const MODELDATA* pModel) {
    HMODULE hLang = LoadLanguageDll(hPrinter);
    if (hLang == nullptr) {
        return;  // without the key strings nothing counts as installed
    }
    for (DWORD i = 0; i < DRV_SLOT_COUNT; ++i) {
        WCHAR szKey[KEY_STRING_MAX + 1];
        // A result of 0 means the module has no such string; only this slot is passed over.
        if (LoadStringW(hLang, GetSlotKeyStringId(i), szKey, KEY_STRING_MAX + 1) <= 0) {
            continue;
        }
        if (IsInputDeviceSlot(i)) {
            GetInputDeviceChoice(&pdm->ext.aDevSlots[i], nullptr, szKey, pModel);
        } else {
            GetOptionDeviceChoice(&pdm->ext.aDevSlots[i], nullptr, szKey, pModel);
        }
    }
    FreeLanguageDll(hLang);
}

}  // namespace

// Brings the shadow's paper, orientation, source and duplex back in line with the standard part.
// It has to run after the last change to those fields, and after any copy over the private part,
// because the shadow lies inside ext.
void RefreshShadowPaper(DRVDEVMODE* pdm) {
    DRVSHADOW& sh = pdm->ext.aShadow;
    sh.wPaperSize = static_cast<WORD>(pdm->dm.dmPaperSize);
    sh.wPaperLength = static_cast<WORD>(pdm->dm.dmPaperLength);
    sh.wPaperWidth = static_cast<WORD>(pdm->dm.dmPaperWidth);
    CopyDevmodeText(sh.szFormName, 32, pdm->dm.dmFormName);
    sh.wOrientation = static_cast<WORD>(pdm->dm.dmOrientation);
    sh.wDefaultSource = static_cast<WORD>(pdm->dm.dmDefaultSource);
    sh.wDuplex = static_cast<WORD>(pdm->dm.dmDuplex);
    sh.wPrintQuality = 600;
}

void SetDefaultDevmode(DRVDEVMODE* pdm, HANDLE hPrinter, const MODELDATA* pModel) {
    if (pdm == nullptr) {
        return;
    }
    // Fields not assigned below rely on this zeroing, among them the output paper and the form
    // name when the model has no default form.
    std::memset(pdm, 0, sizeof(*pdm));
    DEVMODEW& dm = pdm->dm;
    DRVEXTRA& ext = pdm->ext;

    // The standard part.
    CopyDevmodeText(dm.dmDeviceName, CCHDEVICENAME, GetModelFriendlyName(pModel));
    dm.dmSpecVersion = DRV_SPEC_VERSION;
    dm.dmDriverVersion = DRV_DRIVER_VERSION;
    // These two sizes are the limits CopyDevmode works to when a record built here is its
    // destination, as in MergeDevmode's scratch copy.
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmDriverExtra = DRVEXTRA_SIZE;
    dm.dmFields = DRV_DEFAULT_FIELDS;
    dm.dmOrientation = DMORIENT_PORTRAIT;
    dm.dmScale = 100;
    dm.dmCopies = 1;
    const MODELWORD* pSlot = GetModelDefaultInputSlot(pModel);
    dm.dmDefaultSource = pSlot != nullptr ? static_cast<SHORT>(pSlot->dwValue) : 0;
    dm.dmPrintQuality = pModel != nullptr ? static_cast<SHORT>(pModel->hdr.dwDefaultResolution) : 0;
    dm.dmColor = DMCOLOR_MONOCHROME;
    dm.dmDuplex = DMDUP_VERTICAL;
    dm.dmYResolution = 0;
    dm.dmTTOption = DMTT_BITMAP;
    dm.dmCollate = DMCOLLATE_FALSE;
    dm.dmNup = 1;
    dm.dmICMMethod = 1;
    dm.dmICMIntent = 1;
    dm.dmMediaType = 1;
    dm.dmDitherType = 2;

    // The paper: the default form, at its position in the spooler's list.
    const MODELFORM* pForm = GetModelDefaultForm(pModel);
    if (pForm != nullptr) {
        // Truncated to 0.1 mm as in SetDevmodeForm: 279450 becomes 2794.
        dm.dmPaperLength = static_cast<SHORT>(pForm->dwLength / 100);
        dm.dmPaperWidth = static_cast<SHORT>(pForm->dwWidth / 100);
        CopyDevmodeText(dm.dmFormName, CCHFORMNAME, ModelString(pModel, pForm->offName));
    }
    // A4 stands when the form list can't be had or doesn't hold the default form's name.
    dm.dmPaperSize = DMPAPER_A4;
    DWORD cForms = 0;
    PFORM_INFO_1W pForms = EnumUsableForms(hPrinter, &cForms, pModel);
    if (pForms != nullptr) {
        // The name searched for is the one copied from the model's form above, so that copy has to
        // come first.
        const DWORD iForm = FindFormByName(pForms, cForms, dm.dmFormName);
        if (iForm != static_cast<DWORD>(-1)) {
            // Positions count from 1, so the first form in the list is stored as 1.
            dm.dmPaperSize = static_cast<SHORT>(iForm + 1);
        }
        GlobalFree(pForms);
    }

    // The private part.
    ext.wOverlayFlags = 4;
    ext.wReserved364 = 1;
    std::memcpy(ext.szFormTag, DRV_FORM_TAG, sizeof(DRV_FORM_TAG));
    // MergeDevmode accepts an incoming private part only if its id equals the model's, so records
    // made here must carry that id.
    ext.dwPrivateId = pModel != nullptr ? pModel->hdr.dwPrivateId : 0;
    ext.dwFeatures = DRV_DEFAULT_FEATURES;
    // Windows versions before Vista get the extra feature bit.
    if (GetNtMajorVersion() < 6) {
        ext.dwFeatures |= DXF_TTSUBST;
    }
    ext.dwOptions = DRV_DEFAULT_OPTIONS;
    ext.dwTrayCountMask = 15;
    ext.wZoom = 100;
    ext.wAutoMediaType = 1;
    ext.wNup = 1;
    ext.wFeatureValue = 3;
    if (pForm != nullptr) {
        // Margins round up where paper sizes truncate, so the stored margin is not smaller than
        // the form's: 4230 gives 43, 4200 gives 42. Top serves for entries 0 and 2, left for 1 and
        // 3.
        ext.aLayoutMargins[0] = ToTenthsMmUp(pForm->dwTop);
        ext.aLayoutMargins[1] = ToTenthsMmUp(pForm->dwLeft);
        ext.aLayoutMargins[2] = ToTenthsMmUp(pForm->dwTop);
        ext.aLayoutMargins[3] = ToTenthsMmUp(pForm->dwLeft);
    }
    ext.awReserved516[0] = 1;
    ext.awReserved516[1] = 1;
    ext.awReserved516[2] = 1;
    const MODELMEMORY* pMemory = GetModelDefaultMemory(pModel);
    ext.dwMemoryKB = pMemory != nullptr ? pMemory->dwSizeKB : 0;
    FillDefaultSlots(pdm, hPrinter, pModel);

    // Going through WORD stops sign extension: a length of 40000 is held in the SHORT as -25536
    // and comes back here as 40000, not as a huge DWORD.
    ext.dwPaperLengthCopy = static_cast<DWORD>(static_cast<WORD>(dm.dmPaperLength));
    ext.dwPaperWidthCopy = static_cast<DWORD>(static_cast<WORD>(dm.dmPaperWidth));
    ext.wReserved2060 = 130;
    ext.wReserved2062 = 100;
    ext.caColorAdjust.caSize = sizeof(COLORADJUSTMENT);
    // For GDI a gamma of 10000 means no correction.
    ext.caColorAdjust.caRedGamma = 10000;
    ext.caColorAdjust.caGreenGamma = 10000;
    ext.caColorAdjust.caBlueGamma = 10000;
    ext.caColorAdjust.caReferenceWhite = 10000;
    ext.dwDetailSheetSource = 1;
    ext.dwFrontCoverSource = SOURCE_MANUAL;
    ext.dwBackCoverSource = SOURCE_NONE;
    ext.dwCoverBodySource = 1;
    ext.dwCoverExtraSource = SOURCE_MANUAL;
    ext.dwStartSheetSource = SOURCE_MANUAL;
    ext.dwEndSheetSource = SOURCE_MANUAL;
    ext.dwOffsetPageCount = 2;
    ext.dwOffsetCopyCount = 2;
    ext.wStaplePosition = 1;
    ext.wFinishingEdge = 1;
    ext.dwFinishing = 1;
    std::memset(ext.abGroupBytes, 2, sizeof(ext.abGroupBytes));

    // The shadow copies of the choices just made.
    RefreshShadowPaper(pdm);
    DRVSHADOW& sh = ext.aShadow;
    // The rest of the shadow is taken from the finished private part. A default assigned to ext
    // further down would leave the two copies different.
    sh.wOverlayFlags = ext.wOverlayFlags;
    sh.dwFeatures = ext.dwFeatures;
    sh.dwOptions = ext.dwOptions;
    sh.wOutPaperIndex = ext.wOutPaperIndex;
    sh.wOutPaperLength = ext.wOutPaperLength;
    sh.wOutPaperWidth = ext.wOutPaperWidth;
    CopyDevmodeText(sh.szOutPaperName, 32, ext.szOutPaperName);
    sh.wZoom = ext.wZoom;
    sh.wAutoMediaType = ext.wAutoMediaType;
    sh.wOutputChoice = ext.wOutputChoice;
    sh.wNup = ext.wNup;
    sh.wNupFrame = ext.wNupFrame;
    sh.wNupOrder = ext.wNupOrder;
    sh.dwCoverBodySource = ext.dwCoverBodySource;
    sh.dwCoverSheets = ext.dwCoverSheets;
    sh.dwPaperDetail = ext.dwPaperDetail;
    // Widened through WORD for the same reason as the paper lengths.
    sh.dwDefaultSource = static_cast<DWORD>(static_cast<WORD>(dm.dmDefaultSource));
    sh.wManualMediaType = ext.wManualMediaType;
    sh.wTrayMediaType = ext.wTrayMediaType;
    sh.dwFrontCoverSource = ext.dwFrontCoverSource;
    sh.dwBackCoverSource = ext.dwBackCoverSource;
    sh.dwStartSheetSource = ext.dwStartSheetSource;
    sh.dwEndSheetSource = ext.dwEndSheetSource;
    sh.dwDetailSheetSource = ext.dwDetailSheetSource;
}
