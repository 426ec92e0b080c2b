// The document events of a printer DC: GDI tells the printer's interface
// module, through the spooler's DocumentEvent, of each step from CreateDCW to
// DeleteDC, in Windows' order and with its records; what the module draws at
// the end of a page lands on that page.
#include <gtest/gtest.h>

#include <quillctl/spooler.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/paths.h"
#include "printer_install.h"
#include "recdriver.h"
#include "system_root.h"
#include "windows.h"

namespace {

// Drives a printer DC backed by a recording driver and compares two traces with exact expected
// lists. The fixture installs the driver files, a test driver and a printer in the test's system
// root, then empties both traces. Each test then makes GDI calls on that printer. One trace is a
// text file of document events, the other an in-memory log exported by the rendering module. Both
// are read after DeleteDC, because that call adds the last entries.
const char16_t kPrinter[] = u"Evented";
const char16_t kDriverPath[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\qtrecdrv.dll";

class DocumentEventsTest : public SystemRootTest {
protected:
    void SetUp() override {
        SystemRootTest::SetUp();
        // The files must be in the driver directory before the printer is installed on them and
        // before LoadLibraryW opens the driver by its full path.
        Copy(BuiltModulesDir() + "/qtrecdrv.so", u"qtrecdrv.so");
        Copy(BuiltModulesDir() + "/qtspoolui.so", u"qtspoolui.so");
        TestDriver d;
        d.name = u"Evented Test Driver";
        d.driverPath = u"qtrecdrv.dll";
        d.dataFile = u"qtrecdrv.so";
        d.configFile = u"qtspoolui.dll";
        d.portName = u"IP_127.0.0.1";
        d.portAddress = u"127.0.0.1";
        d.portNumber = 9100;
        d.datatype = u"RAW";
        ASSERT_TRUE(InstallPrinterOnDriver(d, kPrinter));
        // This handle is the fixture's own reference to the module. It keeps the module loaded
        // after DeleteDC has disabled the driver, so that m_log can still be called.
        m_mod = LoadLibraryW(kDriverPath);
        ASSERT_NE(m_mod, nullptr) << GetLastError();
        auto configure = Export<RECDRIVERCONFIGUREFN>("RecDriverConfigure");
        m_log = Export<RECDRIVERLOGFN>("RecDriverLog");
        auto clear = Export<RECDRIVERCLEARFN>("RecDriverClear");
        ASSERT_TRUE(configure && m_log && clear);
        RECDRIVERCONFIG cfg = {FALSE, 200, 300, 128, 100, 0, FALSE};
        configure(&cfg);
        clear();
        // Both traces start empty here, since the tests compare whole lists and one leftover line
        // would fail them. The result is ignored because the file may not exist yet.
        std::remove(EventsPath().c_str());
    }
    void TearDown() override {
        // GoogleTest runs TearDown even when an ASSERT ended SetUp early, so m_mod can still be
        // null here.
        if (m_mod) FreeLibrary(m_mod);
        SystemRootTest::TearDown();
    }
    template <class F>
    F Export(const char* name) {
        // The step through void* avoids the compiler's warning about casts between unrelated
        // function types. A missing export comes back as null, which SetUp checks for all three
        // functions.
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m_mod, name)));
    }
    void Copy(const std::string& from, const char16_t* name) {
        std::ifstream in(from, std::ios::binary);
        ASSERT_TRUE(in) << from;
        std::string posix;
        std::u16string path = std::u16string(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\") + name;
        ASSERT_TRUE(QuillMapWindowsPath(path.c_str(), &posix, true));
        // An ofstream does not create directories, so the parent of the mapped path has to exist
        // before the file is opened.
        std::filesystem::create_directories(std::filesystem::path(posix).parent_path());
        std::ofstream out(posix, std::ios::binary);
        out << in.rdbuf();
    }
    std::string EventsPath() const { return RootPath() + "/uimod-events.txt"; }
    std::vector<std::string> Events() const {
        // A file that does not exist yields an empty list, so a test in which no event was written
        // fails on the comparison.
        std::ifstream in(EventsPath());
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    // The rendering module's calls, first word of each log line.
    std::vector<std::string> Calls() const {
        std::vector<std::string> out;
        std::istringstream in(m_log());
        // Arguments are cut off so that the comparison covers just the order of calls. For a line
        // without a space, find returns npos and substr keeps the whole line.
        for (std::string line; std::getline(in, line);) out.push_back(line.substr(0, line.find(' ')));
        return out;
    }

    HMODULE m_mod = nullptr;
    RECDRIVERLOGFN m_log = nullptr;
};

TEST_F(DocumentEventsTest, TwoPageJobTellsTheModuleEachStepInOrder) {
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
    ASSERT_NE(dc, nullptr) << GetLastError();
    DOCINFOW di = {sizeof(DOCINFOW), u"Report", nullptr, nullptr, 0};
    int job = StartDocW(dc, &di);
    ASSERT_GT(job, 0);
    for (int page = 1; page <= 2; ++page) {
        ASSERT_GT(StartPage(dc), 0);
        MoveToEx(dc, 10, 10, nullptr);
        // The line ends at y = 11 on page 1 and y = 12 on page 2. It accounts for the
        // DrvStrokePath in each page's calls.
        LineTo(dc, 100, 10 + page);
        ASSERT_GT(EndPage(dc), 0);
    }
    ASSERT_GT(EndDoc(dc), 0);
    ASSERT_TRUE(DeleteDC(dc));
    // The event raised after the job starts carries the job number, which is known only at run
    // time. Event numbers do not follow time: 13 comes between 5 and 6, and 12 before 10.
    const std::string j = std::to_string(job);
    // The escape the module sends while it handles ENDPAGE raises no event of its own.
    const std::vector<std::string> want = {
        "event 1 nodc dc Evented", "event 2 dc",  "event 5 dc Report", "event 13 dc job=" + j,
        "event 6 dc",              "event 7 dc echo=2",               "event 6 dc",
        "event 7 dc echo=2",       "event 8 dc",  "event 12 dc",       "event 10 dc"};
    EXPECT_EQ(Events(), want);
    // The frame the module draws at each page's end is on that page, before it is sent.
    const std::vector<std::string> calls = {
        "DrvEnableDriver", "DrvEnablePDEV",      "DrvCompletePDEV", "DrvEnableSurface", "DrvStartDoc",
        "DrvStartPage",    "DrvStrokePath",      "DrvStrokeAndFillPath", "DrvEscape",
        "DrvSendPage",     "DrvStartPage",       "DrvStrokePath",   "DrvStrokeAndFillPath", "DrvEscape",
        "DrvSendPage",     "DrvEndDoc",          "DrvDisableSurface", "DrvDisablePDEV", "DrvDisableDriver"};
    EXPECT_EQ(Calls(), calls);
}

TEST_F(DocumentEventsTest, ResetEscapeAbortAndInformationContextRaiseTheirEvents) {
    HDC ic = CreateICW(nullptr, kPrinter, nullptr, nullptr);
    ASSERT_NE(ic, nullptr);
    // Deleting the information context before the printer DC is created keeps its three events
    // together at the head of the list.
    ASSERT_TRUE(DeleteDC(ic));
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    char in[2] = {'q', 0}, out[2] = {};
    // The escape is sent before StartDocW, so its event falls between 2 and 5.
    EXPECT_EQ(ExtEscape(dc, 9999, 2, in, 2, out), 2);
    DOCINFOW di = {sizeof(DOCINFOW), u"Reset", nullptr, nullptr, 0};
    int job = StartDocW(dc, &di);
    ASSERT_GT(job, 0);
    DEVMODEW dm = {};
    dm.dmSize = sizeof dm;
    dm.dmSpecVersion = 0x401;
    // The reset comes after StartDocW and before the first page, which puts events 3 and 4 between
    // 13 and 6. On success ResetDCW returns the handle it was given. The test looks at the events,
    // not at any changed setting, and dmFields stays 0.
    ASSERT_EQ(ResetDCW(dc, &dm), dc);
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_GT(EndPage(dc), 0);
    // Aborting gives the single event 9 where EndDoc in the other test gives 8 and 12. DeleteDC
    // still adds event 10.
    ASSERT_GT(AbortDoc(dc), 0);
    ASSERT_TRUE(DeleteDC(dc));
    const std::vector<std::string> want = {
        "event 1 nodc ic Evented", "event 2 dc", "event 10 dc",  // the information context
        "event 1 nodc dc Evented", "event 2 dc", "event 11 dc escape=9999", "event 5 dc Reset",
        "event 13 dc job=" + std::to_string(job), "event 3 dc", "event 4 dc", "event 6 dc", "event 7 dc echo=2",
        "event 9 dc", "event 10 dc"};
    EXPECT_EQ(Events(), want);
}

}  // namespace
