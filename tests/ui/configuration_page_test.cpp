// The configuration page of the device sheet, worked by the scripted user on
// each model: its four settings stored in printer data and followed by the
// devmode applications get, Cancel, the page's defaults (the tables left
// alone) and a sheet without the right to edit.
#include <quillctl/user.h>

#include "device_sheet_fixture.h"

namespace {

// Each test works the page inside the callback given to RunDeviceSheet, while the sheet is open,
// and checks printer data after the sheet has closed. The model comes from the test parameter and
// is installed in SetUp, before the test body touches any stored value.
class ConfigurationPageTest : public DeviceSheetTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        DeviceSheetTest::SetUp();
        ASSERT_TRUE(InstallUiModel(GetParam(), true));
    }
};

TEST_P(ConfigurationPageTest, TheChosenSettingsAreStoredAndTheDocumentSettingsFollowThem) {
    ASSERT_TRUE(RunDeviceSheet([](HWND hSheet) {
        HWND hPage = ShowPage(hSheet, u"Configuration");
        EXPECT_TRUE(QuillUserPick(GetDlgItem(hPage, 1295), u"JIS78"));
        EXPECT_TRUE(QuillUserPick(GetDlgItem(hPage, 1297), u"Yes"));
        EXPECT_TRUE(QuillUserPick(GetDlgItem(hPage, 1063), u"Not limited"));
        EXPECT_TRUE(QuillUserPick(GetDlgItem(hPage, 3474), u"For the printer"));
    }));
    // A setting that is on is stored as its option bit, not as 1, and one that is off as 0. The
    // same DXO constant therefore checks the stored DWORD here and the bit in dwOptions below.
    EXPECT_EQ(PrinterDword(u"DAT_PrinterFontJIS78"), DXO_JIS78FONT);
    EXPECT_EQ(PrinterDword(u"DAT_CompatibleMargin"), DXO_COMPATMARGIN);
    EXPECT_EQ(PrinterDword(u"DAT_HeaderLimit"), 0);
    EXPECT_EQ(PrinterDword(u"DAT_Account_Mode"), 0);

    const DWORD dwOptions = DocumentDefaults().ext.dwOptions;
    EXPECT_TRUE(dwOptions & DXO_JIS78FONT);
    EXPECT_TRUE(dwOptions & DXO_COMPATMARGIN);
    EXPECT_FALSE(dwOptions & DXO_HEADERLIMIT);
    EXPECT_FALSE(dwOptions & DXO_ACCOUNTPERUSER);
}

TEST_P(ConfigurationPageTest, CancelKeepsWhatWasStored) {
    // Read before the sheet opens, so the comparison holds for whatever the installation stored.
    // The devmode check at the end is stricter: it also needs JIS78 to be off at the start.
    const long long before = PrinterDword(u"DAT_PrinterFontJIS78");
    RunDeviceSheet(
        [](HWND hSheet) { EXPECT_TRUE(QuillUserPick(GetDlgItem(ShowPage(hSheet, u"Configuration"), 1295), u"JIS78")); },
        false);
    EXPECT_EQ(PrinterDword(u"DAT_PrinterFontJIS78"), before);
    EXPECT_FALSE(DocumentDefaults().ext.dwOptions & DXO_JIS78FONT);
}

TEST_P(ConfigurationPageTest, DefaultsPutThePageBackAndLeaveTheTablesAlone) {
    // Both settings start opposite to the page's defaults, so a button that did nothing would fail
    // the checks below.
    ASSERT_TRUE(PutDword(u"DAT_PrinterFontJIS78", DXO_JIS78FONT));
    ASSERT_TRUE(PutDword(u"DAT_HeaderLimit", 0));
    static const char16_t kTable[] = u"ＭＳ 明朝\0ｺﾞｼｯｸ";
    // The table has a zero between its two names, so it is written with sizeof and later compared
    // as bytes; a string compare would stop after the first name.
    ASSERT_TRUE(PutPrinterData(u"TBL_TTSubstTable", REG_BINARY, kTable, sizeof kTable));
    std::u16string font, header;
    ASSERT_TRUE(RunDeviceSheet([&](HWND hSheet) {
        HWND hPage = ShowPage(hSheet, u"Configuration");
        EXPECT_EQ(Text(hPage, 1295), u"JIS78") << "the stored setting shows";
        QuillUserClick(GetDlgItem(hPage, 1090));
        // The texts are copied while the page exists; once RunDeviceSheet returns there is no
        // control left to ask.
        font = Text(hPage, 1295);
        header = Text(hPage, 1063);
        EXPECT_EQ(GetFocus(), GetDlgItem(hPage, 3474));
    }));
    EXPECT_EQ(font, u"JIS90");
    EXPECT_EQ(header, u"Limited");
    EXPECT_EQ(PrinterDword(u"DAT_PrinterFontJIS78"), 0);
    EXPECT_EQ(PrinterDword(u"DAT_HeaderLimit"), DXO_HEADERLIMIT);
    EXPECT_EQ(PrinterData(u"TBL_TTSubstTable"),
              std::vector<BYTE>(reinterpret_cast<const BYTE*>(kTable),
                                reinterpret_cast<const BYTE*>(kTable) + sizeof kTable));
}

TEST_P(ConfigurationPageTest, WithoutTheRightToEditTheSettingsOnlyShow) {
    HANDLE hUser = OpenAsUser();
    ASSERT_NE(hUser, nullptr);
    // PutDword takes no handle, so this write does not depend on the rights of hUser. JIS78 is not
    // the default, so seeing it on the page proves that the stored value was read.
    ASSERT_TRUE(PutDword(u"DAT_PrinterFontJIS78", DXO_JIS78FONT));
    RunDeviceSheet(
        [](HWND hSheet) {
            HWND hPage = ShowPage(hSheet, u"Configuration");
            EXPECT_EQ(Text(hPage, 1295), u"JIS78");
            for (int id : {3314, 1295, 1297, 3474, 1063, 1064, 3315, 1090}) {
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hPage, id))) << id;
            }
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hPage, 3581))) << "user identification opens to show";
        },
        true, hUser);
    ClosePrinter(hUser);
    // The sheet was closed with true, where the Cancel test passes false, so the value has
    // survived an accepted sheet too.
    EXPECT_EQ(PrinterDword(u"DAT_PrinterFontJIS78"), DXO_JIS78FONT);
}

INSTANTIATE_TEST_SUITE_P(EachModel, ConfigurationPageTest, ::testing::Values("K4A20", "K4A40", "K4A60"));

}  // namespace
