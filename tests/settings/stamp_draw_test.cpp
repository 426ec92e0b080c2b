// The stamp-drawing routine: what reaches the stamp helper for a text and a
// bitmap stamp (the ANSI texts, the angle, grey and frame codes, the page
// area), when StampOnPage draws, a missing helper or export, and the stand-in
// helper's own drawing on a memory device context.
#include <quillctl/module.h>

#include <algorithm>
#include <cstring>

#include "dib_canvas.h"
#include "stamp_companion_fixture.h"
#include "stamp_record.h"

namespace {

// The field is zeroed over its full cch units before the copy, so a shorter text is terminated and
// leaves no rest of an earlier one. A text of cch units or more fills the field and gets no
// terminator. Both sizes count WCHARs, hence the factor sizeof(WCHAR).
void SetText(WCHAR* field, size_t cch, const std::u16string& text) {
    std::memset(field, 0, cch * sizeof(WCHAR));
    std::memcpy(field, text.data(), std::min(text.size(), cch) * sizeof(WCHAR));
}

// A text stamp as the store's built-in "CONFIDENTIAL" record has it, switched
// on, on a page area of 851 x 1101 dots at 100 dpi.
STAMPRECORD TextStamp() {
    // The zero start matters for the fields not set below: italic is 0, which the first test
    // checks, and dwFirstPageOnly is 0, so the page number alone does not stop a drawing.
    STAMPRECORD r = {};
    r.wNumber = 3;
    SetText(r.szName, STAMP_NAME_CCH, u"CONFIDENTIAL");
    r.dwKind = STAMPKIND_TEXT;
    SetText(r.szText, STAMP_TEXT_CCH, u"CONFIDENTIAL");
    SetText(r.szBitmapPath, STAMP_BITMAP_CCH, u" ");
    r.dwPosition = 4;
    r.wSize = 540;
    r.wScale = 100;
    r.wAngle = 3;
    r.wWeight = 400;
    SetText(r.szFaceName, STAMP_FACE_CCH, u"ＭＳ Ｐゴシック");
    r.dwDrawMode = 1;
    r.wDensity = 3044;
    r.dwFrame = 3065;
    r.dwOn = 1;
    // The helper receives the extents right - left and bottom - top, here 851 and 1101, the same
    // as the canvas most tests draw on.
    r.rclPage = {0, 0, 851, 1101};
    r.dwResolution = 100;
    r.dwPageNumber = 1;
    return r;
}

// A 24-bit bottom-up Windows bitmap file, all black, of w x h pixels.
std::string BlackBitmapFile(int w, int h) {
    // Bitmap rows are padded to whole 4-byte units: 1 pixel takes 3 bytes and a stride of 4, 2
    // pixels take 6 bytes and a stride of 8, 48 pixels take exactly 144.
    const int stride = (w * 3 + 3) & ~3;
    // The 54 bytes are the 14-byte file header and the 40-byte info header. Filling with zeros
    // makes the pixels black and also supplies each header field not written below, such as the
    // compression. A 48 x 24 bitmap comes to 54 + 144 * 24 = 3510 bytes.
    std::string f(54 + static_cast<size_t>(stride) * h, '\0');
    auto put32 = [&](size_t off, DWORD v) {
        for (int i = 0; i < 4; ++i) f[off + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, static_cast<DWORD>(f.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<DWORD>(w));
    // A positive height marks the rows as stored bottom-up; the height sits at offset 22, which
    // the odd-height test overwrites.
    put32(22, static_cast<DWORD>(h));
    // Planes and bits per pixel are 16-bit fields below 256, so writing the low byte is enough;
    // the high byte is already zero.
    f[26] = 1;
    f[28] = 24;
    return f;
}

class StampDrawTest : public CompanionPrinterTest {
protected:
    void SetUp() override {
        CompanionPrinterTest::SetUp();
        ASSERT_TRUE(InstallModel("K4A40"));
    }
    // Exports are put back before the base class releases the held modules, so an export withheld
    // by one test does not stay withheld for the next.
    void TearDown() override {
        QuillRestoreExports();
        CompanionPrinterTest::TearDown();
    }

    // Puts the stand-in beside the rendering module and keeps it loaded.
    void UseHelper() {
        // The copy has to come first, because HoldCompanion loads from the driver folder. Calls,
        // Call and Last go through the pointers fetched here, so a test must run UseHelper before
        // using them.
        ASSERT_TRUE(InstallCompanion("qvstmpx"));
        m_helper = HoldCompanion(u"qvstmpx.dll");
        ASSERT_NE(m_helper, nullptr);
        m_count = Proc<PFN_QUILLSTAMPCALLCOUNT>(m_helper, QUILL_STAMP_CALL_COUNT);
        m_get = Proc<PFN_QUILLSTAMPGETCALL>(m_helper, QUILL_STAMP_GET_CALL);
        m_clear = Proc<PFN_QUILLSTAMPCLEARCALLS>(m_helper, QUILL_STAMP_CLEAR_CALLS);
        ASSERT_TRUE(m_count && m_get && m_clear);
    }

    DWORD Calls() const { return m_count(); }
    // The record is copied into a zeroed structure. If the helper has no call i, the test is
    // marked failed but goes on with whatever c holds.
    QUILL_STAMP_CALL Call(DWORD i) const {
        QUILL_STAMP_CALL c = {};
        EXPECT_TRUE(m_get(i, &c)) << "no call " << i;
        return c;
    }
    // At least one call must have been recorded: with a count of 0 the unsigned index wraps to
    // 0xFFFFFFFF.
    QUILL_STAMP_CALL Last() const { return Call(Calls() - 1); }

    // The scan starts at index 3, behind the drive and its backslash, and creates a folder at each
    // further backslash. For C:\stamps\logo.bmp that is index 9, giving C:\stamps. A folder that
    // already exists makes CreateDirectoryW fail harmlessly; a folder really missing shows up when
    // the file is opened.
    void PutFile(const std::u16string& path, const std::string& bytes) {
        for (size_t i = 3; i < path.size(); ++i)
            if (path[i] == u'\\') CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
        // CREATE_ALWAYS truncates an existing file, which lets a test write the same path again
        // with a different bitmap.
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD n = 0;
        ASSERT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr));
        CloseHandle(h);
    }

    HMODULE m_helper = nullptr;
    PFN_QUILLSTAMPCALLCOUNT m_count = nullptr;
    PFN_QUILLSTAMPGETCALL m_get = nullptr;
    PFN_QUILLSTAMPCLEARCALLS m_clear = nullptr;
};

// Size, face and frame are changed from TextStamp's values, so the expectations below can only be
// met by what the record carries at the time of the call.
TEST_F(StampDrawTest, ATextStampReachesTheHelperWithItsAnsiTextsAndMappedCodes) {
    UseHelper();
    DibCanvas page(851, 1101);
    STAMPRECORD r = TextStamp();
    SetText(r.szText, STAMP_TEXT_CCH, u"秘");
    SetText(r.szFaceName, STAMP_FACE_CCH, u"ＭＳ Ｐ明朝");
    r.wSize = 2000;
    r.wAngle = 3;
    r.wDensity = 3044;
    r.dwFrame = 3066;

    EXPECT_EQ(CallStampDll(page.dc, m_hPrinter, &r, 1, FALSE), 1) << "the helper's result is handed back";
    ASSERT_EQ(Calls(), 1u);
    QUILL_STAMP_CALL c = Last();
    EXPECT_STREQ(c.function, "DrvStampString") << "variant 0";
    EXPECT_EQ(c.hdc, page.dc);
    EXPECT_EQ(std::string(c.text), "\x94\xE9") << "the text in Shift-JIS";
    EXPECT_EQ(std::string(c.face), Ansi(u"ＭＳ Ｐ明朝"));
    EXPECT_EQ(c.position, 4u);
    EXPECT_EQ(c.size, 2000);
    // Angles are passed in tenths of a degree, 450 for each step away from code 2: (3 - 2) * 450 =
    // 450.
    EXPECT_EQ(c.angle, 450) << "angle code 3";
    EXPECT_EQ(c.weight, 400);
    EXPECT_EQ(c.italic, 0u);
    EXPECT_EQ(c.drawMode, 1u) << "the drawing mode argument, not the record's";
    EXPECT_EQ(c.color, 0x666666u) << "density 3044: grey 102";
    EXPECT_EQ(c.frame, 1) << "frame 3066: circle";
    EXPECT_EQ(c.pageWidth, 851);
    EXPECT_EQ(c.pageHeight, 1101);
    EXPECT_EQ(c.resolution, 100u);

    // Before this, record and argument both held mode 1 and could not be told apart. With 0 in the
    // record and 1 in the argument, the recorded 1 must come from the argument. TRUE as the last
    // argument selects the function with the Z suffix.
    r.dwDrawMode = 0;
    EXPECT_EQ(CallStampDll(page.dc, m_hPrinter, &r, 1, TRUE), 1);
    EXPECT_STREQ(Last().function, "DrvStampStringZ") << "variant 1";
    EXPECT_EQ(Last().drawMode, 1u);
}

TEST_F(StampDrawTest, ABitmapStampReachesTheHelperWithItsPathScaleAndPageArea) {
    UseHelper();
    PutFile(u"C:\\stamps\\logo.bmp", BlackBitmapFile(48, 24));
    DibCanvas page(800, 1000);
    STAMPRECORD r = TextStamp();
    r.dwKind = STAMPKIND_BITMAP;
    SetText(r.szBitmapPath, STAMP_BITMAP_CCH, u"C:\\stamps\\logo.bmp");
    r.dwPosition = 8;
    r.wScale = 50;
    // The origin is deliberately not zero: 810 - 10 = 800 and 1020 - 20 = 1000. Passing right and
    // bottom unchanged would give 810 and 1020 and fail the checks below.
    r.rclPage = {10, 20, 810, 1020};
    r.dwResolution = 192;

    EXPECT_EQ(CallStampDll(page.dc, m_hPrinter, &r, 0, TRUE), 1);
    ASSERT_EQ(Calls(), 1u);
    QUILL_STAMP_CALL c = Last();
    EXPECT_STREQ(c.function, "DrvStampBitmapZ");
    EXPECT_EQ(std::string(c.text), "C:\\stamps\\logo.bmp");
    EXPECT_EQ(c.position, 8u);
    // For a bitmap the helper's size slot carries wScale, not wSize, which is still 540 from
    // TextStamp.
    EXPECT_EQ(c.size, 50) << "the scale";
    EXPECT_EQ(c.weight, 0) << "the reserved argument";
    EXPECT_EQ(c.drawMode, 0u);
    EXPECT_EQ(c.pageWidth, 800) << "right - left";
    EXPECT_EQ(c.pageHeight, 1000) << "bottom - top";
    EXPECT_EQ(c.resolution, 192u);

    // The stand-in drew the file at half size (96-dpi pixels at 192 dpi: 48 x 24
    // dots) in the bottom-right cell.
    EXPECT_EQ(c.result, 1);
    // 48 pixels * 192 / 96 dpi * 50 / 100 = 48 dots, and likewise 24 rows give 24 dots.
    EXPECT_EQ(c.drawn.right - c.drawn.left, 48);
    EXPECT_EQ(c.drawn.bottom - c.drawn.top, 24);
    // The page is divided into thirds, so the bottom-right cell begins beyond 533 across and 666
    // down.
    EXPECT_GT(c.drawn.left, 800 * 2 / 3);
    EXPECT_GT(c.drawn.top, 1000 * 2 / 3);
    // The rectangle the helper reports is compared with the pixels really on the canvas. The count
    // of 48 * 24 = 1152 black pixels then shows the box is filled without gaps.
    RECT ink = page.InkBox();
    EXPECT_EQ(ink.left, c.drawn.left);
    EXPECT_EQ(ink.top, c.drawn.top);
    EXPECT_EQ(ink.right, c.drawn.right);
    EXPECT_EQ(ink.bottom, c.drawn.bottom);
    EXPECT_EQ(page.Count(RGB(0, 0, 0)), 48 * 24);

    EXPECT_EQ(CallStampDll(page.dc, m_hPrinter, &r, 1, FALSE), 1);
    EXPECT_STREQ(Last().function, "DrvStampBitmap");
}

TEST_F(StampDrawTest, TheStandInRefusesAHeightWithoutMagnitudeAndKeepsAStampWithinThePage) {
    UseHelper();
    // This second load of the same module adds another reference, which TearDown releases with the
    // first.
    HMODULE h = HoldCompanion(u"qvstmpx.dll");
    ASSERT_NE(h, nullptr);
    using StampBitmapFn = INT(WINAPI*)(HDC, LPCSTR, DWORD, INT, DWORD, INT, LONG, LONG, DWORD);
    // The helper is called directly here, without CallStampDll and a record. The arguments are the
    // device context, path, position, scale, drawing mode, the reserved value, page width, page
    // height and resolution.
    auto stamp = Proc<StampBitmapFn>(h, "DrvStampBitmap");
    ASSERT_NE(stamp, nullptr);

    // biHeight INT_MIN: no bitmap, nothing drawn.
    std::string f = BlackBitmapFile(4, 4);
    const DWORD kMin = 0x80000000u;
    // Overwrites the height at offset 22, low byte first, giving 00 00 00 80. That is the one
    // 32-bit value whose negation does not fit in 32 bits, so no row count can be derived from it.
    for (int i = 0; i < 4; ++i) f[22 + i] = static_cast<char>((kMin >> (8 * i)) & 0xFF);
    PutFile(u"C:\\stamps\\odd.bmp", f);
    {
        DibCanvas page(200, 300);
        EXPECT_EQ(stamp(page.dc, "C:\\stamps\\odd.bmp", 4, 100, 1, 0, 200, 300, 96), 0);
        EXPECT_EQ(page.Count(RGB(0, 0, 0)), 0);
    }
    // A 2 x 1 bitmap at the largest scale is drawn as large as the page allows, proportions kept.
    struct Case {
        int w, h;
        LONG pageW, pageH;
        // The tighter side of the page sets the size. 2 x 1 is limited by the width: 200, then 200
        // / 2 = 100. 1 x 3 is limited by the height: 300, then 300 / 3 = 100. 1 x 1 is limited by
        // the width again: 200 x 200.
        LONG drawnW, drawnH;
    } cases[] = {{2, 1, 200, 300, 200, 100}, {1, 3, 200, 300, 100, 300}, {1, 1, 200, 300, 200, 200}};
    for (const Case& c : cases) {
        PutFile(u"C:\\stamps\\odd.bmp", BlackBitmapFile(c.w, c.h));
        DibCanvas page(c.pageW, c.pageH);
        // At 600 dpi and 65535 percent even 2 pixels would come to over 8000 dots, so each case
        // runs into the page limit.
        EXPECT_EQ(stamp(page.dc, "C:\\stamps\\odd.bmp", 4, 65535, 1, 0, c.pageW, c.pageH, 600), 1)
            << c.w << " x " << c.h;
        QUILL_STAMP_CALL call = Last();
        EXPECT_EQ(call.drawn.right - call.drawn.left, c.drawnW) << c.w << " x " << c.h;
        EXPECT_EQ(call.drawn.bottom - call.drawn.top, c.drawnH) << c.w << " x " << c.h;
        EXPECT_EQ(page.Count(RGB(0, 0, 0)), static_cast<int>(c.drawnW * c.drawnH)) << c.w << " x " << c.h;
    }
}

// The expected values follow simple steps: the angle is (code - 2) * 450 for codes 0 to 4, the
// grey level is 255 - 51 * (density - 3041), so 3044 gives 102 or 0x66, and the frame shape is the
// code - 3065.
TEST_F(StampDrawTest, AngleDensityAndFrameCodesAreMappedForTheHelper) {
    UseHelper();
    DibCanvas page(851, 1101);
    struct Row {
        WORD angle, density;
        DWORD frame;
        INT tenths;
        COLORREF color;
        INT shape;
    } rows[] = {
        {0, 3041, 3065, -900, 0xFFFFFF, 0}, {1, 3042, 3066, -450, 0xCCCCCC, 1}, {2, 3043, 3067, 0, 0x999999, 2},
        {3, 3044, 3065, 450, 0x666666, 0},  {4, 3045, 3066, 900, 0x333333, 1},  {2, 3046, 3067, 0, 0x000000, 2},
        {2, 0, 0, 0, 0x000000, 0},        // any other density is black, any other frame none
        {9, 3046, 3065, 0, 0x000000, 0},  // an angle code outside 0..4 is taken as upright
    };
    for (const Row& row : rows) {
        STAMPRECORD r = TextStamp();
        r.wAngle = row.angle;
        r.wDensity = row.density;
        r.dwFrame = row.frame;
        const DWORD before = Calls();
        CallStampDll(page.dc, m_hPrinter, &r, 0, FALSE);
        // Exactly one new call must have arrived, otherwise Last would return the record of the
        // previous row.
        ASSERT_EQ(Calls(), before + 1);
        QUILL_STAMP_CALL c = Last();
        EXPECT_EQ(c.angle, row.tenths) << "angle code " << row.angle;
        EXPECT_EQ(c.color, row.color) << "density " << row.density;
        EXPECT_EQ(c.frame, row.shape) << "frame " << row.frame;
    }
}

// A stamp is drawn if it is on and either not limited to the first page or on page number 1.
// StampOnPage returns 1 in both cases, so only the growth of the helper's call count shows whether
// it drew.
TEST_F(StampDrawTest, StampOnPageDrawsOnlyWhenOnAndForThisPage) {
    UseHelper();
    DibCanvas page(851, 1101);
    struct Row {
        DWORD on, firstOnly, pageNumber;
        bool drawn;
    } rows[] = {
        {0, 0, 1, false}, {1, 0, 1, true}, {1, 0, 5, true}, {1, 1, 1, true}, {1, 1, 2, false}, {0, 1, 1, false},
    };
    for (const Row& row : rows) {
        STAMPRECORD r = TextStamp();
        r.dwOn = row.on;
        r.dwFirstPageOnly = row.firstOnly;
        r.dwPageNumber = row.pageNumber;
        const DWORD before = Calls();
        EXPECT_EQ(StampOnPage(page.dc, m_hPrinter, &r, 0, TRUE), 1) << "always 1";
        EXPECT_EQ(Calls() - before, row.drawn ? 1u : 0u)
            << "on " << row.on << ", first page only " << row.firstOnly << ", page " << row.pageNumber;
    }
    // A null record is accepted too and gives the same result of 1.
    EXPECT_EQ(StampOnPage(page.dc, m_hPrinter, nullptr, 0, TRUE), 1);
}

TEST_F(StampDrawTest, LongTextsAreCutAtWholeCharactersForTheHelper) {
    UseHelper();
    DibCanvas page(851, 1101);
    STAMPRECORD r = TextStamp();
    r.wSize = 50;
    // 128 double-byte characters: 256 bytes, cut to 127 characters in 255 bytes.
    SetText(r.szText, STAMP_TEXT_CCH, std::u16string(128, u'秘'));
    // A face filling its 32 units with no terminator (a record from outside):
    // 31 characters in 62 bytes fit the 63-byte face.
    for (WCHAR& ch : r.szFaceName) ch = u'明';
    CallStampDll(page.dc, m_hPrinter, &r, 0, FALSE);
    QUILL_STAMP_CALL c = Last();
    // 127 characters take 254 bytes. The 255th byte would be the first half of the next character,
    // so it is left out rather than passed on alone.
    EXPECT_EQ(std::string(c.text), Ansi(std::u16string(127, u'秘')));
    EXPECT_EQ(std::string(c.face), Ansi(std::u16string(31, u'明')));

    SetText(r.szText, STAMP_TEXT_CCH, std::u16string(128, u'W'));
    CallStampDll(page.dc, m_hPrinter, &r, 0, FALSE);
    EXPECT_EQ(std::string(Last().text), std::string(128, 'W')) << "128 single-byte characters fit";

    r.dwKind = STAMPKIND_BITMAP;
    // The single-byte backslash shifts the double-byte characters by one: 1 + 127 * 2 = 255 bytes,
    // so here the limit falls on a character boundary and nothing is lost.
    SetText(r.szBitmapPath, STAMP_BITMAP_CCH, u"\\" + std::u16string(127, u'画'));
    CallStampDll(page.dc, m_hPrinter, &r, 0, FALSE);
    EXPECT_EQ(std::string(Last().text), "\\" + Ansi(std::u16string(127, u'画'))) << "255 bytes fit exactly";
    SetText(r.szBitmapPath, STAMP_BITMAP_CCH, std::u16string(128, u'画'));
    CallStampDll(page.dc, m_hPrinter, &r, 0, FALSE);
    EXPECT_EQ(std::string(Last().text), Ansi(std::u16string(127, u'画'))) << "256 bytes are cut to 254";
}

TEST_F(StampDrawTest, AMissingHelperOrFunctionDrawsNothing) {
    DibCanvas page(851, 1101);
    STAMPRECORD r = TextStamp();
    // This has to run before UseHelper, while the driver folder still has no helper.
    EXPECT_EQ(CallStampDll(page.dc, m_hPrinter, &r, 0, FALSE), 0) << "no qvstmpx beside the driver";
    EXPECT_EQ(StampOnPage(page.dc, m_hPrinter, &r, 0, FALSE), 1);

    UseHelper();
    // Only the Z variant is withheld, so the helper loads but the lookup fails for TRUE and
    // succeeds for FALSE.
    QuillWithholdExport(u"qvstmpx", "DrvStampStringZ");
    EXPECT_EQ(CallStampDll(page.dc, m_hPrinter, &r, 0, TRUE), 0);
    EXPECT_EQ(Calls(), 0u);
    EXPECT_EQ(CallStampDll(page.dc, m_hPrinter, &r, 0, FALSE), 1) << "the other variant is still there";
    // The one remaining load is the test's own. Both a failed lookup and a completed drawing came
    // before, so a load left behind on either path would raise the count.
    EXPECT_EQ(QuillModuleLoadCount(m_helper), 1u) << "the driver frees the helper after each drawing";

    r.dwKind = 2;
    EXPECT_EQ(CallStampDll(page.dc, m_hPrinter, &r, 0, FALSE), 0) << "a kind that is neither text nor bitmap";
    EXPECT_EQ(CallStampDll(page.dc, nullptr, &r, 0, FALSE), 0) << "no printer, no driver folder";
    // Only the one successful call above was recorded; neither the unknown kind nor the null
    // printer reached the helper.
    EXPECT_EQ(Calls(), 1u);
}

// The stand-in's drawing: the text in its grey inside its cell, the frame,
// the angle, and a nonzero drawing mode blanking the stamp's box.
TEST_F(StampDrawTest, TheStandInDrawsTheTextInItsGreyInsideItsCell) {
    UseHelper();
    {
        DibCanvas page(851, 1101);
        STAMPRECORD r = TextStamp();
        r.wAngle = 2;
        r.dwFrame = 3067;
        CallStampDll(page.dc, m_hPrinter, &r, 0, FALSE);
        QUILL_STAMP_CALL c = Last();
        ASSERT_EQ(c.result, 1);
        RECT ink = page.InkBox();
        // Two dots of tolerance are allowed on each side between the reported box and the ink
        // found on the canvas.
        EXPECT_GE(ink.left, c.drawn.left - 2);
        EXPECT_LE(ink.right, c.drawn.right + 2);
        EXPECT_GE(ink.top, c.drawn.top - 2);
        EXPECT_LE(ink.bottom, c.drawn.bottom + 2);
        EXPECT_NEAR((c.drawn.left + c.drawn.right) / 2, 851 / 2, 2) << "position 4 is the page centre";
        EXPECT_NEAR((c.drawn.top + c.drawn.bottom) / 2, 1101 / 2, 2);
        EXPECT_GT(c.drawn.right - c.drawn.left, c.drawn.bottom - c.drawn.top) << "upright text is wide";
        int grey = 0, darker = 0, coloured = 0;
        for (int y = ink.top; y < ink.bottom; ++y)
            for (int x = ink.left; x < ink.right; ++x) {
                COLORREF p = page.At(x, y);
                // Lighter greys are accepted, as smoothed glyph edges may produce them. Unequal
                // channels or anything darker than 102 would mean a wrong colour.
                if (GetRValue(p) != GetGValue(p) || GetGValue(p) != GetBValue(p)) ++coloured;
                if (GetRValue(p) == 102) ++grey;
                if (GetRValue(p) < 102) ++darker;
            }
        EXPECT_EQ(coloured, 0);
        EXPECT_GT(grey, 0) << "density 3044 draws grey 102";
        EXPECT_EQ(darker, 0);
    }
    {
        // Position 0, turned by 90 degrees: a tall stamp in the top-left cell.
        DibCanvas page(851, 1101);
        STAMPRECORD r = TextStamp();
        r.dwPosition = 0;
        r.wAngle = 4;
        r.wSize = 300;
        CallStampDll(page.dc, m_hPrinter, &r, 0, FALSE);
        RECT ink = page.InkBox();
        ASSERT_LT(ink.left, ink.right) << "something was drawn";
        EXPECT_LT(ink.right, 851 / 3);
        EXPECT_LT(ink.top, 1101 / 6);
        EXPECT_LT(ink.bottom, 1101 / 2);
        // Turned by 90 degrees, the long side of the text runs down the page, so the ink must be
        // more than twice as high as wide.
        EXPECT_GT(ink.bottom - ink.top, 2 * (ink.right - ink.left));
    }
    {
        // On a black page a nonzero drawing mode blanks the stamp's box white;
        // a zero mode leaves the page as it is around the glyphs.
        DibCanvas page(851, 1101);
        PatBlt(page.dc, 0, 0, 851, 1101, BLACKNESS);
        STAMPRECORD r = TextStamp();
        r.wAngle = 2;
        // Mode 0 has to be drawn first: the white box of mode 1 would stay on the canvas and spoil
        // the count of white pixels.
        CallStampDll(page.dc, m_hPrinter, &r, 0, FALSE);
        EXPECT_EQ(page.Count(RGB(255, 255, 255)), 0) << "mode 0";
        CallStampDll(page.dc, m_hPrinter, &r, 1, FALSE);
        EXPECT_GT(page.Count(RGB(255, 255, 255)), 0) << "mode 1";
        // Black is given as the background here, so the box encloses everything that is not black,
        // the blanked area and the grey glyphs alike.
        RECT white = page.InkBox(RGB(0, 0, 0));
        QUILL_STAMP_CALL c = Last();
        EXPECT_GE(white.left, c.drawn.left - 1);
        EXPECT_LE(white.right, c.drawn.right + 1);
    }
}

}  // namespace
