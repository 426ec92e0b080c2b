// The system helpers: version tests, read-only mapping, appending to a file,
// the trailing backslash, spooler queries and companion module names.
#include <gtest/gtest.h>

#include <quillctl/kernel.h>

#include "companion_names.h"
#include "model_printer_fixture.h"
#include "system_helpers.h"

namespace {

// Checks each helper against a simulated system: files, handles, write faults, the Windows version
// and the spooler are set up by the test and read back afterwards. The spooler tests first install
// a driver and a printer, since the queries start from a printer handle.
class HelpersTest : public ModelPrinterTest {};

TEST_F(HelpersTest, VersionTests) {
    const struct {
        DWORD major, minor;
        BOOL xp;
        DWORD nt;
    } cases[] = {{4, 0, FALSE, 0}, {5, 0, FALSE, 5}, {5, 1, TRUE, 5},
                 {5, 2, TRUE, 5},  {6, 0, TRUE, 6},  {10, 0, TRUE, 10}};
    for (const auto& c : cases) {
        // IsXpOrLater turns true at 5.1, so 5.0 and 5.1 differ although their major version is the
        // same. GetNtMajorVersion reports 0 for 4.0 and the plain major version from 5 on.
        QuillSetWindowsVersion(c.major, c.minor, 1000);
        EXPECT_EQ(IsXpOrLater(), c.xp) << "Windows " << c.major << "." << c.minor;
        EXPECT_EQ(GetNtMajorVersion(), c.nt) << "Windows " << c.major << "." << c.minor;
    }
}

TEST_F(HelpersTest, MapFileReadOnly) {
    PutFile(u"C:\\m\\data.bin", "0123456789");
    LPVOID view = nullptr, view2 = nullptr;
    DWORD cb = 0;
    ASSERT_TRUE(MapFileReadOnly(u"C:\\m\\data.bin", &view, &view2, &cb));
    EXPECT_EQ(cb, 10u);
    // Both outputs receive the same address, so a single UnmapViewOfFile releases the view.
    EXPECT_EQ(view, view2);
    EXPECT_EQ(std::string(static_cast<const char*>(view), 10), "0123456789");
    UnmapViewOfFile(view);
    // A mapped view stays valid after its file and mapping handles are closed, so the caller has
    // nothing but the view to release.
    EXPECT_EQ(QuillOpenFileHandles(), 0u) << "file and mapping handles are closed";
    ASSERT_TRUE(MapFileReadOnly(u"C:\\m\\data.bin", &view, nullptr, nullptr)) << "size and second view are optional";
    UnmapViewOfFile(view);
    // view still holds the address unmapped above; the null checked next shows that a failed call
    // resets it.
    EXPECT_FALSE(MapFileReadOnly(u"C:\\m\\missing.bin", &view, nullptr, &cb));
    EXPECT_EQ(view, nullptr);
    PutFile(u"C:\\m\\empty.bin", "");
    EXPECT_FALSE(MapFileReadOnly(u"C:\\m\\empty.bin", &view, nullptr, &cb)) << "an empty file cannot be mapped";
    // The file does open in the empty case, so this also checks that the failure path closes it.
    EXPECT_EQ(QuillOpenFileHandles(), 0u);
}

TEST_F(HelpersTest, AppendToFile) {
    PutFile(u"C:\\m\\log.txt", "abc");
    // A new handle stands at offset 0, so the result abcde can come about only if AppendToFile
    // moves to the end before it writes.
    HANDLE h = CreateFileW(u"C:\\m\\log.txt", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(AppendToFile(h, "de", 2));
    // One byte of the three gets through. The x stays in the file although the call fails, which
    // is why the final content is abc, de and x.
    QuillSetWriteFault(QUILL_WRITE_SHORT, 1, u"log.txt");
    EXPECT_FALSE(AppendToFile(h, "xyz", 3)) << "a short write is a failure";
    // The fault is switched off here so that it does not reach later writes.
    QuillSetWriteFault(QUILL_WRITE_NORMAL, 0, nullptr);
    CloseHandle(h);
    EXPECT_EQ(FileBytes(u"C:\\m\\log.txt"), "abcdex");
    EXPECT_FALSE(AppendToFile(nullptr, "a", 1));
    EXPECT_FALSE(AppendToFile(INVALID_HANDLE_VALUE, "a", 1));
}

TEST_F(HelpersTest, StripTrailingBackslash) {
    // An array rather than a literal, because the text is shortened in place.
    WCHAR a[] = u"C:\\dir\\";
    EXPECT_TRUE(StripTrailingBackslash(a));
    EXPECT_EQ(Str(a), u"C:\\dir");
    EXPECT_FALSE(StripTrailingBackslash(a)) << "only one is removed, and only when there";
    WCHAR empty[] = u"";
    EXPECT_FALSE(StripTrailingBackslash(empty));
    EXPECT_FALSE(StripTrailingBackslash(nullptr));
}

TEST_F(HelpersTest, SpoolerQueriesIntoFreshBuffers) {
    PutFile(InDriverFolder(u"QVK4A40.QMD"), ModelFileBytes(u"*Version 4\r\n"));
    InstallDriver(u"Helper Driver", u"QVK4A40.QMD");
    HANDLE h = InstallPrinter(u"Helper", u"Helper Driver");
    // The structure and the texts it points to share one block that the caller frees with
    // GlobalFree, so the name is checked before the release.
    auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(GetPrinterInfo(h, 2));
    ASSERT_NE(pi, nullptr);
    EXPECT_EQ(Str(pi->pPrinterName), u"Helper");
    GlobalFree(pi);
    auto* di = reinterpret_cast<DRIVER_INFO_3W*>(GetPrinterDriverInfo(h, 3));
    ASSERT_NE(di, nullptr);
    EXPECT_EQ(Str(di->pDataFile), InDriverFolder(u"QVK4A40.QMD"));
    GlobalFree(di);
    EXPECT_EQ(GetPrinterInfo(nullptr, 2), nullptr);
    EXPECT_EQ(GetPrinterDriverInfo(h, 99), nullptr) << "a level the spooler refuses";
}

TEST_F(HelpersTest, CompanionNames) {
    // The new name is the folder, up to six characters of the file name, the letters for the kind,
    // and the tail. The tail starts at the last '-' of the file name, or at its '.' when there is
    // no '-', and may have at most 8 characters. So qv7TK4d-v2.dll keeps qv7TK4, gains SI and ends
    // in -v2.dll, which is 7 characters.
    const struct {
        const char16_t* driver;
        DWORD kind;
        const char16_t* expect;  // null: no name
    } cases[] = {
        {u"C:\\drv\\qv7TK4d.dll", DLLKIND_LANGUAGE, u"C:\\drv\\qv7TK4J.dll"},
        {u"C:\\drv\\qv7TK4d.dll", DLLKIND_JOBCLIENTID, u"C:\\drv\\qv7TK4JI.dll"},
        {u"C:\\drv\\qv7TK4d.dll", DLLKIND_SNMP_SI, u"C:\\drv\\qv7TK4SI.dll"},
        {u"C:\\drv\\qv7TK4d.dll", DLLKIND_SNMP_SN, u"C:\\drv\\qv7TK4SN.dll"},
        {u"C:\\drv\\qv7TK4d.dll", 0, nullptr},
        {u"C:\\drv\\qv7TK4d.dll", 5, nullptr},
        {u"C:\\drv\\qv7TK4d-v2.dll", DLLKIND_SNMP_SI, u"C:\\drv\\qv7TK4SI-v2.dll"},  // tail from the last '-'
        {u"C:\\drv\\qv7TK4d-a.b-c.dll", DLLKIND_SNMP_SI, u"C:\\drv\\qv7TK4SI-c.dll"},
        {u"C:\\drv\\qv7TK4d.dllxxxx", DLLKIND_SNMP_SI, u"C:\\drv\\qv7TK4SI.dllxxxx"},  // 8 characters
        {u"C:\\drv\\qv7TK4d.dllxxxxx", DLLKIND_SNMP_SI, nullptr},                      // 9 characters
        {u"C:\\drv\\qv7TK4d-longtail.dll", DLLKIND_SNMP_SI, nullptr},
        {u"C:\\a-b.c\\qv7TK4d.dll", DLLKIND_SNMP_SI, u"C:\\a-b.c\\qv7TK4SI.dll"},  // folders do not count
        {u"qv7TK4d.dll", DLLKIND_SNMP_SI, u"qv7TK4SI.dll"},                        // no folder
        {u"C:\\drv\\qv7TK4d", DLLKIND_SNMP_SI, u"C:\\drv\\qv7TK4SI"},              // no tail
        {u"C:\\drv\\ab.dll", DLLKIND_SNMP_SI, u"C:\\drv\\abSI.dll"},               // short name
    };
    for (const auto& c : cases) {
        // The question mark shows whether a refused name really leaves an empty text instead of
        // the old content.
        WCHAR out[MAX_PATH] = {u'?'};
        BOOL ok = MakeCompanionDllPath(c.driver, out, MAX_PATH, c.kind);
        EXPECT_EQ(ok, c.expect != nullptr) << U8(c.driver) << " kind " << c.kind;
        EXPECT_EQ(Str(out), c.expect ? c.expect : u"") << U8(c.driver) << " kind " << c.kind;
    }
    // The full path would take 19 characters and a terminator, far more than 8.
    WCHAR tiny[8];
    EXPECT_FALSE(MakeCompanionDllPath(u"C:\\drv\\qv7TK4d.dll", tiny, 8, DLLKIND_SNMP_SI)) << "does not fit";
}

TEST_F(HelpersTest, CompanionPathFromThePrinter) {
    PutFile(InDriverFolder(u"QVK4A40.QMD"), ModelFileBytes(u"*Version 4\r\n"));
    InstallDriver(u"Helper Driver", u"QVK4A40.QMD");
    HANDLE h = InstallPrinter(u"Helper", u"Helper Driver");
    WCHAR out[MAX_PATH];
    // No capacity is passed with the buffer; here it has MAX_PATH units. The folder and the first
    // part of the name come from the driver installed for the printer.
    ASSERT_TRUE(BuildCompanionDllPath(h, out, DLLKIND_LANGUAGE));
    EXPECT_EQ(Str(out), InDriverFolder(u"qv7TK4J.dll")) << "no Locale value: 1041";
    // Puts a mark over the earlier result so that the clearing by the failed call can be seen.
    out[0] = u'?';
    EXPECT_FALSE(BuildCompanionDllPath(nullptr, out, DLLKIND_LANGUAGE));
    EXPECT_EQ(out[0], 0) << "the output is cleared";
}

}  // namespace
