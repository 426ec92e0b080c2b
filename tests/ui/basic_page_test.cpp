// The basic page worked as a person works it, through the document sheet an
// application opens: paper, orientation, copies, duplex and pages per sheet
// on each model, the layout margins that follow pages per sheet, the copies
// and zoom the page refuses to leave with, the held-job modes it refuses, and
// the held-job dialog with its user ID, key and job name.
#include <commctrl.h>
#include <prsht.h>
#include <quillctl/spooler.h>
#include <quillctl/user.h>
#include <winddiui.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "basic_preview.h"
#include "credential_encoding.h"
#include "property_pages.h"
#include "typing.h"
#include "ui_printer_fixture.h"

namespace {

// The test's devmode goes in through m_in and the sheet's answer comes out in m_out. A test calls
// Install first, changes m_in to the state the sheet should open on, drives the page inside Run,
// and checks m_out afterwards. What exists only while the sheet is open, such as edit texts or the
// current page, has to be captured by the callback.
class BasicPageTest : public UiPrinterTest {
protected:
    // An ASSERT that fails in here returns from Install only, not from the test that called it.
    void Install(const std::string& model) {
        // Tests choose list entries and compare messages by their English text, so they depend on
        // this locale.
        SetUiLocale(u"409");
        ASSERT_TRUE(InstallUiModel(model, true));
        // Zeroed so that values from an earlier model cannot satisfy a check. m_in needs no such
        // step, since the next call fills it.
        memset(&m_out, 0, sizeof m_out);
        // Without DM_IN_PROMPT no sheet opens: the call just writes the printer's default settings
        // into m_in, and answers IDOK for success.
        ASSERT_EQ(DocumentPropertiesW(nullptr, m_hPrinter, m_printerName.data(), &m_in.dm, nullptr, DM_OUT_BUFFER),
                  IDOK);
    }

    // Opens the sheet on m_in, runs act on the basic page, then presses the
    // sheet's OK (unless act closed it). The sheet's answer.
    LONG Run(std::function<void(HWND hSheet, HWND hPage)> act, bool ok = true) {
        // Registered before the sheet opens, because DocumentPropertiesW does not return until the
        // sheet is closed. The page handed to act is whichever one is current at that moment, so
        // the basic page must be the one the sheet starts on.
        QuillUserWhenModal([act, ok](HWND hSheet) {
            act(hSheet, PropSheet_GetCurrentPageHwnd(hSheet));
            QuillUserClick(QuillUserFind(hSheet, u"Button", ok ? IDOK : IDCANCEL, nullptr));
        });
        // Input and output are separate buffers, so a test can run the sheet again from m_in after
        // looking at the result.
        const LONG result = DocumentPropertiesW(nullptr, m_hPrinter, m_printerName.data(), &m_out.dm, &m_in.dm,
                                                DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(QuillUserStuckLoops(), 0);
        return result;
    }

    static HWND Ctl(HWND hDlg, int id) { return GetDlgItem(hDlg, id); }
    static void Pick(HWND hDlg, int id, const char16_t* text) {
        // A text missing from the list is reported here with its control ID, instead of showing up
        // later as an unexplained devmode value.
        EXPECT_TRUE(QuillUserPick(Ctl(hDlg, id), text)) << "control " << id;
    }
    static std::u16string MessageText(int index) {
        // Zeroed first, so an index for which nothing is filled in gives an empty string.
        char16_t text[512] = {};
        char16_t caption[128] = {};
        UINT type = 0;
        QuillUserMessageBoxInfo(index, text, 512, caption, 128, &type);
        return text;
    }
    // The texts of the message boxes shown since `from`.
    static std::vector<std::u16string> MessagesSince(int from) {
        // Message boxes are numbered from a running count, so callers note the count beforehand.
        // With a count of 2 noted and 4 now, the texts of boxes 2 and 3 come back.
        std::vector<std::u16string> texts;
        for (int i = from; i < QuillUserMessageBoxCount(); ++i) texts.push_back(MessageText(i));
        return texts;
    }

    // Keeps its values from one Run to the next within a test, so a test with several cases must
    // set again each field that a case depends on.
    DRVDEVMODE m_in = {};
    DRVDEVMODE m_out = {};
};

// The same work is done on each model; only the duplex pick depends on the installed unit, and a
// model without one must come back as simplex.
TEST_F(BasicPageTest, EachModelTakesPaperOrientationCopiesDuplexAndPagesPerSheet) {
    struct Case {
        const char* model;
        bool duplex;  // the model's duplex unit is installed
    } cases[] = {{"K4A20", false}, {"K4A40", true}, {"K4A60", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        Install(c.model);
        bool landscapePicture = false;
        ASSERT_EQ(Run([&c, &landscapePicture](HWND, HWND hPage) {
                      Pick(hPage, 1204, u"A5");
                      QuillUserClick(Ctl(hPage, 1219));
                      // Read inside the callback because the control and the page's context belong
                      // to the open sheet. Comparing icon handles shows that the picture changed
                      // with the click, before anything is written to the devmode.
                      landscapePicture = reinterpret_cast<HICON>(SendDlgItemMessageW(hPage, 1218, STM_GETICON, 0, 0)) ==
                                         PageIconById(PageContextOf(hPage), 735);
                      // TypeInto replaces what the edit holds, so the result is 3 and not the old
                      // number with a 3 added.
                      TypeInto(hPage, 1229, u"3");
                      if (c.duplex) Pick(hPage, 1127, u"Short Edge");
                      Pick(hPage, 1114, u"4 Pages");
                      Pick(hPage, 1120, u"Top to Bottom, Left to Right");
                  }),
                  IDOK);
        EXPECT_EQ(std::u16string(m_out.dm.dmFormName), u"A5");
        EXPECT_EQ(m_out.dm.dmOrientation, DMORIENT_LANDSCAPE);
        EXPECT_TRUE(landscapePicture) << "the orientation picture follows";
        EXPECT_EQ(m_out.dm.dmCopies, 3);
        // Short Edge corresponds to DMDUP_HORIZONTAL in the Windows devmode; long-edge binding
        // would be DMDUP_VERTICAL.
        EXPECT_EQ(m_out.dm.dmDuplex, c.duplex ? DMDUP_HORIZONTAL : DMDUP_SIMPLEX);
        EXPECT_EQ(m_out.ext.wNup, 4);
        EXPECT_EQ(m_out.ext.wNupOrder, 1);
        // Margins count in tenths of a millimetre, so 100 is 10 mm. Nobody typed them: they come
        // from the step to four pages per sheet.
        for (DWORD m : m_out.ext.aLayoutMargins) EXPECT_EQ(m, 100u) << "10 mm round the pages";
        // Each model gets a fresh printer. The fixture is set up again after every teardown, so
        // the framework's own TearDown at the end of the test still has one to take down, also
        // when an ASSERT leaves the loop early.
        UiPrinterTest::TearDown();
        UiPrinterTest::SetUp();
    }
}

// Only a step that leaves or reaches one page per sheet resets the margins: 1 to 4 gives 100 and 2
// to 1 gives 50, while 4 to 2 and 4 to 16 keep what was there.
TEST_F(BasicPageTest, LayoutMarginsFollowTheStepToAndFromOnePagePerSheet) {
    Install("K4A40");
    struct Case {
        WORD wFrom;
        const char16_t* to;
        DWORD dwMargin;
    } cases[] = {{1, u"4 Pages", 100}, {4, u"2 Pages", 33}, {2, u"1 Page", 50}, {4, u"16 Pages", 33}};
    for (const Case& c : cases) {
        m_in.ext.wNup = c.wFrom;
        // The shadow copy is given the same count, so the sheet does not open with two different
        // starting values.
        m_in.ext.aShadow.wNup = c.wFrom;
        // 33 is neither of the reset values, so finding it afterwards proves the margins were left
        // alone. Set again for each case.
        for (DWORD& m : m_in.ext.aLayoutMargins) m = 33;
        ASSERT_EQ(Run([&c](HWND, HWND hPage) { Pick(hPage, 1114, c.to); }), IDOK);
        for (DWORD m : m_out.ext.aLayoutMargins) EXPECT_EQ(m, c.dwMargin) << c.wFrom << " pages to " << c.dwMargin;
    }
}

// Both refusals are provoked by trying to switch to another tab; each bad value is then corrected
// so that the final OK can succeed.
TEST_F(BasicPageTest, ThePageIsNotLeftWithCopiesOrZoomOutOfRange) {
    Install("K4A40");
    const int before = QuillUserMessageBoxCount();
    struct Seen {
        HWND pageAfterTab = nullptr;
        HWND basic = nullptr;
        std::u16string zoomAfter;
    } seen;
    ASSERT_EQ(Run([&seen](HWND hSheet, HWND hPage) {
                  seen.basic = hPage;
                  TypeInto(hPage, 1229, u"");
                  // The answer is queued before the tab change, because the message box appears
                  // inside that call and would otherwise wait with nobody to close it.
                  QuillUserAnswerMessageBox(IDOK);
                  PropSheet_SetCurSel(hSheet, nullptr, 1);
                  // The refused change must leave the same window current, so this handle is
                  // compared with the one the callback was given.
                  seen.pageAfterTab = PropSheet_GetCurrentPageHwnd(hSheet);
                  TypeInto(hPage, 1229, u"12");
                  QuillUserCheck(Ctl(hPage, 1213), BST_CHECKED);
                  // 5 lies below the lower limit of 10. The copies are valid by now, so this
                  // second refusal can come only from the zoom.
                  TypeInto(hPage, 1214, u"5");
                  QuillUserAnswerMessageBox(IDOK);
                  PropSheet_SetCurSel(hSheet, nullptr, 1);
                  // A zoom in range again; with 5 still in the edit the sheet's OK would be
                  // refused too.
                  TypeInto(hPage, 1214, u"150");
              }),
              IDOK);
    EXPECT_EQ(seen.pageAfterTab, seen.basic) << "an empty copies edit keeps the page";
    EXPECT_EQ(MessagesSince(before), (std::vector<std::u16string>{u"Type a number of copies from 1 to 999.",
                                                                  u"Enter a zoom from 10 to 400 percent."}));
    EXPECT_EQ(m_out.dm.dmCopies, 12);
    EXPECT_EQ(m_out.ext.wZoom, 150);
    EXPECT_NE(m_out.ext.dwFeatures & DXF_MANUALZOOM, 0u);
}

// Two ways to reach proof printing with one copy end differently: lowering the copies under an
// active proof mode raises them to 2, while choosing proof with one copy puts the mode back.
TEST_F(BasicPageTest, ProofPrintingKeepsTwoCopiesAndHeldModesNeedTheirOption) {
    Install("K4A60");  // the hard disk is installed
    m_in.ext.dwHoldMode = 2;
    m_in.dm.dmCopies = 3;
    // The count of 9 includes the terminating null, which leaves room for eight characters.
    lstrcpynW(m_in.ext.szHoldUserId, u"bob", 9);
    int before = QuillUserMessageBoxCount();
    std::u16string copiesShown;
    ASSERT_EQ(Run([&copiesShown](HWND, HWND hPage) {
                  QuillUserAnswerMessageBox(IDOK);
                  TypeInto(hPage, 1229, u"1");
                  // Read straight after typing and before OK, which shows that the page corrects
                  // the edit at once and not only when the sheet closes.
                  copiesShown = DlgItemText(hPage, 1229);
              }),
              IDOK);
    EXPECT_EQ(MessagesSince(before),
              (std::vector<std::u16string>{u"Proof printing cannot print one copy. The copies are set to 2."}));
    EXPECT_EQ(copiesShown, u"2");
    EXPECT_EQ(m_out.dm.dmCopies, 2);
    EXPECT_EQ(m_out.ext.dwHoldMode, 2u);

    // One copy: proof printing is refused and the list goes back.
    m_in.ext.dwHoldMode = 0;
    m_in.dm.dmCopies = 1;
    before = QuillUserMessageBoxCount();
    // Starts at a value no check accepts, so a callback that never ran cannot pass as list entry
    // 0.
    LRESULT shown = -1;
    ASSERT_EQ(Run([&shown](HWND, HWND hPage) {
                  QuillUserAnswerMessageBox(IDOK);
                  Pick(hPage, 1699, u"Proof");
                  shown = SendDlgItemMessageW(hPage, 1699, CB_GETCURSEL, 0, 0);
              }),
              IDOK);
    EXPECT_EQ(MessagesSince(before), (std::vector<std::u16string>{u"Proof printing needs two or more copies."}));
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(m_out.ext.dwHoldMode, 0u);
}

// The message names every condition that fails: proof with one copy lacks both hardware and
// copies, with four copies only the hardware. Private hold has no rule on copies.
TEST_F(BasicPageTest, WithoutTheHardDiskOrFinisherNoJobIsHeld) {
    Install("K4A40");
    struct Case {
        const char16_t* mode;
        short nCopies;
        const char16_t* message;
    } cases[] = {
        {u"Private Hold", 1, u"Private hold needs the hard disk or the finisher."},
        {u"Proof", 1, u"Proof printing needs the hard disk or the finisher, and two or more copies."},
        {u"Proof", 4, u"Proof printing needs the hard disk or the finisher."},
    };
    for (const Case& c : cases) {
        m_in.dm.dmCopies = c.nCopies;
        const int before = QuillUserMessageBoxCount();
        ASSERT_EQ(Run([&c](HWND, HWND hPage) {
                      QuillUserAnswerMessageBox(IDOK);
                      Pick(hPage, 1699, c.mode);
                  }),
                  IDOK);
        // Comparing the whole list also proves that exactly one box appeared, not one for each
        // failed condition.
        EXPECT_EQ(MessagesSince(before), (std::vector<std::u16string>{c.message}));
        EXPECT_EQ(m_out.ext.dwHoldMode, 0u);
    }
}

// Adds a second modal level: the held-job dialog opens on top of the sheet that Run drives. The
// printer has a model that accepts held jobs and a credential key of its own.
class HeldJobDialogTest : public BasicPageTest {
protected:
    // If a fatal assertion fails during SetUp, also one inside Install, the framework skips the
    // test body.
    void SetUp() override {
        BasicPageTest::SetUp();
        Install("K4A60");
        // A key of this printer's own, so the printer form is not the default's.
        const BYTE key[CREDENTIAL_KEY_BYTES] = {0x11, 0x22, 0x33, 0x44};
        ASSERT_EQ(SetPrinterDataW(m_hPrinter, const_cast<LPWSTR>(CREDENTIAL_KEY_VALUE), REG_BINARY,
                                  const_cast<BYTE*>(key), sizeof key),
                  static_cast<DWORD>(ERROR_SUCCESS));
    }

    // The printer form of a clear key under the printer's key.
    std::u16string Encoded(const char* clear) {
        // The expected value is made with the encoder and the key read back from the printer, so
        // the tests hold no encoded text that would have to change with the key. 26 is also the
        // count used when filling abHoldKey.
        WCHAR field[26] = {};
        EXPECT_TRUE(EncodeCredentialField(ReadCredentialKey(m_hPrinter), clear, field, 26));
        return field;
    }

    // Opens the held-job dialog from the basic page (choosing the mode, or
    // with the settings button) and runs work on it.
    LONG RunDialog(const char16_t* mode, std::function<void(HWND)> work, bool ok = true) {
        // The work must close the dialog itself, by a button or Enter, as nothing here does it.
        // Control then returns to the page, and Run presses the sheet's button.
        return Run(
            [mode, work](HWND, HWND hPage) {
                // Registered before the pick or click, since either one opens the dialog and does
                // not return until it closes.
                QuillUserWhenModal([work](HWND hDlg) { work(hDlg); });
                if (mode != nullptr) {
                    Pick(hPage, 1699, mode);
                } else {
                    // Opens the dialog for the mode already in m_in, so callers that pass no mode
                    // set dwHoldMode first.
                    QuillUserClick(Ctl(hPage, 3833));
                }
            },
            ok);
    }
};

TEST_F(HeldJobDialogTest, APrivateHoldTakesTheUserIdTheKeyInItsPrinterFormAndTheJobName) {
    ASSERT_EQ(RunDialog(u"Private Hold",
                        [](HWND hDlg) {
                            TypeInto(hDlg, 1549, u"alice");
                            TypeInto(hDlg, 1550, u"4711secret");
                            TypeInto(hDlg, 1552, u"quarterly");
                            // 1092 accepts the dialog's entries; 1091, used further down, cancels
                            // it.
                            QuillUserClick(Ctl(hDlg, 1092));
                        }),
              IDOK);
    EXPECT_EQ(m_out.ext.dwHoldMode, 1u);
    EXPECT_EQ(std::u16string(m_out.ext.szHoldUserId), u"alice");
    EXPECT_EQ(std::u16string(m_out.ext.abHoldKey), Encoded("4711secret"));
    EXPECT_EQ(std::u16string(m_out.ext.szHoldJobName), u"quarterly");
    // The clear key is nowhere in the devmode, in either form.
    const std::string bytes(reinterpret_cast<const char*>(&m_out), sizeof m_out);
    EXPECT_EQ(bytes.find("4711secret"), std::string::npos);
    // Searched a second time as UTF-16, where a zero byte follows each of these characters, so the
    // byte search above could not match it.
    const std::u16string wide(reinterpret_cast<const char16_t*>(&m_out), sizeof m_out / 2);
    EXPECT_EQ(wide.find(u"4711secret"), std::u16string::npos);

    // Opened again, the key edit shows the key (as a password edit does).
    m_in = m_out;
    std::u16string keyShown;
    LONG_PTR keyStyle = 0;
    ASSERT_EQ(RunDialog(nullptr,
                        [&](HWND hDlg) {
                            keyShown = DlgItemText(hDlg, 1550);
                            keyStyle = GetWindowLongPtrW(Ctl(hDlg, 1550), GWL_STYLE);
                            QuillUserClick(Ctl(hDlg, 1091));
                        }),
              IDOK);
    EXPECT_EQ(keyShown, u"4711secret");
    EXPECT_NE(keyStyle & ES_PASSWORD, 0);
}

// Cancel has two outcomes. A hold that was complete before stays untouched, while one just chosen
// that still lacks a user ID is dropped with a message.
TEST_F(HeldJobDialogTest, CancelLeavesTheWorkingCopyAsItWas) {
    m_in.ext.dwHoldMode = 1;
    lstrcpynW(m_in.ext.szHoldUserId, u"alice", 9);
    const std::u16string key = Encoded("k1");
    lstrcpynW(m_in.ext.abHoldKey, key.c_str(), 26);
    lstrcpynW(m_in.ext.szHoldJobName, u"old", 25);
    const int before = QuillUserMessageBoxCount();
    ASSERT_EQ(RunDialog(nullptr,
                        [](HWND hDlg) {
                            TypeInto(hDlg, 1549, u"mallory");
                            TypeInto(hDlg, 1550, u"other");
                            TypeInto(hDlg, 1552, u"new");
                            Pick(hDlg, 1553, u"Document name");
                            QuillUserClick(Ctl(hDlg, 1091));
                        }),
              IDOK);
    // The old setting is still valid, so cancelling it must not raise a message.
    EXPECT_EQ(QuillUserMessageBoxCount(), before);
    EXPECT_EQ(std::u16string(m_out.ext.szHoldUserId), u"alice");
    EXPECT_EQ(std::u16string(m_out.ext.abHoldKey), key);
    EXPECT_EQ(std::u16string(m_out.ext.szHoldJobName), u"old");
    EXPECT_EQ(m_out.ext.wHoldJobNameMode, 0u);
    EXPECT_EQ(m_out.ext.dwHoldMode, 1u);

    // Cancelled right after choosing the mode without a user ID: no hold.
    m_in.ext.dwHoldMode = 0;
    // Empties the user ID left from the first half; with it in place the cancelled dialog would
    // leave a usable hold.
    m_in.ext.szHoldUserId[0] = 0;
    const int next = QuillUserMessageBoxCount();
    ASSERT_EQ(RunDialog(u"Private Hold",
                        [](HWND hDlg) {
                            // Queued before the cancel click, because the message is a consequence
                            // of it.
                            QuillUserAnswerMessageBox(IDOK);
                            QuillUserClick(Ctl(hDlg, 1091));
                        }),
              IDOK);
    EXPECT_EQ(
        MessagesSince(next),
        (std::vector<std::u16string>{u"The held-job setting can no longer be used, so the job is no longer held."}));
    EXPECT_EQ(m_out.ext.dwHoldMode, 0u);
}

// The limit is eight bytes, not eight characters, and full-width characters are refused
// altogether. The refused ones are tried first and last in the text, once through Enter and once
// through loss of focus.
TEST_F(HeldJobDialogTest, TheUserIdTakesOnlyWhatThePrinterCanCarry) {
    const int before = QuillUserMessageBoxCount();
    struct Seen {
        std::u16string afterWide, afterFocusLoss, afterNinthByte;
        BOOL keyEnabledEmpty = TRUE;
    } seen;
    ASSERT_EQ(RunDialog(u"Private Hold",
                        [&seen](HWND hDlg) {
                            seen.keyEnabledEmpty = IsWindowEnabled(Ctl(hDlg, 1550));
                            // A full-width letter: refused on OK (Enter), the edit emptied.
                            TypeInto(hDlg, 1549, u"ａb");
                            QuillUserAnswerMessageBox(IDOK);
                            // Enter presses the dialog's OK. The refusal keeps the dialog open,
                            // which is why the steps below can go on using hDlg.
                            QuillUserKey(VK_RETURN, 0);
                            seen.afterWide = DlgItemText(hDlg, 1549);
                            // And when the edit loses the focus.
                            TypeInto(hDlg, 1549, u"cｄ");
                            QuillUserAnswerMessageBox(IDOK);
                            QuillUserKey(VK_TAB, 0);
                            seen.afterFocusLoss = DlgItemText(hDlg, 1549);
                            // Seven bytes and a double-byte character make nine.
                            TypeInto(hDlg, 1549, u"abcdefg");
                            // Types on after the existing text instead of replacing it: 7 bytes
                            // plus 2 makes 9, one over the limit, so the character is not taken.
                            QuillUserType(u"あ");
                            seen.afterNinthByte = DlgItemText(hDlg, 1549);
                            // Eight half-width katakana are eight bytes.
                            TypeInto(hDlg, 1549, u"ｱｲｳｴｵｶｷｸ");
                            // This Enter is accepted and closes the dialog, so no button click
                            // follows.
                            QuillUserKey(VK_RETURN, 0);
                        }),
              IDOK);
    EXPECT_FALSE(seen.keyEnabledEmpty) << "no key without a user ID";
    EXPECT_EQ(seen.afterWide, u"");
    EXPECT_EQ(seen.afterFocusLoss, u"");
    EXPECT_EQ(seen.afterNinthByte, u"abcdefg");
    const std::u16string refused =
        u"A user ID can hold only single-byte letters, digits, signs and half-width katakana.";
    // Exactly two refusals: the ninth byte is turned away without a message.
    EXPECT_EQ(MessagesSince(before), (std::vector<std::u16string>{refused, refused}));
    EXPECT_EQ(std::u16string(m_out.ext.szHoldUserId), u"ｱｲｳｴｵｶｷｸ");
    EXPECT_EQ(m_out.ext.dwHoldMode, 1u);
}

// Clear empties the user ID and job name and returns the name mode to its first choice, but leaves
// the hold mode alone.
TEST_F(HeldJobDialogTest, TheJobNameModeAndClearButton) {
    m_in.ext.dwHoldMode = 2;
    m_in.dm.dmCopies = 2;
    lstrcpynW(m_in.ext.szHoldUserId, u"alice", 9);
    lstrcpynW(m_in.ext.szHoldJobName, u"old", 25);
    struct Seen {
        // Each flag starts as the opposite of what is expected, so a value that was never read
        // fails its check.
        BOOL nameEnabledByDocument = TRUE, nameEnabledAfterClear = FALSE, keyEnabledAfterClear = TRUE;
        std::u16string userAfterClear = u"x";
    } seen;
    ASSERT_EQ(RunDialog(nullptr,
                        [&seen](HWND hDlg) {
                            Pick(hDlg, 1553, u"Document name");
                            seen.nameEnabledByDocument = IsWindowEnabled(Ctl(hDlg, 1552));
                            QuillUserClick(Ctl(hDlg, 1090));
                            seen.nameEnabledAfterClear = IsWindowEnabled(Ctl(hDlg, 1552));
                            // The key edit depends on the user ID, so emptying the ID disables it
                            // as well.
                            seen.keyEnabledAfterClear = IsWindowEnabled(Ctl(hDlg, 1550));
                            seen.userAfterClear = DlgItemText(hDlg, 1549);
                            // A new user ID is needed for the hold to be kept on OK.
                            TypeInto(hDlg, 1549, u"carol");
                            QuillUserClick(Ctl(hDlg, 1092));
                        }),
              IDOK);
    EXPECT_FALSE(seen.nameEnabledByDocument);
    EXPECT_TRUE(seen.nameEnabledAfterClear);
    EXPECT_FALSE(seen.keyEnabledAfterClear);
    EXPECT_EQ(seen.userAfterClear, u"");
    EXPECT_EQ(std::u16string(m_out.ext.szHoldUserId), u"carol");
    EXPECT_EQ(std::u16string(m_out.ext.szHoldJobName), u"");
    EXPECT_EQ(m_out.ext.wHoldJobNameMode, 0u);
    EXPECT_EQ(m_out.ext.dwHoldMode, 2u);
}

// ---- the preview's pictures

DRVDEVMODE PreviewDevmode(WORD wNup, WORD wOrder, short nOrientation, DWORD dwRotate, short nDuplex) {
    // Everything not set here stays zero, so staples, punch holes and other extras are absent
    // unless a test adds them.
    DRVDEVMODE dm = {};
    lstrcpynW(dm.dm.dmFormName, u"A4", 32);
    dm.ext.wNup = wNup;
    dm.ext.wNupOrder = wOrder;
    dm.dm.dmOrientation = nOrientation;
    dm.ext.dwRotate180 = dwRotate;
    dm.dm.dmDuplex = nDuplex;
    return dm;
}

// Items come in drawing order: sheet, pages, then the duplex turn if there is one. Two or eight
// pages on portrait paper draw the landscape sheet 1001, while four keep 1000. The pages sit 9
// right of and 9 below the sheet's corner, as 95, 15 becomes 104, 24. In these cases the turn's ID
// is the pages' ID plus 98 for DMDUP_HORIZONTAL and plus 198 for DMDUP_VERTICAL: 1047 gives 1145
// or 1245.
TEST(PreviewPlanTest, TheSheetItsPagesAndTheDuplexTurn) {
    struct Case {
        WORD wNup, wOrder;
        short nOrientation;
        DWORD dwRotate;
        short nDuplex;
        std::vector<std::vector<int>> items;  // id, x, y
    } cases[] = {
        {1, 0, DMORIENT_PORTRAIT, 0, DMDUP_SIMPLEX, {{1000, 95, 15}, {1002, 104, 24}}},
        {1, 0, DMORIENT_LANDSCAPE, 0, DMDUP_VERTICAL, {{1001, 87, 27}, {1003, 96, 36}, {1201, 81, 61}}},
        {4, 2, DMORIENT_PORTRAIT, 0, DMDUP_SIMPLEX, {{1000, 95, 15}, {1016, 104, 24}}},
        {4, 2, DMORIENT_LANDSCAPE, 1, DMDUP_SIMPLEX, {{1001, 87, 27}, {1028, 96, 36}}},
        {2, 0, DMORIENT_PORTRAIT, 0, DMDUP_SIMPLEX, {{1001, 87, 27}, {1006, 96, 36}}},
        {8, 1, DMORIENT_PORTRAIT, 0, DMDUP_HORIZONTAL, {{1001, 87, 27}, {1047, 96, 36}, {1145, 136, 16}}},
        {8, 1, DMORIENT_PORTRAIT, 0, DMDUP_VERTICAL, {{1001, 87, 27}, {1047, 96, 36}, {1245, 81, 61}}},
        {1, 0, DMORIENT_PORTRAIT, 0, DMDUP_HORIZONTAL, {{1000, 95, 15}, {1002, 104, 24}, {1100, 88, 69}}},
    };
    for (const Case& c : cases) {
        const DRVDEVMODE dm = PreviewDevmode(c.wNup, c.wOrder, c.nOrientation, c.dwRotate, c.nDuplex);
        PREVIEWITEM items[PREVIEW_ITEMS_MAX] = {};
        const INT n = PlanLayoutPreview(&dm, nullptr, items);
        std::vector<std::vector<int>> got;
        // Only the first n entries are valid. Comparing whole vectors also catches an item too
        // many or too few.
        for (INT k = 0; k < n; ++k) got.push_back({items[k].wBitmap, items[k].x, items[k].y});
        EXPECT_EQ(got, c.items) << c.wNup << " pages, order " << c.wOrder << ", orientation " << c.nOrientation
                                << ", duplex " << c.nDuplex;
    }
}

// The devmode says portrait, and on A4 the same settings give 1000 and 1002. With this form name
// and a version 3 model the plan uses the landscape pictures instead.
TEST(PreviewPlanTest, APostcardPrintedAcrossSwapsTheOrientationOnOlderModels) {
    DRVDEVMODE dm = PreviewDevmode(1, 0, DMORIENT_PORTRAIT, 0, DMDUP_SIMPLEX);
    lstrcpynW(dm.dm.dmFormName, u"往復はがき", 32);
    MODELDATA model = {};
    model.hdr.dwVersion = 3;
    PREVIEWITEM items[PREVIEW_ITEMS_MAX] = {};
    // Fatal, because the checks below read entries that a shorter plan would not have filled.
    ASSERT_EQ(PlanLayoutPreview(&dm, &model, items), 2);
    EXPECT_EQ(items[0].wBitmap, 1001) << "drawn landscape";
    EXPECT_EQ(items[1].wBitmap, 1003);
}

// Finishing marks follow the sheet and its pages, staples before punch holes, so they are found at
// indexes 2 and 3.
TEST(PreviewPlanTest, StaplesAndPunchHolesSitOnTheirEdge) {
    DRVDEVMODE dm = PreviewDevmode(1, 0, DMORIENT_PORTRAIT, 0, DMDUP_SIMPLEX);
    dm.ext.wStapleMode = 2;
    dm.ext.wFinishingEdge = 1;  // t = 11
    dm.ext.wPunchMode = 1;      // p = 1
    PREVIEWITEM items[PREVIEW_ITEMS_MAX] = {};
    ASSERT_EQ(PlanLayoutPreview(&dm, nullptr, items), 4);
    EXPECT_EQ((std::vector<int>{items[2].wBitmap, items[2].x, items[2].y}), (std::vector<int>{980, 97, 35}));
    EXPECT_EQ((std::vector<int>{items[3].wBitmap, items[3].x, items[3].y}), (std::vector<int>{969, 98, 50}));
    dm.ext.wStapleMode = 1;
    dm.ext.wStaplePosition = 7;
    // With the punch off the plan shrinks to three items. The array is not cleared between the
    // calls, so index 3 still holds the old punch entry and must not be read.
    dm.ext.wPunchMode = 0;
    dm.dm.dmOrientation = DMORIENT_LANDSCAPE;
    ASSERT_EQ(PlanLayoutPreview(&dm, nullptr, items), 3);
    EXPECT_EQ((std::vector<int>{items[2].wBitmap, items[2].x, items[2].y}), (std::vector<int>{972, 177, 43}));
}

// The first picture is 860 with collation and 861 without. A cover alone adds 862, paper detail
// adds 863, and cover with a printed detail sheet gives the single picture 864. A stamp alone adds
// 865; together with an overlay the marks share one picture: 869 for label, 870 for stamp, 871 for
// both.
TEST(PreviewPlanTest, TheIndicatorsShowCollationCoversAndMarks) {
    struct Case {
        DWORD dwCollate, dwCover, dwDetail, dwDetailPrint, dwStamp, dwLabel;
        WORD wOverlay;
        std::vector<int> ids;
    } cases[] = {
        {DXF_COLLATE, 0, 0, 0, 0, 0, 0, {860}},     {0, 1, 0, 0, 0, 0, 0, {861, 862}},
        {0, 1, 1, 1, 0, 0, 0, {861, 864}},          {0, 0, 1, 0, 1, 0, 0, {861, 863, 865}},
        {0, 0, 0, 0, 1, 1, OVERLAY_ON, {861, 871}}, {0, 0, 0, 0, 0, 1, OVERLAY_ON, {861, 869}},
        {0, 0, 0, 0, 1, 0, OVERLAY_ON, {861, 870}},
    };
    for (const Case& c : cases) {
        DRVDEVMODE dm = {};
        dm.ext.dwFeatures = c.dwCollate;
        dm.ext.dwCoverSheets = c.dwCover;
        dm.ext.dwPaperDetail = c.dwDetail;
        dm.ext.dwDetailSheetPrint = c.dwDetailPrint;
        // The stamp record is a plain byte array, so its DWORD switch is copied in at its offset
        // rather than written through a cast pointer.
        memcpy(dm.ext.abStampRecord + STAMPREC_ON, &c.dwStamp, sizeof c.dwStamp);
        dm.ext.dwLabelOn = c.dwLabel;
        dm.ext.wOverlayFlags = c.wOverlay;
        PREVIEWITEM items[PREVIEW_INDICATORS_MAX] = {};
        const INT n = PlanPreviewIndicators(&dm, FALSE, items);
        std::vector<int> got;
        // Only the picture IDs and their order are compared here; positions are not part of this
        // test.
        for (INT k = 0; k < n; ++k) got.push_back(items[k].wBitmap);
        EXPECT_EQ(got, c.ids);
    }
}

}  // namespace
