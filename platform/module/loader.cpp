// LoadLibraryW and its kin: Windows names and paths to shared objects opened
// with dlopen (RTLD_LOCAL, so each module keeps its own statics), reference
// counts, the entry point's process attach and detach, exports by name, and
// the module's Windows file name.
#include <dlfcn.h>

#include <cstring>

#include <windows.h>

#include "kernel/text.h"
#include "module/module_table.h"

namespace {

// Copies a Windows name into a caller's buffer with GetModuleFileNameW's
// rules: cut to nSize-1 and terminated when short.
DWORD CopyName(const std::u16string& name, LPWSTR buf, DWORD nSize) {
    if (!buf || nSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Equality counts as too long because the terminator needs a place: a name of 8 units with
    // nSize 8 is cut to 7 plus the NUL, and 8 is returned.
    if (name.size() >= nSize) {
        memcpy(buf, name.data(), (nSize - 1) * sizeof(WCHAR));
        buf[nSize - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nSize;
    }
    memcpy(buf, name.data(), name.size() * sizeof(WCHAR));
    buf[name.size()] = 0;
    // Set on success too, so a caller can tell a full copy from a cut one by the last error alone.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(name.size());
}

// With any of these flags the object is still opened and counted, but its entry point is not run.
// A later load without them finds attached still false and runs it then.
bool IsDataFileLoad(DWORD flags) {
    return flags & (DONT_RESOLVE_DLL_REFERENCES | LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE |
                    LOAD_LIBRARY_AS_IMAGE_RESOURCE);
}

// Runs the process attach of a module that has not had one. False when the
// entry point refused: it has then had its detach as well, as on Windows.
bool Attach(MODULE* m) {
    if (m->attached) return true;
    // Set before the call, so that an entry point that loads its own module again returns at the
    // check above instead of being entered a second time.
    m->attached = true;
    if (!m->entry) return true;
    if (m->entry(ModHandle(m), DLL_PROCESS_ATTACH, nullptr)) return true;
    m->entry(ModHandle(m), DLL_PROCESS_DETACH, nullptr);
    // Cleared so that a later load tries the attach again.
    m->attached = false;
    return false;
}

}  // namespace

// Looks for the module in widening steps: the platform's own modules, those loaded under this name
// or path, those loaded from the same file, and only then a fresh dlopen. Each successful call on
// a module that is not a system one adds a reference, to be given back with FreeLibrary.
WINBASEAPI HMODULE WINAPI LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags) {
    if (!lpLibFileName || !*lpLibFileName || hFile) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Held across the entry point calls. It has to be recursive because an entry point may call
    // back into the loader on the same thread.
    std::lock_guard<std::recursive_mutex> guard(ModLoaderLock());
    std::u16string name(lpLibFileName);

    // The platform's own modules, by name or under C:\Windows\System32.
    std::u16string base =
        name.substr(name.find_last_of(u"\\/") == std::u16string::npos ? 0 : name.find_last_of(u"\\/") + 1);
    // Bare means that no separator was found, so nothing was cut off. Only bare names are matched
    // by base name; a path must match as a path, so two files of the same name in different
    // directories stay distinct.
    bool bare = base.size() == name.size();
    bool inSystem32 = !bare && QuillCompareU16(std::u16string_view(name).substr(0, name.size() - base.size()),
                                               u"C:\\Windows\\System32\\", true) == 0;
    if (bare || inSystem32) {
        // System modules are returned without an attach or a reference, and FreeLibrary likewise
        // leaves them alone.
        if (MODULE* sys = ModFindSystem(base)) return ModHandle(sys);
    }
    // A name or path that names a module already loaded answers that module.
    if (MODULE* m = bare ? ModFindByBaseName(base) : ModFindByWinPath(lpLibFileName)) {
        // The attach comes before the count is raised, so a refusal leaves the references of
        // earlier holders as they were.
        if (!IsDataFileLoad(dwFlags) && !Attach(m)) {
            SetLastError(ERROR_DLL_INIT_FAILED);
            return nullptr;
        }
        ++m->refs;
        return ModHandle(m);
    }
    std::string posix;
    std::u16string winPath;
    if (!ModLocateFile(lpLibFileName, &posix, &winPath)) return nullptr;
    // Different Windows spellings can lead to one file. This second lookup, by the located path,
    // keeps one record and one count for it.
    if (MODULE* m = ModFindByPosixPath(posix)) {
        if (!IsDataFileLoad(dwFlags) && !Attach(m)) {
            SetLastError(ERROR_DLL_INIT_FAILED);
            return nullptr;
        }
        ++m->refs;
        return ModHandle(m);
    }
    // RTLD_NOW resolves every symbol here, so a missing one fails the load and not some later
    // call.
    void* dl = dlopen(posix.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dl) {
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    MODULE* m = ModNewRecord(posix);
    m->winPath = winPath;
    // Takes what follows the last backslash; with none, npos + 1 is 0 and the whole name is kept.
    m->baseName = winPath.substr(winPath.find_last_of(u'\\') + 1);
    m->posixPath = posix;
    m->dl = dl;
    m->refs = 1;
    m->resources = ModResourceDirectory(dl);
    // DllMain is preferred, and DllEntryPoint is tried only when it is absent. With neither, entry
    // stays null and Attach succeeds without a call.
    m->entry = reinterpret_cast<PDLL_ENTRY_POINT>(ModOwnSymbol(dl, "DllMain"));
    if (!m->entry) m->entry = reinterpret_cast<PDLL_ENTRY_POINT>(ModOwnSymbol(dl, "DllEntryPoint"));
    // In the table before the entry point runs: it may load itself again
    // (and so only raise the count) or ask for its own file name.
    ModInsert(m);
    if (!IsDataFileLoad(dwFlags) && !Attach(m)) {
        // The record leaves the table before the object is closed, so that no lookup can return a
        // module whose code is already unmapped.
        ModErase(m);
        dlclose(dl);
        SetLastError(ERROR_DLL_INIT_FAILED);
        return nullptr;
    }
    return ModHandle(m);
}

WINBASEAPI HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName) { return LoadLibraryExW(lpLibFileName, nullptr, 0); }

WINBASEAPI HMODULE WINAPI LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags) {
    // Checked before the conversion, because building a string_view from a null pointer is
    // undefined.
    if (!lpLibFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::u16string wide = QuillAnsiToU16(lpLibFileName);
    return LoadLibraryExW(wide.c_str(), hFile, dwFlags);
}

WINBASEAPI HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) { return LoadLibraryExA(lpLibFileName, nullptr, 0); }

WINBASEAPI BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
    std::lock_guard<std::recursive_mutex> guard(ModLoaderLock());
    MODULE* m = hLibModule ? ModFromHandle(hLibModule) : nullptr;
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // These stay loaded for good: the call reports success and leaves the count alone.
    if (m->system || m->executable || m->pinned) return TRUE;
    // Only the last reference goes on to detach and unload; with refs at 2 this call just brings
    // it to 1.
    if (m->refs > 1) {
        --m->refs;
        return TRUE;
    }
    // The detach runs while the module is still counted, so that what it
    // calls (FreeLibrary of other modules, its own file name) still works.
    if (m->attached && m->entry) m->entry(hLibModule, DLL_PROCESS_DETACH, nullptr);
    // Copied out first, so that m is not read after ModErase.
    void* dl = m->dl;
    ModErase(m);
    dlclose(dl);
    return TRUE;
}

WINBASEAPI FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
    std::lock_guard<std::recursive_mutex> guard(ModLoaderLock());
    MODULE* m = ModFromHandle(hModule);
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // An ordinal arrives as a small integer in the pointer and must be caught before anything
    // reads it as a string. Ordinals and withheld names get the same answer as unknown ones.
    if (!lpProcName || IS_INTRESOURCE(lpProcName) || ModIsWithheld(m, lpProcName)) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* sym = nullptr;
    // System modules are looked up in their own export table. The executable goes through dlsym
    // and loaded modules through ModOwnSymbol.
    if (m->system) {
        auto it = m->exports.find(lpProcName);
        if (it != m->exports.end()) sym = reinterpret_cast<void*>(it->second);
    } else if (m->executable) {
        sym = dlsym(m->dl, lpProcName);
    } else {
        sym = ModOwnSymbol(m->dl, lpProcName);
    }
    if (!sym) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(sym);
}

WINBASEAPI DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
    std::lock_guard<std::recursive_mutex> guard(ModLoaderLock());
    MODULE* m = ModFromHandle(hModule);
    if (!m) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    return CopyName(m->winPath, lpFilename, nSize);
}

WINBASEAPI DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
    std::u16string wide;
    {
        std::lock_guard<std::recursive_mutex> guard(ModLoaderLock());
        MODULE* m = ModFromHandle(hModule);
        if (!m) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return 0;
        }
        // The name is copied while the lock is held, so the conversion and the copy below do not
        // touch a record that another thread could free.
        wide = m->winPath;
    }
    std::string narrow = QuillU16ToAnsi(wide);
    if (!lpFilename || nSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // nSize counts bytes here, so the test uses the converted length, which may differ from the
    // number of UTF-16 units.
    if (narrow.size() >= nSize) {
        memcpy(lpFilename, narrow.data(), nSize - 1);
        lpFilename[nSize - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nSize;
    }
    memcpy(lpFilename, narrow.c_str(), narrow.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(narrow.size());
}

namespace {

// Finds a module without loading it or changing its count. The caller must hold the loader lock,
// and for as long as it uses the result. A null name means the executable.
MODULE* FindLoaded(LPCWSTR lpModuleName) {
    if (!lpModuleName) return ModExecutable();
    std::u16string name(lpModuleName);
    size_t slash = name.find_last_of(u"\\/");
    if (slash == std::u16string::npos) {
        // A bare name is tried as a system module, then as a loaded one, and last against the
        // executable's own name, ignoring case.
        if (MODULE* sys = ModFindSystem(name)) return sys;
        if (MODULE* m = ModFindByBaseName(name)) return m;
        MODULE* exe = ModExecutable();
        return QuillCompareU16(exe->baseName, ModWindowsName(name, nullptr), true) == 0 ? exe : nullptr;
    }
    // A full path: the module loaded under that Windows path, or the one
    // whose file it names.
    std::string posix;
    std::u16string winPath;
    // A path ending in a system module's name counts only if its directory is System32. Otherwise
    // the search goes on, since it may name a different file.
    if (MODULE* sys = ModFindSystem(name.substr(slash + 1))) {
        if (QuillCompareU16(std::u16string_view(name).substr(0, slash + 1), u"C:\\Windows\\System32\\", true) == 0)
            return sys;
    }
    if (MODULE* m = ModFindByWinPath(lpModuleName)) return m;
    // ModLocateFile is only a probe here, so the last error is put back and a lookup leaves no
    // trace of it.
    DWORD saved = GetLastError();
    bool located = ModLocateFile(lpModuleName, &posix, &winPath);
    SetLastError(saved);
    if (!located) return nullptr;
    return ModFindByPosixPath(posix);
}

}  // namespace

WINBASEAPI HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName) {
    std::lock_guard<std::recursive_mutex> guard(ModLoaderLock());
    MODULE* m = FindLoaded(lpModuleName);
    if (!m) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return ModHandle(m);
}

WINBASEAPI HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
    // Null is passed on as null, since it asks for the executable and there is no text to convert.
    if (!lpModuleName) return GetModuleHandleW(nullptr);
    std::u16string wide = QuillAnsiToU16(lpModuleName);
    return GetModuleHandleW(wide.c_str());
}

WINBASEAPI BOOL WINAPI GetModuleHandleExW(DWORD dwFlags, LPCWSTR lpModuleName, HMODULE* phModule) {
    if (!phModule) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *phModule = nullptr;
    std::lock_guard<std::recursive_mutex> guard(ModLoaderLock());
    MODULE* m = nullptr;
    // With this flag lpModuleName is not text but an address inside the wanted module, and must
    // not be read as a string.
    if (dwFlags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) {
        Dl_info info;
        if (dladdr(reinterpret_cast<const void*>(lpModuleName), &info) && info.dli_fname) {
            char real[4096];
            // Records are searched by file path, so links are resolved first. If realpath fails,
            // the name from dladdr is used as it stands.
            std::string path = realpath(info.dli_fname, real) ? real : info.dli_fname;
            m = ModFindByPosixPath(path);
        }
    } else {
        m = FindLoaded(lpModuleName);
    }
    if (!m) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    // Pinning takes precedence over the count flags and adds no reference, because FreeLibrary no
    // longer counts a pinned module down. Without either flag the caller gets a reference it must
    // release.
    if (dwFlags & GET_MODULE_HANDLE_EX_FLAG_PIN) {
        m->pinned = true;
    } else if (!(dwFlags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT) && !m->system && !m->executable) {
        ++m->refs;
    }
    *phModule = ModHandle(m);
    return TRUE;
}

WINBASEAPI BOOL WINAPI DisableThreadLibraryCalls(HMODULE hLibModule) {
    std::lock_guard<std::recursive_mutex> guard(ModLoaderLock());
    MODULE* m = hLibModule ? ModFromHandle(hLibModule) : nullptr;
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Only thread notifications are concerned: process attach and detach run whether or not this
    // is set.
    m->threadCallsDisabled = true;
    return TRUE;
}
