// The paper page of the document sheet and its dialogs, worked through the
// scripted user on a sheet opened as an application opens it: the cover
// sheets, paper types, paper detail, offset stacking and binding positions
// reach the devmode on OK, and each dialog's Cancel leaves the settings as
// they were. Also the name and source tables the page and dialogs share.
#include <commctrl.h>
#include <prsht.h>
#include <quillctl/user.h>
#include <winddiui.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "finishing_dialogs.h"
#include "form_overlay.h"
#include "paper_page.h"
#include "paper_type_dialogs.h"
#include "property_pages.h"
#include "sheet_state.h"
#include "ui_printer_fixture.h"

namespace {

// The English module's texts the tests pick by.
const char16_t kUseCovers[] = u"Use cover sheets";
// This must match the list entry exactly. Picking it in the cover sheet dialog stores
// SOURCE_MANUAL, as the cover sheet test checks.
const char16_t kManualFeed[] = u"Bypass Tray";

// Each test shapes m_in, opens the sheet through OnPaperPage, works its dialogs with InDialog, and
// then checks m_out when the sheet ended with OK, or m_working and captured locals when it was
// cancelled.
class PaperPageTest : public UiPrinterTest {
protected:
    // The locale is set because the tests pick list entries and compare messages by their English
    // text.
    void SetUp() override {
        UiPrinterTest::SetUp();
        SetUiLocale(u"409");
        ASSERT_TRUE(InstallUiModel("K4A40", true));
        // With no input devmode and DM_OUT_BUFFER alone, the call shows no sheet and fills m_in
        // with the printer's defaults, so a test only has to change the fields it is about.
        ASSERT_EQ(DocumentPropertiesW(nullptr, m_hPrinter, m_printerName.data(), &m_in.dm, nullptr, DM_OUT_BUFFER),
                  IDOK);
    }

    // Opens the sheet on the given devmode, goes to the paper page and runs
    // the person's actions there, then presses OK (or Cancel). The devmode
    // handed back is in m_out; the working copy as the actions left it is
    // in m_working.
    LONG OnPaperPage(std::function<void(HWND hSheet, HWND hPage)> act, int button = IDOK) {
        // Clearing the output keeps a result of an earlier pass from satisfying a later check in
        // tests that open the sheet several times.
        memset(&m_out, 0, sizeof m_out);
        // The script must be registered before DocumentPropertiesW, which returns only after the
        // sheet has closed. It captures act and button by value and writes m_working through this.
        QuillUserWhenModal([this, act, button](HWND hSheet) {
            // Ctrl+Tab moves a property sheet to its next page. The sheet opens on the first page,
            // so one press reaches the second, and the page handle has to be fetched after it.
            QuillUserKey(VK_TAB, QUILL_CTRL);
            HWND hPage = PropSheet_GetCurrentPageHwnd(hSheet);
            act(hSheet, hPage);
            // The copy is taken before the button is clicked, because the click ends the sheet and
            // the page's context is reached through its live window. It therefore shows the
            // settings even when the sheet is cancelled.
            m_working = PageContextOf(hPage)->pSheet->dmWorking;
            QuillUserClick(QuillUserFind(hSheet, u"Button", button, nullptr));
        });
        // Input and output are separate buffers, so m_in keeps what the test put there and can
        // serve again for the next pass of a loop.
        const LONG r = DocumentPropertiesW(nullptr, m_hPrinter, m_printerName.data(), &m_out.dm, &m_in.dm,
                                           DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
        // This is an EXPECT, so a stuck loop fails the test but the caller still gets the sheet's
        // return value.
        EXPECT_EQ(QuillUserStuckLoops(), 0);
        return r;
    }

    // Clicks a page button whose dialog the person works through, ending it
    // with the button given (IDOK or IDCANCEL, or the dialog's own ids).
    static void InDialog(HWND hPage, int buttonId, std::function<void(HWND hDlg)> act, int endId) {
        // The dialog's script is registered before the click because the click runs the dialog
        // modally and returns once it has ended. Code after InDialog in a test thus sees the page
        // with the dialog closed and its result applied.
        QuillUserWhenModal([act, endId](HWND hDlg) {
            act(hDlg);
            // The ending button is looked up by id in the dialog itself. Paper detail has its own
            // ids for OK and Cancel, so those tests pass IDC_DETAIL_OK or IDC_DETAIL_CANCEL.
            QuillUserClick(GetDlgItem(hDlg, endId));
        });
        QuillUserClick(GetDlgItem(hPage, buttonId));
    }

    // The reference points into the open sheet's own state, so use it only while the sheet is up.
    // Writing through it changes a setting without going through any control.
    static DRVDEVMODE& Working(HWND hPage) { return PageContextOf(hPage)->pSheet->dmWorking; }

    // A change made here lasts for the whole test, so a loop that varies a field has to set it
    // again in each case.
    DRVDEVMODE m_in = {};
    DRVDEVMODE m_out = {};
    DRVDEVMODE m_working = {};
};

TEST_F(PaperPageTest, TheSecondPageIsThePaperPage) {
    std::u16string staple;
    BOOL hasSource = FALSE;
    ASSERT_EQ(OnPaperPage([&](HWND, HWND hPage) {
                  // The results go into locals and are checked after the sheet has closed. The
                  // source combo identifies the page, and the staple text shows that its lists
                  // were filled from the default settings.
                  hasSource = GetDlgItem(hPage, IDC_PAPER_SOURCE) != nullptr;
                  WCHAR sz[64] = {};
                  GetDlgItemTextW(hPage, IDC_STAPLE_MODE, sz, 64);
                  staple = sz;
              }),
              IDOK);
    EXPECT_TRUE(hasSource);
    EXPECT_EQ(staple, u"No staple");
}

TEST_F(PaperPageTest, CoverSheetsChosenReachTheDevmode) {
    ASSERT_EQ(OnPaperPage([](HWND, HWND hPage) {
                  InDialog(
                      hPage, IDC_COVER_BUTTON,
                      [](HWND hDlg) {
                          // The order matters here: the front source is disabled until the master
                          // switch is checked, so the pick below is made only after that.
                          EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hDlg, IDC_COVER_FRONT_SOURCE)))
                              << "the master switch is off";
                          QuillUserCheck(GetDlgItem(hDlg, IDC_COVER_CHOSEN), BST_CHECKED);
                          EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hDlg, IDC_COVER_FRONT_SOURCE)));
                          EXPECT_TRUE(QuillUserPick(GetDlgItem(hDlg, IDC_COVER_FRONT_SOURCE), kManualFeed));
                          // The end sheet has a check box of its own. Checking it must set
                          // dwEndSheetOn without a source being picked for it.
                          QuillUserCheck(GetDlgItem(hDlg, IDC_COVER_END_ON), BST_CHECKED);
                      },
                      IDOK);
              }),
              IDOK);
    EXPECT_EQ(m_out.ext.dwCoverSheets, 1u);
    EXPECT_EQ(m_out.ext.dwCoverSheetsChosen, 1u);
    EXPECT_EQ(m_out.ext.dwFrontCoverSource, static_cast<DWORD>(SOURCE_MANUAL));
    EXPECT_EQ(m_out.ext.dwEndSheetOn, 1u);
    // Two output fields are compared with each other instead of with a fixed source, so the check
    // holds whichever body source the dialog starts with.
    EXPECT_EQ(static_cast<DWORD>(m_out.dm.dmDefaultSource), m_out.ext.dwCoverBodySource)
        << "the body's source becomes the job's source";
    EXPECT_EQ(m_out.ext.dwPaperDetail, 0u);
}

// The source lists offer what the printer has: with only the first tray and
// the manual feed installed, those two and "none"; a second feeder adds the
// second tray.
TEST_F(PaperPageTest, TheCoverSourceListFollowsTheInstalledFeeders) {
    // The two DEV_Feeder2 values differ only in the 0x00080000 bit, and the value with that bit
    // set is the one that brings SOURCE_TRAY3 into the list.
    struct Case {
        DWORD feeder2;
        std::vector<LRESULT> front;
    } cases[] = {
        {0x00010006, {SOURCE_TRAY1, SOURCE_MANUAL, SOURCE_NONE}},
        {0x00090006, {SOURCE_TRAY1, SOURCE_TRAY3, SOURCE_MANUAL, SOURCE_NONE}},
    };
    for (const Case& c : cases) {
        // The option is stored before the sheet is opened, and each pass opens a new sheet, so
        // every case sees its own installed feeders.
        ASSERT_TRUE(PutDword(u"DEV_Feeder2", c.feeder2));
        std::vector<LRESULT> seen;
        OnPaperPage(
            [&seen](HWND, HWND hPage) {
                InDialog(
                    hPage, IDC_COVER_BUTTON,
                    [&seen](HWND hDlg) {
                        HWND hCombo = GetDlgItem(hDlg, IDC_COVER_FRONT_SOURCE);
                        for (LRESULT i = 0; i < SendMessageW(hCombo, CB_GETCOUNT, 0, 0); ++i) {
                            // Item data identifies a source without depending on the language of
                            // the texts. Comparing whole vectors also checks the order of the
                            // entries and that there are no extra ones.
                            seen.push_back(SendMessageW(hCombo, CB_GETITEMDATA, i, 0));
                        }
                    },
                    IDCANCEL);
            },
            IDCANCEL);
        EXPECT_EQ(seen, c.front) << "DEV_Feeder2 " << std::hex << c.feeder2;
    }
}

TEST_F(PaperPageTest, CoverSheetDefaultsAndTheBlankSheetSwitch) {
    // A source is set on purpose here, so that after the defaults button it can be told whether
    // the field was left alone or reset.
    m_in.ext.dwCoverExtraSource = SOURCE_MANUAL;
    DWORD extra = 0, chosen = 1;
    // These start out as the opposite of what is expected, so the test fails if the dialog's
    // script never runs.
    BOOL startEnabled = TRUE, startAfterCheck = FALSE;
    OnPaperPage(
        [&](HWND, HWND hPage) {
            InDialog(
                hPage, IDC_COVER_BUTTON,
                [&, hPage](HWND hDlg) {
                    QuillUserCheck(GetDlgItem(hDlg, IDC_COVER_CHOSEN), BST_CHECKED);
                    startEnabled = IsWindowEnabled(GetDlgItem(hDlg, IDC_COVER_START_SOURCE));
                    QuillUserCheck(GetDlgItem(hDlg, IDC_COVER_START_ON), BST_CHECKED);
                    startAfterCheck = IsWindowEnabled(GetDlgItem(hDlg, IDC_COVER_START_SOURCE));
                    // The defaults button is pressed after the master switch was checked, so a
                    // chosen value of 0 afterwards shows that the button really reset it.
                    QuillUserClick(GetDlgItem(hDlg, IDC_DIALOG_DEFAULTS));
                    // An open dialog edits dmScratch, not dmWorking. The values have to be read
                    // here, before Cancel ends the dialog, because the working copy never receives
                    // them.
                    const DRVEXTRA& scratch = PageContextOf(hPage)->pSheet->dmScratch.ext;
                    extra = scratch.dwCoverExtraSource;
                    chosen = scratch.dwCoverSheetsChosen;
                },
                IDCANCEL);
        },
        IDCANCEL);
    EXPECT_FALSE(startEnabled) << "the blank start sheet's source waits for its check box";
    EXPECT_TRUE(startAfterCheck);
    EXPECT_EQ(extra, static_cast<DWORD>(SOURCE_MANUAL)) << "the defaults leave the further source";
    EXPECT_EQ(chosen, 0u);
}

// With the automatic paper type 6 the body cannot come from the manual feed;
// with no second feeder that leaves one fixed entry.
TEST_F(PaperPageTest, TheBodySourceOfPaperType6WithoutASecondFeeder) {
    // The paper type is written to the setting and to its aShadow counterpart, so the two agree
    // when the sheet opens.
    m_in.ext.wAutoMediaType = m_in.ext.aShadow.wAutoMediaType = 6;
    std::vector<LRESULT> body;
    BOOL enabled = TRUE;
    OnPaperPage(
        [&](HWND, HWND hPage) {
            InDialog(
                hPage, IDC_COVER_BUTTON,
                [&](HWND hDlg) {
                    HWND hCombo = GetDlgItem(hDlg, IDC_COVER_BODY_SOURCE);
                    for (LRESULT i = 0; i < SendMessageW(hCombo, CB_GETCOUNT, 0, 0); ++i) {
                        body.push_back(SendMessageW(hCombo, CB_GETITEMDATA, i, 0));
                    }
                    // In the cover sheet test this same check enables the front source. The body
                    // source must stay disabled, which is why its state is read only after the
                    // switch is on.
                    QuillUserCheck(GetDlgItem(hDlg, IDC_COVER_CHOSEN), BST_CHECKED);
                    enabled = IsWindowEnabled(hCombo);
                },
                IDCANCEL);
        },
        IDCANCEL);
    // The list holds the first tray and an entry whose item data is 0. SOURCE_MANUAL must be
    // absent.
    EXPECT_EQ(body, (std::vector<LRESULT>{SOURCE_TRAY1, 0}));
    EXPECT_FALSE(enabled) << "the master switch does not enable a fixed body source";
}

TEST_F(PaperPageTest, ATraySourcesPaperTypeDialogSaysTray) {
    // The source decides the dialog's title. With a tray chosen it names the tray, while the
    // default settings give the automatic source's title in a later test.
    m_in.dm.dmDefaultSource = SOURCE_TRAY1;
    m_in.ext.aShadow.wDefaultSource = SOURCE_TRAY1;
    std::u16string title;
    std::vector<LRESULT> types;
    OnPaperPage(
        [&](HWND, HWND hPage) {
            InDialog(
                hPage, IDC_SOURCE_MEDIA_BUTTON,
                [&](HWND hDlg) {
                    WCHAR sz[80] = {};
                    GetWindowTextW(hDlg, sz, 80);
                    title = sz;
                    HWND hCombo = GetDlgItem(hDlg, IDC_TRAY_MEDIA_COMBO);
                    for (LRESULT i = 0; i < SendMessageW(hCombo, CB_GETCOUNT, 0, 0); ++i) {
                        types.push_back(SendMessageW(hCombo, CB_GETITEMDATA, i, 0));
                    }
                },
                IDCANCEL);
        },
        IDCANCEL);
    EXPECT_EQ(title, u"Paper Type of the Tray");
    // The expected list is exact and ordered: 0 is the 'not specified' entry and comes first, and
    // types 2 and 7 to 9 are not offered.
    EXPECT_EQ(types, (std::vector<LRESULT>{0, 1, 3, 4, 5, 6, 10, 11, 12})) << "a tray offers 'not specified'";
}

TEST_F(PaperPageTest, OverlayPrintingDisablesCoverSheetsAndPaperDetail) {
    // The flag is added with an OR so that the other overlay flags of the default devmode stay as
    // they are.
    m_in.ext.wOverlayFlags |= OVERLAY_ON;
    BOOL cover = TRUE, detail = TRUE;
    OnPaperPage(
        [&](HWND, HWND hPage) {
            // Both buttons are read as soon as the page is shown, so the overlay must already have
            // disabled them without anything being changed on the page.
            cover = IsWindowEnabled(GetDlgItem(hPage, IDC_COVER_BUTTON));
            detail = IsWindowEnabled(GetDlgItem(hPage, IDC_DETAIL_BUTTON));
        },
        IDCANCEL);
    EXPECT_FALSE(cover);
    EXPECT_FALSE(detail);
}

TEST_F(PaperPageTest, TheSourcesPaperTypeReachesTheDevmode) {
    ASSERT_EQ(
        OnPaperPage([](HWND, HWND hPage) {
            InDialog(
                hPage, IDC_SOURCE_MEDIA_BUTTON,
                [](HWND hDlg) {
                    WCHAR sz[80] = {};
                    GetWindowTextW(hDlg, sz, 80);
                    EXPECT_EQ(std::u16string(sz), u"Paper Type of the Automatic Source");
                    EXPECT_TRUE(QuillUserPick(GetDlgItem(hDlg, IDC_TRAY_MEDIA_COMBO), u"Thick"));
                },
                IDOK);
            // The second dialog opens on a working copy the first has already changed. Both paper
            // types are checked at the end, so neither dialog may undo the other's result.
            InDialog(
                hPage, IDC_MANUAL_MEDIA_BUTTON,
                [](HWND hDlg) { EXPECT_TRUE(QuillUserPick(GetDlgItem(hDlg, IDC_MANUAL_MEDIA_COMBO), u"Labels")); },
                IDOK);
        }),
        IDOK);
    EXPECT_EQ(m_out.ext.wAutoMediaType, 5) << "the automatic source's paper type";
    EXPECT_EQ(m_out.ext.wManualMediaType, 13);
}

// A dialog gives back only what it edits: the page's own checks may settle
// other settings of the working copy while it is open.
TEST_F(PaperPageTest, ADialogsOkLeavesTheWorkingCopysOtherSettings) {
    OnPaperPage(
        [](HWND, HWND hPage) {
            InDialog(
                hPage, IDC_SOURCE_MEDIA_BUTTON,
                [hPage](HWND hDlg) {
                    // The working copy changes behind the open dialog. If OK copied the dialog's
                    // whole scratch devmode back, dmCopies would return to its value from before;
                    // only the paper type may be carried over.
                    Working(hPage).dm.dmCopies = 7;  // as a check the page posted would
                    QuillUserPick(GetDlgItem(hDlg, IDC_TRAY_MEDIA_COMBO), u"Recycled");
                },
                IDOK);
        },
        IDCANCEL);
    EXPECT_EQ(m_working.dm.dmCopies, 7);
    EXPECT_EQ(m_working.ext.wAutoMediaType, 3);
}

TEST_F(PaperPageTest, PaperDetailPrintsOneSidedAndSaysSo) {
    // Duplex is on at the start, so the simplex value at the end can only come from choosing paper
    // detail.
    m_in.dm.dmDuplex = DMDUP_VERTICAL;
    m_in.ext.aShadow.wDuplex = DMDUP_VERTICAL;
    ASSERT_EQ(OnPaperPage([](HWND, HWND hPage) {
                  InDialog(
                      hPage, IDC_DETAIL_BUTTON,
                      [](HWND hDlg) {
                          QuillUserCheck(GetDlgItem(hDlg, IDC_DETAIL_CHOSEN), BST_CHECKED);
                          EXPECT_TRUE(QuillUserPick(GetDlgItem(hDlg, IDC_DETAIL_PRINT), u"Print on them"));
                          EXPECT_TRUE(QuillUserPick(GetDlgItem(hDlg, IDC_DETAIL_MEDIA), u"Extra thick"));
                          // The answer is queued before the dialog is closed, because the note
                          // appears as a result of that closing and would otherwise wait for a
                          // person.
                          QuillUserAnswerMessageBox(IDOK);  // the page's note after the dialog
                      },
                      IDC_DETAIL_OK);
              }),
              IDOK);
    EXPECT_EQ(m_out.ext.dwPaperDetail, 1u);
    EXPECT_EQ(m_out.ext.dwPaperDetailChosen, 1u);
    EXPECT_EQ(m_out.ext.dwDetailSheetPrint, 1u);
    EXPECT_EQ(m_out.ext.wManualMediaType, 8);
    EXPECT_EQ(m_out.dm.dmDuplex, DMDUP_SIMPLEX);
    // This stops the test when no box was shown; otherwise the index below, the count minus one,
    // would be -1.
    ASSERT_GE(QuillUserMessageBoxCount(), 1);
    WCHAR text[256] = {}, caption[64] = {};
    UINT type = 0;
    QuillUserMessageBoxInfo(QuillUserMessageBoxCount() - 1, text, 256, caption, 64, &type);
    EXPECT_EQ(std::u16string(text), u"Paper detail prints on one side; two-sided printing is now off.");
    EXPECT_EQ(std::u16string(caption), u"ZEV Quillstream K4A40");
}

TEST_F(PaperPageTest, ReopeningPaperDetailSelectsTheManualPaperType) {
    m_in.ext.wManualMediaType = m_in.ext.aShadow.wManualMediaType = 8;
    LRESULT selected = -1;
    OnPaperPage(
        [&selected](HWND, HWND hPage) {
            InDialog(
                hPage, IDC_DETAIL_BUTTON,
                [&selected](HWND hDlg) {
                    HWND hCombo = GetDlgItem(hDlg, IDC_DETAIL_MEDIA);
                    // With nothing selected, CB_GETCURSEL gives CB_ERR, and asking for the item
                    // data of that index gives CB_ERR again, so a missing selection fails the
                    // check for 8.
                    selected = SendMessageW(hCombo, CB_GETITEMDATA, SendMessageW(hCombo, CB_GETCURSEL, 0, 0), 0);
                },
                IDC_DETAIL_CANCEL);
        },
        IDCANCEL);
    EXPECT_EQ(selected, 8);
}

// The offset count is checked on OK only for what it applies to: one page
// per sheet for the page count.
TEST_F(PaperPageTest, AnOffsetPageCountOutsideItsRangeBecomesTwoWithOnePagePerSheet) {
    // Both cases type a page count of 1. With one page per sheet it is refused with one message
    // and stored as 2; with two pages per sheet it is kept as 1 and no message appears.
    struct Case {
        WORD nup;
        DWORD stored;
        int messages;
    } cases[] = {{1, 2, 1}, {2, 1, 0}};
    for (const Case& c : cases) {
        m_in.ext.wNup = m_in.ext.aShadow.wNup = c.nup;
        // The message box count runs on across passes, so each case looks only at the difference.
        const int before = QuillUserMessageBoxCount();
        OnPaperPage(
            [&c](HWND, HWND hPage) {
                InDialog(
                    hPage, IDC_OFFSET_BUTTON,
                    [&c](HWND hDlg) {
                        // Picking this mode, stored as 3, is what makes the page count field
                        // visible, so it has to come before the typing.
                        EXPECT_TRUE(QuillUserPick(GetDlgItem(hDlg, IDC_OFFSET_MODE), u"Shift every N pages"));
                        HWND hEdit = GetDlgItem(hDlg, IDC_OFFSET_PAGE_COUNT);
                        EXPECT_TRUE(IsWindowVisible(hEdit));
                        // The click puts the focus in the field. One backspace then removes a
                        // single character, which relies on the field starting with a one-digit
                        // count.
                        QuillUserClick(hEdit);
                        QuillUserKey(VK_BACK, 0);
                        QuillUserType(u"1");
                        // An answer is queued only for the case that expects a box; the other must
                        // close on OK without one.
                        if (c.messages != 0) QuillUserAnswerMessageBox(IDOK);
                    },
                    IDOK);
            },
            IDCANCEL);
        EXPECT_EQ(m_working.ext.wOffsetStackMode, 3) << "pages per sheet " << c.nup;
        EXPECT_EQ(m_working.ext.dwOffsetPageCount, c.stored) << "pages per sheet " << c.nup;
        EXPECT_EQ(QuillUserMessageBoxCount() - before, c.messages) << "pages per sheet " << c.nup;
    }
}

TEST_F(PaperPageTest, StapleAndPunchModesChooseTheBindingDialog) {
    // A corner staple without punching needs only the corner choice, and with punch holes it needs
    // the edge as well. Two edge staples need only the edge.
    struct Case {
        const char16_t* staple;
        const char16_t* punch;
        bool cornerRadios, edgeRadios;
    } cases[] = {
        {u"Corner staple", u"No punching", true, false},
        {u"Corner staple", u"Punch holes", true, true},
        {u"Two edge staples", u"No punching", false, true},
    };
    for (const Case& c : cases) {
        bool corner = false, edge = false;
        OnPaperPage(
            [&](HWND, HWND hPage) {
                // Both modes are picked before the button is pressed, because they decide which
                // dialog opens.
                EXPECT_TRUE(QuillUserPick(GetDlgItem(hPage, IDC_STAPLE_MODE), c.staple));
                EXPECT_TRUE(QuillUserPick(GetDlgItem(hPage, IDC_PUNCH_MODE), c.punch));
                InDialog(
                    hPage, IDC_BINDING_BUTTON,
                    [&](HWND hDlg) {
                        // GetDlgItem returns null for a control the dialog does not have, so the
                        // presence of one radio button from each group tells which dialog was
                        // opened.
                        corner = GetDlgItem(hDlg, IDC_STAPLE_POS_FIRST) != nullptr;
                        edge = GetDlgItem(hDlg, IDC_EDGE_FIRST) != nullptr;
                    },
                    IDCANCEL);
            },
            IDCANCEL);
        EXPECT_EQ(corner, c.cornerRadios) << std::string(c.staple, c.staple + 5).size();
        EXPECT_EQ(edge, c.edgeRadios);
    }
}

TEST_F(PaperPageTest, TheBindingDialogGivesBackOnlyThePositions) {
    // A corner staple together with punching opens the dialog that has both corner and edge
    // choices, and this test clicks one of each.
    m_in.ext.wStapleMode = 1;
    m_in.ext.wPunchMode = 1;
    ASSERT_EQ(OnPaperPage([](HWND, HWND hPage) {
                  InDialog(
                      hPage, IDC_BINDING_BUTTON,
                      [hPage](HWND hDlg) {
                          QuillUserClick(GetDlgItem(hDlg, 985));  // top right: position 7
                          QuillUserClick(GetDlgItem(hDlg, 991));  // right edge: edge 4
                          Working(hPage).ext.wStapleMode = 1;     // the dialog's own copy is not given back
                          // This plants a foreign change in the dialog's scratch copy. The output
                          // must still show offset mode 0, which proves that OK does not copy the
                          // scratch devmode as a whole.
                          PageContextOf(hPage)->pSheet->dmScratch.ext.wOffsetStackMode = 4;
                      },
                      IDOK);
              }),
              IDOK);
    EXPECT_EQ(m_out.ext.wStaplePosition, 7);
    EXPECT_EQ(m_out.ext.wFinishingEdge, 4);
    EXPECT_EQ(m_out.ext.wOffsetStackMode, 0) << "only the two position words come back";
    EXPECT_EQ(m_out.ext.wStapleMode, 1);
    EXPECT_EQ(m_out.ext.wPunchMode, 1);
}

// Picks the entry of a combo whose item data is the value, as a person picks it by its text.
bool PickByData(HWND hCombo, LRESULT value) {
    // The first entry with matching item data is used. If a printer option hides the value from
    // the list, the loop runs out and the result is false.
    const LRESULT n = SendMessageW(hCombo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        if (SendMessageW(hCombo, CB_GETITEMDATA, i, 0) != value) continue;
        WCHAR sz[128] = {};
        // CB_GETLBTEXT takes no buffer length, so an entry's text has to fit in 127 characters and
        // the terminator.
        SendMessageW(hCombo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(sz));
        return QuillUserPick(hCombo, sz);
    }
    return false;
}

TEST_F(PaperPageTest, ANewSourceSwitchesOffCoverSheetsAndPaperDetail) {
    // Cover sheets and paper detail are set in the input, so the zeros checked at the end come
    // from the new source and not from the defaults.
    m_in.ext.dwCoverSheets = m_in.ext.aShadow.dwCoverSheets = 1;
    m_in.ext.dwCoverSheetsChosen = 1;
    m_in.ext.dwPaperDetailChosen = 1;
    ASSERT_EQ(OnPaperPage([](HWND, HWND hPage) {
                  EXPECT_TRUE(PickByData(GetDlgItem(hPage, IDC_PAPER_SOURCE), SOURCE_MANUAL));
                  // The list must have closed again and no scripted action may be left over, so
                  // the change of source is complete before OK is pressed.
                  EXPECT_EQ(SendMessageW(GetDlgItem(hPage, IDC_PAPER_SOURCE), CB_GETDROPPEDSTATE, 0, 0), 0);
                  EXPECT_EQ(QuillUserPendingActions(), 0);
              }),
              IDOK);
    EXPECT_EQ(m_out.dm.dmDefaultSource, SOURCE_MANUAL);
    EXPECT_EQ(m_out.ext.dwCoverSheets, 0u);
    EXPECT_EQ(m_out.ext.dwCoverSheetsChosen, 0u);
    EXPECT_EQ(m_out.ext.dwPaperDetail, 0u);
    EXPECT_EQ(m_out.ext.dwPaperDetailChosen, 0u);
}

// The face-up tray takes one-sided sheets only: choosing it turns duplex off
// and says so under the printer's name.
TEST_F(PaperPageTest, TheFaceUpTrayTurnsDuplexOffAndSaysSo) {
    // The option is stored before the sheet opens; the pick by item data 1 below fails if the
    // output list does not offer that tray.
    ASSERT_TRUE(PutDword(u"DEV_FUT", 0x00090100));
    m_in.dm.dmDuplex = DMDUP_VERTICAL;
    m_in.ext.aShadow.wDuplex = DMDUP_VERTICAL;
    const int before = QuillUserMessageBoxCount();
    ASSERT_EQ(OnPaperPage([](HWND, HWND hPage) {
                  // The answer is queued before the pick, since choosing the tray is what brings
                  // up the message.
                  QuillUserAnswerMessageBox(IDOK);
                  EXPECT_TRUE(PickByData(GetDlgItem(hPage, IDC_OUTPUT_CHOICE), 1));
              }),
              IDOK);
    EXPECT_EQ(m_out.ext.wOutputChoice, 1);
    EXPECT_EQ(m_out.dm.dmDuplex, DMDUP_SIMPLEX);
    // Exactly one new box is required. Box indices start at 0, so the old count is also the index
    // of the new box.
    ASSERT_EQ(QuillUserMessageBoxCount(), before + 1);
    WCHAR text[256] = {}, caption[64] = {};
    UINT type = 0;
    QuillUserMessageBoxInfo(before, text, 256, caption, 64, &type);
    EXPECT_EQ(std::u16string(text), u"This output cannot take two-sided printing; two-sided printing is now off.");
    EXPECT_EQ(std::u16string(caption), u"ZEV Quillstream K4A40");
}

// A form overlay that names the second feeder, on a printer without it: the
// page says so each time it is shown.
TEST_F(PaperPageTest, ASourceThatIsNotInstalledIsWarnedAbout) {
    // The overlay is written before the sheet opens, and the devmode then names it by folder and
    // name so that the sheet can find its tray setting.
    WriteA4Overlay("FORM2", OVERLAYTRAY_2);
    m_in.ext.wOverlayFlags |= OVERLAY_ON;
    std::strcpy(m_in.ext.szOverlayFolder, "C:\\forms");
    std::strcpy(m_in.ext.szOverlayName, "FORM2");

    // A warning the basic page shows as the sheet opens is answered first; the
    // sheet's own work waits for the sheet.
    const int before = QuillUserMessageBoxCount();
    std::function<void(HWND)> onSheet = [](HWND hSheet) {
        // The answer has to be queued ahead of Ctrl+Tab, because activating the paper page raises
        // the warning at once.
        QuillUserAnswerMessageBox(IDOK);   // the paper page's own warning
        QuillUserKey(VK_TAB, QUILL_CTRL);  // to the paper page, whose activation runs the checks
        QuillUserClick(QuillUserFind(hSheet, u"Button", IDCANCEL, nullptr));
    };
    // The function is declared first and assigned afterwards because its body registers itself
    // again by name. It captures the locals by reference, which works because they outlive the
    // DocumentPropertiesW call below.
    std::function<void(HWND)> answer;
    answer = [&](HWND h) {
        // The sheet has an OK button too, so that alone does not mark a message box. A window
        // counts as one only if a box has been shown since the start and it has no tab control;
        // anything else is taken for the sheet.
        if (QuillUserMessageBoxCount() > before && GetDlgItem(h, IDOK) != nullptr &&
            QuillUserFind(h, WC_TABCONTROLW, -1, nullptr) == nullptr) {
            // The handler registers itself again before clicking OK, since closing this box lets
            // the next modal window, another box or the sheet, come up.
            QuillUserWhenModal(answer);
            QuillUserClick(GetDlgItem(h, IDOK));
        } else {
            onSheet(h);
        }
    };
    QuillUserWhenModal(answer);
    // OnPaperPage is not used here because it takes the first modal window for the sheet, and in
    // this test a message box may come first.
    DocumentPropertiesW(nullptr, m_hPrinter, m_printerName.data(), &m_out.dm, &m_in.dm,
                        DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
    std::vector<std::u16string> texts;
    for (int i = before; i < QuillUserMessageBoxCount(); ++i) {
        WCHAR text[256] = {}, caption[64] = {};
        UINT type = 0;
        QuillUserMessageBoxInfo(i, text, 256, caption, 64, &type);
        texts.push_back(text);
    }
    const std::u16string k822 =
        u"The chosen paper source is not installed. Check the paper source of the form overlay.";
    // The count is a minimum, so further repeats and other messages in between do not fail the
    // test.
    EXPECT_GE(std::count(texts.begin(), texts.end(), k822), 2) << "once on the basic page, once on the paper page";
}
// Cancel in each dialog leaves the working copy as it was, whatever the
// person changed there first.
TEST_F(PaperPageTest, CancelInEachDialogLeavesTheWorkingCopy) {
    // Each case names a page button, a change to make in its dialog and the id that cancels it.
    // The name appears in the failure message to tell the cases apart.
    struct Case {
        const char* name;
        int button;
        std::function<void(HWND)> act;
        int cancel;
    };
    const std::vector<Case> cases = {
        {"source paper type", IDC_SOURCE_MEDIA_BUTTON,
         [](HWND d) { QuillUserPick(GetDlgItem(d, IDC_TRAY_MEDIA_COMBO), u"Thick"); }, IDCANCEL},
        {"manual paper type", IDC_MANUAL_MEDIA_BUTTON,
         [](HWND d) { QuillUserPick(GetDlgItem(d, IDC_MANUAL_MEDIA_COMBO), u"Labels"); }, IDCANCEL},
        {"cover sheets", IDC_COVER_BUTTON,
         [](HWND d) {
             QuillUserCheck(GetDlgItem(d, IDC_COVER_CHOSEN), BST_CHECKED);
             QuillUserPick(GetDlgItem(d, IDC_COVER_FRONT_SOURCE), kManualFeed);
         },
         IDCANCEL},
        {"paper detail", IDC_DETAIL_BUTTON,
         [](HWND d) {
             QuillUserCheck(GetDlgItem(d, IDC_DETAIL_CHOSEN), BST_CHECKED);
             QuillUserPick(GetDlgItem(d, IDC_DETAIL_MEDIA), u"Thick");
         },
         IDC_DETAIL_CANCEL},
        {"offset stacking", IDC_OFFSET_BUTTON,
         [](HWND d) { QuillUserPick(GetDlgItem(d, IDC_OFFSET_MODE), u"Shift each job"); }, IDCANCEL},
        {"binding positions", IDC_BINDING_BUTTON, [](HWND d) { QuillUserClick(GetDlgItem(d, 990)); }, IDCANCEL},
    };
    for (const Case& c : cases) {
        DRVDEVMODE before = {};
        OnPaperPage(
            [&](HWND, HWND hPage) {
                // The snapshot is taken once the paper page is showing, so changes the sheet makes
                // while opening do not count as the dialog's.
                before = Working(hPage);
                InDialog(hPage, c.button, c.act, c.cancel);
            },
            IDCANCEL);
        // The whole devmode is compared byte by byte, so a change to a setting the dialog does not
        // even show would be noticed.
        EXPECT_EQ(memcmp(&before, &m_working, sizeof before), 0) << c.name;
    }
}

// These functions need neither a printer nor a sheet, so the tests run without the fixture.
TEST(PaperNames, PaperTypesSourcesAndPicturesHaveTheirIds) {
    struct Pair {
        INT in;
        UINT out;
    };
    // Types 9 and 13 give the same text as type 0, which is what a type without a text of its own
    // falls back to.
    for (Pair p : {Pair{0, 880}, {1, 881}, {8, 888}, {9, 880}, {10, 908}, {11, 909}, {12, 924}, {13, 880}}) {
        EXPECT_EQ(TrayMediaStringId(p.in), p.out) << "tray paper type " << p.in;
    }
    // The manual feed numbers its texts separately: type 1 is 671 here but 881 for a tray. Types
    // 12 and 18 fall back to 670, the text of type 0.
    for (Pair p : {Pair{0, 670}, {1, 671}, {3, 682}, {9, 685}, {11, 677}, {12, 670}, {13, 679}, {17, 687}, {18, 670}}) {
        EXPECT_EQ(ManualMediaStringId(p.in), p.out) << "manual paper type " << p.in;
    }
    // Source 5 has no text of its own and gets 301, the text of source 1.
    for (Pair p : {Pair{1, 301},
                   {2, 303},
                   {3, 302},
                   {4, 307},
                   {7, 300},
                   {11, 1305},
                   {14, 319},
                   {256, 304},
                   {300, 322},
                   {301, 320},
                   {302, 321},
                   {5, 301}}) {
        EXPECT_EQ(MediaCodeToStringId(p.in), p.out) << "source " << p.in;
    }
    for (INT s : {1, 2, 3, 11, 256}) EXPECT_TRUE(IsTraySource(s)) << s;
    for (INT s : {4, 7, 14, 257}) EXPECT_FALSE(IsTraySource(s)) << s;
    // When the first argument is 1, the second chooses between 995 and 996; the other combinations
    // tested give 980.
    EXPECT_EQ(BindingTemplateFor(1, 0), 995);
    EXPECT_EQ(BindingTemplateFor(1, 1), 996);
    EXPECT_EQ(BindingTemplateFor(2, 1), 980);
    EXPECT_EQ(BindingTemplateFor(0, 0), 980);
    // The arguments are the staple position and the edge. Position 7 (top right) with edge 4
    // (right) has a picture, while 7 with edge 1 has none and gives 0.
    EXPECT_EQ(CornerPunchPictureFor(7, 4), 891u);
    EXPECT_EQ(CornerPunchPictureFor(7, 1), 0u);
    EXPECT_EQ(CornerPunchPictureFor(1, 3), 885u);
    EXPECT_EQ(CornerPunchPictureFor(8, 3), 892u);
}

// Which sources the lists offer, by the installed feeders, the manual feed
// and the tray numbering.
TEST(PaperNames, ListSourcesFollowTheInstalledOptionsAndTheTrayNumbering) {
    // Static storage starts both structures at zero, and the cases change only the tray numbering
    // in them.
    static SHEETSTATE sheet;
    static PAGECONTEXT ctx;
    ctx.pSheet = &sheet;
    struct Case {
        // Rows one and two differ only in the manual feed: with it source 4 is offered, without it
        // 14. Rows one and four differ only in the numbering: shifting it drops source 1 and adds
        // 14 and 11.
        bool shifted, f2, f3, f4, f5, manual;
        std::vector<DWORD> offered;
    } cases[] = {
        {false, false, false, false, false, true, {1, 4, 300}},
        {false, false, false, false, false, false, {1, 14, 300}},
        {false, true, true, true, true, true, {1, 3, 2, 256, 4, 11, 300}},
        {true, false, false, false, false, true, {14, 4, 11, 300}},
        {true, true, true, true, false, false, {1, 3, 2, 14, 11, 300}},
    };
    for (const Case& c : cases) {
        // A new devmode for each case keeps the slots of the previous one from carrying over. The
        // installed slots come from this devmode, the numbering from the sheet.
        DRVDEVMODE dm = {};
        auto set = [&dm](int slot, bool on) { dm.ext.aDevSlots[slot].wFlags = on ? DEVSLOT_INSTALLED : 0; };
        set(SLOT_FEEDER2, c.f2);
        set(SLOT_FEEDER3, c.f3);
        set(SLOT_FEEDER4, c.f4);
        set(SLOT_FEEDER5, c.f5);
        set(SLOT_MANUAL, c.manual);
        sheet.deviceInfo.wTrayNumbering = c.shifted ? TRAYNUM_SHIFTED : 0;
        std::vector<DWORD> offered;
        // The probing order fixes the order of the result, so the expected lists above have to be
        // written in this same order.
        for (DWORD s : {1u, 3u, 2u, 256u, 14u, 4u, 11u, 300u}) {
            if (IsListSourceOffered(&ctx, &dm, s)) offered.push_back(s);
        }
        EXPECT_EQ(offered, c.offered) << "shifted " << c.shifted << " F2 " << c.f2 << " manual " << c.manual;
    }
}

}  // namespace
