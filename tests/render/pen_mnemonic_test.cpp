// Pen attributes (join, cap, miter, width, styles) and the mnemonic vector
// dialect (coordinate set-up, moves, relative points, decimal lists).
#include <string>
#include <vector>

#include "emit_fixture.h"
#include "gdi/engine/engine_objects.h"
#include "last_sent.h"
#include "mnemonic_vector.h"
#include "pen_attributes.h"

namespace {

// Fixture that hands pens and points to the emitter and checks the bytes it wrote. Cosmetic and
// Geometric build line attributes by value, so a test may change its copy; Scale hands out
// transforms that the fixture owns and TearDown deletes, so a test must not delete them.
class PenAttributesTest : public EmitterTest {
protected:
    void TearDown() override {
        for (XFORMOBJ* p : xforms_) eng::DeleteXform(p);
        EmitterTest::TearDown();
    }
    // A scale of fx across and fy down.
    XFORMOBJ* Scale(float fx, float fy) {
        XFORMOBJ* pxo = eng::CreateXform(XFORML{fx, 0, 0, fy, 0, 0});
        xforms_.push_back(pxo);
        return pxo;
    }
    // With no flags set the pen is cosmetic and its width is read from the integer member l; the
    // zeroed rest means no style.
    static LINEATTRS Cosmetic() {
        LINEATTRS la{};
        la.iJoin = JOIN_ROUND;
        la.iEndCap = ENDCAP_ROUND;
        la.elWidth.l = 1;
        return la;
    }
    // LA_GEOMETRIC goes with a width in the float member e, which shares storage with l, so the
    // flag and the member must be set together.
    static LINEATTRS Geometric(float w, ULONG join, ULONG cap, float miter = 10.0f) {
        LINEATTRS la{};
        la.fl = LA_GEOMETRIC;
        la.iJoin = join;
        la.iEndCap = cap;
        la.elWidth.e = w;
        la.eMiterLimit = miter;
        return la;
    }
    std::vector<XFORMOBJ*> xforms_;
};

TEST_F(PenAttributesTest, JoinCapAndMiter) {
    struct Case {
        ULONG join, cap;
        float miter;
        const char* bytes;
    };
    // In the third byte the high digit follows the cap and the low digit the join: miter is 02
    // with a round cap and 22 with a butt cap. The last byte follows the limit for miter joins (05
    // for 10.0, 01 for 0.5 raised to 1) and is 00 for bevel and round.
    const std::vector<Case> cases = {
        {JOIN_MITER, ENDCAP_BUTT, 10.0f, "B0 22 00 05"},
        {JOIN_MITER, ENDCAP_ROUND, 0.5f, "B0 02 00 01"},
        {JOIN_BEVEL, ENDCAP_SQUARE, 10.0f, "B0 11 00 00"},
        {JOIN_ROUND, ENDCAP_ROUND, 10.0f, "B0 00 00 00"},
    };
    for (const Case& c : cases) {
        ResetPrinterStateCache(pdev);
        Clear();
        LINEATTRS la = Geometric(1, c.join, c.cap, c.miter);
        EXPECT_TRUE(SetPenAttributes(pdev, &la, nullptr));
        QrixStream s = Decode();
        const QrixCommand* jc = s.Find("JoinCap");
        ASSERT_NE(jc, nullptr) << c.bytes;
        EXPECT_EQ(Hex(s.Raw(*jc)), c.bytes);
        // The same pen again sends nothing.
        Clear();
        EXPECT_TRUE(SetPenAttributes(pdev, &la, nullptr));
        EXPECT_TRUE(Bytes().empty()) << c.bytes << ": " << Hex(Bytes());
    }
    LINEATTRS la = Geometric(1, JOIN_MITER, ENDCAP_ROUND, 0.5f);
    SetPenAttributes(pdev, &la, nullptr);
    EXPECT_EQ(la.eMiterLimit, 1.0f) << "the raised limit is kept in the attributes";
}

TEST_F(PenAttributesTest, Widths) {
    struct Case {
        const char* name;
        SHORT dpi;
        LINEATTRS la;
        float sx, sy;  // 0: identity transform
        int width;
    };
    const std::vector<Case> cases = {
        {"cosmetic 0", 600,
         [] {
             LINEATTRS la = Cosmetic();
             la.elWidth.l = 0;
             return la;
         }(),
         0, 0, 1},
        {"geometric 0.5 scaled", 600, Geometric(0.5f, JOIN_ROUND, ENDCAP_ROUND), 1.0f, 2.0f, 2},
        {"geometric 0.5 scaled at 300 dpi", 300, Geometric(0.5f, JOIN_ROUND, ENDCAP_ROUND), 1.0f, 2.0f, 4},
        {"geometric 7 at twice the size", 600, Geometric(7, JOIN_ROUND, ENDCAP_ROUND), 2.0f, 2.0f, 14},
        {"geometric 7", 600, Geometric(7, JOIN_ROUND, ENDCAP_ROUND), 0, 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pdev->dm.dm.dmPrintQuality = c.dpi;
        ResetPrinterStateCache(pdev);
        Clear();
        LINEATTRS la = c.la;
        // An sx of 0 selects the null transform, so a case with a real scale needs a nonzero sx.
        SetPenAttributes(pdev, &la, c.sx ? Scale(c.sx, c.sy) : nullptr);
        QrixStream d = Decode();
        const QrixCommand* w = d.Find("LineWidth");
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->Int(0), c.width);
    }
}

TEST_F(PenAttributesTest, Styles) {
    FLOAT_LONG aStyle[2];
    aStyle[0].l = 3;
    aStyle[1].l = 2;
    LINEATTRS styled = Cosmetic();
    styled.fl = LA_STYLED;
    styled.cstyle = 2;
    styled.pstyle = aStyle;
    LINEATTRS alternate = Cosmetic();
    alternate.fl = LA_ALTERNATE;
    LINEATTRS solid = Cosmetic();

    // Style lengths in units of 1/25 inch of the stream's resolution.
    SetPenAttributes(pdev, &styled, nullptr);
    QrixStream s = Decode();
    const QrixCommand* dp = s.Find("DashPattern");
    ASSERT_NE(dp, nullptr);
    // At 600 dpi one unit is 600 / 25 = 24, so the lengths 3 and 2 become 72 (hex 48) and 48 (hex
    // 30).
    EXPECT_EQ(Hex(s.Raw(*dp)), "AB 10 02 00 00 00 00 48 00 00 00 30");
    EXPECT_EQ(Hex(s.Raw(*s.Find("LineStyle"))), "AC 10 00 00");

    struct Step {
        LINEATTRS* la;
        const char* bytes;  // the style commands written
    };
    // Each step starts from the state the one before left, the first from the styled pen sent
    // above, so the order matters. Going back to styled writes only LineStyle, since solid did not
    // discard the pattern.
    const std::vector<Step> steps = {
        {&styled, ""},
        {&solid, "AC 00 00 00"},
        {&styled, "AC 10 00 00"},  // the pattern is still held
        {&alternate, "AC 01 06 00"},
        {&alternate, ""},
    };
    for (const Step& st : steps) {
        Clear();
        SetPenAttributes(pdev, st.la, nullptr);
        std::string got;
        QrixStream d = Decode();
        for (const QrixCommand& c : d.commands)
            if (c.Is("LineStyle") || c.Is("DashPattern")) got += (got.empty() ? "" : " ") + Hex(d.Raw(c));
        EXPECT_EQ(got, st.bytes);
    }

    // 240 / 25 is 9.6, cut to 9 before multiplying: 3 x 9 = 27 and 2 x 9 = 18. Scaling first would
    // give 28 and 19.
    pdev->dm.dm.dmPrintQuality = 240;
    ResetPrinterStateCache(pdev);
    Clear();
    SetPenAttributes(pdev, &styled, nullptr);
    QrixStream s240 = Decode();
    dp = s240.Find("DashPattern");
    ASSERT_NE(dp, nullptr);
    EXPECT_EQ(dp->ints, (std::vector<int64_t>{27, 18}));
}

TEST_F(PenAttributesTest, TheVectorScaleOfEachResolution) {
    struct Case {
        SHORT dpi;
        const char* text;
        int mul;
    };
    // Resolutions 200 and 300 borrow the scale of 400 and 600 and double their coordinates. 360
    // also gets the 600 scale, but with a multiplier of 1.
    const std::vector<Case> cases = {
        {240, "SU1,240,0;IP0,0,243,243;", 1}, {200, "SU1,400,0;IP0,0,405,405;", 2},
        {400, "SU1,400,0;IP0,0,405,405;", 1}, {300, "SU1,600,0;IP0,0,608,608;", 2},
        {600, "SU1,600,0;IP0,0,608,608;", 1}, {1200, "SU1,1200,0;IP0,0,1215,1215;", 1},
        {360, "SU1,600,0;IP0,0,608,608;", 1},
    };
    for (const Case& c : cases) {
        pdev->dm.dm.dmPrintQuality = c.dpi;
        ResetPrinterStateCache(pdev);
        // Starting in command mode makes LeaveCommandMode the first of the three commands; SU and
        // IP follow it.
        pdev->dwDevState |= PDEVSTATE_COMMANDMODE;
        Clear();
        SelectVectorScale(pdev);
        QrixStream s = Decode();
        ASSERT_EQ(s.commands.size(), 3u) << c.dpi;
        EXPECT_TRUE(s.commands[0].Is("LeaveCommandMode"));
        EXPECT_EQ(s.commands[1].text + s.commands[2].text, c.text);
        EXPECT_EQ(pdev->cCoordMul, c.mul);
        // The flag must agree with the multiplier, and must be clear again when a plain resolution
        // follows a doubled one.
        EXPECT_EQ((pdev->dwDevState & PDEVSTATE_DOUBLED) != 0, c.mul == 2);
    }
}

TEST_F(PenAttributesTest, MnemonicPointsAreDevicePoints) {
    pdev->cmd.bPenValid = FALSE;
    POINTL a = {100 * 16, 100 * 16};
    WriteMoveAbsolute(pdev, &a);
    WriteMoveAbsolute(pdev, &a);  // the pen stands there
    WriteMnemonic(pdev, "BR");
    // Curve points are whole pixels, and each is written relative to the point before it, not to
    // the start: from (100,100) come 10,0, then 10,10, then 0,10.
    POINTL p1 = {110, 100}, p2 = {120, 110}, p3 = {120, 120};
    WriteBezierRelative(pdev, &p1, &p2, &p3);
    WriteMnemonic(pdev, ";PR");
    // Move and polyline points are in sixteenths of a pixel. The extra 15/16 is cut off, so x is
    // 130, and from the curve's end at (120,120) the step is 10,-30.
    POINTL b = {130 * 16 + 15, 90 * 16};
    WritePolylineRelative(pdev, &b);
    WriteMnemonic(pdev, ";");
    WriteStroke(pdev);
    QrixStream s = Decode();
    std::string text;
    for (const QrixCommand& c : s.commands) text += c.text;
    EXPECT_EQ(text, "MA100,100;BR10,0,10,10,0,10;PR10,-30;ST;");
    EXPECT_EQ(pdev->cmd.ptlPen.x, 130);
    EXPECT_EQ(pdev->cmd.ptlPen.y, 90);

    // Doubled and zoomed: page (100, 50) at 300 dpi and 50 % is (100, 50) twice halved.
    Clear();
    pdev->dwDevState |= PDEVSTATE_DOUBLED;
    // Doubling and the 50 % zoom cancel out: 100 x 2 x 50 / 100 = 100.
    pdev->wZoomPct = 50;
    POINTL c = {100 * 16, 50 * 16};
    WriteMoveAbsolute(pdev, &c);
    QrixStream d = Decode();
    ASSERT_NE(d.Find("MA"), nullptr);
    EXPECT_EQ(d.Find("MA")->ints, (std::vector<int64_t>{100, 50}));
}

TEST_F(PenAttributesTest, ADecimalListOf255CharactersIsRefused) {
    std::vector<LONG> v(23, -1000000000);  // 11 characters and a comma each
    SetLastError(0);
    EXPECT_FALSE(WriteDecimalList(pdev, v.data(), 22));  // 22 x 11 + 21 = 263
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
    // The list is refused as a whole; no leading part of it is written.
    EXPECT_TRUE(Bytes().empty());
    EXPECT_TRUE(WriteDecimalList(pdev, v.data(), 21));  // 21 x 11 + 20 = 251
    EXPECT_EQ(Bytes().size(), 251u);
    Clear();
    // The smallest LONG has no positive counterpart, so formatting it by negating first would
    // overflow.
    const LONG edge[] = {0, -2147483647 - 1, 2147483647};
    EXPECT_TRUE(WriteDecimalList(pdev, edge, 3));
    const ByteList text = Bytes();
    EXPECT_EQ(std::string(text.begin(), text.end()), "0,-2147483648,2147483647");
}

}  // namespace
