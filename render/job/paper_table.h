// Paper records of a job: a form's size from the paper-name table, the model's
// paper table or the spooler's forms, the paper printed on, and the paper codes'
// names.
#pragma once

#include <windows.h>

#include "pdev.h"

// Fills the record for a form name: from the paper-name table and the model
// paper table in use, else the spooler's forms, else A4 of the model table.
void LookupFormSize(PDEV* pPdev, PAPERRECORD* pRecord, LPCWSTR pszName);
// Fills the record of the paper printed on (prSheet).
void SelectOutputPaper(PDEV* pPdev, PAPERRECORD* pRecord);
// The driver's paper code of a name in the paper-name table; 0 when it is not
// there. The canonical name of that code (the first row with it) goes to
// pszCanonical (32 units) when given.
DWORD FindPaperCode(PDEV* pPdev, LPCWSTR pszName, LPWSTR pszCanonical);
// The canonical name of a paper code into pszName (32 units); FALSE when no
// row has the code.
BOOL GetPaperCodeName(PDEV* pPdev, DWORD dwCode, LPWSTR pszName);
