// The value of each settings-summary line: its text from the working copy and
// whether it differs from the applied copy. Values are language-module strings
// by id, or numbers and names formatted here.
#include <strsafe.h>

#include <cstring>

#include "model_data.h"
#include "paper_lists.h"
#include "settings_summary.h"
#include "stamp_store.h"

namespace {

// Name compared with both the form name and the output paper name when the two-up page order is
// worked out.
constexpr char16_t kReplyPostcard[] = u"往復はがき";

// The state of one GetSummaryValueText call, handed to each helper. The caller empties pszValue
// first, so a helper that finds no matching string can simply write nothing and leave an empty
// value. fChanged starts FALSE and gathers differences as the helper compares the two copies.
struct VALUECTX {
    const PAGECONTEXT* pCtx;
    const DRVDEVMODE* pdm;  // the working copy
    const DRVDEVMODE* pap;  // the applied copy
    HMODULE hLang;
    LPWSTR pszValue;
    DWORD cchValue;
    BOOL fChanged;
};

// Text longer than the buffer is cut to cchValue - 1 characters and still terminated, so a long
// name shortens the line instead of failing it.
void SetText(VALUECTX& v, LPCWSTR psz) { StringCchCopyW(v.pszValue, v.cchValue, psz); }

// The buffer is emptied first, so a missing language module or a zero or negative id gives an
// empty value. cchValue must not be 0, since LoadStringW would then store a pointer in the buffer
// instead of text; GetSummaryValueText turns that size away.
void SetString(VALUECTX& v, INT id) {
    v.pszValue[0] = 0;
    if (v.hLang != nullptr && id > 0) {
        LoadStringW(v.hLang, static_cast<UINT>(id), v.pszValue, static_cast<int>(v.cchValue));
    }
}

void AppendText(VALUECTX& v, LPCWSTR psz) { StringCchCatW(v.pszValue, v.cchValue, psz); }

// Goes through a local buffer because LoadStringW writes from the start of its target and would
// overwrite the text gathered so far.
void AppendString(VALUECTX& v, INT id) {
    WCHAR sz[SUMMARY_VALUE_MAX + 1] = {};
    if (v.hLang != nullptr) {
        LoadStringW(v.hLang, static_cast<UINT>(id), sz, SUMMARY_VALUE_MAX + 1);
    }
    AppendText(v, sz);
}

// A value string picked by a number from a table; nothing outside it.
template <size_t N>
void PickString(VALUECTX& v, DWORD n, const INT (&ids)[N], DWORD first = 0) {
    // first is the number that belongs to the table's first id. With first 1 and the duplex table,
    // 2 gives ids[1], string 523, while 0 or 4 leaves the value untouched. A negative short cast
    // to DWORD becomes huge and so also falls outside.
    if (n >= first && n - first < N) {
        SetString(v, ids[n - first]);
    }
}

template <typename T>
void ChangedWhen(VALUECTX& v, const T& now, const T& applied) {
    // Differences are OR-ed in, so a value built from several fields may call this once for each
    // of them in any order; a later equal pair does not clear an earlier difference.
    v.fChanged = v.fChanged || now != applied;
}

// Both words are masked before the comparison, because many settings share one flag word and a
// change to a neighbour's bit must not mark this line.
void BitValue(VALUECTX& v, DWORD now, DWORD applied, DWORD bit, INT idSet, INT idClear) {
    SetString(v, (now & bit) ? idSet : idClear);
    ChangedWhen(v, now & bit, applied & bit);
}

BOOL SlotInstalled(const DRVDEVMODE* pdm, DWORD iSlot) {
    return (pdm->ext.aDevSlots[iSlot].wFlags & DEVSLOT_INSTALLED) != 0;
}

// The whole flag word and the slot's value are compared, so a line can count as changed even where
// its text reads the same in both copies.
void SlotChanged(VALUECTX& v, DWORD iSlot) {
    const DEVSLOT& a = v.pdm->ext.aDevSlots[iSlot];
    const DEVSLOT& b = v.pap->ext.aDevSlots[iSlot];
    ChangedWhen(v, a.wFlags, b.wFlags);
    ChangedWhen(v, a.wValue, b.wValue);
}

// Feeder1..Feeder5: the kind of tray installed.
void FeederValue(VALUECTX& v, DWORD iSlot) {
    // Values 1 and 6 share one text, 3 and 10 another. An installed feeder with some other value
    // keeps the empty text the caller prepared.
    const DEVSLOT& s = v.pdm->ext.aDevSlots[iSlot];
    if (!(s.wFlags & DEVSLOT_INSTALLED)) {
        SetString(v, 484);
    } else if (s.wValue == 1 || s.wValue == 6) {
        SetString(v, 485);
    } else if (s.wValue == 3 || s.wValue == 10) {
        SetString(v, 486);
    }
    SlotChanged(v, iSlot);
}

void OptionValue(VALUECTX& v, DWORD iSlot) {
    SetString(v, SlotInstalled(v.pdm, iSlot) ? 487 : 484);
    SlotChanged(v, iSlot);
}

void NupOrderValue(VALUECTX& v) {
    const DRVEXTRA& e = v.pdm->ext;
    // One page per sheet has a fixed text, whatever order is stored. Two pages depend on paper and
    // orientation as well as the stored order; larger layouts use the stored order directly as the
    // table index.
    if (e.wNup == 1) {
        SetString(v, 518);
    } else if (e.wNup == 2) {
        DWORD k = e.wNupOrder;
        // An output paper index of 0 means the form name decides; otherwise the output paper name
        // does. A FALSE from IsLayoutPaperUi has the same effect as the postcard.
        const BOOL fSpecial = (lstrcmpW(v.pdm->dm.dmFormName, kReplyPostcard) == 0 && e.wOutPaperIndex == 0) ||
                              (lstrcmpW(e.szOutPaperName, kReplyPostcard) == 0 && e.wOutPaperIndex != 0) ||
                              !IsLayoutPaperUi(v.pdm, v.pCtx->pSheet->pModel);
        if (fSpecial) {
            k += 2;
        }
        // The landscape table is the portrait one turned by two places, so adding 2 to k picks the
        // pair the other orientation would use. Order 0 in portrait gives 514, or 516 in the
        // special case; in landscape it gives 516, or 514 in the special case.
        static const INT kPortrait[] = {514, 515, 516, 517};
        static const INT kLandscape[] = {516, 517, 514, 515};
        if (v.pdm->dm.dmOrientation == DMORIENT_PORTRAIT) {
            PickString(v, k, kPortrait);
        } else {
            PickString(v, k, kLandscape);
        }
    } else {
        static const INT kOrders[] = {518, 519, 520, 521};
        PickString(v, e.wNupOrder, kOrders);
    }
    ChangedWhen(v, e.wNupOrder, v.pap->ext.wNupOrder);
}

// The paper source: a cover-sheet or paper-detail set-up, else the display
// name of the model's input slot for dmDefaultSource.
void SourceValue(VALUECTX& v) {
    const DRVEXTRA& e = v.pdm->ext;
    // Cover sheets are tested before paper detail and win when both are set. Either one replaces
    // the slot name, so only its own field is compared and dmDefaultSource is left out.
    if (e.dwCoverSheets == 1) {
        SetString(v, 320);
        ChangedWhen(v, e.dwCoverSheets, v.pap->ext.dwCoverSheets);
        return;
    }
    if (e.dwPaperDetail == 1) {
        SetString(v, 321);
        ChangedWhen(v, e.dwPaperDetail, v.pap->ext.dwPaperDetail);
        return;
    }
    ChangedWhen(v, v.pdm->dm.dmDefaultSource, v.pap->dm.dmDefaultSource);
    const MODELDATA* pModel = v.pCtx->pSheet->pModel;
    const DWORD cSlots = ModelTableCount(pModel, MT_INPUTSLOT);
    LPCWSTR pszSlot = nullptr;
    // The search ends at the first matching row that yields a name. The cast through WORD stops
    // sign extension of the signed dmDefaultSource: 0x8001 must compare as 0x8001, not as
    // 0xFFFF8001.
    for (DWORD i = 0; i < cSlots && pszSlot == nullptr; ++i) {
        const MODELWORD* pRow = GetModelWord(pModel, MT_INPUTSLOT, i);
        if (pRow != nullptr && pRow->dwValue == static_cast<DWORD>(static_cast<WORD>(v.pdm->dm.dmDefaultSource))) {
            pszSlot = ModelString(pModel, pRow->offName);
        }
    }
    if (pszSlot == nullptr || v.hLang == nullptr) {
        return;
    }
    // Parallel tables: the slot's name from the model is looked up among the kKeys strings, and
    // the kNames string at the same index is shown, so 219 leads to 319. Entries must be added to
    // both at the same place. A name that matches no key leaves the value empty.
    static const INT kKeys[] = {200, 201, 202, 203, 204, 205, 219, 207, 226, 227};
    static const INT kNames[] = {300, 301, 302, 303, 304, 305, 319, 307, 326, 327};
    for (size_t k = 0; k < sizeof kKeys / sizeof kKeys[0]; ++k) {
        WCHAR szKey[SUMMARY_VALUE_MAX + 1] = {};
        LoadStringW(v.hLang, static_cast<UINT>(kKeys[k]), szKey, SUMMARY_VALUE_MAX + 1);
        // An empty key is skipped, so a string absent from the language module cannot match a slot
        // with an empty name.
        if (szKey[0] != 0 && lstrcmpW(szKey, pszSlot) == 0) {
            SetString(v, kNames[k]);
            return;
        }
    }
}

void JobUserValue(VALUECTX& v) {
    const DRVEXTRA& e = v.pdm->ext;
    const DRVEXTRA& a = v.pap->ext;
    // The first bit takes precedence when both are set; string 502 stands for neither.
    if (e.dwFeatures & DXF_JOBUSERNAME) {
        SetText(v, e.szJobUserName);
    } else if (e.dwFeatures & DXF_ALTJOBUSERNAME) {
        SetText(v, e.szAltJobUserName);
    } else {
        SetString(v, 502);
    }
    ChangedWhen(v, e.dwFeatures & (DXF_JOBUSERNAME | DXF_ALTJOBUSERNAME),
                a.dwFeatures & (DXF_JOBUSERNAME | DXF_ALTJOBUSERNAME));
    // The alternate name counts only while its bit is set in the working copy, so a leftover name
    // that is switched off does not mark the line.
    if ((e.dwFeatures & DXF_ALTJOBUSERNAME) && lstrcmpW(e.szAltJobUserName, a.szAltJobUserName) != 0) {
        v.fChanged = TRUE;
    }
}

// The trays paper sorting uses, joined by ",": a tray after the first named
// tray is written by its number alone.
void SortTraysValue(VALUECTX& v) {
    const DRVEXTRA& e = v.pdm->ext;
    const DWORD dwMask = e.dwTrayCountMask;
    v.pszValue[0] = 0;
    BOOL fAny = FALSE;
    BOOL fNamed = FALSE;
    // A null pszShort means the tray has no number form: it is written by its full name and does
    // not count as the first named tray. Feeders 1 and 3 in the plain numbering give string 301
    // followed by ",3"; the manual tray in front adds its own name and a comma, and feeder 1 is
    // still written in full.
    auto add = [&](INT idName, LPCWSTR pszShort) {
        if (fAny) {
            AppendText(v, u",");
        }
        if (pszShort != nullptr && fNamed) {
            AppendText(v, pszShort);
        } else {
            AppendString(v, idName);
            fNamed = fNamed || pszShort != nullptr;
        }
        fAny = TRUE;
    };
    if (SlotInstalled(v.pdm, SLOT_MANUAL) && (e.dwFeatures & DXF_MANUALTRAYCOUNT)) {
        add(1307, nullptr);
    }
    // Bit 0x8 shifts the numbering: feeder 2 is shown as tray 1, feeder 3 as 2, feeder 4 as 3, and
    // feeder 1 comes last under its own name. The mask bits stay with the physical slots, so mask
    // 0x3 with both installed gives string 301, a comma and string 319.
    if (!(v.pCtx->pSheet->deviceInfo.wTrayNumbering & 0x8)) {
        if (SlotInstalled(v.pdm, SLOT_FEEDER1) && (dwMask & 0x1)) add(301, u"1");
        if (SlotInstalled(v.pdm, SLOT_FEEDER2) && (dwMask & 0x2)) add(302, u"2");
        if (SlotInstalled(v.pdm, SLOT_FEEDER3) && (dwMask & 0x4)) add(303, u"3");
        if (SlotInstalled(v.pdm, SLOT_FEEDER4) && (dwMask & 0x8)) add(304, u"4");
    } else {
        if (SlotInstalled(v.pdm, SLOT_FEEDER2) && (dwMask & 0x2)) add(301, u"1");
        if (SlotInstalled(v.pdm, SLOT_FEEDER3) && (dwMask & 0x4)) add(302, u"2");
        if (SlotInstalled(v.pdm, SLOT_FEEDER4) && (dwMask & 0x8)) add(303, u"3");
        if (SlotInstalled(v.pdm, SLOT_FEEDER1) && (dwMask & 0x1)) add(319, nullptr);
    }
    if (!fAny) {
        SetString(v, 484);
    }
    // Only the sorting choices are compared, so installing or removing a tray does not by itself
    // mark this line.
    ChangedWhen(v, e.dwFeatures & DXF_MANUALTRAYCOUNT, v.pap->ext.dwFeatures & DXF_MANUALTRAYCOUNT);
    ChangedWhen(v, dwMask & 0xF, v.pap->ext.dwTrayCountMask & 0xF);
}

// The printer memory: the standard size, or the size with what was added.
void MemoryValue(VALUECTX& v) {
    const MODELDATA* pModel = v.pCtx->pSheet->pModel;
    const MODELMEMORY* pDefault = GetModelDefaultMemory(pModel);
    // Signed 64-bit values, because the working size may be below the standard size and an
    // unsigned difference would wrap.
    const long long S = pDefault != nullptr ? pDefault->dwSizeKB : 0;
    const long long M = v.pdm->ext.dwMemoryKB;
    WCHAR szStandard[SUMMARY_VALUE_MAX + 1] = {};
    if (v.hLang != nullptr) {
        LoadStringW(v.hLang, 488, szStandard, SUMMARY_VALUE_MAX + 1);
    }
    BOOL fMatch = FALSE;
    const DWORD cRows = ModelTableCount(pModel, MT_MEMORYSIZE);
    // A size counts as an expansion when it lies 16384 to 17407 KB above the standard size or
    // equals a row of the model's table. The standard size itself, or a model without rows, leaves
    // fMatch FALSE.
    if (M != S && cRows > 0) {
        const long long extra = M - S - 16384;
        fMatch = extra >= 0 && extra <= 1023;
        for (DWORD i = 0; i < cRows && !fMatch; ++i) {
            const MODELMEMORY* pRow = GetModelMemory(pModel, i);
            fMatch = pRow != nullptr && pRow->dwSizeKB == M;
        }
    }
    const long long A = (M - S) / 1024;
    // With a standard size of 32768 KB and 49152 KB set, A is 16: the text is "48MB(... + 16MB)"
    // when DEVINFO_DEVICEDATA is set, and "32MB(...)" when it is not. An unmatched size also shows
    // the standard text.
    if (!fMatch || (A == 16 && !(v.pCtx->pSheet->deviceInfo.dwFlags & DEVINFO_DEVICEDATA))) {
        StringCchPrintfW(v.pszValue, v.cchValue, u"%dMB(%s)", static_cast<int>(S / 1024), szStandard);
    } else {
        StringCchPrintfW(v.pszValue, v.cchValue, u"%dMB(%s + %dMB)", static_cast<int>(M / 1024), szStandard,
                         static_cast<int>(A));
    }
    ChangedWhen(v, v.pdm->ext.dwMemoryKB, v.pap->ext.dwMemoryKB);
}

}  // namespace

// Both outputs are cleared before the context is checked, so they are defined on an early return.
// The switch maps the label's string id to a helper that writes the text and compares the copies.
// TRUE means the label has a value, not that the text is non-empty: a number outside its table
// gives TRUE with an empty string.
BOOL GetSummaryValueText(const PAGECONTEXT* pCtx, INT nStringId, LPWSTR pszValue, DWORD cchValue, BOOL* pfChanged) {
    if (pfChanged != nullptr) {
        *pfChanged = FALSE;
    }
    if (pszValue == nullptr || cchValue == 0) {
        return FALSE;
    }
    pszValue[0] = 0;
    if (pCtx == nullptr || pCtx->pSheet == nullptr) {
        return FALSE;
    }
    const SHEETSTATE* pSheet = pCtx->pSheet;
    VALUECTX v = {pCtx, &pSheet->dmWorking, &pSheet->dmApplied, pSheet->hLanguage, pszValue, cchValue, FALSE};
    const DEVMODEW& dm = v.pdm->dm;
    const DEVMODEW& dma = v.pap->dm;
    const DRVEXTRA& e = v.pdm->ext;
    const DRVEXTRA& a = v.pap->ext;
    BOOL fValue = TRUE;
    switch (nStringId) {
    case 301: FeederValue(v, SLOT_FEEDER1); break;
    case 302: FeederValue(v, SLOT_FEEDER2); break;
    case 303: FeederValue(v, SLOT_FEEDER3); break;
    case 304: FeederValue(v, SLOT_FEEDER4); break;
    case 305: FeederValue(v, SLOT_FEEDER5); break;
    case 309: OptionValue(v, SLOT_DUPLEX); break;
    case 316: OptionValue(v, SLOT_LCS); break;
    case 317: OptionValue(v, SLOT_FUT); break;
    case 354: OptionValue(v, SLOT_MANUAL); break;
    case 402:
        // The string id is computed, so each layout needs its string at 600 plus the page count: 4
        // pages load 604.
        SetString(v, 600 + e.wNup);
        ChangedWhen(v, e.wNup, a.wNup);
        break;
    case 403: {
        static const INT kFrames[] = {505, 506, 507, 508, 509};
        PickString(v, e.wNupFrame, kFrames);
        ChangedWhen(v, e.wNupFrame, a.wNupFrame);
        break;
    }
    case 404: NupOrderValue(v); break;
    case 407: {
        static const INT kDuplex[] = {522, 523, 524};
        PickString(v, static_cast<DWORD>(dm.dmDuplex), kDuplex, 1);
        ChangedWhen(v, dm.dmDuplex, dma.dmDuplex);
        break;
    }
    case 408: BitValue(v, e.dwFeatures, a.dwFeatures, DXF_BINDING, 526, 525); break;
    case 410: BitValue(v, e.dwFeatures, a.dwFeatures, DXF_COLLATE, 476, 477); break;
    case 412: BitValue(v, e.dwFeatures, a.dwFeatures, DXF_PAPERSORT, 476, 477); break;
    case 419:
        SetText(v, dm.dmFormName);
        v.fChanged = lstrcmpW(dm.dmFormName, dma.dmFormName) != 0;
        break;
    case 421:
        if (e.szOutPaperName[0] != 0) {
            SetText(v, e.szOutPaperName);
        } else {
            SetString(v, 468);
        }
        v.fChanged = lstrcmpW(e.szOutPaperName, a.szOutPaperName) != 0;
        break;
    case 422: BitValue(v, e.dwFeatures, a.dwFeatures, DXF_USEROUTPAPER, 861, 860); break;
    case 423: BitValue(v, e.dwFeatures, a.dwFeatures, DXF_MANUALZOOM, 476, 477); break;
    case 424:
        // The zoom is shown only for one page per sheet.
        if (e.wNup == 1) {
            StringCchPrintfW(pszValue, cchValue, u"%d %%", static_cast<int>(e.wZoom));
        } else {
            SetText(v, u"---");
        }
        ChangedWhen(v, e.wZoom, a.wZoom);
        // Moving between one page and several switches the text between a percentage and dashes,
        // so it counts as a change even when wZoom is equal. Going from 2 pages to 4 does not.
        ChangedWhen(v, e.wNup == 1, a.wNup == 1);
        break;
    case 425: {
        static const INT kOrientation[] = {527, 528};
        PickString(v, static_cast<DWORD>(dm.dmOrientation), kOrientation, 1);
        ChangedWhen(v, dm.dmOrientation, dma.dmOrientation);
        break;
    }
    case 426: SourceValue(v); break;
    case 428:
        StringCchPrintfW(pszValue, cchValue, u"%d", static_cast<int>(dm.dmCopies));
        ChangedWhen(v, dm.dmCopies, dma.dmCopies);
        break;
    case 432:
        StringCchPrintfW(pszValue, cchValue, u"%ddpi", static_cast<int>(dm.dmPrintQuality));
        ChangedWhen(v, dm.dmPrintQuality, dma.dmPrintQuality);
        break;
    case 433: BitValue(v, e.dwFeatures, a.dwFeatures, DXF_PATTERNRES, 538, 488); break;
    case 434: BitValue(v, e.dwFeatures, a.dwFeatures, DXF_BITMAPMODE, 489, 488); break;
    case 438: BitValue(v, e.dwFeatures, a.dwFeatures, 0x10000, 476, 477); break;
    case 439: BitValue(v, e.dwFeatures, a.dwFeatures, DXF_TONERSAVE, 572, 571); break;
    case 440: {
        static const INT kLevels[] = {492, 493, 494, 495, 496};
        // Levels run from 1 to 5; 0 shows nothing.
        PickString(v, e.wFeatureValue, kLevels, 1);
        ChangedWhen(v, e.wFeatureValue, a.wFeatureValue);
        break;
    }
    case 442: BitValue(v, e.dwFeatures, a.dwFeatures, DXF_TTSUBST, 476, 477); break;
    case 443: BitValue(v, e.dwFeatures, a.dwFeatures, DXF_OCRPITCH, 539, 540); break;
    case 444: BitValue(v, e.dwFeatures, a.dwFeatures, DXF_WHITETEXT, 541, 544); break;
    case 447: JobUserValue(v); break;
    case 448: BitValue(v, e.wOverlayFlags, a.wOverlayFlags, OVERLAY_ON, 476, 477); break;
    case 449: SortTraysValue(v); break;
    case 450: BitValue(v, e.dwFeatures, a.dwFeatures, DXF_BIT80, 474, 475); break;
    case 453: BitValue(v, e.dwOptions, a.dwOptions, DXO_TTSUBSTDEFAULT, 478, 479); break;
    case 454: BitValue(v, e.dwOptions, a.dwOptions, DXO_CONVERSIONFORM, 478, 479); break;
    case 455: BitValue(v, e.dwOptions, a.dwOptions, DXO_JIS78FONT, 482, 481); break;
    case 456: BitValue(v, e.dwOptions, a.dwOptions, DXO_COMPATMARGIN, 474, 475); break;
    case 459: MemoryValue(v); break;
    case 554: {
        // GetStampName is given no buffer size, so it gets a local buffer, and the last character
        // is forced to zero before the text is copied into the caller's buffer. Only the low word
        // selects the stamp, while the comparison uses the whole number.
        WCHAR szName[SUMMARY_VALUE_MAX + 1] = {};
        GetStampName(pSheet->hPrinter, static_cast<WORD>(e.dwStampNumber & 0xFFFF), szName);
        szName[SUMMARY_VALUE_MAX] = 0;
        SetText(v, szName);
        ChangedWhen(v, e.dwStampNumber, a.dwStampNumber);
        break;
    }
    // Uses the same two strings as 439 but the other way round: here the set bit gives 571.
    case 570: BitValue(v, e.dwFeatures, a.dwFeatures, 0x10000000, 571, 572); break;
    case 731:
        // Only the exact value 1 selects 572; other values read as 571.
        SetString(v, e.dwRotate180 == 1 ? 572 : 571);
        ChangedWhen(v, e.dwRotate180, a.dwRotate180);
        break;
    case 779: {
        static const INT kModes[] = {762, 763, 764};
        PickString(v, e.dwHoldMode, kModes);
        ChangedWhen(v, e.dwHoldMode, a.dwHoldMode);
        break;
    }
    case 840: BitValue(v, e.dwOptions, a.dwOptions, DXO_PATTERN8X8, 905, 488); break;
    case 841: BitValue(v, e.dwOptions, a.dwOptions, DXO_PATTERN24, 906, 907); break;
    case 842: BitValue(v, e.dwOptions, a.dwOptions, DXO_ALLOWJOURNAL, 1013, 1014); break;
    case 854: {
        static const INT kOutputs[] = {850, 329, 330};
        PickString(v, e.wOutputChoice, kOutputs);
        ChangedWhen(v, e.wOutputChoice, a.wOutputChoice);
        break;
    }
    case 876:
        // Computed like the page layout's id: mode 3 loads string 873.
        SetString(v, 870 + e.wImageAdjustMode);
        ChangedWhen(v, e.wImageAdjustMode, a.wImageAdjustMode);
        break;
    case 1011: BitValue(v, e.dwOptions, a.dwOptions, DXO_SQUARECODE, 1013, 1014); break;
    case 1012: BitValue(v, e.dwOptions, a.dwOptions, DXO_FORCE600, 1013, 1014); break;
    // Read from the page context, not from the working copy, so there is nothing to compare and
    // the line does not count as changed.
    case 1094: SetString(v, (pCtx->dwFlags & PAGECTX_MOPYING) ? 1093 : 1092); break;
    default: fValue = FALSE; break;  // headings and the printer's name: a label only
    }
    if (pfChanged != nullptr) {
        *pfChanged = v.fChanged;
    }
    return fValue;
}
