// The system root's database on disk: only its owner may read it and its
// side files, and a database made read-only is read without writing anything
// that outlives that time.
#include <quillctl/root.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "system_root.h"
#include "windows.h"

namespace fs = std::filesystem;

namespace {

class StoreFilesTest : public SystemRootTest {
protected:
    std::string Db() const { return RootPath() + "/registry.sqlite"; }
    // Closes this process's connection, as a process that ends does.
    void Leave() { QuillSetSystemRoot((RootPath() + "/elsewhere").c_str()); }
    void Return() { QuillSetSystemRoot(RootPath().c_str()); }

    static LONG Write(DWORD v) {
        HKEY k = nullptr;
        LONG rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\StoreTest", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &k, nullptr);
        if (rc != ERROR_SUCCESS) return rc;
        rc = RegSetValueExW(k, u"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
        RegCloseKey(k);
        return rc;
    }
    static bool Read(DWORD* v) {
        HKEY k = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\StoreTest", 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
        DWORD type = 0, cb = sizeof *v;
        LONG rc = RegQueryValueExW(k, u"v", nullptr, &type, reinterpret_cast<BYTE*>(v), &cb);
        RegCloseKey(k);
        return rc == ERROR_SUCCESS;
    }
    // The mode of each of the database's files that exists.
    void ExpectOwnerOnly(const char* when) const {
        for (const char* suffix : {"", "-wal", "-shm"}) {
            struct stat st = {};
            if (stat((Db() + suffix).c_str(), &st) != 0) continue;
            EXPECT_EQ(st.st_mode & 0777, 0600u) << "registry.sqlite" << suffix << " " << when;
        }
    }
};

TEST_F(StoreFilesTest, TheDatabaseAndItsSideFilesAreTheOwnersOnly) {
    ASSERT_EQ(Write(1), ERROR_SUCCESS);
    ASSERT_TRUE(fs::exists(Db()));
    ExpectOwnerOnly("after the first write");
    // A database an older version left open to everyone is closed up when next opened.
    Leave();
    chmod(Db().c_str(), 0644);
    Return();
    DWORD v = 0;
    ASSERT_TRUE(Read(&v));
    ExpectOwnerOnly("after reopening a 0644 database");
}

TEST_F(StoreFilesTest, AReadOnlyDatabaseIsReadAndLeavesNothingBehindOnceWritableAgain) {
    ASSERT_EQ(Write(7), ERROR_SUCCESS);
    Leave();
    ASSERT_EQ(chmod(Db().c_str(), 0444), 0);
    Return();
    DWORD v = 0;
    EXPECT_TRUE(Read(&v)) << "a read-only database is still read";
    EXPECT_EQ(v, 7u);
    EXPECT_NE(Write(8), ERROR_SUCCESS) << "nothing is written into it";
    DWORD need = 0, count = 0;
    EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &need, &count);
    EXPECT_EQ(count, 0u);
    Leave();

    ASSERT_EQ(chmod(Db().c_str(), 0600), 0);
    Return();
    EXPECT_EQ(Write(9), ERROR_SUCCESS) << "writing works again once the database is writable";
    ASSERT_TRUE(Read(&v));
    EXPECT_EQ(v, 9u);
    ExpectOwnerOnly("after the read-only time");
}

}  // namespace
