// Printer drivers: registration with bare file names, the full paths the
// driver records answer, and the driver directory.
#include <sys/stat.h>

#include "spooler_fixture.h"

namespace {

// Checks that drivers registered with bare file names come back with full paths under this folder,
// and that bad registrations and queries fail with the right error. The fixture has already
// registered kTestDriver and put its two module files in place. Variable-length answers are read
// in two steps: SizeOf() gets the size from a call that must fail, then a second call fills a
// buffer of that size.
constexpr char16_t kFolder[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";

TEST_F(SpoolerTest, DriverInfoAnswersFullPathsInTheDriverFolder) {
    HANDLE h = AddTestPrinter(u"P");
    DWORD need = SizeOf([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterDriverW(h, nullptr, 2, b, cb, n); });
    std::vector<BYTE> buf(need);
    ASSERT_TRUE(GetPrinterDriverW(h, nullptr, 2, buf.data(), need, &need));
    auto* d2 = reinterpret_cast<DRIVER_INFO_2W*>(buf.data());
    EXPECT_EQ(d2->cVersion, 3u);
    EXPECT_EQ(std::u16string(d2->pName), kTestDriver);
    EXPECT_EQ(std::u16string(d2->pEnvironment), u"Windows x64");
    EXPECT_EQ(std::u16string(d2->pDriverPath), std::u16string(kFolder) + u"qv7TK4d.dll");
    EXPECT_EQ(std::u16string(d2->pConfigFile), std::u16string(kFolder) + u"qv7TK4u.dll");
    EXPECT_EQ(std::u16string(d2->pDataFile), std::u16string(kFolder) + u"QVK4A40.QMD");

    need = SizeOf([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterDriverW(h, nullptr, 3, b, cb, n); });
    // d2 and its strings must not be used after this, since the buffer is refilled with the larger
    // level 3 record.
    buf.assign(need, 0);
    ASSERT_TRUE(GetPrinterDriverW(h, const_cast<LPWSTR>(u"Windows x64"), 3, buf.data(), need, &need));
    auto* d3 = reinterpret_cast<DRIVER_INFO_3W*>(buf.data());
    ASSERT_NE(d3->pDependentFiles, nullptr);
    std::u16string first = d3->pDependentFiles;
    // The dependent files lie one after another, each with its own null, so the second starts one
    // past the end of the first. A further null right after the second closes the list.
    std::u16string second = d3->pDependentFiles + first.size() + 1;
    EXPECT_EQ(first, std::u16string(kFolder) + u"qv7TK4J.dll");
    EXPECT_EQ(second, std::u16string(kFolder) + u"qv7TK4E.dll");
    EXPECT_EQ(d3->pDependentFiles[first.size() + 1 + second.size() + 1], 0) << "list not ended by an empty string";
    EXPECT_EQ(d3->pHelpFile, nullptr);

    EXPECT_FALSE(GetPrinterDriverW(h, const_cast<LPWSTR>(u"Windows 4.0"), 2, buf.data(), need, &need));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ENVIRONMENT));
    ClosePrinter(h);
}

TEST_F(SpoolerTest, AddPrinterDriverNeedsItsModulesInPlace) {
    DRIVER_INFO_2W di = {};
    di.cVersion = 3;
    di.pName = const_cast<LPWSTR>(u"Other Driver");
    di.pDriverPath = const_cast<LPWSTR>(u"missing.dll");
    di.pDataFile = const_cast<LPWSTR>(u"OTHER.QMD");
    di.pConfigFile = const_cast<LPWSTR>(u"qv7TK4u.dll");
    EXPECT_FALSE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&di)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // The fixture wrote qv7TK4d.so, yet the .dll name is accepted: a module is registered under
    // its Windows name and found as the .so file.
    di.pDriverPath = const_cast<LPWSTR>(u"qv7TK4d.dll");
    EXPECT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&di))) << "the data file need not exist";
    EXPECT_FALSE(AddPrinterDriverW(nullptr, 4, reinterpret_cast<LPBYTE>(&di)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
}

TEST_F(SpoolerTest, DriverDirectoryIsSizedByAFirstCallAndExists) {
    DWORD need =
        SizeOf([](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterDriverDirectoryW(nullptr, nullptr, 1, b, cb, n); });
    std::u16string expect = u"C:\\Windows\\System32\\spool\\drivers\\x64";
    // The folder has 37 characters, so the call must ask for 38 units, 76 bytes.
    EXPECT_EQ(need, (expect.size() + 1) * 2) << "bytes with the terminator";
    std::vector<BYTE> buf(need);
    ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, buf.data(), need, &need));
    EXPECT_EQ(std::u16string(reinterpret_cast<LPWSTR>(buf.data())), expect);
    std::string posix;
    // The directory call leaves out the version folder, so the 3 is added here before the path is
    // looked up on disk.
    ASSERT_TRUE(QuillMapWindowsPath((expect + u"\\3").c_str(), &posix));
    struct stat st;
    EXPECT_EQ(stat(posix.c_str(), &st), 0);
}

}  // namespace
