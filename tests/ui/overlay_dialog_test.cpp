// The form-overlay path parser over typed paths (folder and name taken, the
// four extension spellings, patterns and letter case resolved to the file,
// the limits with their statuses, a Shift-JIS folder whose trail byte is a
// backslash), and the head's fields as the overlay dialog shows them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "form_overlay.h"
#include "kernel/paths.h"
#include "overlay_dialog.h"
#include "system_root.h"

namespace {

// Feeds typed paths and a handmade overlay head to the overlay code and compares the devmode
// fields and window texts it leaves. The fixture supplies a bare frame with the combo box and the
// detail fields, so no real dialog is needed. Parse sends a path through the combo box as the
// user's typing would, and Detail reads a field back. Files are written below QuillDriveRoot,
// which the tests address as drive C:.
constexpr int kCombo = 1542;

class OverlayPathTest : public SystemRootTest {
protected:
    void SetUp() override {
        SystemRootTest::SetUp();
        std::filesystem::create_directories(QuillDriveRoot() + "/forms");
        // The one file in the folder at this point, so the pattern ord*.tq2 has a single match.
        std::ofstream(QuillDriveRoot() + "/forms/order.tq2", std::ios::binary) << std::string(256, '\0');
        hFrame = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
        CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0, 0, 300, 100, hFrame,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCombo)), nullptr, nullptr);
        // The detail fields have every second id. They start with the text "old", so a field that
        // was cleared can be told from one left alone.
        for (int id = IDC_OVERLAY_FIRST_DETAIL; id <= IDC_OVERLAY_LAST_DETAIL; id += 2) {
            CreateWindowExW(0, u"Static", u"old", WS_CHILD, 0, 0, 300, 10, hFrame,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        }
        memset(&dm, 0, sizeof dm);
    }
    void TearDown() override {
        // Destroying the frame also destroys the combo box and the detail fields, its children.
        DestroyWindow(hFrame);
        SystemRootTest::TearDown();
    }

    // Types the ANSI (code page 932) bytes into the combo and parses them.
    BOOL Parse(const std::string& ansi) {
        WCHAR wide[600] = {};
        // The -1 converts the terminating zero too. The bytes are read in the system's ANSI code
        // page, so the Shift-JIS test depends on that being 932.
        MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, wide, 600);
        SetDlgItemTextW(hFrame, kCombo, wide);
        return ParseOverlayPath(hFrame, &dm, kCombo);
    }

    std::u16string Detail(int id) {
        WCHAR sz[256] = {};
        GetDlgItemTextW(hFrame, id, sz, 256);
        return sz;
    }

    HWND hFrame = nullptr;
    DRVDEVMODE dm;
};

TEST_F(OverlayPathTest, TakesTheFolderAndTheNameOrSaysWhyNot) {
    // "C:\" and 124 letters make 127 bytes, the longest folder accepted below; one letter more
    // makes 128 and is refused with OVERLAYSTATUS_UNREADABLE.
    const std::string folder127 = "C:\\" + std::string(124, 'f');
    const std::string folder128 = "C:\\" + std::string(125, 'f');
    struct Case {
        std::string path;
        bool overlayOn;
        BOOL taken;
        DWORD status;  // 0xABCD: left for ApplyFormOverlay
        const char* folder;
        const char* name;
    };
    const Case cases[] = {
        {"C:\\forms\\order.tq2", true, TRUE, 0xABCD, "C:\\forms", "order"},
        {"C:\\forms\\ORDER.TQ2", true, TRUE, 0xABCD, "C:\\forms", "order"},  // as the file system spells it
        {"C:\\forms\\ord*.tq2", true, TRUE, 0xABCD, "C:\\forms", "order"},   // the first match
        {"C:\\new\\plan.TQ2", true, TRUE, 0xABCD, "C:\\new", "plan"},
        {"C:\\new\\plan.Tq2", true, TRUE, 0xABCD, "C:\\new", "plan"},
        {"C:\\new\\plan.tQ2", true, TRUE, 0xABCD, "C:\\new", "plan"},
        {"C:\\new\\orders12.tq2", true, TRUE, 0xABCD, "C:\\new", "orders12"},
        {folder127 + "\\a.tq2", true, TRUE, 0xABCD, folder127.c_str(), "a"},
        {"C:\\forms\\order.tq3", true, FALSE, OVERLAYSTATUS_BADTAG, "", ""},
        {"C:\\forms\\order.tQ3", true, FALSE, OVERLAYSTATUS_BADTAG, "", ""},
        {"C:\\forms\\tq2", true, FALSE, OVERLAYSTATUS_BADTAG, "", ""},
        {"order.tq2", true, FALSE, OVERLAYSTATUS_UNREADABLE, "", ""},
        {folder128 + "\\a.tq2", true, FALSE, OVERLAYSTATUS_UNREADABLE, "", ""},
        {"C:\\" + std::string(130, 'p') + "\\a.tq2", true, FALSE, OVERLAYSTATUS_UNREADABLE, "", ""},  // 141
        {"", false, FALSE, OVERLAYSTATUS_OK, "", ""},
        {"", true, FALSE, OVERLAYSTATUS_UNREADABLE, "", ""},
        // A name the devmode cannot hold whole is refused, not cut to 8 bytes.
        {"C:\\forms\\ordersxyz.tq2", true, FALSE, OVERLAYSTATUS_UNREADABLE, "", ""},
        {"C:\\forms\\monthly_order.tq2", true, FALSE, OVERLAYSTATUS_UNREADABLE, "", ""},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so a folder or name taken by the case before cannot pass for this
        // one's result.
        memset(&dm, 0, sizeof dm);
        // A marker value: finding it again after a successful parse shows that the parser left the
        // status alone.
        dm.ext.dwOverlayStatus = 0xABCD;
        dm.ext.wOverlayFlags = c.overlayOn ? OVERLAY_ON : 0;
        SetDlgItemTextW(hFrame, 2309, u"old");
        EXPECT_EQ(Parse(c.path), c.taken) << c.path;
        EXPECT_EQ(dm.ext.dwOverlayStatus, c.status) << c.path;
        EXPECT_STREQ(dm.ext.szOverlayFolder, c.folder) << c.path;
        EXPECT_STREQ(dm.ext.szOverlayName, c.name) << c.path;
        // The details are kept when the path is taken and also when the overlay is off; a refused
        // path with the overlay on empties them.
        if (c.taken || !c.overlayOn) {
            EXPECT_EQ(Detail(2309), u"old") << c.path;
        } else {
            EXPECT_EQ(Detail(2309), u"") << c.path;  // the details are cleared
        }
    }
}

TEST_F(OverlayPathTest, AShiftJisTrailByteIsNotTakenForABackslash) {
    // 表 is 0x95 0x5C in code page 932: the folder is "C:", the name 表.
    const std::string path = "C:\\\x95\x5C.tq2";
    dm.ext.wOverlayFlags = OVERLAY_ON;
    ASSERT_TRUE(Parse(path));
    EXPECT_STREQ(dm.ext.szOverlayFolder, "C:");
    // The name's second byte equals a backslash. A search by single bytes for the last one would
    // split there, giving "C:\" with a stray 0x95 as the folder and an empty name.
    EXPECT_STREQ(dm.ext.szOverlayName, "\x95\x5C");
}

TEST_F(OverlayPathTest, TheDialogShowsTheHeadFieldByFieldWithTheFirstLineWithinItsField) {
    std::string head(OVERLAYHEADER_SIZE, '\0');
    // A first line with no zero byte anywhere in its 64 bytes, nor behind them.
    for (int i = 0; i < 68; ++i) head[static_cast<size_t>(i)] = 'Z';
    // The second field starts right behind the 68 letters, so reading the first line up to a zero
    // byte would run on into this text. The expected 64 letters show that the field's width ends
    // it.
    std::memcpy(&head[68], "MONTHLY ORDER", 13);
    auto put32 = [&](size_t off, DWORD v) {
        // Writes the value low byte first: 0x00010002 becomes 02 00 01 00.
        for (int i = 0; i < 4; ++i) head[off + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put32(100, 0);
    // The version is four 16-bit parts, high word first in each value: 1 and 2 here, 3 and 4 in
    // the next, shown as 1.2.3.4.
    put32(104, 0x00010002);
    put32(108, 0x00030004);
    put32(112, OVERLAYLANG_QRIXLEVEL2);
    // High word 2 and low word 5 are shown as 2.05, the low part padded to two digits.
    put32(128, 0x00020005);
    put32(132, OVERLAYTRAY_2);
    put32(136, OVERLAYPAPER_A4);
    head[148] = static_cast<char>(OVERLAYORIENT_LANDSCAPE);
    put32(152, OVERLAYPAPER_2A4);
    head[164] = 0x51;
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before ShowOverlayHeader reads it.
    std::ofstream(QuillDriveRoot() + "/forms/month.tq2", std::ios::binary) << head;
    std::strcpy(dm.ext.szOverlayFolder, "C:\\forms");
    // The devmode holds the name without its extension, although the file is month.tq2.
    std::strcpy(dm.ext.szOverlayName, "month");

    ShowOverlayHeader(hFrame, &dm);
    EXPECT_EQ(Detail(2309), std::u16string(64, u'Z'));
    EXPECT_EQ(Detail(2311), u"MONTHLY ORDER");
    EXPECT_EQ(Detail(2313), u"TX-PLATEN for Windows QRIX版");
    EXPECT_EQ(Detail(2315), u"1.2.3.4");
    EXPECT_EQ(Detail(2317), u"QRIX Level2");
    EXPECT_EQ(Detail(2319), u"2.05");
    EXPECT_EQ(Detail(2321), u"トレイ 2");
    EXPECT_EQ(Detail(2323), u"A4");
    EXPECT_EQ(Detail(2325), u"横方向");
    EXPECT_EQ(Detail(2327), u"A4×2");
    EXPECT_EQ(Detail(2329), u"---");

    ClearOverlayInfo(hFrame);
    for (int id = IDC_OVERLAY_FIRST_DETAIL; id <= IDC_OVERLAY_LAST_DETAIL; id += 2) {
        EXPECT_EQ(Detail(id), u"") << id;
    }
}

}  // namespace
