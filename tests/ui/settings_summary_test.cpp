// The settings summary of a K4A40: the lines the sheet's list gives, their
// values from the working copy, a value that differs from the applied copy
// marked changed and drawn red, locked lines greyed, and the summary dialog
// opened from the document sheet and closed by the user.
#include <commctrl.h>
#include <quillctl/user.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "model_data.h"
#include "property_pages.h"
#include "settings_summary.h"
#include "sheet_state.h"
#include "sheet_fixture.h"

namespace {

// One line of the tree: its text and item data.
struct Line {
    std::u16string text;
    // One value packs three: the string id in the low 16 bits, the SUMMARYLINE flags in bits 16 to
    // 23 and a character count in the top byte. So 0x070301AC reads as id 428, flags 0x03 and
    // count 7.
    DWORD data = 0;
    DWORD Flags() const { return (data >> 16) & 0xFF; }
    DWORD Count() const { return data >> 24; }
    // Takes what stands between the first '<' and the last character, which is taken to be the
    // '>'. For "Copies<3>", 9 units with the '<' at 6, that is substr(7, 1), or "3". A line
    // without brackets and a line ending in "<>" both give an empty string, so a test that must
    // tell them apart compares the whole text.
    std::u16string Value() const {
        const size_t open = text.find(u'<');
        return open == std::u16string::npos ? u"" : text.substr(open + 1, text.size() - open - 2);
    }
};

// The tree's lines by string id.
std::map<INT, Line> ReadLines(HWND hTree) {
    // Keyed by id, so of two lines with the same id the later one in the walk stays. Indexing the
    // result with an absent id makes an empty Line with no flags; a test for a line's presence
    // therefore uses count().
    std::map<INT, Line> lines;
    // A std::function rather than a plain lambda because the walk calls itself for the children of
    // each item. Siblings are followed in the loop, so the recursion is only as deep as the tree.
    std::function<void(HTREEITEM)> walk = [&](HTREEITEM h) {
        for (; h != nullptr; h = TreeView_GetNextSibling(hTree, h)) {
            WCHAR sz[700] = {};
            TVITEMW item = {};
            item.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_PARAM;
            item.hItem = h;
            item.pszText = sz;
            item.cchTextMax = 700;
            (void)TreeView_GetItem(hTree, &item);
            const DWORD data = static_cast<DWORD>(item.lParam);
            lines[static_cast<INT>(data & 0xFFFF)] = Line{sz, data};
            walk(TreeView_GetChild(hTree, h));
        }
    };
    walk(TreeView_GetRoot(hTree));
    return lines;
}

// Copies a picture only when QUILL_KEEP_PICTURES is set, and then into the folder it names,
// replacing the one of an earlier run. This form of copy_file throws on failure, so the folder has
// to exist.
void KeepPicture(const std::string& path, const char* name) {
    if (const char* keep = getenv("QUILL_KEEP_PICTURES")) {
        std::filesystem::copy_file(path, std::string(keep) + "/" + name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
}

// Pixels of the colour in the text rectangle of the line with the string id,
// as the tree was last painted.
int CountPixels(HWND tree, INT nStringId, COLORREF colour) {
    // The tree must have been painted before the call, since the pixels are read back from its
    // window; the callers capture the dialog first. The match is exact, so a blended pixel at the
    // edge of a letter does not count.
    int n = 0;
    HDC hdc = GetDC(tree);
    // The walk starts at the first line in view, so a line scrolled off above it gives 0, just
    // like a line without the colour.
    for (HTREEITEM h = TreeView_GetNextItem(tree, nullptr, TVGN_FIRSTVISIBLE); h != nullptr;
         h = TreeView_GetNextItem(tree, h, TVGN_NEXTVISIBLE)) {
        TVITEMW item = {};
        item.mask = TVIF_HANDLE | TVIF_PARAM;
        item.hItem = h;
        (void)TreeView_GetItem(tree, &item);
        if (static_cast<INT>(item.lParam & 0xFFFF) != nStringId) continue;
        // TVM_GETITEMRECT expects the item handle in the first bytes of the very rectangle it
        // fills, which is why the handle is written over rc. TRUE asks for the text's rectangle
        // instead of the whole row, which keeps the pixels beside the text out of the count.
        RECT rc = {};
        *reinterpret_cast<HTREEITEM*>(&rc) = h;
        SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rc));
        for (int y = rc.top; y < rc.bottom; ++y) {
            for (int x = rc.left; x < rc.right; ++x) {
                if (GetPixel(hdc, x, y) == colour) ++n;
            }
        }
    }
    ReleaseDC(tree, hdc);
    return n;
}

// Tests reach the summary in three ways: through the modal dialog with ShowSummary, through a tree
// they create in a bare dialog, or through the value text alone with Value and Changed. All three
// work on m_ctx and the sheet it points to.
class SettingsSummaryTest : public SheetTest {
protected:
    void SetUp() override {
        SheetTest::SetUp();
        // An ASSERT in the base only leaves the base's own SetUp, so without this check the next
        // line could use a null m_pSheet.
        if (HasFatalFailure()) return;
        // A new sheet state has no flags set, so the kind of sheet and its rights are given here;
        // tests that need a device sheet or a locked one overwrite them.
        m_pSheet->dwFlags = SHEET_MAYEDIT | SHEET_MAYWRITEDATA | SHEET_DOCUMENT;
        // CreateSettingsTree makes no tree without this list, so it is needed even though no image
        // is ever added to it here.
        m_ctx.hSmallImages = ImageList_Create(16, 18, ILC_MASK | ILC_COLOR4, 4, 0);
    }
    void TearDown() override {
        // One test destroys the list itself and sets the handle to null, and this check then keeps
        // it from being destroyed twice.
        if (m_ctx.hSmallImages != nullptr) ImageList_Destroy(m_ctx.hSmallImages);
        // The fixture makes no bold font; one found in the context at this point was put there by
        // the code under test, and it is released here with the list.
        if (m_ctx.hBoldFont != nullptr) DeleteObject(m_ctx.hBoldFont);
        // Last, because the base frees the sheet that m_ctx still points to.
        SheetTest::TearDown();
    }

    DRVDEVMODE& Working() { return m_pSheet->dmWorking; }

    // The dialog shown, its lines read (and the action run) before the
    // user closes it with the Close button.
    std::map<INT, Line> ShowSummary(std::function<void(HWND dlg, HWND tree)> look = nullptr) {
        std::map<INT, Line> lines;
        // Set up before the dialog opens, because ShowSettingsSummaryDialog returns only once the
        // dialog is closed. The lambda may capture locals by reference since it runs inside that
        // call.
        QuillUserWhenModal([&](HWND dlg) {
            HWND tree = QuillUserFind(dlg, WC_TREEVIEWW, IDC_SUMMARY_TREE, nullptr);
            EXPECT_NE(tree, nullptr);
            EXPECT_EQ(m_ctx.hSummaryTree, tree);
            EXPECT_TRUE(m_ctx.dwFlags & PAGECTX_SUMMARYDIALOG);
            // Read before look runs, so the returned lines show the dialog as it opened, whatever
            // look changes in the sheet or the tree.
            lines = ReadLines(tree);
            if (look) look(dlg, tree);
            // Without this click the modal loop would not end. It comes after look, and an ASSERT
            // that fails in look leaves only that lambda, so the dialog is still closed.
            QuillUserClick(QuillUserFind(dlg, u"Button", IDC_SUMMARY_CLOSE, nullptr));
        });
        EXPECT_EQ(ShowSettingsSummaryDialog(&m_ctx, nullptr), 1);
        EXPECT_EQ(QuillUserStuckLoops(), 0);
        EXPECT_EQ(m_ctx.hSummaryTree, nullptr) << "the dialog gives its tree back";
        // The flag and the tree handle belong to the open dialog only. A test may show the dialog
        // twice on the same context, and a flag left behind would also make CreateSettingsTree
        // choose the full list.
        EXPECT_FALSE(m_ctx.dwFlags & PAGECTX_SUMMARYDIALOG);
        return lines;
    }

    // Asks for the text alone: the last argument, where Changed receives its answer, is null. The
    // buffer starts as zeros, so a call that writes nothing reads as an empty value.
    std::u16string Value(INT id) {
        WCHAR sz[SUMMARY_VALUE_MAX + 1] = {};
        GetSummaryValueText(&m_ctx, id, sz, SUMMARY_VALUE_MAX + 1, nullptr);
        return sz;
    }
    // The text is fetched as well but dropped; only the flag is of interest. It starts as FALSE,
    // so a call that leaves it alone counts as unchanged.
    BOOL Changed(INT id) {
        WCHAR sz[SUMMARY_VALUE_MAX + 1] = {};
        BOOL f = FALSE;
        GetSummaryValueText(&m_ctx, id, sz, SUMMARY_VALUE_MAX + 1, &f);
        return f;
    }
    // Reads the string from the sheet's own language module, so that expected texts follow the
    // language of the sheet and are not spelled out in the tests. An id the module lacks gives an
    // empty string.
    std::u16string S(INT id) {
        WCHAR sz[SUMMARY_VALUE_MAX + 1] = {};
        LoadStringW(m_pSheet->hLanguage, static_cast<UINT>(id), sz, SUMMARY_VALUE_MAX + 1);
        return sz;
    }

};

TEST_F(SettingsSummaryTest, TheDialogShowsTheFullListWithAChangedValueMarked) {
    Working().dm.dmCopies = 3;  // what a page does for a change
    std::map<INT, Line> lines = ShowSummary([&](HWND dlg, HWND) {
        const std::string png = (std::filesystem::path(RootPath()) / "summary.png").string();
        EXPECT_TRUE(QuillUserCapture(dlg, png.c_str()));
        KeepPicture(png, "settings-summary-en.png");
    });
    // The full list: headings and lines of the basic, paper, image, stamp and details groups.
    for (INT id : {430, 400, 779, 419, 425, 421, 428, 424, 402, 417, 426, 879, 552, 452, 429, 432, 842}) {
        // Checked with count() first, because the indexing further down would itself add a missing
        // id to the map.
        EXPECT_TRUE(lines.count(id)) << "line " << id;
    }
    EXPECT_EQ(lines[430].text, m_printerName) << "the top line is the printer";
    EXPECT_EQ(lines[428].text, S(428) + u"<3>");
    // The count covers the label and the '<', so it is also the offset at which the value begins.
    // With the two-character Japanese label of this line it would be 3.
    EXPECT_EQ(lines[428].Count(), S(428).size() + 1);
    // Compared as a whole and not bit by bit, so a greyed bit on the copies line would fail here
    // too.
    EXPECT_EQ(lines[428].Flags(), static_cast<DWORD>(SUMMARYLINE_CHANGED | SUMMARYLINE_BRACKETED));
    EXPECT_EQ(lines[419].text, S(419) + u"<A4>");
    // Only dmCopies was altered, so a change must not spread to the other lines.
    EXPECT_FALSE(lines[419].Flags() & SUMMARYLINE_CHANGED) << "the paper is as applied";
    EXPECT_EQ(lines[400].text, S(400)) << "a heading has no value";
    EXPECT_EQ(lines[400].Flags(), 0u);
    EXPECT_EQ(lines[432].Value(), u"600dpi");
}

TEST_F(SettingsSummaryTest, TheDialogReadsInJapanese) {
    // A sheet takes its language when it is created. The English one therefore has to go first and
    // a new one be made after the locale is set to 411, the hexadecimal id of Japanese.
    FreeSheetState(m_pSheet);
    SetUiLocale(u"411");
    m_pSheet = CreateSheetState(m_hPrinter, nullptr);
    // If this fails m_pSheet is null, and TearDown then skips the free, so the sheet released
    // above is not freed a second time.
    ASSERT_NE(m_pSheet, nullptr);
    // The flags set in SetUp went with the old sheet, and so did any change to its working copy;
    // both are made again on the new one.
    m_pSheet->dwFlags = SHEET_MAYEDIT | SHEET_MAYWRITEDATA | SHEET_DOCUMENT;
    // The context still points to the freed sheet until this line.
    m_ctx.pSheet = m_pSheet;
    Working().dm.dmCopies = 3;
    // Filled while the dialog is open, as its window is gone by the time ShowSummary returns.
    std::u16string caption;
    std::map<INT, Line> lines = ShowSummary([&](HWND dlg, HWND) {
        WCHAR sz[64] = {};
        GetWindowTextW(dlg, sz, 64);
        caption = sz;
        const std::string png = (std::filesystem::path(RootPath()) / "summary-ja.png").string();
        EXPECT_TRUE(QuillUserCapture(dlg, png.c_str()));
        KeepPicture(png, "settings-summary-ja.png");
    });
    EXPECT_EQ(caption, u"設定一覧");
    EXPECT_EQ(lines[428].text, u"部数<3>");
    EXPECT_EQ(lines[425].text, u"印刷の向き<縦>");
}

TEST_F(SettingsSummaryTest, TheChangedValueIsDrawnRedAndTheOthersBlue) {
    Working().dm.dmCopies = 3;
    // Counted inside the dialog, where the tree can be read, and judged after it has closed. If
    // the capture fails the counts stay 0, and the two checks for more than 0 fail as well.
    struct Seen {
        int red = 0, blueOnCopies = 0, blueOnPaper = 0;
    } seen;
    ShowSummary([&](HWND dlg, HWND tree) {
        const std::string png = (std::filesystem::path(RootPath()) / "colours.png").string();
        ASSERT_TRUE(QuillUserCapture(dlg, png.c_str()));  // paints every window
        seen.red = CountPixels(tree, 428, RGB(255, 0, 0));
        // The value must be red instead of blue, not red beside some blue, so both colours are
        // counted on the same line.
        seen.blueOnCopies = CountPixels(tree, 428, RGB(0, 0, 255));
        seen.blueOnPaper = CountPixels(tree, 419, RGB(0, 0, 255));
    });
    EXPECT_GT(seen.red, 0) << "the changed copies are red";
    EXPECT_EQ(seen.blueOnCopies, 0);
    EXPECT_GT(seen.blueOnPaper, 0) << "the unchanged paper is blue";
}

TEST_F(SettingsSummaryTest, ALineTheUserSelectsShowsItsValueInTheDarkColours) {
    Working().dm.dmCopies = 3;
    struct Seen {
        int magenta = 0, red = 0, cyanOnPaper = 0;
        bool selected = false;
    } seen;
    ShowSummary([&](HWND dlg, HWND tree) {
        // The line is picked by its full text, so the label and the bracketed value must both
        // match what the tree shows.
        ASSERT_TRUE(QuillUserPick(tree, (S(428) + u"<3>").c_str()));
        HTREEITEM hSel = TreeView_GetSelection(tree);
        TVITEMW item = {};
        item.mask = TVIF_HANDLE | TVIF_PARAM;
        item.hItem = hSel;
        (void)TreeView_GetItem(tree, &item);
        // Confirms by the item's id that the click reached the copies line; without it, a wrong
        // colour below could also mean that another line was selected.
        seen.selected = (item.lParam & 0xFFFF) == 428;
        const std::string png = (std::filesystem::path(RootPath()) / "selected.png").string();
        ASSERT_TRUE(QuillUserCapture(dlg, png.c_str()));
        KeepPicture(png, "settings-summary-selected.png");
        // Magenta is the changed colour for a dark background and red the one for a light
        // background. Seeing the first and none of the second shows that the choice follows the
        // highlight behind the text.
        seen.magenta = CountPixels(tree, 428, RGB(255, 0, 255));
        seen.red = CountPixels(tree, 428, RGB(255, 0, 0));
        // Cyan is the dark-background colour of an unchanged value, so a single cyan pixel here
        // would mean that the paper line was drawn as if it were selected too.
        seen.cyanOnPaper = CountPixels(tree, 419, RGB(0, 255, 255));
    });
    EXPECT_TRUE(seen.selected) << "the click selects the copies line";
    EXPECT_GT(seen.magenta, 0) << "changed, on the dark highlight";
    EXPECT_EQ(seen.red, 0);
    EXPECT_EQ(seen.cyanOnPaper, 0) << "the paper line is not highlighted";
}

TEST_F(SettingsSummaryTest, ValueColoursFollowTheLineAndTheBackground) {
    struct Case {
        DWORD flags;
        COLORREF light, dark;
    };
    // Each combination of the greyed and changed flags has its own pair of colours, the first for
    // a light background and the second for a dark one.
    const Case cases[] = {
        {0, RGB(0, 0, 255), RGB(0, 255, 255)},
        {SUMMARYLINE_CHANGED, RGB(255, 0, 0), RGB(255, 0, 255)},
        {SUMMARYLINE_GREYED, RGB(0, 0, 128), RGB(192, 192, 192)},
        {SUMMARYLINE_GREYED | SUMMARYLINE_CHANGED, RGB(128, 0, 0), RGB(255, 255, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetSummaryValueColor(c.flags, RGB(255, 255, 255)), c.light) << c.flags;
        EXPECT_EQ(GetSummaryValueColor(c.flags, RGB(0, 0, 128)), c.dark) << c.flags;
    }
    // 23 R + 67 G + 10 B against 12750: just below is dark, at it light.
    EXPECT_EQ(GetSummaryValueColor(0, RGB(0, 190, 0)), RGB(0, 255, 255));  // 12730
    // 67 * 190 + 10 * 2 = 12750, exactly the limit. Two steps of blue are enough to turn the
    // answer from cyan to blue.
    EXPECT_EQ(GetSummaryValueColor(0, RGB(0, 190, 2)), RGB(0, 0, 255));    // 12750
}

TEST_F(SettingsSummaryTest, AfterApplyAndARefreshEveryValueIsUnchanged) {
    Working().dm.dmCopies = 3;
    Working().ext.wNup = 4;  // the user's choice, as a page stores it
    // The shadow copy is set along with wNup, so the devmode has the same number in both places.
    Working().ext.aShadow.wNup = 4;
    ShowSummary([&](HWND, HWND tree) {
        // The lines are read here and not taken from ShowSummary's result, which arrives only
        // after the dialog has closed.
        std::map<INT, Line> before = ReadLines(tree);
        EXPECT_TRUE(before[428].Flags() & SUMMARYLINE_CHANGED);
        EXPECT_TRUE(before[402].Flags() & SUMMARYLINE_CHANGED);
        m_pSheet->dmApplied = m_pSheet->dmWorking;  // what the page's apply does
        // Copying the devmode alters nothing in the tree by itself: the flags sit in the item
        // data, so the lines have to be refreshed before they are read again.
        RefreshSettingsTree(&m_ctx, nullptr, FALSE);
        // Goes over all the lines and not only the two that were changed, so a mark that appears
        // elsewhere during the refresh is caught too.
        for (const auto& [id, line] : ReadLines(tree)) {
            EXPECT_FALSE(line.Flags() & SUMMARYLINE_CHANGED) << "line " << id;
        }
    });
}

TEST_F(SettingsSummaryTest, LinesTheRulesLockAreGreyed) {
    Working().ext.wNup = 4;  // pages per sheet lock the manual zoom and the zoom
    Working().ext.aShadow.wNup = 4;
    // No look function is needed, since the lines are read in any case. The right to edit is still
    // in place, so what is greyed here comes from the pages per sheet alone.
    std::map<INT, Line> lines = ShowSummary();
    EXPECT_TRUE(lines[423].Flags() & SUMMARYLINE_GREYED);
    EXPECT_TRUE(lines[424].Flags() & SUMMARYLINE_GREYED);
    EXPECT_EQ(lines[424].Value(), u"---") << "no zoom with 4 pages per sheet";
    EXPECT_FALSE(lines[402].Flags() & SUMMARYLINE_GREYED) << "pages per sheet stay free";
    EXPECT_FALSE(lines[428].Flags() & SUMMARYLINE_GREYED);

    // Without the right to edit, the lines of the settings are greyed, the headings not.
    m_pSheet->dwFlags &= ~SHEET_MAYEDIT;
    lines = ShowSummary();
    for (INT id : {402, 419, 425, 426, 428, 432}) {
        EXPECT_TRUE(lines[id].Flags() & SUMMARYLINE_GREYED) << "line " << id;
    }
    EXPECT_FALSE(lines[400].Flags() & SUMMARYLINE_GREYED);
}

TEST_F(SettingsSummaryTest, TheSheetAndTheContextChooseTheList) {
    // The dialog only lends its placeholder control and is never shown by the test. Its procedure
    // answers FALSE to everything, so no code of the real summary dialog runs and the context
    // flags stay as the test sets them.
    HWND hDlg = CreateDialogParamW(m_pSheet->hLanguage, MAKEINTRESOURCEW(IDD_SETTINGS_SUMMARY), nullptr,
                                   [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    ASSERT_NE(hDlg, nullptr);
    // Makes a tree, notes which list the context was given and removes the tree again. The pointer
    // stays usable after that because the lists are global tables; the checks compare addresses,
    // not contents.
    auto listOf = [&]() {
        HWND hTree = CreateSettingsTree(&m_ctx, hDlg);
        EXPECT_NE(hTree, nullptr);
        // The tree is found under the placeholder's id, so code that looks the control up by id
        // reaches the tree without knowing of the exchange.
        EXPECT_EQ(GetDlgItem(hDlg, IDC_SUMMARY_TREE), hTree) << "the tree takes the placeholder's place";
        const SUMMARYENTRY* p = m_ctx.pSummary;
        DestroyWindow(hTree);
        return p;
    };
    EXPECT_EQ(listOf(), g_aDocumentSummary) << "a document page's dialog";

    // The placeholder is gone now: later trees need a new one.
    auto placeholder = [&]() {
        // For a child window the menu argument carries the control id, hence the cast.
        // CreateSettingsTree looks for a control with this id to replace.
        CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 10, 30, 300, 300, hDlg,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_SUMMARY_TREE)), nullptr, nullptr);
    };
    placeholder();
    m_ctx.dwFlags |= PAGECTX_SUMMARYDIALOG;
    EXPECT_EQ(listOf(), g_aFullSummary) << "the summary dialog";
    // Cleared before the device sheet is tried, so that the next list is chosen by the sheet's
    // flags and not by the dialog flag.
    m_ctx.dwFlags &= ~PAGECTX_SUMMARYDIALOG;
    placeholder();
    m_pSheet->dwFlags = SHEET_DEVICE | SHEET_MAYEDIT;
    EXPECT_EQ(listOf(), g_aDeviceSummary);

    // Without the small image list no tree is made, and the placeholder is gone.
    placeholder();
    ImageList_Destroy(m_ctx.hSmallImages);
    // Set to null at once, both to stand for the missing list and to keep TearDown from destroying
    // it again.
    m_ctx.hSmallImages = nullptr;
    EXPECT_EQ(CreateSettingsTree(&m_ctx, hDlg), nullptr);
    EXPECT_EQ(GetDlgItem(hDlg, IDC_SUMMARY_TREE), nullptr);
    DestroyWindow(hDlg);
}

TEST_F(SettingsSummaryTest, ADeviceSheetFromDeviceDataShowsNoTraysOptionsOrMemory) {
    m_pSheet->dwFlags = SHEET_DEVICE | SHEET_MAYEDIT | SHEET_MAYWRITEDATA;
    m_ctx.dwFlags = 0;
    HWND hDlg = CreateDialogParamW(m_pSheet->hLanguage, MAKEINTRESOURCEW(IDD_SETTINGS_SUMMARY), nullptr,
                                   [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    ASSERT_NE(hDlg, nullptr);
    HWND hTree = CreateSettingsTree(&m_ctx, hDlg);
    // UpdateSettingsTree works on the tree named in the context. The real dialog sets this handle
    // itself; here the test has to do it after each CreateSettingsTree.
    m_ctx.hSummaryTree = hTree;
    UpdateSettingsTree(&m_ctx);
    std::map<INT, Line> lines = ReadLines(hTree);
    for (INT id : {458, 459, 301, 451}) {
        EXPECT_TRUE(lines.count(id)) << "line " << id << " from the devmode's slots";
    }
    EXPECT_EQ(lines[301].Value(), S(485)) << "tray 1 of the K4A40";

    // The first tree took the placeholder's place, so it is destroyed and a new static control
    // with the same id put in before the second tree can be made.
    DestroyWindow(hTree);
    CreateWindowExW(0, u"Static", u"", WS_CHILD, 10, 30, 300, 300, hDlg,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_SUMMARY_TREE)), nullptr, nullptr);
    // The only setting that differs between the two trees, so the lines that vanish do so because
    // of this bit.
    Working().ext.dwOptions |= DXO_DEVICEINFO;
    hTree = CreateSettingsTree(&m_ctx, hDlg);
    m_ctx.hSummaryTree = hTree;
    UpdateSettingsTree(&m_ctx);
    lines = ReadLines(hTree);
    for (INT id : {458, 459, 301, 302, 309, 354, 451}) {
        EXPECT_FALSE(lines.count(id)) << "line " << id;
    }
    // A line that must remain. Without it an empty tree would pass the loop above.
    EXPECT_TRUE(lines.count(453));
    // Cleared before the dialog and its child tree are destroyed, so that the context is not left
    // with a dead window.
    m_ctx.hSummaryTree = nullptr;
    DestroyWindow(hDlg);
}

TEST_F(SettingsSummaryTest, ValuesOfTheSettings) {
    DRVDEVMODE& w = Working();
    struct Case {
        const char* what;
        std::function<void(DRVDEVMODE&)> set;
        INT id;
        std::function<std::u16string()> expected;
    };
    // Expected texts are functions, mostly built on S(), so they come from the sheet's language
    // module. Memory is given in KB: 65536 is 64 MB, and 98304 is 96 MB, shown as the standard
    // size plus 32MB. The sizes 81920 and 70000 are shown as the 64MB row.
    const Case cases[] = {
        {"four pages per sheet: no zoom", [](DRVDEVMODE& d) { d.ext.wNup = 4; }, 424, [] { return u"---"; }},
        {"one page at 100 %", [](DRVDEVMODE& d) { d.ext.wNup = 1; d.ext.wZoom = 100; }, 424,
         [] { return u"100 %"; }},
        {"pages per sheet by string", [](DRVDEVMODE& d) { d.ext.wNup = 4; }, 402, [&] { return S(604); }},
        {"two pages in portrait", [](DRVDEVMODE& d) { d.ext.wNup = 2; d.ext.wNupOrder = 1; d.dm.dmOrientation = 1; },
         404, [&] { return S(515); }},
        {"two pages in landscape", [](DRVDEVMODE& d) { d.ext.wNup = 2; d.ext.wNupOrder = 0; d.dm.dmOrientation = 2; },
         404, [&] { return S(516); }},
        {"two pages on a reply postcard",
         [](DRVDEVMODE& d) {
             // Orientation is 1, yet the expected string is 516, that of the landscape case with
             // the same order 0. The form name and the output paper index 0 set this case apart
             // from the plain portrait one.
             d.ext.wNup = 2; d.ext.wNupOrder = 0; d.dm.dmOrientation = 1; d.ext.wOutPaperIndex = 0;
             lstrcpynW(d.dm.dmFormName, u"往復はがき", 32);
         },
         404, [&] { return S(516); }},
        {"four pages", [](DRVDEVMODE& d) { d.ext.wNup = 4; d.ext.wNupOrder = 3; }, 404, [&] { return S(521); }},
        {"long-edge duplex", [](DRVDEVMODE& d) { d.dm.dmDuplex = 2; }, 407, [&] { return S(523); }},
        {"no output paper", [](DRVDEVMODE& d) { d.ext.szOutPaperName[0] = 0; }, 421, [&] { return S(468); }},
        {"landscape", [](DRVDEVMODE& d) { d.dm.dmOrientation = 2; }, 425, [&] { return S(528); }},
        {"automatic source", [](DRVDEVMODE& d) { d.dm.dmDefaultSource = 7; d.ext.dwCoverSheets = 0; d.ext.dwPaperDetail = 0; },
         426, [&] { return S(300); }},
        {"tray 3 (source 2 in the model)", [](DRVDEVMODE& d) { d.dm.dmDefaultSource = 2; }, 426,
         [&] { return S(303); }},
        {"a source the model does not list", [](DRVDEVMODE& d) { d.dm.dmDefaultSource = 99; }, 426,
         [] { return u""; }},
        {"cover sheets", [](DRVDEVMODE& d) { d.ext.dwCoverSheets = 1; }, 426, [&] { return S(320); }},
        {"paper per page", [](DRVDEVMODE& d) { d.ext.dwCoverSheets = 0; d.ext.dwPaperDetail = 1; }, 426,
         [&] { return S(321); }},
        {"bitmap mode", [](DRVDEVMODE& d) { d.ext.dwFeatures |= DXF_BITMAPMODE; }, 434, [&] { return S(489); }},
        {"proof", [](DRVDEVMODE& d) { d.ext.dwHoldMode = 2; }, 779, [&] { return S(764); }},
        {"job user name", [](DRVDEVMODE& d) { d.ext.dwFeatures |= DXF_JOBUSERNAME; lstrcpynW(d.ext.szJobUserName, u"alice", 17); },
         447, [] { return u"alice"; }},
        {"no job user name", [](DRVDEVMODE& d) { d.ext.dwFeatures &= ~(DXF_JOBUSERNAME | DXF_ALTJOBUSERNAME); }, 447,
         [&] { return S(502); }},
        {"sort on trays 1, 2 and 3",
         [](DRVDEVMODE& d) {
             for (DWORD s : {SLOT_FEEDER1, SLOT_FEEDER2, SLOT_FEEDER3}) d.ext.aDevSlots[s].wFlags |= DEVSLOT_INSTALLED;
             // One bit for each tray: 0x7 is trays 1, 2 and 3. The first is written with its full
             // name and the others with the number only, giving the name of tray 1 and then
             // ",2,3".
             d.ext.dwTrayCountMask = 0x7;
             d.ext.dwFeatures &= ~DXF_MANUALTRAYCOUNT;
         },
         449, [&] { return S(301) + u",2,3"; }},
        {"sort on the bypass and tray 2",
         [](DRVDEVMODE& d) {
             d.ext.aDevSlots[SLOT_MANUAL].wFlags |= DEVSLOT_INSTALLED;
             d.ext.aDevSlots[SLOT_FEEDER2].wFlags |= DEVSLOT_INSTALLED;
             // Only bit 1 is set, so tray 2. The bypass has no bit in this mask: it comes from
             // DXF_MANUALTRAYCOUNT and is listed first. Tray 2 is then the first numbered tray and
             // keeps its full name.
             d.ext.dwTrayCountMask = 0x2;
             d.ext.dwFeatures |= DXF_MANUALTRAYCOUNT;
         },
         449, [&] { return S(1307) + u"," + S(302); }},
        {"no sort trays", [](DRVDEVMODE& d) { d.ext.dwTrayCountMask = 0; d.ext.dwFeatures &= ~DXF_MANUALTRAYCOUNT; }, 449,
         [&] { return S(484); }},
        {"standard memory", [](DRVDEVMODE& d) { d.ext.dwMemoryKB = 65536; }, 459,
         [&] { return u"64MB(" + S(488) + u")"; }},
        {"16 MB more without device data", [](DRVDEVMODE& d) { d.ext.dwMemoryKB = 65536 + 16384; }, 459,
         [&] { return u"64MB(" + S(488) + u")"; }},
        {"a row of 96 MB", [](DRVDEVMODE& d) { d.ext.dwMemoryKB = 98304; }, 459,
         [&] { return u"96MB(" + S(488) + u" + 32MB)"; }},
        {"a size no row has", [](DRVDEVMODE& d) { d.ext.dwMemoryKB = 70000; }, 459,
         [&] { return u"64MB(" + S(488) + u")"; }},
        {"tray 1 not installed", [](DRVDEVMODE& d) { d.ext.aDevSlots[SLOT_FEEDER1].wFlags &= ~DEVSLOT_INSTALLED; }, 301,
         [&] { return S(484); }},
        {"tray 2 of 550 sheets",
         [](DRVDEVMODE& d) { d.ext.aDevSlots[SLOT_FEEDER2].wFlags |= DEVSLOT_INSTALLED; d.ext.aDevSlots[SLOT_FEEDER2].wValue = 3; },
         302, [&] { return S(486); }},
        {"duplex unit", [](DRVDEVMODE& d) { d.ext.aDevSlots[SLOT_DUPLEX].wFlags |= DEVSLOT_INSTALLED; }, 309,
         [&] { return S(487); }},
        {"force 600 dpi", [](DRVDEVMODE& d) { d.ext.dwOptions |= DXO_FORCE600; }, 1012, [&] { return S(1013); }},
        {"rotated", [](DRVDEVMODE& d) { d.ext.dwRotate180 = 1; }, 731, [&] { return S(572); }},
    };
    const DRVDEVMODE start = w;
    for (const Case& c : cases) {
        // Each case starts from the same copy, so no setting of an earlier case is carried over
        // and the order of the cases does not matter.
        w = start;
        c.set(w);
        EXPECT_EQ(Value(c.id), c.expected()) << c.what;
    }

    // Changed is the working copy against the applied one, field by field.
    w = start;
    EXPECT_FALSE(Changed(426));
    // Picks a source that is sure to differ: 2 when the sheet started with 1, otherwise 1.
    w.dm.dmDefaultSource = start.dm.dmDefaultSource == 1 ? 2 : 1;
    EXPECT_TRUE(Changed(426));
    w = start;
    // Flipped and not set, so the bit differs from the applied copy whatever the default is.
    w.ext.dwFeatures ^= DXF_COLLATE;
    EXPECT_TRUE(Changed(410));
    EXPECT_FALSE(Changed(412)) << "another bit of the same word";
    w = start;
    w.ext.wNup = 1;
    // The applied copy is altered this time, to 2 pages against 1 in the working copy. The zoom
    // line shows a zoom for one page per sheet and dashes for four, so it depends on wNup as well
    // as on wZoom.
    m_pSheet->dmApplied.ext.wNup = 2;
    EXPECT_TRUE(Changed(424)) << "one page per sheet in one copy only";
    EXPECT_FALSE(Changed(1094)) << "MOPYING is never changed";
}

TEST_F(SettingsSummaryTest, AnEmptySecondUserNameStillGetsItsBrackets) {
    Working().ext.dwFeatures = (Working().ext.dwFeatures & ~DXF_JOBUSERNAME) | DXF_ALTJOBUSERNAME;
    Working().ext.szAltJobUserName[0] = 0;
    std::map<INT, Line> lines;
    m_pSheet->dwFlags = SHEET_DOCUMENT | SHEET_MAYEDIT;
    HWND hDlg = CreateDialogParamW(m_pSheet->hLanguage, MAKEINTRESOURCEW(IDD_SETTINGS_SUMMARY), nullptr,
                                   [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    ASSERT_NE(hDlg, nullptr);
    m_ctx.hSummaryTree = CreateSettingsTree(&m_ctx, hDlg);
    UpdateSettingsTree(&m_ctx);
    lines = ReadLines(m_ctx.hSummaryTree);
    // The whole text is compared, since Line::Value gives an empty string for "<>" and for no
    // brackets alike.
    EXPECT_EQ(lines[447].text, S(447) + u"<>");
    // An empty value does not alter the count: it is still the label and the '<'.
    EXPECT_EQ(lines[447].Count(), S(447).size() + 1);
    EXPECT_TRUE(lines[447].Flags() & SUMMARYLINE_BRACKETED);
    m_ctx.hSummaryTree = nullptr;
    DestroyWindow(hDlg);
}

TEST_F(SettingsSummaryTest, OwnerDrawnItemsAreReadWhateverTheirLength) {
    // LBS_HASSTRINGS makes the list box keep the text itself, so the drawing code can ask for it
    // by index. The window is never shown; it only serves as the source of the item.
    HWND hList = CreateWindowExW(0, u"ListBox", u"", WS_POPUP | LBS_HASSTRINGS | LBS_OWNERDRAWFIXED, 0, 0, 200, 100,
                                 nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hList, nullptr);
    const std::u16string longText(400, u'x');
    SendMessageW(hList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(longText.c_str()));
    HDC hdc = CreateCompatibleDC(nullptr);
    // A 32-bit bitmap in memory stands in for the screen, so colours read back exactly. The
    // negative height makes it top-down, with row 0 first.
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 200;
    bi.bmiHeader.biHeight = -20;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* pvBits = nullptr;
    HBITMAP hbm = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &pvBits, nullptr, 0);
    HGDIOBJ hOld = SelectObject(hdc, hbm);
    // Filled by hand with what a list box would send its owner in WM_DRAWITEM, so single fields
    // can be altered between the calls.
    DRAWITEMSTRUCT di = {};
    di.CtlType = ODT_LISTBOX;
    di.itemID = 0;
    di.itemAction = ODA_DRAWENTIRE;
    di.itemState = ODS_SELECTED;
    di.hwndItem = hList;
    di.hDC = hdc;
    di.rcItem = RECT{0, 0, 200, 20};
    EXPECT_EQ(DrawOwnerListItem(nullptr, &di), 1);
    // The point (1, 1) lies just inside the item's corner, so it shows the colour the background
    // was filled with.
    EXPECT_EQ(GetPixel(hdc, 1, 1), GetSysColor(COLOR_HIGHLIGHT)) << "a selected item";
    di.itemState = ODS_DISABLED | ODS_SELECTED;
    EXPECT_EQ(DrawOwnerListItem(nullptr, &di), 1);
    EXPECT_EQ(GetPixel(hdc, 1, 1), GetSysColor(COLOR_BTNSHADOW)) << "disabled and selected in a list box";
    di.CtlType = ODT_BUTTON;
    EXPECT_EQ(DrawOwnerListItem(nullptr, &di), 0);
    // Back to a list box, so that the item number is the only thing wrong in the next call.
    // Windows uses -1 there when the list has no item to draw.
    di.CtlType = ODT_LISTBOX;
    di.itemID = static_cast<UINT>(-1);
    EXPECT_EQ(DrawOwnerListItem(nullptr, &di), 0);
    // A bitmap must not be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(hdc, hOld);
    DeleteObject(hbm);
    DeleteDC(hdc);
    DestroyWindow(hList);
}

}  // namespace
