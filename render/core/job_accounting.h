// The job-accounting settings of a new PDEV, from printer data or the user's key.
#pragma once

#include <windows.h>

#include "devmode.h"

// The job-accounting bits and credentials from printer data or the user's
// registry into the job's devmode.
void ReadJobAccountingSettings(DRVDEVMODE* pdm, HANDLE hPrinter);
