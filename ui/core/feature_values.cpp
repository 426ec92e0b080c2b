// The feature and value tables of the feature-value engine and the rules that
// read and store a feature's value in the devmode.
#include "feature_values.h"

#include "form_overlay.h"
#include "language_module.h"

// Translates feature ids into places in the devmode, and value ids into the bits and slot words
// found there. One table covers features held in a single bit, another those that are an installed
// slot; the job user name and the trays have code of their own. A store first checks the id
// against the feature's value table, then stops if reading already gives that value, and then
// writes. Locks and visibility are merely reported: the store does not consult them, so callers
// must. No state is kept between calls.
const INT g_aDetailsFeatures[] = {432, 433, 434, 438, 442, 443, 444, 454, 840, 841, 1011, 1012, 842, -1};
const INT g_aOptionsFeatures[] = {770, 1302, 1303, 1304, 317, 328, -1};
const INT g_aTrayFeatures[] = {301, 302, 303, 304, -1};

namespace {

constexpr INT IDV_NOTINSTALLED = 484;
constexpr INT IDV_TRAYVALUE2 = 485;
constexpr INT IDV_TRAYVALUE3 = 486;
constexpr INT IDV_INSTALLED = 487;
constexpr INT IDV_JOBUSERNAME = 499;
constexpr INT IDV_ALTJOBUSERNAME = 500;

// A feature held in one bit of dwFeatures or dwOptions. The combo lists the
// two values in the order given.
struct BITFEATURE {
    INT nFeature;
    BOOL fOptions;  // dwOptions, else dwFeatures
    DWORD dwBit;
    BOOL fShadowed;  // written together with its chosen-value copy
    // Needed because the set bit may be either entry: 438 lists its set value 476 first, 433 its
    // set value 538 second. It must be one of anValues.
    INT nSet;        // the value id of the set bit
    // Two value ids and the -1 that ends the list for callers walking it.
    INT anValues[3];
};

// The order inside the braces is the combo order and does not tell which value sets the bit: 444
// lists 544 first, yet a set bit means 541.
const BITFEATURE kBitFeatures[] = {
    {433, FALSE, DXF_PATTERNRES, TRUE, 538, {488, 538, -1}},
    {434, FALSE, DXF_BITMAPMODE, FALSE, 489, {488, 489, -1}},
    {438, FALSE, 0x10000, FALSE, 476, {476, 477, -1}},
    {442, FALSE, DXF_TTSUBST, TRUE, 476, {476, 477, -1}},
    {443, FALSE, DXF_OCRPITCH, TRUE, 539, {539, 540, -1}},
    {444, FALSE, DXF_WHITETEXT, TRUE, 541, {544, 541, -1}},
    {454, FALSE, DXF_USEROUTPAPER, TRUE, 861, {860, 861, -1}},
    {455, TRUE, DXO_JIS78FONT, FALSE, 482, {482, 481, -1}},
    {456, TRUE, DXO_COMPATMARGIN, TRUE, 474, {474, 475, -1}},
    {765, TRUE, DXO_HEADERLIMIT, FALSE, 766, {766, 767, -1}},
    {774, TRUE, DXO_ACCOUNTPERUSER, FALSE, 776, {775, 776, -1}},
    {840, TRUE, DXO_PATTERN8X8, TRUE, 905, {488, 905, -1}},
    {841, TRUE, DXO_PATTERN24, TRUE, 906, {907, 906, -1}},
    {842, TRUE, DXO_ALLOWJOURNAL, TRUE, 1013, {1014, 1013, -1}},
    {1011, TRUE, DXO_SQUARECODE, TRUE, 1013, {1014, 1013, -1}},
    {1012, TRUE, DXO_FORCE600, TRUE, 1013, {1014, 1013, -1}},
};

// Option slots shown as installed or not.
struct SLOTFEATURE {
    INT nFeature;
    DWORD iSlot;
};
const SLOTFEATURE kSlotFeatures[] = {{317, SLOT_FUT}, {328, SLOT_HCS}, {770, SLOT_HDD}};

// An empty table marks a known feature without listed values, unlike the null returned for an
// unknown one. Any store through it is refused.
const INT kNoValues[] = {-1};
const INT kSlotValues[] = {IDV_NOTINSTALLED, IDV_INSTALLED, -1};
const INT kTrayValues[] = {IDV_NOTINSTALLED, IDV_TRAYVALUE2, IDV_TRAYVALUE3, -1};
const INT kUserNameValues[] = {IDV_NOTINSTALLED, IDV_JOBUSERNAME, IDV_ALTJOBUSERNAME, -1};

// The conversion papers, whose output paper the driver chooses itself.
const char16_t* const kConversionForms[] = {
    u"A3->A4", u"A3->B4", u"A4->A3", u"A4x2->A4", u"A4->B4",   u"A4->B5", u"B4->A3",
    u"B4->A4", u"B4->B5", u"B5->A4", u"B5->B4",   u"B5x2->B5", u"LP->A4", u"LP->B4",
};

const BITFEATURE* FindBitFeature(INT nFeature) {
    for (const BITFEATURE& b : kBitFeatures) {
        if (b.nFeature == nFeature) {
            return &b;
        }
    }
    return nullptr;
}

const SLOTFEATURE* FindSlotFeature(INT nFeature) {
    for (const SLOTFEATURE& s : kSlotFeatures) {
        if (s.nFeature == nFeature) {
            return &s;
        }
    }
    return nullptr;
}

// Missing device information counts as unshifted numbering.
BOOL IsShifted(const DEVICEINFO* pInfo) { return pInfo != nullptr && (pInfo->wTrayNumbering & TRAYNUM_SHIFTED) != 0; }

// iSlot is used as an index without a check, so it must be a valid slot.
BOOL Installed(const DRVDEVMODE* pdm, DWORD iSlot) {
    return (pdm->ext.aDevSlots[iSlot].wFlags & DEVSLOT_INSTALLED) != 0;
}

// The slot of tray feature 1302-1304; FALSE when the feature has none (1304
// with shifted numbering).
BOOL TraySlotOf(INT nFeature, BOOL fShifted, DWORD* piSlot) {
    // Unshifted, 1302 to 1304 stand for feeders 2, 3 and 4. Shifted, 1302 and 1303 move up to
    // feeders 3 and 4, leaving nothing for 1304.
    switch (nFeature) {
    case 1302: *piSlot = fShifted ? SLOT_FEEDER3 : SLOT_FEEDER2; return TRUE;
    case 1303: *piSlot = fShifted ? SLOT_FEEDER4 : SLOT_FEEDER3; return TRUE;
    // The slot is written even when the answer is FALSE, so callers must test the answer before
    // using it.
    case 1304: *piSlot = SLOT_FEEDER4; return !fShifted;
    default: return FALSE;
    }
}

// The table must end with -1, which can therefore not be a value itself.
BOOL IsInTable(const INT* pTable, INT nValue) {
    for (; *pTable != -1; ++pTable) {
        if (*pTable == nValue) {
            return TRUE;
        }
    }
    return FALSE;
}

void SetBit(DWORD* pdw, DWORD dwBit, BOOL fOn) {
    if (fOn) {
        *pdw |= dwBit;
    } else {
        *pdw &= ~dwBit;
    }
}

// The flags word of another slot, without its installed bit: a tray removed
// with the trays it carries.
WORD UninstalledFlags(const DRVDEVMODE* pdm, DWORD iSlot) {
    return static_cast<WORD>(pdm->ext.aDevSlots[iSlot].wFlags & ~DEVSLOT_INSTALLED);
}

void SetTray(DRVDEVMODE* pdm, INT nFeature, BOOL fShifted, INT nValueId) {
    DWORD iSlot = 0;
    if (!TraySlotOf(nFeature, fShifted, &iSlot)) {
        return;
    }
    DEVSLOT* s = pdm->ext.aDevSlots;
    if (nValueId == IDV_NOTINSTALLED) {
        s[iSlot].wFlags &= ~DEVSLOT_INSTALLED;
        // The whole flags word goes to the trays above, so their other flags are replaced as well
        // as the installed bit. Their wValue stays.
        const WORD wFlags = UninstalledFlags(pdm, iSlot);
        // Unshifted, removing 1302 takes feeders 3 and 4 with it. Shifted, 1302 is feeder 3
        // itself, so feeder 4 is the one left above.
        if (nFeature == 1302) {
            s[SLOT_FEEDER4].wFlags = wFlags;
            if (!fShifted) {
                s[SLOT_FEEDER3].wFlags = wFlags;
            }
        } else if (nFeature == 1303 && !fShifted) {
            s[SLOT_FEEDER4].wFlags = wFlags;
        }
        return;
    }
    s[iSlot].wFlags |= DEVSLOT_INSTALLED;
    // Any id other than the third tray value counts as 2; SetFeatureValueOf has already limited
    // the ids to the table.
    const WORD wValue = nValueId == IDV_TRAYVALUE3 ? 3 : 2;
    s[iSlot].wValue = wValue;
    if (wValue == 3) {
        // Trays above a tray of value 3 take value 3 too.
        const DWORD aAbove[] = {SLOT_FEEDER3, SLOT_FEEDER4};
        for (DWORD iAbove : aAbove) {
            // Unshifted, giving 1302 value 3 raises feeders 3 and 4 if installed, and giving it to
            // 1303 raises feeder 4. Where shifted numbering makes the listed slot the tray itself,
            // it already holds 3 and the write changes nothing.
            const BOOL fAbove = (nFeature == 1302) || (nFeature == 1303 && iAbove == SLOT_FEEDER4);
            if (fAbove && Installed(pdm, iAbove)) {
                s[iAbove].wValue = 3;
            }
        }
    } else {
        // Trays below a tray of value 2 lose value 3.
        const DWORD aBelow[] = {SLOT_FEEDER2, SLOT_FEEDER3};
        for (DWORD iBelow : aBelow) {
            // With 1302, 1303 and 1304 all at 3, setting 1304 to 2 lowers feeders 2 and 3 to 2 as
            // well. The installed bit is not looked at here, unlike in the raising branch.
            const BOOL fBelow = (nFeature == 1303 && iBelow == SLOT_FEEDER2) || nFeature == 1304;
            if (fBelow && s[iBelow].wValue == 3) {
                s[iBelow].wValue = 2;
            }
        }
    }
}

}  // namespace

// Returns a static table ending in -1, or null for an unknown feature. Callers that index it must
// watch for the end marker themselves.
const INT* GetFeatureValueTable(INT nFeature) {
    if (const BITFEATURE* b = FindBitFeature(nFeature)) {
        return b->anValues;
    }
    if (FindSlotFeature(nFeature) != nullptr) {
        return kSlotValues;
    }
    switch (nFeature) {
    case 301:
    case 302:
    case 303:
    case 304:
    case FEATURE_RESOLUTION: return kNoValues;
    case 447: return kUserNameValues;
    case 1302:
    case 1303:
    case 1304: return kTrayValues;
    default: return nullptr;
    }
}

INT GetFeatureValueIdOf(const DRVDEVMODE* pdm, const DEVICEINFO* pInfo, INT nFeature) {
    if (pdm == nullptr) {
        return 0;
    }
    const DRVEXTRA& ext = pdm->ext;
    if (const BITFEATURE* b = FindBitFeature(nFeature)) {
        const DWORD dw = b->fOptions ? ext.dwOptions : ext.dwFeatures;
        // The clear bit means whichever entry is not nSet: for 442, with 476 set, it is 477; for
        // 433, with 538 set, it is 488.
        const INT nOther = b->anValues[0] == b->nSet ? b->anValues[1] : b->anValues[0];
        return (dw & b->dwBit) ? b->nSet : nOther;
    }
    if (const SLOTFEATURE* s = FindSlotFeature(nFeature)) {
        return Installed(pdm, s->iSlot) ? IDV_INSTALLED : IDV_NOTINSTALLED;
    }
    switch (nFeature) {
    case 447:
        // The job user name wins if both bits are on. SetFeatureValueOf leaves at most one of them
        // on.
        return (ext.dwFeatures & DXF_JOBUSERNAME)      ? IDV_JOBUSERNAME
               : (ext.dwFeatures & DXF_ALTJOBUSERNAME) ? IDV_ALTJOBUSERNAME
                                                       : IDV_NOTINSTALLED;
    case 1302:
    case 1303:
    case 1304: {
        DWORD iSlot = 0;
        if (!TraySlotOf(nFeature, IsShifted(pInfo), &iSlot) || !Installed(pdm, iSlot)) {
            return IDV_NOTINSTALLED;
        }
        const WORD wValue = ext.aDevSlots[iSlot].wValue;
        // An installed tray with a value other than 2 or 3 also reads as not installed.
        return wValue == 2 ? IDV_TRAYVALUE2 : wValue == 3 ? IDV_TRAYVALUE3 : IDV_NOTINSTALLED;
    }
    default: return 0;
    }
}

BOOL SetFeatureValueOf(DRVDEVMODE* pdm, const DEVICEINFO* pInfo, INT nFeature, INT nValueId) {
    const INT* pTable = GetFeatureValueTable(nFeature);
    // The id must belong to this very feature: 489 is valid for 434 but refused for 433.
    if (pdm == nullptr || pTable == nullptr || !IsInTable(pTable, nValueId)) {
        return FALSE;
    }
    // An unchanged value succeeds without a write, so the chosen-value copy and the neighbouring
    // trays are left as they are.
    if (GetFeatureValueIdOf(pdm, pInfo, nFeature) == nValueId) {
        return TRUE;
    }
    DRVEXTRA& ext = pdm->ext;
    if (const BITFEATURE* b = FindBitFeature(nFeature)) {
        const BOOL fOn = nValueId == b->nSet;
        SetBit(b->fOptions ? &ext.dwOptions : &ext.dwFeatures, b->dwBit, fOn);
        // Both words take the same bit in one step; otherwise the copy would go on holding the
        // earlier choice.
        if (b->fShadowed) {
            SetBit(b->fOptions ? &ext.aShadow.dwOptions : &ext.aShadow.dwFeatures, b->dwBit, fOn);
        }
        return TRUE;
    }
    if (const SLOTFEATURE* s = FindSlotFeature(nFeature)) {
        // Only the slot itself: nothing ties the finisher's slot to the hard disk.
        if (nValueId == IDV_INSTALLED) {
            ext.aDevSlots[s->iSlot].wFlags |= DEVSLOT_INSTALLED;
        } else {
            ext.aDevSlots[s->iSlot].wFlags &= ~DEVSLOT_INSTALLED;
        }
        return TRUE;
    }
    if (nFeature == 447) {
        // Both bits go first, so that changing from one name to the other cannot leave the two on
        // together. Not installed simply leaves them off.
        ext.dwFeatures &= ~(DXF_JOBUSERNAME | DXF_ALTJOBUSERNAME);
        if (nValueId == IDV_JOBUSERNAME) {
            ext.dwFeatures |= DXF_JOBUSERNAME;
        } else if (nValueId == IDV_ALTJOBUSERNAME) {
            ext.dwFeatures |= DXF_ALTJOBUSERNAME;
        }
        return TRUE;
    }
    if (nFeature >= 1302 && nFeature <= 1304) {
        SetTray(pdm, nFeature, IsShifted(pInfo), nValueId);
        return TRUE;
    }
    return FALSE;
}

BOOL SetResolutionFromText(DRVDEVMODE* pdm, LPCWSTR pszText) {
    if (pdm == nullptr || pszText == nullptr) {
        return FALSE;
    }
    const INT cch = lstrlenW(pszText);
    // At least one digit must stand before the last three characters. Those three are dropped
    // without being compared.
    if (cch <= 3) {
        return FALSE;
    }
    // The text without its last three characters ("dpi").
    INT n = 0;
    for (INT i = 0; i < cch - 3; ++i) {
        // The limit is tested before the multiplication, so n grows to at most 1000009 and cannot
        // overflow. "600dpi" runs through 6, 60 and 600.
        if (pszText[i] < u'0' || pszText[i] > u'9' || n > 100000) {
            return FALSE;
        }
        n = n * 10 + (pszText[i] - u'0');
    }
    // dmPrintQuality is a SHORT, so 32767 is the largest value that fits; zero is no resolution.
    if (n <= 0 || n > 0x7FFF) {
        return FALSE;
    }
    if (pdm->dm.dmPrintQuality != n) {
        pdm->dm.dmPrintQuality = static_cast<SHORT>(n);
    }
    return TRUE;
}

INT GetLockedFeatureValue(const DRVDEVMODE* pdm, INT nFeature) {
    if (pdm == nullptr) {
        return 0;
    }
    const DRVEXTRA& ext = pdm->ext;
    const BOOL fBitmap = (ext.dwFeatures & DXF_BITMAPMODE) != 0;
    const BOOL fOverlay = (ext.wOverlayFlags & OVERLAY_ON) != 0;
    switch (nFeature) {
    // The 1 merely says that the resolution is locked; it is not a value id like the other results
    // and must not be looked up as text.
    case FEATURE_RESOLUTION: return (ext.dwOptions & DXO_FORCE600) ? 1 : 0;
    // In bitmap mode this feature and 442, 443, 444 and 455 are each locked to the value of their
    // clear bit; 433, for example, goes to 488.
    case 433: return fBitmap ? 488 : 0;
    case 442: return fBitmap ? 477 : 0;
    case 443: return fBitmap ? 540 : 0;
    case 444: return fBitmap ? 544 : 0;
    case 455: return fBitmap ? 481 : 0;
    case 454: {
        BOOL fConversion = FALSE;
        // The form name must match a listed name exactly. "A4->A3" locks 454 to 860, its clear-bit
        // value, even with the overlay off.
        for (const char16_t* psz : kConversionForms) {
            fConversion = fConversion || lstrcmpW(pdm->dm.dmFormName, psz) == 0;
        }
        return fConversion || fOverlay ? 860 : 0;
    }
    // Here the overlay locks to the value of the set bit, whereas it locks 454 to that of the
    // clear bit.
    case 456: return fOverlay ? 474 : 0;
    default: return 0;
    }
}

DWORD GetOverlayTrayWordOf(const DRVDEVMODE* pdm) {
    if (pdm == nullptr || !(pdm->ext.wOverlayFlags & OVERLAY_ON)) {
        return 0;
    }
    CHAR szPath[OVERLAY_PATH_MAX] = {};
    OVERLAYHEADER header = {};
    // A path that cannot be built or a header that cannot be read gives 0, the same answer as an
    // overlay that is off, so callers cannot tell these apart.
    if (!BuildFormOverlayPath(szPath, sizeof(szPath), pdm) || !ReadFormOverlayHeader(&header, szPath)) {
        return 0;
    }
    return header.dwTrayCode;
}

BOOL IsFeatureShownFor(const DRVDEVMODE* pdm, const DEVICEINFO* pInfo, DWORD dwOverlayTrayWord, INT nFeature) {
    if (pdm == nullptr) {
        return FALSE;
    }
    const BOOL fShifted = IsShifted(pInfo);
    switch (nFeature) {
    // The overlay's tray is shown even when it is not installed. Otherwise the slot follows the
    // numbering: shifted, 302 looks at feeder 3.
    case 302: return Installed(pdm, fShifted ? SLOT_FEEDER3 : SLOT_FEEDER2) || dwOverlayTrayWord == OVERLAYTRAY_2;
    case 303: return Installed(pdm, fShifted ? SLOT_FEEDER4 : SLOT_FEEDER3) || dwOverlayTrayWord == OVERLAYTRAY_3;
    // With shifted numbering this tray has no slot, so the overlay's word is the one thing that
    // can show it.
    case 304: return (!fShifted && Installed(pdm, SLOT_FEEDER4)) || dwOverlayTrayWord == OVERLAYTRAY_4;
    default: return TRUE;
    }
}

BOOL IsFeatureLineKept(const DRVDEVMODE* pdm, const DEVICEINFO* pInfo, HMODULE hLang, const MODELDATA* pModel,
                       INT nFeature) {
    if (pdm == nullptr) {
        return FALSE;
    }
    const DEVSLOT* s = pdm->ext.aDevSlots;
    switch (nFeature) {
    // This line needs its slot flag set, while the next case needs a flag clear.
    case 328: return (s[SLOT_HCS].wFlags & DEVSLOT_PRESENT) != 0;
    case 770: return (s[SLOT_HDD].wFlags & 0x2) == 0;
    case 1302:
    case 1303:
    case 1304: {
        DWORD iSlot = 0;
        if (!TraySlotOf(nFeature, IsShifted(pInfo), &iSlot)) {
            return FALSE;
        }
        // An installed tray keeps its line without asking the model. One that is not installed
        // needs the model to list its slot, or the line goes.
        if (Installed(pdm, iSlot)) {
            return TRUE;
        }
        WCHAR szKey[KEY_STRING_MAX + 1] = {};
        // The key strings must have consecutive ids in feature order: 1303 uses IDS_KEY_FEEDER2 +
        // 1. If the string cannot be loaded, the line is dropped.
        const UINT id = static_cast<UINT>(IDS_KEY_FEEDER2 + (nFeature - 1302));
        return LoadStringW(hLang, id, szKey, KEY_STRING_MAX + 1) > 0 &&
               FindModelWord(pModel, MT_INPUTSLOT, szKey) != nullptr;
    }
    default: return TRUE;
    }
}
