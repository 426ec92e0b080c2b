// The settled devmode of a spooler query: the three-layer build with the
// caller's devmode, the printer's device settings, the device information,
// the form overlay and the constraint resolver, as the property sheets build it.
#pragma once

#include <windows.h>

#include "device_info.h"
#include "devmode.h"

struct _MODELDATA;
typedef struct _MODELDATA MODELDATA;

// Fills the caller's 4572-byte record and device information (zeroed first).
void BuildQueryDevmode(DRVDEVMODE* pdm, DEVICEINFO* pInfo, const DEVMODEW* pdmCaller, HANDLE hPrinter,
                       const MODELDATA* pModel);
