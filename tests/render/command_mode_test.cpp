// Command mode: FS Z in, FS Y out, an owed FS R first, and the clip
// rectangle forgotten on the way in.
#include "emit_fixture.h"

namespace {

class CommandModeTest : public EmitterTest {};

TEST_F(CommandModeTest, EnterSendsFsZOnceAndForgetsTheClipRectangle) {
    pdev->dwDevState &= ~PDEVSTATE_COMMANDMODE;
    pdev->clip.rclClipSent = {10, 20, 30, 40};
    EnterCommandMode(pdev);
    EnterCommandMode(pdev);
    EXPECT_BYTES((ByteList{0x1C, 0x5A}), Bytes());
    EXPECT_TRUE(pdev->dwDevState & PDEVSTATE_COMMANDMODE);
    EXPECT_EQ(pdev->clip.rclClipSent.left, 0);
    EXPECT_EQ(pdev->clip.rclClipSent.bottom, 0);
}

TEST_F(CommandModeTest, LeaveSendsFsYOnlyWhenInCommandMode) {
    pdev->dwDevState |= PDEVSTATE_COMMANDMODE;
    LeaveCommandMode(pdev);
    LeaveCommandMode(pdev);
    EXPECT_BYTES((ByteList{0x1C, 0x59}), Bytes());
    EXPECT_FALSE(pdev->dwDevState & PDEVSTATE_COMMANDMODE);
}

TEST_F(CommandModeTest, AnOwedSubModeIsClosedFirstEitherWay) {
    pdev->dwDevState |= PDEVSTATE_COMMANDMODE | PDEVSTATE_SUBMODE;
    LeaveCommandMode(pdev);
    EXPECT_BYTES((ByteList{0x1C, 0x52, 0x1C, 0x59}), Bytes());
    EXPECT_FALSE(pdev->dwDevState & PDEVSTATE_SUBMODE);

    Clear();
    pdev->dwDevState |= PDEVSTATE_SUBMODE;
    EnterCommandMode(pdev);
    EXPECT_BYTES((ByteList{0x1C, 0x52, 0x1C, 0x5A}), Bytes());

    // Owed while already in command mode: only FS R.
    Clear();
    pdev->dwDevState |= PDEVSTATE_SUBMODE;
    EnterCommandMode(pdev);
    EXPECT_BYTES((ByteList{0x1C, 0x52}), Bytes());
}

// A page setup enters command mode; the first drawing call leaves it, the
// second finds it left.
TEST_F(CommandModeTest, OnlyTheFirstDrawingCallAfterAPageSetupLeavesCommandMode) {
    EnterCommandMode(pdev);
    LeaveCommandMode(pdev);
    SelectMixRop(pdev, 0x8888);
    LeaveCommandMode(pdev);
    SelectMixRop(pdev, 0xCCCC);
    QrixStream s = Decode();
    EXPECT_EQ(s.Names(), (std::vector<std::string>{"EnterCommandMode", "LeaveCommandMode", "RasterOp", "RasterOp"}));
}

// The PDEV starts in command mode, so a job's first drawing command is
// preceded by FS Y.
TEST_F(CommandModeTest, StartingInCommandModeTheFirstLeaveSendsFsY) {
    pdev->dwDevState = PDEVSTATE_COMMANDMODE;
    LeaveCommandMode(pdev);
    SelectMixRop(pdev, 0xF0F0);
    QrixStream s = Decode();
    ASSERT_EQ(s.commands.size(), 2u);
    EXPECT_TRUE(s.commands[0].Is("LeaveCommandMode"));
    EXPECT_TRUE(s.commands[1].Is("RasterOp"));
}

}  // namespace
