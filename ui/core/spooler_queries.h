// Pieces of the spooler queries that the module's own code and its tests use
// apart from the exported entry points.
#pragma once

#include <windows.h>

#include "device_info.h"
#include "devmode.h"

struct _MODELDATA;
typedef struct _MODELDATA MODELDATA;

// The answer of DrvDeviceCapabilities for a settled devmode and its device
// information; hLanguage is the loaded language module. (DWORD)-1 for a
// capability that is not answered or a paper query without a form list.
DWORD AnswerDeviceCapability(HANDLE hPrinter, WORD iDevCap, PVOID pvOutput, const DRVDEVMODE* pdm,
                             const DEVICEINFO* pInfo, const MODELDATA* pModel, HMODULE hLanguage);

// DevQueryPrintEx's comparison: the message id of the first field set in the
// job's dmFields whose value differs in the settled devmode, 0 when none.
UINT CompareQueryFields(const DEVMODEW* pdmJob, const DEVMODEW* pdmSettled);
