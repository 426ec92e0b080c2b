// What the spooler's files share: the spool_ tables of the system root's
// database, a small statement wrapper, printer handles and the packer that lays
// records and their strings into a caller's buffer. Internal to platform/spooler.
#pragma once

#include <windows.h>

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/store.h"

namespace spool {

// ---------------------------------------------------------------- store

// The open database with the spool_ tables made and the built-in forms seeded,
// or nullptr (last error set). The caller holds QuillStoreLock().
sqlite3* Db();

// The opening of a call that changes the spool tables: the rights check, the
// store lock and a write transaction, with one failure path. When Ok() is
// false the call fails with the last error set: ERROR_ACCESS_DENIED without
// the rights, the store's error when it cannot be opened, ERROR_CANTWRITE when
// the transaction cannot begin. The lock is held to the end of the scope and
// the transaction is rolled back unless Commit() is called.
class StoreWrite {
public:
    explicit StoreWrite(bool rights = true);
    StoreWrite(const StoreWrite&) = delete;
    StoreWrite& operator=(const StoreWrite&) = delete;
    bool Ok() const { return m_txn.has_value() && m_txn->Ok(); }
    sqlite3* Db() const { return m_db; }
    bool Commit() { return m_txn->Commit(); }

private:
    std::unique_lock<std::recursive_mutex> m_lock;
    sqlite3* m_db = nullptr;
    std::optional<QuillStoreTxn> m_txn;
};

// A prepared statement, finalized on scope exit. Binding is 1-based.
class Stmt {
public:
    Stmt(sqlite3* db, const char* sql);
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    bool Ok() const { return m_stmt != nullptr; }
    sqlite3_stmt* Raw() const { return m_stmt; }
    Stmt& Bind(int i, std::u16string_view s);
    Stmt& Bind(int i, int64_t v);
    Stmt& BindBlob(int i, const void* p, size_t n);
    Stmt& BindNull(int i);
    // SQLITE_ROW: true; SQLITE_DONE or an error: false (Failed() tells them apart).
    bool Step();
    bool Failed() const { return m_failed; }
    // Runs to completion; true when it finished without error.
    bool Run();
    std::u16string Text(int col) const;
    int64_t Int(int col) const;
    std::vector<uint8_t> Blob(int col) const;
    bool IsNull(int col) const;

private:
    sqlite3_stmt* m_stmt = nullptr;
    bool m_failed = false;
};

// Names are compared without regard to case, as Windows compares printer,
// driver, form, port and printer-data names: this is the stored lookup key.
std::u16string FoldName(std::u16string_view s);

// ---------------------------------------------------------------- handles

enum class HandleKind { Server, Printer, XcvPort };

struct JobState {
    DWORD id = 0;
    int fd = -1;      // the spool file, -1 when writes go to the memory sink
    int lockFd = -1;  // the spool file again, holding the lock that marks the job live until it ends
    bool pageOpen = false;
    DWORD pages = 0;
    uint64_t bytes = 0;
};

struct PrinterHandle {
    uint32_t magic;
    HandleKind kind;
    int64_t printerId = 0;         // Printer: the spool_printers row
    std::u16string portName;       // XcvPort: the port
    DWORD access = 0;              // granted rights after generic mapping
    std::u16string datatype;       // from PRINTER_DEFAULTS, empty: the printer's
    std::vector<uint8_t> devmode;  // from PRINTER_DEFAULTS, empty: the printer's
    std::optional<JobState> job;
};

// The live handle behind h, or nullptr with ERROR_INVALID_HANDLE set.
PrinterHandle* FromHandle(HANDLE h);
// A live printer handle (not a server or port handle), else nullptr with
// ERROR_INVALID_HANDLE.
PrinterHandle* PrinterFromHandle(HANDLE h);
HANDLE NewHandle(std::unique_ptr<PrinterHandle> h);
bool HasAdminRights(const PrinterHandle* h);
// Whether the current user may ask for administer rights (quillctl setting).
bool UserMayAdminister();

// Ends a job a handle still has open when it is closed, as EndDocPrinter would.
void EndJobOnClose(PrinterHandle* h);

// ---------------------------------------------------------------- ports

struct PortRow {
    std::u16string name, monitor, description, address;
    DWORD portNumber = 0, type = 0;
};
std::optional<PortRow> LoadPort(std::u16string_view name);

// ---------------------------------------------------------------- printers

struct PrinterRow {
    int64_t id = 0;
    std::u16string name, share, port, driver, comment, location, sepFile, printProcessor, datatype, parameters;
    std::vector<uint8_t> devmode;  // whole: dmSize + dmDriverExtra bytes, or empty
    DWORD attributes = 0, priority = 0, defaultPriority = 0, startTime = 0, untilTime = 0, status = 0;
};

// The printer of that row id (nullopt with ERROR_INVALID_PRINTER_NAME when it
// was deleted meanwhile, by this or another process).
std::optional<PrinterRow> LoadPrinter(int64_t id);
std::optional<PrinterRow> LoadPrinterByName(std::u16string_view name);
DWORD CountJobs(int64_t printerId);

// The printer name part of what OpenPrinterW was given: "\\THISMACHINE\name"
// gives "name"; another machine's name gives nullopt.
std::optional<std::u16string> LocalPrinterName(std::u16string_view name);
std::u16string MachineName();  // "\\NAME"
std::u16string UserName();

// ---------------------------------------------------------------- drivers

struct DriverRow {
    std::u16string name, environment, driverPath, dataFile, configFile, helpFile, monitorName, defaultDatatype;
    std::vector<std::u16string> dependentFiles;
    DWORD version = 3;
};
std::optional<DriverRow> LoadDriver(std::u16string_view name, std::u16string_view environment);
// The canonical environment for a caller's (NULL: this machine's "Windows x64"),
// or nullopt for an unknown one.
std::optional<std::u16string> CanonicalEnvironment(const char16_t* env);
// C:\Windows\System32\spool\drivers\<arch> for an environment.
std::u16string DriverDirectory(std::u16string_view environment);

// A stored devmode is checked before it is kept: a public part of a size
// Windows knows (at least up to dmFields, at most DEVMODEW) and the private part
// of dmDriverExtra bytes that follows it, taken whole.
bool CopyDevmode(const DEVMODEW* dm, std::vector<uint8_t>* out);
// The same rule for a devmode read back from the store: a blob whose header
// claims more bytes than it holds (or a header Windows does not know) is no
// devmode and becomes empty; bytes past the devmode are dropped.
void CheckStoredDevmode(std::vector<uint8_t>* blob);

// Marks failed the jobs still spooling that no live process writes (their
// spool files unlocked or gone), and removes their files (jobs.cpp).
void RecoverDeadJobs(sqlite3* db);

// ---------------------------------------------------------------- driver events

// Calls into the printer's interface module (driver_events.cpp); each is a
// no-op when the module cannot be loaded. Called without the store's lock.
void NotifyPrinterAdded(int64_t printerId, bool hasDevmode);
void NotifyPrinterDeleting(int64_t printerId);
void NotifyDriverUpgraded(const std::u16string& driverName, const std::u16string& environment);

// ---------------------------------------------------------------- packing

// Lays records at the start of a buffer and their strings and devmodes after
// all records, in the order they are added. Without a buffer it only counts, so
// PackAnswer can size an answer with the very code that then fills it.
class Packer {
public:
    Packer(LPBYTE buf, size_t recordBytes) : m_buf(buf), m_need(recordBytes) {}
    bool Sizing() const { return m_buf == nullptr; }
    size_t Needed() const { return m_need; }
    // Copies a finished record to its place (records start at offset 0).
    void PutRecord(size_t offset, const void* rec, size_t n);
    // Each answers where the item went in the caller's buffer (nullptr while sizing).
    LPWSTR String(std::u16string_view s);
    LPWSTR OptString(const std::u16string& s) { return s.empty() ? nullptr : String(s); }
    LPWSTR MultiString(const std::vector<std::u16string>& list);
    LPBYTE Bytes(const void* p, size_t n, size_t align);

private:
    size_t Reserve(size_t n, size_t align);
    LPBYTE m_buf;
    size_t m_need;
};

// The two-call pattern: fill(Packer&) runs once to size the answer; when the
// caller's buffer holds it, once more into the buffer. *pcbNeeded gets the size
// either way; a short buffer fails with ERROR_INSUFFICIENT_BUFFER.
template <class Fill>
BOOL PackAnswer(LPBYTE buf, DWORD cbBuf, size_t recordBytes, LPDWORD pcbNeeded, Fill fill) {
    if (!pcbNeeded) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Packer sizing(nullptr, recordBytes);
    fill(sizing);
    if (sizing.Needed() > 0xFFFFFFFFu) {
        SetLastError(ERROR_ARITHMETIC_OVERFLOW);
        return FALSE;
    }
    *pcbNeeded = static_cast<DWORD>(sizing.Needed());
    if (sizing.Needed() > cbBuf || (sizing.Needed() > 0 && !buf)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    if (sizing.Needed() == 0) return TRUE;
    Packer real(buf, recordBytes);
    fill(real);
    return TRUE;
}

// ---------------------------------------------------------------- sinks

// What WritePrinter does with the bytes of a job: the default sink appends them
// to the job's spool file; tests swap it (quillctl/spooler.h).
DWORD SinkWrite(JobState* job, const void* p, DWORD n, bool* failed);

}  // namespace spool
