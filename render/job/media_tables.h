// The printer's words for trays, papers and media: the tray of a source name,
// the tray and paper words of page setup, and the media names of the job header.
#pragma once

#include <windows.h>

#include "devmode.h"

typedef struct _PDEV PDEV;

// The trays that have words in the paper command.
enum {
    TRAY_OTHER = 0,  // a tray without a word (MSF, ENV, ...)
    TRAY_AUTO,       // "FEEDERAUTO" (the model files' "AutoSelect")
    TRAY_FEEDER1,
    TRAY_FEEDER2,
    TRAY_FEEDER3,
    TRAY_FEEDER4,
    TRAY_FEEDER5,
    TRAY_MANUAL,
    TRAY_MP,
    TRAY_GROUPA,
    TRAY_GROUPB,
};

// Media names of @APSP (by the source's media type) and @MSIP (by
// wManualMediaType), and the @NLPP value of a page count ("" for a count
// without one).
LPCSTR GetApspMediaName(DWORD dwMediaType);
LPCSTR GetMsipMediaName(DWORD dwMediaType);
LPCSTR GetNlppValue(DWORD dwNup);
// TRUE for the sheet paper codes printed on A4 (paper sort needs one); codes
// 127-129 count on models of *Version 4 and later.
BOOL IsA4SheetCode(DWORD dwPaperCode, DWORD dwModelVersion);

// The tray an *InputSlot name stands for (compared without regard to case).
DWORD GetTrayOfName(LPCWSTR pszName);

// The tray's word, in MP-compatible mode or not; none for a tray without one.
LPCSTR GetTrayWord(DWORD dwTray, BOOL fMpCompatible);

// The paper word of a paper code; none for a code without one. Codes 125-141
// have words on models of *Version 4 and later.
LPCSTR GetPaperWord(DWORD dwPaperCode, DWORD dwModelVersion);
