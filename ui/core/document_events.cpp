// DrvDocumentEvent: at each page's end the job's stamp and page label are
// drawn on the application's page; after StartDoc the job-accounting prompt
// and the print-time layout dialog run when the printer and the application
// want them, and the application's device context goes to the rendering
// module. Every other event succeeds untouched.
#include <winddiui.h>
#include <winver.h>

#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

#include "driver_escapes.h"
#include "print_time.h"
#include "stamp_record.h"
#include "value_store.h"

namespace {

// Two events get work; both helpers talk to the rendering module through ExtEscape on the
// application's DC and take a result of zero or less as failure. The page path fetches a stamp
// record, swaps in its design from the built-in mark or the printer's store, puts the page's own
// words back and draws it before the label. The StartDoc path reads registry and printer data to
// decide which dialogs run. The account prompt comes first, a refusal skips the layout dialog, and
// the DC is handed over last whatever the answer was.
constexpr DWORD kAccountTypeMissing = 0x200000;
constexpr DWORD kAccountPerUser = 0x100000;

// The built-in confidential mark that stamp number 99 draws.
void FillConfidentialMark(STAMPRECORD* rec) {
    // Clears the whole record, the page's words included, so a caller that needs those must save
    // them first and put them back afterwards.
    std::memset(rec, 0, sizeof *rec);
    rec->wNumber = 0;
    CopyDevmodeText(rec->szName, STAMP_NAME_CCH, u"ﾏﾙ秘");
    rec->dwKind = STAMPKIND_TEXT;
    CopyDevmodeText(rec->szText, STAMP_TEXT_CCH, u"秘");
    rec->dwPosition = 4;
    rec->wSize = 2000;
    rec->wScale = 100;
    rec->wAngle = 2;
    rec->wWeight = 400;
    rec->dwItalic = 0;
    CopyDevmodeText(rec->szFaceName, STAMP_FACE_CCH, u"ＭＳ Ｐ明朝");
    rec->dwDrawMode = 1;
    rec->wDensity = 3044;
    rec->dwFrame = STAMPFRAME_CIRCLE;
}

int EndPageEvent(HANDLE hPrinter, HDC hdc) {
    // Without a printer or DC there is nothing to draw on, and success lets the job go on.
    if (!hPrinter || !hdc) return DOCUMENTEVENT_SUCCESS;
    STAMPRECORD rec = {};
    if (ExtEscape(hdc, DRVESC_GETSTAMP, 0, nullptr, sizeof rec, reinterpret_cast<LPSTR>(&rec)) <= 0)
        return DOCUMENTEVENT_FAILURE;
    // The page's words come from the rendering module whatever record is drawn.
    const DWORD on = rec.dwOn, firstOnly = rec.dwFirstPageOnly, resolution = rec.dwResolution, page = rec.dwPageNumber;
    const RECTL area = rec.rclPage;
    DWORD mode;
    // The built-in mark uses draw mode 1, the same value FillConfidentialMark stores in
    // dwDrawMode.
    if (rec.wNumber == 99) {
        FillConfidentialMark(&rec);
        mode = 1;
    } else {
        LoadStampRecord(hPrinter, rec.wNumber, &rec);  // the answered record stays when the store has none
        // Read after the load, so the mode follows the stored record when there is one and the
        // answered record otherwise.
        mode = rec.dwDrawMode;
    }
    // Either branch may have overwritten these words. After the built-in mark they are all zero,
    // so without this step the stamp would lose its on flag, page area and resolution.
    rec.dwOn = on;
    rec.dwFirstPageOnly = firstOnly;
    rec.rclPage = area;
    rec.dwResolution = resolution;
    rec.dwPageNumber = page;
    StampOnPage(hdc, hPrinter, &rec, mode, FALSE);

    // The label is fetched once the stamp is on the page, so a failure here reports failure with
    // the stamp already drawn.
    STAMPRECORD label = {};
    if (ExtEscape(hdc, DRVESC_GETPAGELABEL, 0, nullptr, sizeof label, reinterpret_cast<LPSTR>(&label)) <= 0)
        return DOCUMENTEVENT_FAILURE;
    StampOnPage(hdc, hPrinter, &label, label.dwDrawMode, FALSE);
    return DOCUMENTEVENT_SUCCESS;
}

// The running executable's file name (after the last backslash) and its
// file version; FALSE for the version when the file has none.
void HostApplication(std::u16string* name, BOOL* hasVersion, WORD* major, WORD* minor) {
    WCHAR path[MAX_PATH] = {};
    // A null module means the executable of the process. A result of MAX_PATH means the path was
    // cut off; it is then treated as empty, which also skips the version lookup.
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::u16string full(path, n < MAX_PATH ? n : 0);
    // For C:\Apps\EXCEL.EXE the last separator is at index 7, and the name starts at 8. A path
    // without a separator is taken whole.
    size_t slash = full.find_last_of(u"\\/");
    *name = slash == std::u16string::npos ? full : full.substr(slash + 1);
    *hasVersion = FALSE;
    *major = *minor = 0;
    DWORD handle = 0;
    DWORD cb = full.empty() ? 0 : GetFileVersionInfoSizeW(full.c_str(), &handle);
    if (cb == 0) return;
    std::vector<BYTE> block(cb);
    // Points into block after the query, so its fields must be read while block is alive.
    VS_FIXEDFILEINFO* info = nullptr;
    UINT len = 0;
    // The root query yields the fixed version block. Its high word is the major version and its
    // low word the minor: 0x00050032 gives 5 and 50.
    if (GetFileVersionInfoW(full.c_str(), 0, cb, block.data()) &&
        VerQueryValueW(block.data(), u"\\", reinterpret_cast<LPVOID*>(&info), &len) && info &&
        len >= sizeof(VS_FIXEDFILEINFO)) {
        *hasVersion = TRUE;
        *major = HIWORD(info->dwFileVersionMS);
        *minor = LOWORD(info->dwFileVersionMS);
    }
}

// The named window object's name (UOI_NAME).
std::u16string ObjectName(HANDLE h) {
    WCHAR name[64] = {};
    DWORD need = 0;
    // One unit of the zeroed buffer is held back, so the name stays terminated. A name too long
    // for the rest makes the call fail and gives an empty string, which matches no expected name.
    if (!h || !GetUserObjectInformationW(h, UOI_NAME, name, sizeof name - sizeof(WCHAR), &need)) return {};
    return name;
}

// A process on another window station or desktop, such as a service, would open a dialog that the
// user cannot see or answer. Neither handle obtained here needs closing.
BOOL OnInteractiveDesktop() {
    return ObjectName(GetProcessWindowStation()) == u"WinSta0" &&
           ObjectName(GetThreadDesktop(GetCurrentThreadId())) == u"Default";
}

int StartDocPostEvent(HANDLE hPrinter, HDC hdc, ULONG cbIn, PVOID pvIn) {
    // The input starts with the job id as a DWORD. It is copied out bytewise below, so the pointer
    // needs no alignment.
    if (!hPrinter || !hdc || !pvIn || cbIn < sizeof(DWORD)) return DOCUMENTEVENT_FAILURE;
    DWORD job = 0;
    std::memcpy(&job, pvIn, sizeof job);
    // Settled before the account prompt runs, so nothing the prompt stores can change whether the
    // layout dialog is considered.
    const BOOL on = IsMopyingEnabled(hPrinter);

    int answer = DOCUMENTEVENT_SUCCESS;
    // Type 0 alone asks the user. The missing marker 0x200000 and the fallback 1 are both nonzero
    // and go on without a prompt.
    if (ReadJobAccountType(hPrinter) == 0)
        answer = PromptJobAccount(hPrinter, hdc, job) ? DOCUMENTEVENT_SUCCESS : DOCUMENTEVENT_FAILURE;

    if (answer == DOCUMENTEVENT_SUCCESS && on) {
        std::u16string exe;
        BOOL hasVersion = FALSE, viewer = FALSE;
        WORD major = 0, minor = 0;
        HostApplication(&exe, &hasVersion, &major, &minor);
        // The checks run left to right: the host test fills viewer before the dialog receives it,
        // and the dialog opens only when the host is accepted and the desktop is interactive.
        if (IsMopyingHost(exe.c_str(), hasVersion, major, minor, &viewer) && OnInteractiveDesktop() &&
            !ShowMopyingDialog(hPrinter, hdc, job, viewer))
            answer = DOCUMENTEVENT_FAILURE;
    }

    // The rendering module always learns of the application's DC.
    BYTE dc[ESCAPE_HDC_SIZE] = {};
    // Widened to eight bytes first, so the escape's input has the same size in 32-bit and 64-bit
    // builds.
    const unsigned long long handle = reinterpret_cast<UINT_PTR>(hdc);
    std::memcpy(dc, &handle, sizeof dc);
    // Sent even after a refused dialog. If it fails, its failure replaces the dialogs' answer.
    if (ExtEscape(hdc, DRVESC_SETAPPDC, sizeof dc, reinterpret_cast<LPCSTR>(dc), 0, nullptr) <= 0)
        return DOCUMENTEVENT_FAILURE;
    return answer;
}

// One executable may have several rows, and a version that fits any of them is accepted:
// F32MAIN.EXE passes with major version 9 or 97.
struct HostRow {
    const char16_t* exe;
    WORD low, high;  // accepted major versions; 0, 0: every version
    BOOL viewer;
};

const HostRow kHosts[] = {
    {u"WINWORD.EXE", 7, 10, FALSE},  {u"EXCEL.EXE", 7, 10, FALSE},    {u"POWERPNT.EXE", 7, 10, FALSE},
    {u"MSACCESS.EXE", 7, 10, FALSE}, {u"WORDPRO.EXE", 97, 98, FALSE}, {u"123W.EXE", 6, 9, FALSE},
    {u"F32MAIN.EXE", 9, 9, FALSE},   {u"F32MAIN.EXE", 97, 97, FALSE}, {u"PM65J.EXE", 0, 0, FALSE},
    {u"PM70J.EXE", 0, 0, FALSE},     {u"ACROBAT.EXE", 5, 6, FALSE},   {u"ACRORD32.EXE", 4, 6, FALSE},
    {u"TARO10.EXE", 0, 0, FALSE},    {u"TARO11.EXE", 0, 0, FALSE},    {u"TARO12.EXE", 0, 0, FALSE},
    {u"TARO13.EXE", 0, 0, FALSE},    {u"WORDPAD.EXE", 0, 0, FALSE},   {u"YQDESK.EXE", 3, 5, TRUE},
    {u"YQVIEWER.EXE", 3, 5, TRUE},   {u"YQQVIEW.EXE", 3, 5, TRUE},    {u"YQVLT.EXE", 3, 5, TRUE},
    {u"IEXPLORE.EXE", 6, 6, FALSE},
};

// Compares without regard to case, unit by unit. The loop ends at the shorter string's end, so the
// last test rejects a mere prefix: "EXCEL" against "EXCEL.EXE" compares the terminator with a dot.
BOOL SameName(const char16_t* a, const char16_t* b) {
    for (; *a && *b; ++a, ++b)
        if (std::towupper(*a) != std::towupper(*b)) return FALSE;
    return *a == *b;
}

}  // namespace

BOOL IsMopyingHost(LPCWSTR pszExeName, BOOL bHasVersion, WORD wMajor, WORD wMinor, BOOL* pbViewer) {
    if (pbViewer) *pbViewer = FALSE;
    if (!pszExeName) return FALSE;
    BOOL listed = FALSE, accepted = FALSE;
    for (const HostRow& row : kHosts) {
        if (!SameName(pszExeName, row.exe)) continue;
        listed = TRUE;
        // Set on a name match, before the version is judged, so a viewer with major version 6
        // yields TRUE here though the function returns FALSE.
        if (pbViewer) *pbViewer = row.viewer;
        // A row with a range needs a version resource. WINWORD.EXE with major version 11, or with
        // no version at all, is refused.
        if (row.low == 0 && row.high == 0)
            accepted = TRUE;
        else if (bHasVersion && wMajor >= row.low && wMajor <= row.high)
            accepted = TRUE;
    }
    // Version 5 with a minor version of 50 or more.
    if (listed && SameName(pszExeName, u"IEXPLORE.EXE") && bHasVersion && wMajor == 5 && wMinor >= 50) accepted = TRUE;
    return accepted;
}

// Returns an open key that the caller must close, or null on any failure.
HKEY OpenUserSubKey(HANDLE hPrinter, LPCWSTR pszBase, BOOL bCreate) {
    DWORD need = 0;
    // The call without a buffer is expected to fail; it serves to learn the size needed.
    GetPrinterW(hPrinter, 2, nullptr, 0, &need);
    if (need == 0) return nullptr;
    std::vector<BYTE> buf(need);
    if (!GetPrinterW(hPrinter, 2, buf.data(), need, &need)) return nullptr;
    const auto* pi = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
    if (!pi->pPrinterName) return nullptr;
    LPCWSTR name = pi->pPrinterName;
    // Backslashes separate registry levels, so the leading pair of a remote name is dropped. For
    // base MOPYING, \\srv\laser ends up under MOPYING\srv\laser, with the server as a level of its
    // own.
    if (name[0] == u'\\' && name[1] == u'\\') name += 2;
    std::u16string path = std::u16string(u"Software\\ZEV\\") + pszBase + u"\\" + name;
    HKEY key = nullptr;
    LONG rc = bCreate ? RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                                        &key, nullptr)
                      : RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key);
    return rc == ERROR_SUCCESS ? key : nullptr;
}

BOOL IsMopyingEnabled(HANDLE hPrinter) {
    DWORD value = 0;
    HKEY key = OpenUserSubKey(hPrinter, u"MOPYING", FALSE);
    BOOL found = key && ReadStoreDword(UserKeyStore(key), u"MOPYING_UIOpen", &value);
    if (key) RegCloseKey(key);
    // The user's own value wins even when it is 0. The printer's value counts only when the user
    // has none, and with neither the feature is off.
    if (!found && !ReadStoreDword(PrinterDataStore(hPrinter), u"MOPYING_UIOpen", &value)) value = 0;
    return value != 0;
}

DWORD ReadJobAccountType(HANDLE hPrinter) {
    DWORD mode = 0, type = 0;
    // A missing mode is treated like the per-user mode. In that branch an absent type gives the
    // missing marker, while an absent printer-wide type gives 1.
    if (!ReadStoreDword(PrinterDataStore(hPrinter), u"DAT_Account_Mode", &mode) || (mode & kAccountPerUser)) {
        DWORD need = 0;
        GetPrinterW(hPrinter, 2, nullptr, 0, &need);
        if (need == 0) return 1;  // the printer information cannot be read
        HKEY key = OpenUserPrinterKey(hPrinter, FALSE);
        BOOL found = key && ReadStoreDword(UserKeyStore(key), u"DAT_Qka_Type", &type);
        if (key) RegCloseKey(key);
        return found ? type : kAccountTypeMissing;
    }
    return ReadStoreDword(PrinterDataStore(hPrinter), u"DAT_Qka_Type", &type) ? type : 1;
}

// The helpers' results go straight back to the spooler, and neither handled event writes to the
// output buffer.
QUILL_EXPORT int WINAPI DrvDocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                         PVOID pvOut) {
    (void)cbOut;
    (void)pvOut;
    switch (iEsc) {
    case DOCUMENTEVENT_ENDPAGE: return EndPageEvent(hPrinter, hdc);
    case DOCUMENTEVENT_STARTDOCPOST: return StartDocPostEvent(hPrinter, hdc, cbIn, pvIn);
    default: return DOCUMENTEVENT_SUCCESS;
    }
}
