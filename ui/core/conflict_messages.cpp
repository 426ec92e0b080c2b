// Conflict messages: the lists a change of paper or paper type produces and
// their texts in the fixed Japanese frames.
#include "conflict_messages.h"

#include "option_tables.h"

namespace {

// Works out which settings a new paper or paper type forces to change, and turns the results into
// message texts. The Build functions compare the previous values with what the paper rules allow
// and write lists closed by kListEnd. The Format functions walk such a list up to that end, so it
// must be there even when the list is empty. Text goes through MESSAGE, which cuts it at the
// buffer's limit and keeps it terminated after each piece.
constexpr SHORT kListEnd = -1;

// Appends to a message of at most CONFLICT_MESSAGE_MAX characters; the rest is cut.
struct MESSAGE {
    LPWSTR psz;
    DWORD cchMax;  // characters, without the terminator
    DWORD cch;
};

void Append(MESSAGE* m, LPCWSTR pszText) {
    while (*pszText && m->cch < m->cchMax) {
        m->psz[m->cch++] = *pszText++;
    }
    m->psz[m->cch] = 0;
}

// A negative id adds nothing. The text is cut to CONFLICT_ITEM_MAX characters before it joins the
// message.
void AppendString(MESSAGE* m, HMODULE hLang, INT nId) {
    WCHAR sz[CONFLICT_ITEM_MAX + 1] = {};
    if (nId >= 0) {
        LoadStringW(hLang, static_cast<UINT>(nId), sz, CONFLICT_ITEM_MAX + 1);
    }
    Append(m, sz);
}

BOOL StartMessage(MESSAGE* m, LPWSTR pszOut, DWORD cchOut, HMODULE hLang, INT nSubject) {
    if (pszOut == nullptr || cchOut == 0) {
        return FALSE;
    }
    m->psz = pszOut;
    // The smaller limit wins: a buffer of 512 units gives 511 characters, one of 100 gives 99, and
    // one of 1 unit leaves only the terminator.
    m->cchMax = cchOut - 1 < CONFLICT_MESSAGE_MAX ? cchOut - 1 : CONFLICT_MESSAGE_MAX;
    m->cch = 0;
    pszOut[0] = 0;
    Append(m, u"この");
    AppendString(m, hLang, nSubject);
    Append(m, u"では、");
    return TRUE;
}

BOOL IsTraySource(INT nSource) {
    return nSource == 1 || nSource == 2 || nSource == 3 || nSource == 11 || nSource == 256;
}

// Stores at most four entries, as the fifth place is kept for the end mark; further ones are
// dropped. The end is rewritten on every call, so the list can be read at any time.
void Add(CHANGEITEM* pList, INT* pc, SHORT nFeature, SHORT nValue) {
    if (*pc < CHANGELIST_MAX - 1) {
        pList[(*pc)++] = {nFeature, nValue};
    }
    pList[*pc] = {kListEnd, 0};
}

}  // namespace

INT FormatChangeMessage(HMODULE hLang, INT nSubject, const CHANGEITEM* pList, LPWSTR pszOut, DWORD cchOut) {
    MESSAGE m;
    if (!StartMessage(&m, pszOut, cchOut, hLang, nSubject)) {
        return 0;
    }
    // A null list is treated as empty, which leaves the opening and closing phrases alone. The
    // comma goes before each item but the first.
    for (INT i = 0; pList != nullptr && pList[i].nFeature != kListEnd; ++i) {
        if (i > 0) {
            Append(&m, u"、");
        }
        Append(&m, u"[");
        AppendString(&m, hLang, pList[i].nFeature);
        if (pList[i].nValue == IDV_PLAINVALUE) {
            Append(&m, u"]を");
            AppendString(&m, hLang, pList[i].nValue);
        } else {
            Append(&m, u"]を[");
            AppendString(&m, hLang, pList[i].nValue);
            Append(&m, u"]");
        }
    }
    Append(&m, u"に変更します。\n");
    return static_cast<INT>(m.cch);
}

INT FormatDisableMessage(HMODULE hLang, INT nSubject, const SHORT* pList, LPWSTR pszOut, DWORD cchOut) {
    MESSAGE m;
    if (!StartMessage(&m, pszOut, cchOut, hLang, nSubject)) {
        return 0;
    }
    for (INT i = 0; pList != nullptr && pList[i] != kListEnd; ++i) {
        if (i > 0) {
            Append(&m, u"、");
        }
        Append(&m, u"[");
        AppendString(&m, hLang, pList[i]);
        Append(&m, u"]");
    }
    Append(&m, u"は無効になります。");
    return static_cast<INT>(m.cch);
}

INT ChooseConflictMessage(INT cChange, INT cDisable) {
    if (cChange >= 1) {
        return 1;
    }
    return cDisable >= 1 ? 2 : 0;
}

// Decided by the output paper's name, whereas GetRulePaperSize goes by wOutPaperIndex, so the two
// must be set and cleared together. The pointer leads into *pdm and is valid only as long as that
// is.
LPCWSTR GetEffectivePaperName(const DRVDEVMODE* pdm) {
    return pdm->ext.szOutPaperName[0] != 0 ? pdm->ext.szOutPaperName : pdm->dm.dmFormName;
}

void GetRulePaperSize(const DRVDEVMODE* pdm, LONG* plWidth, LONG* plLength) {
    const BOOL fOut = pdm->ext.wOutPaperIndex != 0;
    *plWidth = SelectByFlag(fOut, pdm->dm.dmPaperWidth, static_cast<SHORT>(pdm->ext.wOutPaperWidth));
    *plLength = SelectByFlag(fOut, pdm->dm.dmPaperLength, static_cast<SHORT>(pdm->ext.wOutPaperLength));
}

INT BuildPaperChangeList(const DRVDEVMODE* pdm, const WORD* pwPrevious, DWORD dwVersion, CHANGEITEM* pList) {
    INT c = 0;
    // The list is closed before the null checks, so a caller may read it even when 0 is returned.
    pList[0] = {kListEnd, 0};
    if (pdm == nullptr || pwPrevious == nullptr) {
        return 0;
    }
    // Copies, so that the output paper name cannot change under the checks.
    WCHAR szPaper[32] = {};
    lstrcpynW(szPaper, GetEffectivePaperName(pdm), 32);
    LONG w = 0, l = 0;
    GetRulePaperSize(pdm, &w, &l);
    const INT nPrevSource = pwPrevious[0], nPrevAuto = pwPrevious[1], nPrevTray = pwPrevious[2];
    const INT nPrevManual = pwPrevious[3], nPrevOutput = pwPrevious[4];
    const INT nSource = pdm->dm.dmDefaultSource;

    const INT nSlot = ResolveSlotForPaper(szPaper, w, l, nPrevSource, dwVersion);
    // Only a move to slot 7 or 4 is reported: from previous source 1, a result of 7 adds {426,
    // 300} and a result of 4 adds {426, 307}. Any other result adds nothing.
    if (nSlot != nPrevSource && (nSlot == 7 || nSlot == 4)) {
        Add(pList, &c, 426, nSlot == 7 ? 300 : 307);
    }
    // The working copy's present source decides which paper type is checked, but the value checked
    // is the previous one. At most one of the three media branches runs, so with source and output
    // the list has three entries at most, within the four it can hold.
    if (IsTraySource(nSource)) {
        const INT r = ResolveTrayMediaForPaper(szPaper, w, l, nPrevTray, dwVersion);
        // If the previous tray type was 5 and the rules give 11, the entry is {427, 909}; an
        // unchanged type adds nothing.
        if (r != nPrevTray && (r == 0 || r == 11 || r == 12)) {
            Add(pList, &c, 427, r == 0 ? 880 : r == 11 ? 909 : 924);
        }
    } else if (nSource == 7) {
        const INT r = ResolveAutoMediaForPaper(szPaper, w, l, nPrevAuto, dwVersion);
        if (r != nPrevAuto && (r == 1 || r == 11 || r == 12)) {
            Add(pList, &c, 427, r == 1 ? 881 : r == 11 ? 909 : 924);
        }
    }
    if (nSource == 4) {
        const INT r = ResolveManualMediaForPaper(szPaper, w, l, nPrevManual, dwVersion);
        if (r != nPrevManual && (r == 0 || r == 14 || r == 16 || r == 6)) {
            Add(pList, &c, 669, r == 0 ? 881 : r == 14 ? 680 : r == 16 ? 681 : 674);
        }
    }
    const INT nOut = ResolveOutputForPaper(szPaper, w, l, nPrevOutput, dwVersion);
    // Reported only when the rules fall back to choice 0 and the previous choice was something
    // else.
    if (nOut == 0 && nOut != nPrevOutput) {
        Add(pList, &c, 854, 850);
    }
    return c;
}

void BuildSourceMediaLists(const DRVDEVMODE* pdm, const WORD* pwPrevious, CHANGEITEM* pChange, INT* pcChange,
                           SHORT* pDisable, INT* pcDisable) {
    *pcChange = 0;
    *pcDisable = 0;
    pChange[0] = {kListEnd, 0};
    pDisable[0] = kListEnd;
    if (pdm == nullptr || pwPrevious == nullptr) {
        return;
    }
    const INT nSource = pdm->dm.dmDefaultSource;
    const INT nAuto = pdm->ext.wAutoMediaType, nTray = pdm->ext.wTrayMediaType;
    const INT nManual = pdm->ext.wManualMediaType;
    // Duplex is a signed field of the devmode, so the stored word is turned back into a SHORT
    // before the comparison.
    const INT nPrevOutput = pwPrevious[4], nPrevDuplex = static_cast<SHORT>(pwPrevious[10]);
    // A previous value of 1 means one-sided, so there is no duplex to lose. Otherwise a refusal of
    // any one of the three paper types gives the single entry 406 and the end mark, which fill
    // DISABLELIST_MAX.
    if (nPrevDuplex != 1 && (!IsAutoMediaAllowedForSlot(nSource, nAuto) || !IsTrayMediaAllowedForSlot(nSource, nTray) ||
                             !IsManualMediaAllowedForSlot(nSource, nManual))) {
        pDisable[(*pcDisable)++] = 406;
        pDisable[*pcDisable] = kListEnd;
    }
    // Only the paper type that belongs to the present source is tested against the previous output
    // choice; for a source outside these groups the output is not checked.
    BOOL fOutput = FALSE;
    if (nSource == 7) {
        fOutput = !IsOutputAllowedForAutoMedia(nAuto, nPrevOutput);
    } else if (IsTraySource(nSource)) {
        fOutput = !IsOutputAllowedForTrayMedia(nTray, nPrevOutput);
    } else if (nSource == 4) {
        fOutput = !IsOutputAllowedForManualMedia(nManual, nPrevOutput);
    }
    if (fOutput) {
        Add(pChange, pcChange, 854, 850);
    }
}

SHORT SelectByFlag(SHORT nFlag, SHORT a, SHORT b) { return nFlag != 0 ? b : a; }

void EnableDlgItem(HWND hDlg, INT nId, BOOL fOn) {
    if (hDlg == nullptr) {
        return;
    }
    HWND hItem = GetDlgItem(hDlg, nId);
    if (hItem != nullptr) {
        EnableWindow(hItem, fOn);
    }
}
