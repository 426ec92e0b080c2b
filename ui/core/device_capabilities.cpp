// DrvDeviceCapabilities: what the device can do, answered from the settled
// devmode of the caller's devmode, the model data, the spooler's forms and
// the language module's names. -1 for a capability it does not answer.
#include <winddiui.h>

#include <cstring>

#include "forms.h"
#include "language_module.h"
#include "model_data.h"
#include "query_devmode.h"
#include "spooler_queries.h"

namespace {

// Answers one capability query per call: the exported entry gets the model data, the language
// module and a settled devmode, and a switch picks the answer from them. List answers follow the
// Windows two-call convention, where a null output only counts and a second call fills a buffer
// sized from that count. The buffer's size is not passed in, so counting and filling must apply
// the same filters in the same order. The entry releases what it acquired whether or not there was
// an answer.
constexpr DWORD kCapError = static_cast<DWORD>(-1);
// The name widths are fixed by the Windows interface: callers step through the buffer in entries
// of this many units, whatever the length of a name.
constexpr DWORD kPaperNameUnits = 64;
constexpr DWORD kBinNameUnits = 24;
constexpr DWORD kPersonalityUnits = 32;
constexpr UINT kPersonalityString = 99;
constexpr DWORD kCopiesMax = 999;
// The degrees by which portrait is turned to give landscape.
constexpr DWORD kOrientationAngle = 90;

// The source rows of DC_BINS and DC_BINNAMES: a key string of the language
// module and when the row is offered.
enum BINRULE {
    BIN_ALWAYS,
    BIN_FEEDER,     // the feeder slot, or the next one when the numbering is shifted
    BIN_UNSHIFTED,  // the feeder slot, only while the numbering is not shifted
    BIN_SLOT,       // the slot is ready
    BIN_SHIFTED,    // only while the numbering is shifted
    BIN_GROUPA,
    BIN_GROUPB,
};
// iSlot is read only by the rules that test a slot; the 0 in the other rows has no meaning.
struct BINKEY {
    UINT idKey;
    BINRULE rule;
    DWORD iSlot;
};
// Rows are matched by key string, so their order does not affect the order of the answer.
const BINKEY kBinKeys[] = {
    {IDS_KEY_AUTO, BIN_ALWAYS, 0},
    {IDS_KEY_FEEDER1, BIN_FEEDER, SLOT_FEEDER1},
    {IDS_KEY_FEEDER2, BIN_FEEDER, SLOT_FEEDER2},
    {IDS_KEY_FEEDER3, BIN_FEEDER, SLOT_FEEDER3},
    {IDS_KEY_FEEDER4, BIN_UNSHIFTED, SLOT_FEEDER4},
    {IDS_KEY_FEEDER5, BIN_SLOT, SLOT_FEEDER5},
    {IDS_KEY_MSF, BIN_SLOT, SLOT_MSF},
    {IDS_KEY_MANUAL, BIN_SLOT, SLOT_MANUAL},
    {IDS_KEY_ENV, BIN_SLOT, SLOT_ENV},
    {IDS_KEY_MP, BIN_SHIFTED, 0},
    {IDS_KEY_GROUPA, BIN_GROUPA, 0},
    {IDS_KEY_GROUPB, BIN_GROUPB, 0},
};
// A source's display name is its key string's id plus 100.
constexpr UINT kBinNameOffset = 100;

BOOL IsSlotReady(const DRVDEVMODE* pdm, DWORD iSlot) {
    // Both flags are required; a slot with just one of them is not offered.
    const WORD wReady = DEVSLOT_PRESENT | DEVSLOT_INSTALLED;
    // The index is checked before the array is read.
    return iSlot < DRV_SLOT_COUNT && (pdm->ext.aDevSlots[iSlot].wFlags & wReady) == wReady;
}

BOOL IsBinOffered(const BINKEY& key, const DRVDEVMODE* pdm, const DEVICEINFO* pInfo) {
    const BOOL bShifted = (pInfo->wTrayNumbering & TRAYNUM_SHIFTED) != 0;
    switch (key.rule) {
    case BIN_ALWAYS: return TRUE;
    // With shifted numbering the row of SLOT_FEEDER1 tests SLOT_FEEDER1 + 1, so the feeder slots
    // must have consecutive numbers.
    case BIN_FEEDER: return IsSlotReady(pdm, bShifted ? key.iSlot + 1 : key.iSlot);
    case BIN_UNSHIFTED: return !bShifted && IsSlotReady(pdm, key.iSlot);
    case BIN_SLOT: return IsSlotReady(pdm, key.iSlot);
    case BIN_SHIFTED: return bShifted;
    // Exactly 1 is required; another nonzero value does not offer the group.
    case BIN_GROUPA: return pdm->ext.bGroupA == 1;
    case BIN_GROUPB: return pdm->ext.bGroupB == 1;
    }
    return FALSE;
}

// DC_BINS (words) and DC_BINNAMES (24-unit names): the offered input slots.
DWORD AnswerBins(WORD iDevCap, PVOID pvOutput, const DRVDEVMODE* pdm, const DEVICEINFO* pInfo, const MODELDATA* pModel,
                 HMODULE hLanguage) {
    // The key strings are loaded once, before the loop over the model's rows. One that fails to
    // load stays empty and is passed over below.
    WCHAR aszKeys[sizeof kBinKeys / sizeof kBinKeys[0]][KEY_STRING_MAX + 1] = {};
    for (size_t k = 0; k < sizeof kBinKeys / sizeof kBinKeys[0]; ++k) {
        LoadStringW(hLanguage, kBinKeys[k].idKey, aszKeys[k], KEY_STRING_MAX + 1);
    }
    DWORD cOffered = 0;
    // The model's table sets the order, and rows whose name matches no key string are left out.
    const DWORD cRows = ModelTableCount(pModel, MT_INPUTSLOT);
    for (DWORD i = 0; i < cRows; ++i) {
        const MODELWORD* pRow = GetModelWord(pModel, MT_INPUTSLOT, i);
        if (pRow == nullptr) continue;
        LPCWSTR pszName = ModelString(pModel, pRow->offName);
        for (size_t k = 0; k < sizeof kBinKeys / sizeof kBinKeys[0]; ++k) {
            if (aszKeys[k][0] == 0 || lstrcmpW(pszName, aszKeys[k]) != 0) continue;
            if (IsBinOffered(kBinKeys[k], pdm, pInfo)) {
                if (pvOutput != nullptr && iDevCap == DC_BINS) {
                    static_cast<WORD*>(pvOutput)[cOffered] = LOWORD(pRow->dwValue);
                } else if (pvOutput != nullptr) {
                    // cOffered is both the count so far and the index of the next entry, so
                    // skipped rows leave no gaps in the output.
                    WCHAR* pszOut = static_cast<WCHAR*>(pvOutput) + static_cast<size_t>(cOffered) * kBinNameUnits;
                    memset(pszOut, 0, kBinNameUnits * sizeof(WCHAR));
                    LoadStringW(hLanguage, kBinKeys[k].idKey + kBinNameOffset, pszOut, kBinNameUnits);
                }
                ++cOffered;
            }
            // A name belongs to one key, so the search ends here even when the source was not
            // offered.
            break;
        }
    }
    return cOffered;
}

// DC_PAPERS (positions), DC_PAPERSIZE (0.1 mm) and DC_PAPERNAMES over the
// forms the printers can take; blanked entries are skipped.
DWORD AnswerPapers(WORD iDevCap, PVOID pvOutput, HANDLE hPrinter, const MODELDATA* pModel) {
    DWORD cForms = 0;
    PFORM_INFO_1W pForms = EnumUsableForms(hPrinter, &cForms, pModel);
    // Having no form list is an error here, unlike a list in which no form counts.
    if (pForms == nullptr) return kCapError;
    DWORD cPapers = 0;
    for (DWORD i = 0; i < cForms; ++i) {
        if (IsBlankedForm(&pForms[i])) continue;
        if (pvOutput != nullptr) {
            if (iDevCap == DC_PAPERS) {
                // The number is the position in the full list, blanked entries included: if the
                // second of three is blanked, the output is 1, 3. Tray papers are looked up by the
                // same positions.
                static_cast<WORD*>(pvOutput)[cPapers] = static_cast<WORD>(i + 1);
            } else if (iDevCap == DC_PAPERSIZE) {
                POINT* pSize = static_cast<POINT*>(pvOutput) + cPapers;
                // Forms are measured in thousandths of a millimetre, so 210000 becomes 2100
                // tenths.
                pSize->x = pForms[i].Size.cx / 100;
                pSize->y = pForms[i].Size.cy / 100;
            } else {
                WCHAR* pszOut = static_cast<WCHAR*>(pvOutput) + static_cast<size_t>(cPapers) * kPaperNameUnits;
                memset(pszOut, 0, kPaperNameUnits * sizeof(WCHAR));
                // The copy cuts a long name to 63 units and a terminator.
                lstrcpynW(pszOut, pForms[i].pName, kPaperNameUnits);
            }
        }
        ++cPapers;
    }
    GlobalFree(pForms);
    return cPapers;
}

// DC_MEDIAREADY: the forms the trays hold, each once, known only when the
// device information came from the device. Trays of the MSF and bypass kinds
// do not count.
constexpr WORD kKindMsf = 1001;
DWORD AnswerMediaReady(PVOID pvOutput, const DEVICEINFO* pInfo, HANDLE hPrinter, const MODELDATA* pModel) {
    // Without data from the device the answer is an empty list, not an error.
    if (!(pInfo->dwFlags & DEVINFO_DEVICEDATA)) return 0;
    DWORD cForms = 0;
    PFORM_INFO_1W pForms = EnumUsableForms(hPrinter, &cForms, pModel);
    if (pForms == nullptr) return 0;
    // One place per possible tray, so the list of papers already counted cannot overflow.
    WORD awCounted[DEVINFO_TRAY_MAX] = {};
    DWORD cCounted = 0;
    const DWORD cTrays = pInfo->cTrays < DEVINFO_TRAY_MAX ? pInfo->cTrays : DEVINFO_TRAY_MAX;
    for (DWORD i = 0; i < cTrays; ++i) {
        const TRAYINFO& tray = pInfo->aTrays[i];
        // wPaper is a position starting at 1; the range test also protects the pForms lookups
        // below. Trays that are empty or of unknown level are not ready.
        if (tray.wPaper < 1 || tray.wPaper > cForms || tray.wKind == kKindMsf || tray.wKind == TRAYKIND_BYPASS ||
            tray.bLevel == TRAYLEVEL_EMPTY || tray.bLevel == TRAYLEVEL_UNKNOWN) {
            continue;
        }
        BOOL bSeen = FALSE;
        // Two trays with the same paper number give one entry.
        for (DWORD k = 0; k < cCounted; ++k) bSeen = bSeen || awCounted[k] == tray.wPaper;
        if (bSeen) continue;
        if (pvOutput != nullptr) {
            WCHAR* pszOut = static_cast<WCHAR*>(pvOutput) + static_cast<size_t>(cCounted) * kPaperNameUnits;
            memset(pszOut, 0, kPaperNameUnits * sizeof(WCHAR));
            // A form without a name leaves a blank entry that still counts, which keeps the count
            // the same with and without a buffer.
            if (pForms[tray.wPaper - 1].pName != nullptr) {
                lstrcpynW(pszOut, pForms[tray.wPaper - 1].pName, kPaperNameUnits);
            }
        }
        // Recorded in the counting call too, or duplicates would make its count larger than the
        // filled list.
        awCounted[cCounted++] = tray.wPaper;
    }
    GlobalFree(pForms);
    return cCounted;
}

DWORD AnswerResolutions(PVOID pvOutput, const MODELDATA* pModel) {
    const DWORD cRows = ModelTableCount(pModel, MT_RESOLUTION);
    if (pvOutput != nullptr) {
        LONG* pl = static_cast<LONG*>(pvOutput);
        for (DWORD i = 0; i < cRows; ++i) {
            const MODELRESOLUTION* pRow = GetModelResolution(pModel, i);
            // A row that cannot be read is written as 0, because the returned count includes it.
            const LONG lDpi = pRow != nullptr ? static_cast<LONG>(pRow->dwDpi) : 0;
            // Each row fills a pair, horizontal then vertical: row 3 goes to places 6 and 7. The
            // model has one value for both.
            pl[2 * i] = lDpi;
            pl[2 * i + 1] = lDpi;
        }
    }
    return cRows;
}

}  // namespace

// Reads pdm, pInfo and pModel without checking them, so the caller must have built all three; only
// pvOutput may be null.
DWORD AnswerDeviceCapability(HANDLE hPrinter, WORD iDevCap, PVOID pvOutput, const DRVDEVMODE* pdm,
                             const DEVICEINFO* pInfo, const MODELDATA* pModel, HMODULE hLanguage) {
    switch (iDevCap) {
    case DC_FIELDS: return pdm->dm.dmFields;
    case DC_PAPERS:
    case DC_PAPERSIZE:
    case DC_PAPERNAMES: return AnswerPapers(iDevCap, pvOutput, hPrinter, pModel);
    case DC_BINS:
    case DC_BINNAMES: return AnswerBins(iDevCap, pvOutput, pdm, pInfo, pModel, hLanguage);
    case DC_DUPLEX: return IsSlotReady(pdm, SLOT_DUPLEX) ? 1 : 0;
    case DC_SIZE: return pdm->dm.dmSize;
    case DC_EXTRA: return pdm->dm.dmDriverExtra;
    case DC_VERSION: return pdm->dm.dmSpecVersion;
    case DC_DRIVER: return pdm->dm.dmDriverVersion;
    case DC_ENUMRESOLUTIONS: return AnswerResolutions(pvOutput, pModel);
    // The value 1 is DCTT_BITMAP: TrueType fonts can be printed as graphics.
    case DC_TRUETYPE: return 1;
    case DC_ORIENTATION: return kOrientationAngle;
    case DC_COPIES: return kCopiesMax;
    case DC_PERSONALITY:
        if (pvOutput != nullptr) {
            WCHAR* pszOut = static_cast<WCHAR*>(pvOutput);
            memset(pszOut, 0, kPersonalityUnits * sizeof(WCHAR));
            LoadStringW(hLanguage, kPersonalityString, pszOut, kPersonalityUnits);
        }
        // There is one personality, and the count is the same with or without a buffer.
        return 1;
    case DC_PRINTRATE:
    // Both rates come from one model value in pages per minute, which must agree with the unit
    // answered below.
    case DC_PRINTRATEPPM: return pModel->hdr.dwPPM;
    case DC_PRINTRATEUNIT: return PRINTRATEUNIT_PPM;
    case DC_PRINTERMEM: return pdm->ext.dwMemoryKB;
    case DC_MEDIAREADY: return AnswerMediaReady(pvOutput, pInfo, hPrinter, pModel);
    // Either finisher slot being ready is enough.
    case DC_STAPLE: return IsSlotReady(pdm, SLOT_FIN1) || IsSlotReady(pdm, SLOT_FIN2) ? 1 : 0;
    default: return kCapError;
    }
}

QUILL_EXPORT DWORD WINAPI DrvDeviceCapabilities(HANDLE hPrinter, PWSTR pDeviceName, WORD iDevCap, PVOID pvOutput,
                                                PDEVMODEW pDevMode) {
    (void)pDeviceName;
    MODELDATA* pModel = AcquireModelData(hPrinter);
    if (pModel == nullptr) return kCapError;
    // Stays the answer if the language module or the devmode's memory cannot be had.
    DWORD dwAnswer = kCapError;
    HMODULE hLanguage = LoadLanguageDll(hPrinter);
    // GPTR gives zeroed memory, so the devmode starts out cleared.
    auto* pdm = static_cast<DRVDEVMODE*>(GlobalAlloc(GPTR, sizeof(DRVDEVMODE)));
    if (hLanguage != nullptr && pdm != nullptr) {
        DEVICEINFO info;
        BuildQueryDevmode(pdm, &info, pDevMode, hPrinter, pModel);
        dwAnswer = AnswerDeviceCapability(hPrinter, iDevCap, pvOutput, pdm, &info, pModel, hLanguage);
    }
    if (pdm != nullptr) GlobalFree(pdm);
    if (hLanguage != nullptr) FreeLanguageDll(hLanguage);
    ReleaseModelData(pModel);
    return dwAnswer;
}
