// Printer drivers: AddPrinterDriverW (levels 2 and 3), GetPrinterDriverW
// (levels 1, 2 and 3) and GetPrinterDriverDirectoryW. A driver's files live in
// the version-3 folder of its environment's driver directory; the records
// answer full Windows paths, as Windows does.
#include <sys/stat.h>

#include <mutex>

#include "kernel/paths.h"
#include "kernel/text.h"
#include "spooler/spool_internal.h"

namespace spool {

namespace {

// Registers printer drivers in the store's spool_drivers table and answers queries about them.
// Adding checks the caller's record, turns bare file names into full paths, confirms the modules
// are on disk, then writes the row and, if it replaced one, notifies the printers using it.
// Queries go from a printer handle to the printer's row, then to the driver row for the
// environment, and pack the result into the caller's buffer. Environment names are made canonical
// first, because rows are matched on that exact spelling. The store lock covers database work only
// and is released before packing or notifying.
std::u16string Str(const char16_t* s) { return s ? std::u16string(s) : std::u16string(); }

// The colon and the slash after it are both needed: "C:\" passes, while "C:x" does not.
bool IsFullPath(std::u16string_view p) { return p.size() >= 3 && p[1] == u':' && (p[2] == u'\\' || p[2] == u'/'); }

// A bare file name is a file of the driver's folder.
std::u16string DriverFilePath(std::u16string_view environment, std::u16string_view file) {
    // An empty name stays empty, so an absent help file does not turn into the folder's path. For
    // Windows x64, "a.dll" becomes C:\Windows\System32\spool\drivers\x64\3\a.dll.
    if (file.empty() || IsFullPath(file)) return std::u16string(file);
    return DriverDirectory(environment) + u"\\3\\" + std::u16string(file);
}

// Whether a module file is there: modules built here carry .so where Windows
// names them .dll, as the module loader maps them.
bool ModuleFileExists(const std::u16string& winPath) {
    std::string posix;
    if (!QuillMapWindowsPath(winPath.c_str(), &posix)) return false;
    struct stat st;
    if (stat(posix.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return true;
    size_t dot = posix.rfind('.');
    // A dot with a slash after it belongs to a folder, not to an extension: in "/a.b/c" the last
    // dot is at 2 and a slash follows.
    if (dot == std::string::npos || posix.find('/', dot) != std::string::npos) return false;
    std::string ext = posix.substr(dot);
    for (char& c : ext) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (ext != ".dll") return false;
    // Only the extension is compared in lower case; the base name keeps its case, so "PS.DLL" is
    // looked for as "PS.so".
    std::string so = posix.substr(0, dot) + ".so";
    return stat(so.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Ends each string with one zero and adds no closing zero for the list. "a" and "bc" take 5 units,
// or 10 bytes, and an empty list gives an empty blob.
std::vector<uint8_t> PackMultiSz(const std::vector<std::u16string>& list) {
    std::u16string all;
    for (const auto& s : list) {
        all += s;
        all.push_back(0);
    }
    const uint8_t* p = reinterpret_cast<const uint8_t*>(all.data());
    return std::vector<uint8_t>(p, p + all.size() * 2);
}

// Reverses PackMultiSz, reading each unit low byte first. Empty strings are dropped, and so is
// trailing text that has no terminator.
std::vector<std::u16string> UnpackMultiSz(const std::vector<uint8_t>& blob) {
    std::vector<std::u16string> out;
    std::u16string cur;
    for (size_t i = 0; i + 1 < blob.size(); i += 2) {
        char16_t c = static_cast<char16_t>(blob[i] | (blob[i + 1] << 8));
        if (c == 0) {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    return out;
}

// Inserts the row, or overwrites it when the same folded name and environment exist, so adding a
// driver again replaces it. The conflict clause needs a unique constraint on those two columns.
bool StoreDriver(sqlite3* db, const DriverRow& d) {
    Stmt up(db, "INSERT INTO spool_drivers(key, environment, version, name, driverpath, datafile, configfile, helpfile,"
                " dependent, monitor, datatype) VALUES(?,?,?,?,?,?,?,?,?,?,?)"
                " ON CONFLICT(key, environment) DO UPDATE SET version=excluded.version, name=excluded.name,"
                " driverpath=excluded.driverpath, datafile=excluded.datafile, configfile=excluded.configfile,"
                " helpfile=excluded.helpfile, dependent=excluded.dependent, monitor=excluded.monitor,"
                " datatype=excluded.datatype");
    std::vector<uint8_t> dep = PackMultiSz(d.dependentFiles);
    // The version is written as a constant 3, not taken from d; AddPrinterDriverW has already
    // refused other versions.
    up.Bind(1, FoldName(d.name)).Bind(2, d.environment).Bind(3, static_cast<int64_t>(3)).Bind(4, d.name);
    up.Bind(5, d.driverPath).Bind(6, d.dataFile).Bind(7, d.configFile).Bind(8, d.helpFile);
    up.BindBlob(9, dep.data(), dep.size()).Bind(10, d.monitorName).Bind(11, d.defaultDatatype);
    return up.Run();
}

}  // namespace

// Null or empty means the x64 environment. The constant spelling is returned instead of the
// caller's, so that stored rows and later lookups agree; an unknown name gives nullopt.
std::optional<std::u16string> CanonicalEnvironment(const char16_t* env) {
    if (!env || !*env || QuillCompareU16(env, u"Windows x64", true) == 0) return std::u16string(u"Windows x64");
    if (QuillCompareU16(env, u"Windows NT x86", true) == 0) return std::u16string(u"Windows NT x86");
    return std::nullopt;
}

// Anything other than Windows NT x86 gets the x64 folder, so pass a canonical name. The result has
// no trailing backslash and leaves out the version folder, which callers append as "\3".
std::u16string DriverDirectory(std::u16string_view environment) {
    std::u16string arch = QuillCompareU16(environment, u"Windows NT x86", true) == 0 ? u"W32X86" : u"x64";
    return u"C:\\Windows\\System32\\spool\\drivers\\" + arch;
}

// Takes no lock itself; the callers hold the store lock around it. The name is folded before
// matching but the environment is not, so it must be in canonical form.
std::optional<DriverRow> LoadDriver(std::u16string_view name, std::u16string_view environment) {
    Stmt s(Db(), "SELECT name, environment, version, driverpath, datafile, configfile, helpfile, dependent, monitor,"
                 " datatype FROM spool_drivers WHERE key = ? AND environment = ?");
    s.Bind(1, FoldName(name)).Bind(2, environment);
    if (!s.Step()) return std::nullopt;
    DriverRow d;
    // Column numbers follow the order of the SELECT list, so a column added in the middle shifts
    // every index after it.
    d.name = s.Text(0);
    d.environment = s.Text(1);
    d.version = static_cast<DWORD>(s.Int(2));
    d.driverPath = s.Text(3);
    d.dataFile = s.Text(4);
    d.configFile = s.Text(5);
    d.helpFile = s.Text(6);
    d.dependentFiles = UnpackMultiSz(s.Blob(7));
    d.monitorName = s.Text(8);
    d.defaultDatatype = s.Text(9);
    return d;
}

}  // namespace spool

using namespace spool;

WINBASEAPI BOOL WINAPI AddPrinterDriverW(LPWSTR pName, DWORD Level, LPBYTE pDriverInfo) {
    if (Level != 2 && Level != 3) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    // DRIVER_INFO_3W begins with the DRIVER_INFO_2W members.
    const auto* info2 = reinterpret_cast<const DRIVER_INFO_2W*>(pDriverInfo);
    const auto* info3 = Level == 3 ? reinterpret_cast<const DRIVER_INFO_3W*>(pDriverInfo) : nullptr;
    // These members are common to both levels, so one check serves level 2 and level 3.
    if (!info2 || !info2->pName || !*info2->pName || !info2->pDriverPath || !info2->pDataFile || !info2->pConfigFile ||
        info2->cVersion != 3) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The server name is tested as the prefix of a made-up printer name: "\\SRV" is checked as
    // "\\SRV\x".
    if (pName && *pName && !LocalPrinterName(std::u16string(pName) + u"\\x")) {
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    std::optional<std::u16string> env = CanonicalEnvironment(info2->pEnvironment);
    if (!env) {
        SetLastError(ERROR_INVALID_ENVIRONMENT);
        return FALSE;
    }
    // Rights are checked after the arguments, so a malformed request gets its own error whoever
    // makes it.
    if (!UserMayAdminister()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    DriverRow d;
    d.name = info2->pName;
    d.environment = *env;
    d.driverPath = DriverFilePath(*env, info2->pDriverPath);
    d.dataFile = DriverFilePath(*env, info2->pDataFile);
    d.configFile = DriverFilePath(*env, info2->pConfigFile);
    if (info3) {
        d.helpFile = DriverFilePath(*env, Str(info3->pHelpFile));
        // The list is a run of zero-terminated strings closed by an empty one; each step skips a
        // string and its terminator.
        for (const char16_t* f = info3->pDependentFiles; f && *f; f += QuillU16Length(f) + 1)
            d.dependentFiles.push_back(DriverFilePath(*env, f));
        d.monitorName = Str(info3->pMonitorName);
        d.defaultDatatype = Str(info3->pDefaultDataType);
    }
    // The modules must be in place; the data file is the driver's to find.
    if (!ModuleFileExists(d.driverPath) || !ModuleFileExists(d.configFile)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    bool replacing = false;
    {
        std::lock_guard<std::recursive_mutex> guard(QuillStoreLock());
        sqlite3* db = Db();
        if (!db) return FALSE;
        // Must be asked before StoreDriver, since afterwards the row exists either way. One lock
        // spans both steps, so the answer still holds when the row is written.
        replacing = LoadDriver(d.name, d.environment).has_value();
        if (!StoreDriver(db, d)) {
            SetLastError(ERROR_CANTWRITE);
            return FALSE;
        }
    }
    // Printers already using the driver are told of the new files.
    if (replacing) NotifyDriverUpgraded(d.name, d.environment);
    return TRUE;
}

WINBASEAPI BOOL WINAPI GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                                         DWORD cbBuf, LPDWORD pcbNeeded) {
    PrinterHandle* h = PrinterFromHandle(hPrinter);
    if (!h) return FALSE;
    // Zero marks an unsupported level. The size also decides below how much of the record is
    // copied out.
    size_t recSize = Level == 1   ? sizeof(DRIVER_INFO_1W)
                     : Level == 2 ? sizeof(DRIVER_INFO_2W)
                     : Level == 3 ? sizeof(DRIVER_INFO_3W)
                                  : 0;
    if (!recSize) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    std::optional<std::u16string> env = CanonicalEnvironment(pEnvironment);
    if (!env) {
        SetLastError(ERROR_INVALID_ENVIRONMENT);
        return FALSE;
    }
    std::optional<DriverRow> d;
    {
        std::lock_guard<std::recursive_mutex> guard(QuillStoreLock());
        if (!Db()) return FALSE;
        // The printer row is read afresh on each call, so a handle opened earlier sees the driver
        // the printer uses now.
        std::optional<PrinterRow> r = LoadPrinter(h->printerId);
        if (!r) return FALSE;
        d = LoadDriver(r->driver, *env);
    }
    if (!d) {
        SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
        return FALSE;
    }
    return PackAnswer(pDriverInfo, cbBuf, recSize, pcbNeeded, [&](Packer& p) {
        if (Level == 1) {
            DRIVER_INFO_1W rec = {};
            rec.pName = p.String(d->name);
            p.PutRecord(0, &rec, sizeof rec);
            return;
        }
        // One structure serves both levels: for level 2 only the leading DRIVER_INFO_2W part is
        // copied, which recSize limits.
        DRIVER_INFO_3W rec = {};
        rec.cVersion = d->version;
        rec.pName = p.String(d->name);
        rec.pEnvironment = p.String(d->environment);
        rec.pDriverPath = p.String(d->driverPath);
        rec.pDataFile = p.String(d->dataFile);
        rec.pConfigFile = p.String(d->configFile);
        if (Level == 3) {
            rec.pHelpFile = p.OptString(d->helpFile);
            // A driver without dependent files answers a null pointer, not an empty list.
            rec.pDependentFiles = d->dependentFiles.empty() ? nullptr : p.MultiString(d->dependentFiles);
            rec.pMonitorName = p.OptString(d->monitorName);
            rec.pDefaultDataType = p.OptString(d->defaultDatatype);
        }
        p.PutRecord(0, &rec, recSize);
    });
}

WINBASEAPI BOOL WINAPI GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level,
                                                  LPBYTE pDriverDirectory, DWORD cbBuf, LPDWORD pcbNeeded) {
    if (Level != 1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    if (pName && *pName && !LocalPrinterName(std::u16string(pName) + u"\\x")) {
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    std::optional<std::u16string> env = CanonicalEnvironment(pEnvironment);
    if (!env) {
        SetLastError(ERROR_INVALID_ENVIRONMENT);
        return FALSE;
    }
    std::u16string dir = DriverDirectory(*env);
    // The folder exists on a Windows machine; make it so callers can copy into it.
    std::string posix;
    // Creating the folder is best effort: a path that cannot be mapped or made does not fail the
    // call.
    if (QuillMapWindowsPath((dir + u"\\3").c_str(), &posix, true)) {
        std::string partial;
        for (size_t i = 0; i <= posix.size(); ++i) {
            // Makes each parent in turn. For "/a/b" the leading slash is skipped because partial
            // is still empty, then "/a" and "/a/b" are made. Results are ignored, since most
            // parents normally exist already.
            if ((i == posix.size() || posix[i] == '/') && !partial.empty()) mkdir(partial.c_str(), 0755);
            if (i < posix.size()) partial.push_back(posix[i]);
        }
    }
    // A bare string, not a record: pack it as the only item.
    return PackAnswer(pDriverDirectory, cbBuf, 0, pcbNeeded, [&](Packer& p) { p.String(dir); });
}
