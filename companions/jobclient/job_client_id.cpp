// Stand-in for the job-client-id helper: KVMOLIB_GetJobClientIdPerUser answers
// the current user's id from that user's setting (quillctl/companions.h names
// the key and values), so a test or a person sets the id per user. Without a
// setting it has no id and fails.
#include <quillctl/companions.h>
#include <windows.h>

QUILL_EXPORT DWORD WINAPI KVMOLIB_GetJobClientIdPerUser(LPWSTR pszId, DWORD cchId) {
    if (pszId == nullptr || cchId == 0) {
        return ERROR_INVALID_PARAMETER;
    }
    pszId[0] = 0;
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, QUILL_JOBCLIENT_KEY, 0, KEY_READ, &hKey) != ERROR_SUCCESS) {
        return ERROR_FILE_NOT_FOUND;
    }
    DWORD dwResult = ERROR_SUCCESS;
    DWORD dwType = 0;
    DWORD dwForced = 0;
    DWORD cb = sizeof(dwForced);
    const BOOL fForced = RegQueryValueExW(hKey, QUILL_JOBCLIENT_RESULT, nullptr, &dwType,
                                          reinterpret_cast<LPBYTE>(&dwForced), &cb) == ERROR_SUCCESS &&
                         dwType == REG_DWORD && cb == sizeof(dwForced);
    // The id as stored, cut to the caller's buffer; the answer is written
    // unterminated when it fills the buffer, as an outside helper may do.
    WCHAR szId[256] = {};
    cb = sizeof(szId) - sizeof(WCHAR);
    const LONG lRead =
        RegQueryValueExW(hKey, QUILL_JOBCLIENT_ID, nullptr, &dwType, reinterpret_cast<LPBYTE>(szId), &cb);
    RegCloseKey(hKey);
    if (lRead != ERROR_SUCCESS || dwType != REG_SZ) {
        dwResult = ERROR_FILE_NOT_FOUND;
    } else {
        DWORD cch = 0;
        while (cch < cb / sizeof(WCHAR) && szId[cch] != 0) {
            ++cch;
        }
        for (DWORD i = 0; i < cch && i < cchId; ++i) {
            pszId[i] = szId[i];
        }
        if (cch < cchId) {
            pszId[cch] = 0;
        } else {
            dwResult = ERROR_INSUFFICIENT_BUFFER;
        }
    }
    return fForced ? dwForced : dwResult;
}
