// The modules service's side doors, not Windows API: the resource directory
// that the resource compiler (tools/rc, qrc) writes into every module, the
// table of the platform's own system modules, and what tests may steer.
// Test settings (withheld exports, the executable's name) return to their
// defaults when the system root changes.
#pragma once

#include <cstddef>
#include <initializer_list>

#include <windef.h>

#ifndef QUILL_CTL_API
#define QUILL_CTL_API extern "C" __attribute__((visibility("default")))
#endif

// ---------------------------------------------------------------- resource directory
// A module's resources are one exported constant, `QuillResourceDirectory`,
// that qrc generates from a .rc script. Each entry is one resource of
// Windows: its type and name (an integer id, or an upper-case string when
// the id is 0), its language, and its bytes in the binary layout Windows
// gives that type (string blocks of 16 counted strings, DLGTEMPLATEEX
// dialogs, menu templates, VS_VERSIONINFO, BITMAPINFOHEADER bitmaps, icon
// images with their GRPICONDIR group). Data is 4-byte aligned and read-only.
#define QUILL_RESOURCE_MAGIC 0x44535251u  // "QRSD"
#define QUILL_RESOURCE_VERSION 1u

typedef struct QUILL_RESOURCE {
    WORD typeId;    // RT_ number or custom number; 0: typeName
    WORD nameId;    // 0: nameName
    WORD language;  // LANGID
    WORD reserved;
    const WCHAR* typeName;  // upper case, or NULL
    const WCHAR* nameName;  // upper case, or NULL
    const BYTE* data;
    DWORD size;
    // RT_STRING blocks: bit i set when string i of the block was defined in
    // the script (an empty string too). 0 elsewhere.
    DWORD flags;
} QUILL_RESOURCE;

typedef struct QUILL_RESOURCE_DIRECTORY {
    DWORD magic;    // QUILL_RESOURCE_MAGIC
    DWORD version;  // QUILL_RESOURCE_VERSION
    DWORD count;
    const QUILL_RESOURCE* entries;
} QUILL_RESOURCE_DIRECTORY;

// ---------------------------------------------------------------- system modules
// compstui.dll, Kernel32.dll, spoolss.dll and hhctrl.ocx exist from the
// start with no exports; each service adds the functions it serves under
// those names. LoadLibraryW of a system module's name (with or without its
// extension, any case, bare or under C:\Windows\System32) answers its handle
// without a file; GetProcAddress answers the registered functions.
typedef struct QUILL_EXPORT_ENTRY {
    const char* name;
    FARPROC proc;
} QUILL_EXPORT_ENTRY;

// Adds (or replaces) exports of a system module, creating the module when
// its name is new. Safe to call from static initialisers.
QUILL_CTL_API BOOL QuillRegisterSystemModule(LPCWSTR name, const QUILL_EXPORT_ENTRY* exports, size_t count);
inline BOOL QuillRegisterSystemModule(LPCWSTR name, std::initializer_list<QUILL_EXPORT_ENTRY> exports) {
    return QuillRegisterSystemModule(name, exports.begin(), exports.size());
}
// Gives a system module resources (FindResourceW and LoadStringW on it).
QUILL_CTL_API void QuillSetSystemModuleResources(LPCWSTR name, const QUILL_RESOURCE_DIRECTORY* directory);

// ---------------------------------------------------------------- test control
// GetProcAddress(module, exportName) answers NULL with ERROR_PROC_NOT_FOUND
// until QuillRestoreExports or the next root change. For system modules.
QUILL_CTL_API void QuillWithholdExport(LPCWSTR module, const char* exportName);
QUILL_CTL_API void QuillRestoreExports(void);

// The Windows path GetModuleFileNameW(NULL) answers (the executable), e.g.
// "C:\Program Files\Office\WINWORD.EXE"; NULL restores the default
// (C:\Windows\System32\<program>.exe).
QUILL_CTL_API void QuillSetProcessImageName(LPCWSTR windowsPath);

// The load count of a module (0 when the handle is not a loaded module).
QUILL_CTL_API DWORD QuillModuleLoadCount(HMODULE module);
