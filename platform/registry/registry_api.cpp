// The registry's W functions (winreg.h): argument and rights checks, the
// Windows size protocol (size query, ERROR_MORE_DATA with the size needed),
// and one database transaction per write so a write is all or nothing.
#include <cstring>

#include <windows.h>

#include "registry/registry_store.h"

namespace {

// Entry points share one course: take an injected error, check the arguments, open a RegSession,
// resolve the HKEY to a key id with its rights, test the right needed, then call the store.
// RegCloseKey needs no session, and RegFlushKey takes no injected error. Writes run inside a
// QuillStoreTxn, with RegMaybeAbortInsideWrite placed after the change and before Commit, so a
// test can end the process with the write still uncommitted. The rights tested are those MapAccess
// put into the handle when it was opened or created.
constexpr size_t kMaxValueNameLen = 16383;

// Generic rights asked of a key become the key rights they stand for.
REGSAM MapAccess(REGSAM sam) {
    // The low 16 bits are the key-specific rights. The two WOW64 flags also lie there but choose a
    // view rather than grant a right, so 0x20119 (KEY_READ with KEY_WOW64_64KEY) comes out as
    // 0x20019.
    REGSAM out = sam & 0x0000FFFF & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY);
    // Standard rights are kept because DELETE is among them, and DeleteKey accepts it.
    out |= sam & STANDARD_RIGHTS_ALL;
    if (sam & (GENERIC_READ | GENERIC_EXECUTE)) out |= KEY_READ;
    if (sam & GENERIC_WRITE) out |= KEY_WRITE;
    if (sam & (GENERIC_ALL | MAXIMUM_ALLOWED)) out |= KEY_ALL_ACCESS;
    return out;
}

// NULL and an empty string both give the empty name, which is the key's default value. The view
// borrows the caller's buffer.
std::u16string_view ValueName(LPCWSTR name) { return name ? std::u16string_view(name) : std::u16string_view(); }

// Copies a value's data out under the Windows size protocol.
LONG CopyData(const std::vector<BYTE>& data, LPBYTE lpData, LPDWORD lpcbData) {
    DWORD size = static_cast<DWORD>(data.size());
    // With neither a buffer nor a size pointer the caller wants only the type or a check that the
    // value exists, which succeeds.
    if (!lpcbData) return lpData ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    if (!lpData) {
        *lpcbData = size;
        return ERROR_SUCCESS;
    }
    // The buffer is left untouched here: a 6-byte value offered 4 bytes sets the count to 6 and
    // copies nothing.
    if (*lpcbData < size) {
        *lpcbData = size;
        return ERROR_MORE_DATA;
    }
    // An empty vector may have a null data pointer, so memcpy is skipped for it.
    if (size) memcpy(lpData, data.data(), size);
    *lpcbData = size;
    return ERROR_SUCCESS;
}

// Opens a key below a resolved one (no transaction): shared by RegOpenKeyExW
// and RegGetValueW.
LONG OpenBelow(RegSession& s, const REGKEY& parent, LPCWSTR lpSubKey, int64_t* id) {
    std::vector<std::u16string> parts;
    // RegSplitPath tells only that the path is bad. A leading backslash gets its own code; an
    // empty or overlong part gets ERROR_INVALID_PARAMETER.
    if (!RegSplitPath(lpSubKey, &parts))
        return lpSubKey && lpSubKey[0] == u'\\' ? ERROR_BAD_PATHNAME : ERROR_INVALID_PARAMETER;
    *id = parts.empty() ? parent.id : RegFindPath(s, parent.id, parts);
    // Row ids start at 1, so 0 is free to mean that no such key was found. An empty path gives the
    // parent itself.
    return *id ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// Maps a stored type to its bit in the dwFlags of RegGetValueW. A type outside the list gives 0,
// which matches no mask, so that function answers ERROR_UNSUPPORTED_TYPE for it.
DWORD TypeFlag(DWORD type) {
    switch (type) {
    case REG_NONE: return RRF_RT_REG_NONE;
    case REG_SZ: return RRF_RT_REG_SZ;
    case REG_EXPAND_SZ: return RRF_RT_REG_EXPAND_SZ;
    case REG_BINARY: return RRF_RT_REG_BINARY;
    case REG_DWORD: return RRF_RT_REG_DWORD;
    case REG_MULTI_SZ: return RRF_RT_REG_MULTI_SZ;
    case REG_QWORD: return RRF_RT_REG_QWORD;
    default: return 0;
    }
}

}  // namespace

WINBASEAPI LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                                        PHKEY phkResult) {
    if (LONG e = RegTakeInjectedError("RegOpenKeyExW")) return e;
    // The result is cleared as soon as the pointer is known to be usable, so a later failure
    // leaves the caller with a null handle instead of an old one.
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    // REG_OPTION_OPEN_LINK is accepted but changes nothing below; other option bits are refused.
    if (ulOptions & ~static_cast<DWORD>(REG_OPTION_OPEN_LINK)) return ERROR_INVALID_PARAMETER;
    RegSession s;
    REGKEY parent;
    if (LONG e = RegResolveHandle(s, hKey, &parent)) return e;
    int64_t id = 0;
    // A NULL or empty subkey yields the parent's id, so the caller gets a second handle on the
    // same key, with its own rights, to be closed separately.
    if (LONG e = OpenBelow(s, parent, lpSubKey, &id)) return e;
    *phkResult = RegNewHandle(id, MapAccess(samDesired));
    return ERROR_SUCCESS;
}

WINBASEAPI LSTATUS WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                                          REGSAM samDesired, const LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                                          PHKEY phkResult, LPDWORD lpdwDisposition) {
    if (LONG e = RegTakeInjectedError("RegCreateKeyExW")) return e;
    if (!phkResult || !lpSubKey || Reserved) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    // Volatile keys are kept like the others: nothing here restarts.
    if (dwOptions & ~static_cast<DWORD>(REG_OPTION_VOLATILE | REG_OPTION_BACKUP_RESTORE))
        return ERROR_INVALID_PARAMETER;
    std::vector<std::u16string> parts;
    // The path is split before the session opens, so a malformed one fails without touching the
    // store.
    if (!RegSplitPath(lpSubKey, &parts)) return lpSubKey[0] == u'\\' ? ERROR_BAD_PATHNAME : ERROR_INVALID_PARAMETER;
    RegSession s;
    REGKEY parent;
    if (LONG e = RegResolveHandle(s, hKey, &parent)) return e;
    // Looking first means that opening an existing key needs neither KEY_CREATE_SUB_KEY nor a
    // transaction. An empty subkey finds the parent and reports REG_OPENED_EXISTING_KEY.
    int64_t id = RegFindPath(s, parent.id, parts);
    bool created = false;
    if (!id) {
        if (!(parent.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
        QuillStoreTxn txn(s.Db());
        if (!txn.Ok()) return ERROR_REGISTRY_IO_FAILED;
        // Several levels may be missing: for A\B\C with only A present, B and C are both added in
        // this one transaction.
        id = RegCreatePath(s, parent.id, parts, &created);
        if (!id) return ERROR_REGISTRY_IO_FAILED;
        RegMaybeAbortInsideWrite();
        if (!txn.Commit()) return ERROR_REGISTRY_IO_FAILED;
    }
    if (lpdwDisposition) *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *phkResult = RegNewHandle(id, MapAccess(samDesired));
    return ERROR_SUCCESS;
}

WINBASEAPI LSTATUS WINAPI RegCloseKey(HKEY hKey) {
    if (LONG e = RegTakeInjectedError("RegCloseKey")) return e;
    // Predefined keys have no REGKEY on the heap, so there is nothing to free and closing them
    // succeeds.
    if (RegIsPredefined(hKey)) return ERROR_SUCCESS;
    // The handle is not resolved first, so one whose key was deleted, or which predates a root
    // change, can still be closed and its memory released. NULL is not in the live set and gives
    // ERROR_INVALID_HANDLE.
    return RegFreeHandle(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

WINBASEAPI LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                           LPBYTE lpData, LPDWORD lpcbData) {
    if (LONG e = RegTakeInjectedError("RegQueryValueExW")) return e;
    if (lpReserved) return ERROR_INVALID_PARAMETER;
    if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
    RegSession s;
    REGKEY key;
    if (LONG e = RegResolveHandle(s, hKey, &key)) return e;
    if (!(key.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    REGVALUE value;
    if (!RegReadValue(s, key.id, ValueName(lpValueName), &value)) return ERROR_FILE_NOT_FOUND;
    // The type is written before the size is judged, so it is valid after a size query and after
    // ERROR_MORE_DATA too.
    if (lpType) *lpType = value.type;
    return CopyData(value.data, lpData, lpcbData);
}

WINBASEAPI LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType,
                                         const BYTE* lpData, DWORD cbData) {
    if (LONG e = RegTakeInjectedError("RegSetValueExW")) return e;
    if (Reserved) return ERROR_INVALID_PARAMETER;
    if (!lpData && cbData) return ERROR_NOACCESS;
    std::u16string_view name = ValueName(lpValueName);
    // The limit counts UTF-16 units, without the terminator.
    if (name.size() > kMaxValueNameLen) return ERROR_INVALID_PARAMETER;
    RegSession s;
    REGKEY key;
    if (LONG e = RegResolveHandle(s, hKey, &key)) return e;
    if (!(key.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    QuillStoreTxn txn(s.Db());
    if (!txn.Ok()) return ERROR_REGISTRY_IO_FAILED;
    // Leaving here without Commit gives up the transaction, so a half-done update and insert does
    // not stay.
    if (!RegWriteValue(s, key.id, name, dwType, lpData, cbData)) return ERROR_REGISTRY_IO_FAILED;
    RegMaybeAbortInsideWrite();
    return txn.Commit() ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
}

WINBASEAPI LSTATUS WINAPI RegGetValueW(HKEY hkey, LPCWSTR lpSubKey, LPCWSTR lpValue, DWORD dwFlags, LPDWORD pdwType,
                                       PVOID pvData, LPDWORD pcbData) {
    if (LONG e = RegTakeInjectedError("RegGetValueW")) return e;
    // The caller's buffer size is saved now because CopyData overwrites *pcbData with the size
    // needed; zeroing by that number would run past a buffer that was too small.
    DWORD capacity = pcbData ? *pcbData : 0;
    auto fail = [&](LONG e) {
        if ((dwFlags & RRF_ZEROONFAILURE) && pvData && capacity) memset(pvData, 0, capacity);
        return e;
    };
    // At least one type must be asked for, since a mask without type bits could match no value.
    if (!(dwFlags & RRF_RT_ANY) || (pvData && !pcbData)) return fail(ERROR_INVALID_PARAMETER);
    RegSession s;
    REGKEY parent;
    if (LONG e = RegResolveHandle(s, hkey, &parent)) return fail(e);
    int64_t id = 0;
    if (LONG e = OpenBelow(s, parent, lpSubKey, &id)) return fail(e);
    // With no subkey the value is read through this very handle, so its own query right counts.
    if (!lpSubKey && !(parent.access & KEY_QUERY_VALUE)) return fail(ERROR_ACCESS_DENIED);
    REGVALUE value;
    if (!RegReadValue(s, id, ValueName(lpValue), &value)) return fail(ERROR_FILE_NOT_FOUND);
    // The type is tested before the data is changed or copied, so a mismatch leaves *pdwType and
    // *pcbData as they were.
    if (!(TypeFlag(value.type) & dwFlags)) return fail(ERROR_UNSUPPORTED_TYPE);
    if (IsStringType(value.type)) {
        // Strings come back terminated (twice for REG_MULTI_SZ) even when
        // they were stored without; an odd trailing byte is dropped.
        std::vector<BYTE>& d = value.data;
        if (d.size() & 1) d.pop_back();
        // The number of NUL units the data must end with: one closes a string, a second one closes
        // a list.
        size_t need = value.type == REG_MULTI_SZ ? 2 : 1;
        size_t units = d.size() / 2;
        size_t trailing = 0;
        // Counts NUL units from the end, at most need of them, so further NULs stay in the data.
        // Both bytes of a unit must be 0, as one zero byte is normal in UTF-16 text.
        while (trailing < units && trailing < need && d[2 * (units - 1 - trailing)] == 0 &&
               d[2 * (units - 1 - trailing) + 1] == 0)
            ++trailing;
        if (value.type == REG_MULTI_SZ && units == 1 && trailing == 1) trailing = 2;  // one NUL: the empty list
        // Each round adds one UTF-16 NUL, two bytes. REG_SZ "ab" stored as 4 bytes becomes 6; an
        // empty REG_MULTI_SZ becomes 4; a list already ending in two NULs is unchanged.
        for (; trailing < need; ++trailing) d.insert(d.end(), {0, 0});
    }
    if (pdwType) *pdwType = value.type;
    LONG e = CopyData(value.data, static_cast<LPBYTE>(pvData), pcbData);
    // ERROR_MORE_DATA goes through fail as well, so RRF_ZEROONFAILURE clears the buffer while
    // *pcbData keeps the size needed.
    return e == ERROR_SUCCESS ? e : fail(e);
}

WINBASEAPI LSTATUS WINAPI RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                                        LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
    if (LONG e = RegTakeInjectedError("RegEnumKeyExW")) return e;
    if (!lpName || !lpcchName || lpReserved) return ERROR_INVALID_PARAMETER;
    RegSession s;
    REGKEY key;
    if (LONG e = RegResolveHandle(s, hKey, &key)) return e;
    if (!(key.access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
    std::u16string name;
    int64_t written = 0;
    // The index is a position in the current order, not a fixed mark: deleting a subkey moves the
    // later ones down by one.
    if (!RegSubkeyAt(s, key.id, dwIndex, &name, &written)) return ERROR_NO_MORE_ITEMS;
    // The capacity includes the terminator but the length returned does not: "ab" needs 3 and
    // reports 2. When the buffer is too small *lpcchName stays as it was, unlike the data size in
    // CopyData.
    if (name.size() + 1 > *lpcchName) return ERROR_MORE_DATA;
    memcpy(lpName, name.data(), name.size() * sizeof(WCHAR));
    lpName[name.size()] = 0;
    *lpcchName = static_cast<DWORD>(name.size());
    // Keys have no class in the store, so it is reported as an empty string. The capacity is read
    // here before the next line sets it to 0.
    if (lpClass && lpcchClass && *lpcchClass) lpClass[0] = 0;
    if (lpcchClass) *lpcchClass = 0;
    if (lpftLastWriteTime) *lpftLastWriteTime = RegFileTime(written);
    return ERROR_SUCCESS;
}

WINBASEAPI LSTATUS WINAPI RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                                        LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    if (LONG e = RegTakeInjectedError("RegEnumValueW")) return e;
    if (!lpValueName || !lpcchValueName || lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
    RegSession s;
    REGKEY key;
    if (LONG e = RegResolveHandle(s, hKey, &key)) return e;
    if (!(key.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    REGVALUE value;
    if (!RegValueAt(s, key.id, dwIndex, &value)) return ERROR_NO_MORE_ITEMS;
    // The name has to fit before anything is written. Its needed size is not reported, whereas the
    // data size below is.
    if (value.name.size() + 1 > *lpcchValueName) return ERROR_MORE_DATA;
    memcpy(lpValueName, value.name.data(), value.name.size() * sizeof(WCHAR));
    lpValueName[value.name.size()] = 0;
    *lpcchValueName = static_cast<DWORD>(value.name.size());
    if (lpType) *lpType = value.type;
    // The name, its length and the type are already filled in when this returns ERROR_MORE_DATA
    // for the data.
    return CopyData(value.data, lpData, lpcbData);
}

WINBASEAPI LSTATUS WINAPI RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                                           LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                                           LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                                           LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime) {
    if (LONG e = RegTakeInjectedError("RegQueryInfoKeyW")) return e;
    if (lpReserved || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
    RegSession s;
    REGKEY key;
    if (LONG e = RegResolveHandle(s, hKey, &key)) return e;
    if (!(key.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    REGKEYINFO info;
    if (!RegKeyInfo(s, key.id, &info)) return ERROR_REGISTRY_IO_FAILED;
    // The argument check above ensures lpcchClass is set whenever lpClass is, so it may be read
    // here; it must be read before it is zeroed.
    if (lpClass && *lpcchClass) lpClass[0] = 0;
    if (lpcchClass) *lpcchClass = 0;
    if (lpcSubKeys) *lpcSubKeys = info.subKeys;
    // Maximum name lengths are in UTF-16 units without the terminator, so callers add 1 for a
    // buffer; the maximum value length is in bytes.
    if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = info.maxSubKeyLen;
    if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
    if (lpcValues) *lpcValues = info.values;
    if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = info.maxValueNameLen;
    if (lpcbMaxValueLen) *lpcbMaxValueLen = info.maxValueLen;
    if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
    if (lpftLastWriteTime) *lpftLastWriteTime = RegFileTime(info.written);
    return ERROR_SUCCESS;
}

WINBASEAPI LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
    if (LONG e = RegTakeInjectedError("RegDeleteValueW")) return e;
    RegSession s;
    REGKEY key;
    if (LONG e = RegResolveHandle(s, hKey, &key)) return e;
    if (!(key.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    QuillStoreTxn txn(s.Db());
    if (!txn.Ok()) return ERROR_REGISTRY_IO_FAILED;
    bool existed = false;
    if (!RegRemoveValue(s, key.id, ValueName(lpValueName), &existed)) return ERROR_REGISTRY_IO_FAILED;
    // A missing value is no store error: RegRemoveValue succeeds with existed false, and the
    // transaction ends uncommitted with nothing changed.
    if (!existed) return ERROR_FILE_NOT_FOUND;
    RegMaybeAbortInsideWrite();
    return txn.Commit() ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
}

namespace {

// RegDeleteKeyW and RegDeleteTreeW: find the key, check the rights of the
// handle it is reached through, delete in one transaction.
LONG DeleteKey(HKEY hKey, LPCWSTR lpSubKey, bool tree) {
    RegSession s;
    REGKEY parent;
    if (LONG e = RegResolveHandle(s, hKey, &parent)) return e;
    // Deleting is writing: a handle with only read rights may not.
    if (!(parent.access & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY | DELETE))) return ERROR_ACCESS_DENIED;
    int64_t id = 0;
    if (LONG e = OpenBelow(s, parent, lpSubKey, &id)) return e;
    // A tree delete without a subkey empties the key the handle stands for but keeps the key
    // itself, so the handle stays usable.
    bool childrenOnly = tree && (!lpSubKey || !*lpSubKey);
    {
        // The hives themselves stay.
        std::vector<std::u16string> parts;
        // The result can be ignored because OpenBelow has already accepted the same path; only
        // whether parts is empty matters.
        RegSplitPath(lpSubKey, &parts);
        // Only RegDeleteKeyW with an empty subkey on a predefined key gets here, as a tree delete
        // with an empty path has childrenOnly set.
        if (!childrenOnly && (RegIsPredefined(hKey) && parts.empty())) return ERROR_ACCESS_DENIED;
    }
    // RegDeleteKeyW removes leaf keys only; a key with subkeys needs RegDeleteTreeW.
    if (!tree && RegHasSubkeys(s, id)) return ERROR_ACCESS_DENIED;
    QuillStoreTxn txn(s.Db());
    if (!txn.Ok()) return ERROR_REGISTRY_IO_FAILED;
    if (!RegDeleteSubtree(s, id, childrenOnly)) return ERROR_REGISTRY_IO_FAILED;
    RegMaybeAbortInsideWrite();
    return txn.Commit() ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
}

}  // namespace

WINBASEAPI LSTATUS WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
    if (LONG e = RegTakeInjectedError("RegDeleteKeyW")) return e;
    // NULL is refused here but not in RegDeleteTreeW, where it means everything below hKey.
    if (!lpSubKey) return ERROR_INVALID_PARAMETER;
    return DeleteKey(hKey, lpSubKey, false);
}

WINBASEAPI LSTATUS WINAPI RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey) {
    if (LONG e = RegTakeInjectedError("RegDeleteTreeW")) return e;
    return DeleteKey(hKey, lpSubKey, true);
}

// Writes are committed before their functions report success, so nothing is left to flush and only
// the handle is checked.
WINBASEAPI LSTATUS WINAPI RegFlushKey(HKEY hKey) {
    RegSession s;
    REGKEY key;
    return RegResolveHandle(s, hKey, &key);
}
