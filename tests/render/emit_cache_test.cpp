// The printer-state cache: every emitter keeps a repeated state off the
// wire until ResetPrinterStateCache forgets it; the reset also reloads the
// model's memory limits and clears the per-page vector state.
#include <cstring>

#include "emit_fixture.h"
#include "last_sent.h"
#include "realized_brush.h"

namespace {

// A model block with a *DefaultMemorySize record and *MemorySize rows.
struct ModelBlock {
    // One block as the driver reads it: header, then the rows, then the default record, found
    // through offsets counted from the start of the block.
    std::vector<uint8_t> bytes;
    ModelBlock(const MODELMEMORY& def, const std::vector<MODELMEMORY>& rows) {
        // With three rows the default record stands at MODELHEADER_SIZE + 3 * sizeof(MODELMEMORY),
        // directly behind the last row.
        size_t offRows = MODELHEADER_SIZE, offDefault = offRows + rows.size() * sizeof(MODELMEMORY);
        bytes.assign(offDefault + sizeof(MODELMEMORY), 0);
        MODELHEADER hdr{};
        hdr.cbSize = static_cast<DWORD>(bytes.size());
        hdr.cMemorySize = static_cast<DWORD>(rows.size());
        hdr.offMemorySize = static_cast<DWORD>(offRows);
        hdr.offDefaultMemorySize = static_cast<DWORD>(offDefault);
        memcpy(bytes.data(), &hdr, sizeof hdr);
        // With no rows data() may be null, which memcpy must not be given even for zero bytes.
        if (!rows.empty()) memcpy(bytes.data() + offRows, rows.data(), rows.size() * sizeof(MODELMEMORY));
        memcpy(bytes.data() + offDefault, &def, sizeof def);
    }
    // Points into bytes, so it is valid only as long as this block lives.
    MODELDATA* data() { return reinterpret_cast<MODELDATA*>(bytes.data()); }
};

// The first number is the memory size in KB that a row is looked up by, the rest are its limits.
// The default has the numbers of kRow1, so a size without a row ends up with the limits of 32768
// KB.
const MODELMEMORY kDefault = {32768, {900000, 65536, 256, 4000, 2000, 1000}};
const MODELMEMORY kRow1 = {32768, {900000, 65536, 256, 4000, 2000, 1000}};
const MODELMEMORY kRow2 = {49152, {1800000, 65536, 300, 6000, 3000, 1500}};
// Its limits of 1 to 6 would show at once if the lookup took the last matching row instead of the
// first.
const MODELMEMORY kRow2b = {49152, {1, 2, 3, 4, 5, 6}};  // a later row for the same size

class CacheTest : public EmitterTest {
protected:
    // One of each cached state command.
    void SendStates() {
        const BYTE gray[3] = {128, 128, 128};
        // The raster operation is sent twice in a round: this mix sets one code and the pen's
        // 0x0606 below replaces it, as both go through the same cached value.
        SelectMixRop(pdev, 0x8888);
        SendSolidBrushGray(pdev, 0x20);
        SetPenColor(pdev, gray, 0x0606);
        SetLineWidth(pdev, 7);
    }
};

TEST_F(CacheTest, RepeatedStateIsSuppressedUntilTheResetForcesItAgain) {
    SendStates();
    std::vector<std::string> all = Decode().Names();
    EXPECT_EQ(all, (std::vector<std::string>{"RasterOp", "SolidBrush", "PenGray", "RasterOp", "LineWidth"}));
    Clear();
    SelectMixRop(pdev, 0x5555);  // R2_NOT's code, as the pen left it
    // The last code sent is still the pen's 0x55, so this round sends the code of 0x8888 and then
    // 0x55 again, while brush, pen gray and width match the cache.
    SendStates();
    // Only the raster operation changes back and forth; the rest is held.
    EXPECT_EQ(Decode().Names(), (std::vector<std::string>{"RasterOp", "RasterOp"}));

    Clear();
    ResetPrinterStateCache(pdev);
    SendStates();
    EXPECT_EQ(Decode().Names(), all);
}

// The pattern shares the brush cache: a solid brush in between defines it again.
TEST_F(CacheTest, ARepeatedPatternIsSuppressedUntilTheBrushOrTheResetChanges) {
    static const BYTE rows[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    SendPattern8x8(pdev, rows);
    // Same rows and no other brush in between, so this call adds nothing to the two commands of
    // the first.
    SendPattern8x8(pdev, rows);
    EXPECT_EQ(Decode().Names(), (std::vector<std::string>{"DefinePattern", "SelectPattern"}));
    Clear();
    // The solid brush replaces the pattern as the current brush, so the same eight rows have to be
    // defined and selected once more.
    SendSolidBrushGray(pdev, 0x10);
    SendPattern8x8(pdev, rows);
    EXPECT_EQ(Decode().Names(), (std::vector<std::string>{"SolidBrush", "DefinePattern", "SelectPattern"}));
    Clear();
    ResetPrinterStateCache(pdev);
    SendPattern8x8(pdev, rows);
    EXPECT_EQ(Decode().Names(), (std::vector<std::string>{"DefinePattern", "SelectPattern"}));
}

TEST_F(CacheTest, TheResetLeavesEveryMemberUnknown) {
    SendStates();
    LASTSENT& ls = pdev->cmd.LastSent;
    // Fills the cache with a byte that is none of the reset values, so a member the reset skips
    // shows up, including those that are reset to 0.
    memset(&ls, 0x11, sizeof ls);
    ResetPrinterStateCache(pdev);
    // The mark for unknown is not the same throughout: mostly all ones, but 0x68 for the raster
    // operation, 0x0F00 for the character attributes and 0 for the character sizes and the 72-byte
    // pattern.
    EXPECT_EQ(ls.abLastRop[0], 0x68);
    EXPECT_EQ(ls.abLastRop[1], 0x68);
    EXPECT_EQ(ls.wLastBrushFg, 0xFFFF);
    EXPECT_EQ(ls.wLastBrushBg, 0xFFFF);
    EXPECT_EQ(ls.wLastBrushKind, 0xFFFF);
    for (int i = 0; i < 8; i++) EXPECT_EQ(ls.abLastPattern[i], 0xFF) << "abLastPattern[" << i << "]";
    EXPECT_EQ(ls.bLastLineStyle, 0xFF);
    EXPECT_EQ(ls.bLastDashCount, 0xFF);
    for (int i = 0; i < 30; i++) EXPECT_EQ(ls.adwLastDash[i], 0xFFFFFFFFu) << "adwLastDash[" << i << "]";
    EXPECT_EQ(ls.bLastPenGray, 0xFF);
    EXPECT_EQ(ls.bLastPenBack, 0xFF);
    EXPECT_EQ(ls.wLastLineWidth, 0xFFFF);
    EXPECT_EQ(ls.bLastJoinCap, 0xFF);
    EXPECT_EQ(ls.wLastMiter, 0xFFFF);
    EXPECT_EQ(ls.bLastTextGray, 0xFF);
    EXPECT_EQ(ls.bLastTextMode, 0xFF);
    EXPECT_EQ(ls.wLastTextAngle, 0xFFFF);
    EXPECT_EQ(ls.awLastCharAttr[0], 0x0F00);
    EXPECT_EQ(ls.awLastCharAttr[1], 0x0F00);
    for (int i = 0; i < 4; i++) EXPECT_EQ(ls.awLastCharSize[i], 0) << "awLastCharSize[" << i << "]";
    EXPECT_EQ(ls.wLastDownloadFont, 0xFFFF);
    EXPECT_EQ(ls.wLastSbFont, 0xFFFF);
    EXPECT_EQ(ls.wLastDbFont, 0xFFFF);
    for (int i = 0; i < 72; i++) EXPECT_EQ(ls.abLastPattern24[i], 0) << "abLastPattern24[" << i << "]";
}

TEST_F(CacheTest, TheResetClearsThePageStateAndKeepsThePen) {
    pdev->bDownloadReset = TRUE;
    pdev->clip.bClipPathCached = TRUE;
    pdev->clip.cClipPathPoints = 12;
    int points[4] = {};
    // The count drops to 0 but the pointer must survive the reset; the array is the owner's and is
    // filled again later.
    pdev->clip.pClipPathPoints = points;
    pdev->dwDevState = PDEVSTATE_DOUBLED | PDEVSTATE_COMMANDMODE;
    pdev->path.iPathMode = 3;
    pdev->path.bFillStroke = TRUE;
    pdev->cmd.ptlPen = {5, 6};
    pdev->cmd.bPenValid = TRUE;
    ResetPrinterStateCache(pdev);
    EXPECT_FALSE(pdev->bDownloadReset);
    EXPECT_FALSE(pdev->clip.bClipPathCached);
    EXPECT_EQ(pdev->clip.cClipPathPoints, 0);
    EXPECT_EQ(pdev->clip.pClipPathPoints, points) << "the point array stays for reuse";
    // The reset drops the doubled flag, sets the clip-path flag though it was not set before, and
    // keeps command mode: it sends nothing, so the printer is still in that mode.
    EXPECT_EQ(pdev->dwDevState, PDEVSTATE_CLIPPATH | PDEVSTATE_COMMANDMODE);
    EXPECT_EQ(pdev->path.iPathMode, 0u);
    EXPECT_FALSE(pdev->path.bFillStroke);
    // The pen position stays valid for the same reason: the printer's pen has not moved.
    EXPECT_TRUE(pdev->cmd.bPenValid);
    EXPECT_EQ(pdev->cmd.ptlPen.x, 5);
    EXPECT_TRUE(Bytes().empty()) << "the reset writes nothing";
}

struct LimitCase {
    DWORD memoryKB;
    short dpi;
    MODELLIMITS want;
};

TEST_F(CacheTest, ModelLimitsComeFromTheInstalledMemorysRow) {
    ModelBlock model(kDefault, {kRow1, kRow2, kRow2b});
    pdev->pModelData = model.data();
    // At 600 and 1200 dpi the record is taken as it is. At 400 dpi memory and glyph area are
    // divided by 9 and the glyph side by 3, rounding down: 900000 gives 100000, 65536 gives 7281
    // and 256 gives 85. The three point limits do not change with the resolution.
    const LimitCase cases[] = {
        {49152, 600, {1800000, 65536, 300, 6000, 3000, 1500}},
        {32768, 600, {900000, 65536, 256, 4000, 2000, 1000}},
        {12345, 600, {900000, 65536, 256, 4000, 2000, 1000}},  // no row: the default record
        {32768, 400, {100000, 7281, 85, 4000, 2000, 1000}},
        {49152, 400, {200000, 7281, 100, 6000, 3000, 1500}},
        {49152, 1200, {1800000, 65536, 300, 6000, 3000, 1500}},
    };
    for (const LimitCase& c : cases) {
        pdev->dm.ext.dwMemoryKB = c.memoryKB;
        pdev->dm.dm.dmPrintQuality = c.dpi;
        // The limits are worked out only in the reset, so a change of memory or resolution takes
        // effect here.
        ResetPrinterStateCache(pdev);
        const MODELLIMITS& l = pdev->limits;
        std::string what = std::to_string(c.memoryKB) + " KB at " + std::to_string(c.dpi) + " dpi";
        EXPECT_EQ(l.cbPrinterMemory, c.want.cbPrinterMemory) << what;
        EXPECT_EQ(l.cMaxGlyphArea, c.want.cMaxGlyphArea) << what;
        EXPECT_EQ(l.cMaxGlyphSide, c.want.cMaxGlyphSide) << what;
        EXPECT_EQ(l.cMaxPathPoints, c.want.cMaxPathPoints) << what;
        EXPECT_EQ(l.cMaxCurvePoints, c.want.cMaxCurvePoints) << what;
        EXPECT_EQ(l.cMaxClipPoints, c.want.cMaxClipPoints) << what;
    }
    // The block is local to this test and is gone before the fixture is torn down, so the device
    // must not go on pointing to it.
    pdev->pModelData = nullptr;
}

TEST_F(CacheTest, WithoutModelDataTheLimitsAreZero) {
    // A value other than 0, so that the zero below has to come from the reset.
    pdev->limits.cMaxClipPoints = 99;
    ResetPrinterStateCache(pdev);
    EXPECT_EQ(pdev->limits.cMaxClipPoints, 0u);
    EXPECT_EQ(pdev->limits.cbPrinterMemory, 0u);
}

// Every command the emitters write reads back through the decoder, with its
// operands.
TEST_F(CacheTest, TheDecoderReadsBackEveryCommandWritten) {
    pdev->dwDevState |= PDEVSTATE_SUBMODE;  // owed: FS R first
    EnterCommandMode(pdev);
    LeaveCommandMode(pdev);
    SelectMixRop(pdev, 0x8888);
    BRUSHOBJ solid{};
    solid.iSolidColor = 0x000000FF;
    SelectBrush(pdev, 0x0D0D, &solid, nullptr, nullptr, nullptr);
    // Room for the head and two 4-byte colours, with no pattern rows. The second colour stays
    // zero, so the hatch has black lines on the white set below.
    std::vector<uint8_t> hatch(RBRUSH_HEAD_SIZE + 8, 0);
    REALIZEDBRUSH head{};
    head.cColors = 2;
    head.offColors = RBRUSH_HEAD_SIZE;
    head.iHatch = HS_CROSS;
    memcpy(hatch.data(), &head, RBRUSH_PATTERN_OFFSET);
    hatch[RBRUSH_HEAD_SIZE] = 0xFF;  // p0 (255, 255, 255)
    hatch[RBRUSH_HEAD_SIZE + 1] = 0xFF;
    hatch[RBRUSH_HEAD_SIZE + 2] = 0xFF;
    BRUSHOBJ hb{};
    // This value tells the driver that the brush is not solid and must be read from pvRbrush.
    hb.iSolidColor = 0xFFFFFFFF;
    hb.pvRbrush = hatch.data();
    SelectBrush(pdev, 0x0B0D, &hb, nullptr, nullptr, nullptr);
    const BYTE rows[8] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};
    SendPattern8x8(pdev, rows);
    const BYTE gray[3] = {0, 0, 0};
    // The hatch left F0 and AA as the raster operations. This mix needs F0 for both, so a RasterOp
    // follows the pen's gray.
    SetPenColor(pdev, gray, 0x0D0D);
    SetLineWidth(pdev, 300);
    // Between them the points have a negative coordinate, small ones and one beyond 16 bits, so
    // that the different sizes of operand are read back.
    POINTL m1 = {-5, 1000}, m2 = {2000, 3}, m3 = {2000, 70000};
    MoveToPoint(pdev, &m1);
    MoveToPoint(pdev, &m2);
    MoveToPoint(pdev, &m3);
    // The second rectangle is 380 high, more than a byte holds, while the first has small sides
    // throughout.
    RECTL r1 = {1, 2, 3, 4}, r2 = {10, 20, 30, 400};
    FillRectangle(pdev, &r1, FALSE);
    FillRectangle(pdev, &r1, TRUE);
    FillRectangle(pdev, &r2, FALSE);
    FillRectangle(pdev, &r2, TRUE);
    // The first LeaveCommandMode already ended the mode, so the flag is set by hand to give the
    // second one something to leave.
    pdev->dwDevState |= PDEVSTATE_COMMANDMODE;
    LeaveCommandMode(pdev);

    QrixStream s = Decode();
    EXPECT_EQ(s.Names(),
              (std::vector<std::string>{"CloseSubMode", "EnterCommandMode", "LeaveCommandMode", "RasterOp",
                                        "SolidBrush", "RasterOp", "HatchBrush", "RasterOp", "DefinePattern",
                                        "SelectPattern", "PenGray", "RasterOp", "LineWidth", "Move", "Move", "Move",
                                        "FillRect", "FillOutlineRect", "FillRect", "FillOutlineRect",
                                        "LeaveCommandMode"}));
    // Fatal on a mismatch, since the checks below index the commands up to 19.
    ASSERT_EQ(s.commands.size(), 21u);
    EXPECT_EQ(s.commands[3].ints, (std::vector<int64_t>{0xEE, 0xEE}));
    EXPECT_EQ(s.commands[4].ints, (std::vector<int64_t>{0x22}));
    EXPECT_EQ(s.commands[6].ints, (std::vector<int64_t>{6, 0x10, 0x4F}));
    EXPECT_EQ(s.commands[7].ints, (std::vector<int64_t>{0xF0, 0xAA}));
    EXPECT_EQ(s.commands[8].bytes, std::vector<uint8_t>(rows, rows + 8));
    EXPECT_EQ(s.commands[10].ints, (std::vector<int64_t>{0x10, 0x4F}));
    EXPECT_EQ(s.commands[12].ints, (std::vector<int64_t>{300}));
    EXPECT_EQ(s.commands[13].ints, (std::vector<int64_t>{-5, 1000}));
    EXPECT_EQ(s.commands[14].ints, (std::vector<int64_t>{2000, 3}));
    EXPECT_EQ(s.commands[15].ints, (std::vector<int64_t>{2000, 70000}));
    EXPECT_EQ(s.commands[16].ints, (std::vector<int64_t>{2, 2, 1, 2}));
    // The operands are height, width, left and top: {10, 20, 30, 400} gives 400 - 20 = 380, 30 -
    // 10 = 20, 10 and 20.
    EXPECT_EQ(s.commands[19].ints, (std::vector<int64_t>{380, 20, 10, 20}));
    // The decoder's pen follows the moves and rectangles as the printer's does.
    EXPECT_TRUE(s.commands[14].penValid);
    // The pen stored with a command is the position before it runs: the second move still shows
    // the first one's target, and the rectangle after {1, 2, 3, 4} shows that one's top left
    // corner.
    EXPECT_EQ(s.commands[14].pen, (QrixPoint{-5, 1000}));
    EXPECT_EQ(s.commands[17].pen, (QrixPoint{1, 2}));
}

}  // namespace
