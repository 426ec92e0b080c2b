// The word tables of the job header and the page setup: media names of the
// @APSP and @MSIP attributes, the @NLPP values of the page counts, the sheet
// codes printed on A4, and the tray and paper words of the paper command.
#include "media_tables.h"
#include "page_setup.h"
#include "pjl_header.h"

#include "pdev.h"

namespace {

const LPCSTR kApspNames[] = {
    "OFF",  "NORMAL",       "USED",   "RECYCLE",    "HIGHQUALITY", "THICK",    "SUPERTHICK",
    "THIN", "TRANSPARENCY", "NORMAL", "LABELPAPER", "POSTCARD",    "ENVELOPE",
};

const LPCSTR kMsipNames[] = {
    "NORMAL", "NORMALREV",  "RECYCLE",    "RECYCLEREV",      "HIGHQUALITY", "HIGHQUALITYREV",
    "THICK",  "THICKSIDE2", "SUPERTHICK", "SUPERTHICKSIDE2", "THIN",        "TRANSPARENCY",
    "NORMAL", "LABELPAPER", "POSTCARD",   "POSTCARDREV",     "ENVELOPE",    "ENVELOPEREV",
};

struct TRAYWORD {
    DWORD dwTray;
    LPCSTR pszWord;
    LPCSTR pszMpWord;  // in MP-compatible mode; null: none
};

// The automatic tray's word ends one paper command and opens the next.
const TRAYWORD kTrayWords[] = {
    {TRAY_AUTO,
     "C0.\x1C"
     "f",
     "C0.\x1C"
     "f"},
    {TRAY_FEEDER1, "C1", "C2"},
    {TRAY_FEEDER2, "C2", "C3"},
    {TRAY_FEEDER3, "C3", "C4"},
    {TRAY_FEEDER4, "C4", "C5"},
    {TRAY_FEEDER5, "C5", "C5"},
    {TRAY_MANUAL, "M0", "M0"},
    {TRAY_MP, "MP", "C1"},
    {TRAY_GROUPA, "GA", nullptr},
    {TRAY_GROUPB, "GB", nullptr},
};

// Names of the trays as the model's *InputSlot rows give them. The automatic
// source also goes by its key string, "AutoSelect".
struct TRAYNAME {
    LPCWSTR pszName;
    DWORD dwTray;
};

const TRAYNAME kTrayNames[] = {
    {u"FEEDERAUTO", TRAY_AUTO}, {u"AutoSelect", TRAY_AUTO}, {u"FEEDER1", TRAY_FEEDER1}, {u"FEEDER2", TRAY_FEEDER2},
    {u"FEEDER3", TRAY_FEEDER3}, {u"FEEDER4", TRAY_FEEDER4}, {u"FEEDER5", TRAY_FEEDER5}, {u"MANUAL", TRAY_MANUAL},
    {u"MP", TRAY_MP},           {u"GROUPA", TRAY_GROUPA},   {u"GROUPB", TRAY_GROUPB},
};

WCHAR UpperAscii(WCHAR c) { return (c >= u'a' && c <= u'z') ? static_cast<WCHAR>(c - 0x20) : c; }

BOOL EqualNoCase(LPCWSTR a, LPCWSTR b) {
    for (;; ++a, ++b) {
        if (UpperAscii(*a) != UpperAscii(*b)) {
            return FALSE;
        }
        if (*a == 0) {
            return TRUE;
        }
    }
}

}  // namespace

LPCSTR GetApspMediaName(DWORD dwMediaType) {
    return dwMediaType < sizeof(kApspNames) / sizeof(kApspNames[0]) ? kApspNames[dwMediaType] : "NORMAL";
}

LPCSTR GetMsipMediaName(DWORD dwMediaType) {
    return dwMediaType < sizeof(kMsipNames) / sizeof(kMsipNames[0]) ? kMsipNames[dwMediaType] : "NORMAL";
}

LPCSTR GetNlppValue(DWORD dwNup) {
    switch (dwNup) {
    case 1: return "1";
    case 2: return "N2";
    case 4: return "N4";
    case 6: return "N6";
    case 8: return "N8";
    case 9: return "N9";
    case 16: return "N16";
    default: return "";
    }
}

BOOL IsA4SheetCode(DWORD dwPaperCode, DWORD dwModelVersion) {
    switch (dwPaperCode) {
    case 101:
    case 109:
    case 112:
    case 116:
    case 118:
    case 121: return TRUE;
    case 127:
    case 128:
    case 129: return dwModelVersion >= 4;
    default: return FALSE;
    }
}

DWORD GetTrayOfName(LPCWSTR pszName) {
    if (pszName == nullptr) {
        return TRAY_OTHER;
    }
    for (const TRAYNAME& entry : kTrayNames) {
        if (EqualNoCase(pszName, entry.pszName)) {
            return entry.dwTray;
        }
    }
    return TRAY_OTHER;
}

LPCSTR GetTrayWord(DWORD dwTray, BOOL fMpCompatible) {
    for (const TRAYWORD& entry : kTrayWords) {
        if (entry.dwTray == dwTray) {
            return fMpCompatible ? entry.pszMpWord : entry.pszWord;
        }
    }
    return nullptr;
}

LPCSTR GetPaperWord(DWORD dwPaperCode, DWORD dwModelVersion) {
    static const LPCSTR kWords[] = {
        "A3.",   "A4.",   "A5.",   "B4.",   "B5.",   "LT.",   "PC.",   "UPPC.", ",",
        "A3A4.", "A3B4.", "A4A3.", "UPA4.", "A4B4.", "A4B5.", "B4A3.", "B4A4.", "B4B5.",
        "B5A4.", "B5B4.", "UPB5.", "LPA4.", "LPB4.", ",",     ",",
    };
    // The turned and transverse papers of the later models print with their
    // plain paper's word.
    static const LPCSTR kLaterWords[] = {
        "A3.", "A3.", "A4.", "A4.", "A4.", "A5.", "A5.",   "B4.", "B5.",
        "B5.", "LT.", "LT.", "LT.", "LT.", "PC.", "UPPC.", ",",
    };
    if (dwPaperCode >= PAPER_A3 && dwPaperCode <= PAPER_OTHER) {
        return kWords[dwPaperCode - PAPER_A3];
    }
    if (dwModelVersion >= 4 && dwPaperCode >= PAPER_TURNED_FIRST && dwPaperCode <= PAPER_TURNED_LAST) {
        return kLaterWords[dwPaperCode - PAPER_TURNED_FIRST];
    }
    return nullptr;
}
