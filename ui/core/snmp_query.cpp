// The SNMP device query: the printer's address from its port monitor, the read
// community, and the walks of the printer's input table and device
// descriptions through the SNMP helper module's six exports. Every answer of
// the helper is outside input: buffers are terminated before they are read and
// the walks are bounded by their subtree and a count.
#include <cstring>

#include "companion_names.h"
#include "device_config.h"
#include "system_helpers.h"

namespace {

// Fills a device record's trays and options from what the printer itself answers, and returns a
// code for the stage that failed. The public query loads the helper module, collects its exports
// in one table and hands that table to an internal run, which opens the session, compares the
// model and then walks one column after another. The tray names must be walked first: they set the
// tray count that bounds the capacity, media and level walks. The session handle stays in the
// shared table, so the outer function can close it however the run ends.
typedef HANDLE(WINAPI* PFN_CREATECSNMP)(LPCSTR pszAddress, LPCSTR pszCommunity, LPCSTR pszSettingsPath);
// No buffer size is passed, so the size is a convention: the callers here hand over kValueBuffer
// bytes and put a terminator in the last one themselves.
typedef BOOL(WINAPI* PFN_GETDATA)(HANDLE hSession, LPSTR pszValue, INT reserved, LPCSTR pszOid);
typedef BOOL(WINAPI* PFN_GETNEXTSTART)(HANDLE hSession, LPCSTR pszOid);
// pszOid goes both ways: the OID to continue from on entry, the OID reached on return. A string
// walk passes a null pnValue, an integer walk a null pszValue.
typedef BOOL(WINAPI* PFN_GETNEXT)(HANDLE hSession, LPSTR pszValue, INT* pnValue, INT reserved, LPSTR pszOid);
typedef void(WINAPI* PFN_GETNEXTEND)(HANDLE hSession);
typedef void(WINAPI* PFN_DELETECSNMP)(HANDLE hSession);

constexpr DWORD kValueBuffer = 256;
constexpr DWORD kOidBuffer = 256;
// In bytes, as GetPrinterIpAddress counts; the buffer in RunQuery is therefore 260 / 2 = 130
// characters long.
constexpr DWORD kAddressBytes = 260;
constexpr DWORD kModelCompareBytes = 20;  // of sysDescr and the driver name
constexpr DWORD kMediaNameMax = 15;

// The trailing .0 names a single instance, so this one is fetched with pfnGetData and not walked.
constexpr char kOidSysDescr[] = "1.3.6.1.2.1.1.1.0";
// The input-table roots end in the column number and then the device index 1, so a walk stays with
// the trays of device 1. The next arc of a returned OID is the tray's own index.
constexpr char kOidInputName[] = "1.3.6.1.2.1.43.8.2.1.13.1";
constexpr char kOidInputMaxCapacity[] = "1.3.6.1.2.1.43.8.2.1.9.1";
constexpr char kOidInputFeedDim[] = "1.3.6.1.2.1.43.8.2.1.4.1";
constexpr char kOidInputCrossFeedDim[] = "1.3.6.1.2.1.43.8.2.1.5.1";
constexpr char kOidInputMediaName[] = "1.3.6.1.2.1.43.8.2.1.12.1";
constexpr char kOidInputCurrentLevel[] = "1.3.6.1.2.1.43.8.2.1.10.1";
// A bare column without an index, so the walk covers the rows of the whole device table.
constexpr char kOidDeviceDescr[] = "1.3.6.1.2.1.25.3.2.1.3";

struct SNMPAPI {
    PFN_CREATECSNMP pfnCreate;
    PFN_GETDATA pfnGetData;
    PFN_GETNEXTSTART pfnStart;
    PFN_GETNEXT pfnNext;
    PFN_GETNEXTEND pfnEnd;
    PFN_DELETECSNMP pfnDelete;
    // Null until RunQuery has created a session; QueryDeviceBySnmp reads it afterwards to decide
    // whether there is one to delete.
    HANDLE hSession;
};

// A walk: its subtree and the OID reached.
struct SNMPWALK {
    const SNMPAPI* pApi;
    // Borrowed, not copied: the string must outlive the walk, which the constants above do.
    LPCSTR pszRoot;
    CHAR szOid[kOidBuffer];
};

// ENDED is the normal close of a column and FAILED an unusable answer; the callers turn the first
// into success and the second into their error.
enum WALKSTEP { WALK_ADVANCED, WALK_ENDED, WALK_FAILED };

// Null when the module lacks the name; the caller tests all the pointers before it uses one.
template <typename T>
T Export(HMODULE hLib, LPCSTR pszName) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(hLib, pszName)));
}

// Lets ".1.3.6" and "1.3.6" compare as the same OID, whichever form the helper returns.
LPCSTR SkipDot(LPCSTR psz) { return *psz == '.' ? psz + 1 : psz; }

// TRUE when pszOid names an object below pszRoot.
BOOL IsWithinOid(LPCSTR pszRoot, LPCSTR pszOid) {
    pszRoot = SkipDot(pszRoot);
    pszOid = SkipDot(pszOid);
    // pszOid[n] is read only after n characters have matched, so the index stays inside the
    // string. For the root ending in 13.1, an OID ending in 13.1.2 is inside; one ending in 13.10
    // is not, since a digit follows the match instead of a dot, and neither is the root itself.
    const size_t n = strlen(pszRoot);
    return strncmp(pszRoot, pszOid, n) == 0 && pszOid[n] == '.' && pszOid[n + 1] != 0;
}

// After FALSE the callers return without EndWalk; after TRUE each of them leaves its loop through
// EndWalk, also when a read failed.
BOOL StartWalk(SNMPWALK* w, const SNMPAPI* pApi, LPCSTR pszRoot) {
    w->pApi = pApi;
    w->pszRoot = pszRoot;
    memset(w->szOid, 0, sizeof(w->szOid));
    memcpy(w->szOid, pszRoot, strlen(pszRoot) + 1);
    return pApi->pfnStart(pApi->hSession, w->szOid) ? TRUE : FALSE;
}

void EndWalk(SNMPWALK* w) { w->pApi->pfnEnd(w->pApi->hSession); }

// One read. The walk ends when the OID stops changing or leaves the subtree.
WALKSTEP ReadNext(SNMPWALK* w, LPSTR pszValue, INT* pnValue) {
    CHAR szPrevious[kOidBuffer];
    // The helper overwrites szOid in place, so the old value has to be saved before the call for
    // the comparison below.
    memcpy(szPrevious, w->szOid, kOidBuffer);
    if (pszValue != nullptr) {
        // pszValue must therefore point to at least kValueBuffer bytes. Clearing it keeps the
        // previous row's text from showing through when the helper writes nothing.
        memset(pszValue, 0, kValueBuffer);
    }
    const BOOL ok = w->pApi->pfnNext(w->pApi->hSession, pszValue, pnValue, 0, w->szOid);
    w->szOid[kOidBuffer - 1] = 0;
    if (pszValue != nullptr) {
        pszValue[kValueBuffer - 1] = 0;
    }
    // Tested before the end conditions, so a refused call counts as a failure even though it may
    // have left the OID unchanged.
    if (!ok || w->szOid[0] == 0) {
        return WALK_FAILED;
    }
    // An unchanged OID would make the next read return the same row again; one outside the root
    // belongs to the next column, and its value must not be stored.
    if (strcmp(w->szOid, szPrevious) == 0 || !IsWithinOid(w->pszRoot, w->szOid)) {
        return WALK_ENDED;
    }
    return WALK_ADVANCED;
}

// The match is exact, including case: "Tray 2" gives 2, while "tray 2" or "Tray 5" gives 0, the
// number of a tray without a known name.
WORD TrayNumberOfName(LPCSTR pszName) {
    static const struct {
        const char* pszName;
        WORD wNumber;
    } kNames[] = {
        {"Tray 1", 1}, {"Tray 2", 2}, {"Tray 3", 3}, {"Tray 4", 4}, {"Bypass Tray", TRAYNO_BYPASS},
    };
    for (const auto& n : kNames) {
        if (strcmp(n.pszName, pszName) == 0) {
            return n.wNumber;
        }
    }
    return 0;
}

BOOL WalkInputNames(const SNMPAPI* pApi, DEVICEINFO* pInfo) {
    SNMPWALK w;
    if (!StartWalk(&w, pApi, kOidInputName)) {
        return FALSE;
    }
    CHAR szValue[kValueBuffer];
    BOOL ok = TRUE;
    pInfo->cTrays = 0;
    // Bounded by the read limit and by the size of aTrays. Reaching either bound leaves ok TRUE:
    // the trays read so far stand.
    for (DWORD i = 0; i < SNMP_INPUT_READS_MAX && i < DEVINFO_TRAY_MAX; ++i) {
        const WALKSTEP step = ReadNext(&w, szValue, nullptr);
        if (step != WALK_ADVANCED) {
            // A column that ends at once is a success with cTrays 0; the later walks then read no
            // rows.
            ok = step == WALK_ENDED;
            break;
        }
        // An unknown name still takes its slot with number 0. Skipping it would shift the rows of
        // the other columns against the trays.
        pInfo->aTrays[i].wNumber = TrayNumberOfName(szValue);
        pInfo->cTrays = i + 1;
    }
    EndWalk(&w);
    return ok;
}

// One integer per tray read so far into anValues; a column shorter than the
// names leaves the rest 0.
BOOL WalkTrayIntegers(const SNMPAPI* pApi, LPCSTR pszRoot, DWORD cTrays, INT* anValues) {
    SNMPWALK w;
    if (!StartWalk(&w, pApi, pszRoot)) {
        return FALSE;
    }
    BOOL ok = TRUE;
    // Values pair with trays by read order alone: the third value belongs to aTrays[2]. The
    // callers pass zeroed arrays, as entries beyond a short column are not written here.
    for (DWORD i = 0; i < cTrays; ++i) {
        INT n = 0;
        const WALKSTEP step = ReadNext(&w, nullptr, &n);
        if (step != WALK_ADVANCED) {
            ok = step == WALK_ENDED;
            break;
        }
        anValues[i] = n;
    }
    EndWalk(&w);
    return ok;
}

BOOL WalkInputCapacity(const SNMPAPI* pApi, DEVICEINFO* pInfo) {
    INT anCapacity[DEVINFO_TRAY_MAX] = {};
    if (!WalkTrayIntegers(pApi, kOidInputMaxCapacity, pInfo->cTrays, anCapacity)) {
        return FALSE;
    }
    for (DWORD i = 0; i < pInfo->cTrays; ++i) {
        TRAYINFO& t = pInfo->aTrays[i];
        // Tested before the position, so a bypass listed first is still a bypass. This relies on
        // the tray numbers WalkInputNames has stored.
        if (t.wNumber == TRAYNO_BYPASS) {
            t.wKind = TRAYKIND_BYPASS;
        } else if (i == 0) {
            t.wKind = TRAYKIND_FIRST;
        } else if (i <= 3) {
            // At positions 1 to 3 only a capacity of exactly 550 gives the large kind; 500 or a
            // missing value gives the standard one. From position 4 on, wKind keeps the 0 that
            // RunQuery cleared it to.
            t.wKind = anCapacity[i] == 550 ? TRAYKIND_LARGE : TRAYKIND_STANDARD;
        }
    }
    return TRUE;
}

BOOL WalkInputMedia(const SNMPAPI* pApi, DEVICEINFO* pInfo) {
    INT anFeed[DEVINFO_TRAY_MAX] = {};
    INT anCrossFeed[DEVINFO_TRAY_MAX] = {};
    // Both dimensions are gathered before any paper is stored, because the mapping below needs the
    // pair.
    if (!WalkTrayIntegers(pApi, kOidInputFeedDim, pInfo->cTrays, anFeed) ||
        !WalkTrayIntegers(pApi, kOidInputCrossFeedDim, pInfo->cTrays, anCrossFeed)) {
        return FALSE;
    }
    CHAR aszName[DEVINFO_TRAY_MAX][kMediaNameMax + 1] = {};
    SNMPWALK w;
    if (!StartWalk(&w, pApi, kOidInputMediaName)) {
        return FALSE;
    }
    CHAR szValue[kValueBuffer];
    BOOL ok = TRUE;
    for (DWORD i = 0; i < pInfo->cTrays; ++i) {
        const WALKSTEP step = ReadNext(&w, szValue, nullptr);
        if (step != WALK_ADVANCED) {
            ok = step == WALK_ENDED;
            break;
        }
        // Copies 15 bytes into a zeroed slot of 16, so the name stays terminated. A longer name is
        // cut but cannot turn into "unknown", which has only 7 characters.
        memcpy(aszName[i], szValue, kMediaNameMax);
    }
    EndWalk(&w);
    if (!ok) {
        return FALSE;
    }
    // Runs only when all three columns were read without a failure, so wPaper is set for all the
    // trays or for none. A tray without a name row has an empty name and is mapped by its
    // dimensions, cross-feed first.
    for (DWORD i = 0; i < pInfo->cTrays; ++i) {
        // The whole name must be "unknown"; a shorter value that begins it is a size.
        pInfo->aTrays[i].wPaper = strcmp(aszName[i], "unknown") == 0
                                      ? TRAYPAPER_UNKNOWN
                                      : MapMediaDimensionsToPaper(anCrossFeed[i], anFeed[i]);
    }
    return TRUE;
}

BOOL WalkInputLevels(const SNMPAPI* pApi, DEVICEINFO* pInfo) {
    INT anLevel[DEVINFO_TRAY_MAX] = {};
    if (!WalkTrayIntegers(pApi, kOidInputCurrentLevel, pInfo->cTrays, anLevel)) {
        return FALSE;
    }
    for (DWORD i = 0; i < pInfo->cTrays; ++i) {
        // -2 is the printer's "unknown"; any other non-zero value means paper is there.
        pInfo->aTrays[i].bLevel = anLevel[i] == 0    ? TRAYLEVEL_EMPTY
                                  : anLevel[i] == -2 ? TRAYLEVEL_UNKNOWN
                                                     : TRAYLEVEL_PRESENT;
    }
    return TRUE;
}

// Once the array is full, further options are dropped silently. Repeated ids are not merged: two
// matching rows take two slots.
void AddOption(DEVICEINFO* pInfo, WORD wOption) {
    if (pInfo->cOptions < DEVINFO_OPTION_MAX) {
        pInfo->aOptions[pInfo->cOptions++] = {wOption, wOption, 0};
    }
}

// The device descriptions to the end of their subtree, at most
// SNMP_DEVICE_READS_MAX reads: a table that does not end within them fails,
// since an option it lists later would be missed.
BOOL WalkDeviceDescriptions(const SNMPAPI* pApi, DEVICEINFO* pInfo) {
    pInfo->cOptions = 0;
    // Entered before the walk, so it does not depend on any row the printer reports.
    AddOption(pInfo, 1);  // the duplex unit
    SNMPWALK w;
    if (!StartWalk(&w, pApi, kOidDeviceDescr)) {
        return FALSE;
    }
    CHAR szValue[kValueBuffer];
    // Starts FALSE, unlike in the tray walks: only reaching the end of the subtree sets it, so
    // running out of reads is a failure.
    BOOL ok = FALSE;
    for (DWORD i = 0; i < SNMP_DEVICE_READS_MAX; ++i) {
        const WALKSTEP step = ReadNext(&w, szValue, nullptr);
        if (step == WALK_FAILED) {
            break;
        }
        if (step == WALK_ENDED) {
            ok = TRUE;
            break;
        }
        if (strcmp(szValue, "Storage") == 0) {
            AddOption(pInfo, 7001);  // the hard disk
        } else if (strcmp(szValue, "Left Top Tray") == 0) {
            AddOption(pInfo, 6001);
        }
    }
    EndWalk(&w);
    return ok;
}

// The driver's name in the system code page; none when it cannot be read.
LPSTR GetDriverNameAnsi(HANDLE hPrinter) {
    PDRIVER_INFO_3W pdi = reinterpret_cast<PDRIVER_INFO_3W>(GetPrinterDriverInfo(hPrinter, 3));
    if (pdi == nullptr) {
        return nullptr;
    }
    // pName points into the block that pdi owns, so it is converted before that block is freed.
    // The caller frees the result with GlobalFree.
    LPSTR psz = pdi->pName != nullptr ? WideToAnsiAlloc(pdi->pName) : nullptr;
    GlobalFree(pdi);
    return psz;
}

// A REG_SZ of at most SNMP_COMMUNITY_MAX bytes into pszOut (terminated);
// its length, or -1.
INT ReadCommunityValue(LPCSTR pszKey, LPCSTR pszValue, LPSTR pszOut, LPDWORD pcch) {
    pszOut[0] = 0;
    if (pcch != nullptr) {
        *pcch = 0;
    }
    // Room for the longest community and its terminator; a longer value is
    // not cut to a community nobody configured, it is not read at all.
    BYTE ab[SNMP_COMMUNITY_MAX + 2] = {};
    // One byte more than the longest community, for the terminator; ab has a further byte that
    // stays 0.
    DWORD dwType = 0, cb = SNMP_COMMUNITY_MAX + 1;
    if (ReadRegistryValueA(HKEY_LOCAL_MACHINE, pszKey, pszValue, &dwType, ab, &cb) != ERROR_SUCCESS ||
        dwType != REG_SZ) {
        return -1;
    }
    DWORD n = 0;
    // Stops at the stored size as well as at a zero byte, since registry strings need not be
    // terminated.
    while (n < cb && n < SNMP_COMMUNITY_MAX && ab[n] != 0) {
        pszOut[n] = static_cast<CHAR>(ab[n]);
        ++n;
    }
    pszOut[n] = 0;
    if (pcch != nullptr) {
        *pcch = n;
    }
    // 0 only says that the value was read, even if it was empty; the length goes out through pcch.
    return 0;
}

// Leaves the session open on each return after its creation; the caller deletes it. The record's
// trays and options are untouched until the model has matched, but a walk that fails later leaves
// them partly filled.
INT RunQuery(DEVICEINFO* pInfo, HANDLE hPrinter, SNMPAPI* pApi) {
    WCHAR szAddress[kAddressBytes / sizeof(WCHAR)] = {};
    if (!GetPrinterIpAddress(hPrinter, szAddress, kAddressBytes)) {
        return SNMPQUERY_NO_ADDRESS;
    }
    LPSTR pszAddress = WideToAnsiAlloc(szAddress);
    if (pszAddress == nullptr) {
        return SNMPQUERY_NO_ADDRESS;
    }
    CHAR szCommunity[SNMP_COMMUNITY_MAX + 1] = {};
    ReadCustomCommunity(hPrinter, szCommunity, nullptr);
    // Judged by the text and not by the return value, so a custom value that exists but is empty
    // also falls back to the default.
    if (szCommunity[0] == 0) {
        ReadDefaultCommunity(szCommunity, nullptr);
    }
    WCHAR szSettings[MAX_PATH] = {};
    LPSTR pszSettings =
        BuildCompanionDllPath(hPrinter, szSettings, DLLKIND_SNMP_SN) ? WideToAnsiAlloc(szSettings) : nullptr;
    if (pszSettings == nullptr) {
        GlobalFree(pszAddress);
        return SNMPQUERY_NO_ADDRESS;
    }
    pApi->hSession = pApi->pfnCreate(pszAddress, szCommunity, pszSettings);
    // Wipes the stack copy as soon as the session exists or was refused; unlike a plain memset,
    // this call is not optimised away.
    SecureZeroMemory(szCommunity, sizeof(szCommunity));
    GlobalFree(pszAddress);
    GlobalFree(pszSettings);
    if (pApi->hSession == nullptr) {
        return SNMPQUERY_NO_SESSION;
    }

    CHAR szDescr[kValueBuffer] = {};
    const BOOL fDescr = pApi->pfnGetData(pApi->hSession, szDescr, 0, kOidSysDescr);
    szDescr[kValueBuffer - 1] = 0;
    if (!fDescr || szDescr[0] == 0) {
        return SNMPQUERY_NO_SYSDESCR;
    }
    // The description must begin like the driver's name over its first 20
    // bytes, or over the whole name when that is shorter; a shorter
    // description does not match.
    LPSTR pszDriver = GetDriverNameAnsi(hPrinter);
    if (pszDriver == nullptr) {
        return SNMPQUERY_WRONG_MODEL;
    }
    // A driver name of 31 bytes is compared over 20, one of 8 bytes over all 8. An empty name
    // gives 0, which the test below rejects, because comparing nothing would match any printer.
    const DWORD cbDriver = static_cast<DWORD>(strlen(pszDriver));
    const DWORD cbCompare = cbDriver < kModelCompareBytes ? cbDriver : kModelCompareBytes;
    const BOOL fModel =
        cbCompare > 0 && strlen(szDescr) >= cbCompare &&
        CompareBytes(reinterpret_cast<const BYTE*>(szDescr), reinterpret_cast<const BYTE*>(pszDriver), cbCompare) == 0;
    GlobalFree(pszDriver);
    if (!fModel) {
        return SNMPQUERY_WRONG_MODEL;
    }

    // Trays and options come from this query alone: nothing of an earlier
    // record may stand for a tray or option the device did not report.
    memset(pInfo->aTrays, 0, sizeof(pInfo->aTrays));
    memset(pInfo->aOptions, 0, sizeof(pInfo->aOptions));
    pInfo->cTrays = 0;
    pInfo->cOptions = 0;
    if (!WalkInputNames(pApi, pInfo)) {
        return SNMPQUERY_INPUT_NAMES;
    }
    if (!WalkInputCapacity(pApi, pInfo)) {
        return SNMPQUERY_INPUT_CAPACITY;
    }
    if (!WalkInputMedia(pApi, pInfo)) {
        return SNMPQUERY_INPUT_MEDIA;
    }
    if (!WalkInputLevels(pApi, pInfo)) {
        return SNMPQUERY_INPUT_LEVELS;
    }
    if (!WalkDeviceDescriptions(pApi, pInfo)) {
        return SNMPQUERY_DEVICES;
    }
    // Set only after the last walk has succeeded, so the flag never marks a partly filled record.
    pInfo->dwDeviceData |= DEVDATA_UNAPPLIED;
    return SNMPQUERY_OK;
}

}  // namespace

INT QueryDeviceBySnmp(DEVICEINFO* pInfo, HANDLE hPrinter) {
    if (pInfo == nullptr) {
        return SNMPQUERY_NO_LIBRARY;
    }
    // Cleared before anything can fail, so after an error no flag from an earlier query remains.
    pInfo->dwDeviceData &= ~DEVDATA_UNAPPLIED;
    WCHAR szPath[MAX_PATH] = {};
    if (!BuildCompanionDllPath(hPrinter, szPath, DLLKIND_SNMP_SI)) {
        return SNMPQUERY_NO_LIBRARY;
    }
    HMODULE hLib = LoadLibraryW(szPath);
    if (hLib == nullptr) {
        return SNMPQUERY_NO_LIBRARY;
    }
    SNMPAPI api = {};
    api.pfnCreate = Export<PFN_CREATECSNMP>(hLib, "CreateCSNMP_Drv");
    api.pfnGetData = Export<PFN_GETDATA>(hLib, "GetData_Drv");
    api.pfnStart = Export<PFN_GETNEXTSTART>(hLib, "GetNext_Start_Drv");
    api.pfnNext = Export<PFN_GETNEXT>(hLib, "GetNext_Drv");
    api.pfnEnd = Export<PFN_GETNEXTEND>(hLib, "GetNext_End_Drv");
    api.pfnDelete = Export<PFN_DELETECSNMP>(hLib, "DeleteCSNMP_Drv");
    INT nResult = SNMPQUERY_NO_EXPORT;
    if (api.pfnCreate && api.pfnGetData && api.pfnStart && api.pfnNext && api.pfnEnd && api.pfnDelete) {
        nResult = RunQuery(pInfo, hPrinter, &api);
        // The session has to be deleted while the module is still loaded, since pfnDelete points
        // into it.
        if (api.hSession != nullptr) {
            api.pfnDelete(api.hSession);
        }
    }
    FreeLibrary(hLib);
    return nResult;
}

// Returns string literals, which the caller must not free; a code outside the list gets the
// default text.
LPCSTR GetSnmpQueryResultText(INT nResult) {
    switch (nResult) {
    case SNMPQUERY_OK: return "device data read";
    case SNMPQUERY_NO_LIBRARY: return "the SNMP helper module's path cannot be built or the module not loaded";
    case SNMPQUERY_NO_EXPORT: return "an export of the SNMP helper module is missing";
    case SNMPQUERY_NO_ADDRESS: return "no IP address for the printer's port, or no SNMP settings path";
    case SNMPQUERY_NO_SESSION: return "no SNMP session (address, read community or SNMP settings not usable)";
    case SNMPQUERY_NO_SYSDESCR: return "the printer's system description (sysDescr) was not read or is empty";
    case SNMPQUERY_WRONG_MODEL: return "the system description does not begin like the driver's name";
    case SNMPQUERY_INPUT_NAMES: return "the walk of the input tray names (prtInputName) failed";
    case SNMPQUERY_INPUT_CAPACITY: return "the walk of the input capacities (prtInputMaxCapacity) failed";
    case SNMPQUERY_INPUT_MEDIA: return "a walk of the input media sizes or names failed";
    case SNMPQUERY_INPUT_LEVELS: return "the walk of the input levels (prtInputCurrentLevel) failed";
    case SNMPQUERY_DEVICES: return "the walk of the device descriptions (hrDeviceDescr) failed or did not end";
    default: return "unknown result";
    }
}

// cbAddress counts bytes and must hold at least one character and its terminator. TRUE means that
// a non-empty, terminated address was stored.
BOOL GetPrinterIpAddress(HANDLE hPrinter, LPWSTR pszAddress, DWORD cbAddress) {
    if (pszAddress == nullptr || cbAddress < 2 * sizeof(WCHAR)) {
        return FALSE;
    }
    memset(pszAddress, 0, cbAddress);
    PPRINTER_INFO_5W pi = reinterpret_cast<PPRINTER_INFO_5W>(GetPrinterInfo(hPrinter, 5));
    if (pi == nullptr) {
        return FALSE;
    }
    WCHAR szXcv[MAX_PATH + 16] = {};
    // A longer port name is refused and not cut, as a cut name could open another port. The 9
    // characters of the prefix and up to 260 with the terminator fit the 276 of szXcv.
    BOOL ok = pi->pPortName != nullptr && *pi->pPortName && lstrlenW(pi->pPortName) < MAX_PATH;
    if (ok) {
        lstrcpynW(szXcv, u",XcvPort ", MAX_PATH + 16);
        lstrcpynW(szXcv + lstrlenW(szXcv), pi->pPortName, MAX_PATH);
    }
    GlobalFree(pi);
    HANDLE hXcv = nullptr;
    if (!ok || !OpenPrinterW(szXcv, &hXcv, nullptr)) {
        return FALSE;
    }
    DWORD cbNeeded = 0, dwStatus = 0;
    // The call can succeed while the port monitor reports its own error in dwStatus, so both are
    // tested. The size passed leaves out the last character, which is kept for the terminator.
    ok = XcvDataW(hXcv, u"IPAddress", nullptr, 0, reinterpret_cast<PBYTE>(pszAddress), cbAddress - sizeof(WCHAR),
                  &cbNeeded, &dwStatus) &&
         dwStatus == ERROR_SUCCESS;
    ClosePrinter(hXcv);
    pszAddress[cbAddress / sizeof(WCHAR) - 1] = 0;
    return ok && pszAddress[0] != 0;
}

// The registry value is named after the printer's driver, so printers that share a driver share
// the custom community.
INT ReadCustomCommunity(HANDLE hPrinter, LPSTR pszCommunity, LPDWORD pcch) {
    if (pszCommunity == nullptr) {
        return -1;
    }
    pszCommunity[0] = 0;
    if (pcch != nullptr) {
        *pcch = 0;
    }
    LPSTR pszDriver = GetDriverNameAnsi(hPrinter);
    if (pszDriver == nullptr) {
        return -1;
    }
    const INT n = ReadCommunityValue(SNMP_CUSTOM_COMMUNITY_KEY, pszDriver, pszCommunity, pcch);
    GlobalFree(pszDriver);
    return n;
}

INT ReadDefaultCommunity(LPSTR pszCommunity, LPDWORD pcch) {
    if (pszCommunity == nullptr) {
        return -1;
    }
    return ReadCommunityValue(SNMP_SETTINGS_KEY, SNMP_DEFAULT_COMMUNITY_VALUE, pszCommunity, pcch);
}

LONG ReadRegistryValueA(HKEY hRoot, LPCSTR pszSubKey, LPCSTR pszValue, LPDWORD pdwType, LPBYTE pData, LPDWORD pcbData) {
    HKEY hKey = nullptr;
    // On failure a non-zero last error is preferred to the returned code; without this reset, an
    // old error of the thread could be reported instead.
    SetLastError(ERROR_SUCCESS);
    LONG lResult = RegOpenKeyExA(hRoot, pszSubKey, 0, KEY_READ, &hKey);
    if (lResult == ERROR_SUCCESS) {
        lResult = RegQueryValueExA(hKey, pszValue, nullptr, pdwType, pData, pcbData);
        RegCloseKey(hKey);
    }
    if (lResult != ERROR_SUCCESS) {
        const DWORD dwError = GetLastError();
        return dwError != ERROR_SUCCESS ? static_cast<LONG>(dwError) : lResult;
    }
    return ERROR_SUCCESS;
}

LPSTR WideToAnsiAlloc(LPCWSTR pszText) {
    if (pszText == nullptr) {
        return nullptr;
    }
    // The length -1 makes the count include the terminator, so even an empty string gives 1 and a
    // result of 0 or less means failure.
    const int cb = WideCharToMultiByte(CP_ACP, 0, pszText, -1, nullptr, 0, nullptr, nullptr);
    if (cb <= 0) {
        return nullptr;
    }
    LPSTR psz = static_cast<LPSTR>(GlobalAlloc(GPTR, static_cast<SIZE_T>(cb) + 1));
    if (psz == nullptr) {
        return nullptr;
    }
    if (WideCharToMultiByte(CP_ACP, 0, pszText, -1, psz, cb, nullptr, nullptr) <= 0) {
        GlobalFree(psz);
        return nullptr;
    }
    return psz;
}

// Compares exactly n bytes and does not stop at a zero, so both buffers must hold n bytes. The
// difference is taken on signed bytes: 0x80 against 0x7F gives -128 - 127 = -255.
INT CompareBytes(const BYTE* a, const BYTE* b, DWORD n) {
    for (DWORD i = 0; i < n; ++i) {
        if (a[i] != b[i]) {
            return static_cast<INT>(static_cast<signed char>(a[i])) - static_cast<INT>(static_cast<signed char>(b[i]));
        }
    }
    return 0;
}
