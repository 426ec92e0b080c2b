// Icons, bitmaps, menus and message boxes from the window system: an icon
// read from the test module (its pixels and transparency), the system's
// icons, menus and their state, message boxes answered by the scripted
// user (buttons in the user's language, Esc, the default button), and
// dialog templates cut short or damaged refused without a window.
#include <gtest/gtest.h>

#include <quillctl/kernel.h>
#include <quillctl/user.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include "system_root.h"
#include "user/dialogs/dialog_template.h"
#include "userdlg.h"

namespace {

// Resources are loaded from a test module or from the system, then checked through what the window
// system answers: pixels, handles, menu states, return values. SetUp loads the module that most
// tests read from, and TearDown frees it after checking that no scripted action is left over.
// Modal calls block until they are answered, so a test queues its scripted actions first and makes
// the call afterwards. IconPixels is the shared way to look at an icon: it draws on white, so a
// transparent pixel reads as white.
class ResourcesTest : public SystemRootTest {
protected:
    void SetUp() override {
        SystemRootTest::SetUp();
        m_mod = LoadLibraryW(u"qtuserdlg");
        ASSERT_NE(m_mod, nullptr);
    }
    void TearDown() override {
        // An action still queued here means a test scripted input that no modal loop took, for
        // example because a box closed earlier than expected.
        EXPECT_EQ(QuillUserPendingActions(), 0);
        FreeLibrary(m_mod);
        SystemRootTest::TearDown();
    }
    HMODULE m_mod = nullptr;
};

// Draws an icon on white and answers the pixel colours at the given points.
std::vector<COLORREF> IconPixels(HICON icon, int size, std::initializer_list<POINT> at) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateCompatibleBitmap(dc, size, size);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = size;
    // A negative height makes the rows run from the top down.
    bi.bmiHeader.biHeight = -size;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    DeleteObject(bm);
    // A 32-bit section stores each colour in full, so GetPixel can be compared with exact RGB
    // values.
    bm = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bm);
    RECT all{0, 0, size, size};
    FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    std::vector<COLORREF> out;
    for (POINT p : at) out.push_back(GetPixel(dc, p.x, p.y));
    // The bitmap has to leave the DC before it is deleted, since a selected bitmap cannot be
    // deleted properly.
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
    return out;
}

TEST_F(ResourcesTest, IconFromTheModuleKeepsItsColoursAndTransparency) {
    HICON icon = LoadIconW(m_mod, MAKEINTRESOURCEW(IDI_INFO));
    ASSERT_NE(icon, nullptr);
    // The corner is outside the disc (white shows through), the middle is
    // the white square, between them the blue disc (RGB 20, 80, 200).
    auto px = IconPixels(icon, 32, {{0, 0}, {16, 16}, {16, 4}});
    EXPECT_EQ(px[0], RGB(255, 255, 255));
    EXPECT_EQ(px[1], RGB(255, 255, 255));
    EXPECT_EQ(px[2], RGB(20, 80, 200));
    ICONINFO ii{};
    ASSERT_TRUE(GetIconInfo(icon, &ii));
    BITMAP bm{};
    GetObjectW(ii.hbmColor, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, 32);
    // GetIconInfo creates new bitmaps for the caller, so both are deleted here, separately from
    // the icon.
    DeleteObject(ii.hbmColor);
    DeleteObject(ii.hbmMask);
    // Loaded at 16 x 16, the image is scaled.
    HICON small = (HICON)LoadImageW(m_mod, MAKEINTRESOURCEW(IDI_INFO), IMAGE_ICON, 16, 16, 0);
    ASSERT_NE(small, nullptr);
    // The point (8, 2) is (16, 4) of the 32-pixel icon halved, so it lands in the same blue area.
    EXPECT_EQ(IconPixels(small, 16, {{8, 2}})[0], RGB(20, 80, 200));
    EXPECT_TRUE(DestroyIcon(small));
    // The first call already freed this unshared icon, so its handle is no longer valid.
    EXPECT_FALSE(DestroyIcon(small));
    // Errors: no such icon, no such module resource type.
    SetLastError(0);
    EXPECT_EQ(LoadIconW(m_mod, MAKEINTRESOURCEW(999)), nullptr);
    // The id exists, but as an icon. The resource type is part of the lookup, so asking for a
    // bitmap finds nothing.
    EXPECT_EQ(LoadBitmapW(m_mod, MAKEINTRESOURCEW(IDI_INFO)), nullptr);
}

// LoadIconW and LR_SHARED answer one handle for one icon at one size, which
// DestroyIcon leaves; a load without LR_SHARED is the caller's own copy.
TEST_F(ResourcesTest, SharedLoadsOfAModuleIconAnswerOneHandle) {
    HICON a = LoadIconW(m_mod, MAKEINTRESOURCEW(IDI_INFO));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(LoadIconW(m_mod, MAKEINTRESOURCEW(IDI_INFO)), a);
    // LoadIconW loads at the system's default icon size, 32 x 32 here, so an explicit shared load
    // at that size meets the same handle.
    EXPECT_EQ(LoadImageW(m_mod, MAKEINTRESOURCEW(IDI_INFO), IMAGE_ICON, 32, 32, LR_SHARED), a);
    // The call reports success although the shared icon stays; the next load shows that the handle
    // is still the one in use.
    EXPECT_TRUE(DestroyIcon(a));
    EXPECT_EQ(LoadIconW(m_mod, MAKEINTRESOURCEW(IDI_INFO)), a);
    HICON small = (HICON)LoadImageW(m_mod, MAKEINTRESOURCEW(IDI_INFO), IMAGE_ICON, 16, 16, LR_SHARED);
    ASSERT_NE(small, nullptr);
    EXPECT_NE(small, a) << "another size is another icon";
    EXPECT_EQ(LoadImageW(m_mod, MAKEINTRESOURCEW(IDI_INFO), IMAGE_ICON, 16, 16, LR_SHARED), small);
    HICON own1 = (HICON)LoadImageW(m_mod, MAKEINTRESOURCEW(IDI_INFO), IMAGE_ICON, 16, 16, 0);
    HICON own2 = (HICON)LoadImageW(m_mod, MAKEINTRESOURCEW(IDI_INFO), IMAGE_ICON, 16, 16, 0);
    ASSERT_NE(own1, nullptr);
    EXPECT_NE(own1, own2);
    EXPECT_NE(own1, small);
    EXPECT_TRUE(DestroyIcon(own1));
    EXPECT_FALSE(DestroyIcon(own1));
    EXPECT_TRUE(DestroyIcon(own2));
}

TEST_F(ResourcesTest, SystemIconsAreDistinctAndShared) {
    struct Row {
        LPCWSTR id;
        COLORREF middleRing;
    };
    const Row rows[] = {{IDI_ERROR, RGB(200, 30, 30)}, {IDI_WARNING, RGB(240, 200, 0)},
                        {IDI_INFORMATION, RGB(0, 84, 227)}, {IDI_QUESTION, RGB(0, 84, 227)}};
    for (const Row& r : rows) {
        HICON a = LoadIconW(nullptr, r.id);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(LoadIconW(nullptr, r.id), a) << "the system's icons are shared";
        EXPECT_EQ(IconPixels(a, 32, {{6, 24}})[0], r.middleRing);
        EXPECT_TRUE(DestroyIcon(a));
        EXPECT_EQ(LoadIconW(nullptr, r.id), a) << "and survive DestroyIcon";
    }
}

TEST_F(ResourcesTest, MenusFromTheModuleAndTheirState) {
    HMENU bar = LoadMenuW(m_mod, MAKEINTRESOURCEW(IDM_CONTEXT));
    ASSERT_NE(bar, nullptr);
    // The popup still belongs to the bar, so the test destroys only the bar at the end.
    HMENU pop = GetSubMenu(bar, 0);
    ASSERT_NE(pop, nullptr);
    EXPECT_EQ(GetMenuItemCount(pop), 3);
    EXPECT_EQ(GetMenuItemID(pop, 0), (UINT)IDM_WHATSTHIS);
    // The state is a set of flags, so the one under test is masked out before comparing.
    EXPECT_EQ(GetMenuState(pop, 1, MF_BYPOSITION) & MF_SEPARATOR, (UINT)MF_SEPARATOR);
    // A search by command also goes into submenus, which is why an item of the popup is found from
    // the bar.
    EXPECT_EQ(GetMenuState(bar, IDM_RESET, MF_BYCOMMAND) & MF_GRAYED, (UINT)MF_GRAYED);
    WCHAR text[32];
    // The length counts the ampersand but not the closing null: "&What's This?" has 13 characters.
    EXPECT_EQ(GetMenuStringW(bar, IDM_WHATSTHIS, text, 32, MF_BYCOMMAND), 13);
    EXPECT_EQ(std::u16string(text), u"&What's This?");
    // The answer is the state before the call, so checking an unchecked item reports MF_UNCHECKED
    // and the next call reports MF_CHECKED. EnableMenuItem below follows the same rule.
    EXPECT_EQ(CheckMenuItem(pop, IDM_WHATSTHIS, MF_CHECKED), (DWORD)MF_UNCHECKED);
    EXPECT_EQ(CheckMenuItem(pop, IDM_WHATSTHIS, MF_UNCHECKED), (DWORD)MF_CHECKED);
    EXPECT_EQ(EnableMenuItem(pop, IDM_RESET, MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(CheckMenuItem(pop, 12345, MF_CHECKED), (DWORD)-1);
    // A popup with TPM_RETURNCMD answers the person's choice; none queued: 0.
    HWND owner = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // The choice is queued first because TrackPopupMenu does not return until the menu is closed.
    // It serves one call, so the second gets 0.
    QuillUserChooseMenuItem(IDM_RESET);
    EXPECT_EQ(TrackPopupMenu(pop, TPM_RETURNCMD, 0, 0, 0, owner, nullptr), IDM_RESET);
    EXPECT_EQ(TrackPopupMenu(pop, TPM_RETURNCMD, 0, 0, 0, owner, nullptr), 0);
    DestroyWindow(owner);
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_EQ(GetMenuItemCount(pop), -1) << "the popup went with its menu";
}

TEST_F(ResourcesTest, MessageBoxesAnswerAsTheirButtonsSay) {
    struct Row {
        const char* what;
        UINT type;
        std::function<void()> script;
        int result;
        std::vector<std::u16string> buttons;
    };
    // Captions follow the user's language, so it is set before any row compares them.
    QuillSetUserLanguage(0x0409);
    const std::vector<Row> rows = {
        {"Yes", MB_YESNO, [] { QuillUserAnswerMessageBox(IDYES); }, IDYES, {u"&Yes", u"&No"}},
        {"Enter takes the default button (the second)", MB_YESNOCANCEL | MB_DEFBUTTON2,
         [] { QuillUserWhenModal([](HWND) { QuillUserKey(VK_RETURN, 0); }); }, IDNO, {u"&Yes", u"&No", u"Cancel"}},
        {"Esc cancels where there is Cancel", MB_OKCANCEL,
         [] { QuillUserWhenModal([](HWND) { QuillUserKey(VK_ESCAPE, 0); }); }, IDCANCEL, {u"OK", u"Cancel"}},
        {"Esc on an OK box answers OK", MB_OK | MB_ICONWARNING,
         [] { QuillUserWhenModal([](HWND) { QuillUserKey(VK_ESCAPE, 0); }); }, IDOK, {u"OK"}},
        {"Esc on Yes/No does nothing; No then", MB_YESNO,
         [] {
             // Two actions are queued. If Esc closed the box, the result would not be IDNO and the
             // second action would remain for TearDown to report.
             QuillUserWhenModal([](HWND) { QuillUserKey(VK_ESCAPE, 0); });
             QuillUserAnswerMessageBox(IDNO);
         },
         IDNO, {u"&Yes", u"&No"}},
        {"a mnemonic", MB_RETRYCANCEL, [] { QuillUserWhenModal([](HWND) { QuillUserKey('R', QUILL_ALT); }); },
         IDRETRY, {u"&Retry", u"Cancel"}},
    };
    for (const Row& r : rows) {
        // Static storage lets the callback use the list without capturing it. It outlives each
        // row, so it is emptied before the next one.
        static std::vector<std::u16string> s_buttons;
        s_buttons.clear();
        // Queued ahead of the row's own script, so the captions are read while the box is still
        // open.
        QuillUserWhenModal([](HWND box) {
            // The walk follows the order of the child windows, so the expected lists fix the order
            // of the buttons as well as their text. The class check keeps the message text out.
            for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                WCHAR cls[16], text[32];
                GetClassNameW(c, cls, 16);
                GetWindowTextW(c, text, 32);
                if (std::u16string(cls) == u"Button") s_buttons.push_back(text);
            }
        });
        r.script();
        EXPECT_EQ(MessageBoxW(nullptr, u"Message text", u"Caption", r.type), r.result) << r.what;
        EXPECT_EQ(s_buttons, r.buttons) << r.what;
    }
    // In Japanese the buttons speak Japanese.
    QuillSetUserLanguage(0x0411);
    static std::u16string s_no;
    QuillUserWhenModal([](HWND box) {
        WCHAR t[32];
        // The No button is read by its id, although the box is then answered with Yes.
        GetWindowTextW(GetDlgItem(box, IDNO), t, 32);
        s_no = t;
    });
    QuillUserAnswerMessageBox(IDYES);
    EXPECT_EQ(MessageBoxW(nullptr, u"保存しますか?", nullptr, MB_YESNO), IDYES);
    EXPECT_EQ(s_no, u"いいえ(&N)");
    EXPECT_EQ(QuillUserStuckLoops(), 0);
}

TEST_F(ResourcesTest, MessageBoxPicture) {
    QuillSetUserLanguage(0x0411);
    static std::string s_path;
    s_path = RootPath() + "/box.png";
    // The picture is taken first and the answer queued second, since the box must still exist when
    // it is captured.
    QuillUserWhenModal([](HWND box) { EXPECT_TRUE(QuillUserCapture(box, s_path.c_str())); });
    QuillUserAnswerMessageBox(IDOK);
    EXPECT_EQ(MessageBoxW(nullptr, u"用紙サイズと出力用紙サイズが異なります。\nこのまま印刷しますか?", u"印刷設定",
                          MB_OKCANCEL | MB_ICONEXCLAMATION),
              IDOK);
    EXPECT_TRUE(std::filesystem::exists(s_path));
    // With this variable set, the picture is also kept in the named folder. The folder must exist,
    // because this form of copy_file throws on failure; an older picture is replaced.
    if (const char* keep = getenv("QUILL_KEEP_PICTURES"))
        std::filesystem::copy_file(s_path, std::string(keep) + "/box.png", std::filesystem::copy_options::overwrite_existing);
}

TEST_F(ResourcesTest, DialogTemplatesCutShortAreRefused) {
    HRSRC r = FindResourceW(m_mod, MAKEINTRESOURCEW(IDD_OPTIONS), RT_DIALOG);
    ASSERT_NE(r, nullptr);
    const BYTE* t = (const BYTE*)LockResource(LoadResource(m_mod, r));
    DWORD size = SizeofResource(m_mod, r);
    user::DialogDesc d;
    // The whole template has to parse first, or the refusals below would prove nothing about the
    // cuts.
    ASSERT_TRUE(user::ParseDialogTemplate(t, size, &d));
    EXPECT_EQ(d.items.size(), 18u);
    EXPECT_EQ(d.title, u"Print Options");
    EXPECT_EQ(d.face, u"MS Shell Dlg");
    // Every shorter cut is read within its bytes (the copy is exactly that
    // long, so a read past it would be caught) and refused.
    for (DWORD cut = 0; cut < size; ++cut) {
        // At cut 0 the vector is empty and data() may be null, so a size of zero has to be refused
        // before any byte is read.
        std::vector<BYTE> copy(t, t + cut);
        EXPECT_FALSE(user::ParseDialogTemplate(copy.data(), copy.size(), &d)) << "cut at " << cut;
    }
    // A template that cannot be found gives -1, which a dialog's own result should therefore not
    // use.
    EXPECT_EQ(DialogBoxParamW(m_mod, MAKEINTRESOURCEW(4242), nullptr, nullptr, 0), -1);
}

}  // namespace

namespace {

// An icon widened as the pages widen theirs for an image list: its mask and
// colours stretched one row down into 16 x 18 bitmaps, and made an icon again.
TEST_F(ResourcesTest, IconBitmapsRoundTripThroughCreateIconIndirect) {
    HICON src = (HICON)LoadImageW(m_mod, MAKEINTRESOURCEW(IDI_INFO), IMAGE_ICON, 16, 16, 0);
    ASSERT_NE(src, nullptr);
    ICONINFO ii{};
    ASSERT_TRUE(GetIconInfo(src, &ii));
    BITMAP bmMask{}, bmColor{};
    GetObjectW(ii.hbmMask, sizeof(bmMask), &bmMask);
    GetObjectW(ii.hbmColor, sizeof(bmColor), &bmColor);
    EXPECT_EQ(bmMask.bmBitsPixel, 1);
    EXPECT_EQ(bmColor.bmWidth, 16);
    HDC from = CreateCompatibleDC(nullptr), to = CreateCompatibleDC(nullptr);
    // Planes and depth are taken from the source bitmaps, so the copies below need no change of
    // format.
    HBITMAP mask = CreateBitmap(16, 18, bmMask.bmPlanes, bmMask.bmBitsPixel, nullptr);
    HBITMAP color = CreateBitmap(16, 18, bmColor.bmPlanes, bmColor.bmBitsPixel, nullptr);
    SetStretchBltMode(to, BLACKONWHITE);
    HGDIOBJ of = SelectObject(from, ii.hbmMask), ot = SelectObject(to, mask);
    // White in a mask means transparent. The copy fills rows 1 to 16 of 18, so rows 0 and 17 keep
    // this fill.
    PatBlt(to, 0, 0, 16, 18, WHITENESS);
    StretchBlt(to, 0, 1, 16, 16, from, 0, 0, bmColor.bmWidth, bmColor.bmHeight, SRCCOPY);
    SelectObject(from, ii.hbmColor);
    SelectObject(to, color);
    // Transparent pixels need black in the colour bitmap: the mask keeps the background there, and
    // combining it with black leaves it unchanged.
    PatBlt(to, 0, 0, 16, 18, BLACKNESS);
    StretchBlt(to, 0, 1, 16, 16, from, 0, 0, bmColor.bmWidth, bmColor.bmHeight, SRCCOPY);
    // Both bitmaps must be out of the DCs before the icon is built from them, as a bitmap can be
    // selected into only one DC at a time.
    SelectObject(from, of);
    SelectObject(to, ot);
    ICONINFO made{TRUE, ii.xHotspot + 1, ii.yHotspot + 1, mask, color};
    // The new icon gets its own copies, so mask and color still belong to the test.
    HICON wide = CreateIconIndirect(&made);
    ASSERT_NE(wide, nullptr);
    ICONINFO back{};
    ASSERT_TRUE(GetIconInfo(wide, &back));
    EXPECT_EQ(back.xHotspot, ii.xHotspot + 1);
    EXPECT_EQ(back.yHotspot, ii.yHotspot + 1);
    // The first and last rows are transparent; the picture moved down a row.
    auto px = IconPixels(wide, 18, {{8, 0}, {8, 17}, {8, 2}, {8, 9}});
    EXPECT_EQ(px[0], RGB(255, 255, 255));
    EXPECT_EQ(px[1], RGB(255, 255, 255));
    // At size 18 the rows are drawn one to one, so row 2 shows source row 1 and row 9 shows source
    // row 8, the middle of the picture. Only the width is stretched, from 16 to 18.
    EXPECT_EQ(px[2], RGB(20, 80, 200));
    EXPECT_EQ(px[3], RGB(255, 255, 255)) << "the white square, one row lower";
    // Six bitmaps are owned here: a pair from each GetIconInfo call and the pair created above.
    for (HGDIOBJ o : {(HGDIOBJ)ii.hbmMask, (HGDIOBJ)ii.hbmColor, (HGDIOBJ)back.hbmMask, (HGDIOBJ)back.hbmColor,
                      (HGDIOBJ)mask, (HGDIOBJ)color})
        DeleteObject(o);
    DeleteDC(from);
    DeleteDC(to);
    DestroyIcon(wide);
    DestroyIcon(src);
}

}  // namespace
