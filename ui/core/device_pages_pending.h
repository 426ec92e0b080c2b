// Operations of interface-core pieces the device pages call that are being
// built alongside them, declared as those pieces name them. Until a piece is
// in, device_pages_pending.cpp holds a weak stand-in that answers as a sheet
// without it would; the piece's own definition replaces it at link time, and
// its entries then go from both files.
#pragma once

#include <windows.h>

#include "device_info.h"
#include "devmode.h"
#include "model_data.h"
#include "sheet_state.h"

// The pages' option-consistency pass: the rules with the page's controls and
// the context's summary items, then the sheet's own limits by its flags.
void ResolveOptionConflicts(DRVDEVMODE* pdm, PAGECONTEXT* pCtx, const DEVICEINFO* pInfo, HANDLE hPrinter,
                            const MODELDATA* pModel, HWND hDlg, HMODULE hLang, DWORD dwSheetFlags);

// The device-query dialog (template 2700); its parameter is the page context.
INT_PTR CALLBACK DeviceQueryDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
