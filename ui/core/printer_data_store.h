// The printer's device settings in printer data: the option switches,
// memory, installed-option slots and tray groups read into a DRVDEVMODE and
// written back value by value (only what differs), and the fixed values the
// driver keeps there for itself and the rendering module (interface versions,
// page description language, halftone blocks, favorites, default tables).
#pragma once

#include <windows.h>

#include "device_info.h"
#include "devmode.h"
#include "job_accounting_store.h"

struct _MODELDATA;
typedef struct _MODELDATA MODELDATA;

// Printer-data name of a slot's value: "DEV_" and the slot's name.
LPCWSTR GetDeviceSlotValueName(DWORD iSlot);

// Printer data into the devmode. With a sheet's job-accounting snapshot the
// snapshot is loaded and the devmode takes its chosen set; without one the
// job-accounting values are read straight into the devmode. A value that is
// missing or cannot be read leaves its field as it was.
void LoadDeviceSettings(DRVDEVMODE* pdm, HANDLE hPrinter, ACCOUNTSNAPSHOT* pSnapshot);

// The devmode's device settings and the fixed values into printer data.
// pInfo is the sheet's device information (none outside a sheet); with it the
// tray numbering is written as DEV_MPCOMPATIBLE. A write the handle has no
// right to make fails silently.
void SaveDeviceSettings(const DRVDEVMODE* pdm, HANDLE hPrinter, const MODELDATA* pModel, const DEVICEINFO* pInfo);

// The 132-byte halftone block of a *Resolution row (33 little-endian DWORDs);
// FALSE when the row names no known halftone pattern size.
#define HALFTONE_BLOCK_BYTES 132
BOOL BuildHalftoneBlock(const MODELDATA* pModel, DWORD iRow, BOOL bXpOrLater, BYTE* pbBlock);

// A default table of the module's resources (RCDATA 1000 TrueType
// substitution, 1001 output paper) in its printer-data form: the UTF-16 pairs
// without trailing zero bytes, padded to an even length, and one zero
// character. A block to GlobalFree, or none.
#define RCDATA_TTSUBST_DEFAULTS 1000
#define RCDATA_OUTPAPER_DEFAULTS 1001
LPBYTE LoadDefaultTable(HMODULE hModule, WORD wId, DWORD* pcb);
