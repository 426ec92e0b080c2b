// Printers: AddPrinterW, DeletePrinter, GetPrinterW (levels 1, 2, 4, 5),
// SetPrinterW (level 2), EnumPrintersW and the default printer. A printer is a
// spool_printers row; its default devmode is kept whole, private part included.
#include <quillctl/spooler.h>

#include <unistd.h>

#include <mutex>

#include "kernel/text.h"
#include "spooler/spool_internal.h"

namespace spool {

namespace {

// Creates, changes, lists and deletes printers, and keeps the id of the default one in
// spool_settings. Rows are read with kSelectPrinter and turned into a PrinterRow by ReadPrinter,
// which the query functions pack at the asked level through FillInfo. AddPrinterW and SetPrinterW
// build a PrinterRow from the caller's structure and pass it through CheckPrinterRow inside a
// StoreWrite before saving. Driver notifications run outside those writes: after the commit when
// adding, before the rows go when deleting.
constexpr size_t kMaxPrinterName = 220;
// The attribute bits a caller may set. AddPrinterW and SetPrinterW drop other bits without an
// error and add PRINTER_ATTRIBUTE_LOCAL themselves.
constexpr DWORD kSettableAttributes = PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_DIRECT | PRINTER_ATTRIBUTE_SHARED |
                                      PRINTER_ATTRIBUTE_HIDDEN | PRINTER_ATTRIBUTE_ENABLE_DEVQ |
                                      PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS | PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST |
                                      PRINTER_ATTRIBUTE_WORK_OFFLINE | PRINTER_ATTRIBUTE_ENABLE_BIDI |
                                      PRINTER_ATTRIBUTE_RAW_ONLY | PRINTER_ATTRIBUTE_PUBLISHED;

// The column order is a contract with ReadPrinter, which reads by number. The text ends after the
// table name so that callers can append their own WHERE or ORDER BY.
const char kSelectPrinter[] =
    "SELECT id, name, share, port, driver, comment, location, sepfile, printprocessor, datatype, parameters,"
    " devmode, attributes, priority, defaultpriority, starttime, untiltime, status FROM spool_printers";

// The statement must come from kSelectPrinter and already stand on a row. A new column has to be
// added at the same position in both.
PrinterRow ReadPrinter(const Stmt& s) {
    PrinterRow r;
    r.id = s.Int(0);
    r.name = s.Text(1);
    r.share = s.Text(2);
    r.port = s.Text(3);
    r.driver = s.Text(4);
    r.comment = s.Text(5);
    r.location = s.Text(6);
    r.sepFile = s.Text(7);
    r.printProcessor = s.Text(8);
    r.datatype = s.Text(9);
    r.parameters = s.Text(10);
    r.devmode = s.Blob(11);
    // Checked on each read and not just when written, because QuillSpoolerStoreRawDevmode puts
    // bytes in this column as they come.
    CheckStoredDevmode(&r.devmode);
    r.attributes = static_cast<DWORD>(s.Int(12));
    r.priority = static_cast<DWORD>(s.Int(13));
    r.defaultPriority = static_cast<DWORD>(s.Int(14));
    r.startTime = static_cast<DWORD>(s.Int(15));
    r.untilTime = static_cast<DWORD>(s.Int(16));
    r.status = static_cast<DWORD>(s.Int(17));
    return r;
}

// Accepts 1 to 220 UTF-16 units. A backslash separates server and printer in a path, and a comma
// separates the parts of the level 1 description, so neither may appear in a name; control
// characters are refused too.
bool ValidPrinterName(std::u16string_view name) {
    if (name.empty() || name.size() > kMaxPrinterName) return false;
    for (char16_t c : name) {
        if (c == u'\\' || c == u',' || c < 0x20) return false;
    }
    return true;
}

// The whole name has to match an entry: "RAW" passes, while "RAW2" does not.
bool KnownDatatype(std::u16string_view dt) {
    static const char16_t* const kKnown[] = {u"RAW",          u"RAW [FF appended]", u"RAW [FF auto]", u"NT EMF 1.003",
                                             u"NT EMF 1.006", u"NT EMF 1.007",      u"NT EMF 1.008",  u"TEXT"};
    for (const char16_t* k : kKnown) {
        if (QuillCompareU16(dt, k, true) == 0) return true;
    }
    return false;
}

// Building a string straight from a null pointer is undefined, so optional fields of the caller's
// structure go through here and become empty.
std::u16string Str(const char16_t* s) { return s ? std::u16string(s) : std::u16string(); }

// Checks the parts of a PRINTER_INFO_2W that name other objects; the error
// Windows gives for the first that is wrong, or 0.
DWORD CheckPrinterRow(const PrinterRow& r) {
    // The order of the tests decides which error a row with several mistakes gets. The port and
    // driver tests read the store, so this runs inside the caller's StoreWrite.
    if (!ValidPrinterName(r.name)) return ERROR_INVALID_PRINTER_NAME;
    if (!LoadPort(r.port)) return ERROR_UNKNOWN_PORT;
    // Only a driver registered for this environment counts.
    if (!LoadDriver(r.driver, u"Windows x64")) return ERROR_UNKNOWN_PRINTER_DRIVER;
    if (QuillCompareU16(r.printProcessor, u"winprint", true) != 0) return ERROR_UNKNOWN_PRINTPROCESSOR;
    if (!KnownDatatype(r.datatype)) return ERROR_INVALID_DATATYPE;
    // The first three characters are enough, because the full name was matched just above: "RAW
    // [FF auto]" passes, while "TEXT" is cut to "TEX" and refused.
    if ((r.attributes & PRINTER_ATTRIBUTE_RAW_ONLY) && QuillCompareU16(r.datatype.substr(0, 3), u"RAW", true) != 0)
        return ERROR_INVALID_DATATYPE;
    // Both fields are unsigned, so only the upper bound needs a test. A default priority of 0 is
    // allowed; callers have already replaced a priority of 0.
    if (r.priority > MAX_PRIORITY || r.defaultPriority > MAX_PRIORITY) return ERROR_INVALID_PRIORITY;
    return 0;
}

// An id of 0 stands for no default and removes the setting. Other ids are stored as decimal text,
// the form LoadDefaultPrinterId parses.
bool SaveDefaultPrinterId(sqlite3* db, int64_t id) {
    if (id == 0) return Stmt(db, "DELETE FROM spool_settings WHERE name = 'default'").Run();
    Stmt s(db, "INSERT INTO spool_settings(name, value) VALUES('default', ?)"
               " ON CONFLICT(name) DO UPDATE SET value = excluded.value");
    s.Bind(1, std::u16string(QuillUtf8ToUtf16(std::to_string(id))));
    return s.Run();
}

int64_t LoadDefaultPrinterId(sqlite3* db) {
    Stmt s(db, "SELECT value FROM spool_settings WHERE name = 'default'");
    if (!s.Step()) return 0;
    // The leading zero makes an empty value parse as 0 instead of throwing. A stored "17" becomes
    // "017", which std::stoll still reads as decimal 17.
    return std::stoll("0" + QuillUtf16ToUtf8(s.Text(0)));
}

// Like the other fillers, it adds the strings first, keeps the returned pointers in a local record
// and puts that record in place last, once it is complete. The argument at is the record's offset
// from the start of the answer.
void FillInfo1(Packer& p, size_t at, const PrinterRow& r) {
    PRINTER_INFO_1W rec = {};
    rec.Flags = PRINTER_ENUM_ICON8;
    // Joined with commas: name "Front", driver "Laser" and location "Hall" give
    // "Front,Laser,Hall".
    rec.pDescription = p.String(r.name + u"," + r.driver + u"," + r.location);
    rec.pName = p.String(r.name);
    rec.pComment = p.String(r.comment);
    p.PutRecord(at, &rec, sizeof rec);
}

// The job count is passed in because it is not part of the printer's row; callers count it under
// the same lock that read the row.
void FillInfo2(Packer& p, size_t at, const PrinterRow& r, DWORD jobs) {
    PRINTER_INFO_2W rec = {};
    rec.pServerName = nullptr;  // a local printer
    rec.pPrinterName = p.String(r.name);
    rec.pShareName = p.String(r.share);
    rec.pPortName = p.String(r.port);
    rec.pDriverName = p.String(r.driver);
    rec.pComment = p.String(r.comment);
    rec.pLocation = p.String(r.location);
    // Without a stored devmode the pointer is null, so readers of level 2 have to expect that.
    rec.pDevMode =
        r.devmode.empty() ? nullptr : reinterpret_cast<LPDEVMODEW>(p.Bytes(r.devmode.data(), r.devmode.size(), 8));
    rec.pSepFile = p.String(r.sepFile);
    rec.pPrintProcessor = p.String(r.printProcessor);
    rec.pDatatype = p.String(r.datatype);
    rec.pParameters = p.String(r.parameters);
    rec.pSecurityDescriptor = nullptr;
    rec.Attributes = r.attributes;
    rec.Priority = r.priority;
    rec.DefaultPriority = r.defaultPriority;
    rec.StartTime = r.startTime;
    rec.UntilTime = r.untilTime;
    rec.Status = r.status;
    rec.cJobs = jobs;
    rec.AveragePPM = 0;
    p.PutRecord(at, &rec, sizeof rec);
}

// The level with the least to fetch: one string and the attributes, with no devmode and no job
// count.
void FillInfo4(Packer& p, size_t at, const PrinterRow& r) {
    PRINTER_INFO_4W rec = {};
    rec.pPrinterName = p.String(r.name);
    rec.pServerName = nullptr;
    rec.Attributes = r.attributes;
    p.PutRecord(at, &rec, sizeof rec);
}

void FillInfo5(Packer& p, size_t at, const PrinterRow& r) {
    PRINTER_INFO_5W rec = {};
    rec.pPrinterName = p.String(r.name);
    rec.pPortName = p.String(r.port);
    rec.Attributes = r.attributes;
    rec.DeviceNotSelectedTimeout = 15000;  // the defaults Windows gives, in ms
    rec.TransmissionRetryTimeout = 45000;
    p.PutRecord(at, &rec, sizeof rec);
}

// Doubles as the test for a supported level, since 0 makes callers fail with ERROR_INVALID_LEVEL.
// A level added here needs a case in FillInfo too, or its records would be left unfilled.
size_t InfoSize(DWORD level) {
    switch (level) {
    case 1: return sizeof(PRINTER_INFO_1W);
    case 2: return sizeof(PRINTER_INFO_2W);
    case 4: return sizeof(PRINTER_INFO_4W);
    case 5: return sizeof(PRINTER_INFO_5W);
    default: return 0;
    }
}

// No default case is needed, because both callers have turned away levels for which InfoSize gives
// 0.
void FillInfo(Packer& p, DWORD level, size_t at, const PrinterRow& r, DWORD jobs) {
    switch (level) {
    case 1: FillInfo1(p, at, r); break;
    case 2: FillInfo2(p, at, r, jobs); break;
    case 4: FillInfo4(p, at, r); break;
    case 5: FillInfo5(p, at, r); break;
    }
}

}  // namespace

// Sets the last error on a miss, so many callers simply return FALSE. The store has to be open
// already, as Db() is not tested here.
std::optional<PrinterRow> LoadPrinter(int64_t id) {
    Stmt s(Db(), (std::string(kSelectPrinter) + " WHERE id = ?").c_str());
    s.Bind(1, id);
    if (!s.Step()) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return std::nullopt;
    }
    return ReadPrinter(s);
}

// Looks up the folded key column, so case does not matter. The name must be the bare printer name;
// SetDefaultPrinterW strips a server part with LocalPrinterName first.
std::optional<PrinterRow> LoadPrinterByName(std::u16string_view name) {
    Stmt s(Db(), (std::string(kSelectPrinter) + " WHERE key = ?").c_str());
    s.Bind(1, FoldName(name));
    if (!s.Step()) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return std::nullopt;
    }
    return ReadPrinter(s);
}

// Counts all job rows of the printer, whatever their state.
DWORD CountJobs(int64_t printerId) {
    Stmt s(Db(), "SELECT count(*) FROM spool_jobs WHERE printer = ?");
    s.Bind(1, printerId);
    return s.Step() ? static_cast<DWORD>(s.Int(0)) : 0;
}

}  // namespace spool

using namespace spool;

// Arguments, rights and devmode are settled before the store is opened. The checks that depend on
// other rows, the insert and the commit then share one StoreWrite, and the caller gets a handle to
// the new printer.
WINBASEAPI HANDLE WINAPI AddPrinterW(LPWSTR pName, DWORD Level, LPBYTE pPrinter) {
    // The server name is tested as a printer path by adding a made-up printer part. Null or empty
    // means this machine.
    if (pName && *pName && !LocalPrinterName(std::u16string(pName) + u"\\x")) {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    if (Level != 2) {
        SetLastError(ERROR_INVALID_LEVEL);
        return nullptr;
    }
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(pPrinter);
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!UserMayAdminister()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    PrinterRow r;
    r.name = Str(info->pPrinterName);
    r.share = Str(info->pShareName);
    r.port = Str(info->pPortName);
    r.driver = Str(info->pDriverName);
    r.comment = Str(info->pComment);
    r.location = Str(info->pLocation);
    r.sepFile = Str(info->pSepFile);
    r.printProcessor = Str(info->pPrintProcessor);
    // A missing or empty datatype becomes RAW. The print processor has no such default: left out,
    // it is empty and CheckPrinterRow refuses it.
    r.datatype = info->pDatatype && *info->pDatatype ? Str(info->pDatatype) : u"RAW";
    r.parameters = Str(info->pParameters);
    r.attributes = (info->Attributes & kSettableAttributes) | PRINTER_ATTRIBUTE_LOCAL;
    // Zero means not given and becomes DEF_PRIORITY, whereas the default priority keeps a zero.
    r.priority = info->Priority ? info->Priority : DEF_PRIORITY;
    r.defaultPriority = info->DefaultPriority;
    r.startTime = info->StartTime;
    r.untilTime = info->UntilTime;
    if (!CopyDevmode(info->pDevMode, &r.devmode)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }

    int64_t id = 0;
    {
        // This block ends the write before NotifyPrinterAdded is called, so the notification finds
        // a committed printer and no write still open around it.
        StoreWrite w;
        if (!w.Ok()) return nullptr;
        sqlite3* db = w.Db();
        if (DWORD err = CheckPrinterRow(r)) {
            SetLastError(err);
            return nullptr;
        }
        // Looked up inside the write so that the answer still holds when the row is inserted.
        // Names that differ only in case count as the same printer.
        if (LoadPrinterByName(r.name)) {
            SetLastError(ERROR_PRINTER_ALREADY_EXISTS);
            return nullptr;
        }
        // Eighteen columns but seventeen parameters: a new printer's status is the literal 0 at
        // the end.
        Stmt ins(db, "INSERT INTO spool_printers(key, name, share, port, driver, comment, location, sepfile,"
                     " printprocessor, datatype, parameters, devmode, attributes, priority, defaultpriority,"
                     " starttime, untiltime, status) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,0)");
        ins.Bind(1, FoldName(r.name)).Bind(2, r.name).Bind(3, r.share).Bind(4, r.port).Bind(5, r.driver);
        ins.Bind(6, r.comment).Bind(7, r.location).Bind(8, r.sepFile).Bind(9, r.printProcessor);
        ins.Bind(10, r.datatype).Bind(11, r.parameters);
        // No devmode is stored as NULL, not as an empty blob.
        if (r.devmode.empty())
            ins.BindNull(12);
        else
            ins.BindBlob(12, r.devmode.data(), r.devmode.size());
        ins.Bind(13, r.attributes).Bind(14, r.priority).Bind(15, r.defaultPriority);
        ins.Bind(16, r.startTime).Bind(17, r.untilTime);
        if (!ins.Run()) {
            SetLastError(ERROR_CANTWRITE);
            return nullptr;
        }
        // Read straight after the insert, because another insert on this connection would replace
        // it.
        id = sqlite3_last_insert_rowid(db);
        if (!w.Commit()) {
            SetLastError(ERROR_CANTWRITE);
            return nullptr;
        }
    }
    // The second argument tells whether the new printer already has a devmode of its own.
    NotifyPrinterAdded(id, !r.devmode.empty());
    auto h = std::make_unique<PrinterHandle>();
    h->kind = HandleKind::Printer;
    h->printerId = id;
    // The call has no parameter for wanted access, so the creator gets a handle with full rights.
    h->access = PRINTER_ALL_ACCESS;
    return NewHandle(std::move(h));
}

// Works in four steps: confirm the printer exists, tell the driver, delete the rows in one write,
// then remove the spool files.
WINBASEAPI BOOL WINAPI DeletePrinter(HANDLE hPrinter) {
    PrinterHandle* h = PrinterFromHandle(hPrinter);
    if (!h) return FALSE;
    // Either administer rights or DELETE access on the handle is enough.
    if (!HasAdminRights(h) && !(h->access & DELETE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    {
        // Keeps the driver from being told about a printer that is already gone. The lock is
        // released again before the notification.
        std::lock_guard<std::recursive_mutex> guard(QuillStoreLock());
        if (!Db() || !LoadPrinter(h->printerId)) return FALSE;
    }
    // The driver hears of it while the printer still exists.
    NotifyPrinterDeleting(h->printerId);
    std::vector<std::string> files;
    {
        StoreWrite w;
        if (!w.Ok()) return FALSE;
        sqlite3* db = w.Db();
        // Asked again because the lock was free during the notification, and another caller may
        // have deleted the printer meanwhile.
        if (!LoadPrinter(h->printerId)) {
            SetLastError(ERROR_INVALID_PRINTER_NAME);
            return FALSE;
        }
        // The file names are held in the job rows, so they have to be collected before those rows
        // are deleted.
        Stmt jobs(db, "SELECT file FROM spool_jobs WHERE printer = ?");
        jobs.Bind(1, h->printerId);
        while (jobs.Step()) files.push_back(QuillUtf16ToUtf8(jobs.Text(0)));
        bool ok = true;
        // Rows that refer to the printer go before the printer itself. The statements share one
        // parameter, the printer id, and after a failure the remaining ones are prepared but not
        // run.
        for (const char* sql : {"DELETE FROM spool_jobs WHERE printer = ?", "DELETE FROM spool_data WHERE printer = ?",
                                "DELETE FROM spool_printers WHERE id = ?"}) {
            Stmt del(db, sql);
            del.Bind(1, h->printerId);
            ok = ok && del.Run();
        }
        // The default is cleared only if it was this printer, and in the same write, so it does
        // not go on naming a deleted id.
        if (ok && LoadDefaultPrinterId(db) == h->printerId) ok = SaveDefaultPrinterId(db, 0);
        if (!ok || !w.Commit()) {
            SetLastError(ERROR_CANTWRITE);
            return FALSE;
        }
    }
    // Files go after the commit: had it failed, the surviving job rows would still need them. Jobs
    // without a file name are skipped.
    for (const std::string& f : files) {
        if (!f.empty()) unlink(f.c_str());
    }
    return TRUE;
}

// Loads one row and packs it at the asked level. The level is settled first, since it gives the
// size of the fixed record.
WINBASEAPI BOOL WINAPI GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
    PrinterHandle* h = PrinterFromHandle(hPrinter);
    if (!h) return FALSE;
    size_t recSize = InfoSize(Level);
    if (!recSize) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    std::optional<PrinterRow> r;
    DWORD jobs = 0;
    {
        // The row and its job count are read under one lock so that they describe the same moment.
        std::lock_guard<std::recursive_mutex> guard(QuillStoreLock());
        if (!Db()) return FALSE;
        r = LoadPrinter(h->printerId);
        if (!r) return FALSE;
        jobs = CountJobs(h->printerId);
    }
    return PackAnswer(pPrinter, cbBuf, recSize, pcbNeeded, [&](Packer& p) { FillInfo(p, Level, 0, *r, jobs); });
}

// Loads the row, lays the caller's fields over it, checks the result and writes it back, all
// within one StoreWrite, so no change made in between is lost.
WINBASEAPI BOOL WINAPI SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
    PrinterHandle* h = PrinterFromHandle(hPrinter);
    if (!h) return FALSE;
    if (Level != 2) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    // Only the plain update is handled; a command such as pausing is refused before the structure
    // is looked at.
    if (Command != 0) {
        SetLastError(ERROR_INVALID_PRINTER_COMMAND);
        return FALSE;
    }
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(pPrinter);
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The rights result goes into StoreWrite instead of being tested here, so the Ok() test has to
    // stay ahead of any work on the row.
    StoreWrite w(HasAdminRights(h));
    if (!w.Ok()) return FALSE;
    sqlite3* db = w.Db();
    std::optional<PrinterRow> old = LoadPrinter(h->printerId);
    if (!old) return FALSE;
    // The old row is kept beside the copy because the rename test below compares the two names.
    PrinterRow r = *old;
    // The fields that name the printer and what it uses keep their value when
    // not given; the descriptive ones are cleared.
    if (info->pPrinterName) r.name = info->pPrinterName;
    if (info->pPortName) r.port = info->pPortName;
    if (info->pDriverName) r.driver = info->pDriverName;
    if (info->pPrintProcessor) r.printProcessor = info->pPrintProcessor;
    // Unlike in AddPrinterW, an empty datatype is not turned into RAW; it fails in
    // CheckPrinterRow.
    if (info->pDatatype) r.datatype = info->pDatatype;
    r.share = Str(info->pShareName);
    r.comment = Str(info->pComment);
    r.location = Str(info->pLocation);
    r.sepFile = Str(info->pSepFile);
    r.parameters = Str(info->pParameters);
    r.attributes = (info->Attributes & kSettableAttributes) | PRINTER_ATTRIBUTE_LOCAL;
    r.priority = info->Priority ? info->Priority : DEF_PRIORITY;
    r.defaultPriority = info->DefaultPriority;
    r.startTime = info->StartTime;
    r.untilTime = info->UntilTime;
    // A null devmode keeps the stored one, so this call cannot clear it.
    if (info->pDevMode && !CopyDevmode(info->pDevMode, &r.devmode)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (DWORD err = CheckPrinterRow(r)) {
        SetLastError(err);
        return FALSE;
    }
    // The lookup runs only when the folded name changes; otherwise the printer would find itself.
    // Renaming "Office" to "OFFICE" is therefore allowed.
    if (FoldName(r.name) != FoldName(old->name) && LoadPrinterByName(r.name)) {
        SetLastError(ERROR_PRINTER_ALREADY_EXISTS);
        return FALSE;
    }
    // The status column is left out, so an update keeps it. The id takes parameter 18, after the
    // seventeen columns.
    Stmt up(db, "UPDATE spool_printers SET key=?, name=?, share=?, port=?, driver=?, comment=?, location=?, sepfile=?,"
                " printprocessor=?, datatype=?, parameters=?, devmode=?, attributes=?, priority=?, defaultpriority=?,"
                " starttime=?, untiltime=? WHERE id=?");
    up.Bind(1, FoldName(r.name)).Bind(2, r.name).Bind(3, r.share).Bind(4, r.port).Bind(5, r.driver);
    up.Bind(6, r.comment).Bind(7, r.location).Bind(8, r.sepFile).Bind(9, r.printProcessor).Bind(10, r.datatype);
    up.Bind(11, r.parameters);
    if (r.devmode.empty())
        up.BindNull(12);
    else
        up.BindBlob(12, r.devmode.data(), r.devmode.size());
    up.Bind(13, r.attributes).Bind(14, r.priority).Bind(15, r.defaultPriority).Bind(16, r.startTime);
    up.Bind(17, r.untilTime).Bind(18, h->printerId);
    if (!up.Run() || !w.Commit()) {
        SetLastError(ERROR_CANTWRITE);
        return FALSE;
    }
    return TRUE;
}

// Copies the matching rows and their job counts under the lock, then packs them after it is
// released. Flags that select nothing on this machine give a successful, empty answer.
WINBASEAPI BOOL WINAPI EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                                     LPDWORD pcbNeeded, LPDWORD pcReturned) {
    if (!pcReturned || !pcbNeeded) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *pcReturned = 0;
    size_t recSize = InfoSize(Level);
    if (!recSize) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    std::vector<PrinterRow> rows;
    std::vector<DWORD> jobs;
    // Only this machine's printers exist: remote and network enumeration find none.
    bool local = (Flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS | PRINTER_ENUM_DEFAULT)) ||
                 ((Flags & PRINTER_ENUM_NAME) && (!Name || !*Name || LocalPrinterName(std::u16string(Name) + u"\\x")));
    if (local) {
        std::lock_guard<std::recursive_mutex> guard(QuillStoreLock());
        sqlite3* db = Db();
        if (!db) return FALSE;
        // Read only when the flag asks for it.
        int64_t def = (Flags & PRINTER_ENUM_DEFAULT) ? LoadDefaultPrinterId(db) : 0;
        Stmt s(db, (std::string(kSelectPrinter) + " ORDER BY id").c_str());
        while (s.Step()) {
            PrinterRow r = ReadPrinter(s);
            // The default flag narrows the list only when neither the local nor the name flag is
            // set; together with one of those, all printers are returned.
            if ((Flags & PRINTER_ENUM_DEFAULT) && !(Flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_NAME)) && r.id != def)
                continue;
            rows.push_back(std::move(r));
        }
        // Filled in the order of rows, because the packing below uses one index for both vectors.
        for (const PrinterRow& r : rows) jobs.push_back(CountJobs(r.id));
    }
    BOOL ok = PackAnswer(pPrinterEnum, cbBuf, recSize * rows.size(), pcbNeeded, [&](Packer& p) {
        // At level 4 on a 64-bit build a record takes 24 bytes, so the third printer's record
        // starts at 48.
        for (size_t i = 0; i < rows.size(); ++i) FillInfo(p, Level, i * recSize, rows[i], jobs[i]);
    });
    if (ok) *pcReturned = static_cast<DWORD>(rows.size());
    return ok;
}

// Sizes are in characters here, not bytes, and *pcchBuffer is both input and output: it brings the
// room available and takes back the length with its terminator.
WINBASEAPI BOOL WINAPI GetDefaultPrinterW(LPWSTR pszBuffer, LPDWORD pcchBuffer) {
    if (!pcchBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::u16string name;
    {
        std::lock_guard<std::recursive_mutex> guard(QuillStoreLock());
        sqlite3* db = Db();
        if (!db) return FALSE;
        int64_t id = LoadDefaultPrinterId(db);
        // An id whose printer no longer exists counts as no default. Both cases report
        // ERROR_FILE_NOT_FOUND, replacing the error LoadPrinter set.
        std::optional<PrinterRow> r = id ? LoadPrinter(id) : std::nullopt;
        if (!r) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return FALSE;
        }
        name = r->name;
    }
    // "Office" needs 7 characters, which the copy below turns into 14 bytes.
    DWORD need = static_cast<DWORD>(name.size() + 1);
    if (!pszBuffer || *pcchBuffer < need) {
        *pcchBuffer = need;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    memcpy(pszBuffer, name.c_str(), need * sizeof(char16_t));
    *pcchBuffer = need;
    return TRUE;
}

// Settles on a printer id first, from the name or by choosing one, and then stores it through
// SaveDefaultPrinterId. The lock is held throughout, so the chosen printer cannot be deleted by
// another holder of it before the id is saved.
WINBASEAPI BOOL WINAPI SetDefaultPrinterW(LPCWSTR pszPrinter) {
    std::lock_guard<std::recursive_mutex> guard(QuillStoreLock());
    sqlite3* db = Db();
    if (!db) return FALSE;
    int64_t id = 0;
    if (!pszPrinter || !*pszPrinter) {
        // No name: keep a default that exists, else take the first printer.
        int64_t cur = LoadDefaultPrinterId(db);
        // A default that still works is left alone and nothing is written. One that names a
        // missing printer falls through to be replaced.
        if (cur && LoadPrinter(cur)) return TRUE;
        // First means the lowest id. With no printers at all the call fails and the setting stays
        // as it was.
        Stmt first(db, "SELECT id FROM spool_printers ORDER BY id LIMIT 1");
        if (!first.Step()) {
            SetLastError(ERROR_INVALID_PRINTER_NAME);
            return FALSE;
        }
        id = first.Int(0);
    } else {
        // Accepts a path to this machine as well as a bare name. A name on another machine and an
        // unknown printer give the same error.
        std::optional<std::u16string> local = LocalPrinterName(pszPrinter);
        std::optional<PrinterRow> r = local ? LoadPrinterByName(*local) : std::nullopt;
        if (!r) {
            SetLastError(ERROR_INVALID_PRINTER_NAME);
            return FALSE;
        }
        id = r->id;
    }
    if (!SaveDefaultPrinterId(db, id)) {
        SetLastError(ERROR_CANTWRITE);
        return FALSE;
    }
    return TRUE;
}

// Writes the bytes without the CopyDevmode step that AddPrinterW and SetPrinterW use, so what is
// stored is exactly what was passed. ReadPrinter hands them to CheckStoredDevmode on the next
// load.
QUILL_CTL_API BOOL QuillSpoolerStoreRawDevmode(const char16_t* printerName, const void* bytes, size_t size) {
    if (!printerName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::recursive_mutex> guard(QuillStoreLock());
    sqlite3* db = Db();
    if (!db) return FALSE;
    std::optional<PrinterRow> r = LoadPrinterByName(printerName);
    if (!r) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
    }
    Stmt up(db, "UPDATE spool_printers SET devmode = ? WHERE id = ?");
    // A null pointer clears the devmode, whatever size says.
    if (bytes)
        up.BindBlob(1, bytes, size);
    else
        up.BindNull(1);
    up.Bind(2, r->id);
    if (!up.Run()) {
        SetLastError(ERROR_CANTWRITE);
        return FALSE;
    }
    return TRUE;
}
