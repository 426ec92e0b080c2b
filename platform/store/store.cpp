// The shared SQLite store of the system root. One connection per process, in
// WAL mode with a busy timeout so two processes (the printer-interface process
// and a printing one) can use it at once.
#include "store.h"

#include <quillctl/root.h>

#include <string>

namespace {

sqlite3* g_db = nullptr;
bool g_hooked = false;

void CloseDb() {
    std::lock_guard<std::recursive_mutex> guard(QuillStoreLock());
    if (g_db) sqlite3_close(g_db);
    g_db = nullptr;
}

}  // namespace

std::recursive_mutex& QuillStoreLock() {
    static std::recursive_mutex lock;
    return lock;
}

sqlite3* QuillStoreDb() {
    std::lock_guard<std::recursive_mutex> guard(QuillStoreLock());
    if (!g_hooked) {
        g_hooked = true;
        QuillOnRootChange(CloseDb);
    }
    if (g_db) return g_db;
    std::string path = std::string(QuillGetSystemRoot()) + "/registry.sqlite";
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        if (db) sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 10000);
    QuillStoreExec(db, "PRAGMA journal_mode=WAL");
    QuillStoreExec(db, "PRAGMA synchronous=NORMAL");
    g_db = db;
    return g_db;
}

bool QuillStoreExec(sqlite3* db, const char* sql) {
    return db && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

QuillStoreTxn::QuillStoreTxn(sqlite3* db) : m_db(db) { m_ok = QuillStoreExec(db, "BEGIN IMMEDIATE"); }

QuillStoreTxn::~QuillStoreTxn() {
    if (m_ok && !m_done) QuillStoreExec(m_db, "ROLLBACK");
}

bool QuillStoreTxn::Commit() {
    if (!m_ok || m_done) return false;
    m_done = true;
    if (QuillStoreExec(m_db, "COMMIT")) return true;
    QuillStoreExec(m_db, "ROLLBACK");
    return false;
}
