// The spooler and the printer-interface module: a printer added without a
// devmode gets the module's default devmode, and the module hears of the new
// printer, of a driver registered again, and of the printer's deletion.
#include <filesystem>

#include "spooler_fixture.h"

namespace {

// Follows a real printer-interface module through a printer's life by reading the text log that it
// leaves in the system root. SetUp() copies the built module into the driver folder and only then
// registers the driver, since registration needs the module file. The test adds a printer,
// registers the driver again and deletes the printer, and after each step compares the whole log.
class SpoolerEventsTest : public SpoolerTest {
protected:
    void SetUp() override {
        SpoolerTest::SetUp();
        std::string posix;
        ASSERT_TRUE(QuillMapWindowsPath(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\qtspoolui.so", &posix, true));
        std::filesystem::copy_file(BuiltModulesDir() + "/qtspoolui.so", posix);
        ASSERT_TRUE(AddDriver());
    }

    // Runs twice: in SetUp(), when no printer uses the driver and nothing is logged, and again in
    // the test, where the existing printer gets an upgrade event.
    static BOOL AddDriver() {
        DRIVER_INFO_2W di = {};
        di.cVersion = 3;
        di.pName = const_cast<LPWSTR>(u"Event Driver");
        di.pDriverPath = const_cast<LPWSTR>(u"qv7TK4d.dll");
        di.pDataFile = const_cast<LPWSTR>(u"QVK4A20.QMD");
        di.pConfigFile = const_cast<LPWSTR>(u"qtspoolui.dll");
        return AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&di));
    }

    // The log only grows during a test, so each expectation repeats the earlier lines. A log not
    // yet written reads as an empty string.
    std::string Events() {
        std::ifstream in(RootPath() + "/uimod-events.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(SpoolerEventsTest, ModuleGivesTheDefaultDevmodeAndHearsTheEvents) {
    ASSERT_TRUE(QuillSpoolerAddTcpPort(u"IP_10.9.8.7", u"10.9.8.7", 0));
    // pDevMode stays null, which is what makes the spooler ask the module for a default.
    PRINTER_INFO_2W pi = {};
    pi.pPrinterName = const_cast<LPWSTR>(u"Evented");
    pi.pPortName = const_cast<LPWSTR>(u"IP_10.9.8.7");
    pi.pDriverName = const_cast<LPWSTR>(u"Event Driver");
    pi.pPrintProcessor = const_cast<LPWSTR>(u"winprint");
    HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
    ASSERT_NE(h, nullptr) << GetLastError();
    EXPECT_EQ(Events(), "initialize Evented\n");

    DWORD need = SizeOf([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterW(h, 2, b, cb, n); });
    std::vector<BYTE> buf(need);
    ASSERT_TRUE(GetPrinterW(h, 2, buf.data(), need, &need));
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
    ASSERT_NE(info->pDevMode, nullptr) << "no default devmode from the module";
    EXPECT_EQ(std::u16string(info->pDevMode->dmDeviceName), u"Evented");
    // The private part must be 16 bytes before the next line may read its last one, at offset 15.
    ASSERT_EQ(info->pDevMode->dmDriverExtra, 16);
    EXPECT_EQ(reinterpret_cast<BYTE*>(info->pDevMode)[sizeof(DEVMODEW) + 15], 0xDF) << "private part not kept";
    // The start value 7 differs from the expected 0, so a read that stored nothing would show.
    DWORD type = 0, value = 7;
    EXPECT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(u"VOXAInfo"), &type, reinterpret_cast<LPBYTE>(&value), 4, &need),
              static_cast<DWORD>(ERROR_SUCCESS))
        << "the module's write during initialize is missing";
    EXPECT_EQ(value, 0u);

    ASSERT_TRUE(AddDriver());
    EXPECT_EQ(Events(), "initialize Evented\nupgrade Evented\n");
    ASSERT_TRUE(DeletePrinter(h));
    EXPECT_EQ(Events(), "initialize Evented\nupgrade Evented\ndelete Evented\n");
    ClosePrinter(h);
}

}  // namespace
