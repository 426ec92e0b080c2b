// The K4A40 printer and agent of the device-information tests.
#include "device_query_fixture.h"

#include <quillctl/spooler.h>

#include <filesystem>
#include <fstream>

#include "kernel/paths.h"
#include "kernel/text.h"

namespace fs = std::filesystem;

// A null pointer gives an empty string, so the result can go straight into a message.
std::string Utf8Of(const char16_t* s) { return s ? QuillUtf16ToUtf8(s) : std::string(); }

// The host path of the folder that SetUp passes to the spooler as
// C:\Windows\System32\spool\drivers\x64\3; the two must name the same place.
std::string DeviceQueryTest::DriverDir() const { return QuillDriveRoot() + "/Windows/System32/spool/drivers/x64/3"; }

// The order matters: the files are in place before the driver is added, the driver and port exist
// before the printer that names them, and the model is read through the open printer once the
// cache is set up.
void DeviceQueryTest::SetUp() {
    SystemRootTest::SetUp();
    const std::string dir = DriverDir();
    fs::create_directories(dir);
    std::error_code ec;
    // The error code form does not throw, so a missing build product ends in the readable
    // assertion below.
    fs::copy_file(std::string(QUILL_BINARY_DIR) + "/models/QVK4A40.QMD", dir + "/QVK4A40.QMD", ec);
    ASSERT_FALSE(ec) << "the K4A40 model data file is not built";
    for (const char* module : {"qv7TK4J.so", "qv7TK4E.so", "qv7TK4SI.so"}) {
        fs::copy_file(BuiltModulesDir() + "/" + module, dir + "/" + module, ec);
        ASSERT_FALSE(ec) << module << " is not built";
    }
    // The driver modules are only named (the companions' names derive from the
    // rendering module's).
    std::ofstream(dir + "/qv7TK4d.so").put('\0');
    std::ofstream(dir + "/qv7TK4u.so").put('\0');

    const std::u16string folder = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";
    // These are named, writable strings because the spooler structures hold plain pointers to
    // them; they must live until the calls are done.
    std::u16string driverName = DriverName(), env = u"Windows x64";
    std::u16string driverPath = folder + u"\\qv7TK4d.dll", configPath = folder + u"\\qv7TK4u.dll";
    std::u16string dataPath = folder + u"\\QVK4A40.QMD";
    DRIVER_INFO_3W di = {};
    di.cVersion = 3;
    di.pName = driverName.data();
    di.pEnvironment = env.data();
    di.pDriverPath = driverPath.data();
    di.pDataFile = dataPath.data();
    di.pConfigFile = configPath.data();
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di))) << GetLastError();
    ASSERT_TRUE(QuillSpoolerAddTcpPort(u"IP_127.0.0.1", u"127.0.0.1", 9100));
    std::u16string name = u"K4A40 Test", port = u"IP_127.0.0.1", processor = u"winprint";
    PRINTER_INFO_2W pi = {};
    pi.pPrinterName = name.data();
    pi.pPortName = port.data();
    pi.pDriverName = driverName.data();
    pi.pPrintProcessor = processor.data();
    pi.Attributes = PRINTER_ATTRIBUTE_QUEUED;
    HANDLE hAdded = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
    ASSERT_NE(hAdded, nullptr) << GetLastError();
    ClosePrinter(hAdded);
    // The handle from AddPrinterW is closed and the printer opened again with full access, which
    // is the handle the tests use.
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &m_hPrinter, &defaults));
    InitModelDataCache();
    m_pModel = AcquireModelData(m_hPrinter);
    ASSERT_NE(m_pModel, nullptr);
    SetDefaultCommunity("kelvar");
}

// Runs even when an assertion in SetUp has failed, so each handle is checked first. The model is
// released before the cache it came from is freed, and the printer is closed after both.
void DeviceQueryTest::TearDown() {
    m_agent.Stop();
    if (m_pModel) ReleaseModelData(m_pModel);
    m_pModel = nullptr;
    FreeModelDataCache();
    if (m_hPrinter) ClosePrinter(m_hPrinter);
    m_hPrinter = nullptr;
    SystemRootTest::TearDown();
}

void DeviceQueryTest::WriteSnmpSettings(const std::string& text) {
    // Replaces the whole file, so each call must carry all the settings. The stream is a temporary
    // and is closed, and the text written out, at the end of the statement.
    std::ofstream(DriverDir() + "/qv7TK4SN.dll") << text;
}

// With no retries, a silent port costs a single timeout.
void DeviceQueryTest::PointAt(unsigned port, unsigned timeoutMs) {
    WriteSnmpSettings("# test agent\nport = " + std::to_string(port) + "\ntimeout = " + std::to_string(timeoutMs) +
                      "\nretries = 0\n");
}

static void SetCommunityValue(const char* key, const char* value, const std::string& community) {
    HKEY hk = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_WRITE, nullptr, &hk, nullptr), ERROR_SUCCESS);
    // An empty community removes the value altogether instead of storing an empty string.
    if (community.empty()) {
        const std::u16string wide = QuillUtf8ToUtf16(value);
        RegDeleteValueW(hk, wide.c_str());
    } else {
        RegSetValueExA(hk, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(community.c_str()),
                       static_cast<DWORD>(community.size() + 1));
    }
    RegCloseKey(hk);
}

void DeviceQueryTest::SetDefaultCommunity(const std::string& community) {
    SetCommunityValue(SNMP_SETTINGS_KEY, SNMP_DEFAULT_COMMUNITY_VALUE, community);
}

void DeviceQueryTest::SetCustomCommunity(const std::string& community) {
    // The value is named after the driver, so it concerns this driver alone, unlike the default
    // community.
    SetCommunityValue(SNMP_CUSTOM_COMMUNITY_KEY, Utf8Of(DriverName()).c_str(), community);
}

// Records the test as skipped; the caller returns.
static void SkipTest(const std::string& why) { GTEST_SKIP() << why; }

// GTEST_SKIP returns from its function without a value and so cannot stand in one that returns
// bool; SkipTest records the skip instead. It does not end the test, so callers must return on
// false.
bool DeviceQueryTest::StartAgent(const std::vector<SnmpAgent::Entry>& entries, const std::string& community) {
    std::string why;
    if (!m_agent.Start(RootPath(), community, entries, &why)) {
        SkipTest("the SNMP agent cannot start: " + why);
        return false;
    }
    // The port is known only once the agent runs, so the settings are written after the start.
    PointAt(m_agent.Port());
    return true;
}

// dm starts uninitialised and is filled by SetDefaultDevmode, which takes the printer and model,
// so this is for use after SetUp.
DRVDEVMODE DeviceQueryTest::Defaults() {
    DRVDEVMODE dm;
    SetDefaultDevmode(&dm, m_hPrinter, m_pModel);
    return dm;
}
