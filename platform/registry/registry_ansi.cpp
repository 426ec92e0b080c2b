// The registry's A forms: names and string data (REG_SZ, REG_EXPAND_SZ,
// REG_MULTI_SZ) go through the system ANSI code page; the registry itself
// keeps UTF-16, as on Windows.
#include <cstring>

#include <windows.h>

#include "kernel/text.h"
#include "registry/registry_store.h"

namespace {

// RegOpenKeyExA, RegCreateKeyExA and RegSetValueExA widen their input and hand over to the W
// function of the same name, which does the checks and the storage work. RegQueryValueExA instead
// reads the store itself, because the size it reports must be that of the narrowed bytes, not of
// the UTF-16 ones. Each entry point takes an injected error under its own A name first; the three
// that forward then meet a second check under the W name.
bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// A NULL name stays NULL (the default value, or no subkey).
struct Widened {
    // isNull is kept apart because text is empty for both NULL and "", and the W functions treat a
    // NULL subkey differently from an empty one.
    explicit Widened(LPCSTR s) : isNull(s == nullptr) {
        if (s) text = QuillAnsiToU16(s);
    }
    // The pointer leads into text, so the Widened object must outlive the call that receives it.
    LPCWSTR Get() const { return isNull ? nullptr : text.c_str(); }
    bool isNull;
    std::u16string text;
};

}  // namespace

WINBASEAPI LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                                        PHKEY phkResult) {
    if (LONG e = RegTakeInjectedError("RegOpenKeyExA")) return e;
    Widened sub(lpSubKey);
    return RegOpenKeyExW(hKey, sub.Get(), ulOptions, samDesired, phkResult);
}

WINBASEAPI LSTATUS WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                                          REGSAM samDesired, const LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                                          PHKEY phkResult, LPDWORD lpdwDisposition) {
    if (LONG e = RegTakeInjectedError("RegCreateKeyExA")) return e;
    Widened sub(lpSubKey);
    // The class is passed as nullptr because RegCreateKeyExW makes no use of it.
    return RegCreateKeyExW(hKey, sub.Get(), Reserved, nullptr, dwOptions, samDesired, lpSecurityAttributes, phkResult,
                           lpdwDisposition);
}

WINBASEAPI LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType,
                                         const BYTE* lpData, DWORD cbData) {
    if (LONG e = RegTakeInjectedError("RegSetValueExA")) return e;
    if (!lpData && cbData) return ERROR_NOACCESS;
    Widened name(lpValueName);
    // Other types are raw bytes and pass unchanged; a null pointer with a zero count also goes
    // straight through and stores an empty value.
    if (!IsStringType(dwType) || !lpData) return RegSetValueExW(hKey, name.Get(), Reserved, dwType, lpData, cbData);
    // Exactly cbData bytes are widened: the terminators come along when the
    // caller counted them, as on Windows.
    std::u16string wide = QuillAnsiToU16(std::string_view(reinterpret_cast<const char*>(lpData), cbData));
    // The size is recounted in bytes after widening: "ab" with its NUL is 3 bytes in, 3 units wide
    // and 6 bytes stored.
    return RegSetValueExW(hKey, name.Get(), Reserved, dwType, reinterpret_cast<const BYTE*>(wide.data()),
                          static_cast<DWORD>(wide.size() * sizeof(char16_t)));
}

WINBASEAPI LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                           LPBYTE lpData, LPDWORD lpcbData) {
    if (LONG e = RegTakeInjectedError("RegQueryValueExA")) return e;
    if (lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
    Widened name(lpValueName);
    REGVALUE value;
    {
        // This block ends the session before the conversion; value holds its own copy of the data
        // by then.
        RegSession s;
        REGKEY key;
        if (LONG e = RegResolveHandle(s, hKey, &key)) return e;
        if (!(key.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
        if (!RegReadValue(s, key.id, name.Get() ? std::u16string_view(name.text) : std::u16string_view(), &value))
            return ERROR_FILE_NOT_FOUND;
    }
    if (IsStringType(value.type)) {
        // Integer division drops an odd last byte: 5 stored bytes give 2 units.
        std::u16string wide(value.data.size() / 2, u'\0');
        if (!wide.empty()) memcpy(wide.data(), value.data.data(), wide.size() * 2);
        std::string narrow = QuillU16ToAnsi(wide);
        value.data.assign(narrow.begin(), narrow.end());
    }
    if (lpType) *lpType = value.type;
    if (!lpcbData) return ERROR_SUCCESS;
    // From here on the size is that of the narrowed data, so 6 stored bytes of plain ASCII are
    // reported as 3.
    DWORD size = static_cast<DWORD>(value.data.size());
    if (!lpData) {
        *lpcbData = size;
        return ERROR_SUCCESS;
    }
    if (*lpcbData < size) {
        *lpcbData = size;
        return ERROR_MORE_DATA;
    }
    if (size) memcpy(lpData, value.data.data(), size);
    *lpcbData = size;
    return ERROR_SUCCESS;
}
