// The TrueType-substitution table editor, worked by the scripted user from
// the configuration page: a row set to a printer font stored as its pair,
// every row printed in its own face stored as four zero bytes, the built-in
// defaults, a damaged stored table, and the editor that only shows.
#include <quillctl/user.h>

#include <string>
#include <vector>

#include "device_pages.h"
#include "device_sheet_fixture.h"
#include "property_pages.h"

namespace {

class TTSubstTableTest : public DeviceSheetTest {
protected:
    void SetUp() override {
        DeviceSheetTest::SetUp();
        ASSERT_TRUE(InstallUiModel("K4A40", true));
    }

    // Opens the editor from the configuration page, runs fn in it, then OK on the sheet.
    void WithEditor(const std::function<void(HWND hDlg)>& fn) {
        // fn runs while the editor is open and has to close it itself, with OK or Cancel.
        // Everything is finished when RunDeviceSheet returns, so a test can read the stored table
        // right after this call.
        RunDeviceSheet([&fn](HWND hSheet) { EXPECT_TRUE(OpenDialog(ShowPage(hSheet, u"Configuration"), 1064, fn)); });
    }

    // Works a row as a user would: select it in the list (2001), then pick the printer font in
    // 2004. The list must show the new value at once, before OK. If the key has no row, the
    // assertion leaves before anything is picked.
    static void SetRow(HWND hDlg, const char16_t* pszKey, const char16_t* pszValue) {
        HWND hList = GetDlgItem(hDlg, 2001);
        const int row = FindListRow(hList, pszKey);
        ASSERT_GE(row, 0) << Utf8(pszKey);
        ChooseListRow(hList, row);
        EXPECT_EQ(Text(hDlg, 2003), pszKey) << "the key text follows the row";
        EXPECT_TRUE(QuillUserPick(GetDlgItem(hDlg, 2004), pszValue));
        EXPECT_EQ(ListText(hList, row, 1), pszValue);
    }
};

// The stored form of pairs: each string with its terminator, nothing after.
std::vector<BYTE> Pairs(const std::vector<std::u16string>& strings) {
    std::vector<BYTE> out;
    for (const std::u16string& s : strings) {
        const BYTE* p = reinterpret_cast<const BYTE*>(s.c_str());
        // The + 1 takes in the terminator that c_str() guarantees: "Courier" becomes 8 units, 16
        // bytes.
        out.insert(out.end(), p, p + (s.size() + 1) * sizeof(char16_t));
    }
    return out;
}

// Keys and values alternate, four pairs in all. The tests compare whole byte arrays, so the order
// matters. The @ names are the faces for vertical writing.
const std::vector<std::u16string> kBuiltIn = {u"ＭＳ ゴシック", u"ｺﾞｼｯｸ", u"@ＭＳ ゴシック", u"@ｺﾞｼｯｸ",
                                              u"ＭＳ 明朝",     u"明朝",  u"@ＭＳ 明朝",     u"@明朝"};

TEST_F(TTSubstTableTest, ARowSetToAPrinterFontIsStoredAsItsPairInRowOrder) {
    WithEditor([](HWND hDlg) {
        SetRow(hDlg, u"MS Gothic", u"ｺﾞｼｯｸ");
        QuillUserClick(GetDlgItem(hDlg, IDOK));
    });
    std::vector<std::u16string> expected = kBuiltIn;
    // The whole table is written, not just the change: the untouched built-in pairs come first and
    // the new pair follows them.
    expected.insert(expected.end(), {u"MS Gothic", u"ｺﾞｼｯｸ"});
    EXPECT_EQ(PrinterData(u"TBL_TTSubstTable"), Pairs(expected));
    EXPECT_EQ(PrinterDword(u"TBL_TTSubstDefault"), 0) << "the printer now prints with the table";
}

TEST_F(TTSubstTableTest, EveryRowInItsOwnFaceStoresFourZeroBytes) {
    WithEditor([](HWND hDlg) {
        // These are the four keys of kBuiltIn, the only rows with a substitution at the start, so
        // no pair is left afterwards.
        for (const char16_t* key : {u"ＭＳ ゴシック", u"@ＭＳ ゴシック", u"ＭＳ 明朝", u"@ＭＳ 明朝"}) {
            SetRow(hDlg, key, u"(no substitution)");
        }
        QuillUserClick(GetDlgItem(hDlg, IDOK));
    });
    // In the form that Pairs builds, four zero bytes are two empty strings, one pair with nothing
    // in it.
    EXPECT_EQ(PrinterData(u"TBL_TTSubstTable"), (std::vector<BYTE>{0, 0, 0, 0}));
}

TEST_F(TTSubstTableTest, DefaultsBringBackTheBuiltInPairs) {
    const std::vector<BYTE> mine = Pairs({u"Courier New", u"Courier"});
    ASSERT_TRUE(PutPrinterData(u"TBL_TTSubstTable", REG_BINARY, mine.data(), static_cast<DWORD>(mine.size())));
    WithEditor([](HWND hDlg) {
        HWND hList = GetDlgItem(hDlg, 2001);
        EXPECT_EQ(ListText(hList, FindListRow(hList, u"Courier New"), 1), u"Courier");
        // A stored table takes the place of the built-in pairs and is not added to them, so this
        // row has no substitution here.
        EXPECT_EQ(ListText(hList, FindListRow(hList, u"ＭＳ 明朝"), 1), u"(no substitution)");
        // 1002 resets the rows in the open editor; the printer's value changes only with the OK
        // that follows.
        QuillUserClick(GetDlgItem(hDlg, 1002));
        EXPECT_EQ(ListText(hList, FindListRow(hList, u"Courier New"), 1), u"(no substitution)");
        QuillUserClick(GetDlgItem(hDlg, IDOK));
    });
    EXPECT_EQ(PrinterData(u"TBL_TTSubstTable"), Pairs(kBuiltIn));
}

TEST_F(TTSubstTableTest, AStoredTableCutShortIsReadOnlyAsFarAsItsWholeStrings) {
    // The second value lacks its terminator and a stray byte follows.
    std::vector<BYTE> damaged = Pairs({u"ＭＳ 明朝", u"明朝", u"ＭＳ ゴシック"});
    const std::u16string cut = u"ｺﾞｼ";
    // Copies 3 units, 6 bytes, from data() without a terminator. With the stray byte after them, 7
    // bytes follow the last whole string, an odd number.
    damaged.insert(damaged.end(), reinterpret_cast<const BYTE*>(cut.data()),
                   reinterpret_cast<const BYTE*>(cut.data()) + cut.size() * 2);
    damaged.push_back(0x41);
    ASSERT_TRUE(PutPrinterData(u"TBL_TTSubstTable", REG_BINARY, damaged.data(), static_cast<DWORD>(damaged.size())));
    // Filled inside the editor and checked after it has closed. Both would stay empty, and fail,
    // if the editor never opened.
    std::u16string mincho, gothic;
    WithEditor([&](HWND hDlg) {
        HWND hList = GetDlgItem(hDlg, 2001);
        mincho = ListText(hList, FindListRow(hList, u"ＭＳ 明朝"), 1);
        gothic = ListText(hList, FindListRow(hList, u"ＭＳ ゴシック"), 1);
        QuillUserClick(GetDlgItem(hDlg, IDCANCEL));
    });
    EXPECT_EQ(mincho, u"明朝");
    // The key was whole but its value was not, so the pair is dropped; the cut-off name is not
    // shown as a font.
    EXPECT_EQ(gothic, u"(no substitution)");
    EXPECT_EQ(PrinterData(u"TBL_TTSubstTable"), damaged) << "Cancel writes nothing";
}

TEST_F(TTSubstTableTest, WithoutTheRightToEditTheEditorOnlyShows) {
    HANDLE hUser = OpenAsUser();
    ASSERT_NE(hUser, nullptr);
    const std::vector<BYTE> before = PrinterData(u"TBL_TTSubstTable");
    struct Seen {
        std::vector<int> visible;
        std::u16string value;
        // A start value other than the 1 expected below, so a dialog that never ran cannot pass.
        INT_PTR result = -2;
    } seen;
    RunDeviceSheet(
        [&seen](HWND hSheet) {
            HWND hPage = ShowPage(hSheet, u"Configuration");
            // Has to be set up before the dialog is shown, because ShowTTSubstTableDialog returns
            // only after the dialog has closed.
            QuillUserWhenModal([&seen](HWND hDlg) {
                // Asks about the controls in a fixed order and keeps the visible ones, so the
                // result can be compared as a plain list.
                for (int id : {2001, 2002, 2003, 2004, IDOK, IDCANCEL, 1002, 2601}) {
                    if (IsWindowVisible(GetDlgItem(hDlg, id))) seen.visible.push_back(id);
                }
                HWND hList = GetDlgItem(hDlg, 2001);
                seen.value = ListText(hList, FindListRow(hList, u"ＭＳ 明朝"), 1);
                // With OK and Cancel hidden, 2601 is the button that closes the dialog.
                QuillUserClick(GetDlgItem(hDlg, 2601));
            });
            seen.result = ShowTTSubstTableDialog(hPage);
        },
        true, hUser);
    // The handle was in use by the sheet, so it is closed only after RunDeviceSheet has returned.
    ClosePrinter(hUser);
    EXPECT_EQ(seen.visible, (std::vector<int>{2001, 2601}));
    EXPECT_EQ(seen.value, u"明朝") << "the table shows";
    EXPECT_EQ(seen.result, 1);
    EXPECT_EQ(PrinterData(u"TBL_TTSubstTable"), before);
}

}  // namespace
