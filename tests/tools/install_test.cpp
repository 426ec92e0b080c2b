// quill install and quill printers, run as the real binary against a fresh
// system root. The binary is copied into a stand-in build folder whose modules/
// holds small stand-in driver modules, so the test does not wait for the driver
// to be built: install finds the build folder from its own location.
#include <quillctl/root.h>
#include <quillctl/spooler.h>
#include <windows.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kernel/paths.h"
#include "artefacts.h"
#include "kernel/text.h"
#include "process.h"
#include "system_root.h"

namespace fs = std::filesystem;

namespace {

using Result = ProcessResult;

std::string Slurp(const fs::path& p) { return ReadWholeFile(p); }

class InstallTest : public SystemRootTest {
protected:
    void SetUp() override {
        SystemRootTest::SetUp();
        fs::path real = fs::path(QUILL_BINARY_DIR) / "bin" / "quill";
        if (SkipOrFailWhenMissing(real, "quill is not built")) return;
        m_build = fs::path(RootPath()) / "build";
        fs::create_directories(m_build / "bin");
        fs::create_directories(m_build / "modules");
        fs::copy_file(real, m_build / "bin" / "quill");
        fs::create_directories(m_build / "models");
        for (const char* m : {"qv7TK4d", "qv7TK4u", "qv7TK4J", "qvstmpx"})
            std::ofstream(m_build / "modules" / (std::string(m) + ".so")) << "stand-in " << m;
        for (const char* m : {"QVK4A40", "QVK4A60"})
            std::ofstream(m_build / "models" / (std::string(m) + ".QMD")) << "stand-in model " << m;
        m_windowsRoot = fs::path(RootPath()) / "win";
    }

    // Runs the copied quill with QUILL_ROOT set to the test's Windows root.
    Result Quill(const std::vector<std::string>& args) {
        pid_t pid = Start(args, "");
        return Wait(pid, "");
    }

    // Starts the copied quill without waiting; its output goes to files named by `tag`.
    pid_t Start(const std::vector<std::string>& args, const std::string& tag) {
        return StartProcess(Launch(args, tag));
    }

    Result Wait(pid_t pid, const std::string& tag) { return WaitProcess(pid, Launch({}, tag)); }

    ProcessLaunch Launch(const std::vector<std::string>& args, const std::string& tag) {
        ProcessLaunch launch;
        launch.program = m_build / "bin" / "quill";
        launch.args = args;
        launch.outFile = fs::path(RootPath()) / ("out" + tag + ".txt");
        launch.errFile = fs::path(RootPath()) / ("err" + tag + ".txt");
        launch.setEnv = {{"QUILL_ROOT", m_windowsRoot.string()}};
        return launch;
    }

    // This process looks at the same Windows root as the child did.
    void UseWindowsRoot() { QuillSetSystemRoot(m_windowsRoot.c_str()); }

    fs::path m_build, m_windowsRoot;
};

TEST_F(InstallTest, InstallsTheDriverAndTheFirstPrinterBecomesTheDefault) {
    Result r = Quill({"install", "--model", "K4A40"});
    ASSERT_EQ(r.status, 0) << r.err;
    UseWindowsRoot();

    const std::u16string name = u"ZEV Quillstream K4A40 QRIX";
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &h, nullptr)) << "printer not seen";
    char16_t def[256];
    DWORD cch = 256;
    ASSERT_TRUE(GetDefaultPrinterW(def, &cch));
    EXPECT_EQ(std::u16string(def), name);

    DWORD need = 0;
    EXPECT_FALSE(GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &need));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> buf(need);
    ASSERT_TRUE(GetPrinterDriverW(h, nullptr, 2, buf.data(), need, &need));
    auto* di = reinterpret_cast<DRIVER_INFO_2W*>(buf.data());
    EXPECT_EQ(std::u16string(di->pName), name);
    std::u16string driverPath = di->pDriverPath;
    ASSERT_GE(driverPath.size(), 12u);
    EXPECT_EQ(driverPath.substr(driverPath.size() - 12), u"\\qv7TK4d.dll") << QuillUtf16ToUtf8(driverPath);
    EXPECT_EQ(std::u16string(di->pDataFile), u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QVK4A40.QMD");

    // The modules are in the driver folder, the bare-name companions in System32.
    std::string posix;
    ASSERT_TRUE(QuillMapWindowsPath(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\qv7TK4d.so", &posix));
    EXPECT_EQ(Slurp(posix), "stand-in qv7TK4d");
    ASSERT_TRUE(QuillMapWindowsPath(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\qv7TK4J.so", &posix));
    EXPECT_EQ(Slurp(posix), "stand-in qv7TK4J");
    ASSERT_TRUE(QuillMapWindowsPath(u"C:\\Windows\\System32\\qvstmpx.so", &posix));
    EXPECT_EQ(Slurp(posix), "stand-in qvstmpx");

    // The data file maps to the model file copied from the build's models folder.
    ASSERT_TRUE(QuillMapWindowsPath(di->pDataFile, &posix));
    EXPECT_EQ(Slurp(posix), "stand-in model QVK4A40") << "data file is not the model file";

    // The port is a Standard TCP/IP port that answers its address.
    HANDLE x = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u",XcvPort IP_127.0.0.1"), &x, nullptr));
    BYTE out[260];
    DWORD status = 0;
    ASSERT_TRUE(XcvDataW(x, u"IPAddress", nullptr, 0, out, sizeof out, &need, &status));
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(out)), u"127.0.0.1");
    ClosePrinter(x);
    ClosePrinter(h);

    Result list = Quill({"printers"});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("* ZEV Quillstream K4A40 QRIX\tdriver: ZEV Quillstream K4A40 QRIX\tport: IP_127.0.0.1"),
              std::string::npos)
        << list.out;
}

TEST_F(InstallTest, ASecondPrinterIsAddedButNotMadeTheDefault) {
    ASSERT_EQ(Quill({"install"}).status, 0);
    Result r = Quill({"install", "--model", "k4a60", "--name", "事務所 2F", "--address", "192.168.1.50"});
    ASSERT_EQ(r.status, 0) << r.err;
    Result list = Quill({"printers"});
    EXPECT_NE(list.out.find("* ZEV Quillstream K4A40 QRIX"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("  事務所 2F\tdriver: ZEV Quillstream K4A60 QRIX\tport: IP_192.168.1.50"),
              std::string::npos)
        << list.out;
    // Installing again over the same printer updates it rather than failing.
    EXPECT_EQ(Quill({"install"}).status, 0);
}

TEST_F(InstallTest, InstallsRunningAtOnceOnAFreshRootAllSucceed) {
    // A module large enough that the copies overlap in time.
    std::ofstream(m_build / "modules" / "qv7TK4d.so", std::ios::binary) << std::string(8 << 20, 'd');
    const int kRuns = 6;
    std::vector<pid_t> pids;
    for (int i = 0; i < kRuns; ++i) pids.push_back(Start({"install"}, std::to_string(i)));
    for (int i = 0; i < kRuns; ++i) {
        Result r = Wait(pids[static_cast<size_t>(i)], std::to_string(i));
        EXPECT_EQ(r.status, 0) << "install " << i << ": " << r.err;
    }
    UseWindowsRoot();
    std::string posix;
    ASSERT_TRUE(QuillMapWindowsPath(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\qv7TK4d.so", &posix));
    EXPECT_EQ(Slurp(posix), std::string(8 << 20, 'd'));
    // No temporary copy is left beside the modules.
    for (const auto& e : fs::directory_iterator(fs::path(posix).parent_path()))
        EXPECT_EQ(e.path().filename().string().find(".so."), std::string::npos) << e.path();
    Result list = Quill({"printers"});
    EXPECT_NE(list.out.find("* ZEV Quillstream K4A40 QRIX"), std::string::npos) << list.out;
}

TEST_F(InstallTest, AMissingModelFileIsReportedButNotFatal) {
    Result r = Quill({"install", "--model", "K4A20"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("QVK4A20.QMD"), std::string::npos) << "a missing model file is not reported: " << r.err;
}

TEST_F(InstallTest, ErrorsAreOneLineAndStatusOne) {
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    } cases[] = {
        {{"install", "--model", "K4A99"}, "K4A99"},
        {{"install", "--name", "a,b"}, "a,b"},
        {{"install", "--address", "1.2.3.4;reboot"}, "1.2.3.4;reboot"},
        {{"install", "--model"}, "--model"},
        {{"install", "--colour"}, "--colour"},
    };
    for (const Case& c : cases) {
        Result r = Quill(c.args);
        EXPECT_EQ(r.status, 1) << c.mentions;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "not one line: " << r.err;
    }
    fs::remove(m_build / "modules" / "qv7TK4u.so");
    Result r = Quill({"install"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("qv7TK4u"), std::string::npos) << r.err;
    UseWindowsRoot();
    HANDLE h = nullptr;
    EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(u"ZEV Quillstream K4A40 QRIX"), &h, nullptr))
        << "a failed install left a printer";
}

}  // namespace
