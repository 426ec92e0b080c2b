// Companion module names: the folder of the rendering module, the first six
// characters of its file name, the kind's suffix, then the rest of its name
// from its last '-' (else its last '.').
#include "companion_names.h"

#include "language_module.h"
#include "system_helpers.h"

namespace {

constexpr DWORD kMaxTail = 8;  // a tail of 9 characters or more is refused

LPCWSTR SuffixOf(DWORD dwKind) {
    switch (dwKind) {
    case DLLKIND_LANGUAGE: return GetUiLanguage() == 1041 ? u"J" : u"E";
    case DLLKIND_JOBCLIENTID: return u"JI";
    case DLLKIND_SNMP_SI: return u"SI";
    case DLLKIND_SNMP_SN: return u"SN";
    default: return nullptr;
    }
}

}  // namespace

BOOL MakeCompanionDllPath(LPCWSTR pszDriverPath, LPWSTR pszOut, DWORD cchOut, DWORD dwKind) {
    if (!pszOut || cchOut == 0) return FALSE;
    pszOut[0] = 0;
    LPCWSTR suffix = SuffixOf(dwKind);
    if (!pszDriverPath || !suffix) return FALSE;
    DWORD n = static_cast<DWORD>(lstrlenW(pszDriverPath));
    // The file name starts after the last backslash; a path without one is
    // taken as a bare file name.
    DWORD name = 0;
    for (DWORD i = 0; i < n; i++)
        if (pszDriverPath[i] == u'\\') name = i + 1;
    DWORD dash = n, dot = n;
    for (DWORD i = name; i < n; i++) {
        if (pszDriverPath[i] == u'-') dash = i;
        if (pszDriverPath[i] == u'.') dot = i;
    }
    // A name with neither '-' nor '.' has an empty tail.
    DWORD tail = dash != n ? dash : dot;
    if (n - tail > kMaxTail) return FALSE;
    // Six characters of the file name, but never into the tail, so that a
    // short name does not repeat its extension.
    DWORD head = tail - name < 6 ? tail - name : 6;
    DWORD cchSuffix = static_cast<DWORD>(lstrlenW(suffix));
    DWORD total = name + head + cchSuffix + (n - tail);
    if (total + 1 > cchOut) return FALSE;
    DWORD o = 0;
    for (DWORD i = 0; i < name + head; i++) pszOut[o++] = pszDriverPath[i];
    for (DWORD i = 0; i < cchSuffix; i++) pszOut[o++] = suffix[i];
    for (DWORD i = tail; i < n; i++) pszOut[o++] = pszDriverPath[i];
    pszOut[o] = 0;
    return TRUE;
}

BOOL BuildCompanionDllPath(HANDLE hPrinter, LPWSTR pszOut, DWORD dwKind) {
    if (!pszOut) return FALSE;
    pszOut[0] = 0;
    PDRIVER_INFO_2W pdi = reinterpret_cast<PDRIVER_INFO_2W>(GetPrinterDriverInfo(hPrinter, 2));
    if (!pdi) return FALSE;
    BOOL ok = MakeCompanionDllPath(pdi->pDriverPath, pszOut, MAX_PATH, dwKind);
    GlobalFree(pdi);
    return ok;
}
