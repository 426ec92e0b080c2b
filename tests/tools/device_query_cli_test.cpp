// quill device query, run as the real binary on a printer installed with quill
// install, against a real snmpd on 127.0.0.1: what the printer reported, and
// the failing step's code and meaning.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "artefacts.h"
#include "process.h"
#include "snmp_agent.h"
#include "system_root.h"

namespace fs = std::filesystem;

namespace {

using Result = ProcessResult;

// Installs a printer with the real binary in a root of its own, so each test starts from a
// finished installation and only has to set where the SNMP helper looks. PointAt rewrites that
// port and must come before the query, which Quill then runs. A missing artefact ends SetUp before
// the install.
class DeviceQueryCliTest : public SystemRootTest {
protected:
    void SetUp() override {
        SystemRootTest::SetUp();
        m_bin = fs::path(QUILL_BINARY_DIR) / "bin" / "quill";
        for (const fs::path& p : {m_bin, fs::path(QUILL_BINARY_DIR) / "modules" / "qv7TK4SI.so",
                                  fs::path(QUILL_BINARY_DIR) / "modules" / "qv7TK4u.so",
                                  fs::path(QUILL_BINARY_DIR) / "modules" / "qv7TK4d.so",
                                  fs::path(QUILL_BINARY_DIR) / "models" / "QVK4A40.QMD"}) {
            if (SkipOrFailWhenMissing(p, "not built")) return;
        }
        // Set before the first Quill call, which hands it to the binary as QUILL_ROOT.
        m_windowsRoot = fs::path(RootPath()) / "win";
        Result r = Quill({"install", "--model", "K4A40", "--name", "K4"});
        ASSERT_EQ(r.status, 0) << r.err;
    }

    // Each run overwrites the same two output files; their text is already in the Result, so
    // earlier results stay valid.
    Result Quill(const std::vector<std::string>& args) {
        ProcessLaunch launch;
        launch.program = m_bin;
        launch.args = args;
        launch.outFile = fs::path(RootPath()) / "out.txt";
        launch.errFile = fs::path(RootPath()) / "err.txt";
        launch.setEnv = {{"QUILL_ROOT", m_windowsRoot.string()}};
        return RunProcess(launch);
    }

    // The SNMP helper's settings file as quill install left it, pointed at port.
    void PointAt(unsigned port) {
        fs::path sn = m_windowsRoot / "drive_c/Windows/System32/spool/drivers/x64/3/qv7TK4SN.dll";
        // Checked before writing, because the stream below would create a missing file and hide
        // that the install had not written it.
        ASSERT_TRUE(fs::is_regular_file(sn)) << "quill install writes the SNMP helper's settings";
        // Replaces the whole file. With no retries, a query to a silent port fails sooner.
        std::ofstream(sn) << "port = " << port << "\ntimeout = 300\nretries = 0\n";
    }

    fs::path m_bin, m_windowsRoot;
    SnmpAgent m_agent;
};

// Each expected text must occur somewhere in the output; the order is not checked. Tray 1 at 250
// of 500 and the bypass tray at -3 both read as level 254, while tray 2 at 0 reads as empty.
TEST_F(DeviceQueryCliTest, PrintsWhatThePrinterReported) {
    std::string why;
    if (!m_agent.Start(RootPath(), "kelvar", K4A40Agent(), &why))
        GTEST_SKIP() << "the SNMP agent cannot start: " << why;
    PointAt(m_agent.Port());
    Result r = Quill({"device", "query", "--printer", "K4"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The installed default community reached the agent; then the record.
    for (const char* line : {
             "printer 'K4' on port IP_127.0.0.1, address 127.0.0.1\n",
             "result 0: device data read\n",
             "trays: 4\n",
             "  tray 1               number 1     kind 1     paper 9     (A4)           level 254 (paper present)\n",
             "  tray 2               number 2     kind 3     paper 12    (B4 (JIS))     level 0   (empty)\n",
             "  bypass tray          number 2001  kind 2001  paper 1     (Letter)       level 254 (paper present)\n",
             "options: 3\n",
             "  hard disk            number 7001  value 7001\n",
             "  Feeder2  0x0001/2      -> 0x0009/3    *\n",
             "  HDD      0x0001/7001   -> 0x0009/7001 *\n",
             "  NIC      0x0009/3001 * -> 0x0001/3001  \n",
         }) {
        EXPECT_NE(r.out.find(line), std::string::npos) << "missing: " << line << "in:\n" << r.out;
    }
}

TEST_F(DeviceQueryCliTest, FailingStepIsOneLineWithItsCode) {
    // Nothing listens on this port, so the system description gets no answer and the query ends
    // with code 5.
    PointAt(SnmpAgent::FreeUdpPort());
    Result r = Quill({"device", "query", "--printer", "K4"});
    EXPECT_EQ(r.status, 1);
    // Compared as a whole, so a second line on stderr fails the test.
    EXPECT_EQ(r.err,
              "quill: device query of 'K4' failed: code 5, the printer's system description (sysDescr) was not read "
              "or is empty\n");
    r = Quill({"device", "query", "--printer", "nobody"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no printer named 'nobody'"), std::string::npos) << r.err;
    // A command without its subcommand exits 2, apart from the 1 of a query that failed.
    EXPECT_EQ(Quill({"device"}).status, 2);
}

}  // namespace
