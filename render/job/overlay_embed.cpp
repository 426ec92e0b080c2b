// The form overlay in the rendering module: the overlay file's path and head,
// the settings the head lays into the job's devmode when the PDEV is built,
// and the overlay start of each page setup, which embeds the file's body into
// the stream and restores the print environment the head records.
#include "media_tables.h"
#include "overlay_embed.h"
#include "page_setup.h"
#include "paper_table.h"

#include <cstring>

#include "job_settings.h"
#include "form_overlay.h"
#include "pdev.h"
#include "pjl_header.h"
#include "spool_stream.h"
#include "system_helpers.h"

namespace {

DWORD ReadLe32(const BYTE* pb) {
    return static_cast<DWORD>(pb[0]) | (static_cast<DWORD>(pb[1]) << 8) | (static_cast<DWORD>(pb[2]) << 16) |
           (static_cast<DWORD>(pb[3]) << 24);
}

INT BoundedLength(const CHAR* psz, DWORD cb) {
    DWORD i = 0;
    while (i < cb && psz[i] != '\0') {
        ++i;
    }
    return static_cast<INT>(i);
}

// The overlay file mapped read-only; none when it cannot be mapped.
struct OVERLAYVIEW {
    LPVOID pView;
    DWORD cbFile;
};

BOOL MapOverlayFile(LPCSTR pszPath, OVERLAYVIEW* pView) {
    pView->pView = nullptr;
    pView->cbFile = 0;
    WCHAR szPath[MAX_PATH];
    if (pszPath == nullptr || pszPath[0] == '\0' ||
        MultiByteToWideChar(CP_ACP, 0, pszPath, -1, szPath, MAX_PATH) <= 0) {
        return FALSE;
    }
    szPath[MAX_PATH - 1] = 0;
    return MapFileReadOnly(szPath, &pView->pView, nullptr, &pView->cbFile);
}

// Copies the file's 256-byte head; FALSE when the file cannot be mapped or is
// shorter than a head.
BOOL CopyOverlayHeader(LPCSTR pszPath, BYTE* pbHeader) {
    OVERLAYVIEW view;
    if (!MapOverlayFile(pszPath, &view)) {
        return FALSE;
    }
    const BOOL fOk = view.cbFile >= OVERLAY_HEADER_BYTES;
    if (fOk) {
        std::memcpy(pbHeader, view.pView, OVERLAY_HEADER_BYTES);
    }
    UnmapViewOfFile(view.pView);
    return fOk;
}

BOOL SlotFlag(const DRVDEVMODE* pdm, DWORD iSlot, WORD wFlag) {
    return (pdm->ext.aDevSlots[iSlot].wFlags & wFlag) != 0;
}

// The tray the head's tray bits ask for.
DWORD GetOverlayTray(DWORD dwBits, BOOL fMpCompatible, const DRVDEVMODE* pdm) {
    switch (dwBits) {
    case 0x1: return TRAY_FEEDER1;
    case 0x100: return TRAY_FEEDER2;
    case 0x10000: return TRAY_FEEDER3;
    case 0x10: return TRAY_FEEDER4;
    case 0x1000: return TRAY_FEEDER5;
    case 0x100000: return TRAY_AUTO;
    case 0x1000000:
        if (fMpCompatible) {
            return TRAY_MP;
        }
        return SlotFlag(pdm, SLOT_MANUAL, DEVSLOT_INSTALLED) ? TRAY_MANUAL : TRAY_MP;
    case 0x10000000: return fMpCompatible ? TRAY_MANUAL : TRAY_AUTO;
    default: return TRAY_AUTO;
    }
}

// The slot whose presence a tray needs; -1 for a tray that is not tested. In
// MP-compatible mode the trays are numbered one further along the slots.
INT GetTraySlot(DWORD dwTray, BOOL fMpCompatible) {
    if (fMpCompatible) {
        switch (dwTray) {
        case TRAY_MP: return SLOT_FEEDER1;
        case TRAY_FEEDER1: return SLOT_FEEDER2;
        case TRAY_FEEDER2: return SLOT_FEEDER3;
        case TRAY_FEEDER3: return SLOT_FEEDER4;
        case TRAY_FEEDER5: return SLOT_FEEDER5;
        default: return -1;
        }
    }
    if (dwTray >= TRAY_FEEDER1 && dwTray <= TRAY_FEEDER5) {
        return static_cast<INT>(SLOT_FEEDER1 + (dwTray - TRAY_FEEDER1));
    }
    return -1;
}

// dmDefaultSource of a tray: the first *InputSlot row naming it, else the
// *DefaultInputSlot value.
void SetSourceOfTray(DRVDEVMODE* pdm, const MODELDATA* pModel, DWORD dwTray) {
    const DWORD cSlots = ModelTableCount(pModel, MT_INPUTSLOT);
    for (DWORD i = 0; i < cSlots; ++i) {
        const MODELWORD* pRow = GetModelWord(pModel, MT_INPUTSLOT, i);
        if (pRow != nullptr && GetTrayOfName(ModelString(pModel, pRow->offName)) == dwTray) {
            pdm->dm.dmDefaultSource = static_cast<SHORT>(pRow->dwValue);
            return;
        }
    }
    const MODELWORD* pDefault = GetModelDefaultInputSlot(pModel);
    if (pDefault != nullptr) {
        pdm->dm.dmDefaultSource = static_cast<SHORT>(pDefault->dwValue);
    }
}

// The print environment the head records, sent after the overlay body.
void WriteOverlayEnvironment(PDEV* pPdev, const BYTE* pbHeader) {
    const CHAR* pch = reinterpret_cast<const CHAR*>(pbHeader);
    WriteSpoolData(pPdev, "\x1CU", 2);
    if (pbHeader[OVH_LINESPACING] != ' ') {
        WriteSpoolData(pPdev, "\x1BL", 2);
        WriteSpoolData(pPdev, pch + OVH_LINESPACING, 3);
    }
    if (pbHeader[OVH_SLASHVALUE] != ' ') {
        WriteSpoolData(pPdev, "\x1B/", 2);
        WriteSpoolData(pPdev, pch + OVH_SLASHVALUE, 3);
    }
    WriteSpoolData(pPdev, "\x1BT", 2);
    WriteSpoolData(pPdev, pch + OVH_TVALUE, 2);
    switch (pbHeader[OVH_PRINTMODE]) {
    case 'E':
        WriteSpoolData(pPdev,
                       "\x1B"
                       "E",
                       2);
        break;
    case 'Q': WriteSpoolData(pPdev, "\x1BQ", 2); break;
    default: WriteSpoolData(pPdev, "\x1BH", 2); break;
    }
    switch (pbHeader[OVH_SBFONT]) {
    case '1':
        SpoolPrintf(pPdev, "\x1C"
                           "06F1-001");
        break;
    case '2':
        SpoolPrintf(pPdev, "\x1C"
                           "06F1-002");
        break;
    case '3':
        SpoolPrintf(pPdev, "\x1C"
                           "06F1-003");
        break;
    default:
        SpoolPrintf(pPdev, "\x1C"
                           "06F1-000");
        break;
    }
    SpoolPrintf(pPdev, "\x1C"
                       "07S2-");
    WriteSpoolData(pPdev, pch + OVH_S2VALUE, 4);
    SpoolPrintf(pPdev, "\x1Cp2,");
    WriteSpoolData(pPdev, pch + OVH_P2VALUE, 3);
    if (pbHeader[OVH_P2SUFFIX] == '0' || pbHeader[OVH_P2SUFFIX] == '5') {
        WriteSpoolData(pPdev, pch + OVH_P2SUFFIX, 1);
    }
    SpoolPrintf(pPdev, ".");
    if (pbHeader[OVH_DBFONT] == '0') {
        SpoolPrintf(pPdev, "\x1C"
                           "06F2-000");
    } else if (pbHeader[OVH_DBFONT] == '2') {
        SpoolPrintf(pPdev, "\x1C"
                           "06F2-200");
    }
    SpoolPrintf(pPdev, "\x1C"
                       "c,,0");
    static const BYTE kEntryBits[] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02};
    for (DWORD i = 0; i < sizeof(kEntryBits); ++i) {
        if (pbHeader[OVH_CENTRIES] & kEntryBits[i]) {
            SpoolPrintf(pPdev, ",%u", i + 1);
        }
    }
    SpoolPrintf(pPdev, ".");
}

}  // namespace

DWORD MapOverlayPaperCode(DWORD dwFormBits, DWORD dwOutputBits) {
    if (dwFormBits == dwOutputBits) {
        switch (dwFormBits) {
        case 1: return 106;
        case 2: return 105;
        case 256: return 102;
        case 512: return 101;
        case 1024: return 100;
        case 4096: return 104;
        case 8192: return 103;
        default: return 101;
        }
    }
    struct PAIR {
        DWORD dwForm, dwOutput, dwCode;
    };
    static const PAIR kPairs[] = {
        {1024, 512, 109},  {1024, 8192, 110},       {512, 1024, 111}, {512, 0x80000200, 112}, {512, 8192, 113},
        {512, 4096, 114},  {8192, 1024, 115},       {8192, 512, 116}, {8192, 4096, 117},      {4096, 512, 118},
        {4096, 8192, 119}, {4096, 0x80001000, 120}, {32, 512, 121},   {32, 8192, 122},
    };
    for (const PAIR& pair : kPairs) {
        if (pair.dwForm == dwFormBits && pair.dwOutput == dwOutputBits) {
            return pair.dwCode;
        }
    }
    return 101;
}

DWORD BuildOverlayFilePath(DRVDEVMODE* pdm, LPSTR pszPath) {
    std::memset(pszPath, 0, OVERLAY_PATH_BYTES);
    DRVEXTRA& ext = pdm->ext;
    const BOOL fOn = (ext.wOverlayFlags & OVERLAY_ON) != 0;
    if (BoundedLength(ext.szOverlayFolder, sizeof(ext.szOverlayFolder)) == 0) {
        if (fOn) {
            ext.dwOverlayStatus |= OVERLAYSTATUS_NOFOLDER;
        }
        return OVERLAYSTATUS_NOFOLDER;
    }
    if (BoundedLength(ext.szOverlayName, sizeof(ext.szOverlayName)) == 0) {
        if (fOn) {
            ext.dwOverlayStatus |= OVERLAYSTATUS_NONAME;
        }
        return OVERLAYSTATUS_NONAME;
    }
    // Folder and name come from the application's devmode: the path is built
    // within the buffer, and refused when it does not fit or a field runs
    // past its extent, the name holds a separator or the folder is a device path.
    if (!BuildFormOverlayPath(pszPath, OVERLAY_PATH_BYTES, pdm)) {
        std::memset(pszPath, 0, OVERLAY_PATH_BYTES);
        if (fOn) {
            ext.dwOverlayStatus |= OVERLAYSTATUS_UNREADABLE;
        }
        return OVERLAYSTATUS_UNREADABLE;
    }
    return 0;
}

BOOL IsOverlayHeaderValid(const BYTE* pbHeader) {
    return pbHeader != nullptr && pbHeader[0] == 'Z' && pbHeader[1] == 'E' && pbHeader[2] == 'V' &&
           ReadLe32(pbHeader + OVH_LANGUAGE) == OVERLAYLANG_QRIXLEVEL2;
}

BOOL ReadOverlayHeader(PDEV* pPdev, LPCSTR pszPath, DRVDEVMODE* pdm) {
    (void)pPdev;
    BYTE abHeader[OVERLAY_HEADER_BYTES];
    if (!CopyOverlayHeader(pszPath, abHeader)) {
        pdm->ext.dwOverlayStatus |= OVERLAYSTATUS_UNREADABLE;
        return FALSE;
    }
    if (!IsOverlayHeaderValid(abHeader)) {
        pdm->ext.dwOverlayStatus |= OVERLAYSTATUS_BADTAG;
        return FALSE;
    }
    return TRUE;
}

void ApplyOverlayFileSettings(PDEV* pPdev, HANDLE hPrinter, DRVDEVMODE* pdm, MODELDATA* pModel) {
    DRVEXTRA& ext = pdm->ext;
    ext.dwOverlayStatus = OVERLAYSTATUS_OK;
    if (!(ext.wOverlayFlags & OVERLAY_ON)) {
        return;
    }
    CHAR szPath[OVERLAY_PATH_BYTES];
    BuildOverlayFilePath(pdm, szPath);
    if (!ReadOverlayHeader(pPdev, szPath, pdm)) {
        ext.wOverlayFlags &= static_cast<WORD>(~OVERLAY_ON);
        return;
    }
    BYTE abHeader[OVERLAY_HEADER_BYTES];
    if (!CopyOverlayHeader(szPath, abHeader)) {
        ext.dwOverlayStatus |= OVERLAYSTATUS_UNREADABLE;
        return;
    }

    const DWORD dwCode = MapOverlayPaperCode(ReadLe32(abHeader + OVH_PAPERBITS), ReadLe32(abHeader + OVH_OUTPAPERBITS));
    WCHAR szForm[32];
    if (GetPaperCodeName(pPdev, dwCode, szForm) && szForm[0] != 0) {
        CopyDevmodeText(pdm->dm.dmFormName, CCHFORMNAME, szForm);
    }

    const BOOL fMpCompatible = (GetMpFlags(hPrinter, pdm) & MPFLAG_COMPATIBLE) != 0;
    DWORD dwTray = GetOverlayTray(ReadLe32(abHeader + OVH_TRAYBITS), fMpCompatible, pdm);
    // Postcards, envelopes and custom papers come from the automatic tray
    // unless a hand-fed inlet was chosen.
    if ((dwCode == 106 || dwCode == 107 || dwCode == PAPER_ENVELOPE_Y4 || dwCode == PAPER_OTHER) &&
        dwTray != TRAY_MANUAL && dwTray != TRAY_MP) {
        dwTray = TRAY_AUTO;
    }
    if (dwTray == TRAY_MANUAL && !SlotFlag(pdm, SLOT_MANUAL, DEVSLOT_PRESENT)) {
        dwTray = TRAY_AUTO;
    }
    const INT iSlot = GetTraySlot(dwTray, fMpCompatible);
    if (iSlot >= 0 && !SlotFlag(pdm, static_cast<DWORD>(iSlot), DEVSLOT_PRESENT)) {
        dwTray = TRAY_AUTO;
    }
    SetSourceOfTray(pdm, pModel, dwTray);

    if (abHeader[OVH_MARGINFLAGS] & OVERLAYMARGIN_STANDARD) {
        ext.dwOptions &= ~static_cast<DWORD>(DXO_COMPATMARGIN);
    } else {
        ext.dwOptions |= DXO_COMPATMARGIN;
    }
    if (ext.wOverlayFlags & OVERLAY_ORIENTFROMFILE) {
        const BYTE b = abHeader[OVH_ORIENTATION];
        pdm->dm.dmOrientation = (b == OVERLAYORIENT_LANDSCAPE || b == (OVERLAYORIENT_LANDSCAPE | 0x20))
                                    ? DMORIENT_LANDSCAPE
                                    : DMORIENT_PORTRAIT;
    }
}

BOOL EmbedFormOverlay(PDEV* pPdev) {
    CHAR szPath[OVERLAY_PATH_BYTES];
    BuildOverlayFilePath(&pPdev->dm, szPath);
    if (pPdev->dm.ext.dwOverlayStatus != 0) {
        return FALSE;
    }
    SpoolPrintf(pPdev, "\x1C<1/240,i.");
    SpoolPrintf(pPdev, "\x1BL000");
    SpoolPrintf(pPdev, "\x1Cu1,1.");

    // The body goes in whole from the file; its bounds come from the file's
    // own head and must lie behind the head and inside the file.
    BOOL fEmbedded = FALSE;
    BYTE abHeader[OVERLAY_HEADER_BYTES];
    OVERLAYVIEW view;
    if (MapOverlayFile(szPath, &view)) {
        const BYTE* pbFile = static_cast<const BYTE*>(view.pView);
        if (view.cbFile >= OVERLAY_HEADER_BYTES) {
            std::memcpy(abHeader, pbFile, OVERLAY_HEADER_BYTES);
            const DWORD dwStart = ReadLe32(abHeader + OVH_BODYSTART);
            const DWORD dwEnd = ReadLe32(abHeader + OVH_BODYEND);
            if (IsOverlayHeaderValid(abHeader) && dwStart >= OVERLAY_HEADER_BYTES && dwStart <= dwEnd &&
                dwEnd <= view.cbFile) {
                WriteSpoolData(pPdev, pbFile + dwStart, dwEnd - dwStart);
                fEmbedded = TRUE;
            }
        }
        UnmapViewOfFile(view.pView);
    }
    if (fEmbedded) {
        WriteOverlayEnvironment(pPdev, abHeader);
    } else {
        // Without a sound body the printer is told so; no environment of an
        // unread head is sent, only the end of the definition.
        SpoolPrintf(pPdev, "NOT Create");
        SpoolPrintf(pPdev, "\x1CU");
    }
    SpoolPrintf(pPdev, "\x1Cu2,1,S.");
    return TRUE;
}
