// The escapes as an application reaches them: ExtEscape on a printer device
// context made by CreateDCW goes through the GDI layer to DrvEscape of the
// installed rendering module, and PASSTHROUGH data reach the printed job.
#include <quillctl/spooler.h>

#include <cstring>
#include <string>

#include "escapes.h"
#include "render_fixture.h"
#include "stamp_record.h"

namespace {

// Drives the escapes through the public GDI calls. Queries run on the fresh device context, before
// a document exists; raw data is sent within an open page. The job is then closed and the captured
// spooler writes are searched for it.
class EscapeGdiTest : public RenderPrinterTest {};

TEST_F(EscapeGdiTest, ExtEscapeReachesTheDriversEscapes) {
    ASSERT_TRUE(InstallModel("K4A20"));
    // Capture has to be on before the job writes, or Captured would have nothing to search.
    QuillSpoolerCaptureWrites(TRUE);
    DRVDEVMODE dm = JobDevmode(600, FALSE);
    HDC hdc = CreateDCW(nullptr, u"ZEV Quillstream K4A20 QRIX", nullptr, &dm.dm);
    ASSERT_NE(hdc, nullptr) << "CreateDCW, error " << GetLastError();

    DWORD dwCode = SETCOPYCOUNT;
    EXPECT_EQ(ExtEscape(hdc, QUERYESCSUPPORT, sizeof dwCode, reinterpret_cast<LPCSTR>(&dwCode), 0, nullptr), 999);
    dwCode = DRVESC_SETLAYOUT;
    EXPECT_EQ(ExtEscape(hdc, QUERYESCSUPPORT, sizeof dwCode, reinterpret_cast<LPCSTR>(&dwCode), 0, nullptr), 1);
    // Room for the 11 characters of the name and its terminating null.
    char tech[12] = {};
    EXPECT_EQ(ExtEscape(hdc, GETTECHNOLOGY, 0, nullptr, sizeof tech, tech), 1);
    EXPECT_EQ(std::string(tech), "QRIX Level2");
    STAMPRECORD rec = {};
    EXPECT_EQ(ExtEscape(hdc, DRVESC_GETSTAMP, 0, nullptr, sizeof rec, reinterpret_cast<LPSTR>(&rec)), 1);
    EXPECT_EQ(rec.dwResolution, 600u) << "the record's resolution (768)";
    // One byte less than the record is refused with -1, an error, as opposed to 0 for an escape
    // that is not supported.
    EXPECT_EQ(ExtEscape(hdc, DRVESC_GETSTAMP, 0, nullptr, sizeof rec - 1, reinterpret_cast<LPSTR>(&rec)), -1)
        << "a short record";

    std::u16string doc = u"raw";
    DOCINFOW di = {};
    di.cbSize = sizeof di;
    di.lpszDocName = doc.c_str();
    ASSERT_GT(StartDocW(hdc, &di), 0);
    ASSERT_GT(StartPage(hdc), 0);
    // A little-endian WORD count comes first, then the data. The result is the 6 data bytes, not
    // the 8 passed in.
    const BYTE pass[] = {6, 0, 'R', 'A', 'W', 'D', 'A', 'T'};
    EXPECT_EQ(ExtEscape(hdc, PASSTHROUGH, sizeof pass, reinterpret_cast<LPCSTR>(pass), 0, nullptr), 6);
    // Claims 200 bytes where 2 follow; the count is checked against the input size before anything
    // is copied.
    const BYTE liar[] = {200, 0, 'x', 'y'};
    EXPECT_EQ(ExtEscape(hdc, PASSTHROUGH, sizeof liar, reinterpret_cast<LPCSTR>(liar), 0, nullptr), -1)
        << "a count beyond the input";
    EXPECT_GT(EndPage(hdc), 0);
    EXPECT_GT(EndDoc(hdc), 0);
    EXPECT_TRUE(DeleteDC(hdc));

    const std::vector<BYTE> out = Captured();
    const std::string text(out.begin(), out.end());
    EXPECT_NE(text.find("RAWDAT"), std::string::npos) << "the raw bytes in the job";
    // Had the refused call been written, its x would directly follow the accepted bytes.
    EXPECT_EQ(text.find("RAWDATx"), std::string::npos);
}

}  // namespace
