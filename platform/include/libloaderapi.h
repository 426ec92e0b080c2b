// Declarations of the modules service: loading modules by Windows name or
// path, their exports, their file names and their resources
// (platform/module). Written from the public Windows API reference.
//
// Differences from Windows, on purpose:
// - A module is a shared object built here: "C:\dir\name.dll" loads
//   <root>/drive_c/dir/name.so; a bare name is looked for as name.so in
//   C:\Windows\System32, then in each folder of QUILL_MODULE_PATH. Its entry
//   point is its exported DllMain (or DllEntryPoint), if it has one.
// - compstui.dll, Kernel32.dll, spoolss.dll and hhctrl.ocx are the platform's
//   own system modules, registered in-process (quillctl/module.h).
// - No DLL_THREAD_ATTACH/DETACH calls are made, and modules still loaded when
//   the process exits are not detached.
// - Ordinals are not exported: GetProcAddress by ordinal answers NULL.
#pragma once

#include "windef.h"
#include "winerror.h"

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

// LoadLibraryExW flags. The data-file and no-reference forms load without
// calling the entry point; the search-path flags are accepted and ignored.
#define DONT_RESOLVE_DLL_REFERENCES 0x00000001
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008
#define LOAD_IGNORE_CODE_AUTHZ_LEVEL 0x00000010
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020
#define LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE 0x00000040
#define LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR 0x00000100
#define LOAD_LIBRARY_SEARCH_APPLICATION_DIR 0x00000200
#define LOAD_LIBRARY_SEARCH_USER_DIRS 0x00000400
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#define LOAD_LIBRARY_SEARCH_DEFAULT_DIRS 0x00001000

// GetModuleHandleExW flags.
#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004

typedef BOOL(WINAPI* PDLL_ENTRY_POINT)(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved);

// Loading. Failures answer NULL with the last error: ERROR_MOD_NOT_FOUND (no
// such module), ERROR_BAD_EXE_FORMAT (a file that is not a module),
// ERROR_DLL_INIT_FAILED (its entry point refused the attach), or the path
// errors of the Windows path rules (ERROR_BAD_PATHNAME...).
WINBASEAPI HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName);
WINBASEAPI HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName);
WINBASEAPI HMODULE WINAPI LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
WINBASEAPI HMODULE WINAPI LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
// Lowers the module's count; the last free calls DLL_PROCESS_DETACH and
// unloads it. System modules stay loaded.
WINBASEAPI BOOL WINAPI FreeLibrary(HMODULE hLibModule);
// NULL with ERROR_PROC_NOT_FOUND for a name the module does not export.
WINBASEAPI FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
// The Windows path the module was loaded under (NULL: the process's
// executable). Cut to nSize-1 characters and terminated when the buffer is
// short, answering nSize with ERROR_INSUFFICIENT_BUFFER.
WINBASEAPI DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);
WINBASEAPI DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);
// A loaded module by base name ("qv7TK4d", "qv7TK4d.dll") or by full path,
// without regard to case; NULL: the executable. The count is not raised.
WINBASEAPI HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName);
WINBASEAPI HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);
WINBASEAPI BOOL WINAPI GetModuleHandleExW(DWORD dwFlags, LPCWSTR lpModuleName, HMODULE* phModule);
WINBASEAPI BOOL WINAPI DisableThreadLibraryCalls(HMODULE hLibModule);

// Resources. Types and names are integer ids (MAKEINTRESOURCEW) or strings,
// compared without regard to case ("#123" stands for the id 123). An HRSRC
// and the HGLOBAL of LoadResource stay valid while the module is loaded;
// resource data is read-only.
WINBASEAPI HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
WINBASEAPI HRSRC WINAPI FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage);
WINBASEAPI HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType);
WINBASEAPI HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo);
WINBASEAPI LPVOID WINAPI LockResource(HGLOBAL hResData);
WINBASEAPI DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo);
WINBASEAPI BOOL WINAPI FreeResource(HGLOBAL hResData);
