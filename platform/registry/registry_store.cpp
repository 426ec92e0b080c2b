// The registry's tables and handles: schema, hive rows, key paths, values,
// and the checks that turn an HKEY into a key id. The Windows-shaped entry
// points (registry_api.cpp) call only what registry_store.h declares.
#include "registry/registry_store.h"

#include <sys/time.h>

#include <atomic>
#include <mutex>
#include <unordered_set>

#include <quillctl/root.h>
#include <windows.h>

#include "kernel/text.h"

namespace {

// A RegSession holds the store lock for its lifetime and offers the database once its tables
// exist; the other functions take that session and a key id. Keys form a tree in reg_keys through
// the parent column, with the hives at parent 0, and reg_values hangs off the key ids. Names are
// matched by their folded form and returned as first written. Handles are heap REGKEYs listed in a
// live set under g_handleLock, and a root change makes them stale by raising g_generation. The
// functions that change rows open no transaction themselves, except where predefined keys are
// created on demand, so callers must supply one.
constexpr uint32_t kKeyMagic = 0x5245474B;  // 'REGK'
// Applies to each part of a path, in UTF-16 units, not to the whole path.
constexpr size_t kMaxKeyNameLen = 255;

std::atomic<uint64_t> g_generation{1};
sqlite3* g_schemaDb = nullptr;  // connection whose tables are known to exist
uint64_t g_schemaGen = 0;

// Separate from the store lock because RegFreeHandle works without a session. Where both are held,
// the store lock is taken first.
std::mutex g_handleLock;
// Tells whether a pointer is a handle without reading through it.
std::unordered_set<REGKEY*>& LiveHandles() {
    static std::unordered_set<REGKEY*> live;
    return live;
}

// Taking the store lock makes the change wait for sessions in other threads. Old handles stay
// allocated until closed, but no longer resolve.
void OnRootChange() {
    std::lock_guard<std::recursive_mutex> guard(QuillStoreLock());
    ++g_generation;
    g_schemaDb = nullptr;
}

struct RootChangeHook {
    RootChangeHook() { QuillOnRootChange(OnRootChange); }
};

// The function's static is built once, even with several threads, so the callback is registered a
// single time.
void EnsureHooked() { static RootChangeHook hook; }

int64_t NowMs() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<int64_t>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}

// A prepared statement that finalizes itself.
class Stmt {
public:
    // A failed prepare leaves m_stmt null; Bind then does nothing and Step returns SQLITE_ERROR,
    // so callers can chain calls and test only the last result.
    Stmt(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) m_stmt = nullptr;
    }
    ~Stmt() {
        if (m_stmt) sqlite3_finalize(m_stmt);
    }
    bool Ok() const { return m_stmt != nullptr; }
    Stmt& Bind(int i, int64_t v) {
        if (m_stmt) sqlite3_bind_int64(m_stmt, i, v);
        return *this;
    }
    Stmt& Bind(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the text. Callers bind temporaries such as
        // RegFoldName(name), which are gone before Step runs.
        if (m_stmt) sqlite3_bind_text(m_stmt, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& BindBlob(int i, const BYTE* data, DWORD size) {
        // A zero-length value is stored as an empty blob, not NULL, so it
        // reads back as present.
        static const BYTE empty = 0;
        if (m_stmt) sqlite3_bind_blob(m_stmt, i, size ? data : &empty, static_cast<int>(size), SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int Step() { return m_stmt ? sqlite3_step(m_stmt) : SQLITE_ERROR; }
    // For statements that return no rows: a row counts as failure here.
    bool Run() { return Step() == SQLITE_DONE; }
    // Column readers are valid only after Step gave SQLITE_ROW. Columns count from 0, bind
    // positions from 1.
    int64_t Int(int col) const { return sqlite3_column_int64(m_stmt, col); }
    std::u16string Text(int col) const {
        const unsigned char* t = sqlite3_column_text(m_stmt, col);
        // Asked for after sqlite3_column_text, so the count is that of the UTF-8 form just
        // returned.
        int n = sqlite3_column_bytes(m_stmt, col);
        return t ? QuillUtf8ToUtf16(std::string_view(reinterpret_cast<const char*>(t), n)) : std::u16string();
    }
    std::vector<BYTE> Blob(int col) const {
        const BYTE* b = static_cast<const BYTE*>(sqlite3_column_blob(m_stmt, col));
        int n = sqlite3_column_bytes(m_stmt, col);
        // SQLite returns a null pointer for a zero-length blob, so an empty value arrives here as
        // an empty vector.
        return b ? std::vector<BYTE>(b, b + n) : std::vector<BYTE>();
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

bool EnsureSchema(sqlite3* db) {
    // Both the connection and the generation must match, so the tables are checked again after a
    // root change.
    if (g_schemaDb == db && g_schemaGen == g_generation) return true;
    // AUTOINCREMENT keeps ids of deleted rows from being reused, so a handle to a deleted key
    // cannot come to mean a newer one. The UNIQUE pairs allow one row per folded name within a
    // key.
    const char* sql = "CREATE TABLE IF NOT EXISTS reg_keys("
                      " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                      " parent INTEGER NOT NULL,"
                      " name TEXT NOT NULL,"
                      " fold TEXT NOT NULL,"
                      " written INTEGER NOT NULL,"
                      " UNIQUE(parent, fold));"
                      "CREATE TABLE IF NOT EXISTS reg_values("
                      " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                      " key INTEGER NOT NULL,"
                      " name TEXT NOT NULL,"
                      " fold TEXT NOT NULL,"
                      " type INTEGER NOT NULL,"
                      " data BLOB NOT NULL,"
                      " UNIQUE(key, fold));";
    if (!QuillStoreExec(db, sql)) return false;
    g_schemaDb = db;
    g_schemaGen = g_generation;
    return true;
}

// The id of a hive row (parent 0), created when missing.
int64_t HiveId(RegSession& s, const char16_t* name) {
    // The lookup comes first so that a transaction is opened only when the hive is really missing.
    int64_t id = RegFindChild(s, 0, name);
    if (id) return id;
    QuillStoreTxn txn(s.Db());
    if (!txn.Ok()) return 0;
    bool created = false;
    id = RegCreatePath(s, 0, {name}, &created);
    if (!id || !txn.Commit()) return 0;
    return id;
}

// Resolves start\path, creating what is missing (for the predefined keys
// that stand on other keys: HKCU and HKCR).
int64_t DerivedKey(RegSession& s, int64_t start, const std::vector<std::u16string>& parts) {
    // 0 is a failed HiveId here; going on would search and create at the hive level, whose parent
    // is also 0.
    if (!start) return 0;
    int64_t id = RegFindPath(s, start, parts);
    if (id) return id;
    QuillStoreTxn txn(s.Db());
    if (!txn.Ok()) return 0;
    bool created = false;
    id = RegCreatePath(s, start, parts, &created);
    if (!id || !txn.Commit()) return 0;
    return id;
}

// The kernel's user-name setting picks the hive of HKEY_CURRENT_USER.
std::u16string CurrentUserName() {
    WCHAR buf[257] = {};
    DWORD n = 257;
    // If the name cannot be read or is empty, a fixed one keeps HKEY_CURRENT_USER usable.
    if (!GetUserNameW(buf, &n) || !buf[0]) return u"User";
    return buf;
}

}  // namespace

RegSession::RegSession() {
    EnsureHooked();
    // The lock is taken even if the database then fails to open, because the destructor always
    // unlocks. It is recursive, so a thread that holds it may open another session.
    QuillStoreLock().lock();
    sqlite3* db = QuillStoreDb();
    if (db && EnsureSchema(db)) m_db = db;
}

RegSession::~RegSession() { QuillStoreLock().unlock(); }

bool RegIsPredefined(HKEY hKey) {
    uint64_t v = reinterpret_cast<uint64_t>(hKey);
    // Predefined handles are 32-bit constants sign-extended to 64 bits, so 0x80000002 arrives as
    // 0xFFFFFFFF80000002.
    return v >= 0xFFFFFFFF80000000ull && v <= 0xFFFFFFFF80000005ull;
}

LONG RegResolveHandle(RegSession& s, HKEY hKey, REGKEY* out) {
    if (!s.Ok()) return ERROR_REGISTRY_IO_FAILED;
    if (RegIsPredefined(hKey)) {
        int64_t id = 0;
        if (hKey == HKEY_LOCAL_MACHINE) {
            id = HiveId(s, u"HKEY_LOCAL_MACHINE");
        } else if (hKey == HKEY_USERS) {
            id = HiveId(s, u"HKEY_USERS");
        } else if (hKey == HKEY_CURRENT_USER) {
            // HKEY_CURRENT_USER is the user's key under HKEY_USERS. It is created on first use, so
            // even a read through it may write to the store.
            id = DerivedKey(s, HiveId(s, u"HKEY_USERS"), {CurrentUserName()});
        } else if (hKey == HKEY_CLASSES_ROOT) {
            id = DerivedKey(s, HiveId(s, u"HKEY_LOCAL_MACHINE"), {u"SOFTWARE", u"Classes"});
        } else {
            // HKEY_PERFORMANCE_DATA and HKEY_CURRENT_CONFIG fall in the predefined range but have
            // no hive here.
            return ERROR_INVALID_HANDLE;
        }
        if (!id) return ERROR_REGISTRY_IO_FAILED;
        out->magic = kKeyMagic;
        out->id = id;
        // Predefined keys carry full rights, so the access tests in the entry points pass for
        // them.
        out->access = KEY_ALL_ACCESS;
        out->generation = g_generation;
        return ERROR_SUCCESS;
    }
    REGKEY* key = reinterpret_cast<REGKEY*>(hKey);
    {
        std::lock_guard<std::mutex> guard(g_handleLock);
        // Membership must be tested before magic, since key may point to freed memory or be no
        // pointer at all. The copy is made under the same lock, so another thread closing the
        // handle cannot free it midway.
        if (!key || !LiveHandles().count(key) || key->magic != kKeyMagic) return ERROR_INVALID_HANDLE;
        *out = *key;
    }
    if (out->generation != g_generation) return ERROR_INVALID_HANDLE;
    // The key may have been deleted through another handle while this one stayed open.
    if (!RegKeyExists(s, out->id)) return ERROR_KEY_DELETED;
    return ERROR_SUCCESS;
}

// The caller owns the handle and must give it back through RegFreeHandle, or it stays in the live
// set.
HKEY RegNewHandle(int64_t id, REGSAM access) {
    REGKEY* key = new REGKEY;
    key->magic = kKeyMagic;
    key->id = id;
    key->access = access;
    key->generation = g_generation;
    std::lock_guard<std::mutex> guard(g_handleLock);
    LiveHandles().insert(key);
    return reinterpret_cast<HKEY>(key);
}

bool RegFreeHandle(HKEY hKey) {
    REGKEY* key = reinterpret_cast<REGKEY*>(hKey);
    std::lock_guard<std::mutex> guard(g_handleLock);
    // Erasing first decides ownership: of two threads closing the same handle only one gets past
    // this line and deletes it.
    if (!LiveHandles().erase(key)) return false;
    key->magic = 0;
    delete key;
    return true;
}

bool RegSplitPath(const char16_t* path, std::vector<std::u16string>* parts) {
    parts->clear();
    // No path is valid and gives no parts, which the callers take as the starting key itself.
    if (!path || !*path) return true;
    std::u16string p(path);
    if (p[0] == u'\\') return false;
    if (p.back() == u'\\') p.pop_back();
    size_t pos = 0;
    while (true) {
        size_t next = p.find(u'\\', pos);
        std::u16string part = p.substr(pos, next == std::u16string::npos ? std::u16string::npos : next - pos);
        // An empty part comes from doubled backslashes, as in A\\B. On failure parts may already
        // hold the earlier ones, so callers must not use it.
        if (part.empty() || part.size() > kMaxKeyNameLen) return false;
        parts->push_back(part);
        if (next == std::u16string::npos) return true;
        pos = next + 1;
    }
}

std::string RegFoldName(std::u16string_view name) {
    std::u16string up;
    up.reserve(name.size());
    // Folding goes unit by unit. The result is used only for matching and ordering, never shown as
    // a name.
    for (char16_t c : name) up.push_back(QuillUpcaseChar(c));
    return QuillUtf16ToUtf8(up);
}

int64_t RegFindChild(RegSession& s, int64_t parent, std::u16string_view name) {
    Stmt st(s.Db(), "SELECT id FROM reg_keys WHERE parent=? AND fold=?");
    st.Bind(1, parent).Bind(2, RegFoldName(name));
    // 0 stands for no such child and also for a failed query.
    return st.Step() == SQLITE_ROW ? st.Int(0) : 0;
}

int64_t RegFindPath(RegSession& s, int64_t start, const std::vector<std::u16string>& parts) {
    int64_t id = start;
    for (const auto& part : parts) {
        id = RegFindChild(s, id, part);
        // The walk must stop at the first missing part, because going on with id 0 would search
        // among the hives.
        if (!id) return 0;
    }
    return id;
}

int64_t RegCreatePath(RegSession& s, int64_t start, const std::vector<std::u16string>& parts, bool* created) {
    int64_t id = start;
    *created = false;
    for (const auto& part : parts) {
        int64_t child = RegFindChild(s, id, part);
        // created describes the last part handled, so an existing child sets it back to false.
        if (child) {
            id = child;
            *created = false;
            continue;
        }
        Stmt ins(s.Db(), "INSERT INTO reg_keys(parent, name, fold, written) VALUES(?,?,?,?)");
        ins.Bind(1, id).Bind(2, QuillUtf16ToUtf8(part)).Bind(3, RegFoldName(part)).Bind(4, NowMs());
        // Levels inserted before a failure are still in the database at this point; the caller's
        // transaction has to discard them.
        if (!ins.Run()) return 0;
        // The parent's time changes because it gained a subkey. The UPDATE does not affect
        // sqlite3_last_insert_rowid, so the next line still gets the new key's id.
        RegTouchKey(s, id);
        id = sqlite3_last_insert_rowid(s.Db());
        *created = true;
    }
    return id;
}

bool RegKeyExists(RegSession& s, int64_t id) {
    Stmt st(s.Db(), "SELECT 1 FROM reg_keys WHERE id=?");
    st.Bind(1, id);
    return st.Step() == SQLITE_ROW;
}

void RegTouchKey(RegSession& s, int64_t key) {
    Stmt st(s.Db(), "UPDATE reg_keys SET written=? WHERE id=?");
    st.Bind(1, NowMs()).Bind(2, key);
    st.Run();
}

bool RegReadValue(RegSession& s, int64_t key, std::u16string_view name, REGVALUE* out) {
    Stmt st(s.Db(), "SELECT name, type, data FROM reg_values WHERE key=? AND fold=?");
    st.Bind(1, key).Bind(2, RegFoldName(name));
    if (st.Step() != SQLITE_ROW) return false;
    // The stored spelling is returned, which may differ in case from the name asked for.
    out->name = st.Text(0);
    out->type = static_cast<DWORD>(st.Int(1));
    out->data = st.Blob(2);
    return true;
}

bool RegWriteValue(RegSession& s, int64_t key, std::u16string_view name, DWORD type, const BYTE* data, DWORD size) {
    // An existing value keeps its row (and so its place in the enumeration
    // order and the case of its name); a new one is appended.
    Stmt up(s.Db(), "UPDATE reg_values SET type=?, data=? WHERE key=? AND fold=?");
    up.Bind(1, type).BindBlob(2, data, size).Bind(3, key).Bind(4, RegFoldName(name));
    if (!up.Run()) return false;
    // sqlite3_changes counts the rows the UPDATE matched, even if the data was the same, so 0
    // means there is no such value yet. It must be read before another statement changes rows.
    if (sqlite3_changes(s.Db()) == 0) {
        Stmt ins(s.Db(), "INSERT INTO reg_values(key, name, fold, type, data) VALUES(?,?,?,?,?)");
        ins.Bind(1, key).Bind(2, QuillUtf16ToUtf8(name)).Bind(3, RegFoldName(name)).Bind(4, type);
        ins.BindBlob(5, data, size);
        if (!ins.Run()) return false;
    }
    RegTouchKey(s, key);
    return true;
}

bool RegRemoveValue(RegSession& s, int64_t key, std::u16string_view name, bool* existed) {
    Stmt st(s.Db(), "DELETE FROM reg_values WHERE key=? AND fold=?");
    st.Bind(1, key).Bind(2, RegFoldName(name));
    if (!st.Run()) return false;
    *existed = sqlite3_changes(s.Db()) > 0;
    // The key's time moves only if a row was removed.
    if (*existed) RegTouchKey(s, key);
    return true;
}

bool RegValueAt(RegSession& s, int64_t key, DWORD index, REGVALUE* out) {
    // Ordering by id gives the order of first writing. An index past the end yields no row.
    Stmt st(s.Db(), "SELECT name, type, data FROM reg_values WHERE key=? ORDER BY id LIMIT 1 OFFSET ?");
    st.Bind(1, key).Bind(2, index);
    if (st.Step() != SQLITE_ROW) return false;
    out->name = st.Text(0);
    out->type = static_cast<DWORD>(st.Int(1));
    out->data = st.Blob(2);
    return true;
}

bool RegSubkeyAt(RegSession& s, int64_t key, DWORD index, std::u16string* name, int64_t* written) {
    // Subkeys are ordered by folded name, so case does not affect their place.
    Stmt st(s.Db(), "SELECT name, written FROM reg_keys WHERE parent=? ORDER BY fold LIMIT 1 OFFSET ?");
    st.Bind(1, key).Bind(2, index);
    if (st.Step() != SQLITE_ROW) return false;
    *name = st.Text(0);
    *written = st.Int(1);
    return true;
}

bool RegKeyInfo(RegSession& s, int64_t key, REGKEYINFO* out) {
    *out = REGKEYINFO();
    {
        Stmt st(s.Db(), "SELECT name FROM reg_keys WHERE parent=?");
        st.Bind(1, key);
        int rc;
        while ((rc = st.Step()) == SQLITE_ROW) {
            ++out->subKeys;
            // The length is taken after conversion because SQLite would count characters, while a
            // character outside the basic plane takes 2 UTF-16 units.
            DWORD len = static_cast<DWORD>(st.Text(0).size());
            if (len > out->maxSubKeyLen) out->maxSubKeyLen = len;
        }
        // The loop also ends on an error; only SQLITE_DONE shows that all rows were counted.
        if (rc != SQLITE_DONE) return false;
    }
    {
        // For a blob length() gives bytes, so the data itself need not be fetched.
        Stmt st(s.Db(), "SELECT name, length(data) FROM reg_values WHERE key=?");
        st.Bind(1, key);
        int rc;
        while ((rc = st.Step()) == SQLITE_ROW) {
            ++out->values;
            DWORD len = static_cast<DWORD>(st.Text(0).size());
            if (len > out->maxValueNameLen) out->maxValueNameLen = len;
            DWORD size = static_cast<DWORD>(st.Int(1));
            if (size > out->maxValueLen) out->maxValueLen = size;
        }
        if (rc != SQLITE_DONE) return false;
    }
    Stmt st(s.Db(), "SELECT written FROM reg_keys WHERE id=?");
    st.Bind(1, key);
    if (st.Step() == SQLITE_ROW) out->written = st.Int(0);
    return true;
}

bool RegHasSubkeys(RegSession& s, int64_t key) {
    Stmt st(s.Db(), "SELECT 1 FROM reg_keys WHERE parent=? LIMIT 1");
    st.Bind(1, key);
    return st.Step() == SQLITE_ROW;
}

bool RegDeleteSubtree(RegSession& s, int64_t key, bool childrenOnly) {
    // The recursive query yields the key itself and then, level by level, all keys below it.
    const char* tree =
        "WITH RECURSIVE t(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM reg_keys k JOIN t ON k.parent=t.id) ";
    // Values go before keys: both statements rebuild the tree from reg_keys, which could no longer
    // be walked once the keys were gone.
    std::string delValues = std::string(tree) + "DELETE FROM reg_values WHERE key IN (SELECT id FROM t)";
    std::string delKeys = std::string(tree) + "DELETE FROM reg_keys WHERE id IN (SELECT id FROM t) AND id<>?2";
    if (!childrenOnly) {
        // The parent is found through the key's own row, so its time must be set before that row
        // is deleted. A hive has parent 0 and matches no row.
        Stmt touch(s.Db(), "UPDATE reg_keys SET written=? WHERE id=(SELECT parent FROM reg_keys WHERE id=?)");
        touch.Bind(1, NowMs()).Bind(2, key);
        if (!touch.Run()) return false;
    }
    Stmt v(s.Db(), delValues.c_str());
    v.Bind(1, key);
    if (!v.Run()) return false;
    Stmt k(s.Db(), delKeys.c_str());
    // The id in ?2 is spared. With childrenOnly that is the key itself; otherwise -1, which no row
    // has, so the whole subtree goes. The key's own values are deleted either way.
    k.Bind(1, key).Bind(2, childrenOnly ? key : -1);
    if (!k.Run()) return false;
    if (childrenOnly) RegTouchKey(s, key);
    return true;
}

// Turns Unix milliseconds into 100 ns steps since 1601, 10000 to the millisecond, then splits them
// into two halves. For 0 the sum is 116444736000000000, high half 0x019DB1DE and low half
// 0xD53E8000.
FILETIME RegFileTime(int64_t unixMs) {
    // 11644473600 s lie between 1601-01-01 and 1970-01-01.
    uint64_t t = (static_cast<uint64_t>(unixMs) + 11644473600000ull) * 10000ull;
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(t);
    ft.dwHighDateTime = static_cast<DWORD>(t >> 32);
    return ft;
}
