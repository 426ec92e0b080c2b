// The device information of the interface core: filling DEVICEINFO from the
// devmode's option slots or from the printer over SNMP, laying it into a
// DRVDEVMODE, the "DsDriver" capabilities, the tray and fill-level texts and the
// Standard TCP/IP port check. Plain functions over the values they need; the
// sheet's device-query dialog calls them with its context's fields.
#pragma once

#include <windows.h>

#include "device_info.h"  // settings: DEVICEINFO
#include "devmode.h"
#include "model_data.h"

// ------------------------------------------------------------ device information

// Clear the query marker; 0 and 1. Given a window, each posts it the
// device-query dialog's run message WM_DEVQUERY_RUN (WM_USER + 102).
INT ResetDeviceInfo(DEVICEINFO* pInfo, HANDLE hPrinter, HWND hWnd = nullptr);
INT StartDeviceQuery(DEVICEINFO* pInfo, HANDLE hPrinter, HWND hWnd = nullptr);

// Sets DXO_BIDI when bidirectional data are available: the record came from
// the device, or the printer has bidirectional support switched on and an
// outside component answers "VOXAInfo" with bit 0 set. Nothing changes when
// the printer cannot be read.
void ProbeBidiStatus(DRVDEVMODE* pdm, const DEVICEINFO* pInfo, HANDLE hPrinter);

// Lays the device data (when the record came from the device or the query has
// data not yet laid in) into the devmode's memory, option slots and tray
// groups, then publishes the printer's capabilities under "DsDriver" (writes
// that the handle has no right to make simply fail). 0 when the language
// module cannot be loaded, else 1.
INT ApplyDeviceInfo(DRVDEVMODE* pdm, const DEVICEINFO* pInfo, HANDLE hPrinter, const MODELDATA* pModel);
// Only the first half of ApplyDeviceInfo: the device data into the devmode,
// nothing published. 0 when the language module cannot be loaded, else 1.
INT LayDeviceDataIntoDevmode(DRVDEVMODE* pdm, const DEVICEINFO* pInfo, HANDLE hPrinter, const MODELDATA* pModel);

// Rebuilds the tray, option and second lists, memory, groups and the layout
// word from the devmode's installed slots; nothing when the record came from
// the device.
void BuildTrayListFromOptions(const DRVDEVMODE* pdm, DEVICEINFO* pInfo);

// Appends " (<paper or state>)" to the tray display name pszName (cchName
// units) when a tray of that name has a known paper or state. TRUE when a tray
// of that name was found.
BOOL GetTrayPaperText(const DEVICEINFO* pInfo, HMODULE hLang, LPWSTR pszName, DWORD cchName);

// Appends the fill level of tray group 1 or 2 and its trays to pszText (cchText
// units). TRUE when text was appended.
BOOL GetTrayLevelText(const DEVICEINFO* pInfo, HMODULE hLang, DWORD dwGroup, LPWSTR pszText, DWORD cchText);

// The DMPAPER code of a media size in micrometres (either way round), 0x100 when
// none matches.
WORD MapMediaDimensionsToPaper(LONG lCrossFeed, LONG lFeed);

// Sheets a tray of the kind holds; 0 for kinds outside the table.
DWORD GetTrayKindCapacity(DWORD dwKind);

// ------------------------------------------------------------ SNMP device query

// Result codes of QueryDeviceBySnmp.
enum {
    SNMPQUERY_OK = 0,
    SNMPQUERY_NO_LIBRARY = 1,
    SNMPQUERY_NO_EXPORT = 2,
    SNMPQUERY_NO_ADDRESS = 3,
    SNMPQUERY_NO_SESSION = 4,
    SNMPQUERY_NO_SYSDESCR = 5,
    SNMPQUERY_WRONG_MODEL = 6,
    SNMPQUERY_INPUT_NAMES = 7,
    SNMPQUERY_INPUT_CAPACITY = 8,
    SNMPQUERY_INPUT_MEDIA = 9,
    SNMPQUERY_INPUT_LEVELS = 10,
    SNMPQUERY_DEVICES = 11,
};

// Reads the printer's trays and devices over SNMP through the SNMP helper
// module into the record; on success the device-data bit is set. A failed walk
// leaves what it had written, with the bit clear.
INT QueryDeviceBySnmp(DEVICEINFO* pInfo, HANDLE hPrinter);
// A short English text for a result code, for tools and logs.
LPCSTR GetSnmpQueryResultText(INT nResult);

// Bounds of the walks: reads of the input table and of the device descriptions.
#define SNMP_INPUT_READS_MAX 5
#define SNMP_DEVICE_READS_MAX 64

// The printer port's address from its monitor (UTF-16, cbAddress bytes). TRUE
// with a non-empty address.
BOOL GetPrinterIpAddress(HANDLE hPrinter, LPWSTR pszAddress, DWORD cbAddress);

// The read community configured for the printer's driver (HKLM
// SOFTWARE\ZEV\customCommunity, value named by the driver) into pszCommunity
// (SNMP_COMMUNITY_MAX + 1 bytes, always terminated); its length into *pcch.
// 0, or -1 when none is configured.
#define SNMP_COMMUNITY_MAX 32
INT ReadCustomCommunity(HANDLE hPrinter, LPSTR pszCommunity, LPDWORD pcch);
// The driver's default read community (HKLM SOFTWARE\ZEV\SNMP, "DefaultCommunity"),
// the setting used when no custom community is configured. 0, or -1 when unset.
INT ReadDefaultCommunity(LPSTR pszCommunity, LPDWORD pcch);
#define SNMP_SETTINGS_KEY "SOFTWARE\\ZEV\\SNMP"
#define SNMP_DEFAULT_COMMUNITY_VALUE "DefaultCommunity"
#define SNMP_CUSTOM_COMMUNITY_KEY "SOFTWARE\\ZEV\\customCommunity"

// RegOpenKeyExA (KEY_READ) and RegQueryValueExA: 0, or the error.
LONG ReadRegistryValueA(HKEY hRoot, LPCSTR pszSubKey, LPCSTR pszValue, LPDWORD pdwType, LPBYTE pData, LPDWORD pcbData);

// A new zero-filled system-ANSI copy (GlobalFree), none on failure.
LPSTR WideToAnsiAlloc(LPCWSTR pszText);
// 0 when the first n bytes are equal, else the difference of the first unequal
// pair as signed bytes.
INT CompareBytes(const BYTE* a, const BYTE* b, DWORD n);

// ------------------------------------------------------------ ports

// TRUE when the port belongs to the Standard TCP/IP port monitor.
BOOL CheckTcpMonitorPort(LPCWSTR pszPortName);
INT IsStandardTcpIpPort(LPCWSTR pszPortName);
// TRUE when the Windows major version is above 5.
BOOL IsVistaOrLater();
