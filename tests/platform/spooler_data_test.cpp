// Printer data: values of every type under the driver-data key and under
// DsDriver, the size query, missing values, enumeration of a key, and values
// shared with another process.
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <quillctl/root.h>

#include "spooler_fixture.h"

namespace {

// Checks printer data by writing values, reading them back and comparing bytes, types and sizes.
// Cases() is the shared table, with string values turned into bytes by Utf16Bytes(); the
// round-trip test and the enumeration test both walk it. The other two tests use single DWORD
// values, one for short reads and deletion, one for exchange with a forked child. Every test adds
// its own printer through the fixture and closes the handle at its end. The calls return their
// error code directly, so GetLastError() plays no part here.
struct DataCase {
    const char16_t* key;
    const char16_t* name;
    DWORD type;
    std::vector<BYTE> data;
};

// The terminators are part of the stored data, so they count in the size. u"QRIX" becomes 5 units,
// 10 bytes; the two-string list of 11 units gets two nulls and becomes 13 units, 26 bytes.
std::vector<BYTE> Utf16Bytes(std::u16string_view s, bool multi) {
    std::u16string t(s);
    t.push_back(0);
    if (multi) t.push_back(0);
    const BYTE* p = reinterpret_cast<const BYTE*>(t.data());
    return std::vector<BYTE>(p, p + t.size() * 2);
}

// Keep the three DsDriver entries last and in this order, because the enumeration test finds them
// by index from 3. The list value is built with an explicit length of 11, since a plain literal
// would end at the null between its two strings.
std::vector<DataCase> Cases() {
    return {
        {u"PrinterDriverData", u"DAT_Tray500", REG_DWORD, {0x00, 0x10, 0x00, 0x00}},
        {u"PrinterDriverData", u"TBL_PresetTable", REG_BINARY, std::vector<BYTE>(9732, 0x5A)},
        {u"PrinterDriverData", u"PDLType", REG_SZ, Utf16Bytes(u"QRIX", false)},
        {u"DsDriver", u"printMediaSupported", REG_MULTI_SZ, Utf16Bytes(std::u16string(u"A4\0B5 (JIS)", 11), true)},
        {u"DsDriver", u"printColor", REG_BINARY, {0x00}},
        {u"DsDriver", u"printMaxResolutionSupported", REG_DWORD, {0x58, 0x02, 0x00, 0x00}},
    };
}

TEST_F(SpoolerTest, PrinterDataRoundTripsEveryTypeWithTheSizeQuery) {
    HANDLE h = AddTestPrinter(u"P");
    for (const DataCase& c : Cases()) {
        std::string what = QuillUtf16ToUtf8(c.key) + "\\" + QuillUtf16ToUtf8(c.name);
        ASSERT_EQ(SetPrinterDataExW(h, c.key, c.name, c.type, const_cast<BYTE*>(c.data.data()),
                                    static_cast<DWORD>(c.data.size())),
                  static_cast<DWORD>(ERROR_SUCCESS))
            << what;
        // A null buffer of size 0 asks for the size: the call fails with ERROR_MORE_DATA and puts
        // the exact byte count in need, 9732 for TBL_PresetTable. The second call then gets a
        // buffer with no byte to spare.
        DWORD type = 0, need = 0;
        EXPECT_EQ(GetPrinterDataExW(h, c.key, c.name, &type, nullptr, 0, &need), static_cast<DWORD>(ERROR_MORE_DATA))
            << what;
        EXPECT_EQ(need, c.data.size()) << what;
        std::vector<BYTE> buf(need);
        EXPECT_EQ(GetPrinterDataExW(h, c.key, c.name, &type, buf.data(), need, &need),
                  static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_EQ(type, c.type) << what;
        EXPECT_EQ(buf, c.data) << what;
    }
    // The plain calls work on the driver-data key, names without regard to case.
    DWORD type = 0, value = 0, need = 0;
    EXPECT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(u"dat_tray500"), &type, reinterpret_cast<LPBYTE>(&value), 4, &need),
              static_cast<DWORD>(ERROR_SUCCESS));
    // The stored bytes 00 10 00 00 are read as a little-endian DWORD, which gives 0x1000.
    EXPECT_EQ(value, 0x1000u);
    // printColor holds a single byte, so a four-byte buffer is more than enough. Only the return
    // code counts here, because value is not reset between the reads.
    EXPECT_EQ(GetPrinterDataExW(h, u"dsdriver", u"PRINTCOLOR", &type, reinterpret_cast<LPBYTE>(&value), 4, &need),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(u"printColor"), &type, reinterpret_cast<LPBYTE>(&value), 4, &need),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND))
        << "a DsDriver value is not in the driver-data key";
    ClosePrinter(h);
}

TEST_F(SpoolerTest, MissingAndShortReadsAndDeletion) {
    HANDLE h = AddTestPrinter(u"P");
    DWORD type = 0, need = 77;
    BYTE small[2];
    EXPECT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(u"DAT_None"), &type, small, 2, &need),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetPrinterDataExW(h, u"NoKey", u"x", &type, small, 2, &need), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    DWORD v = 7;
    ASSERT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(u"VOXAInfo"), REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4),
              static_cast<DWORD>(ERROR_SUCCESS));
    // Two bytes cannot hold the four of a DWORD. The call fails as the size query does and need
    // still reports the full 4.
    EXPECT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(u"VOXAInfo"), &type, small, 2, &need),
              static_cast<DWORD>(ERROR_MORE_DATA));
    EXPECT_EQ(need, 4u);
    EXPECT_EQ(DeletePrinterDataW(h, const_cast<LPWSTR>(u"VOXAInfo")), static_cast<DWORD>(ERROR_SUCCESS));
    // Deleting a value twice is an error the second time, and the read below gives the same code
    // as for a name that was never set.
    EXPECT_EQ(DeletePrinterDataW(h, const_cast<LPWSTR>(u"VOXAInfo")), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(u"VOXAInfo"), &type, small, 2, &need),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    ClosePrinter(h);
}

TEST_F(SpoolerTest, EnumPrinterDataExListsAKeyInWriteOrder) {
    HANDLE h = AddTestPrinter(u"P");
    DWORD need = 0, count = 0;
    // A key without values answers ERROR_FILE_NOT_FOUND, not success with a count of 0.
    EXPECT_EQ(EnumPrinterDataExW(h, u"DsDriver", nullptr, 0, &need, &count), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    for (const DataCase& c : Cases()) {
        SetPrinterDataExW(h, c.key, c.name, c.type, const_cast<BYTE*>(c.data.data()),
                          static_cast<DWORD>(c.data.size()));
    }
    EXPECT_EQ(EnumPrinterDataExW(h, u"DsDriver", nullptr, 0, &need, &count), static_cast<DWORD>(ERROR_MORE_DATA));
    std::vector<BYTE> buf(need);
    ASSERT_EQ(EnumPrinterDataExW(h, u"DsDriver", buf.data(), need, &need, &count), static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_EQ(count, 3u);
    // The records hold pointers to names and data, so buf must stay alive and unresized while v is
    // in use.
    auto* v = reinterpret_cast<PRINTER_ENUM_VALUESW*>(buf.data());
    std::vector<DataCase> cases = Cases();
    for (DWORD i = 0; i < count; ++i) {
        // The first three cases went to the other key, so record 0 matches cases[3],
        // printMediaSupported. This holds only if enumeration keeps the order of writing.
        const DataCase& c = cases[3 + i];
        EXPECT_EQ(std::u16string(v[i].pValueName), c.name);
        // The name length is in bytes with the terminator: printColor has 10 characters, so 22.
        EXPECT_EQ(v[i].cbValueName, (std::u16string_view(c.name).size() + 1) * 2);
        EXPECT_EQ(v[i].dwType, c.type);
        // This must stop the test on a mismatch, or the memcmp below could read past the end of
        // the shorter data.
        ASSERT_EQ(v[i].cbData, c.data.size());
        EXPECT_EQ(memcmp(v[i].pData, c.data.data(), c.data.size()), 0) << "value " << i;
    }
    ClosePrinter(h);
}

// The printer-interface process and the printing process share printer data:
// a child process writes, the parent reads, and the other way round.
TEST_F(SpoolerTest, PrinterDataIsSharedWithAnotherProcess) {
    HANDLE h = AddTestPrinter(u"Shared");
    DWORD fromParent = 0x1234;
    ASSERT_EQ(
        SetPrinterDataW(h, const_cast<LPWSTR>(u"FromParent"), REG_DWORD, reinterpret_cast<LPBYTE>(&fromParent), 4),
        static_cast<DWORD>(ERROR_SUCCESS));
    // Drop this process's database connection so the child opens its own.
    QuillSetSystemRoot(RootPath().c_str());
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child reports through its exit code, because a failed test assertion in it would not
        // reach the parent's results. It opens its own handle and does not use h.
        int rc = 0;
        HANDLE c = nullptr;
        PRINTER_DEFAULTSW def = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        DWORD type = 0, value = 0, need = 0;
        if (!OpenPrinterW(const_cast<LPWSTR>(u"Shared"), &c, &def))
            rc = 10;
        else if (GetPrinterDataW(c, const_cast<LPWSTR>(u"FromParent"), &type, reinterpret_cast<LPBYTE>(&value), 4,
                                 &need) != ERROR_SUCCESS ||
                 value != 0x1234)
            rc = 11;
        else {
            DWORD fromChild = 0x5678;
            if (SetPrinterDataW(c, const_cast<LPWSTR>(u"FromChild"), REG_DWORD, reinterpret_cast<LPBYTE>(&fromChild),
                                4) != ERROR_SUCCESS)
                rc = 12;
            ClosePrinter(c);
        }
        // _exit ends the child at once, so it neither returns into the test runner nor runs the
        // exit handlers copied from the parent.
        _exit(rc);
    }
    int status = 0;
    // Waiting here also orders the two processes: FromChild is written before the parent reads it.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "child: 10 open, 11 read of FromParent, 12 write of FromChild";
    DWORD type = 0, value = 0, need = 0;
    // h was opened before the root was set again, so this read also shows that a handle keeps
    // working after that call.
    EXPECT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(u"FromChild"), &type, reinterpret_cast<LPBYTE>(&value), 4, &need),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(value, 0x5678u);
    ClosePrinter(h);
}

}  // namespace
