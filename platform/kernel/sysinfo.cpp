// System information of the kernel, all settings that stand in for the
// machine: version, user and computer names, window station and desktop
// names, language, folders, and the process's Windows environment.
#include <map>
#include <mutex>
#include <string>

#include "kernel/text.h"
#include <quillctl/kernel.h>
#include <quillctl/root.h>
#include <windows.h>

namespace {

// Answers queries about the machine from one settings record, g_machine, instead of asking the
// host. Setters change single fields under g_machineLock, while queries take a copy through
// Snapshot and build their answer from that without holding the lock. Variables set by the process
// are kept in the same record and win over a table of defaults. A change of the system root puts
// the whole record back to its defaults, so settings meant for a new root must be made after it.
const char16_t kDefaultUser[] = u"User";
const char16_t kDefaultComputer[] = u"QUILL-PC";
const char16_t kWindowsDir[] = u"C:\\Windows";
const char16_t kSystemDir[] = u"C:\\Windows\\System32";

// The member initialisers are the defaults: assigning a fresh Machine is all the reset does, so a
// new field needs its default here.
struct Machine {
    DWORD major = 10, minor = 0, build = 19045;
    std::u16string user = kDefaultUser;
    std::u16string computer = kDefaultComputer;
    std::u16string winsta = u"WinSta0";
    std::u16string desktop = u"Default";
    LANGID lang = 0x0411;
    // Variables set by SetEnvironmentVariableW, by upper-case name; a null
    // value (second false) hides a default.
    std::map<std::u16string, std::pair<std::u16string, bool>> env;
};

std::mutex g_machineLock;
Machine g_machine;

// Registered during static initialisation, simply by giving this constant its value. The hook
// takes g_machineLock, so the root must not be changed by a thread that already holds it.
const bool g_resetRegistered = [] {
    QuillOnRootChange([] {
        std::lock_guard<std::mutex> guard(g_machineLock);
        g_machine = Machine{};
    });
    return true;
}();

Machine Snapshot() {
    std::lock_guard<std::mutex> guard(g_machineLock);
    // The copy is made before the guard is released, so all fields in one answer come from the
    // same moment.
    return g_machine;
}

std::u16string Upper(std::u16string_view s) {
    std::u16string u;
    // Works unit by unit, so the result has as many units as the input. Storing and looking up
    // both use it, which makes variable names case-insensitive.
    for (char16_t c : s) u.push_back(QuillUpcaseChar(c));
    return u;
}

// The value of a variable: one set by the process, else a default.
bool LookupVariable(const std::u16string& name, std::u16string* value) {
    Machine m = Snapshot();
    std::u16string key = Upper(name);
    auto it = m.env.find(key);
    if (it != m.env.end()) {
        // A variable removed by the process ends the search here; falling through would bring its
        // default back.
        if (!it->second.second) return false;
        *value = it->second.first;
        return true;
    }
    // Built from the current user name, so changing the user moves the profile folders too: "User"
    // gives C:\Users\User.
    std::u16string profile = u"C:\\Users\\" + m.user;
    // Names must be written in upper case, since they are compared exactly with the upper-cased
    // key. Kinds 1 and 2 ignore the text column.
    static const struct {
        const char16_t* name;
        int kind;  // 0 fixed, 1 user, 2 computer, 3 profile-relative
        const char16_t* text;
    } defaults[] = {
        {u"SYSTEMROOT", 0, u"C:\\Windows"},
        {u"WINDIR", 0, u"C:\\Windows"},
        {u"SYSTEMDRIVE", 0, u"C:"},
        {u"TEMP", 0, u"C:\\Windows\\Temp"},
        {u"TMP", 0, u"C:\\Windows\\Temp"},
        {u"PROGRAMFILES", 0, u"C:\\Program Files"},
        {u"PROGRAMDATA", 0, u"C:\\ProgramData"},
        {u"ALLUSERSPROFILE", 0, u"C:\\ProgramData"},
        {u"OS", 0, u"Windows_NT"},
        {u"USERNAME", 1, u""},
        {u"COMPUTERNAME", 2, u""},
        {u"USERPROFILE", 3, u""},
        {u"APPDATA", 3, u"\\AppData\\Roaming"},
        {u"LOCALAPPDATA", 3, u"\\AppData\\Local"},
    };
    for (const auto& d : defaults) {
        if (key != d.name) continue;
        switch (d.kind) {
        case 0: *value = d.text; break;
        case 1: *value = m.user; break;
        case 2: *value = m.computer; break;
        // The text is added to the profile folder: APPDATA for "User" becomes
        // C:\Users\User\AppData\Roaming.
        default: *value = profile + d.text; break;
        }
        return true;
    }
    return false;
}

// Copies s into a buffer of size units. Answers the length without the
// terminator when it fits, else the size needed with the terminator.
UINT CopyOut(const std::u16string& s, LPWSTR buffer, UINT size) {
    // "C:\Windows" has 10 units: a size of 11 copies it and returns 10, while a size of 10 writes
    // nothing and returns 11. A result below the given size therefore means success, and a null
    // buffer asks for the size.
    if (buffer && size > s.size()) {
        memcpy(buffer, s.c_str(), (s.size() + 1) * sizeof(WCHAR));
        return static_cast<UINT>(s.size());
    }
    return static_cast<UINT>(s.size() + 1);
}

// The window station and desktop objects: two fixed addresses.
char g_winsta, g_desktop;

}  // namespace

QUILL_CTL_API void QuillSetWindowsVersion(uint32_t major, uint32_t minor, uint32_t build) {
    // The three numbers change under one lock hold, so a query cannot see a mix of two versions.
    std::lock_guard<std::mutex> guard(g_machineLock);
    g_machine.major = major;
    g_machine.minor = minor;
    g_machine.build = build;
}

QUILL_CTL_API void QuillSetUserName(const char16_t* name) {
    std::lock_guard<std::mutex> guard(g_machineLock);
    // Null brings the default back; the profile-based variables follow at the next lookup.
    g_machine.user = name ? name : kDefaultUser;
}

QUILL_CTL_API int QuillSetComputerName(const char16_t* name) {
    // Too long a name is refused before anything changes, so the previous one stays. Null skips
    // the check and restores the default.
    if (name && QuillU16Length(name) > MAX_COMPUTERNAME_LENGTH) return FALSE;
    std::lock_guard<std::mutex> guard(g_machineLock);
    g_machine.computer = name ? name : kDefaultComputer;
    return TRUE;
}

QUILL_CTL_API void QuillSetWindowStationName(const char16_t* name) {
    std::lock_guard<std::mutex> guard(g_machineLock);
    // The name also decides visibility: with one other than WinSta0, GetUserObjectInformationW no
    // longer sets WSF_VISIBLE.
    g_machine.winsta = name ? name : u"WinSta0";
}

QUILL_CTL_API void QuillSetDesktopName(const char16_t* name) {
    std::lock_guard<std::mutex> guard(g_machineLock);
    g_machine.desktop = name ? name : u"Default";
}

QUILL_CTL_API void QuillSetUserLanguage(uint16_t langId) {
    std::lock_guard<std::mutex> guard(g_machineLock);
    g_machine.lang = langId;
}

// ---------------------------------------------------------------- version

WINBASEAPI BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW lpVersionInformation) {
    // The caller's size field tells which structure it passed, and so how many bytes may be
    // written; any other value is refused.
    if (!lpVersionInformation || (lpVersionInformation->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW) &&
                                  lpVersionInformation->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXW))) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    Machine m = Snapshot();
    DWORD size = lpVersionInformation->dwOSVersionInfoSize;
    // Clears all but the leading size field, so members not filled below, such as the service pack
    // text, read as zero.
    memset(reinterpret_cast<BYTE*>(lpVersionInformation) + sizeof(DWORD), 0, size - sizeof(DWORD));
    lpVersionInformation->dwMajorVersion = m.major;
    lpVersionInformation->dwMinorVersion = m.minor;
    lpVersionInformation->dwBuildNumber = m.build;
    lpVersionInformation->dwPlatformId = VER_PLATFORM_WIN32_NT;
    // These members exist just in the longer structure; writing them for the short one would run
    // past the caller's buffer.
    if (size == sizeof(OSVERSIONINFOEXW)) {
        auto* ex = reinterpret_cast<LPOSVERSIONINFOEXW>(lpVersionInformation);
        ex->wSuiteMask = 0x0100;  // VER_SUITE_SINGLEUSERTS
        ex->wProductType = VER_NT_WORKSTATION;
    }
    return TRUE;
}

WINBASEAPI BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA lpVersionInformation) {
    if (!lpVersionInformation || lpVersionInformation->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    Machine m = Snapshot();
    // No text needs converting here: the numbers are the same as in the wide form, and the service
    // pack string stays empty.
    memset(reinterpret_cast<BYTE*>(lpVersionInformation) + sizeof(DWORD), 0, sizeof(OSVERSIONINFOA) - sizeof(DWORD));
    lpVersionInformation->dwMajorVersion = m.major;
    lpVersionInformation->dwMinorVersion = m.minor;
    lpVersionInformation->dwBuildNumber = m.build;
    lpVersionInformation->dwPlatformId = VER_PLATFORM_WIN32_NT;
    return TRUE;
}

// ---------------------------------------------------------------- names

// *pcbBuffer counts characters with the terminator, in and out.
WINBASEAPI BOOL WINAPI GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer) {
    if (!pcbBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::u16string name = Snapshot().user;
    DWORD need = static_cast<DWORD>(name.size() + 1);
    // "User" needs 5. A smaller count or a null buffer gets the needed size back, so the caller
    // can allocate and call again.
    if (!lpBuffer || *pcbBuffer < need) {
        *pcbBuffer = need;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    memcpy(lpBuffer, name.c_str(), need * sizeof(WCHAR));
    *pcbBuffer = need;
    return TRUE;
}

WINBASEAPI BOOL WINAPI GetUserNameA(LPSTR lpBuffer, LPDWORD pcbBuffer) {
    if (!pcbBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Converted before measuring, because the ANSI form may take a different number of bytes than
    // the name has UTF-16 units.
    std::string name = QuillU16ToAnsi(Snapshot().user);
    DWORD need = static_cast<DWORD>(name.size() + 1);
    if (!lpBuffer || *pcbBuffer < need) {
        *pcbBuffer = need;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    memcpy(lpBuffer, name.c_str(), need);
    *pcbBuffer = need;
    return TRUE;
}

// *nSize: characters of the buffer in; the name's length without the
// terminator out (with it, and ERROR_BUFFER_OVERFLOW, when too small).
WINBASEAPI BOOL WINAPI GetComputerNameW(LPWSTR lpBuffer, LPDWORD nSize) {
    if (!nSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::u16string name = Snapshot().computer;
    // "QUILL-PC" has 8 characters: the caller must offer 9, gets 8 back on success, and 9 when the
    // buffer is too small. The user name calls differ, as they count the terminator both ways.
    if (!lpBuffer || *nSize < name.size() + 1) {
        *nSize = static_cast<DWORD>(name.size() + 1);
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    memcpy(lpBuffer, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
    *nSize = static_cast<DWORD>(name.size());
    return TRUE;
}

WINBASEAPI BOOL WINAPI GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize) {
    if (!nSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The size check and the returned length both refer to the converted bytes, not to the wide
    // name.
    std::string name = QuillU16ToAnsi(Snapshot().computer);
    if (!lpBuffer || *nSize < name.size() + 1) {
        *nSize = static_cast<DWORD>(name.size() + 1);
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    memcpy(lpBuffer, name.c_str(), name.size() + 1);
    *nSize = static_cast<DWORD>(name.size());
    return TRUE;
}

// The address serves purely as an identity that GetUserObjectInformationW compares; nothing is
// read through it.
WINBASEAPI HWINSTA WINAPI GetProcessWindowStation() { return reinterpret_cast<HWINSTA>(&g_winsta); }

WINBASEAPI HDESK WINAPI GetThreadDesktop(DWORD dwThreadId) { return reinterpret_cast<HDESK>(&g_desktop); }

WINBASEAPI BOOL WINAPI GetUserObjectInformationW(HANDLE hObj, int nIndex, PVOID pvInfo, DWORD nLength,
                                                 LPDWORD lpnLengthNeeded) {
    bool isWinsta = hObj == static_cast<HANDLE>(&g_winsta);
    // Just the two addresses handed out above are known; any other handle is refused before the
    // index is looked at.
    if (!isWinsta && hObj != static_cast<HANDLE>(&g_desktop)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Machine m = Snapshot();
    if (nIndex == UOI_FLAGS) {
        DWORD need = sizeof(USEROBJECTFLAGS);
        // Stored before the buffer check, so a call with no buffer fails but still learns the
        // size.
        if (lpnLengthNeeded) *lpnLengthNeeded = need;
        if (!pvInfo || nLength < need) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        USEROBJECTFLAGS flags{};
        // Only the interactive window station is visible.
        if (isWinsta && QuillCompareU16(m.winsta, u"WinSta0", true) == 0) flags.dwFlags = WSF_VISIBLE;
        memcpy(pvInfo, &flags, need);
        return TRUE;
    }
    std::u16string text;
    if (nIndex == UOI_NAME)
        text = isWinsta ? m.winsta : m.desktop;
    else if (nIndex == UOI_TYPE)
        text = isWinsta ? u"WindowStation" : u"Desktop";
    else {
        // An unknown index leaves the needed length untouched, unlike a short buffer.
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Counted in bytes, not characters: "WinSta0" is 7 characters plus the terminator, 16 bytes.
    DWORD need = static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR));
    if (lpnLengthNeeded) *lpnLengthNeeded = need;
    if (!pvInfo || nLength < need) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    memcpy(pvInfo, text.c_str(), need);
    return TRUE;
}

// ---------------------------------------------------------------- languages

WINBASEAPI LANGID WINAPI GetUserDefaultLangID() { return Snapshot().lang; }
// User, system and interface language all read the one setting, so they cannot differ from each
// other.
WINBASEAPI LANGID WINAPI GetSystemDefaultLangID() { return Snapshot().lang; }
WINBASEAPI LANGID WINAPI GetUserDefaultUILanguage() { return Snapshot().lang; }
WINBASEAPI LANGID WINAPI GetSystemDefaultUILanguage() { return Snapshot().lang; }
// The locale is the language id combined with the default sort order, so it follows
// QuillSetUserLanguage.
WINBASEAPI LCID WINAPI GetUserDefaultLCID() { return MAKELCID(Snapshot().lang, SORT_DEFAULT); }
WINBASEAPI LCID WINAPI GetSystemDefaultLCID() { return MAKELCID(Snapshot().lang, SORT_DEFAULT); }
WINBASEAPI LCID WINAPI GetThreadLocale() { return MAKELCID(Snapshot().lang, SORT_DEFAULT); }

// ---------------------------------------------------------------- folders

WINBASEAPI UINT WINAPI GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize) { return CopyOut(kSystemDir, lpBuffer, uSize); }
WINBASEAPI UINT WINAPI GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize) {
    return CopyOut(kWindowsDir, lpBuffer, uSize);
}
WINBASEAPI UINT WINAPI GetSystemWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize) {
    return CopyOut(kWindowsDir, lpBuffer, uSize);
}

// ---------------------------------------------------------------- environment

WINBASEAPI DWORD WINAPI GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize) {
    std::u16string value;
    // The last error marks a missing variable. One that is set to empty text also gives 0 when the
    // buffer has room, but leaves the last error alone, so callers must look at both.
    if (!lpName || !LookupVariable(lpName, &value)) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    return CopyOut(value, lpBuffer, nSize);
}

WINBASEAPI BOOL WINAPI SetEnvironmentVariableW(LPCWSTR lpName, LPCWSTR lpValue) {
    // '=' separates name and value in an environment block, so it cannot be part of a name.
    if (!lpName || !*lpName || std::u16string_view(lpName).find(u'=') != std::u16string_view::npos) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(g_machineLock);
    // A null value stores a hiding entry instead of erasing the key, since erasing would make a
    // default such as TEMP visible again.
    g_machine.env[Upper(lpName)] = {lpValue ? lpValue : u"", lpValue != nullptr};
    return TRUE;
}

// %NAME% is replaced by the variable's value; an unknown name stays as written.
// Answers the size needed in characters with the terminator.
WINBASEAPI DWORD WINAPI ExpandEnvironmentStringsW(LPCWSTR lpSrc, LPWSTR lpDst, DWORD nSize) {
    if (!lpSrc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string src(lpSrc), out;
    size_t i = 0;
    while (i < src.size()) {
        size_t open = src.find(u'%', i);
        // No further '%' means that the rest is plain text.
        if (open == std::u16string::npos) {
            out.append(src, i, std::u16string::npos);
            break;
        }
        size_t close = src.find(u'%', open + 1);
        // A lone '%' has no partner, so it is kept along with everything after it.
        if (close == std::u16string::npos) {
            out.append(src, i, std::u16string::npos);
            break;
        }
        // Text before the '%' is copied in either case; only what follows depends on the lookup.
        out.append(src, i, open - i);
        std::u16string value;
        // In "100%%TEMP%" the first pair is empty, so one '%' is kept and the scan restarts at the
        // second. That one pairs with the last and names TEMP, giving "100%C:\Windows\Temp".
        if (close > open + 1 && LookupVariable(src.substr(open + 1, close - open - 1), &value)) {
            out += value;
            // The scan goes on in the source, so a '%' inside an inserted value is not expanded
            // again.
            i = close + 1;
        } else {
            // Not a variable: the first '%' stands, and the second may open one.
            out.push_back(u'%');
            i = open + 1;
        }
    }
    DWORD need = static_cast<DWORD>(out.size() + 1);
    // A short buffer is left untouched, and the caller sees it from a result larger than nSize.
    if (lpDst && nSize >= need) memcpy(lpDst, out.c_str(), need * sizeof(WCHAR));
    return need;
}

// ---------------------------------------------------------------- arithmetic

// nNumber * nNumerator / nDenominator with a 64-bit product, rounded half
// away from zero; -1 when the denominator is 0 or the result overflows.
WINBASEAPI int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator) {
    if (nDenominator == 0) return -1;
    // Widening one factor first makes the multiplication 64-bit; the largest magnitude, 2^62,
    // fits.
    LONGLONG num = static_cast<LONGLONG>(nNumber) * nNumerator;
    bool negative = (num < 0) != (nDenominator < 0);
    // Magnitudes are taken by unsigned subtraction, which is defined even where negating the most
    // negative int would overflow.
    ULONGLONG an = num < 0 ? 0ULL - static_cast<ULONGLONG>(num) : static_cast<ULONGLONG>(num);
    ULONGLONG ad = nDenominator < 0 ? 0ULL - static_cast<ULONGLONG>(static_cast<LONGLONG>(nDenominator))
                                    : static_cast<ULONGLONG>(nDenominator);
    // Adding half the divisor rounds the magnitude: 7 * 1 / 2 gives (7 + 1) / 2 = 4, and -7 * 1 /
    // 2 gives -4 once the sign is put back.
    ULONGLONG q = (an + ad / 2) / ad;
    // The negative range reaches one further, so -2147483648 is a valid result while +2147483648
    // overflows. A true quotient of -1 looks the same as the error value.
    if (q > (negative ? 0x80000000ULL : 0x7FFFFFFFULL)) return -1;
    // Negated in 64 bits, because 2147483648 does not fit an int before the sign is applied.
    return negative ? static_cast<int>(0LL - static_cast<LONGLONG>(q)) : static_cast<int>(q);
}
