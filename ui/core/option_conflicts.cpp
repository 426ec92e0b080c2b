// The rules of the option-consistency pass, in their fixed order. After every
// rule the constraint resolver settles the devmode again, so each rule sees the
// settled result of the ones before it.
#include "option_conflicts.h"

#include <cstring>
#include <initializer_list>

#include "conflict_messages.h"
#include "constraints.h"
#include "form_overlay.h"
#include "language_module.h"
#include "option_tables.h"
#include "page_helpers.h"
#include "sheet_state.h"

namespace {

// Decides for one devmode which settings may be chosen at the moment, corrects the settings and
// their aShadow copies to match, and enables or disables the dialog controls and summary items.
// ResolveOptionConflictsFor snapshots the devmode, applies the form overlay and then runs the
// rules, handing the shared pointers to the helpers in a PASS. A rule that is allowed takes the
// user's choice back from the copy; one that is locked protects that choice for later.
// ResolveOptionConflicts adds the summary tree as the item sink and finally applies the sheet's
// rights, which can only disable.
const char16_t* const kConversionForms[] = {
    u"A3->A4", u"A3->B4", u"A4->A3", u"A4x2->A4", u"A4->B4",   u"A4->B5", u"B4->A3",
    u"B4->A4", u"B4->B5", u"B5->A4", u"B5->B4",   u"B5x2->B5", u"LP->A4", u"LP->B4",
};
// Papers that keep their output paper even when the form lies outside the
// model's custom-size window (models of *Version 4 and later).
const char16_t* const kRotatedPapers[] = {
    u"A3 横", u"B4 (JIS) 横", u"A4 横", u"B5 (JIS) 横", u"Letter 横", u"はがき 横", u"封筒 洋形 4 号 横",
};
const char16_t* const kA4Papers[] = {u"A4"};
// PaperSortAllowed uses this wider list from model version 4 on; below that only plain A4 counts.
const char16_t* const kA4PapersV4[] = {u"A4", u"A4 Small", u"A4 Transverse", u"A4 横"};
constexpr char16_t kLongPaper[] = u"長尺紙";

template <size_t N>
BOOL IsOneOf(LPCWSTR psz, const char16_t* const (&names)[N]) {
    // The array is taken by reference, so its length comes from its type and the tables need no
    // end marker. The comparison is case-sensitive.
    for (const char16_t* n : names) {
        if (lstrcmpW(psz, n) == 0) {
            return TRUE;
        }
    }
    return FALSE;
}

// Borrowed pointers for one pass. pdm changes from rule to rule, while pBefore keeps the state
// from before the overlay was applied. pItems may be null.
struct PASS {
    DRVDEVMODE* pdm;
    const DRVDEVMODE* pBefore;
    const DEVICEINFO* pInfo;
    HANDLE hPrinter;
    const MODELDATA* pModel;
    HWND hDlg;
    const SUMMARYITEMS* pItems;
    HMODULE hLang;
};

void Settle(const PASS& p) { ResolveDevmodeConstraints(p.pdm, p.pInfo, p.hPrinter, p.pModel); }

void Controls(const PASS& p, std::initializer_list<INT> ids, BOOL fOn) {
    for (INT id : ids) {
        EnableDlgItem(p.hDlg, id, fOn);
    }
}

void Item(const SUMMARYITEMS* pItems, INT id, BOOL fOn) {
    // Without a sink the rules still correct the devmode; just the item updates drop out.
    if (pItems != nullptr && pItems->pfnEnable != nullptr) {
        pItems->pfnEnable(pItems->pvContext, id, fOn);
    }
}

// A setting and its chosen-value copy: restored when allowed; when locked and
// changed, the copy keeps the value the pass started with.
template <typename T, typename C>
void Rule(T& value, C& copy, const T& before, BOOL fAllowed) {
    // Suppose wNup is 4 at the start and gets forced to 1 while locked: it differs from before, so
    // the copy becomes 4. In the next locked pass before and value are both 1, so the copy stays
    // 4, and the first allowed pass brings 4 back. Comparing with the copy instead would lose this
    // distinction.
    if (fAllowed) {
        value = static_cast<T>(copy);
    } else if (value != before) {
        copy = static_cast<C>(before);
    }
}

// One bit of a word and the same bit of its copy.
template <typename W>
void BitRule(W& value, W& copy, W before, W bit, BOOL fAllowed) {
    // Works on a single bit so that neighbours sharing the word keep their own state. With bit
    // 0x04, before 0x0D and value 0x09, the XOR gives 0x04: the bit changed while locked, and the
    // copy gets it set again.
    if (fAllowed) {
        value = static_cast<W>((value & ~bit) | (copy & bit));
    } else if ((value ^ before) & bit) {
        copy = static_cast<W>((copy & ~bit) | (before & bit));
    }
}

// The limit of 32 includes the terminator, so at most 31 characters are copied and the result is
// always terminated.
void CopyText(LPWSTR pszTo, LPCWSTR pszFrom) { lstrcpynW(pszTo, pszFrom, 32); }

BOOL OverlayOn(const DRVDEVMODE* pdm) { return (pdm->ext.wOverlayFlags & OVERLAY_ON) != 0; }

BOOL IsListed(const MODELDATA* pModel, LPCWSTR pszName) {
    return FindModelForm(pModel, MT_FORMPORT, pszName) != nullptr;
}

BOOL IsLongPaper(const DRVDEVMODE* pdm) { return lstrcmpW(GetEffectivePaperName(pdm), kLongPaper) == 0; }

BOOL Installed(const DRVDEVMODE* pdm, DWORD iSlot) {
    return (pdm->ext.aDevSlots[iSlot].wFlags & DEVSLOT_INSTALLED) != 0;
}

// Step 1: the paper, all four fields together.
void PaperRule(const PASS& p) {
    DEVMODEW& dm = p.pdm->dm;
    DRVSHADOW& sh = p.pdm->ext.aShadow;
    const DEVMODEW& b = p.pBefore->dm;
    const BOOL fAllowed = !OverlayOn(p.pdm);
    // Name, size code and dimensions move as a group in both directions. If one of the four has
    // changed, all are saved, so the copy cannot mix the name of one paper with the dimensions of
    // another.
    if (fAllowed) {
        CopyText(dm.dmFormName, sh.szFormName);
        dm.dmPaperSize = static_cast<SHORT>(sh.wPaperSize);
        dm.dmPaperLength = static_cast<SHORT>(sh.wPaperLength);
        dm.dmPaperWidth = static_cast<SHORT>(sh.wPaperWidth);
    } else if (lstrcmpW(dm.dmFormName, b.dmFormName) != 0 || dm.dmPaperSize != b.dmPaperSize ||
               dm.dmPaperLength != b.dmPaperLength || dm.dmPaperWidth != b.dmPaperWidth) {
        CopyText(sh.szFormName, b.dmFormName);
        sh.wPaperSize = static_cast<WORD>(b.dmPaperSize);
        sh.wPaperLength = static_cast<WORD>(b.dmPaperLength);
        sh.wPaperWidth = static_cast<WORD>(b.dmPaperWidth);
    }
    Controls(p, {1201, 1202, 1203, 1204}, fAllowed);
    Item(p.pItems, 419, fAllowed);
}

void RestoreOutPaper(DRVEXTRA& ext) {
    ext.wOutPaperIndex = ext.aShadow.wOutPaperIndex;
    ext.wOutPaperLength = ext.aShadow.wOutPaperLength;
    ext.wOutPaperWidth = ext.aShadow.wOutPaperWidth;
    CopyText(ext.szOutPaperName, ext.aShadow.szOutPaperName);
}

// The source is a parameter because OutPaperRule saves either the current output paper or the one
// from the start of the pass.
void KeepOutPaper(DRVSHADOW& sh, const DRVEXTRA& from) {
    sh.wOutPaperIndex = from.wOutPaperIndex;
    sh.wOutPaperLength = from.wOutPaperLength;
    sh.wOutPaperWidth = from.wOutPaperWidth;
    CopyText(sh.szOutPaperName, from.szOutPaperName);
}

// Step 4: the output paper.
void OutPaperRule(const PASS& p) {
    DRVEXTRA& ext = p.pdm->ext;
    const DRVEXTRA& b = p.pBefore->ext;
    // Relies on DXF_USEROUTPAPER having been settled by the rule that runs just before this one.
    const BOOL fAllowed = !OverlayOn(p.pdm) && (ext.dwFeatures & DXF_USEROUTPAPER);
    if (fAllowed) {
        const MODELHEADER& h = p.pModel->hdr;
        // Devmode dimensions are in tenths of a millimetre; times 100 they can be compared with
        // the model's limits. A width of 2100 becomes 210000. The form is measured as it was at
        // the start of the pass.
        const LONG w = p.pBefore->dm.dmPaperWidth * 100, l = p.pBefore->dm.dmPaperLength * 100;
        const BOOL fOutside = w < static_cast<LONG>(h.dwMinFormWidth) || w > static_cast<LONG>(h.dwMaxFormWidth) ||
                              l < static_cast<LONG>(h.dwMinFormLength) || l > static_cast<LONG>(h.dwMaxFormLength);
        const BOOL fExempt = h.dwVersion >= 4 && IsOneOf(GetEffectivePaperName(p.pdm), kRotatedPapers);
        // With no output paper named at the start and a form outside the window, the copy holds no
        // usable choice for this form, so the current output paper is saved into it. In the other
        // cases the copy wins.
        if (b.szOutPaperName[0] == 0 && fOutside && !fExempt) {
            // The 297 x 900 mm form is an exception to this and takes its output paper from the
            // copy although it lies outside the window.
            if (p.pBefore->dm.dmPaperWidth == 2970 && p.pBefore->dm.dmPaperLength == 9000) {
                RestoreOutPaper(ext);
            } else {
                KeepOutPaper(ext.aShadow, ext);  // the output paper the constraint resolver chose
            }
        } else {
            RestoreOutPaper(ext);
        }
    } else if ((b.dwFeatures & DXF_USEROUTPAPER) && !(ext.dwFeatures & DXF_USEROUTPAPER) &&
               lstrcmpW(ext.szOutPaperName, b.szOutPaperName) != 0) {
        // Reached when the bit went off during this pass and the name changed with it. If the bit
        // was already off at the start, the copy still holds the earlier choice and is left alone.
        KeepOutPaper(ext.aShadow, b);
    }
    Controls(p, {1206, 1207, 1208}, fAllowed);
    Item(p.pItems, 421, fAllowed);
}

// Step 17: whether duplex may be chosen at all.
void DuplexRule(const PASS& p) {
    DRVDEVMODE* pdm = p.pdm;
    DRVEXTRA& ext = pdm->ext;
    LONG w = 0, l = 0;
    GetRulePaperSize(pdm, &w, &l);
    const INT nSource = pdm->dm.dmDefaultSource;
    // Every condition must hold: the unit is installed, and the paper, the media types for the
    // current source and the output choice all permit duplex. The result goes to dwDuplexAllowed
    // and the summary item; dmDuplex itself is not changed here.
    const BOOL fAllowed = Installed(pdm, SLOT_DUPLEX) &&
                          IsDuplexAllowedForPaper(GetEffectivePaperName(pdm), w, l, p.pModel->hdr.dwVersion) &&
                          IsAutoMediaAllowedForSlot(nSource, ext.wAutoMediaType) &&
                          IsTrayMediaAllowedForSlot(nSource, ext.wTrayMediaType) &&
                          IsManualMediaAllowedForSlot(nSource, ext.wManualMediaType) &&
                          IsDuplexAllowedForOutput(ext.wOutputChoice);
    if (!IsLongPaper(pdm) && ext.aShadow.wPrintQuality == 1200) {
        pdm->dm.dmPrintQuality = 1200;
        ext.aShadow.wPrintQuality = static_cast<WORD>(p.pBefore->dm.dmPrintQuality);
    }
    ext.dwDuplexAllowed = fAllowed ? 1 : 0;
    Item(p.pItems, 407, fAllowed);
}

// Step 23: paper sort needs the A4 family, the automatic source and two trays.
BOOL PaperSortAllowed(const PASS& p) {
    const DRVDEVMODE* pdm = p.pdm;
    const DRVEXTRA& ext = pdm->ext;
    LPCWSTR pszPaper = GetEffectivePaperName(pdm);
    const BOOL fA4 = p.pModel->hdr.dwVersion >= 4 ? IsOneOf(pszPaper, kA4PapersV4) : IsOneOf(pszPaper, kA4Papers);
    if (!IsListed(p.pModel, pszPaper) || !fA4) {
        return FALSE;
    }
    WCHAR szAuto[25] = {};
    // The automatic slot is found by its localized name among the model's input slots. If the
    // string or the slot is missing, the source check is skipped rather than failed.
    if (LoadStringW(p.hLang, IDS_KEY_AUTO, szAuto, 25) > 0) {
        const MODELWORD* pAuto = FindModelWord(p.pModel, MT_INPUTSLOT, szAuto);
        if (pAuto != nullptr && pdm->dm.dmDefaultSource != static_cast<SHORT>(pAuto->dwValue)) {
            return FALSE;
        }
    }
    // The manual tray counts as a source only when it is both installed and included by its
    // feature bit.
    DWORD cSources = (ext.dwFeatures & DXF_MANUALTRAYCOUNT) && Installed(pdm, SLOT_MANUAL) ? 1 : 0;
    // Bit i of the mask belongs to slot SLOT_FEEDER1 + i, so the four feeder slots must stay
    // consecutive. A mask of 3 with both feeders installed gives two sources, enough for sorting;
    // a mask of 1 needs the manual tray as the second.
    for (DWORD i = 0; i < 4; ++i) {
        if ((ext.dwTrayCountMask & (1u << i)) && Installed(pdm, SLOT_FEEDER1 + i)) {
            ++cSources;
        }
    }
    return cSources >= 2;
}

}  // namespace

BOOL IsConversionForm(const DRVDEVMODE* pdm, const MODELDATA* pModel) {
    // The name alone is not enough: a conversion form counts only when the model lists it too.
    return IsOneOf(pdm->dm.dmFormName, kConversionForms) && IsListed(pModel, pdm->dm.dmFormName);
}

void ResolveOptionConflictsFor(DRVDEVMODE* pdm, const DEVICEINFO* pInfo, HANDLE hPrinter, const MODELDATA* pModel,
                               HWND hDlg, const SUMMARYITEMS* pItems, HMODULE hLang) {
    // Returns before any control is touched, so the dialog keeps its state when there is nothing
    // to judge.
    if (pdm == nullptr || pModel == nullptr) {
        return;
    }
    DRVDEVMODE* pBefore = static_cast<DRVDEVMODE*>(GlobalAlloc(GPTR, sizeof(DRVDEVMODE)));
    // Without a snapshot the rules cannot tell what changed, so only the constraints are applied;
    // copies, controls and items stay as they are.
    if (pBefore == nullptr) {
        ResolveDevmodeConstraints(pdm, pInfo, hPrinter, pModel);
        return;
    }
    *pBefore = *pdm;
    const PASS p = {pdm, pBefore, pInfo, hPrinter, pModel, hDlg, pItems, hLang};
    DEVMODEW& dm = pdm->dm;
    DRVEXTRA& ext = pdm->ext;
    DRVSHADOW& sh = ext.aShadow;
    const DRVEXTRA& b = pBefore->ext;

    // Runs after the snapshot was taken, so a setting altered by the overlay counts as changed and
    // the user's choice is saved in its copy.
    ApplyFormOverlay(pdm, hPrinter, pModel, pInfo != nullptr ? pInfo->wTrayNumbering : 0);
    Settle(p);
    Item(pItems, 451, pInfo != nullptr && (pInfo->dwFlags & DEVINFO_DEVICEDATA));

    PaperRule(p);
    Settle(p);

    // The condition is worked out afresh for each rule, because the settling in between may change
    // what it depends on.
    BOOL f = !OverlayOn(pdm) && !IsConversionForm(pdm, pModel);
    BitRule<DWORD>(ext.dwFeatures, sh.dwFeatures, b.dwFeatures, DXF_USEROUTPAPER, f);
    Controls(p, {1205, 1209, 1210}, f);
    Item(pItems, 422, f);
    Settle(p);

    // Manual zoom needs one page per sheet, and the N-up rule further down needs manual zoom off,
    // so the two exclude each other. Zoom is decided first.
    f = !OverlayOn(pdm) && !IsConversionForm(pdm, pModel) && ext.wNup == 1;
    BitRule<DWORD>(ext.dwFeatures, sh.dwFeatures, b.dwFeatures, DXF_MANUALZOOM, f);
    Controls(p, {1212, 1213}, f);
    Item(pItems, 423, f);
    Settle(p);

    OutPaperRule(p);
    Settle(p);

    // These two forms lock the orientation, but only if the model lists them.
    f = !OverlayOn(pdm) && !(IsListed(pModel, dm.dmFormName) &&
                             (lstrcmpW(dm.dmFormName, u"LP->A4") == 0 || lstrcmpW(dm.dmFormName, u"LP->B4") == 0));
    Rule(dm.dmOrientation, sh.wOrientation, pBefore->dm.dmOrientation, f);
    Controls(p, {1218, 1220, 1216, 1217, 1219}, f);
    Item(pItems, 425, f);
    Settle(p);

    // The cover and detail-sheet sources follow the layout paper.
    DWORD* const apSources[] = {&ext.dwFrontCoverSource, &ext.dwBackCoverSource,   &ext.dwStartSheetSource,
                                &ext.dwEndSheetSource,   &ext.dwDetailSheetSource, &ext.dwCoverBodySource};
    DWORD* const apCopies[] = {&sh.dwFrontCoverSource, &sh.dwBackCoverSource,   &sh.dwStartSheetSource,
                               &sh.dwEndSheetSource,   &sh.dwDetailSheetSource, &sh.dwCoverBodySource};
    const DWORD adwBefore[] = {b.dwFrontCoverSource, b.dwBackCoverSource,   b.dwStartSheetSource,
                               b.dwEndSheetSource,   b.dwDetailSheetSource, b.dwCoverBodySource};
    // The three arrays are matched by index, so their order must stay the same. IsLayoutPaper is
    // asked again in each round because Settle has run since.
    for (int i = 0; i < 6; ++i) {
        Rule(*apSources[i], *apCopies[i], adwBefore[i], IsLayoutPaper(pdm, pModel));
        Settle(p);
    }

    // Cover sheets and paper detail exclude each other: each is allowed only while the other is 0.
    // Cover sheets go first, so the next rule sees their restored value.
    f = !OverlayOn(pdm) && !IsLongPaper(pdm) && ext.dwPaperDetail == 0;
    Rule(ext.dwCoverSheets, sh.dwCoverSheets, b.dwCoverSheets, f);
    Controls(p, {2901}, f);
    Settle(p);

    f = !OverlayOn(pdm) && !IsLongPaper(pdm) && IsLayoutPaper(pdm, pModel) && ext.dwCoverSheets == 0;
    Rule(ext.dwPaperDetail, sh.dwPaperDetail, b.dwPaperDetail, f);
    Controls(p, {2902}, f);
    Settle(p);

    f = !OverlayOn(pdm) && !IsLongPaper(pdm) && IsLayoutPaper(pdm, pModel);
    Rule(dm.dmDefaultSource, sh.wDefaultSource, pBefore->dm.dmDefaultSource, f);
    Controls(p, {1221, 1222, 1223}, f);
    Item(pItems, 426, f);
    Settle(p);

    LONG w = 0, l = 0;
    GetRulePaperSize(pdm, &w, &l);
    const DWORD dwVersion = pModel->hdr.dwVersion;
    const INT nSource = dm.dmDefaultSource;
    f = TRUE;
    // Source 7 (DMBIN_AUTO) is judged by wAutoMediaType and the listed tray sources by
    // wTrayMediaType. Other sources, such as 4 (DMBIN_MANUAL), leave the tray media type free.
    if (nSource == 7) {
        f = AllowAnyTrayMedia(GetEffectivePaperName(pdm), w, l, ext.wAutoMediaType, dwVersion) != 0;
    } else if (nSource == 1 || nSource == 2 || nSource == 3 || nSource == 11 || nSource == 256) {
        f = AllowAnyTrayMedia(GetEffectivePaperName(pdm), w, l, ext.wTrayMediaType, dwVersion) != 0;
    }
    Rule(ext.wTrayMediaType, sh.wTrayMediaType, b.wTrayMediaType, f);
    Controls(p, {1224, 1225, 1226}, f);
    Item(pItems, 427, f);
    Settle(p);

    // Paper size and source are read again, since settling the tray media may have changed them.
    // Only the manual source can lock the manual media type.
    GetRulePaperSize(pdm, &w, &l);
    f = dm.dmDefaultSource != 4 ||
        AllowAnyManualMedia(GetEffectivePaperName(pdm), w, l, ext.wManualMediaType, dwVersion) != 0;
    Rule(ext.wManualMediaType, sh.wManualMediaType, b.wManualMediaType, f);
    Controls(p, {3463, 3464}, f);
    Item(pItems, 669, f);
    Settle(p);

    // Comes after the source and media rules because it judges duplex by their settled values.
    DuplexRule(p);
    Settle(p);

    f = (ext.dwFeatures & DXF_MANUALZOOM) != 0;
    // For a conversion form without manual zoom the rule is skipped altogether, so a zoom changed
    // during the pass does not touch the user's copy.
    if (f || !IsConversionForm(pdm, pModel)) {
        Rule(ext.wZoom, sh.wZoom, b.wZoom, f);
    }
    Controls(p, {1214, 1215, 1177}, f);
    Item(pItems, 424, f);
    Settle(p);

    const BOOL fNup = !OverlayOn(pdm) && !IsConversionForm(pdm, pModel) && !(ext.dwFeatures & DXF_MANUALZOOM);
    Rule(ext.wNup, sh.wNup, b.wNup, fNup);
    ext.dwNupAllowed = fNup ? 1 : 0;
    Item(pItems, 402, fNup);
    Settle(p);

    // A frame makes sense only with several pages on the sheet. The N-up rule has already restored
    // wNup, so this tests the settled number.
    f = fNup && ext.wNup != 1;
    Rule(ext.wNupFrame, sh.wNupFrame, b.wNupFrame, f);
    Controls(p, {1115, 1116, 1117}, f);
    Item(pItems, 403, f);
    Settle(p);

    f = !OverlayOn(pdm) && !IsConversionForm(pdm, pModel) && !(ext.dwFeatures & DXF_MANUALZOOM) && ext.wNup != 1;
    Rule(ext.wNupOrder, sh.wNupOrder, b.wNupOrder, f);
    Controls(p, {1120, 1121}, f);
    // The second pair of order controls needs more than two pages: with wNup 2 only 1120 and 1121
    // are enabled, with 4 all of them.
    Controls(p, {1124, 1125}, f && ext.wNup != 2);
    Item(pItems, 404, f);
    Settle(p);

    // Collation is never locked here, so its bit always comes back from the copy.
    BitRule<DWORD>(ext.dwFeatures, sh.dwFeatures, b.dwFeatures, DXF_COLLATE, TRUE);
    Controls(p, {1140, 1139, 1141, 4142, 4143, 4144}, TRUE);
    Item(pItems, 410, TRUE);
    DWORD dwStampOn = 0;
    // The stamp record is a byte array, so the value is copied out instead of being read through a
    // cast pointer that might be misaligned.
    memcpy(&dwStampOn, ext.abStampRecord + STAMPREC_ON, sizeof(dwStampOn));
    Item(pItems, 554, dwStampOn == 1);
    Item(pItems, 557, ext.dwLabelOn == 1);
    Item(pItems, 558, ext.dwLabelOn == 1);
    Settle(p);

    f = PaperSortAllowed(p);
    BitRule<DWORD>(ext.dwFeatures, sh.dwFeatures, b.dwFeatures, DXF_PAPERSORT, f);
    Controls(p, {1143, 1142, 1144}, f);
    Controls(p, {1167, 1166, 1168}, TRUE);
    Item(pItems, 412, f);
    Item(pItems, 735, TRUE);
    Settle(p);

    // dmDuplex 2 and 3 are the two-sided modes DMDUP_VERTICAL and DMDUP_HORIZONTAL; with one-sided
    // printing there is no binding to choose.
    f = Installed(pdm, SLOT_DUPLEX) && (dm.dmDuplex == 2 || dm.dmDuplex == 3);
    BitRule<DWORD>(ext.dwFeatures, sh.dwFeatures, b.dwFeatures, DXF_BINDING, f);
    Controls(p, {1134, 1135}, f);
    Item(pItems, 408, f);
    Settle(p);

    f = !OverlayOn(pdm) && !IsConversionForm(pdm, pModel) && !(ext.dwFeatures & DXF_MANUALZOOM) && ext.wNup != 1;
    BitRule<DWORD>(ext.dwFeatures, sh.dwFeatures, b.dwFeatures, DXF_NUPFRAME, f);
    Controls(p, {1118, 1119}, f);
    Item(pItems, 405, f);
    Settle(p);

    // Bitmap mode locks this bit and, further down, the three text bits.
    f = !(ext.dwFeatures & DXF_BITMAPMODE);
    BitRule<DWORD>(ext.dwFeatures, sh.dwFeatures, b.dwFeatures, DXF_PATTERNRES, f);
    Item(pItems, 433, f);
    Settle(p);

    f = !(ext.dwOptions & DXO_FORCE600);
    BitRule<DWORD>(ext.dwFeatures, sh.dwFeatures, b.dwFeatures, DXF_TONERSAVE, f);
    Controls(p, {1044}, f);
    Item(pItems, 432, f);
    Settle(p);

    const struct {
        DWORD dwBit;
        INT nItem;
    } kTextBits[] = {{DXF_TTSUBST, 442}, {DXF_WHITETEXT, 444}, {DXF_OCRPITCH, 443}};
    for (const auto& t : kTextBits) {
        f = !(ext.dwFeatures & DXF_BITMAPMODE);
        BitRule<DWORD>(ext.dwFeatures, sh.dwFeatures, b.dwFeatures, t.dwBit, f);
        Item(pItems, t.nItem, f);
        Settle(p);
    }

    f = !OverlayOn(pdm);
    BitRule<DWORD>(ext.dwOptions, sh.dwOptions, b.dwOptions, DXO_COMPATMARGIN, f);
    Controls(p, {1297}, f);
    Item(pItems, 456, f);
    Settle(p);

    // The reverse of the other overlay conditions: this bit follows the user's copy only while the
    // overlay is on.
    BitRule<WORD>(ext.wOverlayFlags, sh.wOverlayFlags, b.wOverlayFlags, OVERLAY_SWITCH, OverlayOn(pdm));
    Settle(p);

    // Sets a control's state only; no setting is stored for it in this step.
    Controls(p, {446}, !OverlayOn(pdm) && !IsConversionForm(pdm, pModel));
    Settle(p);

    Item(pItems, 599, TRUE);
    Settle(p);

    GlobalFree(pBefore);
}

// Only disables, so it has to run after the rules, which would otherwise enable the same controls
// again.
void DisableBySheetRights(HWND hDlg, const SUMMARYITEMS* pItems, BOOL fMayEdit, BOOL fAdvanced, BOOL fMayWriteData) {
    static const INT kEditControls[] = {
        1108, 1109, 1110, 1112, 1115, 1118, 1111, 1113, 1114, 1116, 1117, 1119, 1120, 1121, 1127, 1128, 1134, 1135,
        1153, 1154, 1155, 1156, 1157, 1158, 1159, 1160, 1161, 1162, 1163, 1164, 1165, 4142, 4143, 4144, 1140, 1139,
        1141, 1143, 1142, 1144, 1145, 1166, 1167, 1168, 1012, 1201, 1202, 1203, 1204, 1205, 1231, 1206, 1207, 1208,
        1209, 1210, 1212, 1213, 1214, 1215, 1218, 1220, 1216, 1217, 1219, 2900, 1221, 1222, 1223, 2901, 2902, 1224,
        1225, 1226, 1232, 1233, 1234, 1227, 1228, 1229, 1230, 1050, 1046, 3740, 3741, 3742, 1740, 1739, 1749, 1294,
        1295, 1296, 1297, 1749, 1090, 3473, 3474, 1301, 1063, 3315, 1064, 1065, 1002, -1,
    };
    static const INT kEditItems[] = {
        402, 403, 404, 407, 408, 553, 554, 669, 556, 557, 558, 410, 412, 413, 735, 415, 419, 421,
        422, 423, 424, 425, 731, 426, 427, 854, 428, 432, 433, 434, 435, 436, 438, 439, 440, 442,
        443, 444, 446, 447, 448, 449, 570, 450, 453, 454, 455, 456, 457, 459, 301, 302, 303, 304,
        305, 306, 354, 308, 309, 310, 311, 312, 313, 314, 315, 316, 317, 318, 451, -1,
    };
    static const INT kAdvancedControls[] = {
        1201, 1202, 1203, 1204, 1218, 1220, 1216, 1217, 1219, 1221, 1222, 1223, 1227, 1228, 1229, 1230, 1002, -1,
    };
    static const INT kAdvancedItems[] = {407, 419, 425, 731, 426, 428, 432, -1};
    // Both lists are read up to -1, which must stay the last entry.
    auto disable = [&](const INT* pControls, const INT* pItemIds) {
        for (; pControls != nullptr && *pControls != -1; ++pControls) {
            EnableDlgItem(hDlg, *pControls, FALSE);
        }
        for (; pItemIds != nullptr && *pItemIds != -1; ++pItemIds) {
            Item(pItems, *pItemIds, FALSE);
        }
    };
    if (!fMayEdit) {
        disable(kEditControls, kEditItems);
    }
    // TRUE takes rights away here. The advanced lists are subsets of the edit lists, so this adds
    // nothing when editing is already barred.
    if (fAdvanced) {
        disable(kAdvancedControls, kAdvancedItems);
    }
    if (!fMayWriteData) {
        EnableDlgItem(hDlg, 1355, FALSE);
    }
}

// ---------------------------------------------------------------------------
// The pages' form: the summary tree's lines as the items' sink
// ---------------------------------------------------------------------------

namespace {

void EnableTreeItem(void* pvContext, INT nStringId, BOOL fOn) {
    // pvContext is the PAGECONTEXT that ResolveOptionConflicts placed in its SUMMARYITEMS.
    SetSettingsTreeItemEnabled(static_cast<PAGECONTEXT*>(pvContext), nStringId, fOn);
}

}  // namespace

void SetSettingsTreeItemEnabled(PAGECONTEXT* pCtx, INT nStringId, BOOL fOn) {
    if (pCtx == nullptr || pCtx->hSummaryTree == nullptr) {
        return;
    }
    HTREEITEM hItem = FindSettingsTreeItem(pCtx, nStringId);
    // The rules name items without knowing which lines the tree has, so a missing line is passed
    // over silently.
    if (hItem == nullptr) {
        return;
    }
    TVITEMW item = {};
    item.mask = TVIF_HANDLE | TVIF_PARAM;
    item.hItem = hItem;
    // The item's data is fetched first because only one bit of it may change.
    if (!SendMessageW(pCtx->hSummaryTree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) {
        return;
    }
    DWORD dwData = static_cast<DWORD>(item.lParam);
    // Bit 0x10000 marks a disabled line. Data of 0x192 becomes 0x10192 when disabled and 0x192
    // again when enabled.
    dwData = fOn ? (dwData & ~0x10000u) : (dwData | 0x10000u);
    item.mask = TVIF_HANDLE | TVIF_PARAM;
    item.lParam = static_cast<LPARAM>(dwData);
    SendMessageW(pCtx->hSummaryTree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

void ResolveOptionConflicts(DRVDEVMODE* pdm, PAGECONTEXT* pCtx, const DEVICEINFO* pInfo, HANDLE hPrinter,
                            const MODELDATA* pModel, HWND hDlg, HMODULE hLang, DWORD dwSheetFlags) {
    // The sink lives on the stack, which suffices because it is used only during the calls below.
    const SUMMARYITEMS items = {EnableTreeItem, pCtx};
    const SUMMARYITEMS* pItems = pCtx != nullptr ? &items : nullptr;
    ResolveOptionConflictsFor(pdm, pInfo, hPrinter, pModel, hDlg, pItems, hLang);
    // Rights come last because some rules enable controls unconditionally, such as the collation
    // ones (1140), which a sheet without edit rights must still show as disabled. The null check
    // matches the early return of the pass.
    if (pdm != nullptr && pModel != nullptr) {
        DisableBySheetRights(hDlg, pItems, (dwSheetFlags & SHEET_MAYEDIT) != 0, (dwSheetFlags & SHEET_ADVANCED) != 0,
                             (dwSheetFlags & SHEET_MAYWRITEDATA) != 0);
    }
}
