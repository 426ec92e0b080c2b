// ResolveDevmodeConstraints: the rules that settle a devmode, in their fixed
// order: installed-tray chain, form and output paper looked up in the spooler's
// forms, conversion state, output-paper derivation, paper-dependent forcing
// through the option tables, source by installed trays, output choice, duplex,
// zoom, N-up, and the feature bits the situation does not allow.
#include "constraints.h"

#include "forms.h"
#include "language_module.h"
#include "model_data.h"
#include "option_tables.h"

#include <cstring>

namespace {

// Compared by exact name in three steps: it lowers a 1200 quality to 600, decides the source by
// the manual slot, and resets the output choice when the model lists it.
const WCHAR kLongPaper[] = u"長尺紙";

// Rotated names exempt from the custom-size test (generation 4 and later).
const WCHAR* const kRotatedExempt[] = {
    u"A3 横", u"B4 (JIS) 横", u"A4 横", u"B5 (JIS) 横", u"Letter 横", u"はがき 横", u"封筒 洋形 4 号 横",
};

// Names of the A4 class for paper sort.
const WCHAR* const kA4ClassNames[] = {u"A4"};
// Accepted in addition to the list above from model version 4 on; IsA4ClassName makes that test.
const WCHAR* const kA4ClassNamesV4[] = {u"A4 Small", u"A4 Transverse", u"A4 横"};

// Papers that allow the layout features.
const WCHAR* const kLayoutForms[] = {
    u"A3", u"A4", u"A5", u"B4 (JIS)", u"B5 (JIS)", u"Letter", u"はがき", u"往復はがき",
};
// Read from model version 4 on. With an older model these names get no special treatment, yet
// IsLayoutPaper can still accept the paper by its measurements.
const WCHAR* const kLayoutFormsV4[] = {
    u"A3 Transverse", u"A3 横",        u"A4 Small",
    u"A4 Transverse", u"A4 横",        u"A5 Transverse",
    u"A5 横",         u"B4 (JIS) 横",  u"B5 (JIS) Transverse",
    u"B5 (JIS) 横",   u"Letter Small", u"Letter Transverse",
    u"Note",          u"Letter 横",    u"はがき 横",
    u"往復はがき 横",
};

// N is deduced from the array, so a name added to a list is searched without a count to maintain.
template <size_t N>
BOOL IsOneOf(LPCWSTR pszName, const WCHAR* const (&names)[N]) {
    for (size_t i = 0; i < N; ++i) {
        if (lstrcmpW(pszName, names[i]) == 0) {
            return TRUE;
        }
    }
    return FALSE;
}

// lstrcmpW distinguishes case, so a form named "a4" does not match "A4".
BOOL Equals(LPCWSTR a, LPCWSTR b) { return lstrcmpW(a, b) == 0; }

// A negative class means the name is not a conversion paper.
BOOL IsConversionName(LPCWSTR pszName) { return GetConversionPaperClass(pszName) >= 0; }

// The sources that share one media type, wTrayMediaType; the automatic and manual sources have a
// field each.
BOOL IsTraySource(INT nSource) {
    return nSource == SOURCE_TRAY1 || nSource == SOURCE_TRAY2 || nSource == SOURCE_TRAY3 || nSource == SOURCE_TRAY11 ||
           nSource == SOURCE_TRAY256;
}

// Everything the rules share while one devmode is settled.
struct RESOLVECTX {
    // Edited in place, so each step sees what the steps before it decided.
    DRVDEVMODE* pdm;
    // May be null. Rules that depend on the device's state test for that and then leave their
    // fields alone.
    const DEVICEINFO* pInfo;
    HANDLE hPrinter;
    const MODELDATA* pModel;
    HMODULE hLang;
    // Owned by ResolveDevmodeConstraints, which frees it at the end. A form's position here plus
    // one is what the devmode stores as its paper number.
    PFORM_INFO_1W pForms;
    DWORD cForms;
    DWORD dwVersion;
};

// Reads the devmode's own slot flags, not pInfo, so a feeder cleared by ResolveTrayChain counts as
// absent in every later step.
BOOL Installed(const RESOLVECTX& c, DWORD iSlot) { return IsSlotInstalled(c.pdm, iSlot); }

// Only the installed bit is dropped; the slot's other flags survive.
void ClearInstalled(RESOLVECTX& c, DWORD iSlot) {
    c.pdm->ext.aDevSlots[iSlot].wFlags &= static_cast<WORD>(~DEVSLOT_INSTALLED);
}

// The portrait table serves as the list of the model's papers whatever the orientation is.
BOOL IsListed(const RESOLVECTX& c, LPCWSTR pszName) { return FindModelForm(c.pModel, MT_FORMPORT, pszName) != nullptr; }

// The text is emptied first, and a missing or empty resource gives FALSE, so callers never compare
// against leftover characters.
BOOL LoadKey(const RESOLVECTX& c, UINT uId, WCHAR (&szKey)[KEY_STRING_MAX + 1]) {
    szKey[0] = 0;
    return LoadStringW(c.hLang, uId, szKey, KEY_STRING_MAX + 1) > 0;
}

// The effective paper: the output paper when one is set, else the form.
struct PAPER {
    LPCWSTR pszName;
    LONG lWidth;
    LONG lLength;
};

// The index decides, not the name. The returned name points into the devmode and follows later
// changes to that text, while the sizes are copies; a step that runs after the paper changed has
// to call this again.
PAPER EffectivePaper(const DRVDEVMODE* pdm) {
    if (pdm->ext.wOutPaperIndex != 0) {
        return {pdm->ext.szOutPaperName, pdm->ext.wOutPaperWidth, pdm->ext.wOutPaperLength};
    }
    // The devmode keeps these as signed 16-bit values; going through WORD keeps a size above 32767
    // tenths of a millimetre from turning negative.
    return {pdm->dm.dmFormName, static_cast<WORD>(pdm->dm.dmPaperWidth), static_cast<WORD>(pdm->dm.dmPaperLength)};
}

// Gives a zero-based position, or -1 cast to DWORD when the spooler has no form of that name.
DWORD FindSpoolerForm(const RESOLVECTX& c, LPCWSTR pszName) { return FindFormByName(c.pForms, c.cForms, pszName); }

// The form fields from the *DefaultForm record, at its spooler position (9 when absent).
void SetDefaultFormAsForm(RESOLVECTX& c) {
    // Without a default record the current name and size stay, and only the paper number is looked
    // up again.
    DEVMODEW& dm = c.pdm->dm;
    const MODELFORM* pDefault = GetModelDefaultForm(c.pModel);
    if (pDefault != nullptr) {
        // The model measures in micrometres and the devmode in tenths of a millimetre: 210000
        // becomes 2100.
        dm.dmPaperLength = static_cast<SHORT>(pDefault->dwLength / 100);
        dm.dmPaperWidth = static_cast<SHORT>(pDefault->dwWidth / 100);
        CopyDevmodeText(dm.dmFormName, CCHFORMNAME, ModelString(c.pModel, pDefault->offName));
    }
    // Set before the lookup so that a name unknown to the spooler still leaves a valid paper
    // number.
    dm.dmPaperSize = DMPAPER_A4;
    const DWORD iForm = FindSpoolerForm(c, dm.dmFormName);
    if (iForm != static_cast<DWORD>(-1)) {
        dm.dmPaperSize = static_cast<SHORT>(iForm + 1);
    }
}

// The output-paper twin of SetDefaultFormAsForm. The index ends up nonzero on either path, which
// makes EffectivePaper use the output paper from here on.
void SetDefaultFormAsOutPaper(RESOLVECTX& c) {
    DRVEXTRA& ext = c.pdm->ext;
    const MODELFORM* pDefault = GetModelDefaultForm(c.pModel);
    if (pDefault != nullptr) {
        ext.wOutPaperLength = static_cast<WORD>(pDefault->dwLength / 100);
        ext.wOutPaperWidth = static_cast<WORD>(pDefault->dwWidth / 100);
        CopyDevmodeText(ext.szOutPaperName, 32, ModelString(c.pModel, pDefault->offName));
    }
    ext.wOutPaperIndex = DMPAPER_A4;
    const DWORD iForm = FindSpoolerForm(c, ext.szOutPaperName);
    if (iForm != static_cast<DWORD>(-1)) {
        ext.wOutPaperIndex = static_cast<WORD>(iForm + 1);
    }
}

// --- Step 1: a feeder counts as installed only while every feeder before it is.
void ResolveTrayChain(RESOLVECTX& c) {
    // Slot flags that came from the device itself are taken as they are; the chain rule applies to
    // flags from other origins.
    if (c.pInfo == nullptr || (c.pInfo->dwFlags & DEVINFO_DEVICEDATA) != 0) {
        return;
    }
    // With feeders 1, 2 and 4 marked, feeder 3 breaks the chain, so 4 is cleared, and 5 would be
    // as well. The loop relies on the feeder slots having consecutive numbers.
    BOOL fChain = Installed(c, SLOT_FEEDER1);
    for (DWORD i = SLOT_FEEDER2; i <= SLOT_FEEDER5; ++i) {
        if (!fChain) {
            ClearInstalled(c, i);
        }
        fChain = fChain && Installed(c, i);
    }
}

// --- Steps 2 and 3: form and output paper from the spooler's forms.
void ResolveFormAndOutPaper(RESOLVECTX& c) {
    DRVDEVMODE* pdm = c.pdm;
    // The spooler's entry is looked up by name, so the stored paper number plays no part; a form
    // deleted since the devmode was saved is replaced by the model's default.
    const DWORD iForm = FindSpoolerForm(c, pdm->dm.dmFormName);
    if (iForm != static_cast<DWORD>(-1)) {
        SetDevmodeForm(pdm, &c.pForms[iForm], iForm);
    } else {
        SetDefaultFormAsForm(c);
    }
    // Here the name tells whether an output paper was asked for, not the index.
    if (pdm->ext.szOutPaperName[0] != 0) {
        const DWORD iOut = FindSpoolerForm(c, pdm->ext.szOutPaperName);
        if (iOut != static_cast<DWORD>(-1)) {
            SetDevmodeOutPaper(pdm, &c.pForms[iOut], iOut);
        } else {
            SetDefaultFormAsOutPaper(c);
        }
    } else {
        ClearDevmodeOutPaper(pdm);
    }
}

// Tests the form, not the output paper. Tenths of a millimetre are scaled to the model's
// micrometres, so 2100 is compared as 210000, and a size equal to a limit is inside.
BOOL IsOutsideCustomRange(const RESOLVECTX& c) {
    const MODELHEADER& h = c.pModel->hdr;
    const LONG lWidth = static_cast<LONG>(c.pdm->dm.dmPaperWidth) * 100;
    const LONG lLength = static_cast<LONG>(c.pdm->dm.dmPaperLength) * 100;
    return lWidth < static_cast<LONG>(h.dwMinFormWidth) || lWidth > static_cast<LONG>(h.dwMaxFormWidth) ||
           lLength < static_cast<LONG>(h.dwMinFormLength) || lLength > static_cast<LONG>(h.dwMaxFormLength);
}

BOOL IsRotatedExempt(const RESOLVECTX& c, LPCWSTR pszName) {
    return c.dwVersion >= 4 && IsOneOf(pszName, kRotatedExempt);
}

// TBL_OutPaperTable: pairs of terminated UTF-16 strings (form name, output
// paper name). The output paper of the pair for dmFormName, when that form exists.
void ApplyOutPaperTable(RESOLVECTX& c) {
    // A writable array because GetPrinterDataW takes its value name as a non-const pointer.
    WCHAR szValue[] = u"TBL_OutPaperTable";
    DWORD dwType = 0, cbNeeded = 0;
    // The first call passes no buffer and only asks for the size; ERROR_MORE_DATA is therefore the
    // normal answer.
    DWORD dwResult = GetPrinterDataW(c.hPrinter, szValue, &dwType, nullptr, 0, &cbNeeded);
    if ((dwResult != ERROR_MORE_DATA && dwResult != ERROR_SUCCESS) || cbNeeded < sizeof(WCHAR)) {
        return;
    }
    WCHAR* pTable = static_cast<WCHAR*>(GlobalAlloc(GPTR, cbNeeded + sizeof(WCHAR)));
    if (pTable == nullptr) {
        return;
    }
    DWORD cbRead = 0;
    // This read can fail, for example when the value grew since the size was asked. The output
    // paper chosen by DeriveOutPaper then stands.
    dwResult = GetPrinterDataW(c.hPrinter, szValue, &dwType, reinterpret_cast<LPBYTE>(pTable), cbNeeded, &cbRead);
    if (dwResult == ERROR_SUCCESS) {
        // Only whole strings inside the value are read; a last string without
        // its terminator is ignored.
        const DWORD cch = (cbRead < cbNeeded ? cbRead : cbNeeded) / sizeof(WCHAR);
        // Shared by all calls of nextString, which moves it past each string's terminator. For
        // A,0,B,0,0,0 the first pair is A and B, and the second pair is two empty strings, which
        // ends the loop.
        DWORD i = 0;
        auto nextString = [&](LPCWSTR* ppsz) -> BOOL {
            const DWORD iStart = i;
            while (i < cch && pTable[i] != 0) {
                ++i;
            }
            if (i >= cch) {
                return FALSE;
            }
            *ppsz = pTable + iStart;
            ++i;
            return TRUE;
        };
        LPCWSTR pszForm = nullptr;
        LPCWSTR pszOut = nullptr;
        while (nextString(&pszForm) && nextString(&pszOut)) {
            if (pszForm[0] == 0 && pszOut[0] == 0) {
                break;  // the list's final terminator
            }
            // The first pair for the form decides. If its output paper is unknown to the spooler,
            // the search still ends and the earlier choice remains.
            if (Equals(pszForm, c.pdm->dm.dmFormName)) {
                const DWORD iOut = FindSpoolerForm(c, pszOut);
                if (iOut != static_cast<DWORD>(-1)) {
                    SetDevmodeOutPaper(c.pdm, &c.pForms[iOut], iOut);
                }
                break;
            }
        }
    }
    GlobalFree(pTable);
}

// --- Step 6: derive the output paper unless the user chose one that fits.
void DeriveOutPaper(RESOLVECTX& c) {
    DRVDEVMODE* pdm = c.pdm;
    const BOOL fOutside = IsOutsideCustomRange(c);
    const BOOL fUserOutPaper = (pdm->ext.dwFeatures & DXF_USEROUTPAPER) != 0;
    const BOOL fNoOutPaper = pdm->ext.wOutPaperIndex == 0;
    // A user's choice normally ends this step. It is overruled when no output paper is set and the
    // form itself lies outside the model's range, since something printable must then be found.
    if (fUserOutPaper && !(fNoOutPaper && fOutside && !IsRotatedExempt(c, pdm->dm.dmFormName))) {
        return;
    }
    // 297 x 900 mm in tenths of a millimetre. A form of this size keeps itself as the paper even
    // when it is outside the range.
    const BOOL fLongPaperSize = pdm->dm.dmPaperWidth == 2970 && pdm->dm.dmPaperLength == 9000;
    if (fOutside && !IsRotatedExempt(c, pdm->dm.dmFormName) && !fLongPaperSize) {
        SetDefaultFormAsOutPaper(c);
    } else {
        ClearDevmodeOutPaper(pdm);
    }
    // Runs last so that a pair in the printer's table replaces both the default and the cleared
    // output paper.
    ApplyOutPaperTable(c);
}

// --- Step 7: paper-dependent forcing through the option tables.
void ForceByPaper(RESOLVECTX& c, BOOL fOverlay) {
    DRVDEVMODE* pdm = c.pdm;
    DEVMODEW& dm = pdm->dm;
    DRVEXTRA& ext = pdm->ext;
    // Taken after DeriveOutPaper, so the tables are asked about the sheet that is really fed.
    const PAPER p = EffectivePaper(pdm);
    const DWORD v = c.dwVersion;

    // The source has to be settled first because it selects which media type is checked below; the
    // media types of the other sources keep their values.
    dm.dmDefaultSource = static_cast<SHORT>(ResolveSlotForPaper(p.pszName, p.lWidth, p.lLength, dm.dmDefaultSource, v));
    if (dm.dmDefaultSource == SOURCE_MANUAL) {
        ext.wManualMediaType =
            static_cast<WORD>(ResolveManualMediaForPaper(p.pszName, p.lWidth, p.lLength, ext.wManualMediaType, v));
    } else if (dm.dmDefaultSource == SOURCE_AUTO) {
        ext.wAutoMediaType =
            static_cast<WORD>(ResolveAutoMediaForPaper(p.pszName, p.lWidth, p.lLength, ext.wAutoMediaType, v));
    } else if (IsTraySource(dm.dmDefaultSource)) {
        ext.wTrayMediaType =
            static_cast<WORD>(ResolveTrayMediaForPaper(p.pszName, p.lWidth, p.lLength, ext.wTrayMediaType, v));
    }
    // A first pass by paper alone. ResolveOutputChoice and ResolveDuplex start from these values
    // and narrow them by media type and installed units.
    ext.wOutputChoice = static_cast<WORD>(ResolveOutputForPaper(p.pszName, p.lWidth, p.lLength, ext.wOutputChoice, v));
    dm.dmDuplex = static_cast<SHORT>(ResolveDuplexForPaper(p.pszName, p.lWidth, p.lLength, dm.dmDuplex, v));

    if (Equals(p.pszName, kLongPaper) && dm.dmPrintQuality == 1200) {
        dm.dmPrintQuality = 600;
    }
    // Looks at the form rather than the effective paper, because these names describe the
    // conversion and not the sheet.
    if (IsListed(c, dm.dmFormName) && (Equals(dm.dmFormName, u"LP->A4") || Equals(dm.dmFormName, u"LP->B4"))) {
        dm.dmOrientation = DMORIENT_LANDSCAPE;
    }
    const BOOL fLayout = IsLayoutPaper(pdm, c.pModel);
    // Sheets and covers cannot be drawn from the trays for such a paper, so each of their sources
    // becomes manual feed.
    if (!fLayout) {
        ext.dwDetailSheetSource = SOURCE_MANUAL;
        ext.dwFrontCoverSource = SOURCE_MANUAL;
        ext.dwBackCoverSource = SOURCE_MANUAL;
        ext.dwCoverBodySource = SOURCE_MANUAL;
        ext.dwStartSheetSource = SOURCE_MANUAL;
        ext.dwEndSheetSource = SOURCE_MANUAL;
    }
    // Testing the paper detail first lets it win over cover sheets: detail 1 with covers 2 on a
    // layout paper leaves detail 1 and covers 0. With an overlay both end at 0.
    if (fOverlay || ext.dwPaperDetail != 0) {
        ext.dwCoverSheets = 0;
    }
    if (fOverlay || !fLayout || ext.dwCoverSheets != 0) {
        ext.dwPaperDetail = 0;
    }
}

// The value of the *InputSlot row named like a key string; FALSE when none.
BOOL FindSlotValueByKey(const RESOLVECTX& c, UINT uKey, INT* pnValue) {
    // The row's low 16 bits are returned as a signed value, to be comparable with dmDefaultSource.
    // The output is written only on success.
    WCHAR szKey[KEY_STRING_MAX + 1];
    if (!LoadKey(c, uKey, szKey)) {
        return FALSE;
    }
    const MODELWORD* pRow = FindModelWord(c.pModel, MT_INPUTSLOT, szKey);
    if (pRow == nullptr) {
        return FALSE;
    }
    *pnValue = static_cast<SHORT>(static_cast<WORD>(pRow->dwValue));
    return TRUE;
}

// The name of the *InputSlot row whose value is the source; none when no row has it.
LPCWSTR FindSlotName(const RESOLVECTX& c, INT nSource) {
    const DWORD cRows = ModelTableCount(c.pModel, MT_INPUTSLOT);
    for (DWORD i = 0; i < cRows; ++i) {
        const MODELWORD* pRow = GetModelWord(c.pModel, MT_INPUTSLOT, i);
        // Both sides are cut to 16 bits, so a negative source matches the same bit pattern in the
        // table. The first matching row gives the name.
        if (pRow != nullptr && static_cast<WORD>(pRow->dwValue) == static_cast<WORD>(nSource)) {
            return ModelString(c.pModel, pRow->offName);
        }
    }
    return nullptr;
}

// A key string that cannot be loaded matches no name, so its rule is simply passed over.
BOOL NameIsKey(const RESOLVECTX& c, LPCWSTR pszName, UINT uKey) {
    WCHAR szKey[KEY_STRING_MAX + 1];
    return LoadKey(c, uKey, szKey) && Equals(pszName, szKey);
}

// TRUE when the source named pszName must fall back to the automatic source
// because the tray it names is not installed.
BOOL MustFallBackToAuto(const RESOLVECTX& c, LPCWSTR pszName) {
    // pInfo must not be null here; ResolveSourceByTrays returns before this call when it is. With
    // shifted numbering, the keys of feeders 1 to 3 test the slot one higher: feeder 2's key
    // checks SLOT_FEEDER3.
    const BOOL fShifted = (c.pInfo->wTrayNumbering & TRAYNUM_SHIFTED) != 0;
    const DRVEXTRA& ext = c.pdm->ext;
    if (NameIsKey(c, pszName, IDS_KEY_FEEDER1)) {
        return !Installed(c, fShifted ? SLOT_FEEDER2 : SLOT_FEEDER1);
    }
    if (NameIsKey(c, pszName, IDS_KEY_FEEDER2)) {
        return !Installed(c, fShifted ? SLOT_FEEDER3 : SLOT_FEEDER2);
    }
    if (NameIsKey(c, pszName, IDS_KEY_FEEDER3)) {
        return !Installed(c, fShifted ? SLOT_FEEDER4 : SLOT_FEEDER3);
    }
    // With shifted numbering this name always falls back, whatever is installed.
    if (NameIsKey(c, pszName, IDS_KEY_FEEDER4)) {
        return fShifted || !Installed(c, SLOT_FEEDER4);
    }
    if (NameIsKey(c, pszName, IDS_KEY_FEEDER5)) {
        return !Installed(c, SLOT_FEEDER5);
    }
    if (NameIsKey(c, pszName, IDS_KEY_MSF)) {
        return !Installed(c, SLOT_MSF);
    }
    if (NameIsKey(c, pszName, IDS_KEY_MANUAL)) {
        return !Installed(c, SLOT_MANUAL);
    }
    if (NameIsKey(c, pszName, IDS_KEY_ENV)) {
        return !Installed(c, SLOT_ENV);
    }
    // Shifted, this source needs the first feeder slot. Otherwise it gives way when the manual
    // slot is installed.
    if (NameIsKey(c, pszName, IDS_KEY_MP)) {
        return fShifted ? !Installed(c, SLOT_FEEDER1) : Installed(c, SLOT_MANUAL);
    }
    // The tray groups have no slot of their own; a byte in the devmode must be exactly 1 for the
    // group to stay selected.
    if (NameIsKey(c, pszName, IDS_KEY_GROUPA)) {
        return ext.bGroupA != 1;
    }
    if (NameIsKey(c, pszName, IDS_KEY_GROUPB)) {
        return ext.bGroupB != 1;
    }
    return FALSE;
}

// --- Step 8: the source by the installed trays (device information only).
void ResolveSourceByTrays(RESOLVECTX& c, BOOL fOverlay) {
    if (c.pInfo == nullptr) {
        return;
    }
    DEVMODEW& dm = c.pdm->dm;
    INT nAuto = 0;
    // A model without an automatic row offers nothing to fall back to, so the source then stays
    // even if its tray is absent.
    const BOOL fHaveAuto = FindSlotValueByKey(c, IDS_KEY_AUTO, &nAuto);
    if (!fOverlay && fHaveAuto) {
        // A source the model does not name is left as it is: no rule names it.
        LPCWSTR pszName = FindSlotName(c, dm.dmDefaultSource);
        if (pszName != nullptr && MustFallBackToAuto(c, pszName)) {
            dm.dmDefaultSource = static_cast<SHORT>(nAuto);
        }
    }
    // The long paper is never a layout paper: its own rule decides its source,
    // so that a printer without manual feed gets the long-paper value.
    const PAPER p = EffectivePaper(c.pdm);
    // This comes after the fallback and overrides it, as does the manual feed for papers that are
    // not layout papers.
    if (Equals(p.pszName, kLongPaper)) {
        dm.dmDefaultSource = Installed(c, SLOT_MANUAL) ? SOURCE_MANUAL : SOURCE_UI_LONGPAPER;
    } else if (!IsLayoutPaper(c.pdm, c.pModel)) {
        dm.dmDefaultSource = SOURCE_MANUAL;
    }
}

// --- Step 9: the output choice by the source's paper type and the installed units.
void ResolveOutputChoice(RESOLVECTX& c) {
    DRVDEVMODE* pdm = c.pdm;
    DRVEXTRA& ext = pdm->ext;
    // Step 8 may have changed the source, so the media type that matters can differ from the one
    // ForceByPaper looked at. A source in none of the three groups keeps its output choice.
    const INT nSource = pdm->dm.dmDefaultSource;
    if (nSource == SOURCE_AUTO) {
        ext.wOutputChoice = static_cast<WORD>(ResolveOutputForAutoMedia(ext.wAutoMediaType, ext.wOutputChoice));
    } else if (IsTraySource(nSource)) {
        ext.wOutputChoice = static_cast<WORD>(ResolveOutputForTrayMedia(ext.wTrayMediaType, ext.wOutputChoice));
    } else if (nSource == SOURCE_MANUAL) {
        ext.wOutputChoice = static_cast<WORD>(ResolveOutputForManualMedia(ext.wManualMediaType, ext.wOutputChoice));
    }
    const PAPER p = EffectivePaper(pdm);
    if (IsListed(c, p.pszName) && Equals(p.pszName, kLongPaper)) {
        ext.wOutputChoice = 0;
    }
    ext.dwFinishing = 1;
    // Checked last, because the tables above can themselves select an output whose unit is not
    // fitted; 0 needs no unit.
    if ((ext.wOutputChoice == 1 && !Installed(c, SLOT_FUT)) || (ext.wOutputChoice == 2 && !Installed(c, SLOT_HCS))) {
        ext.wOutputChoice = 0;
    }
}

// --- Step 10: duplex.
void ResolveDuplex(RESOLVECTX& c) {
    DEVMODEW& dm = c.pdm->dm;
    const DRVEXTRA& ext = c.pdm->ext;
    INT nDuplex = ResolveDuplexForOutput(ext.wOutputChoice, dm.dmDuplex);
    // Without device information the unit's presence is not tested and the duplex setting passes
    // on.
    if (c.pInfo != nullptr && !Installed(c, SLOT_DUPLEX)) {
        nDuplex = DMDUP_SIMPLEX;
    }
    // Each call receives the result of the one before, so a restriction made earlier is the next
    // one's input.
    nDuplex = ResolveDuplexForAutoMedia(dm.dmDefaultSource, ext.wAutoMediaType, nDuplex);
    nDuplex = ResolveDuplexForTrayMedia(dm.dmDefaultSource, ext.wTrayMediaType, nDuplex);
    nDuplex = ResolveDuplexForManualMedia(dm.dmDefaultSource, ext.wManualMediaType, nDuplex);
    // After the tables, so that none of them can bring two-sided printing back.
    if (ext.dwPaperDetail == 1) {
        nDuplex = DMDUP_SIMPLEX;
    }
    dm.dmDuplex = static_cast<SHORT>(nDuplex);
}

// --- Step 12: N-up.
void ResolveNup(RESOLVECTX& c, BOOL fCut) {
    DRVEXTRA& ext = c.pdm->ext;
    // Overlay, a conversion form and manual zoom each rule out several pages on a sheet.
    if (fCut) {
        ext.wNup = 1;
    }
    if (fCut || ext.wNup == 1) {
        ext.wNupFrame = 0;
        ext.wNupOrder = 0;
    }
    // Two pages on a sheet know only orders 0 and 1. An order such as 3, possible with other page
    // counts, becomes 0 here and in the shadow copy.
    if (ext.wNup == 2 && ext.wNupOrder != 0 && ext.wNupOrder != 1) {
        ext.wNupOrder = 0;
        ext.aShadow.wNupOrder = 0;
    }
}

BOOL IsA4ClassName(const RESOLVECTX& c, LPCWSTR pszName) {
    return IsOneOf(pszName, kA4ClassNames) || (c.dwVersion >= 4 && IsOneOf(pszName, kA4ClassNamesV4));
}

// --- Step 13: feature bits.
void ResolveFeatureBits(RESOLVECTX& c, BOOL fOverlay, BOOL fListedConversion) {
    DRVDEVMODE* pdm = c.pdm;
    DEVMODEW& dm = pdm->dm;
    DRVEXTRA& ext = pdm->ext;
    // A reference into the devmode: each mask below takes effect at once, and later tests see the
    // bits already cleared.
    DWORD& f = ext.dwFeatures;

    INT nAuto = 0;
    // Stays FALSE when the model has no automatic row, which also switches off the features that
    // need that source.
    const BOOL fAuto = FindSlotValueByKey(c, IDS_KEY_AUTO, &nAuto) && dm.dmDefaultSource == nAuto;
    const PAPER p = EffectivePaper(pdm);
    const BOOL fA4Listed = IsListed(c, p.pszName) && IsA4ClassName(c, p.pszName);

    if (!fA4Listed || !fAuto) {
        f &= ~DXF_PAPERSORT;
    }
    if (c.pInfo != nullptr && (c.pInfo->dwFlags & DEVINFO_DEVICEDATA) == 0 && (ext.dwOptions & DXO_BIDI) == 0) {
        // The limits are 264 MB above 1199 dpi and 72 MB up to 600 dpi (0x42000 and 0x12000 KB).
        // Resolutions in between are not limited by memory.
        if ((dm.dmPrintQuality > 1199 && ext.dwMemoryKB < 0x42000) ||
            (dm.dmPrintQuality <= 600 && ext.dwMemoryKB < 0x12000)) {
            f &= ~DXF_BIT10;
        }
    }
    if (!fA4Listed || !fAuto) {
        f &= ~DXF_BIT10;
    }
    // Survives only with data from the device and device option 1; without device information the
    // bit is left as it is.
    if (c.pInfo != nullptr && !((c.pInfo->dwFlags & DEVINFO_DEVICEDATA) && c.pInfo->dwDeviceOption == 1)) {
        f &= ~DXF_BIT20;
    }

    // Counts trays that are both installed and chosen for counting; bit i of the mask belongs to
    // slot i. Sorting by paper needs at least two, or there is nothing to sort between.
    DWORD cTrays = 0;
    if (Installed(c, SLOT_MANUAL) && (f & DXF_MANUALTRAYCOUNT)) {
        ++cTrays;
    }
    for (DWORD i = SLOT_FEEDER1; i <= SLOT_FEEDER4; ++i) {
        if (Installed(c, i) && (ext.dwTrayCountMask & (1u << i))) {
            ++cTrays;
        }
    }
    if (cTrays < 2) {
        f &= ~DXF_PAPERSORT;
    }

    if (c.pInfo != nullptr) {
        // The device configuration is valid when it came from the device and
        // its tray data are usable.
        const BOOL fValid =
            (c.pInfo->dwFlags & DEVINFO_DEVICEDATA) != 0 && (c.pInfo->dwFlags & DEVINFO_TRAYSUNUSABLE) == 0;
        if (fValid) {
            ext.dwOptions |= DXO_DEVICEINFO;
        } else {
            ext.dwOptions &= ~DXO_DEVICEINFO;
            f &= ~DXF_BIT80;
        }
        if (!Installed(c, SLOT_DUPLEX)) {
            f &= ~DXF_BINDING;
        }
    }
    // Uses the duplex value that ResolveDuplex settled; binding has no meaning on one-sided
    // sheets.
    if (dm.dmDuplex != DMDUP_VERTICAL && dm.dmDuplex != DMDUP_HORIZONTAL) {
        f &= ~DXF_BINDING;
    }
    // By now ResolveNup has already reduced the page count to 1 where it had to, so this sees the
    // final number.
    if (fOverlay || fListedConversion || (f & DXF_MANUALZOOM) || ext.wNup == 1) {
        f &= ~DXF_NUPFRAME;
    }
    if (f & DXF_BITMAPMODE) {
        f &= ~(DXF_PATTERNRES | DXF_BIT1000);
    }
    // Exactly 600 is required; lower resolutions lose the bit as well as higher ones.
    if (dm.dmPrintQuality != 600) {
        f &= ~DXF_BIT1000;
    }
    if (f & DXF_BITMAPMODE) {
        f &= ~(DXF_TTSUBST | DXF_WHITETEXT | DXF_OCRPITCH);
    }
    // The switch bit qualifies an active overlay and must not outlive it.
    if ((ext.wOverlayFlags & OVERLAY_ON) == 0) {
        ext.wOverlayFlags &= static_cast<WORD>(~OVERLAY_SWITCH);
    }
    // Placed last, so the tests above used the quality before it was forced: a devmode that came
    // in at 1200 has already lost DXF_BIT1000 and does not regain it.
    if (ext.dwOptions & DXO_FORCE600) {
        dm.dmPrintQuality = 600;
        f &= ~DXF_TONERSAVE;
    }
}

// A 240-dpi extent of a micrometre span, rounded up (towards +infinity).
LONGLONG ExtentIn240ths(LONGLONG llMicrometres) {
    // An A4 width less 5 mm margins is 200000 micrometres: 48000000 / 25400 gives 1889 with a
    // remainder, so 1890. Division truncates towards zero, which is already upwards for negative
    // values, hence the test for n > 0.
    const LONGLONG n = llMicrometres * 240;
    LONGLONG q = n / 25400;
    if (n % 25400 != 0 && n > 0) {
        ++q;
    }
    return q;
}

// Micrometres, in 64 bits and signed: a paper of width 0 gives a right edge of -5000, which
// ComputeFormZoom then recognises as no extent.
struct AREA {
    LONGLONG left, top, right, bottom;
};

// The printable area of a paper: 5 mm all round, or the table row of its name.
AREA PrintableArea(const MODELDATA* pModel, MODELTABLE table, BOOL fLandscape, LPCWSTR pszName, LONG lWidth,
                   LONG lLength) {
    AREA a = {5000, 5000, static_cast<LONGLONG>(lWidth) * 100 - 5000, static_cast<LONGLONG>(lLength) * 100 - 5000};
    const MODELFORM* pRow = FindModelForm(pModel, table, pszName);
    if (pRow != nullptr) {
        a = {pRow->dwLeft, pRow->dwTop, pRow->dwRight, pRow->dwBottom};
        if (fLandscape) {
            const LONGLONG t = a.right;
            a.right = a.bottom;
            a.bottom = t;
        }
    }
    return a;
}

}  // namespace

// The percentage that fits the form's printable area into the output paper's. A3 to A4 with 5 mm
// margins: 1890 * 100 / 2712 and 2712 * 100 / 3875 both give 69.
WORD ComputeFormZoom(const DRVDEVMODE* pdm, const MODELDATA* pModel) {
    const BOOL fLandscape = pdm->dm.dmOrientation == DMORIENT_LANDSCAPE;
    const BOOL fCompat = (pdm->ext.dwOptions & DXO_COMPATMARGIN) != 0;
    const MODELTABLE table = fCompat ? (fLandscape ? MT_FORMLANDCOMPATIBLE : MT_FORMPORTCOMPATIBLE)
                                     : (fLandscape ? MT_FORMLAND : MT_FORMPORT);
    const AREA form = PrintableArea(pModel, table, fLandscape, pdm->dm.dmFormName,
                                    static_cast<WORD>(pdm->dm.dmPaperWidth), static_cast<WORD>(pdm->dm.dmPaperLength));
    // With no output paper the two areas are equal and the result is exactly 100.
    AREA out = form;
    if (pdm->ext.wOutPaperIndex != 0) {
        out = PrintableArea(pModel, table, fLandscape, pdm->ext.szOutPaperName, pdm->ext.wOutPaperWidth,
                            pdm->ext.wOutPaperLength);
    }
    const LONGLONG formH = ExtentIn240ths(form.right - form.left);
    const LONGLONG formV = ExtentIn240ths(form.bottom - form.top);
    const LONGLONG outH = ExtentIn240ths(out.right - out.left);
    const LONGLONG outV = ExtentIn240ths(out.bottom - out.top);
    // A paper without a printable extent (a zero-size form or table row) has
    // no ratio: keep the page at its own size.
    if (formH <= 0 || formV <= 0 || outH <= 0 || outV <= 0) {
        return 100;
    }
    // Both divisions round down and the smaller ratio wins, so the page does not outgrow the sheet
    // in either direction.
    const LONGLONG zoomV = outV * 100 / formV;
    const LONGLONG zoomH = outH * 100 / formH;
    const LONGLONG zoom = zoomV < zoomH ? zoomV : zoomH;
    // A tiny form on a large paper could exceed 16 bits; the cap keeps the value from wrapping to
    // a small zoom.
    return static_cast<WORD>(zoom > 0xFFFF ? 0xFFFF : zoom);
}

// Tests run from the specific to the general. A null model is allowed and counts as version 0.
BOOL IsLayoutPaper(const DRVDEVMODE* pdm, const MODELDATA* pModel) {
    const BOOL fOutPaper = pdm->ext.wOutPaperIndex != 0;
    const PAPER p = EffectivePaper(pdm);
    const DWORD dwVersion = pModel != nullptr ? pModel->hdr.dwVersion : 0;
    // Refused by name first, because the envelope's measurements could satisfy the size test at
    // the end.
    if (Equals(p.pszName, u"封筒 洋形 4 号") || Equals(p.pszName, u"封筒 洋形 4 号 横")) {
        return FALSE;
    }
    const BOOL fLayoutName = IsOneOf(p.pszName, kLayoutForms) || (dwVersion >= 4 && IsOneOf(p.pszName, kLayoutFormsV4));
    if (fLayoutName) {
        return TRUE;
    }
    // Conversion names count only as an output paper. "A3->A4" is not accepted by name but can
    // still pass by size.
    if (fOutPaper && IsConversionName(p.pszName) && !Equals(p.pszName, u"A3->A4")) {
        return TRUE;
    }
    // From 75 to 297 mm wide and 148 to 432 mm long, limits included.
    return p.lWidth >= 750 && p.lWidth <= 2970 && p.lLength >= 1480 && p.lLength <= 4320;
}

void ResolveDevmodeConstraints(DRVDEVMODE* pdm, const DEVICEINFO* pInfo, HANDLE hPrinter, const MODELDATA* pModel) {
    if (pdm == nullptr || pModel == nullptr) {
        return;
    }
    RESOLVECTX c = {};
    c.pdm = pdm;
    c.pInfo = pInfo;
    c.hPrinter = hPrinter;
    c.pModel = pModel;
    c.dwVersion = pModel->hdr.dwVersion;
    // Without the spooler's forms no paper can be checked, so the devmode is left untouched rather
    // than half settled.
    c.pForms = EnumValidForms(hPrinter, &c.cForms);
    if (c.pForms == nullptr) {
        return;
    }
    // The language module supplies the key strings by which the source rules recognise the model's
    // slot names. If it cannot be loaded, the forms are released and nothing is changed.
    c.hLang = LoadLanguageDll(hPrinter);
    if (c.hLang == nullptr) {
        GlobalFree(c.pForms);
        return;
    }
    // The record may come from another module or an application: its texts
    // are read within their fields only.
    TerminateDevmodeTexts(pdm);
    DEVMODEW& dm = pdm->dm;
    DRVEXTRA& ext = pdm->ext;

    // Goes first because the later steps ask which feeders are installed.
    ResolveTrayChain(c);
    ResolveFormAndOutPaper(c);

    // Evaluated after the form is settled, since an unknown form has just been replaced by the
    // default and its name decides here.
    const BOOL fListedConversion = IsListed(c, dm.dmFormName) && IsConversionName(dm.dmFormName);
    if (fListedConversion) {
        ext.dwOptions |= DXO_CONVERSIONFORM;
    } else {
        ext.dwOptions &= ~DXO_CONVERSIONFORM;
    }
    const BOOL fOverlay = (ext.wOverlayFlags & OVERLAY_ON) != 0;
    // Dropping the user's output paper before DeriveOutPaper makes that step choose one itself.
    if (fOverlay || fListedConversion) {
        ext.dwFeatures &= ~(DXF_USEROUTPAPER | DXF_MANUALZOOM);
    }
    if (ext.wNup != 1) {
        ext.dwFeatures &= ~DXF_MANUALZOOM;
    }

    // The order matters: the paper decides the source, the source its media type and output, and
    // the output the duplex setting.
    DeriveOutPaper(c);
    ForceByPaper(c, fOverlay);
    ResolveSourceByTrays(c, fOverlay);
    ResolveOutputChoice(c);
    ResolveDuplex(c);

    // A manual zoom is kept. Otherwise the zoom needs the final papers and orientation, so it is
    // computed only now; several pages on a sheet use 100.
    if ((ext.dwFeatures & DXF_MANUALZOOM) == 0) {
        ext.wZoom = ext.wNup != 1 ? 100 : ComputeFormZoom(pdm, pModel);
    }
    ResolveNup(c, fOverlay || fListedConversion || (ext.dwFeatures & DXF_MANUALZOOM) != 0);
    // Last, because its tests read the settled paper, source, duplex and page count.
    ResolveFeatureBits(c, fOverlay, fListedConversion);

    FreeLanguageDll(c.hLang);
    GlobalFree(c.pForms);
}
