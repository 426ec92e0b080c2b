// The constraint resolver: settles a DRVDEVMODE so that every setting is one
// the model, the chosen paper and (with device information) the installed
// options allow. It runs at the end of every devmode build.
#pragma once

#include <windows.h>

#include "device_info.h"
#include "devmode.h"

// Settles the record in place. pInfo is the printer's device information in
// the printer-interface module, none in the rendering module. Without spooler
// forms or without the language-resource module the record is left unchanged.
void ResolveDevmodeConstraints(DRVDEVMODE* pdm, const DEVICEINFO* pInfo, HANDLE hPrinter, const MODELDATA* pModel);

// TRUE when the paper (the output paper when one is set, else the form) allows
// the layout features (covers, inserted sheets, paper detail).
BOOL IsLayoutPaper(const DRVDEVMODE* pdm, const MODELDATA* pModel);

// The zoom that puts the form's printable area onto the output paper's, in
// percent: the smaller of the two axes' ratios of 240-dpi extents. 100 when
// either paper has no printable extent.
WORD ComputeFormZoom(const DRVDEVMODE* pdm, const MODELDATA* pModel);
