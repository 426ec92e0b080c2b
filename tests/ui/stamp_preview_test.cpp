// The stamp preview: the circle frame's square root beyond 32 bits, the
// checks a stamp bitmap file must pass before its pixels are read, and the
// miniature page with a text stamp, a circle in a corner and a bitmap stamp.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dib_canvas.h"
#include "kernel/paths.h"
#include "stamp_preview.h"
#include "system_root.h"

namespace {

// Stores v little-endian by shifting, so the bytes come out the same on any host. The vector must
// already reach past at + 1, because operator[] does not check.
void Put16(std::vector<BYTE>& b, size_t at, unsigned v) {
    b[at] = static_cast<BYTE>(v);
    b[at + 1] = static_cast<BYTE>(v >> 8);
}

// Four bytes, lowest first: Put32(b, 10, 62) leaves 3E 00 00 00 at offset 10.
void Put32(std::vector<BYTE>& b, size_t at, unsigned v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<BYTE>(v >> (8 * i));
}

// A 1-bit bitmap file w x h, black (index 0) everywhere.
std::vector<BYTE> OneBitBmp(int w, int h) {
    // Bitmap rows are padded to whole 32-bit units: a width of 5 gives (36 / 32) * 4 = 4 bytes, a
    // width of 40 gives (71 / 32) * 4 = 8.
    const unsigned stride = ((w + 31) / 32) * 4;
    // File header, info header and a table of two 4-byte colours put the pixels at offset 62. A 5
    // x 3 file is therefore 62 + 3 * 4 = 74 bytes long, with no byte to spare, which the damage
    // cases below rely on.
    const unsigned off = 14 + 40 + 8;
    // Zero filling does part of the work: the pixels all become index 0, and the header fields not
    // set below, such as the compression at 30 and the colour count at 46, stay 0.
    std::vector<BYTE> b(off + stride * static_cast<unsigned>(h), 0);
    b[0] = 0x42;
    b[1] = 0x4D;
    Put32(b, 2, static_cast<unsigned>(b.size()));
    Put32(b, 10, off);
    Put32(b, 14, 40);
    Put32(b, 18, static_cast<unsigned>(w));
    Put32(b, 22, static_cast<unsigned>(h));
    Put16(b, 26, 1);
    Put16(b, 28, 1);
    // Colour 0 black, colour 1 white.
    b[54 + 4] = b[54 + 5] = b[54 + 6] = 0xFF;
    return b;
}

TEST(StampSquareRoot, RoundsDownAndHoldsBeyondThirtyTwoBits) {
    // 16 * n passes 32 bits from n = 0x10000000 on; the circle test asks for
    // n up to (0x70000000 - 1) / 2, and any larger n must not wrap either.
    struct Case {
        ULONGLONG n;
        INT root;
    };
    // Zero is expected to give 1, not 0. The other rows sit at or between squares: 1000 lies
    // between 31 * 31 = 961 and 32 * 32 = 1024, and 0x0FFFFFFF is one less than 16384 * 16384, so
    // rounding up anywhere would show.
    const Case cases[] = {{0, 1},
                          {1, 1},
                          {100, 10},
                          {1000, 31},
                          {12345, 111},
                          {0x0FFFFFFF, 16383},
                          {0x37FFFFFF, 30651},
                          {0xFFFFFFFF, 65535}};
    for (const Case& c : cases) {
        EXPECT_EQ(IntegerSquareRoot(c.n), c.root) << c.n;
    }
}

TEST(StampBitmapCheck, AcceptsAWellFormedFileAndPointsAtItsRows) {
    std::vector<BYTE> b = OneBitBmp(5, 3);
    STAMPBITMAP view = {};
    ASSERT_EQ(CheckStampBitmapBytes(b.data(), static_cast<DWORD>(b.size()), &view), STAMPBMP_OK);
    EXPECT_EQ(view.lWidth, 5);
    EXPECT_EQ(view.lHeight, 3);
    // The rows are not copied: pBits points into the caller's buffer, so b has to outlive the
    // view.
    EXPECT_EQ(view.pBits, b.data() + 62);
    EXPECT_EQ(view.pInfo->bmiHeader.biSize, 40u);
    // The file itself holds 0 at offset 46, which in a 1-bit bitmap means the full table. The view
    // carries the real count, 2.
    EXPECT_EQ(view.pInfo->bmiHeader.biClrUsed, 2u);
    EXPECT_EQ(view.pInfo->bmiColors[1].rgbRed, 0xFF);
    // Unlike pBits, pInfo is a block of its own that the caller must free after a successful
    // check.
    GlobalFree(view.pInfo);
}

TEST(StampBitmapCheck, RefusesHeadersDimensionsAndPixelsThatDoNotFitTheFile) {
    struct Case {
        const char* what;
        // Each lambda captures nothing, so it converts to a plain function pointer.
        void (*damage)(std::vector<BYTE>&);
        INT expected;
    };
    // Each row spoils one thing in the 74-byte file. Cut to 20 bytes, it still has its tag and so
    // counts as damaged, not as another kind of file. 0xFFFFFFFB is a width of -5. Pixels at 58
    // would overlap the second colour, which ends at 62. A height of 4 needs 62 + 16 = 78 bytes.
    const Case cases[] = {
        {"no BM tag", [](std::vector<BYTE>& b) { b[0] = 0x58; }, STAMPBMP_NOTBITMAP},
        {"file header only", [](std::vector<BYTE>& b) { b.resize(20); }, STAMPBMP_DAMAGED},
        {"info header past the end", [](std::vector<BYTE>& b) { Put32(b, 14, 0x7FFFFFF0); }, STAMPBMP_DAMAGED},
        {"core header", [](std::vector<BYTE>& b) { Put32(b, 14, 12); }, STAMPBMP_DAMAGED},
        {"no width", [](std::vector<BYTE>& b) { Put32(b, 18, 0); }, STAMPBMP_DAMAGED},
        {"negative width", [](std::vector<BYTE>& b) { Put32(b, 18, 0xFFFFFFFBu); }, STAMPBMP_DAMAGED},
        {"huge width", [](std::vector<BYTE>& b) { Put32(b, 18, 0x40000000); }, STAMPBMP_DAMAGED},
        {"height INT_MIN", [](std::vector<BYTE>& b) { Put32(b, 22, 0x80000000u); }, STAMPBMP_DAMAGED},
        {"two planes", [](std::vector<BYTE>& b) { Put16(b, 26, 2); }, STAMPBMP_DAMAGED},
        {"3 bits a pixel", [](std::vector<BYTE>& b) { Put16(b, 28, 3); }, STAMPBMP_DAMAGED},
        {"run-length coded", [](std::vector<BYTE>& b) { Put32(b, 30, 1); }, STAMPBMP_DAMAGED},
        {"more colours than bits allow", [](std::vector<BYTE>& b) { Put32(b, 46, 3); }, STAMPBMP_DAMAGED},
        {"colour table over the pixels", [](std::vector<BYTE>& b) { Put32(b, 10, 58); }, STAMPBMP_DAMAGED},
        {"pixels start past the end", [](std::vector<BYTE>& b) { Put32(b, 10, 0xFFFFFF00u); }, STAMPBMP_DAMAGED},
        {"last row cut short", [](std::vector<BYTE>& b) { b.pop_back(); }, STAMPBMP_DAMAGED},
        {"taller than the file", [](std::vector<BYTE>& b) { Put32(b, 22, 4); }, STAMPBMP_DAMAGED},
    };
    for (const Case& c : cases) {
        // A fresh file for each row, so that one kind of damage cannot hide behind another.
        std::vector<BYTE> b = OneBitBmp(5, 3);
        c.damage(b);
        STAMPBITMAP view = {};
        EXPECT_EQ(CheckStampBitmapBytes(b.data(), static_cast<DWORD>(b.size()), &view), c.expected) << c.what;
        // A refused file leaves pInfo null, so the caller has nothing to free on that path.
        EXPECT_EQ(view.pInfo, nullptr) << c.what;
    }
    // A bottom-up and a top-down file of the same size both pass.
    std::vector<BYTE> topDown = OneBitBmp(5, 3);
    // A negative height marks the first stored row as the top one. Its size counts without the
    // sign, so -3 still needs 12 bytes of pixels.
    Put32(topDown, 22, static_cast<unsigned>(-3));
    EXPECT_EQ(CheckStampBitmapBytes(topDown.data(), static_cast<DWORD>(topDown.size()), nullptr), STAMPBMP_OK);
}

// Tests change rec first and then call Draw, which is the only place where the record gets into
// the devmode.
class StampPreviewTest : public SystemRootTest {
protected:
    void SetUp() override {
        SystemRootTest::SetUp();
        // The tests name this directory C:\stamps in the record. It must exist before WriteFile
        // runs, since an ofstream creates files but no directories.
        std::filesystem::create_directories(QuillDriveRoot() + "/stamps");
        memset(&dm, 0, sizeof dm);
        dm.dm.dmOrientation = DMORIENT_PORTRAIT;
        dm.dm.dmPrintQuality = 600;
        memset(&rec, 0, sizeof rec);
        rec.dwKind = STAMPKIND_TEXT;
        // Position 4 is the middle of the page; the corner test uses 8 for the bottom right.
        rec.dwPosition = 4;
        rec.wSize = 720;
        rec.wScale = 100;
        rec.wAngle = STAMPANGLE_ZERO;
        rec.wWeight = FW_BOLD;
        rec.wDensity = STAMPDENSITY_BLACK;
        rec.dwFrame = STAMPFRAME_NONE;
        lstrcpynW(rec.szFaceName, u"ＭＳ ゴシック", STAMP_FACE_CCH);
        lstrcpynW(rec.szText, u"SAMPLE", STAMP_TEXT_CCH);
    }

    void WriteFile(const std::string& name, const std::vector<BYTE>& bytes) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the preview can open the finished file.
        std::ofstream(QuillDriveRoot() + "/stamps/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    void Draw(DibCanvas& c) {
        // Done on every call, so a test may alter rec between two drawings.
        SetDevmodeStamp(&dm, &rec);
        RECT rc = {0, 0, c.w, c.h};
        DrawStampPreview(c.dc, &rc, &dm);
    }

    DRVDEVMODE dm;
    STAMPRECORD rec;
};

TEST_F(StampPreviewTest, DrawsThePageOutlineAndACentredTextStamp) {
    DibCanvas c(150, 200);
    Draw(c);
    // The page: grey frame at (24, 9), white inside from (25, 10) to (125, 190).
    EXPECT_TRUE(c.Inked(24, 100));
    EXPECT_FALSE(c.Inked(30, 15));
    // On a blank page left stays 150 and right stays 0, and the centring check would compare 125
    // with 125 and pass. The count of dark pixels is what catches a missing stamp.
    int inked = 0, left = c.w, right = 0;
    for (int y = 10; y < 190; ++y) {
        for (int x = 25; x < 125; ++x) {
            if (c.Dark(x, y)) {
                ++inked;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    EXPECT_GT(inked, 20);
    // Centred: as far from the left edge as from the right one, within a few pixels.
    EXPECT_NEAR(left - 25, 125 - right, 4);
}

TEST_F(StampPreviewTest, ACircleInTheBottomRightCornerTouchesBothEdges) {
    rec.dwPosition = 8;
    rec.dwFrame = STAMPFRAME_CIRCLE;
    rec.wSize = 200;
    DibCanvas c(150, 200);
    Draw(c);
    // The page area ends at x = 126 and y = 191 (exclusive): the circle
    // reaches the last column and row of the page or one short of them.
    int maxX = 0, maxY = 0;
    for (int y = 10; y < 191; ++y) {
        for (int x = 25; x < 126; ++x) {
            if (c.Dark(x, y)) {
                maxX = std::max(maxX, x);
                maxY = std::max(maxY, y);
            }
        }
    }
    // The scan ends at column 125 and row 190, so this accepts 123 to 125 across and 188 to 190
    // down. With nothing drawn both maxima stay 0 and fail.
    EXPECT_GE(maxX, 123);
    EXPECT_GE(maxY, 188);
}

TEST_F(StampPreviewTest, ABitmapStampIsDrawnAndADamagedOneIsNot) {
    WriteFile("black.bmp", OneBitBmp(40, 40));
    std::vector<BYTE> damaged = OneBitBmp(40, 40);
    // The file shrinks from 382 to 372 bytes with its headers intact: the last 8-byte row is gone
    // and the one before it lacks 2 bytes.
    damaged.resize(damaged.size() - 10);
    WriteFile("damaged.bmp", damaged);
    rec.dwKind = STAMPKIND_BITMAP;
    // In whole numbers: 16401 / 400 is 41, then 41 * 2 + 4 = 86, and 86 / 5 is 17.
    rec.wScale = 400;  // 40 pixels drawn as ((40 * 400 + 401) / 400 * 2 + 4) / 5 = 17

    lstrcpynW(rec.szBitmapPath, u"C:\\stamps\\black.bmp", STAMP_BITMAP_CCH);
    DibCanvas good(150, 200);
    Draw(good);
    int dark = 0;
    for (int y = 10; y < 191; ++y)
        for (int x = 25; x < 126; ++x) dark += good.Dark(x, y) ? 1 : 0;
    // An exact count, 289, works because every pixel of the bitmap is black; a text drawn as well
    // would add to it.
    EXPECT_EQ(dark, 17 * 17);

    lstrcpynW(rec.szBitmapPath, u"C:\\stamps\\damaged.bmp", STAMP_BITMAP_CCH);
    // A new canvas, so the pixels of the good stamp are not counted again.
    DibCanvas bad(150, 200);
    Draw(bad);
    dark = 0;
    for (int y = 10; y < 191; ++y)
        for (int x = 25; x < 126; ++x) dark += bad.Dark(x, y) ? 1 : 0;
    // Nothing at all may appear: neither the rows that are still whole nor the text left in the
    // record.
    EXPECT_EQ(dark, 0);
}

}  // namespace
