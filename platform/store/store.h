// The platform's one database: registry.sqlite in the system root, holding the
// registry and the spooler's state so that separate processes share them as on
// Windows. Internal to the platform layer (not a Windows header).
#pragma once

#include <sqlite3.h>

#include <mutex>

// The process's connection to the current root's database (opened on first use,
// reopened after a root switch), or nullptr when it cannot be opened. Callers
// hold QuillStoreLock() while they use it.
sqlite3* QuillStoreDb();
std::recursive_mutex& QuillStoreLock();

// A write transaction (BEGIN IMMEDIATE ... COMMIT), rolled back unless Commit()
// is called: a process that dies mid-write leaves the old state.
class QuillStoreTxn {
public:
    explicit QuillStoreTxn(sqlite3* db);
    ~QuillStoreTxn();
    bool Ok() const { return m_ok; }
    bool Commit();

private:
    sqlite3* m_db;
    bool m_ok = false;
    bool m_done = false;
};

// Runs SQL without results; false on error.
bool QuillStoreExec(sqlite3* db, const char* sql);
