// The model's papers as spooler forms: registered once per printer (the
// printer-data value DAT_AddForms remembers it) and removed again before an
// upgrade registers them anew. quill install and the printer-interface
// module's printer-data store both call these.
#pragma once

#include <windows.h>

#include "model_data.h"

// Adds every paper of the model's portrait table as a printer form (name, size
// and imageable area in micrometres) unless DAT_AddForms says they were
// added; then DAT_AddForms = 3. A paper whose name the spooler already knows
// (a built-in form such as "A4") keeps the spooler's form. The handle needs
// administer rights. FALSE when the model is missing or the value cannot be
// written.
BOOL RegisterModelForms(HANDLE hPrinter, const MODELDATA* pModel);

// Deletes the spooler forms named after the model's portrait papers (not
// the spooler's built-in ones), only when DAT_AddForms says they were added;
// when any was deleted, DAT_AddForms = 0.
void RemoveModelForms(HANDLE hPrinter, const MODELDATA* pModel);
