// The details page in the document sheet, worked by the scripted user: its
// two checks, the stored alternative user name kept when the page is left,
// the characters a user name may hold; the version dialog with its size, the
// model name, the support page and pictures of both in both languages.
#include <commctrl.h>
#include <quillctl/shell.h>
#include <quillctl/user.h>
#include <winddiui.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "details_page.h"
#include "feature_values.h"
#include "property_pages.h"
#include "settings_file.h"
#include "sheet_state.h"
#include "ui_printer_fixture.h"
#include "version_dialog.h"

namespace {

// The tests open the real document sheet through DocumentPropertiesW and act on it from a callback
// that runs while the sheet is modal. What they see is copied into locals or a Seen struct and
// checked after the sheet has closed, when its windows and working devmode are gone. The language
// is set before the sheet opens, because the tab is found by its title.
class DetailsPageTest : public UiPrinterTest {
protected:
    void SetUp() override {
        UiPrinterTest::SetUp();
        SetUiLocale(u"409");
        ASSERT_TRUE(InstallUiModel("K4A60", true));
        memset(&m_out, 0, sizeof m_out);
    }

    // The document sheet with the person's actions on its details page; the
    // sheet's answer (IDOK after OK).
    LONG OnDetailsPage(std::function<void(HWND hSheet, HWND hPage)> act) {
        // The callback is registered first, because DocumentPropertiesW does not return until the
        // sheet closes. For the same reason act must end by pressing OK or Cancel. The details tab
        // is picked before act runs, so the current page handed to it is the details page.
        QuillUserWhenModal([act](HWND hSheet) {
            QuillUserPick(QuillUserFind(hSheet, WC_TABCONTROLW, -1, nullptr), DetailsTab());
            act(hSheet, PropSheet_GetCurrentPageHwnd(hSheet));
        });
        // No input devmode is given, so the sheet starts from the printer's own defaults. The
        // result goes to m_out, whose driver part the tests read through m_out.ext after OK.
        return DocumentPropertiesW(nullptr, m_hPrinter, m_printerName.data(), &m_out.dm, nullptr,
                                   DM_IN_PROMPT | DM_OUT_BUFFER);
    }

    // The title must match the locale the sheet was opened in, so s_japanese and SetUiLocale have
    // to change together.
    static const char16_t* DetailsTab() { return s_japanese ? u"詳細" : u"Details"; }

    static HWND Item(HWND hPage, int id) { return GetDlgItem(hPage, id); }
    // This is the sheet's live working copy, not a snapshot. It is valid while the sheet is open,
    // and a write through it bypasses the controls, so the page shows the new value only after it
    // has been left and shown again.
    static DRVDEVMODE& Working(HWND hPage) { return PageContextOf(hPage)->pSheet->dmWorking; }

    DRVDEVMODE m_out;
    // Static, so it outlives a test; whoever sets it must put it back, since SetUp selects English
    // without touching it.
    static bool s_japanese;
};
bool DetailsPageTest::s_japanese = false;

TEST_F(DetailsPageTest, TheChecksSetTheirBitsAndMarkTheSheetChanged) {
    struct Seen {
        UINT blankInitially = 0, tonerInitially = 0;
        DWORD afterBlank = 0, afterToner = 0, tonerShadow = 0, afterTonerOff = 0;
        BOOL applyEnabled = FALSE;
    } seen;
    EXPECT_EQ(OnDetailsPage([&seen](HWND hSheet, HWND hPage) {
                  seen.blankInitially = IsDlgButtonChecked(hPage, IDC_DETAILS_BLANKPAGES);
                  seen.tonerInitially = IsDlgButtonChecked(hPage, IDC_DETAILS_TONERSAVE);
                  QuillUserClick(Item(hPage, IDC_DETAILS_BLANKPAGES));
                  seen.afterBlank = Working(hPage).ext.dwFeatures;
                  // Taken right after the first click, so it is the blank-pages check alone that
                  // has to enable Apply.
                  seen.applyEnabled = IsWindowEnabled(QuillUserFind(hSheet, u"Button", 0x3021, nullptr));
                  QuillUserClick(Item(hPage, IDC_DETAILS_TONERSAVE));
                  seen.afterToner = Working(hPage).ext.dwFeatures;
                  seen.tonerShadow = Working(hPage).ext.aShadow.dwFeatures;
                  QuillUserClick(Item(hPage, IDC_DETAILS_TONERSAVE));
                  seen.afterTonerOff = Working(hPage).ext.dwFeatures;
                  // The third click leaves toner saving on (on, off, on), so the devmode returned
                  // after OK must carry the bit.
                  QuillUserClick(Item(hPage, IDC_DETAILS_TONERSAVE));
                  QuillUserClick(QuillUserFind(hSheet, u"Button", IDOK, nullptr));
              }),
              IDOK);
    // Blank pages are left out by default: the check shows the bit's inverse.
    EXPECT_EQ(seen.blankInitially, static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(seen.tonerInitially, static_cast<UINT>(BST_UNCHECKED));
    // The click removed the check mark, and that sets the bit. A maintainer who makes the control
    // follow the bit directly would break both this line and the initial state above.
    EXPECT_NE(seen.afterBlank & DXF_PRINTBLANKPAGES, 0u) << "unchecked: blank pages printed";
    EXPECT_TRUE(seen.applyEnabled);
    EXPECT_NE(seen.afterToner & DXF_TONERSAVE, 0u);
    EXPECT_NE(seen.tonerShadow & DXF_TONERSAVE, 0u) << "the chosen-value copy follows";
    EXPECT_EQ(seen.afterTonerOff & DXF_TONERSAVE, 0u);
    EXPECT_NE(m_out.ext.dwFeatures & DXF_TONERSAVE, 0u);
    EXPECT_NE(m_out.ext.dwFeatures & DXF_PRINTBLANKPAGES, 0u);
    EXPECT_EQ(QuillUserStuckLoops(), 0);
}

// The hidden user-name edit once came up empty and wiped the stored name
// when the page was left.
TEST_F(DetailsPageTest, LeavingThePageKeepsTheStoredAlternativeUserName) {
    // The second name holds a quote and a tilde, which IsAltJobUserNameText refuses. It must still
    // come through unchanged, because a name that was stored and not typed is not checked when the
    // page is left.
    struct Case {
        const char16_t* stored;
    } cases[] = {{u"SATO-T"}, {u"a\"quoted~name"}};
    for (const Case& c : cases) {
        std::u16string seenName;
        std::u16string basicTab = u"Basic";
        EXPECT_EQ(OnDetailsPage([&](HWND hSheet, HWND hPage) {
                      DRVDEVMODE& dm = Working(hPage);
                      dm.ext.dwFeatures |= DXF_ALTJOBUSERNAME;
                      // The copy below leaves out the terminator, so the cleared field has to
                      // supply it.
                      memset(dm.ext.szAltJobUserName, 0, sizeof dm.ext.szAltJobUserName);
                      memcpy(dm.ext.szAltJobUserName, c.stored,
                             std::char_traits<char16_t>::length(c.stored) * sizeof(char16_t));
                      // Shown again, then left for the basic page.
                      QuillUserPick(QuillUserFind(hSheet, WC_TABCONTROLW, -1, nullptr), basicTab.c_str());
                      QuillUserPick(QuillUserFind(hSheet, WC_TABCONTROLW, -1, nullptr), DetailsTab());
                      QuillUserPick(QuillUserFind(hSheet, WC_TABCONTROLW, -1, nullptr), basicTab.c_str());
                      // The page handle still leads to the working copy although the basic page is
                      // in front: a property sheet keeps the windows of visited pages until it
                      // closes. Reading here tells a name lost on leaving the page from one lost
                      // on OK.
                      seenName = Working(hPage).ext.szAltJobUserName;
                      QuillUserClick(QuillUserFind(hSheet, u"Button", IDOK, nullptr));
                  }),
                  IDOK);
        EXPECT_EQ(seenName, c.stored);
        EXPECT_EQ(std::u16string(m_out.ext.szAltJobUserName), c.stored);
    }
    EXPECT_EQ(QuillUserMessageBoxCount(), 0) << "nothing was typed, nothing to refuse";
}

// The edit is hidden on this driver's page; shown here, a name typed into it
// is checked when the page is left.
TEST_F(DetailsPageTest, ATypedUserNameWithAQuoteKeepsThePage) {
    struct Seen {
        HWND pageAfterRefusal = nullptr, page = nullptr, focus = nullptr, edit = nullptr;
        std::u16string stored;
    } seen;
    EXPECT_EQ(OnDetailsPage([&seen](HWND hSheet, HWND hPage) {
                  Working(hPage).ext.dwFeatures |= DXF_ALTJOBUSERNAME;
                  seen.page = hPage;
                  seen.edit = Item(hPage, IDC_DETAILS_ALTUSERNAME);
                  // A hidden or disabled edit cannot take the focus or keystrokes, so it is shown
                  // and enabled before the click and the typing.
                  ShowWindow(seen.edit, SW_SHOW);
                  EnableWindow(seen.edit, TRUE);
                  QuillUserClick(seen.edit);
                  QuillUserType(u"ab\"c");
                  // The answer is queued before the tab is picked, because the refusal's message
                  // box is modal and opens inside that call.
                  QuillUserAnswerMessageBox(IDOK);
                  QuillUserPick(QuillUserFind(hSheet, WC_TABCONTROLW, -1, nullptr), u"Basic");
                  seen.pageAfterRefusal = PropSheet_GetCurrentPageHwnd(hSheet);
                  seen.focus = GetFocus();
                  seen.stored = Working(hPage).ext.szAltJobUserName;
                  // Cancel closes the sheet although the bad name is still in the edit: a property
                  // sheet asks the page to validate on a page change or OK, not on Cancel. That is
                  // why a single message box is expected below.
                  QuillUserClick(QuillUserFind(hSheet, u"Button", IDCANCEL, nullptr));
              }),
              IDCANCEL);
    EXPECT_EQ(seen.pageAfterRefusal, seen.page) << "the page is kept";
    EXPECT_EQ(seen.focus, seen.edit);
    EXPECT_EQ(seen.stored.find(u'"'), std::u16string::npos);
    ASSERT_EQ(QuillUserMessageBoxCount(), 1);
    char16_t text[400] = {}, caption[80] = {};
    UINT type = 0;
    ASSERT_TRUE(QuillUserMessageBoxInfo(0, text, 400, caption, 80, &type));
    EXPECT_EQ(std::u16string(caption), GetModelPrinterName(m_pModel));
    EXPECT_NE(std::u16string(text).find(u"user name"), std::u16string::npos);
}

// The feature at the list's centre, where a double click lands, and its value.
struct CentreLine {
    INT feature = 0, value = 0;
    BOOL comboEnabled = FALSE;
};
// Returns the state after the double click, so a caller that wants to see a change has to call it
// twice and compare the results.
CentreLine DoubleClickCentre(HWND hPage) {
    HWND hList = GetDlgItem(hPage, IDC_DETAILS_FEATURES);
    QuillUserDoubleClick(hList);
    MSG msg;
    // The next value is chosen by a message posted during the double click. Without emptying the
    // queue here, the value read below would still be the old one.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {  // the posted selection of the next value
        DispatchMessageW(&msg);
    }
    CentreLine line;
    const LRESULT sel = SendMessageW(hList, LB_GETCURSEL, 0, 0);
    // The line's item data is the feature's id, so the caller can tell which feature sits at the
    // centre without relying on its position or its translated text.
    line.feature = static_cast<INT>(SendMessageW(hList, LB_GETITEMDATA, sel, 0));
    PAGECONTEXT* pCtx = PageContextOf(hPage);
    // The value comes from the working devmode, not from the text on the page, so a change that
    // was merely displayed would not count.
    line.value = GetFeatureValueIdOf(&pCtx->pSheet->dmWorking, &pCtx->pSheet->deviceInfo, line.feature);
    line.comboEnabled = IsWindowEnabled(GetDlgItem(hPage, IDC_DETAILS_VALUE));
    return line;
}

TEST_F(DetailsPageTest, ADoubleClickCyclesAFreeFeatureAndNotALockedOne) {
    struct Seen {
        INT valueBefore = 0, lockedBefore = 0;
        CentreLine free, locked;
        std::u16string label, description;
        BOOL iconShown = FALSE;
    } seen;
    EXPECT_EQ(OnDetailsPage([&seen](HWND hSheet, HWND hPage) {
                  PAGECONTEXT* pCtx = PageContextOf(hPage);
                  DRVDEVMODE& dm = pCtx->pSheet->dmWorking;
                  HWND hList = Item(hPage, IDC_DETAILS_FEATURES);
                  // The line of the halftone pattern shows its description.
                  RECT rc = {};
                  // LB_GETITEMRECT answers in the list's client coordinates, and the click goes to
                  // the middle of that rectangle. Index 1 is the second line, expected to be the
                  // halftone pattern.
                  SendMessageW(hList, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&rc));
                  QuillUserClickAt(hList, (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
                  WCHAR sz[256] = {};
                  GetDlgItemTextW(hPage, IDC_DETAILS_VALUELABEL, sz, 256);
                  seen.label = sz;
                  GetDlgItemTextW(hPage, IDC_DETAILS_DESCRIPTION, sz, 256);
                  seen.description = sz;
                  seen.iconShown = IsWindowVisible(Item(hPage, IDC_DETAILS_DESCICON));

                  seen.free = DoubleClickCentre(hPage);
                  // The value after the first double click is the one to compare with. A feature
                  // with two values goes from A to B and back to A, so the value before both
                  // clicks would equal the final one and hide the change.
                  seen.valueBefore = seen.free.value;
                  seen.free = DoubleClickCentre(hPage);
                  // Graphics mode as one image locks the centre line's feature.
                  dm.ext.dwFeatures |= DXF_BITMAPMODE;
                  // The bit was set behind the page's back; going to the basic page and returning
                  // makes the details page work out its locks again.
                  QuillUserPick(QuillUserFind(hSheet, WC_TABCONTROLW, -1, nullptr), u"Basic");
                  QuillUserPick(QuillUserFind(hSheet, WC_TABCONTROLW, -1, nullptr), DetailsTab());
                  seen.locked = DoubleClickCentre(hPage);
                  seen.lockedBefore = seen.locked.value;
                  // The first locked double click gives the reference value and this one must
                  // leave it alone. The checks below also require the same feature as before, so
                  // the lock is tested on a line that was shown to cycle.
                  seen.locked = DoubleClickCentre(hPage);
                  QuillUserClick(QuillUserFind(hSheet, u"Button", IDCANCEL, nullptr));
              }),
              IDCANCEL);
    EXPECT_EQ(seen.label, u"Halftone Pattern (&X):");
    EXPECT_FALSE(seen.description.empty());
    EXPECT_TRUE(seen.iconShown);
    EXPECT_TRUE(seen.free.comboEnabled);
    EXPECT_NE(seen.free.value, seen.valueBefore) << "feature " << seen.free.feature << " takes its next value";
    EXPECT_EQ(seen.locked.feature, seen.free.feature);
    EXPECT_FALSE(seen.locked.comboEnabled) << "feature " << seen.locked.feature << " is locked";
    EXPECT_EQ(seen.locked.value, seen.lockedBefore);
    EXPECT_EQ(QuillUserStuckLoops(), 0);
}

// The edges are what matter. 1F and 7F are refused, and between them so are the quote and the
// tilde, while the space, braces and bar pass. In the half-width forms FF60 and FFA0 are refused
// and FF9F is still accepted. Full-width kanji are refused, and the empty text is allowed, so an
// empty edit does not hold the page.
TEST(DetailsUserName, OnlyTheAllowedCharacters) {
    struct Case {
        const char16_t* text;
        BOOL allowed;
    } cases[] = {
        {u"", TRUE},      {u"Tanaka 01!", TRUE}, {u"{a}|b#", TRUE},  {u"ｻﾄｳ", TRUE},
        {u"a\"b", FALSE}, {u"~x", FALSE},        {u"佐藤", FALSE},   {u"\x7F", FALSE},
        {u"\x1F", FALSE}, {u"\xFF60", FALSE},    {u"\xFFA0", FALSE}, {u"\xFF9F", TRUE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsAltJobUserNameText(c.text), c.allowed) << Utf8(c.text);
    }
}

TEST_F(DetailsPageTest, TheVersionDialogFitsItsPictureAndOpensTheSupportPage) {
    struct Seen {
        RECT client = {}, okRect = {};
        BOOL pictureHidden = FALSE;
        INT_PTR applyEnabled = FALSE;
    } seen;
    EXPECT_EQ(OnDetailsPage([&seen](HWND hSheet, HWND hPage) {
                  // Registered before the version button is clicked, because that click does not
                  // return until the dialog has closed.
                  QuillUserWhenModal([&seen](HWND hDlg) {
                      GetClientRect(hDlg, &seen.client);
                      GetDlgItemClientRect(hDlg, IDC_VERSION_OK, &seen.okRect);
                      seen.pictureHidden = !IsWindowVisible(GetDlgItem(hDlg, IDC_VERSION_PICTURE));
                      // The support button leaves the dialog open, so OK still has to be clicked
                      // to end it.
                      QuillUserClick(GetDlgItem(hDlg, IDC_VERSION_SUPPORT));
                      QuillUserClick(GetDlgItem(hDlg, IDC_VERSION_OK));
                  });
                  QuillUserClick(Item(hPage, IDC_DETAILS_VERSION));
                  seen.applyEnabled = IsWindowEnabled(QuillUserFind(hSheet, u"Button", 0x3021, nullptr));
                  QuillUserClick(QuillUserFind(hSheet, u"Button", IDCANCEL, nullptr));
              }),
              IDCANCEL);
    EXPECT_EQ(seen.client.right, 494);
    EXPECT_GE(seen.okRect.top, 328) << "the buttons sit below the picture";
    EXPECT_LE(seen.okRect.bottom, seen.client.bottom);
    EXPECT_TRUE(seen.pictureHidden);
    ASSERT_EQ(QuillShellExecuteCallCount(), 1);
    char16_t op[16] = {}, file[128] = {};
    ASSERT_TRUE(QuillShellExecuteCall(0, op, 16, file, 128));
    EXPECT_EQ(std::u16string(op), u"open");
    EXPECT_EQ(std::u16string(file), VERSION_SUPPORT_PAGE);
    EXPECT_TRUE(seen.applyEnabled);
    EXPECT_EQ(QuillUserStuckLoops(), 0);
}

TEST_F(DetailsPageTest, TheDriverModulesCarryTheVersionTheDialogShows) {
    const std::u16string renderer = DriverDirW() + u"\\qv7TK4d.dll";
    DWORD dwTranslation = 0;
    LPVOID pBlock = GetVersionBlock(renderer.c_str(), &dwTranslation);
    ASSERT_NE(pBlock, nullptr);
    // The low word is the language, 0411 for Japanese, and the high word the code page, 04B0 for
    // Unicode.
    EXPECT_EQ(dwTranslation, 0x04B00411u);
    WCHAR sz[256] = {};
    EXPECT_TRUE(GetVersionString(sz, 256, pBlock, dwTranslation, u"ProductName"));
    EXPECT_EQ(std::u16string(sz), u"ZEV Quillstream QRIX Printer Driver");
    // A translation the block lacks falls back to the tables it has.
    EXPECT_TRUE(GetVersionString(sz, 256, pBlock, 0x04E40409u, u"ProductVersion"));
    EXPECT_EQ(std::u16string(sz), u"1.0.0.0");
    EXPECT_FALSE(GetVersionString(sz, 256, pBlock, dwTranslation, u"NoSuchName"));
    EXPECT_EQ(sz[0], 0);
    // The block belongs to the caller and is freed last, since the string lookups above read from
    // it.
    GlobalFree(pBlock);
    const std::u16string model = DriverDirW() + u"\\QVK4A60.QMD";
    EXPECT_EQ(GetVersionBlock(model.c_str(), &dwTranslation), nullptr) << "no version information";
}

TEST(VersionModelName, ChosenByThePagesPerMinute) {
    // The names follow ranges of speed, not exact values: the K4A40 name begins somewhere from 32
    // to 39 and the K4A60 name from 40 to 45. Zero falls into the lowest range and still gets a
    // name. Nothing but the speed is filled in, so no other model field may be needed for the
    // choice.
    struct Case {
        DWORD ppm;
        const char16_t* name;
    } cases[] = {{45, u"ZEV Quillstream K4A60 QRIX"},
                 {39, u"ZEV Quillstream K4A40 QRIX"},
                 {31, u"ZEV Quillstream K4A20 QRIX"},
                 {0, u"ZEV Quillstream K4A20 QRIX"}};
    for (const Case& c : cases) {
        MODELDATA model = {};
        model.hdr.dwPPM = c.ppm;
        EXPECT_EQ(std::u16string(GetSettingsDriverName(&model)), c.name) << c.ppm;
    }
}

TEST_F(DetailsPageTest, ThePageAndTheVersionDialogReadInBothLanguages) {
    // With QUILL_KEEP_PICTURES set, the pictures go to that directory to be looked at; otherwise
    // they go under the test's root path.
    const char* keep = getenv("QUILL_KEEP_PICTURES");
    const std::string dir = keep != nullptr ? std::string(keep) : RootPath();
    for (const bool japanese : {false, true}) {
        s_japanese = japanese;
        SetUiLocale(japanese ? u"411" : u"409");
        const std::string tag = japanese ? "ja" : "en";
        bool pageCaptured = false, versionCaptured = false;
        EXPECT_EQ(OnDetailsPage([&](HWND hSheet, HWND hPage) {
                      const std::string page = dir + "/details-" + tag + ".png";
                      // The capture must come first: file_size throws when the file does not
                      // exist, and the && skips it after a failed capture. The 1000-byte limit
                      // rejects a picture with next to nothing in it.
                      pageCaptured = QuillUserCapture(hSheet, page.c_str()) && std::filesystem::file_size(page) > 1000;
                      QuillUserWhenModal([&](HWND hDlg) {
                          const std::string version = dir + "/version-" + tag + ".png";
                          versionCaptured =
                              QuillUserCapture(hDlg, version.c_str()) && std::filesystem::file_size(version) > 1000;
                          QuillUserClick(GetDlgItem(hDlg, IDC_VERSION_OK));
                      });
                      QuillUserClick(Item(hPage, IDC_DETAILS_VERSION));
                      QuillUserClick(QuillUserFind(hSheet, u"Button", IDCANCEL, nullptr));
                  }),
                  IDCANCEL);
        EXPECT_TRUE(pageCaptured) << tag;
        EXPECT_TRUE(versionCaptured) << tag;
    }
    // Later tests in this process look for the English tab title again.
    s_japanese = false;
    EXPECT_EQ(QuillUserStuckLoops(), 0);
}

}  // namespace
