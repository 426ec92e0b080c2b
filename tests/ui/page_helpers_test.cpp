// The shared page helpers and the help menu: an icon widened to the small
// image list's 16 x 18 cell, the summary tree's item of a setting, and the
// "What's this?" menu of a control with and without a help id.
#include <quillctl/shell.h>
#include <quillctl/user.h>

#include <cstring>
#include <vector>

#include "context_help.h"
#include "page_helpers.h"
#include "sheet_state.h"
#include "ui_printer_fixture.h"

namespace {

// A 16 x 16 icon: opaque everywhere, red in its colour bitmap, hotspot (3, 5).
HICON RedIcon() {
    std::vector<DWORD> red(16 * 16, 0x00FF0000);  // B, G, R, A: red
    std::vector<WORD> opaque(16, 0);              // 1-bit rows of 16 pixels, 0 = opaque
    HBITMAP hbmColor = CreateBitmap(16, 16, 1, 32, red.data());
    HBITMAP hbmMask = CreateBitmap(16, 16, 1, 1, opaque.data());
    ICONINFO ii = {};
    ii.fIcon = TRUE;
    ii.xHotspot = 3;
    ii.yHotspot = 5;
    ii.hbmMask = hbmMask;
    ii.hbmColor = hbmColor;
    // CreateIconIndirect copies both bitmaps, so the sources are deleted here. The caller owns the
    // icon and must destroy it.
    HICON hIcon = CreateIconIndirect(&ii);
    DeleteObject(hbmColor);
    DeleteObject(hbmMask);
    return hIcon;
}

// The pixels of a 16-pixel-wide bitmap's rows: 32-bit words, or 1-bit rows as 0 / 1 per pixel.
std::vector<DWORD> Pixels(HBITMAP hbm, int height) {
    BITMAP bm = {};
    GetObjectW(hbm, sizeof bm, &bm);
    // Rows are stored with the bitmap's own stride, which may be wider than the pixels need, so
    // the buffer is sized and stepped by bmWidthBytes. The height passed in must not exceed the
    // bitmap's.
    std::vector<BYTE> bytes(static_cast<size_t>(bm.bmWidthBytes) * height);
    GetBitmapBits(hbm, static_cast<LONG>(bytes.size()), bytes.data());
    std::vector<DWORD> px(16 * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < 16; ++x) {
            const BYTE* row = bytes.data() + static_cast<size_t>(y) * bm.bmWidthBytes;
            if (bm.bmBitsPixel == 1) {
                // The leftmost pixel is the highest bit of its byte: x = 10 is in byte 1, shifted
                // right by 5.
                px[y * 16 + x] = (row[x / 8] >> (7 - x % 8)) & 1;
            } else {
                DWORD v;
                memcpy(&v, row + x * 4, 4);
                // The top byte is masked off, so the comparisons see colour alone and do not
                // depend on alpha.
                px[y * 16 + x] = v & 0x00FFFFFF;
            }
        }
    }
    return px;
}

TEST(PageHelpersTest, AnIconMovesOneRowDownInItsCell) {
    HICON hIcon = RedIcon();
    ASSERT_NE(hIcon, nullptr);
    HICON hCell = MakeImageListIcon(hIcon);
    ASSERT_NE(hCell, nullptr);
    ICONINFO ii = {};
    ASSERT_TRUE(GetIconInfo(hCell, &ii));
    // The hotspot (3, 5) becomes (4, 6), one more in both directions.
    EXPECT_EQ(ii.xHotspot, 4u);
    EXPECT_EQ(ii.yHotspot, 6u);
    BITMAP bm = {};
    ASSERT_EQ(GetObjectW(ii.hbmMask, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 16);
    EXPECT_EQ(bm.bmHeight, 18);
    // The 18 rows are one blank row, the 16 of the picture and one blank row, so picture row y is
    // found at y + 1.
    const std::vector<DWORD> mask = Pixels(ii.hbmMask, 18);
    const std::vector<DWORD> color = Pixels(ii.hbmColor, 18);
    for (int x = 0; x < 16; ++x) {
        EXPECT_EQ(mask[x], 1u) << "top row transparent at " << x;
        EXPECT_EQ(mask[17 * 16 + x], 1u) << "bottom row transparent at " << x;
        EXPECT_EQ(mask[1 * 16 + x], 0u) << "the picture starts on row 1";
        EXPECT_EQ(mask[16 * 16 + x], 0u) << "and ends on row 16";
        // A pixel is transparent when its mask bit is 1 and its colour is 0; with another colour
        // it would invert what lies beneath.
        EXPECT_EQ(color[x], 0u);
        EXPECT_EQ(color[1 * 16 + x], 0x00FF0000u);
        EXPECT_EQ(color[16 * 16 + x], 0x00FF0000u);
        EXPECT_EQ(color[17 * 16 + x], 0u);
    }
    // GetIconInfo hands out copies of the two bitmaps, which the caller must delete in addition to
    // the icon.
    DeleteObject(ii.hbmMask);
    DeleteObject(ii.hbmColor);
    DestroyIcon(hCell);
    DestroyIcon(hIcon);
    EXPECT_EQ(MakeImageListIcon(nullptr), nullptr);
}

TEST(PageHelpersTest, TheSummaryItemOfASettingIsFoundByItsPlaceInTheList) {
    // The entry with -1 ends the list. Id 427 is the third entry, index 2, and so belongs to the
    // third tree item, 0x102.
    static const SUMMARYENTRY kList[] = {{0, 400}, {1, 426}, {1, 427}, {0, 500}, {-1, 0}};
    PAGECONTEXT ctx = {};
    ctx.pSummary = kList;
    // These handles are made-up numbers that are compared and not used as tree items.
    for (int i = 0; i < 4; ++i) ctx.ahTreeItems[i] = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(0x100 + i));
    EXPECT_EQ(FindSettingsTreeItem(&ctx, 427), reinterpret_cast<HTREEITEM>(0x102));
    EXPECT_EQ(FindSettingsTreeItem(&ctx, 400), reinterpret_cast<HTREEITEM>(0x100));
    EXPECT_EQ(FindSettingsTreeItem(&ctx, 999), nullptr) << "not in the list";
    ctx.pSummary = nullptr;
    // A page without a summary list has no item to find, even for an id that was found before.
    EXPECT_EQ(FindSettingsTreeItem(&ctx, 400), nullptr);
}

TEST(ContextHelpTest, TheHelpIdComesFromThePagesTable) {
    // Id 1001 stands here twice and the first entry wins. A help id of 0 counts as no help, and
    // the closing pair of zeros ends the search, so id 0 is not found either.
    static const HELPIDPAIR kTable[] = {{1001, 5001}, {1002, 0}, {1001, 6001}, {0, 0}};
    PAGECONTEXT ctx = {};
    struct Case {
        INT id;
        BOOL found;
        DWORD helpId;
    };
    const Case cases[] = {{1001, TRUE, 5001}, {1002, FALSE, 0}, {1003, FALSE, 0}, {0, FALSE, 0}};
    for (const Case& c : cases) {
        // A leftover value from an earlier lookup: a miss must reset it to 0.
        ctx.dwHelpId = 77;
        EXPECT_EQ(LookupHelpId(&ctx, c.id, kTable), c.found) << c.id;
        EXPECT_EQ(ctx.dwHelpId, c.helpId) << c.id;
    }
}

class HelpMenuTest : public UiPrinterTest {
protected:
    void SetUp() override {
        UiPrinterTest::SetUp();
        // The locale is set before a sheet state is created, because the menu text is compared in
        // English.
        SetUiLocale(u"409");
        ASSERT_TRUE(InstallUiModel("K4A40", true));
    }
};

// Returning TRUE for WM_INITDIALOG lets the dialog manager set the focus; FALSE for other messages
// leaves them to its default handling.
INT_PTR CALLBACK QuietPageProc(HWND, UINT uMsg, WPARAM, LPARAM) { return uMsg == WM_INITDIALOG; }

TEST_F(HelpMenuTest, OnlyAControlWithAHelpIdGetsTheMenu) {
    SHEETSTATE* pSheet = CreateSheetState(m_hPrinter, nullptr);
    ASSERT_NE(pSheet, nullptr);
    // The page's template is loaded from this language module, so the test cannot go on without
    // it.
    ASSERT_NE(pSheet->hLanguage, nullptr);
    PAGECONTEXT ctx = {};
    ctx.pSheet = pSheet;
    HWND hFrame =
        CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 600, 500, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hFrame, nullptr);
    HWND hPage = CreateDialogParamW(pSheet->hLanguage, MAKEINTRESOURCEW(520), hFrame, QuietPageProc, 0);
    ASSERT_NE(hPage, nullptr);
    // A child counts as visible only while its parents are shown too, so frame and page are both
    // shown before a point on the control is used.
    ShowWindow(hPage, SW_SHOW);
    HWND hNotice = GetDlgItem(hPage, 1000);
    ASSERT_NE(hNotice, nullptr);
    RECT rc = {};
    GetWindowRect(hNotice, &rc);
    // Screen coordinates are packed as in a context-menu message, y in the high word and x in the
    // low one: x = 120, y = 30 gives 0x001E0078. The mask keeps a negative x from spilling into y.
    const LPARAM atNotice =
        static_cast<LPARAM>(((rc.top + rc.bottom) / 2) << 16 | (((rc.left + rc.right) / 2) & 0xFFFF));

    static const HELPIDPAIR kWithNotice[] = {{1000, 4242}, {0, 0}};
    static const HELPIDPAIR kWithout[] = {{1001, 4243}, {0, 0}};
    // Queued before the call, since the menu waits for a choice while it is open.
    QuillUserChooseMenuItem(0);
    EXPECT_TRUE(ShowWhatsThisMenu(&ctx, hPage, hPage, atNotice, kWithNotice));
    EXPECT_EQ(ctx.dwHelpId, 4242u);
    EXPECT_EQ(ctx.hHelpTarget, hNotice);
    char16_t menu[64] = {};
    QuillUserLastMenuText(menu, 64);
    EXPECT_EQ(std::u16string(menu), u"&What's This?");

    // Cleared so that the target set by the first call cannot hide one set by the second.
    ctx.hHelpTarget = nullptr;
    EXPECT_FALSE(ShowWhatsThisMenu(&ctx, hPage, hPage, atNotice, kWithout)) << "no help id, no menu";
    EXPECT_EQ(ctx.hHelpTarget, nullptr);
    DestroyWindow(hFrame);
    // Freed after the windows are gone, because the page was built from this state's language
    // module.
    FreeSheetState(pSheet);
}

TEST_F(HelpMenuTest, ATopicIsAskedOfHtmlHelpWithTheDesktopAsOwner) {
    const int before = QuillHelpCallCount();
    EXPECT_NE(ShowHelpTopic(nullptr, u"C:\\help\\qrix.chm", HELP_COMMAND_CONTEXT, HELP_ID_PAGE), nullptr);
    ASSERT_EQ(QuillHelpCallCount(), before + 1);
    char16_t file[64] = {};
    UINT command = 0;
    DWORD_PTR data = 0;
    ASSERT_TRUE(QuillHelpCall(before, file, 64, &command, &data));
    EXPECT_EQ(std::u16string(file), u"C:\\help\\qrix.chm");
    // The plain numbers pin the values of HELP_COMMAND_CONTEXT and HELP_ID_PAGE as they reach HTML
    // Help.
    EXPECT_EQ(command, 15u);
    EXPECT_EQ(data, 32785u);
    // HTML Help's own answer passes through: no file, no viewer.
    EXPECT_EQ(ShowHelpTopic(nullptr, u"", HELP_COMMAND_CONTEXT, HELP_ID_PAGE), nullptr);
}

}  // namespace
