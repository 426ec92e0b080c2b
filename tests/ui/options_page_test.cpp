// The installable-options page of the device sheet, worked by the scripted
// user: trays that carry the trays above them, an option installed and known
// to the document side, and when the device query is offered.
#include <quillctl/user.h>

#include "device_sheet_fixture.h"
#include "property_pages.h"

namespace {

// Works the installable-options page through callbacks that receive the sheet's window, then
// checks what remains once the sheet has closed. Results are read from two places: the DEV_ words
// in the printer's data and the device slots of the document defaults. A DEV_ word carries its
// flags in the high half, which is why this mask is shifted, and for a tray the code of its
// capacity in the low half.
constexpr DWORD kInstalled = DEVSLOT_INSTALLED << 16;

class OptionsPageTest : public DeviceSheetTest {
protected:
    void SetUp() override {
        DeviceSheetTest::SetUp();
        ASSERT_TRUE(InstallUiModel("K4A40", true));
    }

    // Picks the line of the options list and the value for it.
    static void ChooseOption(HWND hPage, const char16_t* pszLine, const char16_t* pszValue) {
        // The line must be picked first, because the value control 3742 serves whichever line is
        // selected.
        EXPECT_TRUE(PickStartingWith(GetDlgItem(hPage, 1046), pszLine)) << Utf8(pszLine);
        EXPECT_TRUE(QuillUserPick(GetDlgItem(hPage, 3742), pszValue)) << Utf8(pszValue);
    }
};

TEST_F(OptionsPageTest, ATrayOf550SheetsCarriesTheTraysAboveItAndRemovingItRemovesThem) {
    // Trays 2 to 4 start installed with 2 in the low word; the first run below has to turn that
    // into 3 for all three.
    ASSERT_TRUE(PutDword(u"DEV_Feeder2", ((DEVSLOT_PRESENT | DEVSLOT_INSTALLED) << 16) | 2));
    ASSERT_TRUE(PutDword(u"DEV_Feeder3", ((DEVSLOT_PRESENT | DEVSLOT_INSTALLED) << 16) | 2));
    ASSERT_TRUE(PutDword(u"DEV_Feeder4", ((DEVSLOT_PRESENT | DEVSLOT_INSTALLED) << 16) | 2));
    std::u16string label;
    ASSERT_TRUE(RunDeviceSheet([&label](HWND hSheet) {
        HWND hPage = ShowPage(hSheet, u"Options");
        // The tab ends the option's name, so the prefix matches whatever value the line shows
        // behind it.
        ChooseOption(hPage, u"Tray 2\t", u"550-Sheet Tray");
        label = Text(hPage, 3741);
    }));
    EXPECT_EQ(label, u"Tray 2 (&E):");
    for (const char16_t* name : {u"DEV_Feeder2", u"DEV_Feeder3", u"DEV_Feeder4"}) {
        const long long v = PrinterDword(name);
        EXPECT_TRUE(v & kInstalled) << Utf8(name);
        EXPECT_EQ(v & 0xFFFF, 3) << Utf8(name) << " holds 550 sheets";
    }

    // This run builds on the first one: the printer now has three 550-sheet trays, and the user
    // touches tray 2 alone.
    ASSERT_TRUE(
        RunDeviceSheet([](HWND hSheet) { ChooseOption(ShowPage(hSheet, u"Options"), u"Tray 2\t", u"Not Installed"); }));
    for (const char16_t* name : {u"DEV_Feeder2", u"DEV_Feeder3", u"DEV_Feeder4"}) {
        EXPECT_FALSE(PrinterDword(name) & kInstalled) << Utf8(name) << " goes with tray 2";
    }
    const DRVDEVMODE dm = DocumentDefaults();
    EXPECT_FALSE(dm.ext.aDevSlots[SLOT_FEEDER3].wFlags & DEVSLOT_INSTALLED);
}

TEST_F(OptionsPageTest, AnInstalledOptionShowsInItsLineAndReachesTheDocumentSide) {
    std::u16string line;
    ASSERT_TRUE(RunDeviceSheet([&line](HWND hSheet) {
        HWND hPage = ShowPage(hSheet, u"Options");
        ChooseOption(hPage, u"Hard Disk\t", u"Installed");
        HWND hList = GetDlgItem(hPage, 1046);
        WCHAR sz[128] = {};
        // LB_GETTEXT takes no buffer length, so sz must hold the whole line. Asking for the
        // selection after the pick also shows that it is still on the changed line.
        SendMessageW(hList, LB_GETTEXT, SendMessageW(hList, LB_GETCURSEL, 0, 0), reinterpret_cast<LPARAM>(sz));
        line = sz;
    }));
    EXPECT_EQ(line, u"Hard Disk\tInstalled") << "the line keeps its place and shows the new value";
    EXPECT_TRUE(PrinterDword(u"DEV_HDD") & kInstalled);
    EXPECT_TRUE(DocumentDefaults().ext.aDevSlots[SLOT_HDD].wFlags & DEVSLOT_INSTALLED);
}

TEST_F(OptionsPageTest, TheDeviceQueryIsOfferedForALocalPrinterOnAStandardTcpIpPortToAnEditor) {
    struct Case {
        const char* what;
        bool user;        // opened without the right to administer
        bool sharedName;  // a connection to another computer's printer
        BOOL offered;
    };
    const Case kCases[] = {
        {"a local printer on its TCP/IP port", false, false, TRUE},
        {"without the right to edit", true, false, FALSE},
        {"a printer shared from another computer", false, true, FALSE},
    };
    for (const Case& c : kCases) {
        HANDLE hPrinter = c.user ? OpenAsUser() : m_hPrinter;
        ASSERT_NE(hPrinter, nullptr);
        // Neither TRUE nor FALSE, so a callback that did not run fails the comparison below.
        BOOL offered = -1;
        RunDeviceSheet(
            [&](HWND hSheet) {
                HWND hPage = ShowPage(hSheet, u"Options");
                if (c.sharedName) {
                    // The name changes in the state of an open sheet, so the page is left and
                    // shown again before its button is read.
                    lstrcpynW(PageContextOf(hPage)->pSheet->szPrinterName, u"\\\\server\\K4A40", 64);
                    ShowPage(hSheet, u"Configuration");
                    hPage = ShowPage(hSheet, u"Options");
                }
                offered = IsWindowEnabled(GetDlgItem(hPage, 1749));
            },
            false, hPrinter);
        EXPECT_EQ(offered, c.offered) << c.what;
        // The user's handle belongs to this case; m_hPrinter belongs to the fixture and must stay
        // open.
        if (c.user) ClosePrinter(hPrinter);
    }
}

}  // namespace
