// The spooler's form list filtered to the papers the printers can take. Forms
// outside the paper window are blanked in place, never removed, so that a
// form's position stays valid as a dmPaperSize value.
#pragma once

#include <windows.h>

struct _MODELDATA;
typedef struct _MODELDATA MODELDATA;

// The long paper: the one form taken outside the paper window.
#define LONG_PAPER_NAME u"長尺紙"
#define LONG_PAPER_WIDTH 297000
#define LONG_PAPER_LENGTH 900000

// Paper window in micrometres.
#define FORM_MIN_WIDTH 70000
#define FORM_MAX_WIDTH 594000
#define FORM_MIN_LENGTH 98000
#define FORM_MIN_LENGTH_V4 75000  // models of *Version 4 and later, EnumUsableForms only
#define FORM_MAX_LENGTH 840000

// EnumFormsW level 1 into a zeroed buffer (GlobalFree) with every form outside
// the paper window blanked; the minimum length follows the model's *Version
// (none: the older window). *pcForms receives the entry count. None on failure.
PFORM_INFO_1W EnumUsableForms(HANDLE hPrinter, LPDWORD pcForms, const MODELDATA* pModel);
// The same with the fixed minimum length of 98000 micrometres.
PFORM_INFO_1W EnumValidForms(HANDLE hPrinter, LPDWORD pcForms);

// TRUE when the form is inside the window with the given minimum length, or
// is the long paper.
BOOL IsUsableForm(const FORM_INFO_1W* pForm, LONG lMinLength);
// TRUE when the entry was blanked (empty name, size 0). Blanked entries never
// match a form name, not even an empty one.
BOOL IsBlankedForm(const FORM_INFO_1W* pForm);
// Position of the first form that is not blanked and whose name equals
// pszName; (DWORD)-1 when none.
DWORD FindFormByName(const FORM_INFO_1W* pForms, DWORD cForms, LPCWSTR pszName);
