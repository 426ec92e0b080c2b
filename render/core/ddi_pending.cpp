// Entries of the DDI table, and operations the PDEV's construction calls,
// whose pieces are not in yet. Each answers as a driver without that feature
// would. They are weak definitions: the piece that brings the real function
// replaces it at link time, and removes it from this file.
#include <windows.h>
#include <winddi.h>

#include "command_mode.h"
#include "job_hooks.h"
#include "pdev.h"

#define PENDING __attribute__((weak))

// ---------------------------------------------------------------------------
// Operations the PDEV's construction calls
// ---------------------------------------------------------------------------

// No cover sheets: the source stays as it is.
PENDING void SwitchCoverSource(PDEV* pPdev) {}
