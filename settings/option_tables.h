// The option compatibility tables: which input slot, paper type, output choice
// and duplex setting go with which paper. The Is...Allowed... functions answer
// 1 or 0 for the pages; the Resolve... functions return the value to keep,
// forced where the pair is not allowed, for the constraint resolver.
#pragma once

#include <windows.h>

// Paper classes.
enum {
    PAPERCLASS_A3 = 0,
    PAPERCLASS_A4 = 1,
    PAPERCLASS_A5 = 2,
    PAPERCLASS_B4 = 3,
    PAPERCLASS_B5 = 4,
    PAPERCLASS_LETTER = 5,
    PAPERCLASS_POSTCARD = 6,
    PAPERCLASS_REPLYPOSTCARD = 7,
    PAPERCLASS_LONGPAPER = 8,
    PAPERCLASS_ENVELOPE = 9,
    PAPERCLASS_CUSTOM = 10,         // custom size inside the window
    PAPERCLASS_CUSTOMOUTSIDE = 11,  // custom size outside it
    PAPERCLASS_COUNT = 12,
};

// Classifiers. Width and length are in 0.1 mm; version is the model's *Version.
INT GetConversionPaperClass(LPCWSTR pszName);
INT GetRotatedPaperClass(LPCWSTR pszName);
INT GetNamedPaperClass(DWORD dwVersion, LPCWSTR pszName);
INT GetPaperClass(LPCWSTR pszName, LONG lWidth, LONG lLength, DWORD dwVersion);
INT GetPaperClassDuplex(LPCWSTR pszName, LONG lWidth, LONG lLength, DWORD dwVersion);
INT GetPaperClassForOutput(LPCWSTR pszName, LONG lWidth, LONG lLength, INT nOutput, DWORD dwVersion);

// Value-to-index maps; a value outside a map takes its fallback index.
INT GetSlotIndex(INT nSource);
INT GetOutputIndex(INT nOutput);
INT GetTrayMediaIndex(INT nType);
INT GetAutoMediaIndex(INT nType);
INT GetManualMediaIndex(INT nType);

// Allowed-tables: 1 allowed, 0 not.
INT IsTrayMediaAllowedForSlot(INT nSource, INT nTrayType);
INT IsAutoMediaAllowedForSlot(INT nSource, INT nAutoType);
INT IsManualMediaAllowedForSlot(INT nSource, INT nManualType);
INT IsOutputAllowedForTrayMedia(INT nTrayType, INT nOutput);
INT IsOutputAllowedForAutoMedia(INT nAutoType, INT nOutput);
INT IsOutputAllowedForManualMedia(INT nManualType, INT nOutput);
INT IsSlotAllowedForPaper(LPCWSTR pszName, LONG lWidth, LONG lLength, INT nSource, DWORD dwVersion);
INT IsTrayMediaAllowedForPaper(LPCWSTR pszName, LONG lWidth, LONG lLength, INT nTrayType, DWORD dwVersion);
INT IsManualMediaAllowedForPaper(LPCWSTR pszName, LONG lWidth, LONG lLength, INT nManualType, DWORD dwVersion);
INT IsOutputAllowedForPaper(LPCWSTR pszName, LONG lWidth, LONG lLength, INT nOutput, DWORD dwVersion);
INT IsDuplexAllowedForPaper(LPCWSTR pszName, LONG lWidth, LONG lLength, DWORD dwVersion);
INT IsDuplexAllowedForOutput(INT nOutput);
INT AllowAnyTrayMedia(LPCWSTR pszName, LONG lWidth, LONG lLength, INT nTrayType, DWORD dwVersion);
INT AllowAnyManualMedia(LPCWSTR pszName, LONG lWidth, LONG lLength, INT nManualType, DWORD dwVersion);

// Forcing rules: the value to store (the value passed in when the pair is allowed).
INT ResolveSlotForPaper(LPCWSTR pszName, LONG lWidth, LONG lLength, INT nSource, DWORD dwVersion);
INT ResolveTrayMediaForPaper(LPCWSTR pszName, LONG lWidth, LONG lLength, INT nTrayType, DWORD dwVersion);
INT ResolveAutoMediaForPaper(LPCWSTR pszName, LONG lWidth, LONG lLength, INT nAutoType, DWORD dwVersion);
INT ResolveManualMediaForPaper(LPCWSTR pszName, LONG lWidth, LONG lLength, INT nManualType, DWORD dwVersion);
INT ResolveOutputForPaper(LPCWSTR pszName, LONG lWidth, LONG lLength, INT nOutput, DWORD dwVersion);
INT ResolveOutputForTrayMedia(INT nTrayType, INT nOutput);
INT ResolveOutputForAutoMedia(INT nAutoType, INT nOutput);
INT ResolveOutputForManualMedia(INT nManualType, INT nOutput);
INT ResolveDuplexForTrayMedia(INT nSource, INT nTrayType, INT nDuplex);
INT ResolveDuplexForAutoMedia(INT nSource, INT nAutoType, INT nDuplex);
INT ResolveDuplexForManualMedia(INT nSource, INT nManualType, INT nDuplex);
INT ResolveDuplexForOutput(INT nOutput, INT nDuplex);
INT ResolveDuplexForPaper(LPCWSTR pszName, LONG lWidth, LONG lLength, INT nDuplex, DWORD dwVersion);
