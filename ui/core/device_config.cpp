// The device information and the devmode: the tray and option lists built from
// the devmode's installed slots, the device's data laid back into the slots,
// the printer's capabilities published under "DsDriver", and the bidirectional
// probe.
#include "device_config.h"

#include "device_query_dialog.h"

#include "forms.h"
#include "language_module.h"
#include "system_helpers.h"

namespace {

// Keeps three views of the printer's equipment in step: the devmode's slots, the numbered tray and
// option lists of the device record, and the values published under "DsDriver". Data that came
// from the device flows from the record into the slots; without it, the lists are rebuilt from the
// slots, and DEVINFO_DEVICEDATA stops that rebuild. The tables of this type translate between
// numbers and slots in both directions. Publishing reads the slots, so it has to follow the laying
// in of device data.
struct NUMBEREDSLOT {
    WORD wNumber;
    DWORD iSlot;
};

// Tray numbers and option numbers of the devmode's slots.
constexpr NUMBEREDSLOT kTraySlots[] = {
    {1, SLOT_FEEDER1},
    {2, SLOT_FEEDER2},
    {3, SLOT_FEEDER3},
    {4, SLOT_FEEDER4},
    {5, SLOT_FEEDER5},
    {TRAYNO_MSF, SLOT_MSF},
    {TRAYNO_BYPASS, SLOT_MANUAL},
    {TRAYNO_ENV, SLOT_ENV},
    {TRAYNO_MP, SLOT_MP},
};
// Used to look up numbers from the device record; a number not listed here is ignored.
constexpr NUMBEREDSLOT kOptionSlots[] = {
    {1, SLOT_DUPLEX},  {1001, SLOT_SORTER}, {2001, SLOT_PLOTTER}, {3001, SLOT_NIC}, {4001, SLOT_RCC}, {5001, SLOT_FIN1},
    {5002, SLOT_FIN2}, {5003, SLOT_LCS},    {6001, SLOT_FUT},     {7001, SLOT_HDD}, {9001, SLOT_INN}, {10001, SLOT_HCS},
};

// The order the lists are rebuilt in from the devmode. FUT and HCS are not listed.
constexpr NUMBEREDSLOT kTrayListOrder[] = {
    {1, SLOT_FEEDER1},      {2, SLOT_FEEDER2},      {3, SLOT_FEEDER3},    {4, SLOT_FEEDER4},
    {5, SLOT_FEEDER5},      {TRAYNO_MSF, SLOT_MSF}, {TRAYNO_MP, SLOT_MP}, {TRAYNO_BYPASS, SLOT_MANUAL},
    {TRAYNO_ENV, SLOT_ENV},
};
// Must not have more rows than DEVINFO_OPTION_MAX, because the loop that fills aOptions from it
// does not check the limit.
constexpr NUMBEREDSLOT kOptionListOrder[] = {
    {1, SLOT_DUPLEX},  {1001, SLOT_SORTER}, {2001, SLOT_PLOTTER}, {3001, SLOT_NIC}, {4001, SLOT_RCC},
    {5001, SLOT_FIN1}, {5002, SLOT_FIN2},   {5003, SLOT_LCS},     {7001, SLOT_HDD}, {9001, SLOT_INN},
};

// Ends the second list: written after its last entry and looked for when the list is read.
constexpr WORD kSecondListEnd = 0xFFFF;

// On FALSE *piSlot is left as it was. The number is compared at full width, so a large value
// cannot match by losing its upper bits.
BOOL FindSlot(const NUMBEREDSLOT* table, DWORD count, DWORD dwNumber, DWORD* piSlot) {
    for (DWORD i = 0; i < count; ++i) {
        if (table[i].wNumber == dwNumber) {
            *piSlot = table[i].iSlot;
            return TRUE;
        }
    }
    return FALSE;
}

// Does not check iSlot, which must be below DRV_SLOT_COUNT.
BOOL IsPresentAndInstalled(const DRVDEVMODE* pdm, DWORD iSlot) {
    const WORD f = pdm->ext.aDevSlots[iSlot].wFlags;
    return (f & (DEVSLOT_PRESENT | DEVSLOT_INSTALLED)) == (DEVSLOT_PRESENT | DEVSLOT_INSTALLED);
}

// Sets a slot from the model's device table under its key string, with dwValue
// as the current value, and marks it installed.
void SetSlotFromDevice(DRVDEVMODE* pdm, DWORD iSlot, DWORD dwValue, HMODULE hLang, const MODELDATA* pModel) {
    WCHAR szKey[KEY_STRING_MAX + 1] = {};
    DEVSLOT& slot = pdm->ext.aDevSlots[iSlot];
    // If the key string cannot be loaded, the slot keeps its former value but is still marked
    // installed below.
    if (LoadStringW(hLang, GetSlotKeyStringId(iSlot), szKey, KEY_STRING_MAX + 1) > 0) {
        if (IsInputDeviceSlot(iSlot)) {
            // The address is that of the parameter, a local copy, so the device record cannot be
            // changed through it.
            GetInputDeviceChoice(&slot, &dwValue, szKey, pModel);
        } else {
            GetOptionDeviceChoice(&slot, &dwValue, szKey, pModel);
        }
    }
    // Adds one flag and keeps the others; DEVSLOT_PRESENT is not set here, and a slot without it
    // still fails IsPresentAndInstalled.
    slot.wFlags |= DEVSLOT_INSTALLED;
}

// A REG_MULTI_SZ under construction in a caller's buffer: each text with its
// terminator, and room kept for the closing one. A text that does not fit is
// left out.
struct MULTISZ {
    LPWSTR psz;
    // Counted in characters, not bytes.
    DWORD cchMax;
    // The next free position, with the terminators written so far included.
    DWORD cch;
};

void AppendMultiSz(MULTISZ* m, LPCWSTR pszText) {
    const DWORD n = static_cast<DWORD>(lstrlenW(pszText));
    // The 2 stands for the text's own terminator and the list's closing one. With cchMax 10 and
    // cch 4, a text of 4 characters just fits and one of 5 is left out whole.
    if (m->cch + n + 2 > m->cchMax) {
        return;
    }
    for (DWORD i = 0; i < n; ++i) {
        m->psz[m->cch++] = pszText[i];
    }
    m->psz[m->cch++] = 0;
}

// The list's bytes with its closing terminator (an empty list is two).
DWORD CloseMultiSz(MULTISZ* m) {
    if (m->cch == 0) {
        m->psz[m->cch++] = 0;
    }
    // AppendMultiSz has kept this place free. A list holding just "A" ends up as 3 characters, 6
    // bytes.
    m->psz[m->cch++] = 0;
    return m->cch * sizeof(WCHAR);
}

BOOL ContainsMultiSz(const MULTISZ* m, LPCWSTR pszText) {
    DWORD i = 0;
    while (i < m->cch) {
        // The comparison is exact, so names differing only in case count as different.
        if (lstrcmpW(m->psz + i, pszText) == 0) {
            return TRUE;
        }
        i += static_cast<DWORD>(lstrlenW(m->psz + i)) + 1;
    }
    return FALSE;
}

// The result is not reported, so callers go on to the next value after a failed write.
void SetDsValue(HANDLE hPrinter, LPCWSTR pszName, DWORD dwType, const void* pData, DWORD cb) {
    // Without the right to write printer data the write simply fails.
    SetPrinterDataExW(hPrinter, u"DsDriver", pszName, dwType, static_cast<LPBYTE>(const_cast<void*>(pData)), cb);
}

// "printMediaReady": the spooler forms the trays hold, each once.
void PublishMediaReady(const DEVICEINFO* pInfo, HANDLE hPrinter, const MODELDATA* pModel) {
    WCHAR szList[DEVINFO_TRAY_MAX * 65 + 2] = {};  // form names of up to 64 units
    MULTISZ m = {szList, static_cast<DWORD>(sizeof(szList) / sizeof(WCHAR)), 0};
    // Without device data the list stays empty but is still written, replacing names published
    // earlier.
    if (pInfo->dwFlags & DEVINFO_DEVICEDATA) {
        DWORD cForms = 0;
        PFORM_INFO_1W pForms = EnumUsableForms(hPrinter, &cForms, pModel);
        if (pForms != nullptr) {
            // The count is limited to the array's size before it is used as an index bound.
            const DWORD cTrays = pInfo->cTrays < DEVINFO_TRAY_MAX ? pInfo->cTrays : DEVINFO_TRAY_MAX;
            for (DWORD i = 0; i < cTrays; ++i) {
                const TRAYINFO& t = pInfo->aTrays[i];
                // wPaper is a position in the form list starting at 1, so 0 and values past the
                // end have no form.
                if (t.wPaper < 1 || t.wPaper > cForms || t.wKind == 1001 || t.wKind == TRAYKIND_BYPASS ||
                    t.bLevel == TRAYLEVEL_EMPTY || t.bLevel == TRAYLEVEL_UNKNOWN) {
                    continue;
                }
                LPCWSTR pszForm = pForms[t.wPaper - 1].pName;
                // An empty text would look like the end of the list to a reader, and a form held
                // by two trays is listed once.
                if (pszForm != nullptr && *pszForm && !ContainsMultiSz(&m, pszForm)) {
                    AppendMultiSz(&m, pszForm);
                }
            }
            GlobalFree(pForms);
        }
    }
    const DWORD cb = CloseMultiSz(&m);
    SetDsValue(hPrinter, u"printMediaReady", REG_MULTI_SZ, szList, cb);
}

// "printBinNames": the display names of the model's input slots whose device
// is present and installed, in the model's order.
void PublishBinNames(const DRVDEVMODE* pdm, const DEVICEINFO* pInfo, HANDLE hPrinter, HMODULE hLang,
                     const MODELDATA* pModel) {
    const BOOL fShifted = (pInfo->wTrayNumbering & TRAYNUM_SHIFTED) != 0;
    struct BINRULE {
        UINT idKey;
        UINT idBin;
        INT iSlot;         // -1: always
        INT iShiftedSlot;  // -1: always, -2: never
    };
    // With shifted numbering each of the first three feeder names stands for the next slot, and
    // the IDS_KEY_MP name takes over SLOT_FEEDER1. The fourth feeder name then has no slot left
    // and is dropped.
    const BINRULE kRules[] = {
        {IDS_KEY_AUTO, 300, -1, -1},
        {IDS_KEY_FEEDER1, 301, SLOT_FEEDER1, SLOT_FEEDER2},
        {IDS_KEY_FEEDER2, 302, SLOT_FEEDER2, SLOT_FEEDER3},
        {IDS_KEY_FEEDER3, 303, SLOT_FEEDER3, SLOT_FEEDER4},
        {IDS_KEY_FEEDER4, 304, SLOT_FEEDER4, -2},
        {IDS_KEY_FEEDER5, 305, SLOT_FEEDER5, SLOT_FEEDER5},
        {IDS_KEY_MSF, 306, SLOT_MSF, SLOT_MSF},
        {IDS_KEY_MP, 319, SLOT_MP, SLOT_FEEDER1},
        {IDS_KEY_MANUAL, 307, SLOT_MANUAL, SLOT_MANUAL},
        {IDS_KEY_ENV, 308, SLOT_ENV, SLOT_ENV},
    };
    WCHAR szList[2048] = {};
    MULTISZ m = {szList, static_cast<DWORD>(sizeof(szList) / sizeof(WCHAR)), 0};
    const DWORD cSlots = ModelTableCount(pModel, MT_INPUTSLOT);
    for (DWORD i = 0; i < cSlots; ++i) {
        const MODELWORD* pRow = GetModelWord(pModel, MT_INPUTSLOT, i);
        if (pRow == nullptr) {
            continue;
        }
        LPCWSTR pszName = ModelString(pModel, pRow->offName);
        for (const BINRULE& r : kRules) {
            WCHAR szKey[KEY_STRING_MAX + 1] = {};
            // A key string that fails to load matches nothing, rather than matching a model row
            // with an empty name.
            if (LoadStringW(hLang, r.idKey, szKey, KEY_STRING_MAX + 1) <= 0 || lstrcmpW(szKey, pszName) != 0) {
                continue;
            }
            const INT iSlot = fShifted ? r.iShiftedSlot : r.iSlot;
            // The markers are sorted out before the cast: -2 drops the row, -1 passes without a
            // slot test, and only real slot numbers reach the array.
            if (iSlot == -2 || (iSlot >= 0 && !IsPresentAndInstalled(pdm, static_cast<DWORD>(iSlot)))) {
                // The name has found its rule, so the remaining rules need not be tried even
                // though the row is dropped.
                break;
            }
            WCHAR szBin[KEY_STRING_MAX + 1] = {};
            if (LoadStringW(hLang, r.idBin, szBin, KEY_STRING_MAX + 1) > 0) {
                // A name that no longer fits in the list is left out, and shorter ones after it
                // may still be added.
                AppendMultiSz(&m, szBin);
            }
            break;
        }
    }
    const DWORD cb = CloseMultiSz(&m);
    SetDsValue(hPrinter, u"printBinNames", REG_MULTI_SZ, szList, cb);
}

}  // namespace

// Clears the marker and posts the query message, so the work is done later by the window's message
// handling and not within this call.
INT ResetDeviceInfo(DEVICEINFO* pInfo, HANDLE hPrinter, HWND hWnd) {
    (void)hPrinter;
    if (pInfo != nullptr) {
        pInfo->qwQueryMarker = 0;
    }
    // Posting to a null window would put the message in the thread's own queue instead.
    if (hWnd != nullptr) {
        PostMessageW(hWnd, WM_DEVQUERY_RUN, 0, 0);
    }
    return 0;
}

// The 1 means only that the request was made: the query has not run yet, and a failed post is not
// reported.
INT StartDeviceQuery(DEVICEINFO* pInfo, HANDLE hPrinter, HWND hWnd) {
    ResetDeviceInfo(pInfo, hPrinter, hWnd);
    return 1;
}

void ProbeBidiStatus(DRVDEVMODE* pdm, const DEVICEINFO* pInfo, HANDLE hPrinter) {
    PPRINTER_INFO_2W pi = reinterpret_cast<PPRINTER_INFO_2W>(GetPrinterInfo(hPrinter, 2));
    // The printer information is fetched before the arguments are checked, so this exit has to
    // free it. The devmode's option is then left unchanged.
    if (pi == nullptr || pdm == nullptr || pInfo == nullptr) {
        if (pi != nullptr) {
            GlobalFree(pi);
        }
        return;
    }
    // Data that came from the device already shows that it answers, so the probe below is skipped.
    BOOL fBidi = (pInfo->dwFlags & DEVINFO_DEVICEDATA) != 0;
    if (!fBidi && (pi->Attributes & PRINTER_ATTRIBUTE_ENABLE_BIDI)) {
        // An outside component answers in "VOXAInfo" once it has been reset.
        DWORD dwValue = 0;
        // Writing 0 first means that a bit found set afterwards is a new answer and not one left
        // from an earlier probe.
        SetPrinterDataW(hPrinter, const_cast<LPWSTR>(u"VOXAInfo"), REG_DWORD, reinterpret_cast<LPBYTE>(&dwValue),
                        sizeof(dwValue));
        DWORD dwType = 0, cbNeeded = 0;
        if (GetPrinterDataW(hPrinter, const_cast<LPWSTR>(u"VOXAInfo"), &dwType, reinterpret_cast<LPBYTE>(&dwValue),
                            sizeof(dwValue), &cbNeeded) == ERROR_SUCCESS &&
            (dwValue & 1)) {
            fBidi = TRUE;
        }
    }
    GlobalFree(pi);
    // The option is written both ways, so a bit set in an earlier devmode does not outlast the
    // connection.
    if (fBidi) {
        pdm->ext.dwOptions |= DXO_BIDI;
    } else {
        pdm->ext.dwOptions &= ~DXO_BIDI;
    }
}

namespace {

// The device's memory, trays, groups and options into the devmode's slots,
// when the record came from the device or holds query data not yet laid in.
void LayDeviceData(DRVDEVMODE* pdm, const DEVICEINFO* pInfo, HMODULE hLang, const MODELDATA* pModel) {
    DRVEXTRA& ext = pdm->ext;
    // With neither flag set the record has nothing new, and the devmode keeps its slots and memory
    // size.
    if (!(pInfo->dwFlags & DEVINFO_DEVICEDATA) && !(pInfo->dwDeviceData & DEVDATA_UNAPPLIED)) {
        return;
    }
    ext.dwMemoryKB = pInfo->dwMemoryKB;
    for (DWORD i = 0; i < DRV_SLOT_COUNT; ++i) {
        // Cleared for all slots before any is set again, so equipment that has been removed does
        // not stay marked as installed.
        ext.aDevSlots[i].wFlags &= ~DEVSLOT_INSTALLED;
    }
    const DWORD cTrays = pInfo->cTrays < DEVINFO_TRAY_MAX ? pInfo->cTrays : DEVINFO_TRAY_MAX;
    for (DWORD i = 0; i < cTrays; ++i) {
        DWORD iSlot = 0;
        // A tray number without a row in kTraySlots is skipped.
        if (FindSlot(kTraySlots, sizeof(kTraySlots) / sizeof(kTraySlots[0]), pInfo->aTrays[i].wNumber, &iSlot)) {
            SetSlotFromDevice(pdm, iSlot, pInfo->aTrays[i].wKind, hLang, pModel);
        }
    }
    ext.bGroupA = pInfo->bGroupA;
    ext.bGroupB = pInfo->bGroupB;
    const DWORD cOptions = pInfo->cOptions < DEVINFO_OPTION_MAX ? pInfo->cOptions : DEVINFO_OPTION_MAX;
    for (DWORD i = 0; i < cOptions; ++i) {
        DWORD iSlot = 0;
        if (FindSlot(kOptionSlots, sizeof(kOptionSlots) / sizeof(kOptionSlots[0]), pInfo->aOptions[i].wOption,
                     &iSlot)) {
            SetSlotFromDevice(pdm, iSlot, pInfo->aOptions[i].wValue, hLang, pModel);
        }
    }
    const DWORD cSecond = pInfo->cSecondList < DEVINFO_SECONDLIST_MAX ? pInfo->cSecondList : DEVINFO_SECONDLIST_MAX;
    // The list ends at its end marker or at the count, whichever comes first.
    for (DWORD i = 0; i < cSecond && pInfo->aSecondList[i].wOption != kSecondListEnd; ++i) {
        // Only option 2 of this list concerns a slot. It is laid in after the ordinary options, so
        // its value follows one already set for SLOT_LCS under number 5003.
        if (pInfo->aSecondList[i].wOption == 2) {
            SetSlotFromDevice(pdm, SLOT_LCS, pInfo->aSecondList[i].wValue, hLang, pModel);
        }
    }
}

}  // namespace

// Changes the devmode only and publishes nothing, unlike ApplyDeviceInfo. It returns 1 once the
// language module is loaded, even if the record held nothing to lay in.
INT LayDeviceDataIntoDevmode(DRVDEVMODE* pdm, const DEVICEINFO* pInfo, HANDLE hPrinter, const MODELDATA* pModel) {
    if (pdm == nullptr || pInfo == nullptr) {
        return 0;
    }
    HMODULE hLang = LoadLanguageDll(hPrinter);
    if (hLang == nullptr) {
        return 0;
    }
    LayDeviceData(pdm, pInfo, hLang, pModel);
    FreeLanguageDll(hLang);
    return 1;
}

// Both 0 returns come before any change, so on failure neither the devmode nor the published
// values are touched.
INT ApplyDeviceInfo(DRVDEVMODE* pdm, const DEVICEINFO* pInfo, HANDLE hPrinter, const MODELDATA* pModel) {
    if (pdm == nullptr || pInfo == nullptr) {
        return 0;
    }
    HMODULE hLang = LoadLanguageDll(hPrinter);
    if (hLang == nullptr) {
        return 0;
    }
    DRVEXTRA& ext = pdm->ext;
    // Must come first: the bin names, duplex, memory and stapling values below are read from the
    // slots and memory size it sets.
    LayDeviceData(pdm, pInfo, hLang, pModel);

    PublishMediaReady(pInfo, hPrinter, pModel);
    PublishBinNames(pdm, pInfo, hPrinter, hLang, pModel);

    // Normalised to one byte of 0 or 1, which is published as binary data.
    const BYTE bDuplex = IsPresentAndInstalled(pdm, SLOT_DUPLEX) ? 1 : 0;
    SetDsValue(hPrinter, u"printDuplexSupported", REG_BINARY, &bDuplex, 1);
    WCHAR szLanguage[32 + 2] = {};  // 31 characters and the list's two terminators
    // The limit of 32 includes the terminator; the zeroed array supplies the list's second one.
    LoadStringW(hLang, 99, szLanguage, 32);
    SetDsValue(hPrinter, u"printLanguage", REG_MULTI_SZ, szLanguage,
               static_cast<DWORD>((lstrlenW(szLanguage) + 2) * sizeof(WCHAR)));
    const DWORD dwMemory = ext.dwMemoryKB;
    SetDsValue(hPrinter, u"printMemory", REG_DWORD, &dwMemory, sizeof(dwMemory));
    // Either finisher is enough, by the same test that DC_STAPLE answers with.
    const BYTE bStaple = IsPresentAndInstalled(pdm, SLOT_FIN1) || IsPresentAndInstalled(pdm, SLOT_FIN2) ? 1 : 0;
    SetDsValue(hPrinter, u"printStaplingSupported", REG_BINARY, &bStaple, 1);

    FreeLanguageDll(hLang);
    return 1;
}

// The opposite direction to LayDeviceData. A record filled by the device is left alone, since
// lists rebuilt from the devmode would replace real tray data.
void BuildTrayListFromOptions(const DRVDEVMODE* pdm, DEVICEINFO* pInfo) {
    if (pdm == nullptr || pInfo == nullptr || (pInfo->dwFlags & DEVINFO_DEVICEDATA)) {
        return;
    }
    const DRVEXTRA& ext = pdm->ext;
    pInfo->dwMemoryKB = ext.dwMemoryKB;
    DWORD n = 0;
    for (const NUMBEREDSLOT& s : kTrayListOrder) {
        // Slots that are not installed leave no gap, because n moves on only when an entry is
        // written.
        if (!IsSlotInstalled(pdm, s.iSlot) || n >= DEVINFO_TRAY_MAX) {
            continue;
        }
        TRAYINFO& t = pInfo->aTrays[n++];
        t.wNumber = s.wNumber;
        t.wKind = ext.aDevSlots[s.iSlot].wValue;
        // The devmode does not know what a tray holds or how full it is, so paper and level get
        // markers instead of real values.
        t.wPaper = TRAYPAPER_FROMDEVMODE;
        t.bLevel = TRAYLEVEL_FROMDEVMODE;
        t.bReserved = 15;
        t.dwGroup = static_cast<DWORD>(-1);
    }
    // Entries of an earlier, longer list stay in the array, but this count keeps readers away from
    // them.
    pInfo->cTrays = n;
    pInfo->bGroupA = ext.bGroupA;
    pInfo->bGroupB = ext.bGroupB;
    n = 0;
    for (const NUMBEREDSLOT& s : kOptionListOrder) {
        if (!IsSlotInstalled(pdm, s.iSlot)) {
            continue;
        }
        DEVOPTION& o = pInfo->aOptions[n++];
        o.wOption = s.wNumber;
        o.wValue = ext.aDevSlots[s.iSlot].wValue;
        o.dwExtra = static_cast<DWORD>(-1);
    }
    pInfo->cOptions = n;
    n = 0;
    // Option 1 is always listed, and option 2 is added only for an installed SLOT_LCS, matching
    // what LayDeviceData looks for.
    pInfo->aSecondList[n++] = {1, 1, 0};
    if (IsSlotInstalled(pdm, SLOT_LCS)) {
        pInfo->aSecondList[n++] = {2, 2, 0};
    }
    // The end marker is not counted: with SLOT_LCS installed the count is 2 and the marker is at
    // index 2, so the array needs one place more than the count.
    pInfo->aSecondList[n] = {kSecondListEnd, kSecondListEnd, 0};
    pInfo->cSecondList = n;
    pInfo->dwLayoutWord = ext.dwLayoutWord;
}
