// Printer DCs driven as GDI drives a rendering module, seen through the
// recording test driver: the order of DDI calls for documents in vector and
// banding mode, bands with their origins and clips, ResetDCW between pages,
// escapes, device capabilities and the trace.
#include <gtest/gtest.h>

#include <quillctl/gdi_trace.h>
#include <quillctl/spooler.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gdi/app/objects.h"
#include "gdi/engine/engine_objects.h"
#include "kernel/paths.h"
#include "printer_install.h"
#include "recdriver.h"
#include "system_root.h"
#include "windows.h"

namespace {

const char16_t kPrinter[] = u"Recorder";
// SetUp writes the module as qtrecdrv.so, while the driver install and LoadLibraryW both name it
// qtrecdrv.dll.
const char16_t kDriverPath[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\qtrecdrv.dll";

// Each test gets a printer on the recording driver. The usual order is Configure, CreateDCW,
// drawing, DeleteDC and then reading the log, since the driver's shutdown calls are part of what
// many tests compare.
class GdiAppPrinterTest : public SystemRootTest {
protected:
    // The driver's files have to be in the driver folder before the printer is installed on them,
    // and the module is loaded last, from that same folder.
    void SetUp() override {
        SystemRootTest::SetUp();
        CopyIntoDriverFolder(BuiltModulesDir() + "/qtrecdrv.so", u"qtrecdrv.so");
        // This file holds plain text, so nothing in these tests may depend on loading the driver's
        // configuration module.
        WriteDriverFile(u"qtrecui.so", "not a module");
        WriteDriverFile(u"qtrecdrv.dat", "data");
        TestDriver d;
        d.name = u"Recording Test Driver";
        d.driverPath = u"qtrecdrv.dll";
        d.dataFile = u"qtrecdrv.dat";
        d.configFile = u"qtrecui.dll";
        // The port leads back to the local machine, so the tests need no real printer.
        d.portName = u"IP_127.0.0.1";
        d.portAddress = u"127.0.0.1";
        d.portNumber = 9100;
        d.datatype = u"RAW";
        ASSERT_TRUE(InstallPrinterOnDriver(d, kPrinter));
        // The test holds the module too, to reach its control exports.
        m_mod = LoadLibraryW(kDriverPath);
        ASSERT_NE(m_mod, nullptr) << GetLastError();
        m_configure = Export<RECDRIVERCONFIGUREFN>("RecDriverConfigure");
        m_log = Export<RECDRIVERLOGFN>("RecDriverLog");
        m_clear = Export<RECDRIVERCLEARFN>("RecDriverClear");
        ASSERT_TRUE(m_configure && m_log && m_clear);
        // Empties the log, so that it starts with what the test itself causes.
        m_clear();
    }
    template <class F>
    F Export(const char* name) {
        // The step through void* avoids a direct cast between unrelated function types. Nothing
        // checks that F matches the export's real signature, so the caller has to name the right
        // type.
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m_mod, name)));
    }
    void TearDown() override {
        // The trace switch is turned off here as well, because a failed assertion can leave a test
        // before its own call that turns it off.
        QuillGdiTrace(false);
        // m_mod is null when SetUp stopped before the module was loaded.
        if (m_mod) FreeLibrary(m_mod);
        SystemRootTest::TearDown();
    }

    // Writes a file into the driver folder C:\Windows\System32\spool\drivers\x64\3.
    void WriteDriverFile(const char16_t* name, const std::string& content) {
        // The first call has no buffer and serves to learn the size in bytes; the second call
        // fills a buffer of that size.
        DWORD need = 0;
        GetPrinterDriverDirectoryW(nullptr, nullptr, 1, nullptr, 0, &need);
        std::vector<BYTE> buf(need);
        ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, buf.data(), need, &need));
        // The buffer is made of bytes but holds a UTF-16 path. The driver files belong in the
        // subfolder 3 below it.
        std::u16string path = std::u16string(reinterpret_cast<LPWSTR>(buf.data())) + u"\\3\\" + name;
        std::string posix;
        // std::ofstream needs a path of the host system, so the Windows path is mapped first.
        ASSERT_TRUE(QuillMapWindowsPath(path.c_str(), &posix, true));
        std::ofstream out(posix, std::ios::binary);
        ASSERT_TRUE(out) << posix;
        out << content;
    }
    void CopyIntoDriverFolder(const std::string& from, const char16_t* name) {
        std::ifstream in(from, std::ios::binary);
        ASSERT_TRUE(in) << from;
        std::stringstream ss;
        // The whole module is read into one string, which may contain zero bytes; the write goes
        // by the string's length and keeps them.
        ss << in.rdbuf();
        WriteDriverFile(name, ss.str());
    }

    // Sets up a page of 200 by 300 pixels at 100 dots per inch. With bands of 128 rows the page
    // has bands at 0, 128 and 256, the last with 44 rows on the page. The tests call this before
    // CreateDCW, so that the DC is made with these settings.
    void Configure(BOOL banding, LONG bandHeight = 128, DWORD fail = 0, BOOL deviceFonts = FALSE) {
        RECDRIVERCONFIG cfg = {banding, 200, 300, bandHeight, 100, fail, deviceFonts};
        m_configure(&cfg);
    }

    // The log's lines.
    std::vector<std::string> Lines() const {
        // The lines are copied out of the log, so a list taken earlier does not change when the
        // driver logs more.
        std::vector<std::string> out;
        std::istringstream in(m_log());
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    // The first word of each line: the DDI function's name.
    std::vector<std::string> Calls() const {
        std::vector<std::string> out;
        // A line without a space is taken whole, because find then returns npos and substr stops
        // at the end of the line.
        for (const std::string& l : Lines()) out.push_back(l.substr(0, l.find(' ')));
        return out;
    }
    std::string Joined() const {
        std::string s;
        // Each name is followed by one space, so a sequence of calls can be looked for as a single
        // string.
        for (const std::string& c : Calls()) s += c + " ";
        return s;
    }

    // Held from SetUp to TearDown, which keeps the module and its log in memory after DeleteDC has
    // let the driver go.
    HMODULE m_mod = nullptr;
    RECDRIVERCONFIGUREFN m_configure = nullptr;
    RECDRIVERLOGFN m_log = nullptr;
    RECDRIVERCLEARFN m_clear = nullptr;
};

// The lines of the log that begin with prefix.
std::vector<std::string> Starting(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> out;
    // rfind with position 0 can match at the start of the line and nowhere else, which makes it a
    // test for a prefix. The lines stay in log order.
    for (const std::string& l : lines)
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

// Makes one stroke, one shape that is both stroked and filled, and one text, so a vector page
// gives three different driver calls. The number n moves the end of the line and so makes the
// pages differ.
void DrawPage(HDC dc, int n) {
    MoveToEx(dc, 10, 10, nullptr);
    LineTo(dc, 100, 10 + n);
    Rectangle(dc, 20, 20, 80, 60);
    // The negative height asks for an em of 20 pixels, where a positive one would give the height
    // of the whole cell.
    HFONT f = CreateFontW(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, u"ＭＳ ゴシック");
    HGDIOBJ old = SelectObject(dc, f);
    TextOutW(dc, 10, 100, u"Page", 4);
    // The old font goes back in first, because a font should not be deleted while a DC still has
    // it selected.
    SelectObject(dc, old);
    DeleteObject(f);
}

TEST_F(GdiAppPrinterTest, VectorDocumentOfTwoPagesCallsTheDriverInOrder) {
    Configure(FALSE);
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
    ASSERT_NE(dc, nullptr) << GetLastError();
    DOCINFOW di = {sizeof(DOCINFOW), u"Report", nullptr, nullptr, 0};
    int job = StartDocW(dc, &di);
    ASSERT_GT(job, 0);
    for (int page = 1; page <= 2; ++page) {
        ASSERT_GT(StartPage(dc), 0);
        DrawPage(dc, page);
        ASSERT_GT(EndPage(dc), 0);
    }
    ASSERT_GT(EndDoc(dc), 0);
    ASSERT_TRUE(DeleteDC(dc));
    // The driver, PDEV and surface are set up once for both pages and released in the reverse
    // order. Each page adds five calls between them.
    const std::vector<std::string> want = {
        "DrvEnableDriver", "DrvEnablePDEV",     "DrvCompletePDEV",      "DrvEnableSurface", "DrvStartDoc",
        "DrvStartPage",    "DrvStrokePath",     "DrvStrokeAndFillPath", "DrvTextOut",       "DrvSendPage",
        "DrvStartPage",    "DrvStrokePath",     "DrvStrokeAndFillPath", "DrvTextOut",       "DrvSendPage",
        "DrvEndDoc",       "DrvDisableSurface", "DrvDisablePDEV",       "DrvDisableDriver"};
    EXPECT_EQ(Calls(), want) << Joined();
    std::vector<std::string> lines = Lines();
    // The fixed indexes below follow the order in want: 0 is DrvEnableDriver, 3 is
    // DrvEnableSurface and 4 is DrvStartDoc.
    EXPECT_EQ(lines[0], "DrvEnableDriver version=0x20000");
    EXPECT_NE(lines[4].find("doc=Report job=" + std::to_string(job)), std::string::npos) << lines[4];
    EXPECT_NE(lines[3].find("device 200x300"), std::string::npos) << lines[3];
    // The job went through the spooler.
    HANDLE hp = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &hp, nullptr));
    DWORD need = 0;
    // Without a buffer the call cannot deliver the job, so its result is ignored. The size it
    // reports is what shows that the job was found.
    GetJobW(hp, (DWORD)job, 1, nullptr, 0, &need);
    EXPECT_GT(need, 0u) << "the job " << job << " is known to the spooler";
    ClosePrinter(hp);
}

TEST_F(GdiAppPrinterTest, BandedPageIsPlayedIntoEveryBandWithItsOffset) {
    Configure(TRUE, 128);
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOW di = {sizeof(DOCINFOW), u"Banded", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &di), 0);
    // The second page is the same as the first. If ink were left in the bands from page one, the
    // counts of page two would show it.
    for (int page = 0; page < 2; ++page) {
        ASSERT_GT(StartPage(dc), 0);
        // Rows 100..199 across the whole width: 28 rows in the first band, 72 in the second.
        RECT r{0, 100, 200, 200};
        ASSERT_TRUE(FillRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH)));
        ASSERT_GT(EndPage(dc), 0);
    }
    EndDoc(dc);
    DeleteDC(dc);
    std::vector<std::string> bands;
    for (const std::string& l : Lines())
        if (l.rfind("DrvNextBand", 0) == 0) bands.push_back(l);
    // The ink is the number of black pixels: 28 rows of 200 pixels give 5600 and 72 rows give
    // 14400. The band at 256 begins below the rectangle and has none.
    const std::vector<std::string> want = {"DrvNextBand band=0 ink=5600",    "DrvNextBand band=128 ink=14400",
                                           "DrvNextBand band=256 ink=0",     "DrvNextBand band=0 ink=5600",
                                           "DrvNextBand band=128 ink=14400", "DrvNextBand band=256 ink=0"};
    EXPECT_EQ(bands, want) << Joined();
    // Each page: start banding, a blit per band, the bands, then the page is sent.
    std::string calls = Joined();
    // The third DrvNextBand has no DrvBitBlt before it, because the rectangle does not reach that
    // band. The empty band is still handed to the driver.
    EXPECT_NE(calls.find("DrvStartPage DrvStartBanding DrvBitBlt DrvNextBand DrvBitBlt DrvNextBand DrvNextBand "
                         "DrvSendPage"),
              std::string::npos)
        << calls;
    EXPECT_NE(calls.find("DrvEnableSurface"), std::string::npos);
}

TEST_F(GdiAppPrinterTest, TextAndShapesOnABandedPageAreDrawnByTheEngineIntoTheBands) {
    Configure(TRUE, 128);
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOW di = {sizeof(DOCINFOW), u"Banded text", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    HFONT f = CreateFontW(-40, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, u"ＭＳ 明朝");
    SelectObject(dc, f);
    // Without a filled background behind the text, the ink of the first band comes from the glyphs
    // alone.
    SetBkMode(dc, TRANSPARENT);
    ASSERT_TRUE(TextOutW(dc, 10, 20, u"印刷", 2));  // in the first band only
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    // Rows 200 to 255 fall in the band at 128, and the rest, down to row 280, in the band at 256.
    ASSERT_TRUE(Ellipse(dc, 20, 200, 120, 280));  // in the second and third bands
    ASSERT_GT(EndPage(dc), 0);
    EndDoc(dc);
    // A stock font takes the place of f, so that f is free to be deleted.
    SelectObject(dc, GetStockObject(DEVICE_DEFAULT_FONT));
    DeleteObject(f);
    DeleteDC(dc);
    std::vector<long> ink;
    // The number begins four characters after the start of "ink=".
    for (const std::string& l : Starting(Lines(), "DrvNextBand"))
        ink.push_back(std::stol(l.substr(l.find("ink=") + 4)));
    ASSERT_EQ(ink.size(), 3u) << Joined();
    EXPECT_GT(ink[0], 200) << "the glyphs of the text";
    EXPECT_GT(ink[1], 1000) << "the top of the ellipse";
    EXPECT_GT(ink[2], 1000) << "its bottom";
    // Text and shapes are not hooked on a banding surface: no DrvTextOut or path call.
    for (const std::string& c : Calls()) {
        EXPECT_NE(c, "DrvTextOut");
        EXPECT_NE(c, "DrvStrokeAndFillPath");
    }
}

TEST_F(GdiAppPrinterTest, DrawingOnTheDcWhileABandIsMadeGoesIntoThatBand) {
    Configure(TRUE, 128);
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOW di = {sizeof(DOCINFOW), u"Marks", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &di), 0);
    // Passes the DC's own handle to the driver, which can then draw on it while a band is made.
    // The test draws nothing on the page itself, so all the ink comes from the driver.
    ASSERT_EQ(ExtEscape(dc, RECESC_SETAPPDC, sizeof dc, (LPCSTR)&dc, 0, nullptr), 1);
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    // The 10x10 mark at the page's top left lies in the first band only.
    const std::vector<std::string> want = {"DrvNextBand band=0 ink=100", "DrvNextBand band=128 ink=0",
                                           "DrvNextBand band=256 ink=0"};
    EXPECT_EQ(Starting(Lines(), "DrvNextBand"), want) << Joined();
}

TEST_F(GdiAppPrinterTest, ExtEscapeReachesDrvEscape) {
    Configure(FALSE);
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    // The sixth byte is the terminating zero. It is echoed too, so the output can be compared as a
    // string.
    const char in[6] = {'q', 'u', 'i', 'l', 'l', 0};
    char out[6] = {};
    EXPECT_EQ(ExtEscape(dc, RECESC_ECHO, sizeof in, in, sizeof out, out), 6);
    EXPECT_STREQ(out, "quill");
    // QUERYESCSUPPORT takes the number of the escape in question as its input data, which is why a
    // pointer to code is passed.
    DWORD code = RECESC_ECHO;
    EXPECT_EQ(ExtEscape(dc, QUERYESCSUPPORT, sizeof code, (LPCSTR)&code, 0, nullptr), 1);
    code = 12345;
    EXPECT_EQ(ExtEscape(dc, QUERYESCSUPPORT, sizeof code, (LPCSTR)&code, 0, nullptr), 0);
    // Escape answers the escapes GDI handles itself and passes the rest on.
    code = NEWFRAME;
    EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, sizeof code, (LPCSTR)&code, nullptr), 1);
    // PASSTHROUGH data starts with a 16-bit length, low byte first: 3, 0 announces the three bytes
    // that follow. The driver is given all five bytes, while the result counts the three.
    BYTE pass[5] = {3, 0, 'a', 'b', 'c'};
    EXPECT_EQ(Escape(dc, PASSTHROUGH, sizeof pass, (LPCSTR)pass, nullptr), 3);
    DeleteDC(dc);
    std::vector<std::string> lines = Lines();
    std::vector<std::string> esc;
    for (const std::string& l : lines)
        if (l.rfind("DrvEscape", 0) == 0) esc.push_back(l);
    // Five escape calls leave four lines. The query about NEWFRAME is missing, as it was answered
    // without the driver; the two lines with code 8 are the queries about the echo and about
    // 12345.
    const std::vector<std::string> want = {"DrvEscape code=9999 in=6 out=6", "DrvEscape code=8 in=4 out=0",
                                           "DrvEscape code=8 in=4 out=0", "DrvEscape code=19 in=5 out=0"};
    EXPECT_EQ(esc, want);
}

TEST_F(GdiAppPrinterTest, ResetDcBetweenPagesMovesTheJobToANewPdev) {
    Configure(FALSE);
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 200);
    DOCINFOW di = {sizeof(DOCINFOW), u"Mixed", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    DEVMODEW dm = {};
    dm.dmSize = sizeof dm;
    dm.dmSpecVersion = DM_SPECVERSION;
    // dmFields tells which members count, so the orientation is the one thing asked for.
    dm.dmFields = DM_ORIENTATION;
    dm.dmOrientation = DMORIENT_LANDSCAPE;
    EXPECT_EQ(ResetDCW(dc, &dm), nullptr) << "not inside a page";
    ASSERT_GT(EndPage(dc), 0);
    // The log starts again here, so the expected list holds the reset and the second page but not
    // the opening of the document.
    m_clear();
    // Success is reported by returning the same handle, so the application keeps using its DC.
    ASSERT_EQ(ResetDCW(dc, &dm), dc);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 300) << "landscape page";
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    // The new PDEV is complete before DrvResetPDEV hands over from the old one, and then the old
    // surface and PDEV go. There is no second DrvStartDoc, because the document carries on across
    // the change.
    const std::vector<std::string> want = {"DrvEnablePDEV",  "DrvCompletePDEV",   "DrvResetPDEV",   "DrvDisableSurface",
                                           "DrvDisablePDEV", "DrvEnableSurface",  "DrvStartPage",   "DrvSendPage",
                                           "DrvEndDoc",      "DrvDisableSurface", "DrvDisablePDEV", "DrvDisableDriver"};
    EXPECT_EQ(Calls(), want) << Joined();
    std::vector<std::string> lines = Lines();
    EXPECT_NE(lines[0].find("orientation=2"), std::string::npos) << lines[0];
    // The old orientation is 0 because the DC was created without a devmode; 2 is landscape.
    EXPECT_EQ(lines[2], "DrvResetPDEV old-orientation=0 new-orientation=2");
}

TEST_F(GdiAppPrinterTest, DeviceCapsComeFromGdiInfo) {
    Configure(FALSE);
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    // Some values follow from others: 200 pixels at 100 per inch are 50.8 mm, reported as 50. The
    // physical width is 200 plus an offset of 10 on both sides, and the height is 300 plus twice
    // 20.
    struct Case {
        int index;
        int value;
    } cases[] = {{TECHNOLOGY, DT_RASPRINTER}, {HORZRES, 200},        {VERTRES, 300},        {LOGPIXELSX, 100},
                 {LOGPIXELSY, 100},           {BITSPIXEL, 24},       {PHYSICALOFFSETX, 10}, {PHYSICALOFFSETY, 20},
                 {PHYSICALWIDTH, 220},        {PHYSICALHEIGHT, 340}, {HORZSIZE, 50},        {NUMFONTS, 0}};
    for (const Case& k : cases) EXPECT_EQ(GetDeviceCaps(dc, k.index), k.value) << "index " << k.index;
    EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_BANDING, 0);
    DeleteDC(dc);
}

TEST_F(GdiAppPrinterTest, InformationContextHasNoSurfaceAndPrintsNothing) {
    Configure(FALSE);
    HDC ic = CreateICW(nullptr, kPrinter, nullptr, nullptr);
    ASSERT_NE(ic, nullptr);
    EXPECT_EQ(GetDeviceCaps(ic, HORZRES), 200);
    DOCINFOW di = {sizeof(DOCINFOW), u"x", nullptr, nullptr, 0};
    // An information context answers questions about the device, but neither a document nor a line
    // can be started on it.
    EXPECT_LE(StartDocW(ic, &di), 0);
    EXPECT_FALSE(LineTo(ic, 5, 5));
    DeleteDC(ic);
    // DrvEnableSurface and DrvDisableSurface are missing from the list, and so is every page and
    // document call.
    const std::vector<std::string> want = {"DrvEnableDriver", "DrvEnablePDEV", "DrvCompletePDEV", "DrvDisablePDEV",
                                           "DrvDisableDriver"};
    EXPECT_EQ(Calls(), want) << Joined();
}

TEST_F(GdiAppPrinterTest, UnknownPrinterIsRefused) {
    // The last error is cleared first, so that an old code cannot pass for the one expected here.
    SetLastError(0);
    EXPECT_EQ(CreateDCW(nullptr, u"No Such Printer", nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PRINTER_NAME);
    EXPECT_EQ(CreateDCW(nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(GdiAppPrinterTest, DrawingOutsideAPageFails) {
    Configure(FALSE);
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    // No document has been started, so drawing, starting a page and ending a document each have to
    // report failure.
    EXPECT_FALSE(LineTo(dc, 10, 10));
    EXPECT_LE(StartPage(dc), 0) << "no document";
    EXPECT_LE(EndDoc(dc), 0);
    DeleteDC(dc);
}

TEST_F(GdiAppPrinterTest, DeleteDcInsideADocumentAbortsIt) {
    Configure(FALSE);
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOW di = {sizeof(DOCINFOW), u"Dropped", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    // The page is open and EndDoc has not been called, so ending the document falls to DeleteDC.
    DeleteDC(dc);
    std::vector<std::string> lines = Lines();
    bool aborted = false;
    // The whole line is compared, so a DrvEndDoc that ended the document normally would not count.
    for (const std::string& l : lines) aborted = aborted || l == "DrvEndDoc abort";
    EXPECT_TRUE(aborted) << Joined();
    EXPECT_EQ(Calls().back(), "DrvDisableDriver");
}

TEST_F(GdiAppPrinterTest, ADocumentWhoseEndFailsIsAbortedInTheSpooler) {
    // The driver is told to fail DrvEndDoc, while the calls before it succeed and the job has real
    // content.
    Configure(FALSE, 128, RECFAIL_ENDDOC);
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOW di = {sizeof(DOCINFOW), u"Unfinished", nullptr, nullptr, 0};
    int job = StartDocW(dc, &di);
    ASSERT_GT(job, 0);
    ASSERT_GT(StartPage(dc), 0);
    DrawPage(dc, 1);
    ASSERT_GT(EndPage(dc), 0);
    char path[512];
    // The path is asked for while the job still exists, since it is needed after the job is gone.
    ASSERT_TRUE(QuillSpoolerJobFile(static_cast<DWORD>(job), path, sizeof path));
    // The driver's failure has to reach the caller, and it must also remove the job.
    EXPECT_LE(EndDoc(dc), 0) << "a failed end is reported";
    DeleteDC(dc);
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &h, nullptr));
    DWORD need = 0;
    EXPECT_FALSE(GetJobW(h, static_cast<DWORD>(job), 1, nullptr, 0, &need)) << "the job is not kept as printed";
    ClosePrinter(h);
    EXPECT_FALSE(std::ifstream(path).good()) << "its spool file is removed";
}

TEST_F(GdiAppPrinterTest, AnApplicationDevmodeShorterThanTheHeaderIsAnInvalidParameter) {
    Configure(FALSE);
    // dmSize alone has to reach the end of dmFields; driver data does not make up for it. The pair
    // 60 and 16 adds up to 76 bytes, yet it is refused, and the last case ends one byte short of
    // the end of dmFields.
    struct Case {
        WORD size, extra;
    } cases[] = {{0, 0}, {0, 68}, {60, 16}, {offsetof(DEVMODEW, dmFields) + 3, 200}};
    for (const Case& c : cases) {
        // A buffer exactly as long as the devmode says (at least up to dmDriverExtra).
        size_t held = std::max<size_t>(offsetof(DEVMODEW, dmDriverExtra) + 2, size_t{c.size} + c.extra);
        // The buffer is kept this tight so that a read past the stated size would leave the
        // allocation. For 0 and 0 it still has 72 bytes, because both size members must be
        // readable.
        std::vector<BYTE> buf(held, 0);
        auto* dm = reinterpret_cast<DEVMODEW*>(buf.data());
        dm->dmSize = c.size;
        dm->dmDriverExtra = c.extra;
        SetLastError(0);
        HDC dc = CreateDCW(nullptr, kPrinter, nullptr, dm);
        EXPECT_EQ(dc, nullptr) << "dmSize " << c.size << ", dmDriverExtra " << c.extra;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << "dmSize " << c.size;
        if (dc) DeleteDC(dc);
    }
    // A whole devmode, and none, are taken; ResetDCW refuses a short one too.
    DEVMODEW whole = {};
    // No bit of dmFields is set, so the devmode asks for nothing and is accepted for its size
    // alone.
    whole.dmSize = sizeof(DEVMODEW);
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, &whole);
    ASSERT_NE(dc, nullptr) << GetLastError();
    // The zeros make dmSize 0. The refusal leaves the DC in place, and it is deleted as usual
    // below.
    std::vector<BYTE> shortOne(offsetof(DEVMODEW, dmDriverExtra) + 2, 0);
    SetLastError(0);
    EXPECT_EQ(ResetDCW(dc, reinterpret_cast<DEVMODEW*>(shortOne.data())), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    DeleteDC(dc);
}

TEST_F(GdiAppPrinterTest, ClipAndColourReachTheDriverAsGdiBuildsThem) {
    Configure(FALSE);
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOW di = {sizeof(DOCINFOW), u"Clips", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    // A COLORREF keeps red in its low byte, so this pen appears in the log as 0x0000ff.
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    SelectObject(dc, red);
    POINT pts[2] = {{0, 0}, {50, 50}};
    Polyline(dc, pts, 2);  // no clip: trivial
    IntersectClipRect(dc, 10, 10, 100, 100);
    Polyline(dc, pts, 2);  // one rectangle
    HRGN a = CreateRectRgn(0, 0, 20, 20), b = CreateRectRgn(30, 30, 60, 60);
    // The two squares do not touch, so their union cannot be one rectangle and the driver gets a
    // complex clip.
    CombineRgn(a, a, b, RGN_OR);
    // This replaces the earlier rectangle clip. The DC takes a copy of the region, so a remains
    // the test's to delete.
    SelectClipRgn(dc, a);
    Polyline(dc, pts, 2);  // two rectangles
    // The page is 200 by 300, so this region lies outside it and the fourth Polyline must not
    // reach the driver.
    HRGN far = CreateRectRgn(500, 500, 600, 600);
    SelectClipRgn(dc, far);
    Polyline(dc, pts, 2);  // outside the page: nothing to draw
    SelectClipRgn(dc, nullptr);
    SetPolyFillMode(dc, WINDING);
    // Without a pen the polygon has no outline, and the call becomes DrvFillPath and not
    // DrvStrokeAndFillPath. It also takes the red pen out of the DC, so that it can be deleted.
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    POINT tri[3] = {{0, 0}, {40, 0}, {0, 40}};
    Polygon(dc, tri, 3);
    EndPage(dc);
    EndDoc(dc);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(red);
    DeleteObject(a);
    DeleteObject(b);
    DeleteObject(far);
    DeleteDC(dc);
    // Four Polyline calls give three lines, one for each kind of clip. The mix 0x0d0d holds the
    // copy-pen mode in both of its bytes.
    const std::vector<std::string> want = {"DrvStrokePath curves=0 color=0x0000ff clip=trivial mix=0x0d0d",
                                           "DrvStrokePath curves=0 color=0x0000ff clip=rect mix=0x0d0d",
                                           "DrvStrokePath curves=0 color=0x0000ff clip=complex mix=0x0d0d"};
    EXPECT_EQ(Starting(Lines(), "DrvStrokePath"), want) << Joined();
    EXPECT_EQ(Starting(Lines(), "DrvFillPath"),
              std::vector<std::string>{"DrvFillPath winding color=0x000000 clip=trivial"});
}

TEST_F(GdiAppPrinterTest, StretchDibitsOfAPageImageReachesDrvStretchBltOrTheBands) {
    // A 2x3 white image with one black pixel, stretched over the page.
    BYTE bits[3][8] = {
        {0, 0, 0, 255, 255, 255, 0, 0}, {255, 255, 255, 255, 255, 255, 0, 0}, {255, 255, 255, 255, 255, 255, 0, 0}};
    BITMAPINFO bmi{};
    // The negative height puts the first row at the top, so the black pixel is the upper left one.
    // Each row has 6 bytes of colour and is padded to 8, since rows end on a multiple of four
    // bytes.
    bmi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, -3, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    for (BOOL banding : {FALSE, TRUE}) {
        // The log keeps growing across DCs, so each round starts with an empty one.
        m_clear();
        Configure(banding, 128);
        HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
        ASSERT_NE(dc, nullptr);
        DOCINFOW di = {sizeof(DOCINFOW), u"Image", nullptr, nullptr, 0};
        ASSERT_GT(StartDocW(dc, &di), 0);
        ASSERT_GT(StartPage(dc), 0);
        SetStretchBltMode(dc, HALFTONE);
        // The black pixel covers (0,0)-(100,100) of the 200x300 page.
        ASSERT_EQ(StretchDIBits(dc, 0, 0, 200, 300, 0, 0, 2, 3, bits, &bmi, DIB_RGB_COLORS, SRCCOPY), 3);
        ASSERT_GT(EndPage(dc), 0);
        EndDoc(dc);
        DeleteDC(dc);
        std::vector<std::string> lines = Lines();
        if (!banding) {
            EXPECT_EQ(Starting(lines, "DrvStretchBlt"),
                      std::vector<std::string>{"DrvStretchBlt dest=0,0,200,300 src=0,0,2,3 mode=4"});
        } else {
            // The same blit per band, each with the band's origin taken off.
            const std::vector<std::string> blits = {"DrvStretchBlt dest=0,0,200,300 src=0,0,2,3 mode=4",
                                                    "DrvStretchBlt dest=0,-128,200,172 src=0,0,2,3 mode=4",
                                                    "DrvStretchBlt dest=0,-256,200,44 src=0,0,2,3 mode=4"};
            // The destination keeps its full size and is only moved up, not cut to the band. Its
            // bottom edge goes from 300 to 300 - 128 = 172 and then to 300 - 256 = 44.
            EXPECT_EQ(Starting(lines, "DrvStretchBlt"), blits);
            // The enlarged black pixel covers 100 by 100 = 10000 pixels, all above row 128, so the
            // other two bands stay blank.
            const std::vector<std::string> bands = {"DrvNextBand band=0 ink=10000", "DrvNextBand band=128 ink=0",
                                                    "DrvNextBand band=256 ink=0"};
            EXPECT_EQ(Starting(lines, "DrvNextBand"), bands) << Joined();
        }
    }
}

TEST_F(GdiAppPrinterTest, AnUnscaledImageInHalftoneModeIsTheDriversStretch) {
    // A grey 2x2 image copied 1:1: in HALFTONE mode it is a stretch for the
    // driver to halftone, in the other modes a plain copy of the bits.
    BYTE bits[2][8] = {{128, 128, 128, 128, 128, 128, 0, 0}, {128, 128, 128, 128, 128, 128, 0, 0}};
    BITMAPINFO bmi{};
    bmi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, -2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    struct Case {
        int mode;
        const char* call;
    } cases[] = {{HALFTONE, "DrvStretchBlt dest=10,20,12,22 src=0,0,2,2 mode=4"},
                 {COLORONCOLOR, "DrvCopyBits rect=10,20,12,22"},
                 {BLACKONWHITE, "DrvCopyBits rect=10,20,12,22"}};
    // The image, its place and its size are the same in each case, so the stretch mode alone
    // decides which call the driver sees.
    for (const Case& c : cases) {
        m_clear();
        Configure(FALSE, 128);
        HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
        ASSERT_NE(dc, nullptr);
        DOCINFOW di = {sizeof(DOCINFOW), u"Image", nullptr, nullptr, 0};
        ASSERT_GT(StartDocW(dc, &di), 0);
        ASSERT_GT(StartPage(dc), 0);
        SetStretchBltMode(dc, c.mode);
        ASSERT_EQ(StretchDIBits(dc, 10, 20, 2, 2, 0, 0, 2, 2, bits, &bmi, DIB_RGB_COLORS, SRCCOPY), 2);
        ASSERT_GT(EndPage(dc), 0);
        EndDoc(dc);
        DeleteDC(dc);
        std::vector<std::string> lines = Lines();
        std::vector<std::string> blits = Starting(lines, "DrvStretchBlt"), copies = Starting(lines, "DrvCopyBits");
        // Both kinds of call are put in one list. A size of one then proves that the expected call
        // was made and the other was not.
        blits.insert(blits.end(), copies.begin(), copies.end());
        ASSERT_EQ(blits.size(), 1u) << "mode " << c.mode << ": " << Joined();
        // Only the start of the line is compared, so the log may give more details after the
        // rectangle.
        EXPECT_EQ(blits[0].rfind(c.call, 0), 0u) << "mode " << c.mode << ": " << blits[0];
    }
}

TEST_F(GdiAppPrinterTest, DeviceFontIsMeasuredAndDrawnByTheDriver) {
    // The last argument makes the driver report a font of its own, which raises NUMFONTS from 0 to
    // 1.
    Configure(FALSE, 128, 0, TRUE);
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, NUMFONTS), 1);
    // The device font is listed with the TrueType faces.
    LOGFONTW all{};
    // With this character set and an empty face name, the enumeration covers the faces of all
    // character sets.
    all.lfCharSet = DEFAULT_CHARSET;
    // The callback cannot capture anything, as it has to convert to a plain function pointer. The
    // vector reaches it through the LPARAM.
    std::vector<std::pair<std::u16string, DWORD>> faces;
    EnumFontFamiliesExW(
        dc, &all,
        [](const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM p) -> int {
            ((std::vector<std::pair<std::u16string, DWORD>>*)p)->emplace_back(lf->lfFaceName, type);
            // A result other than zero keeps the enumeration going.
            return 1;
        },
        (LPARAM)&faces, 0);
    bool device = false, truetype = false;
    for (auto& f : faces) {
        // Name and type have to match in the same entry, so a TrueType face of that name would not
        // count as the device font.
        device = device || (f.first == u"RecMincho" && f.second == DEVICE_FONTTYPE);
        truetype = truetype || (f.first == u"ＭＳ 明朝" && f.second == TRUETYPE_FONTTYPE);
    }
    EXPECT_TRUE(device);
    EXPECT_TRUE(truetype);
    HFONT f = CreateFontW(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, u"RecMincho");
    SelectObject(dc, f);
    TEXTMETRICW tm;
    ASSERT_TRUE(GetTextMetricsW(dc, &tm));
    // 800 + 200 units of a 1000-unit em at 20 pixels.
    EXPECT_EQ(tm.tmAscent, 16);
    // The descent is 200 * 20 / 1000 = 4, which with the ascent of 16 adds up to the 20 pixels of
    // the em.
    EXPECT_EQ(tm.tmDescent, 4);
    EXPECT_NE(tm.tmPitchAndFamily & TMPF_DEVICE, 0);
    SIZE ab, kanji;
    ASSERT_TRUE(GetTextExtentPoint32W(dc, u"ab", 2, &ab));
    ASSERT_TRUE(GetTextExtentPoint32W(dc, u"漢", 1, &kanji));
    // Half of a 20-pixel em is 10, so two letters take 20, the same as one full-width character.
    EXPECT_EQ(ab.cx, 20) << "two half-em widths from DrvQueryAdvanceWidths";
    EXPECT_EQ(kanji.cx, 20);
    DOCINFOW di = {sizeof(DOCINFOW), u"Fonts", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_TRUE(TextOutW(dc, 10, 10, u"漢字", 2));
    EndPage(dc);
    EndDoc(dc);
    SelectObject(dc, GetStockObject(DEVICE_DEFAULT_FONT));
    DeleteObject(f);
    DeleteDC(dc);
    bool sawText = false;
    // Two characters have to arrive as two glyphs in a single call that is marked with the device
    // font.
    for (const std::string& l : Lines()) sawText = sawText || l.rfind("DrvTextOut glyphs=2 font=device", 0) == 0;
    EXPECT_TRUE(sawText) << Joined();
}

TEST_F(GdiAppPrinterTest, ACallTheDriverRefusesIsDrawnByTheEngine) {
    // The driver is told to refuse DrvStrokePath, so the line has to be drawn in another way.
    Configure(FALSE, 128, RECFAIL_STROKEPATH);
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOW di = {sizeof(DOCINFOW), u"Refused", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    // The trace is used here because it names the engine's functions as well as the driver's. It
    // is on, and captured, only around the one line being drawn.
    QuillGdiTrace(true);
    ::testing::internal::CaptureStderr();
    MoveToEx(dc, 10, 10, nullptr);
    BOOL drawn = LineTo(dc, 150, 10);
    std::string err = ::testing::internal::GetCapturedStderr();
    QuillGdiTrace(false);
    EXPECT_TRUE(drawn);
    // The two names must stand on neighbouring lines: the driver is asked first, and the engine
    // takes over directly after the refusal.
    EXPECT_NE(err.find("gdi: DrvStrokePath\ngdi: EngStrokePath"), std::string::npos) << err;
    EndPage(dc);
    EndDoc(dc);
    DeleteDC(dc);
}

TEST_F(GdiAppPrinterTest, APrintedDocumentLeavesNoObjectsBehind) {
    // A second run of the same document must end where the first ended
    // (caches made once, such as palettes, stay from the first run).
    size_t engineAfter[2], gdiAfter[2];
    for (BOOL banding : {FALSE, TRUE}) {
        Configure(banding, 128);
        // The first run fills the caches and gives the counts to compare with. This is done anew
        // for each banding mode, as the modes may create different objects.
        for (int run = 0; run < 2; ++run) {
            HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
            ASSERT_NE(dc, nullptr);
            DOCINFOW di = {sizeof(DOCINFOW), u"Leaks", nullptr, nullptr, 0};
            ASSERT_GT(StartDocW(dc, &di), 0);
            ASSERT_GT(StartPage(dc), 0);
            DrawPage(dc, run);
            // The hatched brush and the small image add a pattern and a bitmap to what DrawPage
            // already uses, so their objects are counted too.
            HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(0, 0, 0));
            RECT r{0, 150, 200, 200};
            FillRect(dc, &r, hatch);
            DeleteObject(hatch);
            // One 24-bit pixel takes three bytes, and the row is padded to four.
            BYTE bits[4] = {0, 0, 0, 0};
            BITMAPINFO bmi{};
            bmi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 1, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
            StretchDIBits(dc, 0, 0, 50, 50, 0, 0, 1, 1, bits, &bmi, DIB_RGB_COLORS, SRCCOPY);
            ASSERT_GT(EndPage(dc), 0);
            ASSERT_GT(EndDoc(dc), 0);
            ASSERT_TRUE(DeleteDC(dc));
            // Both counts are taken after DeleteDC, so the DC and whatever it held should no
            // longer be among them.
            engineAfter[run] = eng::LiveObjectCount();
            gdiAfter[run] = gdi::LiveObjectCount();
        }
        EXPECT_EQ(engineAfter[1], engineAfter[0]) << "engine objects, banding " << banding;
        EXPECT_EQ(gdiAfter[1], gdiAfter[0]) << "GDI objects, banding " << banding;
    }
}

TEST_F(GdiAppPrinterTest, TraceLogsEachDdiCallToStderr) {
    Configure(FALSE);
    QuillGdiTrace(true);
    ::testing::internal::CaptureStderr();
    // The DC is created and deleted while stderr is captured, so the driver's start and shutdown
    // are in the text as well.
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOW di = {sizeof(DOCINFOW), u"Traced", nullptr, nullptr, 0};
    StartDocW(dc, &di);
    StartPage(dc);
    // BLACKNESS is a raster operation that needs no source or pattern. Its code is zero, which
    // gives the rop4=0x0000 expected below.
    PatBlt(dc, 0, 0, 10, 10, BLACKNESS);
    EndPage(dc);
    EndDoc(dc);
    DeleteDC(dc);
    std::string err = ::testing::internal::GetCapturedStderr();
    QuillGdiTrace(false);
    // Each text is looked for on its own, so this shows that the calls were traced but not in
    // which order.
    for (const char* want : {"gdi: DrvEnablePDEV", "gdi: DrvStartDoc", "gdi: DrvStartPage",
                             "gdi: DrvBitBlt rop4=0x0000", "gdi: DrvSendPage", "gdi: DrvEndDoc", "gdi: DrvDisablePDEV"})
        EXPECT_NE(err.find(want), std::string::npos) << want << " in:\n" << err;
}

}  // namespace
