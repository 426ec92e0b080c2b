// The model's papers as spooler forms: the *FormPort rows added with AddFormW
// once per printer (marked by the printer-data DWORD DAT_AddForms), and taken
// away again before a driver upgrade adds them anew.
#pragma once

#include <windows.h>

struct _MODELDATA;
typedef struct _MODELDATA MODELDATA;

#define DAT_ADDFORMS_DONE 3  // DAT_AddForms after the model's papers were added

// Adds every *FormPort row as a FORM_PRINTER form (size and imageable area in
// micrometres) unless DAT_AddForms already reads above 0; then DAT_AddForms = 3.
// Forms the spooler refuses (a name it has already, a handle without the
// right to add forms) are skipped. FALSE when nothing could be marked.
BOOL RegisterModelForms(HANDLE hPrinter, const MODELDATA* pModel);

// When DAT_AddForms reads above 0: deletes each spooler form named like a
// *FormPort row that is not one of the spooler's built-in forms; when any was
// deleted, DAT_AddForms = 0.
BOOL RemoveModelForms(HANDLE hPrinter, const MODELDATA* pModel);
