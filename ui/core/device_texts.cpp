// Texts the pages show from the device information: a tray's paper or state
// after its display name, and the fill level of a tray group; and the tables
// behind them (media sizes, tray capacities).
#include "device_config.h"

namespace {

// LoadStringW cuts a longer resource string to this length, so a display name over 23 characters
// would not equal the full name a caller passes in.
constexpr int kTrayNameMax = 23;   // characters a tray display name is read with
constexpr int kLevelTextMax = 79;  // characters a level string is read with

constexpr UINT IDS_TRAY_EMPTY = 352;
constexpr UINT IDS_TRAY_UNKNOWN = 353;
constexpr UINT IDS_LEVEL_UNKNOWN = 1000;
constexpr UINT IDS_LEVEL_EMPTY = 1001;  // 1002..1008 the eighths, 1009 full
constexpr UINT IDS_LEVEL_FULL = 1009;
constexpr UINT IDS_LEVEL_TRAYS = 1010;

// Appends pszText to pszOut (cchOut units), cut to what fits.
void AppendText(LPWSTR pszOut, DWORD cchOut, LPCWSTR pszText) {
    // Text is added after what the buffer already holds, so pszOut must be terminated on entry.
    // One unit is kept for the terminator: with cchOut 24 and 20 characters present, 3 more fit
    // and the rest is dropped without notice.
    DWORD n = static_cast<DWORD>(lstrlenW(pszOut));
    while (*pszText && n + 1 < cchOut) {
        pszOut[n++] = *pszText++;
    }
    if (n < cchOut) {
        pszOut[n] = 0;
    }
}

// The display string of a tray number; 0 for numbers without one.
UINT TrayDisplayStringId(WORD wNumber, BOOL fShifted) {
    // With shifted numbering, trays 2 to 4 take the names that 1 to 3 have otherwise, and tray 1
    // takes string 319, the one TRAYNO_MP uses. Numbers from 5 up keep their names either way.
    switch (wNumber) {
    case 1: return fShifted ? 319 : 301;
    case 2: return fShifted ? 301 : 302;
    case 3: return fShifted ? 302 : 303;
    case 4: return fShifted ? 303 : 304;
    case 5: return 305;
    case TRAYNO_MSF: return 306;
    case TRAYNO_BYPASS: return 307;
    case TRAYNO_ENV: return 308;
    case TRAYNO_MP: return 319;
    default: return 0;
    }
}

// The fixed name of a paper code as the tray texts show it; none for others.
LPCWSTR PaperCodeText(WORD wPaper, WORD wTrayNumber) {
    // 256 is also what MapMediaDimensionsToPaper answers for a size outside its table, so such a
    // size reads as user-defined here.
    switch (wPaper) {
    case 1:
    case 75: return wTrayNumber == TRAYNO_MP ? u"－" : u"Letter";
    case 1235: return u"－";
    case 8: return u"A3";
    case 9:
    case 77: return u"A4";
    case 11: return u"A5";
    case 12: return u"B4 (JIS)";
    case 13: return u"B5 (JIS)";
    case 43: return u"はがき";
    case 69: return u"往復はがき";
    case 91: return u"封筒 洋形 4 号";
    case 256: return u"ユーザー定義";
    default: return nullptr;
    }
}

DWORD ClampedTrayCount(const DEVICEINFO* pInfo) {
    // Bounds every walk over aTrays, whatever count the record carries.
    return pInfo->cTrays < DEVINFO_TRAY_MAX ? pInfo->cTrays : DEVINFO_TRAY_MAX;
}

}  // namespace

WORD MapMediaDimensionsToPaper(LONG lCrossFeed, LONG lFeed) {
    struct MEDIASIZE {
        LONG lShort;
        LONG lLong;
        WORD wPaper;
    };
    static const MEDIASIZE kSizes[] = {
        {297000, 420000, 8}, {210000, 297000, 9},  {148000, 210000, 11}, {257000, 364000, 12}, {182000, 257000, 13},
        {215900, 279400, 1}, {100000, 148000, 43}, {148000, 200000, 69}, {105000, 235000, 91},
    };
    // The match is exact to the micrometre, with no tolerance. 215900 x 279400 and 279400 x 215900
    // both give 1, so the orientation is lost and the rotated codes 75 and 77 never come from
    // here.
    for (const MEDIASIZE& m : kSizes) {
        if ((lFeed == m.lLong && lCrossFeed == m.lShort) || (lCrossFeed == m.lLong && lFeed == m.lShort)) {
            return m.wPaper;
        }
    }
    return TRAYPAPER_UNKNOWN;
}

// Kind 3 is the tray the device query recognises by its capacity of 550 sheets,
// so it weighs 550 sheets in the fill level as well.
DWORD GetTrayKindCapacity(DWORD dwKind) {
    switch (dwKind) {
    case TRAYKIND_FIRST: return 500;
    case TRAYKIND_STANDARD: return 500;
    case TRAYKIND_LARGE: return 550;
    case 6: return 800;
    case 7: return 2000;
    case TRAYKIND_BYPASS: return 100;
    default: return 0;
    }
}

BOOL GetTrayPaperText(const DEVICEINFO* pInfo, HMODULE hLang, LPWSTR pszName, DWORD cchName) {
    if (pInfo == nullptr || pszName == nullptr || cchName == 0 || (pInfo->dwFlags & DEVINFO_TRAYSUNUSABLE)) {
        return FALSE;
    }
    const BOOL fShifted = (pInfo->wTrayNumbering & TRAYNUM_SHIFTED) != 0;
    const DWORD cTrays = ClampedTrayCount(pInfo);
    for (DWORD i = 0; i < cTrays; ++i) {
        const TRAYINFO& t = pInfo->aTrays[i];
        const UINT id = TrayDisplayStringId(t.wNumber, fShifted);
        WCHAR szTray[kTrayNameMax + 1] = {};
        // The name must be the bare display name. Once a text has been appended in place, a second
        // call with the same buffer no longer finds the tray.
        if (id == 0 || LoadStringW(hLang, id, szTray, kTrayNameMax + 1) <= 0 || lstrcmpW(szTray, pszName) != 0) {
            continue;
        }
        WCHAR szState[kLevelTextMax + 1] = {};
        LPCWSTR pszText = nullptr;
        if (t.bLevel == TRAYLEVEL_EMPTY || t.bLevel == TRAYLEVEL_UNKNOWN) {
            if (LoadStringW(hLang, t.bLevel == TRAYLEVEL_EMPTY ? IDS_TRAY_EMPTY : IDS_TRAY_UNKNOWN, szState,
                            kLevelTextMax + 1) > 0) {
                pszText = szState;
            }
        } else if (t.bLevel == 25 || t.bLevel == 50 || t.bLevel == 75 || t.bLevel == 100 ||
                   t.bLevel == TRAYLEVEL_PRESENT) {
            pszText = PaperCodeText(t.wPaper, t.wNumber);
        }
        if (pszText != nullptr) {
            AppendText(pszName, cchName, u" (");
            AppendText(pszName, cchName, pszText);
            AppendText(pszName, cchName, u")");
        }
        return TRUE;
    }
    return FALSE;
}

BOOL GetTrayLevelText(const DEVICEINFO* pInfo, HMODULE hLang, DWORD dwGroup, LPWSTR pszText, DWORD cchText) {
    if (pInfo == nullptr || pszText == nullptr || cchText == 0 || !(pInfo->dwFlags & DEVINFO_DEVICEDATA) ||
        (pInfo->dwFlags & DEVINFO_TRAYSUNUSABLE) || (pInfo->bGroupA == 0 && pInfo->bGroupB == 0)) {
        return FALSE;
    }
    const DWORD cTrays = ClampedTrayCount(pInfo);
    // The bypass is left out of the group's level although the capacity table has an entry for it.
    auto takesPart = [&](const TRAYINFO& t) { return t.dwGroup == dwGroup && t.wKind != TRAYKIND_BYPASS; };

    // One tray with an uncertain level makes the whole group's level unknown. The list then names
    // just the uncertain trays, not those with a known level.
    BOOL fUnknown = FALSE;
    for (DWORD i = 0; i < cTrays; ++i) {
        const TRAYINFO& t = pInfo->aTrays[i];
        fUnknown = fUnknown || (takesPart(t) && (t.bLevel == TRAYLEVEL_PRESENT || t.bLevel == TRAYLEVEL_UNKNOWN));
    }
    BOOL aListed[DEVINFO_TRAY_MAX] = {};
    UINT idLevel = IDS_LEVEL_UNKNOWN;
    if (fUnknown) {
        for (DWORD i = 0; i < cTrays; ++i) {
            const TRAYINFO& t = pInfo->aTrays[i];
            aListed[i] = takesPart(t) && (t.bLevel == TRAYLEVEL_PRESENT || t.bLevel == TRAYLEVEL_UNKNOWN);
        }
    } else {
        DWORD dwTotal = 0, dwFilled = 0;
        for (DWORD i = 0; i < cTrays; ++i) {
            const TRAYINFO& t = pInfo->aTrays[i];
            const DWORD dwCapacity = GetTrayKindCapacity(t.wKind);
            if (!takesPart(t) || dwCapacity == 0) {
                continue;
            }
            dwTotal += dwCapacity;
            // bLevel serves as a percentage here, and each tray rounds down: 550 sheets at 25 give
            // 137.
            dwFilled += dwCapacity * t.bLevel / 100;
            aListed[i] = TRUE;
        }
        // This also catches a group in which no tray counted, and so keeps the division below from
        // dividing by zero.
        if (dwFilled == 0 || dwTotal == 0) {
            idLevel = IDS_LEVEL_EMPTY;
        } else {
            // 500 sheets at 75 and 550 at 25 give 375 + 137 = 512 of 1050; 512 * 8 / 1050 + 1 is
            // 4, hence string 1005. Anything above zero but under an eighth gives 1002, and seven
            // eighths or more counts as full.
            const DWORD d = dwFilled * 8 / dwTotal + 1;
            idLevel = d <= 7 ? IDS_LEVEL_EMPTY + d : IDS_LEVEL_FULL;
        }
    }

    WCHAR szLevel[kLevelTextMax + 1] = {};
    WCHAR szTrays[kLevelTextMax + 1] = {};
    // The buffers start zeroed, so a string that fails to load simply adds nothing.
    LoadStringW(hLang, idLevel, szLevel, kLevelTextMax + 1);
    LoadStringW(hLang, IDS_LEVEL_TRAYS, szTrays, kLevelTextMax + 1);
    AppendText(pszText, cchText, u" ");
    AppendText(pszText, cchText, szLevel);
    AppendText(pszText, cchText, u" (");
    AppendText(pszText, cchText, szTrays);
    AppendText(pszText, cchText, u" ");
    BOOL fFirst = TRUE;
    for (DWORD i = 0; i < cTrays; ++i) {
        const WORD n = pInfo->aTrays[i].wNumber;
        // Trays numbered outside 1 to 5 still weigh in the level but are not listed. The digits
        // come from the record's own numbers, without the shift the display names may have.
        if (!aListed[i] || n < 1 || n > 5) {
            continue;
        }
        // The fifth feeder is the printer's tray "6".
        const WCHAR szNumber[2] = {static_cast<WCHAR>(n == 5 ? u'6' : u'0' + n), 0};
        // The flag, not the index, decides on the comma, since skipped trays may come first: trays
        // 1 and 5 give "1,6".
        if (!fFirst) {
            AppendText(pszText, cchText, u",");
        }
        AppendText(pszText, cchText, szNumber);
        fFirst = FALSE;
    }
    AppendText(pszText, cchText, u")");
    return TRUE;
}
