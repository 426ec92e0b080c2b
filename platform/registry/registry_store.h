// The registry's tables in the system root's database and the key handles
// that point into them. Internal to the registry service: registry_api.cpp
// (the W functions) and registry_ansi.cpp (the A forms) stand on it.
//
// Tables (one database for every process of a root, see platform/store):
//   reg_keys(id, parent, name, fold, written)   parent 0 holds the hives
//   reg_values(id, key, name, fold, type, data) id keeps first-write order
// `name` keeps the case a name was first written with, `fold` is its upper
// case and carries the uniqueness, so names compare without regard to case.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <winreg.h>

#include "store/store.h"

struct REGVALUE {
    std::u16string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// A handle the registry gave out: the key it stands for and the rights it
// was opened with. Predefined keys (HKEY_LOCAL_MACHINE...) are not REGKEYs;
// RegResolveHandle turns them into one on the stack.
struct REGKEY {
    uint32_t magic = 0;
    int64_t id = 0;
    REGSAM access = 0;
    uint64_t generation = 0;  // root generation the handle belongs to
};

// Takes the store lock, opens the database and makes the tables. Every
// entry point holds one while it works.
class RegSession {
public:
    RegSession();
    ~RegSession();
    sqlite3* Db() const { return m_db; }
    bool Ok() const { return m_db != nullptr; }

private:
    sqlite3* m_db = nullptr;
};

// A handle (predefined or opened) as a key id and rights. ERROR_SUCCESS,
// ERROR_INVALID_HANDLE (not a handle, or one of an older root) or
// ERROR_KEY_DELETED (the key was deleted after the handle was opened).
// Resolving a predefined key creates its hive rows when they are missing.
LONG RegResolveHandle(RegSession& s, HKEY hKey, REGKEY* out);

// Splits a subkey path into components; false for a leading backslash, an
// empty component inside the path or a component over 255 characters.
// NULL or "" gives no components. One trailing backslash is allowed.
bool RegSplitPath(const char16_t* path, std::vector<std::u16string>* parts);

// Upper case of a name, UTF-8, as stored in `fold`.
std::string RegFoldName(std::u16string_view name);

// The child of parent named name, or 0.
int64_t RegFindChild(RegSession& s, int64_t parent, std::u16string_view name);
// Walks parts below start; 0 when a component is missing.
int64_t RegFindPath(RegSession& s, int64_t start, const std::vector<std::u16string>& parts);
// Creates (inside the caller's transaction) the missing components below
// start. *created tells whether the last component was new. 0 on a database
// error.
int64_t RegCreatePath(RegSession& s, int64_t start, const std::vector<std::u16string>& parts, bool* created);
bool RegKeyExists(RegSession& s, int64_t id);

// Values of a key.
bool RegReadValue(RegSession& s, int64_t key, std::u16string_view name, REGVALUE* out);
bool RegWriteValue(RegSession& s, int64_t key, std::u16string_view name, DWORD type, const BYTE* data, DWORD size);
bool RegRemoveValue(RegSession& s, int64_t key, std::u16string_view name, bool* existed);
bool RegValueAt(RegSession& s, int64_t key, DWORD index, REGVALUE* out);
bool RegSubkeyAt(RegSession& s, int64_t key, DWORD index, std::u16string* name, int64_t* written);
void RegTouchKey(RegSession& s, int64_t key);

// Counts and longest lengths for RegQueryInfoKeyW.
struct REGKEYINFO {
    DWORD subKeys = 0, maxSubKeyLen = 0, values = 0, maxValueNameLen = 0, maxValueLen = 0;
    int64_t written = 0;
};
bool RegKeyInfo(RegSession& s, int64_t key, REGKEYINFO* out);
bool RegHasSubkeys(RegSession& s, int64_t key);
// Deletes key and everything below it with their values (inside the caller's
// transaction); childrenOnly keeps the key itself.
bool RegDeleteSubtree(RegSession& s, int64_t key, bool childrenOnly);

// New handle for a key (heap record, checked by RegResolveHandle).
HKEY RegNewHandle(int64_t id, REGSAM access);
// Frees a handle; false when it is not one.
bool RegFreeHandle(HKEY hKey);
bool RegIsPredefined(HKEY hKey);

// Test control (quillctl/registry.h): an error injected for the next call
// of the named function (ERROR_SUCCESS when none), and the abort hook that
// the write path runs inside its transaction.
LONG RegTakeInjectedError(const char* function);
void RegMaybeAbortInsideWrite();

// Windows FILETIME (100 ns since 1601) of a stored time (ms since 1970).
FILETIME RegFileTime(int64_t unixMs);
