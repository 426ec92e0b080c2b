// The job-owner block: one 264-byte block of ANSI texts naming a job's owner
// (document, user, computer, an owner string and the host address), the last
// two formatted by the outside job-owner helper hwqlmr32 from the driver's
// folder. The sheet state for document properties without a dialog takes the
// user name from it.
#pragma once

#include <windows.h>

#include <cstddef>

#include "devmode.h"

struct _MODELDATA;
typedef struct _MODELDATA MODELDATA;

// ---------------------------------------------------------------------------
// The block: ANSI texts in the system code page, zero-filled, each terminated.
// ---------------------------------------------------------------------------
#define JOBOWNER_BLOCK_SIZE 264
#define JOBOWNER_DOCUMENT_MAX 63   // bytes of the document name
#define JOBOWNER_USER_MAX 20       // bytes of the user name
#define JOBOWNER_COMPUTER_MAX 15   // bytes of the computer name
#define JOBOWNER_OWNER_DIGITS 128  // hexadecimal digits of the owner string
#define JOBOWNER_HOST_MAX 32       // bytes of the host address

typedef struct _JOBOWNERBLOCK {
    CHAR szDocument[65];      // 0: the job's document name, when a job is given
    CHAR szUserName[21];      // 65
    CHAR szComputerName[16];  // 86
    CHAR szOwner[129];        // 102: bytes 6.. of the helper's answer, two upper-case hex digits each
    CHAR szHostAddress[33];   // 231
} JOBOWNERBLOCK, *PJOBOWNERBLOCK;

static_assert(sizeof(JOBOWNERBLOCK) == JOBOWNER_BLOCK_SIZE, "the job-owner block is 264 bytes");
static_assert(offsetof(JOBOWNERBLOCK, szUserName) == 65);
static_assert(offsetof(JOBOWNERBLOCK, szComputerName) == 86);
static_assert(offsetof(JOBOWNERBLOCK, szOwner) == 102);
static_assert(offsetof(JOBOWNERBLOCK, szHostAddress) == 231);

// ---------------------------------------------------------------------------
// The job-owner helper hwqlmr32. A nonzero result is success; *pcbSize is the
// buffer's size on entry and the answer's size on return. The version and the
// two numbers are 16-bit values.
// ---------------------------------------------------------------------------
#define OWNER_HELPER_NAME u"hwqlmr32.dll"
#define OWNER_HELPER_VERSION 3
#define OWNER_ANSWER_SKIP 6     // header bytes of an owner answer that are not encoded
#define OWNER_HOST_BUFFER 33    // bytes the block offers for the host address
#define OWNER_STRING_BUFFER 65  // bytes the block offers for an owner answer
#define OWNER_INPUT_MAX 63      // ANSI bytes of the typed owner text

typedef INT(WINAPI* PFN_WRGETHOSTADDRESS)(LPSTR pszOut, LPDWORD pcbSize, LPDWORD pdwStatus);
typedef INT(WINAPI* PFN_WRGETOWNERFROMINPUT)(WORD wVersion, LPCSTR pszOwner, WORD wPagesPerSheet, WORD wTray,
                                             LPBYTE pOut, LPDWORD pcbSize, LPDWORD pdwStatus);
typedef INT(WINAPI* PFN_WRGETOWNERFROMUSERHOST)(WORD wVersion, WORD wPagesPerSheet, WORD wTray, LPBYTE pOut,
                                                LPDWORD pcbSize, LPDWORD pdwStatus);

// The helper for the length of one BuildJobOwnerStrings call: loaded at the
// first use, freed at the end.
typedef struct _OWNERHELPER {
    HANDLE hPrinter;
    HMODULE hModule;
    BOOL bTried;  // a load was attempted (it is not retried within the call)
} OWNERHELPER, *POWNERHELPER;

// Loads the helper from the driver's folder on its first use; none when it is missing.
HMODULE LoadOwnerHelperDll(OWNERHELPER* pHelper);
// A function of the helper by name, loading the helper when needed; none when missing.
FARPROC GetOwnerHelperProc(OWNERHELPER* pHelper, LPCSTR pszName);
// Frees the helper when it was loaded.
void FreeOwnerHelperDll(OWNERHELPER* pHelper);

// The three helper calls; 0 when the helper or the function is missing.
INT QueryHostAddress(OWNERHELPER* pHelper, LPSTR pszOut, LPDWORD pcbSize, LPDWORD pdwStatus);
INT QueryOwnerFromInput(OWNERHELPER* pHelper, LPCSTR pszOwner, WORD wPagesPerSheet, WORD wTray, LPBYTE pOut,
                        LPDWORD pcbSize, LPDWORD pdwStatus);
INT QueryOwnerFromUserHost(OWNERHELPER* pHelper, WORD wPagesPerSheet, WORD wTray, LPBYTE pOut, LPDWORD pcbSize,
                           LPDWORD pdwStatus);

// ---------------------------------------------------------------------------
// The block
// ---------------------------------------------------------------------------

// Replaces every double-quote character of the ANSI text by a blank, stepping
// over the trail byte of each double-byte character.
void ReplaceQuotes(LPSTR pszText);

// Pages per sheet for the helper: wNup, or 2 for the forms "A4x2->A4" and "B5x2->B5".
WORD GetOwnerPagesPerSheet(const DRVDEVMODE* pdm);
// The helper's tray code for the devmode's source, by the name of the
// *InputSlot row whose value is dmDefaultSource (else the *DefaultInputSlot
// name), compared without regard to case: FEEDER1 1, FEEDER2 2, FEEDER3 6,
// FEEDER4 7, FEEDER5, MSF and MP 11, MANUAL 8, any other 0.
WORD GetOwnerTrayCode(const DRVDEVMODE* pdm, const MODELDATA* pModel);

// Hex-encodes bytes OWNER_ANSWER_SKIP.. of an owner answer of cbAnswer bytes
// into pszOut (JOBOWNER_OWNER_DIGITS + 1 bytes), at most 128 digits.
void EncodeOwnerAnswer(const BYTE* pAnswer, DWORD cbAnswer, LPSTR pszOut);

// Fills the block: the document name of job dwJobId (none when 0), user and
// computer names, and the helper's owner string and host address. The helper
// missing leaves those two empty. Always returns TRUE.
BOOL BuildJobOwnerStrings(HANDLE hPrinter, DWORD dwJobId, const DRVDEVMODE* pdm, JOBOWNERBLOCK* pBlock);
