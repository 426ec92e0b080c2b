// The spooler's tables in the system root's database, the statement wrapper,
// name folding, the record packer and the machine and user names that jobs and
// printer names carry. Every table is prefixed spool_ (the registry has reg_).
#include "spooler/spool_internal.h"

#include <quillctl/root.h>

#include <cstring>
#include <mutex>

#include "kernel/text.h"
#include "spooler/builtin_forms.h"

namespace spool {

namespace {

// Set once the tables, the built-in forms and the dead-job pass are done for the current root in
// this process. It is read and written under the store lock; while it is false, Db() does that
// work again.
bool g_ready = false;

// The variable exists for its initializer, which registers the callback during static
// initialization. A new root means another database, so Db() must prepare its tables afresh. The
// lock is recursive, so a thread already holding it can change the root without blocking itself.
const bool g_hooked = [] {
    QuillOnRootChange([] {
        std::lock_guard<std::recursive_mutex> guard(QuillStoreLock());
        g_ready = false;
    });
    return true;
}();

// Every statement is IF NOT EXISTS, so a column added here does not reach a table that already
// exists. AUTOINCREMENT keeps the id of a deleted printer from being given to a new one, so a
// handle still holding the old id finds no row. The key of spool_forms is not unique because
// nameless forms share the empty key.
const char kSchema[] = "CREATE TABLE IF NOT EXISTS spool_printers("
                       " id INTEGER PRIMARY KEY AUTOINCREMENT, key TEXT UNIQUE NOT NULL, name TEXT NOT NULL,"
                       " share TEXT, port TEXT, driver TEXT, comment TEXT, location TEXT, sepfile TEXT,"
                       " printprocessor TEXT, datatype TEXT, parameters TEXT, devmode BLOB,"
                       " attributes INTEGER, priority INTEGER, defaultpriority INTEGER,"
                       " starttime INTEGER, untiltime INTEGER, status INTEGER);"
                       "CREATE TABLE IF NOT EXISTS spool_drivers("
                       " key TEXT NOT NULL, environment TEXT NOT NULL, version INTEGER, name TEXT,"
                       " driverpath TEXT, datafile TEXT, configfile TEXT, helpfile TEXT, dependent BLOB,"
                       " monitor TEXT, datatype TEXT, PRIMARY KEY(key, environment));"
                       "CREATE TABLE IF NOT EXISTS spool_data("
                       " printer INTEGER NOT NULL, keykey TEXT NOT NULL, keyname TEXT, valuekey TEXT NOT NULL,"
                       " valuename TEXT, type INTEGER, data BLOB, PRIMARY KEY(printer, keykey, valuekey));"
                       "CREATE TABLE IF NOT EXISTS spool_forms("
                       " position INTEGER PRIMARY KEY, key TEXT NOT NULL, name TEXT NOT NULL, flags INTEGER,"
                       " cx INTEGER, cy INTEGER, l INTEGER, t INTEGER, r INTEGER, b INTEGER);"
                       "CREATE TABLE IF NOT EXISTS spool_jobs("
                       " id INTEGER PRIMARY KEY AUTOINCREMENT, printer INTEGER NOT NULL, document TEXT, user TEXT,"
                       " machine TEXT, datatype TEXT, status INTEGER, pages INTEGER, size INTEGER,"
                       " submitted BLOB, devmode BLOB, file TEXT, output TEXT);"
                       "CREATE TABLE IF NOT EXISTS spool_ports("
                       " key TEXT PRIMARY KEY, name TEXT NOT NULL, monitor TEXT, description TEXT, address TEXT,"
                       " portnumber INTEGER, type INTEGER);"
                       "CREATE TABLE IF NOT EXISTS spool_settings(name TEXT PRIMARY KEY, value TEXT);";

// The built-in forms go in once per database; a deleted one stays as its
// blanked row, so seeding never brings it back.
bool SeedForms(sqlite3* db) {
    // Blanked rows count too, as they keep their position. If the table holds positions 1 to 118
    // and the program now has 120 forms, the counts differ and the loop below runs, but OR IGNORE
    // skips the first 118 and adds only 119 and 120.
    Stmt count(db, "SELECT count(*) FROM spool_forms WHERE position <= ?");
    count.Bind(1, static_cast<int64_t>(BuiltinFormCount()));
    if (!count.Step()) return false;
    if (count.Int(0) == static_cast<int64_t>(BuiltinFormCount())) return true;
    for (size_t i = 0; i < BuiltinFormCount(); ++i) {
        const BUILTINFORM& f = BuiltinForm(i);
        Stmt ins(db, "INSERT OR IGNORE INTO spool_forms(position, key, name, flags, cx, cy, l, t, r, b)"
                     " VALUES(?, ?, ?, ?, ?, ?, 0, 0, ?, ?)");
        std::u16string name = f.name ? f.name : u"";
        ins.Bind(1, static_cast<int64_t>(i + 1)).Bind(2, FoldName(name)).Bind(3, name);
        // A form without a name gets its row with flags 0. The imageable area is the whole sheet:
        // left and top are 0, right and bottom repeat cx and cy.
        ins.Bind(4, name.empty() ? 0 : FORM_BUILTIN).Bind(5, f.cx).Bind(6, f.cy).Bind(7, f.cx).Bind(8, f.cy);
        if (!ins.Run()) return false;
    }
    return true;
}

}  // namespace

sqlite3* Db() {
    sqlite3* db = QuillStoreDb();
    if (!db) {
        SetLastError(ERROR_CANTOPEN);
        return nullptr;
    }
    if (g_ready) return db;
    // A read-only database is read as it is: its tables were made when it was written.
    if (sqlite3_db_readonly(db, "main") == 1) {
        g_ready = true;
        return db;
    }
    // Tables, forms and job recovery share one transaction. A failure on the way leaves g_ready
    // false, so the next call starts over.
    QuillStoreTxn txn(db);
    if (!txn.Ok() || !QuillStoreExec(db, kSchema) || !SeedForms(db)) {
        SetLastError(ERROR_CANTOPEN);
        return nullptr;
    }
    RecoverDeadJobs(db);
    if (!txn.Commit()) {
        SetLastError(ERROR_CANTOPEN);
        return nullptr;
    }
    // Set only after the commit succeeded; any earlier and a failed commit would leave later calls
    // using tables that were not made.
    g_ready = true;
    return db;
}

// ---------------------------------------------------------------- Stmt

Stmt::Stmt(sqlite3* db, const char* sql) {
    // Only the first statement of sql is compiled, so a script such as kSchema goes through
    // QuillStoreExec instead. After a failed prepare the binds do nothing, Step() is false and
    // Run() reports the failure, so callers may chain without checking first.
    if (!db || sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
        m_stmt = nullptr;
        m_failed = true;
    }
}

Stmt::~Stmt() {
    if (m_stmt) sqlite3_finalize(m_stmt);
}

Stmt& Stmt::Bind(int i, std::u16string_view s) {
    // The length is in bytes: "A4" passes 4. SQLITE_TRANSIENT makes SQLite copy the text, so a
    // temporary such as FoldName's result may be bound.
    if (m_stmt) sqlite3_bind_text16(m_stmt, i, s.data(), static_cast<int>(s.size() * 2), SQLITE_TRANSIENT);
    return *this;
}

Stmt& Stmt::Bind(int i, int64_t v) {
    if (m_stmt) sqlite3_bind_int64(m_stmt, i, v);
    return *this;
}

Stmt& Stmt::BindBlob(int i, const void* p, size_t n) {
    if (m_stmt) {
        // A zero-length blob is kept as an empty blob, not as NULL.
        static const uint8_t kEmpty = 0;
        // SQLite binds NULL for a null pointer whatever the length, and an empty vector's data()
        // may be null, hence the stand-by byte.
        sqlite3_bind_blob(m_stmt, i, n ? p : &kEmpty, static_cast<int>(n), SQLITE_TRANSIENT);
    }
    return *this;
}

Stmt& Stmt::BindNull(int i) {
    if (m_stmt) sqlite3_bind_null(m_stmt, i);
    return *this;
}

bool Stmt::Step() {
    if (!m_stmt) return false;
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    // The flag stays set once raised, so Failed() still tells after a loop over Step() has ended.
    if (rc != SQLITE_DONE) m_failed = true;
    return false;
}

bool Stmt::Run() {
    while (Step()) {
    }
    return !m_failed;
}

// Columns count from 0, unlike Bind. The text is fetched before its length, since the fetch may
// convert it to UTF-16 and change the byte count. The copy is needed because SQLite's pointer
// lasts only until the next step. NULL reads as an empty string; IsNull() tells them apart.
std::u16string Stmt::Text(int col) const {
    const void* p = sqlite3_column_text16(m_stmt, col);
    if (!p) return {};
    int n = sqlite3_column_bytes16(m_stmt, col);
    return std::u16string(static_cast<const char16_t*>(p), static_cast<size_t>(n) / 2);
}

int64_t Stmt::Int(int col) const { return sqlite3_column_int64(m_stmt, col); }

std::vector<uint8_t> Stmt::Blob(int col) const {
    const uint8_t* p = static_cast<const uint8_t*>(sqlite3_column_blob(m_stmt, col));
    int n = sqlite3_column_bytes(m_stmt, col);
    // NULL and a zero-length blob both come back as an empty vector.
    if (!p || n <= 0) return {};
    return std::vector<uint8_t>(p, p + n);
}

bool Stmt::IsNull(int col) const { return sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }

std::u16string FoldName(std::u16string_view s) {
    std::u16string out(s);
    // Each UTF-16 unit is mapped on its own, so the length does not change.
    for (char16_t& c : out) c = QuillUpcaseChar(c);
    return out;
}

// ---------------------------------------------------------------- names

std::u16string UserName() {
    char16_t buf[UNLEN + 1] = {};
    DWORD n = UNLEN + 1;
    if (!GetUserNameW(buf, &n)) return u"";
    return buf;
}

std::u16string MachineName() {
    char16_t buf[MAX_COMPUTERNAME_LENGTH + 2] = {};
    DWORD n = MAX_COMPUTERNAME_LENGTH + 1;
    // The fallback carries the two backslashes as well, because LocalPrinterName cuts two
    // characters off whatever comes back.
    if (!GetComputerNameW(buf, &n)) return u"\\\\LOCALHOST";
    return std::u16string(u"\\\\") + buf;
}

std::optional<std::u16string> LocalPrinterName(std::u16string_view name) {
    // A name without two leading backslashes is taken as local and returned unchanged.
    if (name.size() < 2 || name[0] != u'\\' || name[1] != u'\\') return std::u16string(name);
    size_t slash = name.find(u'\\', 2);
    // For "\\PC\Laser" slash is 4, so the server is the 2 characters from index 2, "PC", and the
    // result is "Laser".
    std::u16string_view server = name.substr(2, slash == std::u16string_view::npos ? name.size() - 2 : slash - 2);
    std::u16string self = MachineName().substr(2);
    if (QuillCompareU16(server, self, true) != 0 && QuillCompareU16(server, u"localhost", true) != 0)
        return std::nullopt;
    // The bare machine name gives an empty string, which is distinct from the nullopt of another
    // machine.
    if (slash == std::u16string_view::npos) return std::u16string();
    return std::u16string(name.substr(slash + 1));
}

// ---------------------------------------------------------------- devmodes

namespace {

// The end of dmFields: offset 72 plus 4 gives 76 bytes. A blob this long also holds dmSize and
// dmDriverExtra, which lie before it.
constexpr size_t kDevmodeMinimum = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);

}  // namespace

void CheckStoredDevmode(std::vector<uint8_t>* blob) {
    if (blob->size() < kDevmodeMinimum) {
        blob->clear();
        return;
    }
    // dmSize and dmDriverExtra, little-endian at their offsets.
    const uint8_t* p = blob->data();
    const size_t size = p[offsetof(DEVMODEW, dmSize)] | (p[offsetof(DEVMODEW, dmSize) + 1] << 8);
    const size_t extra = p[offsetof(DEVMODEW, dmDriverExtra)] | (p[offsetof(DEVMODEW, dmDriverExtra) + 1] << 8);
    // With dmSize 220 and dmDriverExtra 100, a blob of 400 bytes is cut to 320 and one of 300 is
    // emptied.
    if (size < kDevmodeMinimum || size > sizeof(DEVMODEW) || size + extra > blob->size()) {
        blob->clear();
        return;
    }
    blob->resize(size + extra);
}

bool CopyDevmode(const DEVMODEW* dm, std::vector<uint8_t>* out) {
    out->clear();
    // No devmode is a valid answer: true with out empty. False means a dmSize out of range, also
    // with out empty. Otherwise dm must be readable for dmSize + dmDriverExtra bytes.
    if (!dm) return true;
    if (dm->dmSize < kDevmodeMinimum || dm->dmSize > sizeof(DEVMODEW)) return false;
    size_t total = static_cast<size_t>(dm->dmSize) + dm->dmDriverExtra;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(dm);
    out->assign(p, p + total);
    return true;
}

// ---------------------------------------------------------------- packing

void Packer::PutRecord(size_t offset, const void* rec, size_t n) {
    // The space was counted by the constructor's recordBytes, so m_need does not move. Records go
    // in after their strings are placed, since they hold the pointers String() and the others
    // return.
    if (m_buf) memcpy(m_buf + offset, rec, n);
}

size_t Packer::Reserve(size_t n, size_t align) {
    // m_need is both the running total and the next free offset. At 101 with align 2 the item
    // starts at 102, and 6 bytes move m_need to 108. Offsets are aligned from the buffer's start,
    // so addresses are aligned only if the buffer is. Both passes must reserve the same items in
    // the same order, or the second outgrows the size checked.
    size_t off = (m_need + align - 1) / align * align;
    m_need = off + n;
    return off;
}

LPWSTR Packer::String(std::u16string_view s) {
    size_t off = Reserve((s.size() + 1) * sizeof(char16_t), alignof(char16_t));
    if (!m_buf) return nullptr;
    LPWSTR dst = reinterpret_cast<LPWSTR>(m_buf + off);
    if (!s.empty()) memcpy(dst, s.data(), s.size() * sizeof(char16_t));
    dst[s.size()] = 0;
    return dst;
}

LPWSTR Packer::MultiString(const std::vector<std::u16string>& list) {
    // The 1 is the closing terminator. {"a", "bc"} takes 1 + 2 + 3 = 6 units, or 12 bytes; an
    // empty list is a single zero.
    size_t units = 1;
    for (const auto& s : list) units += s.size() + 1;
    size_t off = Reserve(units * sizeof(char16_t), alignof(char16_t));
    if (!m_buf) return nullptr;
    LPWSTR dst = reinterpret_cast<LPWSTR>(m_buf + off);
    LPWSTR at = dst;
    for (const auto& s : list) {
        memcpy(at, s.data(), s.size() * sizeof(char16_t));
        at += s.size();
        *at++ = 0;
    }
    *at = 0;
    return dst;
}

LPBYTE Packer::Bytes(const void* p, size_t n, size_t align) {
    // Even with n 0 the total is rounded up to align.
    size_t off = Reserve(n, align);
    if (!m_buf) return nullptr;
    if (n) memcpy(m_buf + off, p, n);
    return m_buf + off;
}

StoreWrite::StoreWrite(bool rights) {
    if (!rights) {
        SetLastError(ERROR_ACCESS_DENIED);
        return;
    }
    // The lock comes first because Db() requires it. As m_lock is declared before m_txn, it is
    // destroyed after it, so a rollback still runs under the lock.
    m_lock = std::unique_lock<std::recursive_mutex>(QuillStoreLock());
    m_db = spool::Db();
    if (!m_db) return;
    // Begun after Db() has returned, so its own setup transaction is already finished.
    m_txn.emplace(m_db);
    if (!m_txn->Ok()) SetLastError(ERROR_CANTWRITE);
}

}  // namespace spool
