// DEVICEINFO: the printer as it is set up (trays, options, memory, tray
// numbering). The settings library reads three of its fields: the constraint
// resolver the flags and option words, the overlay step the tray-numbering word.
// The interface core's device-information code completes the record.
#pragma once

#include <windows.h>

// Flags word. The device-information code owns their meaning; no operation of
// the driver sets them, so they stay 0 unless a caller fills them.
#define DEVINFO_DEVICEDATA 0x4      // the record was filled from the device
#define DEVINFO_TRAYSUNUSABLE 0x8   // the device's tray data are not usable
#define DEVINFO_ENDQUERY 0x10       // end the device-query dialog at once

// Tray-numbering word.
#define TRAYNUM_SHIFTED 0x8  // tray "1" is the MP slot's tray; trays 2-4 are numbered one lower

typedef struct _DEVICEINFO {
    DWORD dwFlags;          // DEVINFO_
    DWORD dwDeviceOption;   // must be 1 for the resolver to keep feature bit 0x20
    WORD wTrayNumbering;    // TRAYNUM_
    WORD wReserved;
} DEVICEINFO, *PDEVICEINFO;
