// Names of the companion modules that sit beside the driver: the language
// resources, the job-client-id and the SNMP helper modules. Each name is built
// from the rendering module's path.
#pragma once

#include <windows.h>

#define DLLKIND_LANGUAGE 1     // "J" when the user-interface language is 1041, else "E"
#define DLLKIND_JOBCLIENTID 2  // "JI"
#define DLLKIND_SNMP_SI 3      // "SI"
#define DLLKIND_SNMP_SN 4      // "SN"

// Builds the companion module's path (MAX_PATH units) from the printer's
// rendering module path. FALSE when the driver information cannot be read,
// the kind is unknown or the name's tail is 9 characters or more.
BOOL BuildCompanionDllPath(HANDLE hPrinter, LPWSTR pszOut, DWORD dwKind);
// The same from a rendering module path, for callers that hold it already.
// pszOut holds cchOut units.
BOOL MakeCompanionDllPath(LPCWSTR pszDriverPath, LPWSTR pszOut, DWORD cchOut, DWORD dwKind);
