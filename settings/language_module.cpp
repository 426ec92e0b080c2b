// Loading the language-resource module beside the driver, and the
// user-interface language (from the user's "Locale" value) that picks it.
#include "language_module.h"

#include "companion_names.h"

HMODULE LoadLanguageDll(HANDLE hPrinter) {
    WCHAR szPath[MAX_PATH];
    if (!BuildCompanionDllPath(hPrinter, szPath, DLLKIND_LANGUAGE)) return nullptr;
    return LoadLibraryW(szPath);
}

void FreeLanguageDll(HMODULE hModule) {
    if (hModule) FreeLibrary(hModule);
}

namespace {

// The value as hexadecimal text ("00000411"); FALSE when it cannot be read.
BOOL ReadLocale(DWORD* pdwLocale) {
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Control Panel\\International", 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return FALSE;
    WCHAR sz[32] = {};
    DWORD type = 0;
    DWORD cb = sizeof(sz) - sizeof(WCHAR);  // room for a terminator the value may lack
    LONG rc = RegQueryValueExW(hKey, u"Locale", nullptr, &type, reinterpret_cast<LPBYTE>(sz), &cb);
    RegCloseKey(hKey);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return FALSE;
    DWORD v = 0;
    for (DWORD i = 0; i < cb / sizeof(WCHAR) && sz[i]; i++) {
        WCHAR c = sz[i];
        int d = c >= u'0' && c <= u'9'   ? c - u'0'
                : c >= u'a' && c <= u'f' ? c - u'a' + 10
                : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                         : -1;
        if (d < 0) break;
        v = (v << 4) | static_cast<DWORD>(d);
    }
    *pdwLocale = v;
    return TRUE;
}

}  // namespace

LANGID GetUiLanguage() {
    DWORD locale = 0;
    if (!ReadLocale(&locale)) return 1041;
    return locale == 0x411 ? 1041 : 1033;
}
