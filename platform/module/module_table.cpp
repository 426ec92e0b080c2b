// The table of loaded modules, the system modules of the platform, the
// search for a module's file, and the test controls of quillctl/module.h.
#include "module/module_table.h"

#include <dirent.h>
#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include <quillctl/root.h>
#include <windows.h>

#include "kernel/paths.h"
#include "kernel/text.h"

namespace {

// Keeps one record per module and answers lookups by handle, name and path, with the record's
// address serving as the module's handle. ModLocateFile turns a Windows name into a file path,
// ModNewRecord supplies a record for it, ModInsert makes it findable and ModErase retires it.
// System modules and the executable are created on first use and stay for the life of the process.
// All state sits in one Table without a lock of its own: internal functions expect the caller to
// hold ModLoaderLock, while the exported Quill functions take it themselves.
constexpr uint32_t kModuleMagic = 0x4D4F4455;  // 'MODU'

// The executable is in none of the lists, so ModFromHandle has to test it separately. Retired
// records are absent from loaded, which is what makes a freed handle stop resolving.
struct Table {
    std::vector<MODULE*> loaded;  // in load order
    std::vector<MODULE*> system;
    std::vector<MODULE*> retired;  // unloaded records, one per file, reused when the file loads again
    std::set<std::pair<std::u16string, std::string>> withheld;  // (upper-case module base, export)
    std::u16string imageName;                                   // "" = default
    MODULE* executable = nullptr;
};

Table& T() {
    static Table* table = new Table;  // never destroyed: modules may outlive static destructors
    return *table;
}

std::u16string Upper(std::u16string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (char16_t c : s) out.push_back(QuillUpcaseChar(c));
    return out;
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b) { return QuillCompareU16(a, b, true) == 0; }

// stat follows symbolic links, so a link to a regular file counts, while a directory of the same
// name does not.
bool FileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// dir/name, or the entry of dir whose name matches without regard to case.
bool FindInFolder(const std::string& dir, const std::u16string& name, std::string* found) {
    std::string exact = dir + "/" + QuillUtf16ToUtf8(name);
    // The exact spelling is tried first, which avoids a directory scan and gives it precedence
    // over entries that differ only in case.
    if (FileExists(exact)) {
        *found = exact;
        return true;
    }
    DIR* d = opendir(dir.c_str());
    if (!d) return false;
    bool ok = false;
    // A matching entry that is not a regular file does not end the scan. If several files differ
    // only in case, the first one readdir returns wins, and that order is unspecified.
    while (dirent* e = readdir(d)) {
        if (EqualNoCase(QuillUtf8ToUtf16(e->d_name), name)) {
            std::string candidate = dir + "/" + e->d_name;
            if (FileExists(candidate)) {
                *found = candidate;
                ok = true;
                break;
            }
        }
    }
    closedir(d);
    return ok;
}

// Resolves links so that one file reached by two routes yields one string, which
// ModFindByPosixPath depends on because it compares bytes. When the path cannot be resolved it is
// returned as given.
std::string RealPath(const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : path;
}

bool IsPathName(std::u16string_view name) {
    return name.find(u'\\') != std::u16string_view::npos || name.find(u'/') != std::u16string_view::npos ||
           name.find(u':') != std::u16string_view::npos;
}

MODULE* NewSystemModule(std::u16string_view name) {
    MODULE* m = new MODULE;
    m->magic = kModuleMagic;
    m->system = true;
    m->baseName = std::u16string(name);
    m->winPath = u"C:\\Windows\\System32\\" + m->baseName;
    // One reference and the pinned and attached marks are set from the start; dl and entry stay
    // null because no shared object stands behind the record.
    m->refs = 1;
    m->pinned = true;
    m->attached = true;
    T().system.push_back(m);
    return m;
}

void EnsureSystemModules() {
    // The static initialiser runs this body once. It calls NewSystemModule directly because
    // ModFindSystem would come back into this function while the initialiser is still running.
    static bool made = [] {
        for (const char16_t* name : {u"compstui.dll", u"Kernel32.dll", u"spoolss.dll", u"hhctrl.ocx"})
            NewSystemModule(name);
        QuillOnRootChange([] {
            std::lock_guard<std::recursive_mutex> guard(ModLoaderLock());
            T().withheld.clear();
            T().imageName.clear();
            // Only the path is emptied: the record, and so its handle, stays valid, and the next
            // ModExecutable call works the name out again.
            if (T().executable) T().executable->winPath.clear();
        });
        return true;
    }();
    (void)made;
}

std::u16string DefaultImageName() {
    char buf[PATH_MAX];
    // readlink writes no terminator, so the string is built from the returned length n.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    std::string exe = n > 0 ? std::string(buf, n) : std::string("program");
    std::u16string win;
    if (QuillPosixToWindowsPath(exe, &win)) return win;
    // Without a Windows equivalent the program is shown in System32: /opt/app/tool becomes
    // C:\Windows\System32\tool.exe. For the fallback "program" rfind gives npos, and npos + 1
    // wraps to 0, keeping the whole string.
    std::string base = exe.substr(exe.rfind('/') + 1);
    return u"C:\\Windows\\System32\\" + QuillUtf8ToUtf16(base) + u".exe";
}

}  // namespace

std::recursive_mutex& ModLoaderLock() {
    static std::recursive_mutex* lock = new std::recursive_mutex;
    return *lock;
}

MODULE* ModExecutable() {
    EnsureSystemModules();
    Table& t = T();
    if (!t.executable) {
        MODULE* m = new MODULE;
        m->magic = kModuleMagic;
        m->executable = true;
        m->refs = 1;
        m->pinned = true;
        m->attached = true;
        m->dl = dlopen(nullptr, RTLD_NOW);
        // The executable's resources, if a resource script was linked into it.
        m->resources = static_cast<const QUILL_RESOURCE_DIRECTORY*>(dlsym(RTLD_DEFAULT, "QuillResourceDirectory"));
        if (m->resources &&
            (m->resources->magic != QUILL_RESOURCE_MAGIC || m->resources->version != QUILL_RESOURCE_VERSION))
            m->resources = nullptr;
        t.executable = m;
    }
    // An empty winPath is the signal to recompute. It holds for a new record, after a root change
    // and after QuillSetProcessImageName, so baseName is always refreshed along with the path.
    if (t.executable->winPath.empty()) {
        t.executable->winPath = t.imageName.empty() ? DefaultImageName() : t.imageName;
        size_t slash = t.executable->winPath.find_last_of(u'\\');
        t.executable->baseName = t.executable->winPath.substr(slash == std::u16string::npos ? 0 : slash + 1);
    }
    return t.executable;
}

MODULE* ModFromHandle(HMODULE h) {
    EnsureSystemModules();
    if (!h) return ModExecutable();
    // The handle is compared as an address and not dereferenced until it matches a known record,
    // so a stale or arbitrary value gives nullptr.
    MODULE* m = reinterpret_cast<MODULE*>(h);
    Table& t = T();
    if (m == t.executable) return m;
    for (MODULE* x : t.loaded)
        if (x == m) return m;
    for (MODULE* x : t.system)
        if (x == m) return m;
    return nullptr;
}

// Only the last dot counts: "foo" gives "foo.dll" with stem "foo", "a.b.dll" is unchanged with
// stem "a.b", and "foo." gives "foo" for both.
std::u16string ModWindowsName(std::u16string_view comp, std::u16string* stem) {
    std::u16string name(comp);
    if (!name.empty() && name.back() == u'.') {
        name.pop_back();
        if (stem) *stem = name;
        return name;
    }
    size_t dot = name.find_last_of(u'.');
    if (dot == std::u16string::npos) {
        if (stem) *stem = name;
        return name + u".dll";
    }
    if (stem) *stem = name.substr(0, dot);
    return name;
}

MODULE* ModFindSystem(std::u16string_view name) {
    EnsureSystemModules();
    std::u16string full = ModWindowsName(name, nullptr);
    for (MODULE* m : T().system)
        if (EqualNoCase(m->baseName, full)) return m;
    return nullptr;
}

// The list is in load order, so when two folders supply modules of the same base name the one
// loaded first is returned.
MODULE* ModFindByBaseName(std::u16string_view name) {
    std::u16string full = ModWindowsName(name, nullptr);
    for (MODULE* m : T().loaded)
        if (EqualNoCase(m->baseName, full)) return m;
    return nullptr;
}

MODULE* ModFindByPosixPath(const std::string& posixPath) {
    for (MODULE* m : T().loaded)
        if (m->posixPath == posixPath) return m;
    return nullptr;
}

MODULE* ModFindByWinPath(LPCWSTR path) {
    std::u16string full;
    // A failed conversion here only means "not loaded", so the caller's last error is put back
    // whatever the call did to it.
    DWORD saved = GetLastError();
    bool ok = path && QuillFullWindowsPath(path, &full);
    SetLastError(saved);
    if (!ok) return nullptr;
    size_t slash = full.find_last_of(u'\\');
    // The last component is completed as in ModLocateFile, so C:\App\foo finds the module known as
    // C:\App\foo.dll.
    full = full.substr(0, slash + 1) + ModWindowsName(full.substr(slash + 1), nullptr);
    for (MODULE* m : T().loaded)
        if (EqualNoCase(m->winPath, full)) return m;
    return nullptr;
}

// The reset clears posixPath as well, so the caller must fill it in again: both ModFindByPosixPath
// and a later reuse after ModErase search by it.
MODULE* ModNewRecord(const std::string& posixPath) {
    auto& v = T().retired;
    for (auto it = v.begin(); it != v.end(); ++it) {
        if ((*it)->posixPath == posixPath) {
            MODULE* m = *it;
            v.erase(it);
            *m = MODULE{};
            return m;
        }
    }
    return new MODULE;
}

void ModInsert(MODULE* m) {
    m->magic = kModuleMagic;
    T().loaded.push_back(m);
}

void ModErase(MODULE* m) {
    auto& v = T().loaded;
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (*it == m) {
            v.erase(it);
            break;
        }
    }
    // The record is kept (emptied, with its file's path) and reused only
    // for the same file: a stale handle must never come to name another
    // module loaded later at the same address.
    m->magic = 0;
    // posixPath is deliberately left out of the clearing, since ModNewRecord uses it to recognise
    // the file.
    m->exports.clear();
    m->resources = nullptr;
    m->dl = nullptr;
    m->entry = nullptr;
    T().retired.push_back(m);
}

void* ModOwnSymbol(void* dl, const char* name) {
    if (!dl || !name) return nullptr;
    dlerror();
    void* sym = dlsym(dl, name);
    if (!sym) return nullptr;
    // dlsym also searches the libraries the object links (the platform,
    // libc...): a module exports only what it defines itself.
    link_map* lm = nullptr;
    Dl_info info;
    // dladdr names the object that contains the symbol's address and the link map names the object
    // behind dl; the symbol is accepted only when the two agree.
    if (dlinfo(dl, RTLD_DI_LINKMAP, &lm) != 0 || !lm || !dladdr(sym, &info) || !info.dli_fname) return nullptr;
    if (info.dli_fname != lm->l_name && strcmp(info.dli_fname, lm->l_name) != 0) return nullptr;
    return sym;
}

// Going through ModOwnSymbol keeps a module without resources from picking up the directory of a
// library it links.
const QUILL_RESOURCE_DIRECTORY* ModResourceDirectory(void* dl) {
    auto* dir = static_cast<const QUILL_RESOURCE_DIRECTORY*>(ModOwnSymbol(dl, "QuillResourceDirectory"));
    if (!dir || dir->magic != QUILL_RESOURCE_MAGIC || dir->version != QUILL_RESOURCE_VERSION) return nullptr;
    return dir;
}

bool ModLocateFile(LPCWSTR name, std::string* posixPath, std::u16string* winPath) {
    std::u16string given(name);
    // A name with a separator or colon is tried at that one place only and does not fall through
    // to the folder search below. For C:\App\foo.dll the file tested is C:\App\foo.so, while the
    // reported Windows path keeps foo.dll.
    if (IsPathName(given)) {
        std::u16string full;
        if (!QuillFullWindowsPath(given.c_str(), &full)) return false;
        size_t slash = full.find_last_of(u'\\');
        std::u16string folder = full.substr(0, slash + 1);
        std::u16string stem;
        std::u16string display = ModWindowsName(full.substr(slash + 1), &stem);
        std::u16string soPath = folder + stem + u".so";
        std::string mapped;
        if (!QuillMapWindowsPath(soPath.c_str(), &mapped)) {
            // Just the two not-found errors become ERROR_MOD_NOT_FOUND; other mapping errors reach
            // the caller unchanged.
            if (GetLastError() == ERROR_PATH_NOT_FOUND || GetLastError() == ERROR_FILE_NOT_FOUND)
                SetLastError(ERROR_MOD_NOT_FOUND);
            return false;
        }
        if (!FileExists(mapped)) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return false;
        }
        *posixPath = RealPath(mapped);
        *winPath = folder + display;
        return true;
    }
    std::u16string stem;
    std::u16string display = ModWindowsName(given, &stem);
    std::u16string system32 = u"C:\\Windows\\System32\\";
    std::string mapped;
    std::u16string soName = stem + u".so";
    if (QuillMapWindowsPath((system32 + soName).c_str(), &mapped) && FileExists(mapped)) {
        *posixPath = RealPath(mapped);
        *winPath = system32 + display;
        return true;
    }
    if (const char* env = getenv("QUILL_MODULE_PATH")) {
        std::string dirs = env;
        size_t pos = 0;
        // Empty parts are skipped: "a::b" searches a and then b. With a trailing colon pos equals
        // the size, which yields one last empty part before the loop ends.
        while (pos <= dirs.size()) {
            size_t colon = dirs.find(':', pos);
            std::string dir = dirs.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos);
            std::string found;
            if (!dir.empty() && FindInFolder(dir, soName, &found)) {
                *posixPath = RealPath(found);
                *winPath = system32 + display;
                return true;
            }
            if (colon == std::string::npos) break;
            pos = colon + 1;
        }
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return false;
}

// The module part ignores case because both sides are upper-cased, but the export name must match
// exactly. Withholding from "kernel32" stores KERNEL32.DLL, which is what Kernel32.dll becomes
// here.
bool ModIsWithheld(const MODULE* m, const char* exportName) {
    return T().withheld.count({Upper(m->baseName), exportName}) > 0;
}

QUILL_CTL_API BOOL QuillRegisterSystemModule(LPCWSTR name, const QUILL_EXPORT_ENTRY* exports, size_t count) {
    if (!name || !*name || (count && !exports)) return FALSE;
    std::lock_guard<std::recursive_mutex> guard(ModLoaderLock());
    MODULE* m = ModFindSystem(name);
    if (!m) m = NewSystemModule(ModWindowsName(name, nullptr));
    // Entries are merged: a name already present gets the new procedure, other exports stay, and
    // entries without a name are skipped.
    for (size_t i = 0; i < count; ++i)
        if (exports[i].name) m->exports[exports[i].name] = exports[i].proc;
    return TRUE;
}

QUILL_CTL_API void QuillSetSystemModuleResources(LPCWSTR name, const QUILL_RESOURCE_DIRECTORY* directory) {
    if (!name) return;
    std::lock_guard<std::recursive_mutex> guard(ModLoaderLock());
    MODULE* m = ModFindSystem(name);
    if (!m) m = NewSystemModule(ModWindowsName(name, nullptr));
    // The pointer itself is stored, so the directory must outlive its use by the module; null
    // removes the resources.
    m->resources = directory;
}

QUILL_CTL_API void QuillWithholdExport(LPCWSTR module, const char* exportName) {
    if (!module || !exportName) return;
    std::lock_guard<std::recursive_mutex> guard(ModLoaderLock());
    // Also ensures that the root-change callback, which empties the withheld set, is registered.
    // The module named need not exist yet.
    EnsureSystemModules();
    T().withheld.insert({Upper(ModWindowsName(module, nullptr)), exportName});
}

QUILL_CTL_API void QuillRestoreExports(void) {
    std::lock_guard<std::recursive_mutex> guard(ModLoaderLock());
    T().withheld.clear();
}

// Null or an empty string returns to the default name. The executable's record keeps its address,
// so handles already given out remain valid.
QUILL_CTL_API void QuillSetProcessImageName(LPCWSTR windowsPath) {
    std::lock_guard<std::recursive_mutex> guard(ModLoaderLock());
    MODULE* exe = ModExecutable();
    T().imageName = windowsPath ? windowsPath : u"";
    exe->winPath.clear();
    ModExecutable();  // recompute the name
}

QUILL_CTL_API DWORD QuillModuleLoadCount(HMODULE module) {
    std::lock_guard<std::recursive_mutex> guard(ModLoaderLock());
    // Null is caught here because ModFromHandle would take it for the executable; this function
    // answers 0 for it, as for an unknown handle.
    MODULE* m = module ? ModFromHandle(module) : nullptr;
    return m ? m->refs : 0;
}
