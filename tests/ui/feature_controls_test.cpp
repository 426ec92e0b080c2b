// The feature-value engine's list and combo as the details page uses them,
// worked by the scripted user on a K4A40's document sheet: a feature's line
// shows its value, the combo offers the feature's values, a choice is stored
// in the working copy and comes back after OK, a locked feature's combo is
// disabled with its locked value, and the resolution combo holds the model's
// resolutions.
#include <commctrl.h>
#include <quillctl/user.h>

#include <string>
#include <vector>

#include "details_page.h"
#include "property_pages.h"
#include "sheet_state.h"
#include "ui_printer_fixture.h"

namespace {

class FeatureControlsTest : public UiPrinterTest {
protected:
    void SetUp() override {
        UiPrinterTest::SetUp();
        SetUiLocale(u"409");
        ASSERT_TRUE(InstallUiModel("K4A40", true));
    }
    LONG ShowDocumentSheet() {
        return DocumentPropertiesW(nullptr, m_hPrinter, m_printerName.data(), &m_out.dm, nullptr,
                                   DM_IN_PROMPT | DM_OUT_BUFFER);
    }
    DRVDEVMODE m_out = {};
};

std::vector<std::u16string> Lines(HWND hList) {
    std::vector<std::u16string> lines;
    const LRESULT n = SendMessageW(hList, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        WCHAR sz[600] = {};
        SendMessageW(hList, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(sz));
        lines.push_back(sz);
    }
    return lines;
}

std::vector<std::u16string> Entries(HWND hCombo) {
    std::vector<std::u16string> entries;
    const LRESULT n = SendMessageW(hCombo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        WCHAR sz[300] = {};
        SendMessageW(hCombo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(sz));
        entries.push_back(sz);
    }
    return entries;
}

std::u16string Selected(HWND hCombo) {
    WCHAR sz[300] = {};
    const LRESULT i = SendMessageW(hCombo, CB_GETCURSEL, 0, 0);
    if (i >= 0) SendMessageW(hCombo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(sz));
    return sz;
}

TEST_F(FeatureControlsTest, TheUserChoosesAFeaturesValueAndALockedFeatureIsGreyed) {
    struct Seen {
        std::vector<std::u16string> lines, modeValues, resolutions;
        std::u16string ttValue;
        BOOL ttEnabled = TRUE;
        DWORD features = 0;
        bool lineUpdated = false;
    } seen;
    QuillUserWhenModal([&](HWND hSheet) {
        HWND hTabs = QuillUserFind(hSheet, WC_TABCONTROLW, -1, nullptr);
        ASSERT_TRUE(QuillUserPick(hTabs, u"Details"));
        HWND hPage = PropSheet_GetCurrentPageHwnd(hSheet);
        HWND hList = GetDlgItem(hPage, IDC_DETAILS_FEATURES);
        HWND hCombo = GetDlgItem(hPage, IDC_DETAILS_VALUE);
        seen.lines = Lines(hList);
        // Graphics mode: Standard or Bitmap.
        ASSERT_TRUE(QuillUserPick(hList, u"Graphics Mode\tStandard"));
        seen.modeValues = Entries(hCombo);
        ASSERT_TRUE(QuillUserPick(hCombo, u"Bitmap"));
        seen.features = PageContextOf(hPage)->pSheet->dmWorking.ext.dwFeatures;
        for (const std::u16string& line : Lines(hList)) {
            if (line == u"Graphics Mode\tBitmap") seen.lineUpdated = true;
        }
        // Bitmap mode locks the TrueType substitution to Off.
        ASSERT_TRUE(QuillUserPick(hList, u"TrueType Font Substitution\tOff"));
        seen.ttValue = Selected(hCombo);
        seen.ttEnabled = IsWindowEnabled(hCombo);
        ASSERT_TRUE(QuillUserPick(hList, u"Resolution\t600dpi"));
        seen.resolutions = Entries(hCombo);
        QuillUserClick(QuillUserFind(hSheet, u"Button", IDOK, nullptr));
    });
    EXPECT_EQ(ShowDocumentSheet(), IDOK);
    EXPECT_EQ(QuillUserStuckLoops(), 0);
    ASSERT_FALSE(seen.lines.empty());
    EXPECT_EQ(seen.lines.front(), u"Resolution\t600dpi") << "the details list starts with the resolution";
    EXPECT_EQ(seen.modeValues, (std::vector<std::u16string>{u"Standard", u"Bitmap"}));
    EXPECT_TRUE(seen.features & DXF_BITMAPMODE) << "the choice is in the working copy";
    EXPECT_TRUE(seen.lineUpdated) << "the feature's line shows the new value";
    EXPECT_EQ(seen.ttValue, u"Off");
    EXPECT_FALSE(seen.ttEnabled) << "a locked feature's combo is disabled";
    EXPECT_FALSE(seen.resolutions.empty());
    EXPECT_EQ(seen.resolutions.front().substr(seen.resolutions.front().size() - 3), u"dpi");
    EXPECT_TRUE(m_out.ext.dwFeatures & DXF_BITMAPMODE) << "and comes back after OK";
}

}  // namespace
