// DEVICEINFO: the printer as it is set up (trays with paper and fill level,
// installed options, memory, tray groups, tray numbering). The interface core
// fills it from the devmode's option slots or from the printer over SNMP and
// lays it into devmodes; the settings library reads three of its fields (the
// constraint resolver the flags and the option word, the overlay step the
// tray-numbering word).
#pragma once

#include <windows.h>

#include <cstddef>

// Flags word. Read by the interface core and the constraint resolver alike,
// with one meaning each; no operation of the driver sets them, so they stay 0
// unless a caller fills them.
#define DEVINFO_DEVICEDATA 0x4     // the record was filled from the device
#define DEVINFO_TRAYSUNUSABLE 0x8  // the device's tray data are not usable
#define DEVINFO_ENDQUERY 0x10      // end the device-query dialog at once

// Status word: the closing message of the device-query dialog.
#define DEVSTATUS_MESSAGE817 0x100
#define DEVSTATUS_MESSAGE818 0x200

// Tray-numbering word.
#define TRAYNUM_SHIFTED 0x8  // tray "1" is the MP slot's tray; trays 2-4 are numbered one lower

// Device-data bit word.
#define DEVDATA_UNAPPLIED 0x1  // read by the device query, not yet laid into the devmode

// Query flag word.
#define DEVQUERY_ENDATONCE 0x1  // end the device-query dialog at once

#define DEVINFO_TRAY_MAX 8
#define DEVINFO_OPTION_MAX 10
#define DEVINFO_SECONDLIST_MAX 3  // two entries and their (-1, -1) end

// Tray numbers.
#define TRAYNO_MSF 1001
#define TRAYNO_BYPASS 2001  // the manual feed
#define TRAYNO_ENV 3001
#define TRAYNO_MP 4001

// Tray kinds as the device query sets them (from the devmode: the slot's value word).
#define TRAYKIND_FIRST 1     // the first tray
#define TRAYKIND_STANDARD 2  // a standard tray
#define TRAYKIND_LARGE 3     // a tray of 550 sheets
#define TRAYKIND_BYPASS 2001

// Paper words and levels.
#define TRAYPAPER_UNKNOWN 0x100
#define TRAYPAPER_FROMDEVMODE 0xFFFF
#define TRAYLEVEL_EMPTY 0
#define TRAYLEVEL_UNKNOWN 253
#define TRAYLEVEL_PRESENT 254
#define TRAYLEVEL_FROMDEVMODE 255

typedef struct _TRAYINFO {
    WORD wNumber;    // 1-5 feeders, 1001 MSF, 2001 bypass, 3001 ENV, 4001 MP
    WORD wKind;      // TRAYKIND_, or the slot's value word
    WORD wPaper;     // DMPAPER code from the device (0x100 unknown), 0xFFFF from the devmode
    BYTE bLevel;     // TRAYLEVEL_, or 25/50/75/100
    BYTE bReserved;  // 15 from the devmode
    DWORD dwGroup;   // tray group 1 or 2; (DWORD)-1 from the devmode
} TRAYINFO, *PTRAYINFO;

// An installed option: its number, its device value and a word that is -1
// when the entry was built from the devmode. The second list has the same form.
typedef struct _DEVOPTION {
    WORD wOption;
    WORD wValue;
    DWORD dwExtra;
} DEVOPTION, *PDEVOPTION;

typedef struct _DEVICEINFO {
    DWORD dwReserved0;
    DWORD dwStatus;        // DEVSTATUS_
    DWORD dwDeviceOption;  // the resolver keeps feature bit 0x20 only with device data and this word 1
    DWORD dwFlags;         // DEVINFO_
    DWORD cTrays;
    TRAYINFO aTrays[DEVINFO_TRAY_MAX];
    DWORD cOptions;
    DEVOPTION aOptions[DEVINFO_OPTION_MAX];
    DWORD cSecondList;
    DEVOPTION aSecondList[DEVINFO_SECONDLIST_MAX];  // (1, 1), (2, 2) with LCS, then (-1, -1)
    DWORD dwLayoutWord;                             // the devmode's word at offset 2168
    DWORD dwMemoryKB;
    DWORD dwReserved1;
    DWORD dwQueryFlags;   // DEVQUERY_
    WORD wTrayNumbering;  // TRAYNUM_
    WORD wReserved;
    DWORD dwDeviceData;  // DEVDATA_
    BYTE bGroupA;
    BYTE bGroupB;
    BYTE abReserved[2];
    ULONGLONG qwQueryMarker;  // cleared by ResetDeviceInfo and StartDeviceQuery
} DEVICEINFO, *PDEVICEINFO;

static_assert(sizeof(TRAYINFO) == 12 && offsetof(TRAYINFO, bLevel) == 6 && offsetof(TRAYINFO, dwGroup) == 8,
              "TRAYINFO layout");
static_assert(sizeof(DEVOPTION) == 8, "DEVOPTION layout");
static_assert(offsetof(DEVICEINFO, dwFlags) == 12 && offsetof(DEVICEINFO, aTrays) == 20 &&
                  offsetof(DEVICEINFO, cOptions) == 116 && offsetof(DEVICEINFO, aOptions) == 120 &&
                  offsetof(DEVICEINFO, cSecondList) == 200 && offsetof(DEVICEINFO, dwLayoutWord) == 228 &&
                  offsetof(DEVICEINFO, wTrayNumbering) == 244 && offsetof(DEVICEINFO, bGroupA) == 252 &&
                  offsetof(DEVICEINFO, qwQueryMarker) == 256 && sizeof(DEVICEINFO) == 264,
              "DEVICEINFO layout");
