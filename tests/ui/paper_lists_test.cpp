// The shared paper lists and their refresher, on the basic page's controls
// (a dialog from its template with a quiet procedure) and on a window without
// any of them: the output sizes a model offers, the sources, the names of
// papers, the zoom caption, the shown and hidden controls and the source
// fix-ups for missing trays.
#include <commctrl.h>
#include <quillctl/user.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "basic_checks.h"
#include "basic_preview.h"
#include "paper_lists.h"
#include "sheet_state.h"
#include "sheet_fixture.h"

namespace {

// Checks how the list fillers and the page refresher turn the sheet's working devmode, papers and
// model block into combo entries, selections and visible controls. The fixture builds a real page
// from its template, with this procedure adding no behaviour, so what the controls hold comes from
// the template and the helpers under test. Tests change the state through Working, UsePapers or
// UseModelVersion, call a filler, and read the controls back. A change shows up only after the
// next fill, so the filler is called again after each one.
INT_PTR CALLBACK QuietPageProc(HWND, UINT uMsg, WPARAM, LPARAM) { return uMsg == WM_INITDIALOG; }

class PaperListsTest : public SheetTest {
protected:
    void SetUp() override {
        SheetTest::SetUp();
        // A fatal failure in the base's SetUp returns from that function alone, so it is asked for
        // here before m_pSheet is used.
        if (HasFatalFailure()) return;
        m_hFrame = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 600, 500, nullptr, nullptr, nullptr,
                                   nullptr);
        m_hPage = CreateDialogParamW(m_pSheet->hLanguage, MAKEINTRESOURCEW(520), m_hFrame, QuietPageProc, 0);
        ASSERT_NE(m_hPage, nullptr);
        ShowWindow(m_hPage, SW_SHOW);
    }
    void TearDown() override {
        // Destroying the frame takes the page and its controls with it.
        if (m_hFrame != nullptr) DestroyWindow(m_hFrame);
        // The sheet gets its own model block back before the base's tear-down; until then pModel
        // may point into m_model, which belongs to this fixture.
        if (m_pSheet != nullptr && m_pSavedModel != nullptr) m_pSheet->pModel = m_pSavedModel;
        SheetTest::TearDown();
    }

    // The sheet's papers replaced by the given ones (positions 1, 2, ...).
    void UsePapers(const std::vector<std::pair<std::u16string, PAPERSIZE>>& papers) {
        // The names lie in one block of fixed-size arrays, which is what lets the vector's data be
        // handed over below as the sheet's table of names.
        m_names.assign(papers.size(), {});
        m_sizes.clear();
        m_positions.clear();
        for (size_t k = 0; k < papers.size(); ++k) {
            lstrcpynW(m_names[k].data(), papers[k].first.c_str(), SHEET_FORMNAME_UNITS);
            m_sizes.push_back(papers[k].second);
            // Positions count from 1, so the paper at index 0 has position 1. Tests use these
            // numbers where a form position is expected.
            m_positions.push_back(static_cast<WORD>(k + 1));
        }
        // The sheet is pointed at the fixture's vectors and does not get copies. They must not
        // change size while a filler may read them, except through this method, which sets the
        // pointers again.
        m_pSheet->cPapers = static_cast<DWORD>(papers.size());
        m_pSheet->pszPaperNames = reinterpret_cast<WCHAR(*)[SHEET_FORMNAME_UNITS]>(m_names.data());
        m_pSheet->pPaperSizes = m_sizes.data();
        m_pSheet->pwFormPositions = m_positions.data();
    }

    // A private copy of the model block with another *Version.
    void UseModelVersion(DWORD dwVersion) {
        // Saved on the first call alone, so later calls copy the original block and not the copy
        // made before.
        if (m_pSavedModel == nullptr) m_pSavedModel = m_pSheet->pModel;
        // The header's cbSize gives the length of the whole block, so what follows the header is
        // copied along with it.
        m_model.assign(reinterpret_cast<const BYTE*>(m_pSavedModel),
                       reinterpret_cast<const BYTE*>(m_pSavedModel) + m_pSavedModel->hdr.cbSize);
        // The pointer is set after every copy because assign may have moved the vector's storage.
        m_pSheet->pModel = reinterpret_cast<MODELDATA*>(m_model.data());
        m_pSheet->pModel->hdr.dwVersion = dwVersion;
    }

    std::vector<std::u16string> Entries(int id) {
        std::vector<std::u16string> out;
        // A control that is missing gives a count of 0, so the result is an empty list.
        const LRESULT n = SendDlgItemMessageW(m_hPage, id, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            WCHAR sz[200] = {};
            SendDlgItemMessageW(m_hPage, id, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(sz));
            out.push_back(sz);
        }
        return out;
    }
    std::vector<LPARAM> Data(int id) {
        std::vector<LPARAM> out;
        const LRESULT n = SendDlgItemMessageW(m_hPage, id, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) out.push_back(SendDlgItemMessageW(m_hPage, id, CB_GETITEMDATA, i, 0));
        return out;
    }
    // The index of the selection, or -1 when nothing is selected.
    LRESULT Chosen(int id) { return SendDlgItemMessageW(m_hPage, id, CB_GETCURSEL, 0, 0); }
    // A control is visible only if its parents are too, which is why SetUp shows both the frame
    // and the page.
    BOOL Shown(int id) { return IsWindowVisible(GetDlgItem(m_hPage, id)); }

    // A reference to the sheet's own devmode: tests write their settings here and read the
    // fillers' corrections from the same place.
    DRVDEVMODE& Working() { return m_pSheet->dmWorking; }

    HWND m_hFrame = nullptr;
    HWND m_hPage = nullptr;
    std::vector<std::array<WCHAR, SHEET_FORMNAME_UNITS>> m_names;
    std::vector<PAPERSIZE> m_sizes;
    std::vector<WORD> m_positions;
    std::vector<BYTE> m_model;
    // Stays null until UseModelVersion replaces the block, and TearDown puts a model back only if
    // it is set.
    MODELDATA* m_pSavedModel = nullptr;
};

TEST_F(PaperListsTest, OutputSizesAreThePapersInsideTheModelsWindowAndNeverAConversion) {
    // The K4A40 takes 75 x 148 mm to 297 x 432 mm.
    UsePapers({{u"A4", {2100, 2970}},
               {u"A3->A4", {2970, 4200}},
               {u"Banner", {2970, 9000}},
               {u"A3 横", {4200, 2970}},
               {u"Tiny", {500, 700}}});
    struct Case {
        DWORD dwVersion;
        std::vector<std::u16string> papers;
    } cases[] = {
        {3, {u"A4", u"Banner"}},
        {4, {u"A4", u"A3 横"}},
    };
    for (const Case& c : cases) {
        UseModelVersion(c.dwVersion);
        FillOutputSizeCombo(&m_ctx, m_hPage);
        std::vector<std::u16string> want = {u"Same as Paper Size"};
        // The entry for the paper itself comes first, followed by the accepted papers in the order
        // of the sheet's table.
        want.insert(want.end(), c.papers.begin(), c.papers.end());
        EXPECT_EQ(Entries(1208), want) << "version " << c.dwVersion;
        EXPECT_EQ(Data(1208).front(), 0) << "the first entry prints on the paper itself";
        EXPECT_EQ(LOWORD(Data(1208)[1]), 1) << "a paper's item data carries its form position";
        EXPECT_EQ(Chosen(1208), 0) << "no output paper chosen";
    }
    lstrcpynW(Working().ext.szOutPaperName, u"A3 横", 32);
    FillOutputSizeCombo(&m_ctx, m_hPage);
    // The model is still at version 4 from the last case, so the list is the paper itself, A4 and
    // A3 横, and index 2 is the chosen one.
    EXPECT_EQ(Chosen(1208), 2);
}

TEST_F(PaperListsTest, ThePaperListChoosesTheFormElseTheModelsDefault) {
    UsePapers({{u"Letter", {2159, 2794}}, {u"A4", {2100, 2970}}, {u"A5", {1480, 2100}}});
    lstrcpynW(Working().dm.dmFormName, u"A5", 32);
    FillPaperSizeCombo(&m_ctx, m_hPage);
    EXPECT_EQ(Entries(1204), (std::vector<std::u16string>{u"Letter", u"A4", u"A5"}));
    EXPECT_EQ(Chosen(1204), 2);
    // A form that is not in the list falls back to the model's default paper, here at index 1.
    lstrcpynW(Working().dm.dmFormName, u"Gone", 32);
    FillPaperSizeCombo(&m_ctx, m_hPage);
    EXPECT_EQ(Chosen(1204), 1) << "the K4A40's default paper is A4";

    WCHAR sz[SHEET_FORMNAME_UNITS] = {};
    // The number is a form position and not a list index: 3 names the third paper, A5.
    GetPaperNameById(&m_ctx, m_hPage, 3, sz);
    EXPECT_EQ(std::u16string(sz), u"A5");
    GetPaperNameById(&m_ctx, m_hPage, 77, sz);
    EXPECT_EQ(std::u16string(sz), u"A4") << "an unknown position names the default paper";
}

TEST_F(PaperListsTest, OnlyInstalledSourcesAreOfferedAndAMissingOneSelectsTheOneBefore) {
    // The K4A40 as delivered: tray 1 and the bypass tray installed, the
    // multi-purpose tray only when the bypass tray is not.
    // The source list is the paper page's; the basic page's controls get one.
    ASSERT_NE(CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | CBS_DROPDOWNLIST | CBS_HASSTRINGS, 0, 0, 200, 100,
                              m_hPage, reinterpret_cast<HMENU>(static_cast<INT_PTR>(1223)), nullptr, nullptr),
              nullptr);
    struct Case {
        short nSource;
        LRESULT chosen;
    } cases[] = {{7, 0}, {1, 1}, {3, 1}, {4, 2}, {14, 2}};
    for (const Case& c : cases) {
        Working().dm.dmDefaultSource = c.nSource;
        FillPaperSourceCombo(&m_ctx, m_hPage);
        // The item data is the source number, so a choice can be recognised without its translated
        // name.
        EXPECT_EQ(Data(1223), (std::vector<LPARAM>{7, 1, 4}));
        EXPECT_EQ(Chosen(1223), c.chosen) << "source " << c.nSource;
    }
    std::vector<std::u16string> names = Entries(1223);
    ASSERT_EQ(names.size(), 3u);
    // Searching backwards from position 0 tests for a prefix, so text behind the tray's name does
    // not matter.
    EXPECT_EQ(names[0].rfind(u"Auto Select", 0), 0u);
    EXPECT_EQ(names[1].rfind(u"Tray 1", 0), 0u);
    EXPECT_EQ(names[2].rfind(u"Bypass Tray", 0), 0u);

    // Clearing this slot takes source 4 off the list and brings 14 on, while the second feeder
    // adds source 3 between 1 and 14.
    Working().ext.aDevSlots[SLOT_MANUAL].wFlags &= ~DEVSLOT_INSTALLED;
    Working().ext.aDevSlots[SLOT_FEEDER2].wFlags |= DEVSLOT_INSTALLED;
    Working().dm.dmDefaultSource = 14;
    FillPaperSourceCombo(&m_ctx, m_hPage);
    EXPECT_EQ(Data(1223), (std::vector<LPARAM>{7, 1, 3, 14}));
    EXPECT_EQ(Chosen(1223), 3);
}

TEST_F(PaperListsTest, AnUnlistedOutputPaperCountsFrom127MillimetresUp) {
    UsePapers({{u"A4", {2100, 2970}}, {u"Custom", {1000, 1270}}, {u"A4->B5", {2100, 2970}}});
    struct Case {
        WORD wPosition;
        short nLength;
        // At position 2 a length of 1270 is listed and 1269 is not, although the paper table still
        // says 1270: the length comes from the devmode. Positions 1 and 3 stay listed even at
        // 1000.
        BOOL fListed;
    } cases[] = {{2, 1270, TRUE}, {2, 1269, FALSE}, {1, 1000, TRUE}, {3, 1000, TRUE}};
    for (const Case& c : cases) {
        // With no output paper set, the document's own paper size is the one examined.
        Working().ext.wOutPaperIndex = 0;
        Working().dm.dmPaperSize = static_cast<short>(c.wPosition);
        Working().dm.dmPaperLength = c.nLength;
        EXPECT_EQ(IsOutputPaperListed(&m_ctx, m_hPage), c.fListed) << "position " << c.wPosition << ", " << c.nLength;
        // The same through the output paper.
        Working().dm.dmPaperSize = 1;
        // Now the output paper is examined. The document's paper has just been set to position 1,
        // which is listed at any length tried here, so a refusal must come from the output
        // position.
        Working().ext.wOutPaperIndex = c.wPosition;
        Working().ext.wOutPaperLength = static_cast<WORD>(c.nLength);
        EXPECT_EQ(IsOutputPaperListed(&m_ctx, m_hPage), c.fListed) << "output position " << c.wPosition;
    }
}

TEST_F(PaperListsTest, TheLayoutPicturesKnowListedPapersAndUprightOnes) {
    struct Case {
        const char16_t* form;
        short w, l;
        const char16_t* out;
        WORD ow, ol;
        DWORD dwVersion;
        BOOL fUi;
    } cases[] = {
        {u"A4", 2100, 2970, u"", 0, 0, 4, TRUE},
        {u"Wide", 3000, 2000, u"", 0, 0, 4, FALSE},
        {u"Tall", 2000, 3000, u"", 0, 0, 4, TRUE},
        {u"A4 横", 2970, 2100, u"", 0, 0, 4, TRUE},
        {u"A4 横", 2970, 2100, u"", 0, 0, 3, FALSE},
        {u"A4", 2100, 2970, u"A3->A4", 2970, 2100, 4, FALSE},
        {u"A4", 2100, 2970, u"B4->A4", 2970, 2100, 4, TRUE},
    };
    for (const Case& c : cases) {
        UseModelVersion(c.dwVersion);
        // A copy is changed, so the sheet's working settings do not carry one case into the next.
        DRVDEVMODE dm = Working();
        lstrcpynW(dm.dm.dmFormName, c.form, 32);
        dm.dm.dmPaperWidth = c.w;
        dm.dm.dmPaperLength = c.l;
        lstrcpynW(dm.ext.szOutPaperName, c.out, 32);
        // An index other than 0 marks the output paper as set; 9 serves only as such a value.
        dm.ext.wOutPaperIndex = c.out[0] != 0 ? 9 : 0;
        dm.ext.wOutPaperWidth = c.ow;
        dm.ext.wOutPaperLength = c.ol;
        // Takes the devmode and the model directly, so neither the page nor its controls play a
        // part.
        EXPECT_EQ(IsLayoutPaperUi(&dm, m_pSheet->pModel), c.fUi)
            << "case " << (&c - cases) << ", version " << c.dwVersion;
    }
}

TEST_F(PaperListsTest, TheZoomCaptionNamesThePaperTheOutputAndTheZoom) {
    struct Case {
        const char16_t* form;
        const char16_t* out;
        WORD wNup, wZoom;
        const char16_t* caption;
    } cases[] = {
        {u"A4", u"", 1, 100, u"A4 (100%)"},
        {u"A4", u"B5 (JIS)", 1, 86, u"A4->B5 (JIS) (86%)"},
        {u"A4->B5", u"B5 (JIS)", 1, 86, u"A4->B5 (86%)"},
        {u"A4", u"A4", 1, 100, u"A4 (100%)"},
        {u"A3", u"", 4, 100, u"A3 (自動)"},
    };
    for (const Case& c : cases) {
        lstrcpynW(Working().dm.dmFormName, c.form, 32);
        lstrcpynW(Working().ext.szOutPaperName, c.out, 32);
        Working().ext.wNup = c.wNup;
        Working().ext.wZoom = c.wZoom;
        // The caption is written into control 3838 and is read back from there.
        BuildZoomCaption(&m_ctx, m_hPage, 0);
        WCHAR sz[100] = {};
        GetDlgItemTextW(m_hPage, 3838, sz, 100);
        EXPECT_EQ(std::u16string(sz), c.caption);
    }
}

TEST_F(PaperListsTest, TheRefresherShowsWhatTheSettingsUseAndEnablesTheHeldJobButton) {
    // The two allowed flags are set first, so the visibility checked below depends on the chosen
    // values and not on a feature being unavailable.
    Working().ext.dwNupAllowed = 1;
    Working().ext.dwDuplexAllowed = 1;
    Working().ext.wNup = 4;
    Working().dm.dmDuplex = DMDUP_SIMPLEX;
    FillPaperPage(&m_ctx, m_hPage);
    EXPECT_FALSE(Shown(1134)) << "no binding side without duplex";
    EXPECT_TRUE(Shown(1120)) << "the order with four pages per sheet";
    EXPECT_FALSE(Shown(1214)) << "no zoom with four pages per sheet";
    // The combo box is selected by index, and four pages per sheet is its third entry.
    EXPECT_EQ(Chosen(1114), 2);
    EXPECT_EQ(Entries(1120).size(), 4u);

    Working().ext.wNup = 2;
    Working().dm.dmDuplex = DMDUP_VERTICAL;
    // Landscape matters for the order list: two pages on such a sheet are offered from top to
    // bottom or the reverse, where four pages had four orders.
    Working().dm.dmOrientation = DMORIENT_LANDSCAPE;
    FillPaperPage(&m_ctx, m_hPage);
    EXPECT_TRUE(Shown(1134));
    EXPECT_EQ(Entries(1120), (std::vector<std::u16string>{u"Top to Bottom", u"Bottom to Top"}));
    // The binding items are not in numerical order, so the selection has to go by item data: 523
    // stands last, at index 2.
    EXPECT_EQ(Data(1127), (std::vector<LPARAM>{522, 524, 523}));
    EXPECT_EQ(Chosen(1127), 2) << "dmDuplex 2 is item 523";

    // Mode 0 keeps the button disabled. Modes 1 and 2 need the hard disk, and mode 2 also needs
    // more than one copy: with a disk, 1 copy is refused and 3 are accepted.
    struct Case {
        DWORD dwMode;
        BOOL fHdd;
        short nCopies;
        BOOL fEnabled;
    } cases[] = {{0, TRUE, 2, FALSE}, {1, FALSE, 1, FALSE}, {1, TRUE, 1, TRUE},
                 {2, TRUE, 1, FALSE}, {2, TRUE, 3, TRUE},   {2, FALSE, 3, FALSE}};
    for (const Case& c : cases) {
        Working().ext.dwHoldMode = c.dwMode;
        WORD& flags = Working().ext.aDevSlots[SLOT_HDD].wFlags;
        // Changes the installed bit and leaves the slot's other flags as they are. The arithmetic
        // yields an int, hence the cast back to WORD.
        flags = static_cast<WORD>(c.fHdd ? flags | DEVSLOT_INSTALLED : flags & ~DEVSLOT_INSTALLED);
        Working().dm.dmCopies = c.nCopies;
        FillPaperPage(&m_ctx, m_hPage);
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(m_hPage, 3833)), c.fEnabled)
            << "mode " << c.dwMode << " hdd " << c.fHdd << " copies " << c.nCopies;
    }
}

TEST_F(PaperListsTest, SourcesOfMissingTraysGoToTheManualFeedOnAnyWindow) {
    // A window without any of the paper controls: the lists are skipped and
    // the devmode is still fixed up.
    HWND hBare = CreateWindowExW(0, u"Static", u"", WS_CHILD, 0, 0, 10, 10, m_hFrame, nullptr, nullptr, nullptr);
    ASSERT_NE(hBare, nullptr);
    // A reference, so the checks below see what FillPaperPage wrote into the working devmode.
    DRVEXTRA& ext = Working().ext;
    // The expected numbers hold only for this equipment, bypass tray present and second feeder
    // missing, so it is checked first.
    ASSERT_TRUE(IsSlotInstalled(&Working(), SLOT_MANUAL));
    ASSERT_FALSE(IsSlotInstalled(&Working(), SLOT_FEEDER2));
    ext.dwCoverSheets = 1;
    ext.dwFrontCoverSource = 3;  // Feeder2's source: its tray is missing
    ext.dwBackCoverSource = 3;
    ext.dwCoverBodySource = 2;
    ext.dwStartSheetSource = 1;
    Working().dm.dmDefaultSource = 3;
    // The missing tray's source 3 is replaced differently in each field: the front cover goes to
    // 4, the back cover is switched off with 300, and the body sources fall back to 1.
    FillPaperPage(&m_ctx, hBare);
    EXPECT_EQ(ext.dwFrontCoverSource, 4u) << "the bypass tray takes it";
    EXPECT_EQ(ext.dwBackCoverSource, 300u) << "no back cover";
    EXPECT_EQ(ext.dwCoverBodySource, 1u);
    EXPECT_EQ(ext.dwStartSheetSource, 1u) << "tray 1 is there";
    EXPECT_EQ(Working().dm.dmDefaultSource, 1) << "with cover sheets the body comes from tray 1";

    // Without the bypass tray the manual feed is the multi-purpose tray.
    ext.dwCoverSheets = 0;
    // With the bypass tray gone, source 4 is now the missing one, and the front cover moves on to
    // 14.
    ext.aDevSlots[SLOT_MANUAL].wFlags &= ~DEVSLOT_INSTALLED;
    ext.dwFrontCoverSource = 4;
    Working().dm.dmDefaultSource = 4;
    FillPaperPage(&m_ctx, hBare);
    EXPECT_EQ(ext.dwFrontCoverSource, 14u);
    EXPECT_EQ(Working().dm.dmDefaultSource, 7) << "automatic when neither cover sheets nor paper detail";
}

TEST_F(PaperListsTest, AJobUserNameTheHeaderCannotCarryIsNotSent) {
    struct Case {
        const char16_t* name;
        // Quote and tilde are refused although both are plain ASCII, and half-width katakana is
        // kept although it is not: in code page 932 those letters are single bytes, unlike the
        // two-byte 鈴木.
        BOOL fKept;
    } cases[] = {{u"alice", TRUE}, {u"al\"ice", FALSE}, {u"al~ice", FALSE}, {u"鈴木", FALSE}, {u"ｽｽﾞｷ", TRUE}};
    for (const Case& c : cases) {
        // Set again for each case, because a refused name clears the bit.
        Working().ext.dwFeatures |= DXF_JOBUSERNAME;
        // The limit counts the terminating zero, so at most 16 characters of the name are copied.
        lstrcpynW(Working().ext.szJobUserName, c.name, 17);
        const int before = QuillUserMessageBoxCount();
        // An answer is queued only where a message box is expected. The final check for pending
        // actions then shows that none of them was left unused.
        if (!c.fKept) QuillUserAnswerMessageBox(IDOK);
        CheckAsciiOnlyField(m_hPage, &m_ctx);
        EXPECT_EQ((Working().ext.dwFeatures & DXF_JOBUSERNAME) != 0, c.fKept != FALSE);
        EXPECT_EQ(QuillUserMessageBoxCount() - before, c.fKept ? 0 : 1);
    }
    EXPECT_EQ(QuillUserPendingActions(), 0);
}

TEST_F(PaperListsTest, TheInformationLineShowsItsTextAndTheIconOfItsKind) {
    // The first number selects the text and the second the kind whose icon is shown.
    ShowInfoBar(&m_ctx, m_hPage, 813, 3);
    WCHAR sz[256] = {};
    GetDlgItemTextW(m_hPage, 1000, sz, 256);
    EXPECT_EQ(std::u16string(sz), u"Type a number of copies from 1 to 999.");
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(m_hPage, 1006)));
    // Text 0 empties the line, and the icon is hidden and disabled although the kind is still 3.
    ShowInfoBar(&m_ctx, m_hPage, 0, 3);
    GetDlgItemTextW(m_hPage, 1000, sz, 256);
    EXPECT_EQ(std::u16string(sz), u"");
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(m_hPage, 1006)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(m_hPage, 1006)));
}

}  // namespace
