// Declarations of the print spooler service: printers, drivers, printer data,
// forms, jobs, ports and the port monitor's XcvDataW, as the public Windows API
// reference gives them. The platform's spooler (platform/spooler) implements them
// over the system root's database, so every process sees the same printers.
#pragma once

#include "windef.h"
#include "winbase.h"
#include "wingdi.h"

// ---------------------------------------------------------------- access rights

#define SERVER_ACCESS_ADMINISTER 0x00000001
#define SERVER_ACCESS_ENUMERATE 0x00000002
#define PRINTER_ACCESS_ADMINISTER 0x00000004
// The server, printer and job rights use separate bits, so they can share one access mask: 0x01
// and 0x02 are for the server, 0x04, 0x08 and 0x40 for printers, 0x10 and 0x20 for jobs. A new
// right needs a bit that none of the three groups uses.
#define PRINTER_ACCESS_USE 0x00000008
#define JOB_ACCESS_ADMINISTER 0x00000010
#define JOB_ACCESS_READ 0x00000020
#define PRINTER_ACCESS_MANAGE_LIMITED 0x00000040

// With the usual STANDARD_RIGHTS_REQUIRED of 0xF0000 this comes to 0xF0003. SERVER_WRITE also
// carries the administer bit, which PRINTER_WRITE below does not.
#define SERVER_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SERVER_ACCESS_ADMINISTER | SERVER_ACCESS_ENUMERATE)
#define SERVER_READ (STANDARD_RIGHTS_READ | SERVER_ACCESS_ENUMERATE)
#define SERVER_WRITE (STANDARD_RIGHTS_WRITE | SERVER_ACCESS_ADMINISTER | SERVER_ACCESS_ENUMERATE)
#define SERVER_EXECUTE (STANDARD_RIGHTS_EXECUTE | SERVER_ACCESS_ENUMERATE)
#define PRINTER_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | PRINTER_ACCESS_ADMINISTER | PRINTER_ACCESS_USE)
// The standard read, write and execute rights are all READ_CONTROL (0x20000) on Windows, so
// PRINTER_READ, PRINTER_WRITE and PRINTER_EXECUTE are the same mask, 0x20008. A caller that needs
// PRINTER_ACCESS_ADMINISTER must ask for it by name or through PRINTER_ALL_ACCESS (0xF000C).
#define PRINTER_READ (STANDARD_RIGHTS_READ | PRINTER_ACCESS_USE)
#define PRINTER_WRITE (STANDARD_RIGHTS_WRITE | PRINTER_ACCESS_USE)
#define PRINTER_EXECUTE (STANDARD_RIGHTS_EXECUTE | PRINTER_ACCESS_USE)

// ---------------------------------------------------------------- printers

#define PRINTER_ATTRIBUTE_QUEUED 0x00000001
// Each attribute is a bit of its own, combined in the Attributes member of the level 2, 4 and 5
// records; a shared local printer has 0x08 | 0x40 = 0x48. Test single bits rather than comparing
// the whole value.
#define PRINTER_ATTRIBUTE_DIRECT 0x00000002
#define PRINTER_ATTRIBUTE_DEFAULT 0x00000004
#define PRINTER_ATTRIBUTE_SHARED 0x00000008
#define PRINTER_ATTRIBUTE_NETWORK 0x00000010
#define PRINTER_ATTRIBUTE_HIDDEN 0x00000020
#define PRINTER_ATTRIBUTE_LOCAL 0x00000040
#define PRINTER_ATTRIBUTE_ENABLE_DEVQ 0x00000080
#define PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS 0x00000100
#define PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST 0x00000200
#define PRINTER_ATTRIBUTE_WORK_OFFLINE 0x00000400
#define PRINTER_ATTRIBUTE_ENABLE_BIDI 0x00000800
#define PRINTER_ATTRIBUTE_RAW_ONLY 0x00001000
#define PRINTER_ATTRIBUTE_PUBLISHED 0x00002000

// These are bits too, so conditions can hold together: paused and offline is 0x81, and 0 means
// that none of them is set.
#define PRINTER_STATUS_PAUSED 0x00000001
#define PRINTER_STATUS_ERROR 0x00000002
#define PRINTER_STATUS_PENDING_DELETION 0x00000004
#define PRINTER_STATUS_OFFLINE 0x00000080

#define PRINTER_ENUM_DEFAULT 0x00000001
#define PRINTER_ENUM_LOCAL 0x00000002
#define PRINTER_ENUM_CONNECTIONS 0x00000004
// This has the same value as PRINTER_ENUM_CONNECTIONS, so a flags word cannot tell the two apart,
// and a switch with both as cases would not compile.
#define PRINTER_ENUM_FAVORITE 0x00000004
#define PRINTER_ENUM_NAME 0x00000008
#define PRINTER_ENUM_REMOTE 0x00000010
#define PRINTER_ENUM_SHARED 0x00000020
#define PRINTER_ENUM_NETWORK 0x00000040
#define PRINTER_ENUM_EXPAND 0x00004000
#define PRINTER_ENUM_CONTAINER 0x00008000
#define PRINTER_ENUM_ICON8 0x00800000

// Zero lies outside the range of 1 to 99 given by MIN_PRIORITY and MAX_PRIORITY, so it can stand
// for "no priority" without clashing with a real one. The default is the lowest real priority.
#define NO_PRIORITY 0
#define MAX_PRIORITY 99
#define MIN_PRIORITY 1
#define DEF_PRIORITY 1

// The optional third argument of OpenPrinterW. DesiredAccess takes the access masks above, and the
// two pointers come first so that the only padding is the 4 bytes at the end.
typedef struct _PRINTER_DEFAULTSW {
    LPWSTR pDatatype;
    LPDEVMODEW pDevMode;
    DWORD DesiredAccess;
} PRINTER_DEFAULTSW, *PPRINTER_DEFAULTSW, *LPPRINTER_DEFAULTSW;

// The number in a record's name is the Level passed along with it. The calls take the record as a
// bare LPBYTE, so the compiler cannot notice a level that does not match the structure; the two
// must be changed together.
typedef struct _PRINTER_INFO_1W {
    DWORD Flags;
    LPWSTR pDescription;
    LPWSTR pName;
    LPWSTR pComment;
} PRINTER_INFO_1W, *PPRINTER_INFO_1W, *LPPRINTER_INFO_1W;

// The thirteen pointers come first and the eight DWORDs after them, which leaves no padding: 13 *
// 8 + 8 * 4 = 136 bytes. In an answer from GetPrinterW or EnumPrintersW the strings and the
// devmode lie in the same buffer as the record, so they last only as long as that buffer, and a
// bytewise copy of it still points into the old one.
typedef struct _PRINTER_INFO_2W {
    LPWSTR pServerName;
    LPWSTR pPrinterName;
    LPWSTR pShareName;
    LPWSTR pPortName;
    LPWSTR pDriverName;
    LPWSTR pComment;
    LPWSTR pLocation;
    LPDEVMODEW pDevMode;
    LPWSTR pSepFile;
    LPWSTR pPrintProcessor;
    LPWSTR pDatatype;
    LPWSTR pParameters;
    PVOID pSecurityDescriptor;  // PSECURITY_DESCRIPTOR; always NULL here
    DWORD Attributes;
    DWORD Priority;
    DWORD DefaultPriority;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD Status;
    DWORD cJobs;
    DWORD AveragePPM;
} PRINTER_INFO_2W, *PPRINTER_INFO_2W, *LPPRINTER_INFO_2W;

// The two name pointers are in the opposite order to the level 2 record, where the server name
// comes first, so the start of one record cannot be read as the other.
typedef struct _PRINTER_INFO_4W {
    LPWSTR pPrinterName;
    LPWSTR pServerName;
    DWORD Attributes;
} PRINTER_INFO_4W, *PPRINTER_INFO_4W, *LPPRINTER_INFO_4W;

typedef struct _PRINTER_INFO_5W {
    LPWSTR pPrinterName;
    LPWSTR pPortName;
    DWORD Attributes;
    DWORD DeviceNotSelectedTimeout;
    DWORD TransmissionRetryTimeout;
} PRINTER_INFO_5W, *PPRINTER_INFO_5W, *LPPRINTER_INFO_5W;

// The names without a suffix stand for the wide records. They are typedefs, not macros, so they
// follow the usual scope rules, unlike the function names at the end of this header.
typedef PRINTER_DEFAULTSW PRINTER_DEFAULTS;
typedef PPRINTER_DEFAULTSW PPRINTER_DEFAULTS;
typedef LPPRINTER_DEFAULTSW LPPRINTER_DEFAULTS;
typedef PRINTER_INFO_1W PRINTER_INFO_1;
typedef PPRINTER_INFO_1W PPRINTER_INFO_1;
typedef PRINTER_INFO_2W PRINTER_INFO_2;
typedef PPRINTER_INFO_2W PPRINTER_INFO_2;
typedef PRINTER_INFO_4W PRINTER_INFO_4;
typedef PPRINTER_INFO_4W PPRINTER_INFO_4;
typedef PRINTER_INFO_5W PRINTER_INFO_5;
typedef PPRINTER_INFO_5W PPRINTER_INFO_5;

// The sizes assume 8-byte pointers, so a 32-bit build stops here. Two pointers and a DWORD make 20
// bytes, rounded up to 24 because the structure is aligned to its pointers.
static_assert(sizeof(PRINTER_DEFAULTSW) == 24, "PRINTER_DEFAULTSW is 24 bytes");
static_assert(sizeof(PRINTER_INFO_1W) == 32, "PRINTER_INFO_1W is 32 bytes");
static_assert(sizeof(PRINTER_INFO_2W) == 136, "PRINTER_INFO_2W is 136 bytes");
// These offsets catch swapped or missing members that the total size might hide: seven pointers
// precede pDevMode (56), twelve precede pSecurityDescriptor (96), and AveragePPM is the eighth
// DWORD after the pointers, 104 + 7 * 4 = 132.
static_assert(offsetof(PRINTER_INFO_2W, pDevMode) == 56 && offsetof(PRINTER_INFO_2W, pSecurityDescriptor) == 96 &&
                  offsetof(PRINTER_INFO_2W, Attributes) == 104 && offsetof(PRINTER_INFO_2W, AveragePPM) == 132,
              "PRINTER_INFO_2W offsets");
static_assert(sizeof(PRINTER_INFO_4W) == 24, "PRINTER_INFO_4W is 24 bytes");
// Two pointers and three DWORDs take 28 bytes, and 4 bytes of tail padding bring the record to 32.
// In an array the next record therefore starts at 32, not 28.
static_assert(sizeof(PRINTER_INFO_5W) == 32 && offsetof(PRINTER_INFO_5W, TransmissionRetryTimeout) == 24,
              "PRINTER_INFO_5W layout");

// ---------------------------------------------------------------- drivers

typedef struct _DRIVER_INFO_1W {
    LPWSTR pName;
} DRIVER_INFO_1W, *PDRIVER_INFO_1W, *LPDRIVER_INFO_1W;

typedef struct _DRIVER_INFO_2W {
    DWORD cVersion;
    LPWSTR pName;
    LPWSTR pEnvironment;
    LPWSTR pDriverPath;
    LPWSTR pDataFile;
    LPWSTR pConfigFile;
} DRIVER_INFO_2W, *PDRIVER_INFO_2W, *LPDRIVER_INFO_2W;

// The first six members repeat the level 2 record in the same order, so pHelpFile starts at 48,
// exactly where DRIVER_INFO_2W ends. Keep new members out of that common part.
typedef struct _DRIVER_INFO_3W {
    DWORD cVersion;
    LPWSTR pName;
    LPWSTR pEnvironment;
    LPWSTR pDriverPath;
    LPWSTR pDataFile;
    LPWSTR pConfigFile;
    LPWSTR pHelpFile;
    // An ordinary string length stops after the first name. For "a.dll" and "b.dll" the list takes
    // 6 + 6 + 1 = 13 characters, 26 bytes, so copy it by walking to the empty name.
    LPWSTR pDependentFiles;  // file names, each NUL-terminated, ending in an empty one
    LPWSTR pMonitorName;
    LPWSTR pDefaultDataType;
} DRIVER_INFO_3W, *PDRIVER_INFO_3W, *LPDRIVER_INFO_3W;

typedef DRIVER_INFO_1W DRIVER_INFO_1;
typedef PDRIVER_INFO_1W PDRIVER_INFO_1;
typedef DRIVER_INFO_2W DRIVER_INFO_2;
typedef PDRIVER_INFO_2W PDRIVER_INFO_2;
typedef DRIVER_INFO_3W DRIVER_INFO_3;
typedef PDRIVER_INFO_3W PDRIVER_INFO_3;

static_assert(sizeof(DRIVER_INFO_1W) == 8, "DRIVER_INFO_1W is 8 bytes");
// The DWORD cVersion is followed by 4 bytes of padding so that pName falls on an 8-byte boundary;
// five pointers from there end at 48.
static_assert(sizeof(DRIVER_INFO_2W) == 48 && offsetof(DRIVER_INFO_2W, pName) == 8 &&
                  offsetof(DRIVER_INFO_2W, pConfigFile) == 40,
              "DRIVER_INFO_2W layout");
// Ten members, one DWORD and nine pointers: 80 bytes on x64 (88 is DRIVER_INFO_4W,
// which adds pszzPreviousNames).
static_assert(sizeof(DRIVER_INFO_3W) == 80 && offsetof(DRIVER_INFO_3W, pHelpFile) == 48 &&
                  offsetof(DRIVER_INFO_3W, pDefaultDataType) == 72,
              "DRIVER_INFO_3W layout");

// ---------------------------------------------------------------- printer data

#define PRINTER_ENUM_VALUES_DEFINED
// One record for each value that EnumPrinterDataExW returns. Both lengths are in bytes, not
// characters: a three-letter value name has cbValueName = (3 + 1) * 2 = 8.
typedef struct _PRINTER_ENUM_VALUESW {
    LPWSTR pValueName;
    DWORD cbValueName;  // bytes of pValueName with its terminator
    DWORD dwType;
    LPBYTE pData;
    DWORD cbData;
} PRINTER_ENUM_VALUESW, *PPRINTER_ENUM_VALUESW, *LPPRINTER_ENUM_VALUESW;
typedef PRINTER_ENUM_VALUESW PRINTER_ENUM_VALUES;
typedef PPRINTER_ENUM_VALUESW PPRINTER_ENUM_VALUES;
// The two DWORDs in the middle fill 8 bytes together, so pData needs no padding before it; the 4
// bytes after cbData are padding. Step through the answer by the full 32 bytes.
static_assert(sizeof(PRINTER_ENUM_VALUESW) == 32 && offsetof(PRINTER_ENUM_VALUESW, pData) == 16,
              "PRINTER_ENUM_VALUESW layout");

// The directory-service keys of printer data. (GetPrinterDataW and its kin work
// on the key "PrinterDriverData".)
#define SPLDS_DRIVER_KEY u"DsDriver"
// The u prefix makes these char16_t literals. An L literal has type wchar_t, which is a different
// type in C++ and is 32 bits wide on some hosts.
#define SPLDS_SPOOLER_KEY u"DsSpooler"
#define SPLDS_USER_KEY u"DsUser"

// ---------------------------------------------------------------- forms

#define FORM_USER 0x00000000
#define FORM_BUILTIN 0x00000001
#define FORM_PRINTER 0x00000002

// At these units an A4 sheet is 210000 by 297000, and an imageable area covering all of it runs
// from (0, 0) to (210000, 297000). Convert before comparing with devmode paper sizes, which are in
// tenths of a millimetre: 2100 by 2970.
typedef struct _FORM_INFO_1W {
    DWORD Flags;
    LPWSTR pName;
    SIZEL Size;           // thousandths of a millimetre
    RECTL ImageableArea;  // thousandths of a millimetre
} FORM_INFO_1W, *PFORM_INFO_1W, *LPFORM_INFO_1W;
typedef FORM_INFO_1W FORM_INFO_1;
typedef PFORM_INFO_1W PFORM_INFO_1;
typedef LPFORM_INFO_1W LPFORM_INFO_1;
// Besides the order of members, this checks that LONG is 32 bits wide. SIZEL then takes 8 bytes
// and RECTL 16, giving 16 + 8 + 16 = 40; with a 64-bit LONG the area would start at 32 and the
// build would stop.
static_assert(sizeof(FORM_INFO_1W) == 40 && offsetof(FORM_INFO_1W, pName) == 8 && offsetof(FORM_INFO_1W, Size) == 16 &&
                  offsetof(FORM_INFO_1W, ImageableArea) == 24,
              "FORM_INFO_1W layout");

// ---------------------------------------------------------------- jobs

#define JOB_STATUS_PAUSED 0x00000001
// Job states are bits that may be set together, such as spooling and printing, 0x08 | 0x10 = 0x18.
// They are numbered apart from the printer states: 0x80 means printed here but offline for a
// printer.
#define JOB_STATUS_ERROR 0x00000002
#define JOB_STATUS_DELETING 0x00000004
#define JOB_STATUS_SPOOLING 0x00000008
#define JOB_STATUS_PRINTING 0x00000010
#define JOB_STATUS_OFFLINE 0x00000020
#define JOB_STATUS_PAPEROUT 0x00000040
#define JOB_STATUS_PRINTED 0x00000080
#define JOB_STATUS_DELETED 0x00000100
#define JOB_STATUS_BLOCKED_DEVQ 0x00000200
#define JOB_STATUS_USER_INTERVENTION 0x00000400
#define JOB_STATUS_RESTART 0x00000800
#define JOB_STATUS_COMPLETE 0x00001000

typedef struct _DOC_INFO_1W {
    LPWSTR pDocName;
    LPWSTR pOutputFile;
    LPWSTR pDatatype;
} DOC_INFO_1W, *PDOC_INFO_1W, *LPDOC_INFO_1W;
typedef DOC_INFO_1W DOC_INFO_1;
typedef PDOC_INFO_1W PDOC_INFO_1;
static_assert(sizeof(DOC_INFO_1W) == 24, "DOC_INFO_1W is 24 bytes");

// Status holds the JOB_STATUS bits, while pStatus is a string. Code that reads the state should
// use the bits.
typedef struct _JOB_INFO_1W {
    DWORD JobId;
    LPWSTR pPrinterName;
    LPWSTR pMachineName;
    LPWSTR pUserName;
    LPWSTR pDocument;
    LPWSTR pDatatype;
    LPWSTR pStatus;
    DWORD Status;
    DWORD Priority;
    DWORD Position;
    DWORD TotalPages;
    DWORD PagesPrinted;
    SYSTEMTIME Submitted;  // UTC
} JOB_INFO_1W, *PJOB_INFO_1W, *LPJOB_INFO_1W;

// Not an extension of the level 1 record: pNotifyName comes before pDatatype, so the two part
// after pDocument. Read a buffer only as the level it was asked for.
typedef struct _JOB_INFO_2W {
    DWORD JobId;
    LPWSTR pPrinterName;
    LPWSTR pMachineName;
    LPWSTR pUserName;
    LPWSTR pDocument;
    LPWSTR pNotifyName;
    LPWSTR pDatatype;
    LPWSTR pPrintProcessor;
    LPWSTR pParameters;
    LPWSTR pDriverName;
    LPDEVMODEW pDevMode;
    LPWSTR pStatus;
    PVOID pSecurityDescriptor;  // always NULL here
    DWORD Status;
    DWORD Priority;
    DWORD Position;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD TotalPages;
    DWORD Size;
    SYSTEMTIME Submitted;  // UTC
    DWORD Time;
    DWORD PagesPrinted;
} JOB_INFO_2W, *PJOB_INFO_2W, *LPJOB_INFO_2W;

typedef JOB_INFO_1W JOB_INFO_1;
typedef PJOB_INFO_1W PJOB_INFO_1;
typedef JOB_INFO_2W JOB_INFO_2;
typedef PJOB_INFO_2W PJOB_INFO_2;

// JobId and its padding take 8 bytes and six pointers bring Status to 56. Five DWORDs then put
// Submitted at 76, which needs no padding because SYSTEMTIME is made of 16-bit words; its 16 bytes
// end at 92, rounded up to 96.
static_assert(sizeof(JOB_INFO_1W) == 96 && offsetof(JOB_INFO_1W, Status) == 56 &&
                  offsetof(JOB_INFO_1W, Submitted) == 76,
              "JOB_INFO_1W layout");
// Twelve pointers after the padded JobId put Status at 8 + 12 * 8 = 104. Submitted takes 132 to
// 148, Time follows directly, and the record ends at 156, rounded up to 160.
static_assert(sizeof(JOB_INFO_2W) == 160 && offsetof(JOB_INFO_2W, pDevMode) == 80 &&
                  offsetof(JOB_INFO_2W, Status) == 104 && offsetof(JOB_INFO_2W, Size) == 128 &&
                  offsetof(JOB_INFO_2W, Submitted) == 132 && offsetof(JOB_INFO_2W, Time) == 148 &&
                  offsetof(JOB_INFO_2W, PagesPrinted) == 152,
              "JOB_INFO_2W layout");

// ---------------------------------------------------------------- ports

#define PORT_TYPE_WRITE 0x0001
// Bits for fPortType in the level 2 port record; a port that both writes and reads has 0x0003.
#define PORT_TYPE_READ 0x0002
#define PORT_TYPE_REDIRECTED 0x0004
#define PORT_TYPE_NET_ATTACHED 0x0008

typedef struct _PORT_INFO_1W {
    LPWSTR pName;
} PORT_INFO_1W, *PPORT_INFO_1W, *LPPORT_INFO_1W;

typedef struct _PORT_INFO_2W {
    LPWSTR pPortName;
    LPWSTR pMonitorName;
    LPWSTR pDescription;
    DWORD fPortType;
    DWORD Reserved;
} PORT_INFO_2W, *PPORT_INFO_2W, *LPPORT_INFO_2W;

typedef PORT_INFO_1W PORT_INFO_1;
typedef PPORT_INFO_1W PPORT_INFO_1;
typedef PORT_INFO_2W PORT_INFO_2;
typedef PPORT_INFO_2W PPORT_INFO_2;

// Three pointers and two DWORDs: 32 bytes on x64.
static_assert(sizeof(PORT_INFO_2W) == 32 && offsetof(PORT_INFO_2W, fPortType) == 24, "PORT_INFO_2W layout");

// ---------------------------------------------------------------- functions
// Variable-size answers follow the two-call pattern: with too small a buffer
// the call fails with ERROR_INSUFFICIENT_BUFFER and *pcbNeeded tells the size;
// strings (and a devmode) are packed into the caller's buffer after the records.

WINBASEAPI BOOL WINAPI OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault);
// Ends the life of a handle from OpenPrinterW or AddPrinterW. These are spooler handles, so
// CloseHandle is not the call for them.
WINBASEAPI BOOL WINAPI ClosePrinter(HANDLE hPrinter);
WINBASEAPI HANDLE WINAPI AddPrinterW(LPWSTR pName, DWORD Level, LPBYTE pPrinter);
WINBASEAPI BOOL WINAPI DeletePrinter(HANDLE hPrinter);
WINBASEAPI BOOL WINAPI GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded);
WINBASEAPI BOOL WINAPI SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command);
// pcbNeeded covers the records and the strings packed behind them, so a buffer of count *
// sizeof(record) is too small. The list can grow between the size query and the second call, so a
// caller should be ready to repeat the pair.
WINBASEAPI BOOL WINAPI EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                                     LPDWORD pcbNeeded, LPDWORD pcReturned);
// The length here is in characters, not bytes as in the calls around it, and it is both read and
// written, so set it again before each call.
WINBASEAPI BOOL WINAPI GetDefaultPrinterW(LPWSTR pszBuffer, LPDWORD pcchBuffer);
WINBASEAPI BOOL WINAPI SetDefaultPrinterW(LPCWSTR pszPrinter);

WINBASEAPI BOOL WINAPI AddPrinterDriverW(LPWSTR pName, DWORD Level, LPBYTE pDriverInfo);
WINBASEAPI BOOL WINAPI GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                                         DWORD cbBuf, LPDWORD pcbNeeded);
WINBASEAPI BOOL WINAPI GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level,
                                                  LPBYTE pDriverDirectory, DWORD cbBuf, LPDWORD pcbNeeded);

// Printer data: these return a Win32 error code (ERROR_SUCCESS, ERROR_FILE_NOT_FOUND
// for a missing value or key, ERROR_MORE_DATA when the buffer is short, with
// *pcbNeeded set), not a BOOL.
WINBASEAPI DWORD WINAPI GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                                        LPDWORD pcbNeeded);
// ERROR_SUCCESS is 0, so a plain truth test on these calls works the opposite way from the BOOL
// functions: a nonzero result is the failure.
WINBASEAPI DWORD WINAPI SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData);
WINBASEAPI DWORD WINAPI DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName);
WINBASEAPI DWORD WINAPI GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType,
                                          LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded);
WINBASEAPI DWORD WINAPI SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type,
                                          LPBYTE pData, DWORD cbData);
WINBASEAPI DWORD WINAPI DeletePrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName);
// Returns all values of one key in a single answer: pcbEnumValues is a size in bytes and
// pnEnumValues the number of PRINTER_ENUM_VALUESW records.
WINBASEAPI DWORD WINAPI EnumPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPBYTE pEnumValues, DWORD cbEnumValues,
                                           LPDWORD pcbEnumValues, LPDWORD pnEnumValues);

// Forms belong to the print server: every printer handle sees the same list.
WINBASEAPI BOOL WINAPI EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded,
                                  LPDWORD pcReturned);
WINBASEAPI BOOL WINAPI GetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm, DWORD cbBuf,
                                LPDWORD pcbNeeded);
WINBASEAPI BOOL WINAPI AddFormW(HANDLE hPrinter, DWORD Level, LPBYTE pForm);
// Since the list is shared, removing or changing a form through one printer's handle affects what
// the other printers show.
WINBASEAPI BOOL WINAPI DeleteFormW(HANDLE hPrinter, LPWSTR pFormName);
WINBASEAPI BOOL WINAPI SetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm);

// The document settings a printer's interface module shows or gives: the
// spooler loads the module and calls its sheet entry points (through the
// Common Property Sheet UI when DM_IN_PROMPT asks for a sheet).
#define DM_UPDATE 1
#define DM_COPY 2
#define DM_PROMPT 4
#define DM_MODIFY 8
// The DM_IN and DM_OUT names are second names for the four bits above, seen from the caller's
// side. Taking settings in, showing the sheet and writing the result is DM_IN_BUFFER |
// DM_IN_PROMPT | DM_OUT_BUFFER = 8 | 4 | 2 = 14.
#define DM_IN_BUFFER DM_MODIFY
#define DM_IN_PROMPT DM_PROMPT
#define DM_OUT_BUFFER DM_COPY
#define DM_OUT_DEFAULT DM_UPDATE
// A devmode can carry private driver data after its public part, so sizeof(DEVMODEW) may be too
// small for pDevModeOutput. Ask for the size first with fMode 0. The answer is a LONG that is
// negative on failure, so do not test it as a BOOL.
WINBASEAPI LONG WINAPI DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pDevModeOutput,
                                           PDEVMODEW pDevModeInput, DWORD fMode);
WINBASEAPI LONG WINAPI AdvancedDocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName,
                                                   PDEVMODEW pDevModeOutput, PDEVMODEW pDevModeInput);
WINBASEAPI BOOL WINAPI PrinterProperties(HWND hWnd, HANDLE hPrinter);

// Answered through the printer's interface module (DrvDeviceCapabilities).
WINBASEAPI int WINAPI DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR pPort, WORD fwCapability, LPWSTR pOutput,
                                          const DEVMODEW* pDevMode);

// A printer DC's document events, handed to the printer's interface module
// (DrvDocumentEvent); codes and records in winddiui.h.
WINBASEAPI int WINAPI DocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                    PVOID pvOut);

// The calls for a job nest: StartDocPrinterW, then StartPagePrinter, WritePrinter and
// EndPagePrinter for each page, then EndDocPrinter, all on the same handle. The job id returned
// here is what GetJobW takes.
WINBASEAPI DWORD WINAPI StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo);  // the job id, 0 on failure
WINBASEAPI BOOL WINAPI StartPagePrinter(HANDLE hPrinter);
WINBASEAPI BOOL WINAPI EndPagePrinter(HANDLE hPrinter);
WINBASEAPI BOOL WINAPI EndDocPrinter(HANDLE hPrinter);
WINBASEAPI BOOL WINAPI AbortPrinter(HANDLE hPrinter);
WINBASEAPI BOOL WINAPI WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten);
WINBASEAPI BOOL WINAPI GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded);

WINBASEAPI BOOL WINAPI EnumPortsW(LPWSTR pName, DWORD Level, LPBYTE pPort, DWORD cbBuf, LPDWORD pcbNeeded,
                                  LPDWORD pcReturned);
// On a handle opened as ",XcvPort <port>". TRUE when the call reached the port
// monitor; the monitor's own answer is in *pdwStatus.
WINBASEAPI BOOL WINAPI XcvDataW(HANDLE hXcv, PCWSTR pszDataName, PBYTE pInputData, DWORD cbInputData, PBYTE pOutputData,
                                DWORD cbOutputData, PDWORD pcbOutputNeeded, PDWORD pdwStatus);

// These macros replace the bare word wherever it appears after this header, including a program's
// own members called GetJob or AddForm. Such a member must be declared and defined with the header
// seen in both places or in neither, or the names will not match at link time.
#define OpenPrinter OpenPrinterW
#define AddPrinter AddPrinterW
#define GetPrinter GetPrinterW
#define SetPrinter SetPrinterW
#define EnumPrinters EnumPrintersW
#define GetDefaultPrinter GetDefaultPrinterW
#define SetDefaultPrinter SetDefaultPrinterW
#define AddPrinterDriver AddPrinterDriverW
#define GetPrinterDriver GetPrinterDriverW
#define GetPrinterDriverDirectory GetPrinterDriverDirectoryW
#define GetPrinterData GetPrinterDataW
#define SetPrinterData SetPrinterDataW
#define DeletePrinterData DeletePrinterDataW
#define GetPrinterDataEx GetPrinterDataExW
#define SetPrinterDataEx SetPrinterDataExW
#define DeletePrinterDataEx DeletePrinterDataExW
#define EnumPrinterDataEx EnumPrinterDataExW
#define EnumForms EnumFormsW
#define GetForm GetFormW
#define AddForm AddFormW
#define DeleteForm DeleteFormW
#define DeviceCapabilities DeviceCapabilitiesW
#define SetForm SetFormW
#define StartDocPrinter StartDocPrinterW
#define GetJob GetJobW
#define EnumPorts EnumPortsW
#define XcvData XcvDataW
