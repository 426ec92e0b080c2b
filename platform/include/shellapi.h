// ShellExecuteW, written from the public reference. No program or browser is
// started here: each call is recorded for tests (quillctl/shell.h) and
// answers as a successful start does, a value above 32.
#pragma once

#include "windef.h"

WINBASEAPI HINSTANCE WINAPI ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                                          LPCWSTR lpDirectory, INT nShowCmd);
#define ShellExecute ShellExecuteW
