// The option-consistency pass on a K4A40's devmode: locked settings keep what
// was forced while their chosen-value copies keep the user's choice, freed
// settings come back from the copies, and the summary items follow the rules
// and the sheet's rights.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "device_query_fixture.h"
#include "ui_printer_fixture.h"
#include "feature_values.h"
#include "form_overlay.h"
#include "kernel/paths.h"
#include "language_module.h"
#include "option_conflicts.h"
#include "sheet_state.h"

namespace {

// The summary items' last state by string id.
struct ItemLog {
    // A later report for an id replaces the earlier one, and an id that was never reported has no
    // entry.
    std::map<INT, BOOL> state;
    // The sink carries this object's address, so a copied log would still report into the
    // original. Pass the log by reference.
    SUMMARYITEMS sink{&ItemLog::Enable, this};
    static void Enable(void* pv, INT id, BOOL fOn) { static_cast<ItemLog*>(pv)->state[id] = fOn; }
    // Gives 1 for enabled, 0 for disabled and -1 for never reported, so a test can tell a disabled
    // item from an untouched one.
    int Of(INT id) const {
        auto it = state.find(id);
        return it == state.end() ? -1 : (it->second ? 1 : 0);
    }
};

// The tests share one pattern: put a choice into the working devmode and its aShadow copy, run
// Resolve, then compare both copies and the logged items. Running Resolve again on the same
// devmode shows whether a lock is undone.
class OptionConflictsTest : public DeviceQueryTest {
protected:
    void SetUp() override {
        DeviceQueryTest::SetUp();
        // An ASSERT in the base set-up leaves just that function, so its failure or skip has to be
        // looked for here before the printer is used.
        if (HasFatalFailure() || IsSkipped()) return;
        m_hLang = LoadLanguageDll(m_hPrinter);
        ASSERT_NE(m_hLang, nullptr);
    }
    void TearDown() override {
        // gtest runs TearDown even after a set-up that stopped early, when the handle is still
        // null. The module is freed before the base takes down its part.
        if (m_hLang) FreeLanguageDll(m_hLang);
        DeviceQueryTest::TearDown();
    }
    // The user's choice of paper, as a page makes it: the working copy and its chosen-value copy.
    static void ChoosePaper(DRVDEVMODE& dm, const char16_t* name) {
        // The limit of 32 includes the terminator, so 31 characters fit. Only the names are set
        // here; a test that depends on the paper's size sets width and length itself.
        lstrcpynW(dm.dm.dmFormName, name, 32);
        lstrcpynW(dm.ext.aShadow.szFormName, name, 32);
    }
    // Runs the pass without a page window, so the outcome shows in the devmode and the log.
    // Without pInfo a zeroed DEVICEINFO stands for a device that has reported nothing.
    void Resolve(DRVDEVMODE& dm, ItemLog& log, const DEVICEINFO* pInfo = nullptr) {
        DEVICEINFO none = {};
        ResolveOptionConflictsFor(&dm, pInfo ? pInfo : &none, m_hPrinter, m_pModel, nullptr, &log.sink, m_hLang);
    }
    HMODULE m_hLang = nullptr;
};

TEST_F(OptionConflictsTest, AConversionPaperLocksTheZoomAndTheChoiceComesBack) {
    // The conversion papers are spooler forms the driver adds.
    std::u16string name = u"A4->B5";
    FORM_INFO_1W form = {};
    form.Flags = FORM_USER;
    form.pName = name.data();
    // Spooler forms are measured in thousandths of a millimetre: 210000 x 297000 is 210 x 297 mm.
    form.Size = {210000, 297000};
    form.ImageableArea = {0, 0, 210000, 297000};
    ASSERT_TRUE(AddFormW(m_hPrinter, 1, reinterpret_cast<LPBYTE>(&form)));
    DRVDEVMODE dm = Defaults();
    ChoosePaper(dm, u"A4");
    // One page per sheet in both copies keeps N-up from locking the zoom, so the paper is what
    // decides in this test.
    dm.ext.wNup = dm.ext.aShadow.wNup = 1;
    dm.ext.dwFeatures |= DXF_MANUALZOOM;
    dm.ext.aShadow.dwFeatures |= DXF_MANUALZOOM;
    ItemLog log;
    Resolve(dm, log);
    EXPECT_NE(dm.ext.dwFeatures & DXF_MANUALZOOM, 0u) << "manual zoom on A4";
    EXPECT_EQ(log.Of(423), 1);
    EXPECT_EQ(log.Of(424), 1);

    // The same devmode and log go through the pass again, so what changes from here on comes from
    // the new paper.
    ChoosePaper(dm, u"A4->B5");
    Resolve(dm, log);
    EXPECT_EQ(dm.ext.dwFeatures & DXF_MANUALZOOM, 0u) << "a conversion paper has no manual zoom";
    EXPECT_NE(dm.ext.aShadow.dwFeatures & DXF_MANUALZOOM, 0u) << "the user's choice stays in its copy";
    EXPECT_EQ(log.Of(422), 0) << "output paper";
    EXPECT_EQ(log.Of(423), 0) << "manual zoom";
    EXPECT_EQ(log.Of(402), 0) << "pages per sheet";
    EXPECT_EQ(log.Of(419), 1) << "the paper itself stays free";

    // The working flag is off at this point and the test does not set it again; it can return only
    // from the chosen-value copy.
    ChoosePaper(dm, u"A4");
    Resolve(dm, log);
    EXPECT_NE(dm.ext.dwFeatures & DXF_MANUALZOOM, 0u) << "back as it was";
    EXPECT_EQ(log.Of(423), 1);
}

TEST_F(OptionConflictsTest, PagesPerSheetLockTheManualZoom) {
    DRVDEVMODE dm = Defaults();
    ChoosePaper(dm, u"A4");
    // With paper A4, which leaves the zoom free in the test above, two pages per sheet are the
    // reason for the lock.
    dm.ext.wNup = dm.ext.aShadow.wNup = 2;
    dm.ext.dwFeatures |= DXF_MANUALZOOM;
    dm.ext.aShadow.dwFeatures |= DXF_MANUALZOOM;
    ItemLog log;
    Resolve(dm, log);
    EXPECT_EQ(dm.ext.dwFeatures & DXF_MANUALZOOM, 0u);
    EXPECT_NE(dm.ext.aShadow.dwFeatures & DXF_MANUALZOOM, 0u) << "kept in its copy";
    EXPECT_EQ(dm.ext.wNup, 2);
    EXPECT_EQ(dm.ext.dwNupAllowed, 1u);
    EXPECT_EQ(log.Of(423), 0) << "manual zoom";
    EXPECT_EQ(log.Of(403), 1) << "N-up frame with two pages per sheet";
    EXPECT_EQ(log.Of(404), 1) << "N-up order";

    // The frame goes the opposite way to the zoom: it is enabled at two pages per sheet and
    // disabled at one.
    dm.ext.wNup = dm.ext.aShadow.wNup = 1;
    Resolve(dm, log);
    EXPECT_NE(dm.ext.dwFeatures & DXF_MANUALZOOM, 0u) << "one page per sheet frees the zoom again";
    EXPECT_EQ(log.Of(403), 0) << "no frame with one page per sheet";
}

TEST_F(OptionConflictsTest, PaperSortNeedsTwoTraysAndTheA4Family) {
    DRVDEVMODE dm = Defaults();
    ChoosePaper(dm, u"A4");
    // A devmode counts in tenths of a millimetre, so 2100 x 2970 is 210 x 297 mm. The form name
    // alone would leave the old size in place.
    dm.dm.dmPaperWidth = dm.ext.aShadow.wPaperWidth = 2100;
    dm.dm.dmPaperLength = dm.ext.aShadow.wPaperLength = 2970;
    dm.dm.dmDefaultSource = static_cast<SHORT>(dm.ext.aShadow.wDefaultSource = 7);  // the automatic source
    dm.ext.dwFeatures &= ~DXF_MANUALTRAYCOUNT;
    // The mask stays 0x3 for the whole test. The count goes from one tray to two when the second
    // feeder is marked installed below, so the mask alone is not enough.
    dm.ext.dwTrayCountMask = 0x3;
    dm.ext.dwFeatures |= DXF_PAPERSORT;
    // The choice is on in both copies from the start, so the pass has something to force off and
    // later to bring back.
    dm.ext.aShadow.dwFeatures |= DXF_PAPERSORT;
    ItemLog log;
    Resolve(dm, log);
    EXPECT_EQ(dm.ext.dwFeatures & DXF_PAPERSORT, 0u) << "one counted tray";
    EXPECT_EQ(log.Of(412), 0);
    EXPECT_EQ(log.Of(735), 1);

    dm.ext.aDevSlots[SLOT_FEEDER2].wFlags |= DEVSLOT_INSTALLED;
    Resolve(dm, log);
    EXPECT_NE(dm.ext.dwFeatures & DXF_PAPERSORT, 0u) << "two counted trays";
    EXPECT_EQ(log.Of(412), 1);

    // Both trays are still there, so the paper, now 182 x 257 mm, is what turns the sorting off.
    ChoosePaper(dm, u"B5 (JIS)");
    dm.dm.dmPaperWidth = dm.ext.aShadow.wPaperWidth = 1820;
    dm.dm.dmPaperLength = dm.ext.aShadow.wPaperLength = 2570;
    Resolve(dm, log);
    EXPECT_EQ(dm.ext.dwFeatures & DXF_PAPERSORT, 0u) << "not an A4 paper";
    EXPECT_NE(dm.ext.aShadow.dwFeatures & DXF_PAPERSORT, 0u);
}

TEST_F(OptionConflictsTest, TheOverlayLocksThePaperAndSwitchingItOffRestoresTheChoices) {
    // The overlay is written first, but its presence changes nothing: the first pass below still
    // ends with the user's B5.
    WriteA4Overlay("FORM1", OVERLAYTRAY_2);  // A4 portrait from tray 2
    DRVDEVMODE dm = Defaults();
    // The user's own choices: B5 landscape from tray 1, two pages per sheet.
    ChoosePaper(dm, u"B5 (JIS)");
    dm.dm.dmPaperWidth = static_cast<SHORT>(dm.ext.aShadow.wPaperWidth = 1820);
    dm.dm.dmPaperLength = static_cast<SHORT>(dm.ext.aShadow.wPaperLength = 2570);
    dm.dm.dmOrientation = static_cast<SHORT>(dm.ext.aShadow.wOrientation = DMORIENT_LANDSCAPE);
    dm.dm.dmDefaultSource = static_cast<SHORT>(dm.ext.aShadow.wDefaultSource = 1);
    dm.ext.wNup = dm.ext.aShadow.wNup = 2;
    ItemLog log;
    Resolve(dm, log);
    ASSERT_EQ(std::u16string(dm.dm.dmFormName), u"B5 (JIS)") << "no overlay yet";

    // The flag, folder and name together select the overlay. The chosen-value copies are left
    // alone, as the overlay is not the user's choice of paper.
    dm.ext.wOverlayFlags |= OVERLAY_ON;
    std::strcpy(dm.ext.szOverlayFolder, "C:\\forms");
    std::strcpy(dm.ext.szOverlayName, "FORM1");
    Resolve(dm, log);
    EXPECT_EQ(std::u16string(dm.dm.dmFormName), u"A4") << "the overlay's paper";
    EXPECT_EQ(dm.dm.dmOrientation, DMORIENT_PORTRAIT);
    EXPECT_EQ(dm.ext.wNup, 1) << "no N-up with an overlay";
    for (INT id : {419, 421, 422, 423, 425, 426, 402, 424, 456}) EXPECT_EQ(log.Of(id), 0) << "item " << id;
    EXPECT_EQ(std::u16string(dm.ext.aShadow.szFormName), u"B5 (JIS)") << "the choice stays in its copy";
    EXPECT_EQ(dm.ext.aShadow.wOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(dm.ext.aShadow.wDefaultSource, 1);
    EXPECT_EQ(dm.ext.aShadow.wNup, 2);
    // The overlay asks for tray 2: its line is shown though the tray is not installed.
    EXPECT_EQ(GetOverlayTrayWordOf(&dm), static_cast<DWORD>(OVERLAYTRAY_2));
    EXPECT_TRUE(IsFeatureShownFor(&dm, nullptr, GetOverlayTrayWordOf(&dm), 302));

    // The folder and name stay filled in; clearing the flag is enough to release the locks.
    dm.ext.wOverlayFlags &= ~OVERLAY_ON;
    Resolve(dm, log);
    EXPECT_EQ(std::u16string(dm.dm.dmFormName), u"B5 (JIS)") << "the user's paper, not the overlay's";
    EXPECT_EQ(dm.dm.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(dm.dm.dmDefaultSource, 1);
    EXPECT_EQ(dm.ext.wNup, 2);
    // The log still holds the zeros of the overlay pass, so a 1 here means the item was reported
    // again as enabled.
    for (INT id : {419, 425, 426, 402}) EXPECT_EQ(log.Of(id), 1) << "item " << id;
}

TEST_F(OptionConflictsTest, ItemsOfTheDeviceDataAndTheFixedOnes) {
    DRVDEVMODE dm = Defaults();
    ItemLog log;
    Resolve(dm, log);
    EXPECT_EQ(log.Of(451), 0) << "no device data";
    EXPECT_EQ(log.Of(599), 1);
    EXPECT_EQ(log.Of(410), 1) << "collate always";
    // The devmode stays the same, so item 451 changes on account of the DEVINFO_DEVICEDATA flag
    // alone.
    DEVICEINFO info = {};
    info.dwFlags = DEVINFO_DEVICEDATA;
    Resolve(dm, log, &info);
    EXPECT_EQ(log.Of(451), 1) << "device data present";
    // Without a page or a summary nothing is touched but the devmode.
    ResolveOptionConflictsFor(&dm, &info, m_hPrinter, m_pModel, nullptr, nullptr, m_hLang);
}

TEST_F(OptionConflictsTest, TheSheetsRightsOnlyDisable) {
    ItemLog log;
    // One log runs through all three calls. This first call has to leave it empty, which shows
    // that rights in full report nothing rather than reporting items as enabled.
    DisableBySheetRights(nullptr, &log.sink, TRUE, FALSE, TRUE);
    EXPECT_TRUE(log.state.empty()) << "a sheet that may do everything";
    DisableBySheetRights(nullptr, &log.sink, TRUE, TRUE, TRUE);
    for (INT id : {407, 419, 425, 731, 426, 428, 432}) EXPECT_EQ(log.Of(id), 0) << "advanced sheet, item " << id;
    // This must be checked before the read-only call below, which does disable item 402.
    EXPECT_EQ(log.Of(402), -1) << "not limited by the advanced sheet";
    DisableBySheetRights(nullptr, &log.sink, FALSE, FALSE, TRUE);
    for (INT id : {402, 403, 451, 318, 554}) EXPECT_EQ(log.Of(id), 0) << "read-only sheet, item " << id;
    // Goes over all that the calls reported, including ids not named above, to show that none was
    // reported as enabled.
    for (const auto& s : log.state) EXPECT_FALSE(s.second) << "item " << s.first << " enabled";
}

}  // namespace

namespace {

// A window holding child controls with the given ids, as a page holds them.
HWND MakePageWith(std::initializer_list<int> ids) {
    // The window is never shown, which does not matter to IsWindowEnabled. The caller destroys it,
    // and its child controls go with it.
    HWND hPage = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    int y = 0;
    for (int id : ids) {
        // For a child window the menu argument is its control id, which GetDlgItem looks up later.
        // Without WS_DISABLED each control starts enabled, so a disabled one was changed by the
        // pass.
        CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0, y, 100, 12, hPage,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        y += 14;
    }
    return hPage;
}

}  // namespace

// All cases share one page and run in order, so control states carry over from case to case. That
// is how the last case can show the zoom coming back while the data-writing button stays off.
TEST_F(OptionConflictsTest, ThePagesFormFollowsTheRulesAndTheSheetFlagsOnTheControls) {
    // Manual zoom (1212, 1213), the paper (1201), N-up frame (1115), the data-writing button (1355).
    HWND hPage = MakePageWith({1212, 1213, 1201, 1115, 1355});
    ASSERT_NE(hPage, nullptr);
    auto enabled = [&](int id) { return IsWindowEnabled(GetDlgItem(hPage, id)) != FALSE; };
    DEVICEINFO none = {};
    struct Case {
        const char* what;
        WORD wNup;
        DWORD dwSheet;
        bool zoom, paper, frame, writeData;
    };
    // Cases two and four both have four pages per sheet, yet the frame is enabled only in the
    // first of them: a missing right to edit outweighs a rule that would free the control.
    const Case cases[] = {
        {"one page per sheet, every right", 1, SHEET_DOCUMENT | SHEET_MAYEDIT | SHEET_MAYWRITEDATA, true, true, false,
         true},
        {"four pages per sheet lock the manual zoom and free the frame", 4,
         SHEET_DOCUMENT | SHEET_MAYEDIT | SHEET_MAYWRITEDATA, false, true, true, true},
        {"an advanced sheet: no paper", 1, SHEET_ADVANCED | SHEET_MAYEDIT | SHEET_MAYWRITEDATA, true, false, false,
         true},
        {"no right to edit: the settings' controls", 4, SHEET_DOCUMENT | SHEET_MAYWRITEDATA, false, false, false, true},
        {"no right to write printer data", 1, SHEET_DOCUMENT | SHEET_MAYEDIT, true, true, false, false},
        {"rights back: the rules enable again", 1, SHEET_DOCUMENT | SHEET_MAYEDIT | SHEET_MAYWRITEDATA, true, true,
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh devmode for each case leaves the page as the one thing that remembers the case
        // before.
        DRVDEVMODE dm = Defaults();
        ChoosePaper(dm, u"A4");
        dm.ext.wNup = dm.ext.aShadow.wNup = c.wNup;
        dm.ext.dwFeatures |= DXF_MANUALZOOM;
        dm.ext.aShadow.dwFeatures |= DXF_MANUALZOOM;
        // Here the page window and the sheet flags are passed in, so the result is read from real
        // controls instead of a summary log.
        ResolveOptionConflicts(&dm, nullptr, &none, m_hPrinter, m_pModel, hPage, m_hLang, c.dwSheet);
        EXPECT_EQ(enabled(1212), c.zoom);
        EXPECT_EQ(enabled(1213), c.zoom);
        EXPECT_EQ(enabled(1201), c.paper);
        EXPECT_EQ(enabled(1115), c.frame);
        // Nothing ever enables the data-writing button: it stays as the last sheet without the right left it.
        EXPECT_EQ(enabled(1355), c.writeData);
    }
    DestroyWindow(hPage);
}
