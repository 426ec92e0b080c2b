// The output-paper table editor, worked by the scripted user from the
// configuration page: a paper printed on another one stored and followed by
// the document settings, the conversion papers that cannot be changed, and a
// paper too large for the printer that cannot be printed on itself.
#include <quillctl/user.h>

#include <algorithm>
#include <string>
#include <vector>

#include "device_sheet_fixture.h"
#include "model_data.h"

namespace {

// Opens the output-paper editor from the configuration page, lets a callback work its list and
// combo box, and checks what the dialog showed and what it left behind. WithEditor carries the
// callback through the sheet into the dialog, and ChooseRow selects the paper whose output is then
// read or changed. Callbacks end by clicking OK or Cancel; after OK the stored table is decoded by
// StoredPairs and a document is merged to see the table take effect.
class OutPaperTableTest : public DeviceSheetTest {
protected:
    void SetUp() override {
        DeviceSheetTest::SetUp();
        ASSERT_TRUE(InstallUiModel("K4A40", true));
    }

    void WithEditor(const std::function<void(HWND hDlg)>& fn) {
        RunDeviceSheet([&fn](HWND hSheet) { EXPECT_TRUE(OpenDialog(ShowPage(hSheet, u"Configuration"), 3315, fn)); });
    }

    // Returns the row so that the caller can read its column 1, the output paper, after a change.
    // A key that is not found is reported and the callback goes on with a negative row.
    static int ChooseRow(HWND hDlg, const char16_t* pszKey) {
        HWND hList = GetDlgItem(hDlg, 2101);
        const int row = FindListRow(hList, pszKey);
        EXPECT_GE(row, 0) << Utf8(pszKey);
        ChooseListRow(hList, row);
        return row;
    }
};

// The stored pairs as (key, value).
std::vector<std::pair<std::u16string, std::u16string>> StoredPairs(const std::vector<BYTE>& bytes) {
    std::vector<std::u16string> strings;
    std::u16string cur;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // Two bytes make one UTF-16 unit, low byte first: 0x41 0x00 is "A". An odd byte at the end
        // is ignored by the loop's bound.
        const char16_t c = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (c == 0) {
            // A zero unit ends a string, even an empty one; text with no zero behind it is
            // dropped.
            strings.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    std::vector<std::pair<std::u16string, std::u16string>> pairs;
    // Keys and values alternate. An extra zero that closes the list adds one empty string without
    // a partner, and the bound leaves it out: K, V, "" gives the single pair (K, V).
    for (size_t i = 0; i + 1 < strings.size(); i += 2) pairs.emplace_back(strings[i], strings[i + 1]);
    return pairs;
}

TEST_F(OutPaperTableTest, APaperPrintedOnAnotherIsStoredAndTheDocumentSettingsFollow) {
    WithEditor([](HWND hDlg) {
        const int row = ChooseRow(hDlg, u"B5 (JIS)");
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hDlg, 2104)));
        EXPECT_TRUE(QuillUserPick(GetDlgItem(hDlg, 2104), u"A4"));
        // The row shows the new paper at once, before OK stores it.
        EXPECT_EQ(ListText(GetDlgItem(hDlg, 2101), row, 1), u"A4");
        QuillUserClick(GetDlgItem(hDlg, IDOK));
    });
    const auto pairs = StoredPairs(PrinterData(u"TBL_OutPaperTable"));
    auto has = [&pairs](const char16_t* k, const char16_t* v) {
        return std::find(pairs.begin(), pairs.end(), std::make_pair(std::u16string(k), std::u16string(v))) !=
               pairs.end();
    };
    EXPECT_TRUE(has(u"B5 (JIS)", u"A4"));
    EXPECT_TRUE(has(u"A3->B4", u"B4 (JIS)")) << "the conversion papers keep theirs";
    EXPECT_TRUE(has(u"A4->B5", u"B5 (JIS)"));
    for (const auto& p : pairs) EXPECT_NE(p.first, u"A4") << "a paper printed on itself is not stored";

    DRVDEVMODE in = DocumentDefaults(), out = {};
    // Name and number are set to the same form, so the input does not describe two different
    // papers.
    lstrcpynW(in.dm.dmFormName, u"B5 (JIS)", CCHFORMNAME);
    in.dm.dmPaperSize = static_cast<SHORT>(FormPosition(u"B5 (JIS)"));
    // The document takes its output paper from the table, not a paper of its own.
    in.ext.dwFeatures &= ~DXF_USEROUTPAPER;
    // The extra data keeps a second copy of the feature flags, so the bit is cleared in both.
    in.ext.aShadow.dwFeatures &= ~DXF_USEROUTPAPER;
    // With both buffer flags and no prompt flag the settings are merged into out without a dialog,
    // and success is IDOK.
    ASSERT_EQ(
        DocumentPropertiesW(nullptr, m_hPrinter, m_printerName.data(), &out.dm, &in.dm, DM_IN_BUFFER | DM_OUT_BUFFER),
        IDOK);
    EXPECT_EQ(std::u16string(out.ext.szOutPaperName), u"A4") << "B5 (JIS) documents print on A4";
}

TEST_F(OutPaperTableTest, TheConversionPapersCannotBeChanged) {
    std::vector<BOOL> editable;
    WithEditor([&editable](HWND hDlg) {
        for (const char16_t* key : {u"A3->B4", u"Letter", u"B5x2->B5"}) {
            ChooseRow(hDlg, key);
            editable.push_back(IsWindowEnabled(GetDlgItem(hDlg, 2104)));
        }
        HWND hList = GetDlgItem(hDlg, 2101);
        EXPECT_EQ(ListText(hList, FindListRow(hList, u"A3->B4"), 1), u"B4 (JIS)");
        QuillUserClick(GetDlgItem(hDlg, IDCANCEL));
    });
    // Letter stands between two locked papers, so the combo box must be disabled, enabled again
    // and disabled once more as the selection moves.
    EXPECT_EQ(editable, (std::vector<BOOL>{FALSE, TRUE, FALSE}));
}

TEST_F(OutPaperTableTest, APaperTheModelCannotTakeIsNotPrintedOnItself) {
    // The count before the action is also the index of the next message box, which is how its text
    // is fetched below.
    const int before = QuillUserMessageBoxCount();
    std::u16string shown, combo;
    WithEditor([&](HWND hDlg) {
        // Ledger is longer than the model's largest paper: it prints on the default paper.
        const int row = ChooseRow(hDlg, u"Ledger");
        EXPECT_EQ(ListText(GetDlgItem(hDlg, 2101), row, 1), u"A4");
        // The answer is queued before the pick, because the box opens while the pick is still
        // being handled.
        QuillUserAnswerMessageBox(IDOK);
        EXPECT_TRUE(QuillUserPick(GetDlgItem(hDlg, 2104), u"Same as Paper Size"));
        // Both texts are read before Cancel, while the dialog still exists.
        shown = ListText(GetDlgItem(hDlg, 2101), row, 1);
        combo = Text(hDlg, 2104);
        QuillUserClick(GetDlgItem(hDlg, IDCANCEL));
    });
    ASSERT_EQ(QuillUserMessageBoxCount() - before, 1);
    WCHAR text[256] = {}, caption[128] = {};
    UINT type = 0;
    QuillUserMessageBoxInfo(before, text, 256, caption, 128, &type);
    EXPECT_EQ(std::u16string(text), u"The chosen output size cannot be used with this paper. Check the output size.");
    EXPECT_EQ(std::u16string(caption), std::u16string(GetModelPrinterName(m_pModel)));
    EXPECT_EQ(shown, u"A4");
    EXPECT_EQ(combo, u"A4") << "the combo goes back to the row's paper";
}

}  // namespace
