// WriteJobHeader: the PJL text that opens every job (kept out of the store
// file of the driver-side copies), then the printer reset and the declared
// resolution, which belong to the job body.
#include "media_tables.h"
#include "pjl_header.h"

#include "pdev.h"
#include "spool_stream.h"

namespace {

const CHAR kCrLf[] = "\r\n";

BOOL IsTurnedGrid(DWORD dwNup) { return dwNup == 2 || dwNup == 6 || dwNup == 8; }

// TRUE when the model's *SupportFeature list names the feature with a value
// other than 0.
BOOL HasSupportFeature(const MODELDATA* pModel, LPCWSTR pszName) {
    const MODELWORD* pRow = FindModelWord(pModel, MT_SUPPORTFEATURE, pszName);
    return pRow != nullptr && pRow->dwValue != 0;
}

// The 180-degree turn sent in MSW097. On the envelope the printer's own turn
// runs the other way for a portrait page and for a turned N-up cell, so the
// job's setting is inverted there; the setting itself stays as it is.
BOOL GetRotationValue(const PDEV* pPdev) {
    BOOL fRotate = pPdev->bRotate180 != 0;
    if (pPdev->prSheet.dwPaperCode == PAPER_ENVELOPE_Y4) {
        const SHORT sOrient = pPdev->dm.dm.dmOrientation;
        const BOOL fTurned = IsTurnedGrid(pPdev->dm.ext.wNup);
        if ((sOrient == DMORIENT_PORTRAIT && !fTurned) || (sOrient == DMORIENT_LANDSCAPE && fTurned)) {
            fRotate = !fRotate;
        }
    }
    return fRotate;
}

// Sources whose media type is the tray's own (the others take the automatic one).
BOOL UsesTrayMediaType(SHORT sSource) {
    return sSource == 1 || sSource == 2 || sSource == 3 || sSource == 11 || sSource == 256;
}

}  // namespace

INT GetDeclaredResolution(const PDEV* pPdev) {
    const SHORT sDpi = pPdev->dm.dm.dmPrintQuality;
    if (sDpi == 300) {
        return 600;
    }
    if (sDpi == 200) {
        return 400;
    }
    return sDpi;
}

BOOL WriteJobHeader(PDEV* pPdev) {
    const DRVEXTRA& ext = pPdev->dm.ext;
    const MODELDATA* pModel = pPdev->pModelData;

    pPdev->bPjlText = TRUE;
    SpoolPrintf(pPdev, "\x1B%%-12345X");
    if (!pPdev->bSkipJobMode) {
        SpoolPrintf(pPdev, "@PJL JOB MODE=%s%s", "PRINTER", kCrLf);
    } else {
        // After PASSTHROUGH data the application's own job line stands; the
        // next header has its line again.
        pPdev->bSkipJobMode = FALSE;
    }

    WriteJobAttributes(pPdev);

    if (ext.wOverlayFlags & OVERLAY_ON) {
        SpoolPrintf(pPdev, "@PJL SET LPARM:QRIX MSW047=%s%s", (ext.wOverlayFlags & OVERLAY_SWITCH) ? "ON" : "OFF",
                    kCrLf);
    }
    const BOOL fCompatOff = (ext.dwOptions & DXO_COMPATMARGIN) && pPdev->prSheet.dwPaperCode != PAPER_OTHER;
    SpoolPrintf(pPdev, "@PJL SET LPARM:QRIX MSW068=%s%s", fCompatOff ? "OFF" : "ON", kCrLf);
    SpoolPrintf(pPdev, "@PJL SET LPARM:QRIX MSW097=%s%s", GetRotationValue(pPdev) ? "ON" : "OFF", kCrLf);
    SpoolPrintf(pPdev, "@PJL SET LPARM:QRIX MSW044=%s%s", "OFF", kCrLf);
    if (HasSupportFeature(pModel, u"SET")) {
        SpoolPrintf(pPdev, "@PJL SET RET=%s%s", (ext.dwFeatures & 0x10000) ? "ON" : "OFF", kCrLf);
    }
    const DWORD dwSourceMedia =
        UsesTrayMediaType(pPdev->dm.dm.dmDefaultSource) ? ext.wTrayMediaType : ext.wAutoMediaType;
    SpoolPrintf(pPdev, "@PJL SET JOBATTR=\"@APSP=%s\"%s", GetApspMediaName(dwSourceMedia), kCrLf);
    SpoolPrintf(pPdev, "@PJL SET JOBATTR=\"@MSIP=%s\"%s", GetMsipMediaName(ext.wManualMediaType), kCrLf);
    if (HasSupportFeature(pModel, u"TONERSAVE")) {
        SpoolPrintf(pPdev, "@PJL SET ECONOMODE=%s%s", (ext.dwFeatures & DXF_TONERSAVE) ? "ON" : "OFF", kCrLf);
    }
    static const LPCSTR kOutBins[] = {"MAINTRAY", "SIDETRAY", "MAINTRAY2"};
    if (ext.wOutputChoice <= 2) {
        SpoolPrintf(pPdev, "@PJL SET OUTBIN=%s%s", kOutBins[ext.wOutputChoice], kCrLf);
    }
    SpoolPrintf(pPdev, "@PJL ENTER LANGUAGE=QRIX%s", kCrLf);
    pPdev->bPjlText = FALSE;

    // From here on the bytes are the job body (and go into the store file).
    SpoolPrintf(pPdev, "\x1B"
                       "c1");
    SpoolPrintf(pPdev, "\x1C&%d.", GetDeclaredResolution(pPdev));
    SpoolPrintf(pPdev, "\x1C"
                       "d240.");
    return TRUE;
}
