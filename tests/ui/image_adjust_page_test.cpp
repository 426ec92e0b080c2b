// The image-adjustment page worked as a person works it: typed values held
// to -100..100, the per-class values kept apart, the scroll bars' steps and
// ends, the defaults, and a stored class beyond the three.
#include <commctrl.h>
#include <prsht.h>
#include <quillctl/user.h>
#include <winddiui.h>

#include <cstring>
#include <functional>
#include <string>

#include "image_adjust_page.h"
#include "property_pages.h"
#include "typing.h"
#include "ui_printer_fixture.h"

namespace {

// Opens the real document sheet, works the image-adjustment page through simulated typing, clicks
// and keys, and checks the devmode that comes back. Each test passes its actions to WorkPage,
// which goes to the page, runs them, presses the closing button and leaves the result in m_out.
// What the page shows has to be captured inside those actions, because its windows are gone once
// the sheet closes. The stored values can only be checked after WorkPage returns.
class ImageAdjustPageTest : public UiPrinterTest {
protected:
    void SetUp() override {
        UiPrinterTest::SetUp();
        SetUiLocale(u"409");
        ASSERT_TRUE(InstallUiModel("K4A40", true));
        memset(&m_out, 0, sizeof m_out);
    }

    // Opens the document sheet on the page, lets the person work it, then
    // presses the button (IDOK or IDCANCEL); the sheet's answer.
    LONG WorkPage(std::function<void(HWND hSheet, HWND hPage)> work, int button = IDOK,
                  const DRVDEVMODE* pIn = nullptr) {
        // The script has to be registered before DocumentPropertiesW is called, since that call is
        // modal and returns only after the script has pressed a button. This is also why capturing
        // locals by reference is sound here.
        QuillUserWhenModal([&](HWND hSheet) {
            HWND hTabs = QuillUserFind(hSheet, WC_TABCONTROLW, -1, nullptr);
            ASSERT_TRUE(QuillUserPick(hTabs, u"Image Adjustment"));
            // The page handle is fetched after the tab is picked, because the sheet returns the
            // page that is current at that moment.
            HWND hPage = PropSheet_GetCurrentPageHwnd(hSheet);
            ASSERT_NE(GetDlgItem(hPage, IDC_IA_BRIGHTNESS), nullptr) << "the page is built";
            work(hSheet, hPage);
            QuillUserClick(QuillUserFind(hSheet, u"Button", button, nullptr));
        });
        // DM_IN_BUFFER is added only when a devmode is passed in; without it the sheet starts from
        // the printer's own settings. The cast is needed because the API takes a non-const
        // pointer.
        DWORD fMode = DM_IN_PROMPT | DM_OUT_BUFFER | (pIn != nullptr ? DM_IN_BUFFER : 0);
        return DocumentPropertiesW(nullptr, m_hPrinter, m_printerName.data(), &m_out.dm,
                                   pIn != nullptr ? const_cast<DEVMODEW*>(&pIn->dm) : nullptr, fMode);
    }

    // A bar position is the value plus 100, so -100..100 appears as 0..200.
    static int BarPos(HWND hPage, int id) { return GetScrollPos(GetDlgItem(hPage, id), SB_CTL); }

    // Keeps its contents between two WorkPage calls of one test, which lets a test take the first
    // result as a complete devmode, change some fields and pass it in again.
    DRVDEVMODE m_out;
};

TEST_F(ImageAdjustPageTest, TypedValuesAreHeldToTheRange) {
    struct Case {
        const char16_t* typed;
        LONG stored;
        const char16_t* shown;  // the edit afterwards
    };
    // Out-of-range numbers are rewritten in the edit, so 150 becomes 100 there too. Text that is
    // no number stores 0 but stays as typed, so a person who has just emptied the edit does not
    // find a 0 in it.
    const Case cases[] = {
        {u"42", 42, u"42"}, {u"150", 100, u"100"}, {u"-250", -100, u"-100"}, {u"", 0, u""}, {u"x", 0, u"x"},
    };
    for (const Case& c : cases) {
        struct Seen {
            std::u16string shown;
            LONG upDown = 0;
            int bar = 0;
        } seen;
        ASSERT_EQ(WorkPage([&](HWND, HWND hPage) {
                      TypeInto(hPage, IDC_IA_BRIGHTNESS, c.typed);
                      seen.shown = DlgItemText(hPage, IDC_IA_BRIGHTNESS);
                      seen.upDown =
                          static_cast<LONG>(SendDlgItemMessageW(hPage, IDC_IA_BRIGHTNESS_UD, UDM_GETPOS32, 0, 0));
                      seen.bar = BarPos(hPage, IDC_IA_BRIGHTNESS_BAR);
                  }),
                  IDOK);
        // Copying character by character to a narrow string works only because the typed texts are
        // plain ASCII.
        const std::string what(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed));
        EXPECT_EQ(m_out.ext.alImageAdjust[0], c.stored) << "typed '" << what << "'";
        EXPECT_EQ(seen.shown, c.shown) << what;
        EXPECT_EQ(seen.bar, c.stored + 100) << what;
        if (c.stored == 100 || c.stored == -100) {
            EXPECT_EQ(seen.upDown, c.stored) << "the up-down shows the limit";
        }
        EXPECT_EQ(m_out.ext.wImageAdjustMode, 0);
    }
}

TEST_F(ImageAdjustPageTest, EachClassKeepsItsOwnValuesAndSwitchingLosesNothing) {
    struct Seen {
        // The starting values are the opposite of what is expected, so a script that never ran
        // cannot pass by accident.
        BOOL listEnabledAllObjects = TRUE;
        LRESULT selectionAllObjects = 0;
        std::u16string graphicsAgain, allAgain, imagesContrast;
    } seen;
    ASSERT_EQ(WorkPage([&](HWND, HWND hPage) {
                  HWND hList = GetDlgItem(hPage, IDC_IA_CLASSLIST);
                  seen.listEnabledAllObjects = IsWindowEnabled(hList);
                  seen.selectionAllObjects = SendMessageW(hList, LB_GETCURSEL, 0, 0);
                  TypeInto(hPage, IDC_IA_BRIGHTNESS, u"-10");
                  QuillUserClick(GetDlgItem(hPage, IDC_IA_PERCLASS));
                  QuillUserPick(hList, u"Graphics");
                  TypeInto(hPage, IDC_IA_BRIGHTNESS, u"30");
                  TypeInto(hPage, IDC_IA_CONTRAST, u"-20");
                  QuillUserPick(hList, u"Images");
                  TypeInto(hPage, IDC_IA_BRIGHTNESS, u"55");
                  TypeInto(hPage, IDC_IA_CONTRAST, u"5");
                  // Going back to a class already edited shows that its values were kept while
                  // another class was on the page; the switch to all objects and back below checks
                  // the same for the shared values.
                  QuillUserPick(hList, u"Graphics");
                  seen.graphicsAgain =
                      DlgItemText(hPage, IDC_IA_BRIGHTNESS) + u"/" + DlgItemText(hPage, IDC_IA_CONTRAST);
                  QuillUserClick(GetDlgItem(hPage, IDC_IA_ALLOBJECTS));
                  seen.allAgain = DlgItemText(hPage, IDC_IA_BRIGHTNESS);
                  QuillUserClick(GetDlgItem(hPage, IDC_IA_PERCLASS));
                  QuillUserPick(hList, u"Images");
                  seen.imagesContrast = DlgItemText(hPage, IDC_IA_CONTRAST);
                  QuillUserPick(hList, u"Text");
                  TypeInto(hPage, IDC_IA_BRIGHTNESS, u"70");
              }),
              IDOK);
    EXPECT_FALSE(seen.listEnabledAllObjects) << "the class list is greyed for all objects";
    EXPECT_EQ(seen.selectionAllObjects, LB_ERR) << "and has no selection";
    EXPECT_EQ(seen.graphicsAgain, u"30/-20");
    EXPECT_EQ(seen.allAgain, u"-10");
    EXPECT_EQ(seen.imagesContrast, u"5");
    EXPECT_EQ(m_out.ext.wImageAdjustMode, 1);
    EXPECT_EQ(m_out.ext.dwImageAdjustClass, static_cast<DWORD>(IMAGEADJUST_TEXT));
    // Slots 0 to 3 hold brightness for all objects, text, graphics and images, and slots 4 to 7
    // hold contrast in the same order. Graphics, typed as 30 and -20, therefore lands in slots 2
    // and 6. The slots never typed into, 4 and 5, stay 0.
    const LONG expected[8] = {-10, 70, 30, 55, 0, 0, -20, 5};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(m_out.ext.alImageAdjust[i], expected[i]) << "value " << i;
    }
}

TEST_F(ImageAdjustPageTest, TheScrollBarsStepAndStopAtTheirEnds) {
    struct Step {
        const char16_t* start;  // typed first
        UINT key;               // then pressed on the bar
        LONG stored;
    };
    // The rows show a line step of 1 (7 to 8) and a page step of 20 (-5 to -25). A page step from
    // 90 stops at 100, and a line step left from -100 stays there.
    const Step steps[] = {
        {u"0", VK_HOME, -100},  {u"0", VK_END, 100},      {u"90", VK_NEXT, 100},
        {u"-5", VK_PRIOR, -25}, {u"-100", VK_LEFT, -100}, {u"7", VK_RIGHT, 8},
    };
    for (const Step& s : steps) {
        std::u16string shown;
        BOOL changed = FALSE;
        ASSERT_EQ(WorkPage([&](HWND hSheet, HWND hPage) {
                      TypeInto(hPage, IDC_IA_CONTRAST, s.start);
                      HWND hApply = GetDlgItem(hSheet, ID_APPLY_NOW);
                      // Typing has already marked the sheet changed. Applying clears that mark, so
                      // the button's state after the key press depends on the key alone.
                      QuillUserClick(hApply);
                      HWND hBar = GetDlgItem(hPage, IDC_IA_CONTRAST_BAR);
                      SetFocus(hBar);
                      QuillUserKey(s.key, 0);
                      shown = DlgItemText(hPage, IDC_IA_CONTRAST);
                      changed = IsWindowEnabled(hApply);
                  }),
                  IDOK);
        const std::string from(s.start, s.start + std::char_traits<char16_t>::length(s.start));
        // For the row that starts at -100 and presses left, nothing moves, so the Apply button
        // must stay disabled.
        EXPECT_EQ(changed, std::to_string(s.stored) != from) << "a moved value marks the sheet changed";
        const std::string expected = std::to_string(s.stored);
        EXPECT_EQ(m_out.ext.alImageAdjust[4], s.stored) << "key " << s.key;
        EXPECT_EQ(shown, std::u16string(expected.begin(), expected.end())) << "key " << s.key;
    }
}

TEST_F(ImageAdjustPageTest, DefaultsPutEverythingBackAndAlwaysMarkTheSheetChanged) {
    // Already neutral: the button still marks the sheet changed.
    BOOL applyAfterDefaults = FALSE, applyBefore = TRUE;
    ASSERT_EQ(WorkPage([&](HWND hSheet, HWND hPage) {
                  HWND hApply = GetDlgItem(hSheet, ID_APPLY_NOW);
                  QuillUserClick(hApply);  // whatever the page marked at its start is applied
                  applyBefore = IsWindowEnabled(hApply);
                  QuillUserClick(GetDlgItem(hPage, IDC_IA_DEFAULTS));
                  applyAfterDefaults = IsWindowEnabled(hApply);
              }),
              IDOK);
    EXPECT_FALSE(applyBefore);
    EXPECT_TRUE(applyAfterDefaults);

    DRVDEVMODE in = m_out;
    in.ext.wImageAdjustMode = 1;
    in.ext.dwImageAdjustClass = IMAGEADJUST_IMAGES;
    // Gives every slot a different non-zero value with alternating sign: 10, -20, 30 and so on to
    // -80. A slot the defaults button missed would show up by its index.
    for (int i = 0; i < 8; ++i) in.ext.alImageAdjust[i] = 10 * (i + 1) * (i % 2 ? -1 : 1);
    HWND hFocus = nullptr;
    ASSERT_EQ(WorkPage(
                  [&](HWND, HWND hPage) {
                      QuillUserClick(GetDlgItem(hPage, IDC_IA_DEFAULTS));
                      // The focus is read while the sheet is open and kept only if it is on the
                      // first radio button, so a null afterwards means it was elsewhere.
                      hFocus = GetFocus() == GetDlgItem(hPage, IDC_IA_ALLOBJECTS) ? GetFocus() : nullptr;
                  },
                  IDOK, &in),
              IDOK);
    EXPECT_NE(hFocus, nullptr) << "the focus goes to the first radio button";
    EXPECT_EQ(m_out.ext.wImageAdjustMode, 0);
    EXPECT_EQ(m_out.ext.dwImageAdjustClass, 0u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(m_out.ext.alImageAdjust[i], 0) << i;
}

TEST_F(ImageAdjustPageTest, AStoredClassBeyondTheThreeEditsTheTextValues) {
    // A devmode from elsewhere may carry any class: the page shows and edits
    // the text values, never a place beyond the block.
    ASSERT_EQ(WorkPage([](HWND, HWND) {}, IDOK), IDOK);
    DRVDEVMODE in = m_out;
    in.ext.wImageAdjustMode = 1;
    // Counting on from the text slot 1, class 7 would reach slot 8, one past the last of the eight
    // values. The page has to fall back to the text class before it uses the number as an index.
    in.ext.dwImageAdjustClass = 7;
    in.ext.alImageAdjust[1] = 12;
    in.ext.dwHoldMode = 0;
    std::u16string shown;
    // Starts at -2 because that is neither a list index nor LB_ERR, so a value that was never read
    // cannot be mistaken for an answer.
    LRESULT selected = -2;
    ASSERT_EQ(WorkPage(
                  [&](HWND, HWND hPage) {
                      shown = DlgItemText(hPage, IDC_IA_BRIGHTNESS);
                      selected = SendDlgItemMessageW(hPage, IDC_IA_CLASSLIST, LB_GETCURSEL, 0, 0);
                      TypeInto(hPage, IDC_IA_BRIGHTNESS, u"-33");
                  },
                  IDOK, &in),
              IDOK);
    EXPECT_EQ(shown, u"12");
    EXPECT_EQ(selected, 0) << "the text line is selected";
    EXPECT_EQ(m_out.ext.alImageAdjust[1], -33);
    EXPECT_EQ(m_out.ext.dwHoldMode, 0u) << "nothing beyond the block is written";
}

}  // namespace
