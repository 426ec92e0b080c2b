// Whether a printer port belongs to the Standard TCP/IP port monitor, the only
// ports the device query can reach: from the spooler's port list on Windows 6
// and later, from the monitor's registry key before.
#include <cstring>

#include "device_config.h"

namespace {

// Answers whether a port name belongs to the TCP/IP port monitor. The Windows version picks one of
// two lookups: the spooler's port list, matched by monitor name and port name, or the subkeys of
// the monitor's registry key. A lookup that fails at any step answers FALSE, the same as a port
// that is not found.
constexpr char16_t kTcpMonitorModule[] = u"TCPMON.DLL";
// The length leaves out the terminator, so the test covers a name's first 10 characters and
// accepts text after them.
constexpr int kTcpMonitorModuleLength = 10;
constexpr char16_t kTcpPortsKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Standard TCP/IP Port\\Ports";
constexpr DWORD kPortNameMax = 1024;

WCHAR FoldAscii(WCHAR c) { return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - u'a' + u'A') : c; }

BOOL IsTcpMonitorName(LPCWSTR pszMonitor) {
    if (pszMonitor == nullptr) {
        return FALSE;
    }
    for (int i = 0; i < kTcpMonitorModuleLength; ++i) {
        // A shorter name differs at its terminator, which ends the loop before anything past it is
        // read.
        if (FoldAscii(pszMonitor[i]) != kTcpMonitorModule[i]) {
            return FALSE;
        }
    }
    return TRUE;
}

BOOL FindInSpoolerPorts(LPCWSTR pszPortName) {
    DWORD cbNeeded = 0, cPorts = 0;
    // This call has no buffer and is expected to fail; it is made for the size in cbNeeded.
    EnumPortsW(nullptr, 2, nullptr, 0, &cbNeeded, &cPorts);
    if (cbNeeded == 0) {
        return FALSE;
    }
    LPBYTE pb = static_cast<LPBYTE>(GlobalAlloc(GPTR, cbNeeded));
    if (pb == nullptr) {
        return FALSE;
    }
    BOOL fFound = FALSE;
    // Should the list have outgrown the buffer since the first call, this fails and the port
    // counts as not found.
    if (EnumPortsW(nullptr, 2, pb, cbNeeded, &cbNeeded, &cPorts)) {
        const PORT_INFO_2W* pPorts = reinterpret_cast<const PORT_INFO_2W*>(pb);
        for (DWORD i = 0; i < cPorts && !fFound; ++i) {
            fFound = IsTcpMonitorName(pPorts[i].pMonitorName) && pPorts[i].pPortName != nullptr &&
                     lstrcmpW(pPorts[i].pPortName, pszPortName) == 0;
        }
    }
    GlobalFree(pb);
    return fFound;
}

BOOL FindInMonitorKey(LPCWSTR pszPortName) {
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTcpPortsKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS) {
        return FALSE;
    }
    LPSTR pszWanted = WideToAnsiAlloc(pszPortName);
    BOOL fFound = FALSE;
    for (DWORD i = 0; pszWanted != nullptr && !fFound; ++i) {
        WCHAR szName[kPortNameMax + 1] = {};
        // Reset for each subkey, because RegEnumKeyExW replaces it with the length of the name it
        // returned.
        DWORD cch = kPortNameMax;
        if (RegEnumKeyExW(hKey, i, szName, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
            break;
        }
        // Both names are compared in ANSI form, with case significant.
        LPSTR pszName = WideToAnsiAlloc(szName);
        fFound = pszName != nullptr && strcmp(pszName, pszWanted) == 0;
        if (pszName != nullptr) {
            GlobalFree(pszName);
        }
    }
    if (pszWanted != nullptr) {
        GlobalFree(pszWanted);
    }
    RegCloseKey(hKey);
    return fFound;
}

}  // namespace

BOOL IsVistaOrLater() {
    OSVERSIONINFOW vi = {};
    vi.dwOSVersionInfoSize = sizeof(vi);
    // Windows XP reports 5.1 and gives FALSE; Vista reports 6.0 and gives TRUE. A failed version
    // query also gives FALSE and leads to the registry lookup.
    return GetVersionExW(&vi) && vi.dwMajorVersion > 5;
}

BOOL CheckTcpMonitorPort(LPCWSTR pszPortName) {
    if (pszPortName == nullptr || *pszPortName == 0) {
        return FALSE;
    }
    return IsVistaOrLater() ? FindInSpoolerPorts(pszPortName) : FindInMonitorKey(pszPortName);
}

INT IsStandardTcpIpPort(LPCWSTR pszPortName) { return CheckTcpMonitorPort(pszPortName) ? 1 : 0; }
