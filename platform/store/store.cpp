// The shared SQLite store of the system root. One connection per process, in
// WAL mode with a busy timeout so two processes (the printer-interface process
// and a printing one) can use it at once.
#include "store.h"

#include <quillctl/root.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

sqlite3* g_db = nullptr;
bool g_hooked = false;

void CloseDb() {
    std::lock_guard<std::recursive_mutex> guard(QuillStoreLock());
    if (g_db) sqlite3_close(g_db);
    g_db = nullptr;
}

// Makes the database file (when missing) and settles its mode before SQLite
// opens it. The database holds user names and secrets, so only its owner may
// read it: 0600, which SQLite gives its -wal and -shm files too, as they take
// the database file's mode. A database its owner has made read-only (no owner
// write bit, or one that cannot be opened for writing) is opened read-only,
// so nothing is written beside it; a -wal or -shm left by such a time, or by
// an older, more open mode, is set back to 0600 once writing is possible.
// Answers whether the database may be written.
bool PrepareFiles(const std::string& path) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    struct stat st = {};
    bool writable = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR);
    if (writable && (st.st_mode & 0777) != 0600 && st.st_uid == geteuid()) fchmod(fd, 0600);
    close(fd);
    if (!writable) return false;
    for (const char* suffix : {"-wal", "-shm"}) {
        std::string side = path + suffix;
        int sfd = open(side.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (sfd < 0) continue;
        struct stat sst = {};
        if (fstat(sfd, &sst) == 0 && S_ISREG(sst.st_mode) && (sst.st_mode & 0777) != 0600 && sst.st_uid == geteuid())
            fchmod(sfd, 0600);
        close(sfd);
    }
    return true;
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
    const bool writable = PrepareFiles(path);
    sqlite3* db = nullptr;
    const int flags =
        (writable ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        if (db) sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 10000);
    if (writable) {
        QuillStoreExec(db, "PRAGMA journal_mode=WAL");
        QuillStoreExec(db, "PRAGMA synchronous=NORMAL");
    }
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
