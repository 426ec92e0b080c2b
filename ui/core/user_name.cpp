// Cutting the user name for the job header.
#include "user_name.h"

#include "devmode.h"

namespace {

constexpr INT kNameUnits = 21;   // the user name's field
constexpr INT kShortBytes = 17;  // from this length on the name is cut
constexpr INT kKeptBytes = 13;   // bytes kept before the ellipsis
constexpr DWORD kOutUnits = 17;  // the job user name's field

}  // namespace

void TruncateUserName(LPWSTR pszOut, LPCWSTR pszName) {
    if (pszOut == nullptr) {
        return;
    }
    pszOut[0] = 0;
    if (pszName == nullptr) {
        return;
    }
    WCHAR szName[kNameUnits + 1] = {};
    INT cch = 0;
    while (cch < kNameUnits && pszName[cch] != 0) {
        szName[cch] = pszName[cch];
        ++cch;
    }
    // A lone high surrogate at the cut is no character of its own.
    if (cch > 0 && szName[cch - 1] >= 0xD800 && szName[cch - 1] <= 0xDBFF) {
        szName[--cch] = 0;
    }
    const INT cbAnsi = cch == 0 ? 0 : WideCharToMultiByte(CP_ACP, 0, szName, cch, nullptr, 0, nullptr, nullptr);
    WCHAR szKept[kOutUnits] = {};
    if (cbAnsi >= kShortBytes) {
        CopyFitAnsiBytes(szKept, kOutUnits - 3, szName, kKeptBytes);
        lstrcatW(szKept, u"...");
    } else {
        lstrcpynW(szKept, szName, kOutUnits);
    }
    for (const WCHAR* p = szKept; *p != 0; ++p) {
        if (*p == u'"' || *p == u'~') {
            return;
        }
    }
    lstrcpynW(pszOut, szKept, kOutUnits);
}
