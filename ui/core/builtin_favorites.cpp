// The seven built-in favorites: each is the driver's default devmode with a
// few fields set from its template, and a byte mask that says which fields
// applying it changes. Names and comments come from the language module.
#include "builtin_favorites.h"

#include <cstring>

#include "language_module.h"
#include "model_data.h"
#include "value_store.h"

namespace {

// Builds the printer's built-in favorites as whole records and keeps the stored table in step with
// them. IsBuiltinFavoriteIncluded picks the kinds from the model's preset flags, and
// BuildBuiltinFavorites fills one record for each from the default devmode and its kTemplates row.
// WriteBuiltinFavorites stores these records as the table, or refreshes the matching records of a
// table that is already there. Image and mask have to be set together: a byte whose mask is 0 has
// no effect when the favorite is applied.
struct PRESETTEMPLATE {
    DWORD dwFlags;
    UINT idName;
    UINT idComment;
    WORD wDpi;
    WORD wDuplex;
    DWORD dwFeatures;
    WORD wNup;
    DWORD dwLabelOn;
    DWORD dwLabelPosition;
    DWORD dwStampOn;
};

// Indexed by PRESETKIND_ value, so the rows must stay in the order of that enum. Only the first
// row carries PRESET_DEFAULT.
const PRESETTEMPLATE kTemplates[PRESETKIND_COUNT] = {
    {PRESET_BUILTIN | PRESET_DEFAULT, 531, 718, 600, 2, 0x11400, 1, 0, 0, 0},
    {PRESET_BUILTIN, 620, 726, 600, 1, 0x11400, 2, 0, 2, 0},
    {PRESET_BUILTIN, 621, 727, 600, 2, 0x11400, 1, 0, 2, 0},
    {PRESET_BUILTIN, 622, 728, 600, 3, 0x11400, 1, 0, 2, 0},
    {PRESET_BUILTIN, 623, 729, 600, 1, 0x11400, 1, 0, 2, 1},
    {PRESET_BUILTIN, 624, 730, 600, 1, 0x11400, 1, 1, 2, 0},
    {PRESET_BUILTIN, 533, 720, 1200, 1, 0x10400, 1, 0, 2, 0},
};

// The feature bits a built-in favorite decides.
constexpr DWORD kFeatureMask = 0x31500;
// The assert pins the byte offset, since a shift in the devmode layout would make stored images
// and masks address other fields.
constexpr DWORD kStampOnOffset = DRV_OFFSET(ext.abStampRecord) + STAMPREC_ON;
static_assert(kStampOnOffset == 1984);

const WCHAR kTableValue[] = u"TBL_PresetTable";

// Low byte first, whatever the alignment of the offset: 600 (0x0258) is stored as 58 02.
void PutWord(BYTE* pb, size_t at, WORD w) {
    pb[at] = static_cast<BYTE>(w);
    pb[at + 1] = static_cast<BYTE>(w >> 8);
}

void PutDword(BYTE* pb, size_t at, DWORD dw) {
    for (int i = 0; i < 4; ++i) pb[at + i] = static_cast<BYTE>(dw >> (8 * i));
}

// The top byte is widened to DWORD before the shift, because as an int a value of 0x80 or more
// would be shifted into the sign bit.
DWORD GetDword(const BYTE* pb, size_t at) {
    return pb[at] | (pb[at + 1] << 8) | (pb[at + 2] << 16) | (static_cast<DWORD>(pb[at + 3]) << 24);
}

// A word field: its value in the image, 0xFFFF in the mask.
void SetWordField(PRESETRECORD* pRec, size_t at, WORD w) {
    PutWord(pRec->abImage, at, w);
    PutWord(pRec->abMask, at, 0xFFFF);
}

// Unlike a word field, the mask is the caller's, so a favorite can decide single bits and leave
// the rest of the dword to the current settings.
void SetDwordField(PRESETRECORD* pRec, size_t at, DWORD dw, DWORD dwMask) {
    PutDword(pRec->abImage, at, dw);
    PutDword(pRec->abMask, at, dwMask);
}

// Expects a zeroed record: mask bytes not written here must be 0, and without a language module
// the name and comment stay empty.
void FillRecord(PRESETRECORD* pRec, DWORD dwId, const PRESETTEMPLATE& t, const DRVDEVMODE& defaults,
                HMODULE hLanguage) {
    pRec->dwFlags = t.dwFlags;
    pRec->dwId = dwId;
    if (hLanguage != nullptr) {
        LoadStringW(hLanguage, t.idName, pRec->szName, PRESET_NAME_UNITS);
        // Loads at most 255 characters and a terminator, so the last unit of szComment stays 0.
        LoadStringW(hLanguage, t.idComment, pRec->szComment, PRESET_COMMENT_UNITS - 1);
    }
    memcpy(pRec->abImage, &defaults, DRVDEVMODE_SIZE);
    SetWordField(pRec, DRV_OFFSET(dm.dmPrintQuality), t.wDpi);
    SetWordField(pRec, DRV_OFFSET(dm.dmDuplex), t.wDuplex);
    // Bits outside kFeatureMask come from the defaults. Inside it, 0x11400 sets bits 10, 12 and 16
    // and clears 8 and 17; the 0x10400 of the high-quality row clears bit 12 as well.
    const DWORD dwFeatures = (defaults.ext.dwFeatures & ~kFeatureMask) | (t.dwFeatures & kFeatureMask);
    const DWORD dwShadowFeatures = (defaults.ext.aShadow.dwFeatures & ~kFeatureMask) | (t.dwFeatures & kFeatureMask);
    SetDwordField(pRec, DRV_OFFSET(ext.dwFeatures), dwFeatures, kFeatureMask);
    SetDwordField(pRec, DRV_OFFSET(ext.aShadow.dwFeatures), dwShadowFeatures, kFeatureMask);
    SetWordField(pRec, DRV_OFFSET(ext.wNup), t.wNup);
    SetWordField(pRec, DRV_OFFSET(ext.wNupFrame), 0);
    SetWordField(pRec, DRV_OFFSET(ext.wNupOrder), 0);
    SetWordField(pRec, DRV_OFFSET(ext.aShadow.wNup), t.wNup);
    SetWordField(pRec, DRV_OFFSET(ext.aShadow.wNupFrame), 0);
    SetWordField(pRec, DRV_OFFSET(ext.aShadow.wNupOrder), 0);
    // Mask 1 lets the favorite switch bit 0 only; the other bits of the dword stay as they are
    // when it is applied.
    SetDwordField(pRec, DRV_OFFSET(ext.dwLabelOn), t.dwLabelOn, 1);
    SetDwordField(pRec, DRV_OFFSET(ext.dwLabelKind), 0, 0xFFFFFFFF);
    SetDwordField(pRec, DRV_OFFSET(ext.dwLabelPosition), t.dwLabelPosition, 0xFFFFFFFF);
    SetDwordField(pRec, kStampOnOffset, t.dwStampOn, 1);
    SetDwordField(pRec, DRV_OFFSET(ext.dwStampNumber), 0, 0xFFFFFFFF);
}

// The stored table whole; none when it is missing or cannot be read.
LPBYTE ReadStoredTable(HANDLE hPrinter, DWORD* pcb) {
    const VALUESTORE store = PrinterDataStore(hPrinter);
    DWORD cb = 0;
    if (!QueryStoreValueSize(store, kTableValue, &cb)) return nullptr;
    LPBYTE pb = static_cast<LPBYTE>(GlobalAlloc(GPTR, cb + 1));
    if (pb == nullptr) return nullptr;
    DWORD cbRead = 0;
    if (!ReadStoreValue(store, kTableValue, pb, cb, &cbRead)) {
        GlobalFree(pb);
        return nullptr;
    }
    *pcb = cbRead;
    return pb;
}

}  // namespace

// The other kinds need just the bit of their own number. Flags 0x40 do not include the
// high-quality kind, but 0x48 do; a kind of PRESETKIND_COUNT or more is refused before the shift.
BOOL IsBuiltinFavoriteIncluded(DWORD dwPresetFlags, DWORD dwKind) {
    if (dwKind == PRESETKIND_DUPLEXSHORT) return TRUE;
    if (dwKind == PRESETKIND_HIGHQUALITY) return (dwPresetFlags & 0x48) == 0x48;
    return dwKind < PRESETKIND_COUNT && (dwPresetFlags & (1u << dwKind)) != 0;
}

PPRESETRECORD BuildBuiltinFavorites(HANDLE hPrinter, const MODELDATA* pModel, HMODULE hLanguage, DWORD* pcRecords) {
    *pcRecords = 0;
    if (pModel == nullptr) return nullptr;
    const DWORD dwPresetFlags = pModel->hdr.dwPresetFlags;
    DWORD cRecords = 0;
    // This count must use the same test as the fill loop below, or the records would overrun the
    // block. It is at least 1, as the short-edge kind is always in.
    for (DWORD k = 0; k < PRESETKIND_COUNT; ++k) cRecords += IsBuiltinFavoriteIncluded(dwPresetFlags, k) ? 1 : 0;
    auto* pRecords = static_cast<PPRESETRECORD>(GlobalAlloc(GPTR, cRecords * sizeof(PRESETRECORD)));
    auto* pDefaults = static_cast<DRVDEVMODE*>(GlobalAlloc(GPTR, sizeof(DRVDEVMODE)));
    if (pRecords == nullptr || pDefaults == nullptr) {
        if (pRecords != nullptr) GlobalFree(pRecords);
        if (pDefaults != nullptr) GlobalFree(pDefaults);
        return nullptr;
    }
    SetDefaultDevmode(pDefaults, hPrinter, pModel);
    DWORD i = 0;
    // Ids count included kinds, not kinds: with flags 0x01 the standard favorite gets id 0 and the
    // short-edge one id 1.
    for (DWORD k = 0; k < PRESETKIND_COUNT; ++k) {
        if (!IsBuiltinFavoriteIncluded(dwPresetFlags, k)) continue;
        // The id is the record's position in the table.
        FillRecord(&pRecords[i], i, kTemplates[k], *pDefaults, hLanguage);
        ++i;
    }
    GlobalFree(pDefaults);
    *pcRecords = cRecords;
    return pRecords;
}

BOOL WriteBuiltinFavorites(HANDLE hPrinter, const MODELDATA* pModel) {
    HMODULE hLanguage = LoadLanguageDll(hPrinter);
    DWORD cBuiltins = 0;
    PPRESETRECORD pBuiltins = BuildBuiltinFavorites(hPrinter, pModel, hLanguage, &cBuiltins);
    // The module can go now, since LoadStringW has copied the texts into the records.
    if (hLanguage != nullptr) FreeLanguageDll(hLanguage);
    if (pBuiltins == nullptr) return FALSE;

    const VALUESTORE store = PrinterDataStore(hPrinter);
    DWORD cbStored = 0;
    LPBYTE pStored = ReadStoredTable(hPrinter, &cbStored);
    BOOL bWritten;
    if (pStored == nullptr) {
        bWritten = WriteStoreValue(store, kTableValue, REG_BINARY, pBuiltins, cBuiltins * sizeof(PRESETRECORD));
    } else {
        // Whole records only; bytes after the last whole record are kept as
        // they are.
        const DWORD cStored = cbStored / PRESETRECORD_SIZE;
        for (DWORD r = 0; r < cStored; ++r) {
            BYTE* pRec = pStored + static_cast<size_t>(r) * PRESETRECORD_SIZE;
            const DWORD dwFlags = GetDword(pRec, offsetof(PRESETRECORD, dwFlags));
            const DWORD dwId = GetDword(pRec, offsetof(PRESETRECORD, dwId));
            for (DWORD b = 0; b < cBuiltins; ++b) {
                const PRESETRECORD& builtin = pBuiltins[b];
                // The image and mask lie next to each other, so one compare of twice
                // DRVDEVMODE_SIZE covers both. A record that differs in any of these bytes keeps
                // its name and comment.
                if (dwFlags == builtin.dwFlags && dwId == builtin.dwId &&
                    memcmp(pRec + offsetof(PRESETRECORD, abImage), builtin.abImage, 2 * DRVDEVMODE_SIZE) == 0) {
                    memcpy(pRec, &builtin, PRESETRECORD_SIZE);
                    break;
                }
            }
        }
        // The table keeps its size and record order: of 20000 bytes, two records (19464 bytes) are
        // checked and the last 536 go back unchanged.
        bWritten = WriteStoreValue(store, kTableValue, REG_BINARY, pStored, cbStored);
        GlobalFree(pStored);
    }
    GlobalFree(pBuiltins);
    return bWritten;
}
