// The modules service's records: every loaded module (a shared object opened
// with dlopen, a system module of the platform, or the executable itself),
// the loader lock, and lookups by handle, name and path. Internal to
// platform/module: the loader, the resource functions and version
// information stand on it.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include <libloaderapi.h>
#include <quillctl/module.h>

struct MODULE {
    uint32_t magic = 0;
    std::u16string winPath;   // what GetModuleFileNameW answers
    std::u16string baseName;  // last component of winPath
    std::string posixPath;    // real path of the file ("" for system modules)
    void* dl = nullptr;       // dlopen handle (system modules: none)
    bool system = false;
    bool executable = false;
    const QUILL_RESOURCE_DIRECTORY* resources = nullptr;
    DWORD refs = 0;
    bool pinned = false;
    bool attached = false;  // entry point called with DLL_PROCESS_ATTACH
    bool threadCallsDisabled = false;
    PDLL_ENTRY_POINT entry = nullptr;
    // System modules: exports by name.
    std::map<std::string, FARPROC> exports;
};

// The loader lock: held while the table changes and while entry points run,
// recursive so an entry point may load and free modules, as on Windows.
std::recursive_mutex& ModLoaderLock();

// The module a handle stands for, or nullptr (NULL is the executable).
// Caller holds the loader lock.
MODULE* ModFromHandle(HMODULE h);
inline HMODULE ModHandle(MODULE* m) { return reinterpret_cast<HMODULE>(m); }

// The executable's record (created on first use).
MODULE* ModExecutable();

// A system module by name ("compstui", "COMPSTUI.DLL", "hhctrl.ocx"), or
// nullptr. Caller holds the loader lock.
MODULE* ModFindSystem(std::u16string_view name);

// A loaded (non-system) module whose base name equals name (".dll" added
// when name has no extension), or whose real path equals posixPath.
MODULE* ModFindByBaseName(std::u16string_view name);
MODULE* ModFindByPosixPath(const std::string& posixPath);
// A loaded module known under this Windows path (full form, any case): a
// module found on QUILL_MODULE_PATH has a Windows path with no file behind it.
MODULE* ModFindByWinPath(LPCWSTR path);

// A record for a module about to be loaded from posixPath: the record the
// same file had when it was last unloaded, emptied, or else a new one. So a
// handle, once freed, can only ever come to name the same file again (as a
// reloaded DLL on Windows), and the kept records stay one per file.
MODULE* ModNewRecord(const std::string& posixPath);

// Adds a record to the table / removes it (the record itself is kept for
// ModNewRecord, so its address never names another module).
void ModInsert(MODULE* m);
void ModErase(MODULE* m);

// A symbol that the shared object itself defines (not one of the libraries
// it links), or nullptr.
void* ModOwnSymbol(void* dl, const char* name);

// The Windows form of a module name: a name without extension gets ".dll",
// a trailing '.' is dropped. stem receives the name without its extension.
std::u16string ModWindowsName(std::u16string_view lastComponent, std::u16string* stem);

// Finds the file a Windows name or path stands for (name.so beside where
// name.dll would be; bare names in C:\Windows\System32, then in each folder
// of QUILL_MODULE_PATH). Answers the POSIX path and the Windows path the
// module is known under; false with the last error set.
bool ModLocateFile(LPCWSTR name, std::string* posixPath, std::u16string* winPath);

// The resource directory a shared object exports, checked, or nullptr.
const QUILL_RESOURCE_DIRECTORY* ModResourceDirectory(void* dl);

// Whether an export is withheld by the tests.
bool ModIsWithheld(const MODULE* m, const char* exportName);
