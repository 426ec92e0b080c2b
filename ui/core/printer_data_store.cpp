// Reading and writing the device settings kept in printer data. Flag values
// store the bit's own value (0 or the bit): the reader clears the bit and ORs
// the stored value in. Settings are written only when they differ from what
// is stored; the fixed values have their own rules (always, or only when absent).
#include "printer_data_store.h"

#include <winddi.h>

#include <cstring>

#include "builtin_favorites.h"
#include "interface_module.h"
#include "language_module.h"
#include "model_data.h"
#include "stored_secret.h"
#include "system_helpers.h"
#include "value_store.h"

// Moves device settings between a DRVDEVMODE and a printer's value store, one named value at a
// time. Loading overlays the stored values on a devmode that is already filled, in a fixed order:
// early flags, accounting, print-time credentials, then the remaining flags and the device values.
// Saving goes the other way and also seeds values that later runs are to find, such as halftone
// blocks, favorites and default tables. This handle must be set before a save, or the default
// tables are skipped.
HMODULE g_hInterfaceModule = nullptr;

namespace {

// Ties a value name to one bit of dwOptions; the same pair serves for reading and for writing.
struct FLAGVALUE {
    LPCWSTR pszName;
    DWORD dwBit;
};

const FLAGVALUE kLoadFirstFlags[] = {
    {u"DAT_PrinterFontJIS78", DXO_JIS78FONT},
    {u"DAT_CompatibleMargin", DXO_COMPATMARGIN},
};
const FLAGVALUE kLoadLaterFlags[] = {
    {u"DAT_HeaderLimit", DXO_HEADERLIMIT},
    {u"DAT_Tray500", DXO_TRAY500},
    {u"DAT_Tray1000", DXO_TRAY1000},
    {u"TBL_TTSubstDefault", DXO_TTSUBSTDEFAULT},
    {u"TBL_OutPaperDefault", DXO_CONVERSIONFORM},
};
// Holds the flags of both load tables and DAT_Account_Mode, which loading treats by itself. A new
// flag needs an entry here and in one of the load tables, or it will not survive a save and a
// load.
const FLAGVALUE kSavedFlags[] = {
    {u"DAT_PrinterFontJIS78", DXO_JIS78FONT},
    {u"DAT_Account_Mode", DXO_ACCOUNTPERUSER},
    {u"DAT_HeaderLimit", DXO_HEADERLIMIT},
    {u"DAT_Tray500", DXO_TRAY500},
    {u"DAT_Tray1000", DXO_TRAY1000},
    {u"DAT_CompatibleMargin", DXO_COMPATMARGIN},
    {u"TBL_TTSubstDefault", DXO_TTSUBSTDEFAULT},
    {u"TBL_OutPaperDefault", DXO_CONVERSIONFORM},
};
// Belongs to the same bit as DAT_CompatibleMargin, but in aShadow.dwOptions, so the two can
// differ.
const WCHAR kCompatMarginBack[] = u"DAT_CompatibleMarginBack";

// Indexed like aDevSlots: moving a name would attach stored values to another slot.
const LPCWSTR kSlotValueNames[DRV_SLOT_COUNT] = {
    u"DEV_Feeder1", u"DEV_Feeder2", u"DEV_Feeder3", u"DEV_Feeder4", u"DEV_Feeder5", u"DEV_MSF", u"DEV_Manual",
    u"DEV_ENV",     u"DEV_Duplex",  u"DEV_Sorter",  u"DEV_Plotter", u"DEV_NIC",     u"DEV_RCC", u"DEV_FIN1",
    u"DEV_FIN2",    u"DEV_LCS",     u"DEV_FUT",     u"DEV_HDD",     u"DEV_MP",      u"DEV_INN", u"DEV_HCS",
};

// The halftone pattern sizes of the DDI, numbered 0..18 in this order.
const LPCWSTR kPatternNames[] = {
    u"HT_PATSIZE_2x2",       u"HT_PATSIZE_2x2_M",       u"HT_PATSIZE_4x4",   u"HT_PATSIZE_4x4_M",
    u"HT_PATSIZE_6x6",       u"HT_PATSIZE_6x6_M",       u"HT_PATSIZE_8x8",   u"HT_PATSIZE_8x8_M",
    u"HT_PATSIZE_10x10",     u"HT_PATSIZE_10x10_M",     u"HT_PATSIZE_12x12", u"HT_PATSIZE_12x12_M",
    u"HT_PATSIZE_14x14",     u"HT_PATSIZE_14x14_M",     u"HT_PATSIZE_16x16", u"HT_PATSIZE_16x16_M",
    u"HT_PATSIZE_SUPERCELL", u"HT_PATSIZE_SUPERCELL_M", u"HT_PATSIZE_USER",
};
// An entry's position is the number written into the halftone block. The assertion catches a
// missing or extra name, but not two names that changed places.
static_assert(sizeof kPatternNames / sizeof kPatternNames[0] == HT_PATSIZE_USER + 1);

// The halftone block after the pattern size: a fixed 0, then the COLORINFO
// with the gammas (DWORDs 24..26) taken from the resolution row.
constexpr DWORD kHalftoneTemplate[33] = {
    2,    0,    0,                    // 2, pattern size, 0
    6700, 3300, 0,                    // red
    2100, 7100, 0,                    // green
    1400, 800,  0,                    // blue
    1750, 3950, 65534,                // cyan
    4050, 2050, 0,                    // magenta
    4400, 5200, 0,                    // yellow
    3127, 3290, 10000,                // alignment white
    0,    0,    0,                    // red, green and blue gamma
    1648, 267,  103,   154, 86, 129,  // dyes
};
static_assert(sizeof kHalftoneTemplate == HALFTONE_BLOCK_BYTES);

constexpr DWORD kPageGateDockVersion = 257;
constexpr DWORD kJobMonitoringVersion = 256;
constexpr DWORD kPdlTypeBytes = 66;
constexpr WORD kMpCompatibleLow = 8001;

// Writes the low byte first whatever the machine's byte order: 0x12345678 becomes 78 56 34 12.
void PutDword(BYTE* pb, DWORD dw) {
    for (int i = 0; i < 4; ++i) pb[i] = static_cast<BYTE>(dw >> (8 * i));
}

// A missing value leaves the bit as it was, while a stored 0 clears it. With bit 4 and options 5,
// a stored 0 gives 1 and a stored 4 gives 5.
void ReadFlag(const VALUESTORE& store, LPCWSTR pszName, DWORD dwBit, DWORD* pdwOptions) {
    DWORD dwValue = 0;
    if (ReadStoreDword(store, pszName, &dwValue)) *pdwOptions = (*pdwOptions & ~dwBit) | dwValue;
}

void ReadPopValues(const VALUESTORE& store, DRVEXTRA* pext) {
    BYTE ab[sizeof pext->szPopUserId] = {};
    DWORD cb = 0;
    if (ReadStoreValue(store, u"DAT_Pop_UserID", ab, sizeof ab, &cb)) {
        // Cleared only after a successful read, so a missing value keeps the old ID and a shorter
        // one leaves no tail of it.
        memset(pext->szPopUserId, 0, sizeof pext->szPopUserId);
        memcpy(pext->szPopUserId, ab, cb);
        // Ends the ID after 32 characters even when the stored bytes have no terminator.
        pext->szPopUserId[32] = 0;
    }
    ReadStoredSecret(store, u"DAT_Pop_Password", TRUE, pext->szPopPassword);
}

// The default tables: written only when printer data has none.
void WriteDefaultTableIfAbsent(const VALUESTORE& store, LPCWSTR pszName, WORD wId) {
    // An existing table is kept whatever it contains, so changes made to it survive later saves.
    if (StoreValueExists(store, pszName) || g_hInterfaceModule == nullptr) return;
    DWORD cb = 0;
    LPBYTE pb = LoadDefaultTable(g_hInterfaceModule, wId, &cb);
    if (pb == nullptr) return;
    WriteStoreValue(store, pszName, REG_BINARY, pb, cb);
    GlobalFree(pb);
}

void WriteHalftoneBlocks(const VALUESTORE& store, const MODELDATA* pModel) {
    const BOOL bXp = IsXpOrLater();
    const DWORD cRows = ModelTableCount(pModel, MT_RESOLUTION);
    for (DWORD i = 0; i < cRows; ++i) {
        const MODELRESOLUTION* pRow = GetModelResolution(pModel, i);
        if (pRow == nullptr) continue;
        WCHAR szName[40];
        wsprintfW(szName, u"DAT_CurDevHTInfo%u", pRow->dwDpi);
        // Checked for each row by its resolution (600 dpi gives DAT_CurDevHTInfo600). Once a block
        // is stored, a second row with the same resolution does not replace it.
        if (StoreValueExists(store, szName)) continue;
        BYTE abBlock[HALFTONE_BLOCK_BYTES];
        if (BuildHalftoneBlock(pModel, i, bXp, abBlock)) {
            WriteStoreValue(store, szName, REG_BINARY, abBlock, sizeof abBlock);
        }
    }
}

}  // namespace

LPCWSTR GetDeviceSlotValueName(DWORD iSlot) { return iSlot < DRV_SLOT_COUNT ? kSlotValueNames[iSlot] : nullptr; }

void LoadDeviceSettings(DRVDEVMODE* pdm, HANDLE hPrinter, ACCOUNTSNAPSHOT* pSnapshot) {
    const VALUESTORE store = PrinterDataStore(hPrinter);
    DRVEXTRA* pext = &pdm->ext;
    for (const FLAGVALUE& flag : kLoadFirstFlags) ReadFlag(store, flag.pszName, flag.dwBit, &pext->dwOptions);
    ReadFlag(store, kCompatMarginBack, DXO_COMPATMARGIN, &pext->aShadow.dwOptions);

    // The bit is on by default: without a stored value it stays set, and a stored 0 clears it in
    // the next step.
    pext->dwOptions |= DXO_ACCOUNTPERUSER;
    ReadFlag(store, u"DAT_Account_Mode", DXO_ACCOUNTPERUSER, &pext->dwOptions);

    if (pSnapshot != nullptr) {
        LoadAccountSnapshot(pSnapshot, hPrinter);
        RestoreAccountSettings(pdm, pSnapshot);
    } else {
        LoadAccountSettings(pdm, hPrinter);
    }

    // A missing print-time user ID or password leaves the devmode's own.
    ReadPopValues(store, pext);

    for (const FLAGVALUE& flag : kLoadLaterFlags) ReadFlag(store, flag.pszName, flag.dwBit, &pext->dwOptions);
    DWORD dwValue = 0;
    if (ReadStoreDword(store, u"DEV_Memory", &dwValue)) pext->dwMemoryKB = dwValue;
    for (DWORD i = 0; i < DRV_SLOT_COUNT; ++i) {
        if (!ReadStoreDword(store, kSlotValueNames[i], &dwValue)) continue;
        // The high word holds the flags and the low word the value: 0x00010002 gives wFlags 1 and
        // wValue 2. SaveDeviceSettings packs them the same way.
        pext->aDevSlots[i].wFlags = HIWORD(dwValue);
        pext->aDevSlots[i].wValue = LOWORD(dwValue);
    }
    if (ReadStoreDword(store, u"DAT_GROUPA", &dwValue)) pext->bGroupA = LOBYTE(dwValue);
    if (ReadStoreDword(store, u"DAT_GROUPB", &dwValue)) pext->bGroupB = LOBYTE(dwValue);
}

void SaveDeviceSettings(const DRVDEVMODE* pdm, HANDLE hPrinter, const MODELDATA* pModel, const DEVICEINFO* pInfo) {
    const VALUESTORE store = PrinterDataStore(hPrinter);
    const DRVEXTRA* pext = &pdm->ext;
    for (const FLAGVALUE& flag : kSavedFlags) {
        // A switched-off flag is stored as 0 and not removed, so that the next load clears the bit
        // and does not keep whatever the devmode had.
        WriteStoreDwordIfChanged(store, flag.pszName, pext->dwOptions & flag.dwBit);
    }
    WriteStoreDwordIfChanged(store, kCompatMarginBack, pext->aShadow.dwOptions & DXO_COMPATMARGIN);
    WriteStoreDwordIfChanged(store, u"DEV_Memory", pext->dwMemoryKB);
    for (DWORD i = 0; i < DRV_SLOT_COUNT; ++i) {
        const DEVSLOT& slot = pext->aDevSlots[i];
        WriteStoreDwordIfChanged(store, kSlotValueNames[i], MAKELONG(slot.wValue, slot.wFlags));
    }

    BYTE ab[4];
    PutDword(ab, pext->bGroupA);
    // From here to PDLType the values are written on each save without comparing them with what is
    // stored.
    WriteStoreValue(store, u"DAT_GROUPA", REG_DWORD, ab, sizeof ab);
    PutDword(ab, pext->bGroupB);
    WriteStoreValue(store, u"DAT_GROUPB", REG_DWORD, ab, sizeof ab);
    PutDword(ab, kPageGateDockVersion);
    WriteStoreValue(store, u"PageGateDockIFVer", REG_DWORD, ab, sizeof ab);
    PutDword(ab, kJobMonitoringVersion);
    WriteStoreValue(store, u"JobMonitoringIFVer", REG_DWORD, ab, sizeof ab);
    // The rest of the array is zero, and all 66 bytes are written, so the value has a fixed size
    // with its terminator inside.
    WCHAR szPdl[kPdlTypeBytes / sizeof(WCHAR)] = u"QRIX";
    WriteStoreValue(store, u"PDLType", REG_SZ, szPdl, kPdlTypeBytes);

    if (pInfo != nullptr) {
        WORD wNumbering = pInfo->wTrayNumbering;
        // The shifted numbering is kept only when the second feeder is installed. The change is
        // made on a local copy, so pInfo stays as it was.
        if (!IsSlotInstalled(pdm, SLOT_FEEDER2)) wNumbering &= static_cast<WORD>(~TRAYNUM_SHIFTED);
        WriteStoreDwordIfChanged(store, u"DEV_MPCOMPATIBLE", MAKELONG(kMpCompatibleLow, wNumbering));
    }

    if (!StoreValueExists(store, u"DAT_FormHistory")) {
        // Creates the value with no data so that it exists; a history already there is not
        // touched.
        WriteStoreValue(store, u"DAT_FormHistory", REG_BINARY, nullptr, 0);
    }
    WriteHalftoneBlocks(store, pModel);

    // The favorites follow the user-interface language: a change of language
    // rewrites the built-ins' names, an absent table gets the built-ins.
    DWORD dwStoredLanguage = 0;
    // A language that was never stored counts as changed, so a first save writes both the language
    // and the favorites.
    const DWORD dwLanguage = GetUiLanguage();
    const BOOL bLanguageChanged =
        !ReadStoreDword(store, u"TBL_PresetLanguage", &dwStoredLanguage) || dwStoredLanguage != dwLanguage;
    if (bLanguageChanged) WriteStoreDwordIfChanged(store, u"TBL_PresetLanguage", dwLanguage);
    if (bLanguageChanged || !StoreValueExists(store, u"TBL_PresetTable")) WriteBuiltinFavorites(hPrinter, pModel);

    WriteDefaultTableIfAbsent(store, u"TBL_TTSubstTable", RCDATA_TTSUBST_DEFAULTS);
    WriteDefaultTableIfAbsent(store, u"TBL_OutPaperTable", RCDATA_OUTPAPER_DEFAULTS);
}

// Fills the template with the row's pattern number and gamma. pbBlock must have room for 132
// bytes, and it is not written when the result is FALSE.
BOOL BuildHalftoneBlock(const MODELDATA* pModel, DWORD iRow, BOOL bXpOrLater, BYTE* pbBlock) {
    const MODELRESOLUTION* pRow = GetModelResolution(pModel, iRow);
    if (pRow == nullptr) return FALSE;
    LPCWSTR pszPattern = ModelString(pModel, bXpOrLater ? pRow->offPatternXp : pRow->offPattern);
    const DWORD dwGamma = bXpOrLater ? pRow->dwGammaXp : pRow->dwGamma;
    // One past the last valid number marks "not found", so an unknown name is told apart from
    // pattern 0.
    DWORD dwPattern = HT_PATSIZE_USER + 1;
    for (DWORD k = 0; k <= HT_PATSIZE_USER; ++k) {
        if (lstrcmpW(pszPattern, kPatternNames[k]) == 0) {
            dwPattern = k;
            break;
        }
    }
    if (dwPattern > HT_PATSIZE_USER) return FALSE;
    DWORD adw[33];
    memcpy(adw, kHalftoneTemplate, sizeof adw);
    adw[1] = dwPattern;
    // The row has a single gamma, which goes to red, green and blue alike.
    adw[24] = adw[25] = adw[26] = dwGamma;
    for (DWORD i = 0; i < 33; ++i) PutDword(pbBlock + 4 * i, adw[i]);
    return TRUE;
}

LPBYTE LoadDefaultTable(HMODULE hModule, WORD wId, DWORD* pcb) {
    *pcb = 0;
    HRSRC hRes = FindResourceW(hModule, MAKEINTRESOURCEW(wId), RT_RCDATA);
    if (hRes == nullptr) return nullptr;
    const DWORD cbRes = SizeofResource(hModule, hRes);
    HGLOBAL hData = LoadResource(hModule, hRes);
    const BYTE* pbRes = static_cast<const BYTE*>(LockResource(hData));
    // Also covers a failed LoadResource. The locked resource data needs no release, so the early
    // returns leave nothing to free.
    if (pbRes == nullptr) return nullptr;
    DWORD cbText = cbRes;
    while (cbText > 0 && pbRes[cbText - 1] == 0) --cbText;
    // Trimming zero bytes can also take the high byte of the last character, and rounding up
    // restores it. The bytes 41 00 00 00 shrink to 1, round up to 2 and come out as 4 with the
    // final zero character.
    const DWORD cbEven = (cbText + 1) & ~1u;
    // GPTR gives zeroed memory, which supplies both the padding byte and the closing character. A
    // resource of zeros alone yields just that character, 2 bytes.
    LPBYTE pb = static_cast<LPBYTE>(GlobalAlloc(GPTR, cbEven + sizeof(WCHAR)));
    if (pb == nullptr) return nullptr;
    memcpy(pb, pbRes, cbText);
    *pcb = cbEven + sizeof(WCHAR);
    return pb;
}
