// The interface module's icons: every icon the pages and dialogs load is in
// the module at the size they ask for and drawn; the settings icons hold
// their 16 x 16 and 32 x 32 images in greys with at most one accent colour;
// the document sheet's image lists and icon set hold them.
#include <commctrl.h>
#include <compstui.h>
#include <quillctl/user.h>
#include <winddiui.h>

#include <set>
#include <string>
#include <vector>

#include "property_pages.h"
#include "sheet_state.h"
#include "ui_printer_fixture.h"

namespace {

// The base set-up runs first, then the locale and the model are put in place before a test body
// looks at an icon. If the model does not install, the ASSERT makes the set-up fail fatally and
// gtest skips the body.
class ModuleIconsTest : public UiPrinterTest {
protected:
    void SetUp() override {
        UiPrinterTest::SetUp();
        SetUiLocale(u"409");
        ASSERT_TRUE(InstallUiModel("K4A40", true));
    }
};

// An icon's size and pixels: colour (0x00RRGGBB) where it covers, -1 where clear.
struct IconPicture {
    // The defaults, no size and no pixels, are also what PictureOf returns for an icon it cannot
    // read. Otherwise px holds cx * cy entries, row by row from the top.
    int cx = 0, cy = 0;
    std::vector<long> px;

    // Black is 0 and so counts as covered; the -1 of a clear pixel does not.
    int Covered() const {
        int n = 0;
        for (long p : px) n += p >= 0;
        return n;
    }
    // y must lie in 0 to cy - 1, as the index is not checked. A picture of no width counts as
    // clear, so a caller checks the size first.
    bool RowClear(int y) const {
        for (int x = 0; x < cx; ++x)
            if (px[static_cast<size_t>(y) * cx + x] >= 0) return false;
        return true;
    }
};

// Reads an icon back through its mask and colour bitmaps. The icon stays the caller's to destroy;
// a null or unreadable one gives an empty picture, which then fails the size checks.
IconPicture PictureOf(HICON hIcon) {
    IconPicture pic;
    ICONINFO ii = {};
    if (hIcon == nullptr || !GetIconInfo(hIcon, &ii)) return pic;
    BITMAP bm = {};
    GetObjectW(ii.hbmMask, sizeof bm, &bm);
    pic.cx = bm.bmWidth;
    // An icon without a colour bitmap stacks two masks in one bitmap, so a 16 x 32 mask means an
    // icon 16 high.
    pic.cy = ii.hbmColor != nullptr ? bm.bmHeight : bm.bmHeight / 2;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = pic.cx;
    // The negative height asks for rows from the top down. With a positive one row 0 would be the
    // bottom row and RowClear would look at the wrong edge.
    bi.bmiHeader.biHeight = -pic.cy;
    bi.bmiHeader.biPlanes = 1;
    // At 32 bits a row is exactly cx DWORDs without padding, so the two vectors of cx * cy entries
    // hold the whole image.
    bi.bmiHeader.biBitCount = 32;
    std::vector<DWORD> colour(static_cast<size_t>(pic.cx) * pic.cy), mask(colour.size());
    HDC hdc = CreateCompatibleDC(nullptr);
    GetDIBits(hdc, ii.hbmColor, 0, pic.cy, colour.data(), &bi, DIB_RGB_COLORS);
    GetDIBits(hdc, ii.hbmMask, 0, pic.cy, mask.data(), &bi, DIB_RGB_COLORS);
    DeleteDC(hdc);
    // GetIconInfo made these bitmaps for the caller. Left alone, they would leak two GDI objects
    // for each icon read.
    DeleteObject(ii.hbmColor);
    DeleteObject(ii.hbmMask);
    for (size_t i = 0; i < colour.size(); ++i) {
        // A mask bit of 0 means the icon covers the pixel and expands to black; a 1 expands to
        // white and becomes -1. The top byte is no part of the colour and is cut off on both
        // sides.
        pic.px.push_back((mask[i] & 0xFFFFFF) == 0 ? static_cast<long>(colour[i] & 0xFFFFFF) : -1);
    }
    return pic;
}

// What each page and dialog loads: the ids, how, and at what size.
struct IconLoad {
    std::vector<int> ids;
    // A non-zero size goes to LoadImageW, which also decides who destroys the icon.
    int cx, cy;  // 0: LoadIconW at the system's size
    const char* who;
};

// Both ends are included: Range(600, 620) gives 21 ids.
std::vector<int> Range(int first, int last) {
    std::vector<int> v;
    for (int id = first; id <= last; ++id) v.push_back(id);
    return v;
}

// An id may stand in more than one group because it is asked for at more than one size: 715 is
// loaded at 16 x 16 for the small list and again at the system's size.
std::vector<IconLoad> Loads() {
    std::vector<int> named = {778, 775, 776, 777, 774};
    for (int id : Range(715, 722)) named.push_back(id);
    for (int id :
         {724, 725, 727, 728, 901, 902, 768, 769, 734, 735, 783, 784, 705, 707, 709, 706, 708, 713, 712, 711, 710})
        named.push_back(id);
    for (int id : Range(789, 796)) named.push_back(id);
    std::vector<int> combos = Range(910, 922);
    for (int id : Range(930, 937)) combos.push_back(id);
    for (int id : Range(940, 945)) combos.push_back(id);
    return {
        {Range(600, 620), 0, 0, "the large image list"},
        {Range(700, 773), 16, 16, "the small image list"},
        {named, 0, 0, "the context's icons at the system's size"},
        {{703, 704, 771, 731, 732, 779, 772, 733, 736, 737, 797, 738, 780, 781}, 16, 16, "the context's small icons"},
        {{782}, 90, 30, "the basic page's wide picture"},
        {combos, 0, 0, "the basic page's combo pictures"},
        {{951}, 16, 16, "the basic page's held-job mark"},
        {{954}, 32, 32, "the paper dialogs' icon"},
        {{958, 961, 962, 963, 965, 966}, 0, 0, "the unavailable mark and the finishing combos' pictures"},
    };
}

// These four exact values are the greys; another equal mix such as 0x404040 would count as an
// accent.
bool IsGrey(long c) { return c == 0x000000 || c == 0x808080 || c == 0xC0C0C0 || c == 0xFFFFFF; }

TEST_F(ModuleIconsTest, EachIconIsThereAtTheSizeItsPageAsks) {
    const int cxIcon = GetSystemMetrics(SM_CXICON), cyIcon = GetSystemMetrics(SM_CYICON);
    for (const IconLoad& load : Loads()) {
        for (int id : load.ids) {
            SCOPED_TRACE(std::string(load.who) + ", icon " + std::to_string(id));
            HICON hIcon = load.cx == 0 ? LoadIconW(m_hInterface, MAKEINTRESOURCEW(id))
                                       : static_cast<HICON>(LoadImageW(m_hInterface, MAKEINTRESOURCEW(id), IMAGE_ICON,
                                                                       load.cx, load.cy, 0));
            // A missing icon ends the test here, while a wrong size or a blank picture is recorded
            // and the loop goes on.
            ASSERT_NE(hIcon, nullptr);
            const IconPicture pic = PictureOf(hIcon);
            EXPECT_EQ(pic.cx, load.cx == 0 ? cxIcon : load.cx);
            EXPECT_EQ(pic.cy, load.cy == 0 ? cyIcon : load.cy);
            // More than a twentieth must be covered: at 16 x 16 that is 256 / 20 = 12, so 13
            // pixels are the least that pass.
            EXPECT_GT(pic.Covered(), pic.cx * pic.cy / 20) << "drawn, not blank";
            // LoadIconW hands out a shared icon that must not be destroyed; LoadImageW without
            // LR_SHARED made one that belongs to this loop.
            if (load.cx != 0) DestroyIcon(hIcon);
        }
    }
}

// The settings icons: the large images, the small images and the locks,
// stamp densities, slants and printers of the context's icon set.
std::vector<int> SettingsIcons() {
    // The result has 98 ids: 21 large, 74 small less the 9 page pictures, and 12 named one by one.
    std::vector<int> v = Range(600, 620);
    for (int id : Range(700, 773)) {
        const bool pagePicture = (id >= 731 && id <= 738) || id == 772;  // the basic page draws its own
        if (!pagePicture) v.push_back(id);
    }
    for (int id : {780, 781, 789, 790, 791, 792, 793, 794, 795, 796, 901, 902}) v.push_back(id);
    return v;
}

// Each group keeps both images of its file, 32 x 32 and 16 x 16 of 16
// colours; each image covers part of its square in greys and one accent.
TEST_F(ModuleIconsTest, TheSettingsIconsHoldBothSizesInGreysAndOneAccent) {
    for (int id : SettingsIcons()) {
        SCOPED_TRACE("icon " + std::to_string(id));
        // Type 14 is RT_GROUP_ICON, the directory that lists an icon's images, not the pixels
        // themselves.
        HRSRC hRes = FindResourceW(m_hInterface, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(14));
        ASSERT_NE(hRes, nullptr);
        const BYTE* p = static_cast<const BYTE*>(LockResource(LoadResource(m_hInterface, hRes)));
        ASSERT_NE(p, nullptr);
        const int count = p[4] | (p[5] << 8);
        // The directory is a 6-byte header and 14 bytes for each image, so two images make 34
        // bytes. The check also keeps the loop below inside the resource.
        ASSERT_EQ(SizeofResource(m_hInterface, hRes), 6u + 14u * count);
        std::set<std::pair<int, int>> sizes;
        for (int i = 0; i < count; ++i) {
            const BYTE* e = p + 6 + 14 * i;
            // Bytes 0 and 1 of an entry are width and height. The set makes the order of the
            // images in the file irrelevant.
            sizes.insert({e[0], e[1]});
            EXPECT_EQ(e[2], 16) << "16 colours";
        }
        EXPECT_EQ(sizes, (std::set<std::pair<int, int>>{{16, 16}, {32, 32}}));
        for (int size : {16, 32}) {
            // LoadImageW would stretch another image if the size were not in the group; the size
            // check above tells the two cases apart.
            HICON hIcon = static_cast<HICON>(LoadImageW(m_hInterface, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0));
            const IconPicture pic = PictureOf(hIcon);
            DestroyIcon(hIcon);
            EXPECT_LT(pic.Covered(), size * size) << "a clear background at " << size;
            std::set<long> accents;
            for (long c : pic.px)
                if (c >= 0 && !IsGrey(c)) accents.insert(c);
            EXPECT_LE(accents.size(), 1u) << "greys and one accent colour at most, at " << size;
        }
    }
}

TEST_F(ModuleIconsTest, TheSheetsImageListsAndIconsHoldTheModulesIcons) {
    // Filled while the sheet is open and checked after it has closed, so it holds copied pixels
    // rather than handles. Counts still at -1 mean the callback never reached a page context.
    struct Seen {
        int cLarge = -1, cSmall = -1, cxLarge = 0, cyLarge = 0, cxSmall = 0, cySmall = 0;
        std::vector<DWORD> smallIndexes;
        std::vector<IconPicture> icons;
        IconPicture cell, own;
    } seen;
    // Set up before DocumentPropertiesW, since that call does not return until the sheet is closed
    // and the callback is what closes it.
    QuillUserWhenModal([&seen, this](HWND hSheet) {
        PAGECONTEXT* pCtx = PageContextOf(PropSheet_GetCurrentPageHwnd(hSheet));
        if (pCtx != nullptr) {
            seen.cLarge = ImageList_GetImageCount(pCtx->hLargeImages);
            seen.cSmall = ImageList_GetImageCount(pCtx->hSmallImages);
            ImageList_GetIconSize(pCtx->hLargeImages, &seen.cxLarge, &seen.cyLarge);
            ImageList_GetIconSize(pCtx->hSmallImages, &seen.cxSmall, &seen.cySmall);
            seen.smallIndexes.assign(pCtx->adwSmallImage, pCtx->adwSmallImage + 74);
            // These handles belong to the context, so they are read but not destroyed, unlike the
            // two icons made below.
            for (HICON hIcon : pCtx->ahIcons) seen.icons.push_back(PictureOf(hIcon));
            // The paper-size icon (703) in its 16 x 18 cell and as the module has it.
            HICON hCell = ImageList_GetIcon(pCtx->hSmallImages, static_cast<int>(pCtx->adwSmallImage[3]), ILD_NORMAL);
            seen.cell = PictureOf(hCell);
            DestroyIcon(hCell);
            HICON hOwn = static_cast<HICON>(LoadImageW(m_hInterface, MAKEINTRESOURCEW(703), IMAGE_ICON, 16, 16, 0));
            seen.own = PictureOf(hOwn);
            DestroyIcon(hOwn);
        }
        // Stands outside the null check so that the sheet is cancelled even without a context;
        // otherwise the modal call would hang the test.
        QuillUserClick(QuillUserFind(hSheet, u"Button", IDCANCEL, nullptr));
    });
    DRVDEVMODE out = {};
    EXPECT_EQ(
        DocumentPropertiesW(nullptr, m_hPrinter, m_printerName.data(), &out.dm, nullptr, DM_IN_PROMPT | DM_OUT_BUFFER),
        IDCANCEL);
    EXPECT_EQ(seen.cLarge, 21);
    EXPECT_EQ(seen.cxLarge, 32);
    EXPECT_EQ(seen.cyLarge, 32);
    EXPECT_EQ(seen.cSmall, 74);
    EXPECT_EQ(seen.cxSmall, 16);
    EXPECT_EQ(seen.cySmall, 18);
    // Icon 700 + k must sit at index k, so the lookup of entry 3 above finds icon 703.
    for (DWORD k = 0; k < seen.smallIndexes.size(); ++k) EXPECT_EQ(seen.smallIndexes[k], k) << "icon " << 700 + k;

    ASSERT_EQ(seen.icons.size(), 57u);
    for (size_t i = 0; i < seen.icons.size(); ++i) {
        SCOPED_TRACE("icon number " + std::to_string(i));
        const IconPicture& pic = seen.icons[i];
        // The order follows Loads(): 42 named icons at the system's size, then 14 small ones up to
        // index 55, then the single 90 x 30 picture at 56. A change to one of those groups moves
        // these limits.
        const int cx = i < 42 ? GetSystemMetrics(SM_CXICON) : i < 56 ? 16 : 90;
        const int cy = i < 42 ? GetSystemMetrics(SM_CYICON) : i < 56 ? 16 : 30;
        EXPECT_EQ(pic.cx, cx);
        EXPECT_EQ(pic.cy, cy);
        EXPECT_GT(pic.Covered(), 0);
    }

    // The cell shows the module's picture one row down, clear above and below.
    ASSERT_EQ(seen.cell.cx, 16);
    ASSERT_EQ(seen.cell.cy, 18);
    ASSERT_EQ(seen.own.cy, 16);
    EXPECT_TRUE(seen.cell.RowClear(0));
    EXPECT_TRUE(seen.cell.RowClear(17));
    EXPECT_GT(seen.own.Covered(), 0);
    // Skipping 16 pixels passes over row 0, and stopping at 16 * 17 leaves out row 17. The 256
    // entries between must match the module's icon in colour and in clear pixels alike.
    EXPECT_EQ(std::vector<long>(seen.cell.px.begin() + 16, seen.cell.px.begin() + 16 * 17), seen.own.px);
}

}  // namespace
