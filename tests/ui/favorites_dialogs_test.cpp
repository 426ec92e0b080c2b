// The favorites dialogs worked by the scripted user: a favorite registered
// under a new name and under a stored one, refused names, the full table;
// a favorite renamed, a duplicate name refused, and a favorite deleted in the
// manage dialog; and pictures of both dialogs in both languages.
#include <commctrl.h>
#include <quillctl/user.h>
#include <winspool.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "favorites_dialogs.h"
#include "favorites_store.h"
#include "property_pages.h"
#include "sheet_state.h"
#include "ui_printer_fixture.h"

namespace {

// Drives the register and manage dialogs with simulated clicks and typing, then checks both the
// controls and the stored table. A dialog call does not return until its dialog closes, so each
// test first queues a callback with QuillUserWhenModal; the callback does the typing and must also
// close the dialog. What was stored is read back raw from the printer value TBL_PresetTable. The
// sheet state, the page context and the owner window are shared by the helpers and made anew for
// each test, after the base fixture has set up the printer.
class FavoritesDialogsTest : public UiPrinterTest {
protected:
    void SetUp() override {
        UiPrinterTest::SetUp();
        SetUiLocale(u"409");
        ASSERT_TRUE(InstallUiModel("K4A40", true));
        OpenSheet();
    }
    void TearDown() override {
        CloseSheet();
        UiPrinterTest::TearDown();
    }

    // A failed ASSERT here only leaves this helper, so members may still be null afterwards;
    // CloseSheet allows for that. SetUp calls it last, so nothing there runs on with a half-opened
    // sheet.
    void OpenSheet() {
        m_pSheet = CreateSheetState(m_hPrinter, nullptr);
        ASSERT_NE(m_pSheet, nullptr);
        // Adds the edit and write bits to whatever CreateSheetState set, because these tests
        // change the table and store it.
        m_pSheet->dwFlags |= SHEET_MAYEDIT | SHEET_MAYWRITEDATA;
        // Only pSheet is filled in. hSummaryTree stays null here, which is why the summary is
        // tested from a real document sheet further down.
        m_ctx = PAGECONTEXT{};
        m_ctx.pSheet = m_pSheet;
        // The seven built-ins take positions 0 to 6, so the first user favorite a test adds lands
        // at position 7.
        if (PrinterData(u"TBL_PresetTable").empty()) {
            ASSERT_TRUE(WriteBuiltinFavorites(m_hPrinter, m_pModel));
        }
        m_hPage = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400, nullptr, nullptr, nullptr,
                                  nullptr);
        ASSERT_NE(m_hPage, nullptr);
    }
    // Each handle is checked and then cleared, so this works after a partly failed OpenSheet and
    // does nothing on a second call. It has to run before the base TearDown.
    void CloseSheet() {
        if (m_hPage != nullptr) DestroyWindow(m_hPage);
        m_hPage = nullptr;
        if (m_pSheet != nullptr) FreeSheetState(m_pSheet);
        m_pSheet = nullptr;
    }

    // The division drops a trailing partial record, and an empty value gives an empty vector
    // without reaching memcpy.
    std::vector<PRESETRECORD> Table() {
        const std::vector<BYTE> bytes = PrinterData(u"TBL_PresetTable");
        std::vector<PRESETRECORD> records(bytes.size() / sizeof(PRESETRECORD));
        if (!records.empty()) memcpy(records.data(), bytes.data(), records.size() * sizeof(PRESETRECORD));
        return records;
    }

    // Changes a copy of the working settings, so dmWorking keeps its own copy count. The current
    // count is one past the last position, so the record is appended.
    void StoreUserFavorite(const char16_t* name, short copies) {
        DRVDEVMODE dm = m_pSheet->dmWorking;
        dm.dm.dmCopies = copies;
        PRESETRECORD rec;
        BuildUserFavorite(&rec, 0, name, u"stored before", &dm, TRUE);
        ASSERT_TRUE(StoreFavorite(nullptr, &m_ctx, CountFavorites(&m_ctx), &rec));
    }

    SHEETSTATE* m_pSheet = nullptr;
    PAGECONTEXT m_ctx = {};
    HWND m_hPage = nullptr;
};

// The edit inside the name combo of the register dialog.
HWND NameEdit(HWND hDlg) { return QuillUserFind(GetDlgItem(hDlg, IDC_REGISTER_NAME), u"Edit", -1, nullptr); }

// Replaces an edit's text by typing, as a person would.
void Retype(HWND hEdit, const char16_t* text) {
    // Clicks for the focus, moves the caret behind the last character and sends one Backspace per
    // character. The length is read once before the loop because the text shrinks as it runs. An
    // empty text just clears the edit.
    QuillUserClick(hEdit);
    QuillUserKey(VK_END, 0);
    const int cch = GetWindowTextLengthW(hEdit);
    for (int i = 0; i < cch; ++i) QuillUserKey(VK_BACK, 0);
    QuillUserType(text);
}

std::u16string Text(HWND hwnd) {
    // Holds 299 characters and the terminator; longer text comes back cut off.
    WCHAR sz[300] = {};
    GetWindowTextW(hwnd, sz, 300);
    return sz;
}

std::u16string LastMessageCaption() {
    char16_t text[512] = {}, caption[64] = {};
    UINT type = 0;
    // The index is count minus one, so at least one message box must have been shown. Callers
    // assert the count first.
    QuillUserMessageBoxInfo(QuillUserMessageBoxCount() - 1, text, 512, caption, 64, &type);
    return caption;
}

TEST_F(FavoritesDialogsTest, RegisteringStoresTheWorkingSettingsUnderTheTypedName) {
    m_pSheet->dmWorking.dm.dmCopies = 4;
    m_pSheet->dmWorking.ext.wNup = 2;
    QuillUserWhenModal([](HWND hDlg) {
        ASSERT_NE(NameEdit(hDlg), nullptr);
        QuillUserClick(NameEdit(hDlg));
        QuillUserType(u"Weekly report");
        EXPECT_EQ(Text(GetDlgItem(hDlg, 1700)), u"The printer's standard settings.") << "the favorite's comment";
        Retype(GetDlgItem(hDlg, 1700), u"4 copies, 2 pages per sheet");
        QuillUserClick(GetDlgItem(hDlg, IDOK));
    });
    EXPECT_EQ(ShowRegisterFavoriteDialog(&m_ctx, m_hPage), 1);
    const std::vector<PRESETRECORD> table = Table();
    // Seven built-ins and the new one.
    ASSERT_EQ(table.size(), 8u);
    const PRESETRECORD& rec = table[7];
    EXPECT_EQ(std::u16string(rec.szName), u"Weekly report");
    EXPECT_EQ(std::u16string(rec.szComment), u"4 copies, 2 pages per sheet");
    // Without the PRESET_BUILTIN flag the record counts as a user favorite.
    EXPECT_EQ(rec.dwFlags, 0u);
    EXPECT_EQ(rec.dwId, 7u);
    // The image in the record is a whole DRVDEVMODE, so it can be read in place.
    const auto* image = reinterpret_cast<const DRVDEVMODE*>(rec.abImage);
    EXPECT_EQ(image->dm.dmCopies, 4);
    EXPECT_EQ(image->ext.wNup, 2);
    EXPECT_EQ(m_pSheet->dmWorking.ext.wFavoriteId, 7);
    EXPECT_EQ(std::u16string(m_pSheet->dmWorking.ext.szFavoriteNameEdit), u"Weekly report");

    // The same name again replaces that favorite.
    m_pSheet->dmWorking.dm.dmCopies = 6;
    QuillUserWhenModal([](HWND hDlg) {
        // Nothing is typed this time: wFavoriteId is 7 after the first round, and the dialog has
        // to preselect that name. OK alone then overwrites position 7, and the table stays at
        // eight.
        EXPECT_EQ(Text(NameEdit(hDlg)), u"Weekly report") << "the working copy's favorite is chosen";
        QuillUserClick(GetDlgItem(hDlg, IDOK));
    });
    EXPECT_EQ(ShowRegisterFavoriteDialog(&m_ctx, m_hPage), 1);
    const std::vector<PRESETRECORD> after = Table();
    ASSERT_EQ(after.size(), 8u);
    EXPECT_EQ(reinterpret_cast<const DRVDEVMODE*>(after[7].abImage)->dm.dmCopies, 6);
    EXPECT_EQ(QuillUserStuckLoops(), 0);
}

TEST_F(FavoritesDialogsTest, AnEmptyOrReservedNameIsRefusedAndTheDialogStays) {
    // The two Japanese names are refused although the interface runs in locale 409, so the check
    // does not depend on the language shown.
    const char16_t* const names[] = {u"", u"標準", u"マル秘"};
    for (const char16_t* name : names) {
        SCOPED_TRACE(Utf8(name));
        const int boxes = QuillUserMessageBoxCount();
        bool stayed = false;
        // Capturing by reference works because the callback runs inside the Show call below, while
        // these locals still exist.
        QuillUserWhenModal([&](HWND hDlg) {
            Retype(NameEdit(hDlg), name);
            // The answer has to be queued before the click on OK, since the message box opens and
            // waits inside that click.
            QuillUserAnswerMessageBox(IDOK);
            QuillUserClick(GetDlgItem(hDlg, IDOK));
            // After a refusal the dialog must still exist and its name edit must be empty, even
            // when a reserved name was typed.
            stayed = IsWindow(hDlg) && Text(NameEdit(hDlg)).empty();
            // The dialog stays open after the refusal, so it has to be cancelled or the Show call
            // would not return. Cancelling gives 2, OK gives 1.
            QuillUserClick(GetDlgItem(hDlg, IDCANCEL));
        });
        EXPECT_EQ(ShowRegisterFavoriteDialog(&m_ctx, m_hPage), 2);
        EXPECT_TRUE(stayed);
        ASSERT_EQ(QuillUserMessageBoxCount(), boxes + 1);
        EXPECT_EQ(LastMessageCaption(), u"警告");
        EXPECT_EQ(Table().size(), 7u);
    }
}

TEST_F(FavoritesDialogsTest, AFullTableTakesAReplacementButNoNewName) {
    // Adds thirteen favorites at positions 7 to 19, named by position: 7 gives "fav h", 12 gives
    // "fav m", 19 gives "fav t".
    for (int k = 7; k < 20; ++k) {
        const std::u16string name = u"fav " + std::u16string(1, static_cast<char16_t>(u'a' + k));
        StoreUserFavorite(name.c_str(), 2);
    }
    ASSERT_EQ(CountFavorites(&m_ctx), 20);

    const int boxes = QuillUserMessageBoxCount();
    QuillUserWhenModal([](HWND hDlg) {
        Retype(NameEdit(hDlg), u"a new one");
        QuillUserAnswerMessageBox(IDOK);
        QuillUserClick(GetDlgItem(hDlg, IDOK));
        EXPECT_TRUE(IsWindow(hDlg));
        QuillUserClick(GetDlgItem(hDlg, IDCANCEL));
    });
    EXPECT_EQ(ShowRegisterFavoriteDialog(&m_ctx, m_hPage), 2);
    ASSERT_EQ(QuillUserMessageBoxCount(), boxes + 1);
    // The full-table message carries the printer's name as its caption, unlike the warning caption
    // of a refused name.
    EXPECT_EQ(LastMessageCaption(), GetModelPrinterName(m_pSheet->pModel));

    m_pSheet->dmWorking.dm.dmCopies = 9;
    QuillUserWhenModal([](HWND hDlg) {
        // "fav m" sits at position 12, so the replacement must change that record and leave the
        // count at 20.
        QuillUserPick(GetDlgItem(hDlg, IDC_REGISTER_NAME), u"fav m");
        QuillUserClick(GetDlgItem(hDlg, IDOK));
    });
    EXPECT_EQ(ShowRegisterFavoriteDialog(&m_ctx, m_hPage), 1);
    EXPECT_EQ(QuillUserMessageBoxCount(), boxes + 1) << "no message for a replacement";
    const std::vector<PRESETRECORD> table = Table();
    ASSERT_EQ(table.size(), 20u);
    EXPECT_EQ(std::u16string(table[12].szName), u"fav m");
    EXPECT_EQ(reinterpret_cast<const DRVDEVMODE*>(table[12].abImage)->dm.dmCopies, 9);
    EXPECT_EQ(m_pSheet->dmWorking.ext.wFavoriteId, 12);
}

TEST_F(FavoritesDialogsTest, AFavoriteIsRenamedAndDeletedInTheManageDialog) {
    // These take positions 7, 8 and 9 behind the built-ins.
    StoreUserFavorite(u"Alpha", 2);
    StoreUserFavorite(u"Beta", 3);
    StoreUserFavorite(u"Delta", 5);

    // A built-in offers no rename or delete.
    QuillUserWhenModal([](HWND hDlg) {
        ASSERT_TRUE(QuillUserPick(GetDlgItem(hDlg, IDC_MANAGE_LIST), u"Standard"));
        // Control 2206 is the delete button, 2209 the name edit and 2213 the comment edit.
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hDlg, 2206)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hDlg, 2209)));
        ASSERT_TRUE(QuillUserPick(GetDlgItem(hDlg, IDC_MANAGE_LIST), u"Alpha"));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hDlg, 2206)));
        EXPECT_EQ(Text(GetDlgItem(hDlg, 2213)), u"stored before");
        Retype(GetDlgItem(hDlg, 2209), u"Gamma");
        Retype(GetDlgItem(hDlg, 2213), u"renamed");
        QuillUserClick(GetDlgItem(hDlg, IDOK));
    });
    EXPECT_EQ(ShowManageFavoritesDialog(&m_ctx, m_hPage), 1);
    std::vector<PRESETRECORD> table = Table();
    ASSERT_EQ(table.size(), 10u);
    EXPECT_EQ(std::u16string(table[7].szName), u"Gamma");
    EXPECT_EQ(std::u16string(table[7].szComment), u"renamed");
    EXPECT_EQ(m_pSheet->dmWorking.ext.wFavoriteId, 7);
    // The 2 is the copy count Alpha was stored with; renaming leaves the stored settings alone.
    EXPECT_EQ(m_pSheet->dmWorking.dm.dmCopies, 2) << "the favorite shown becomes the working settings";

    // Renaming to another favorite's name is refused; the stored name comes back.
    const int boxes = QuillUserMessageBoxCount();
    QuillUserWhenModal([](HWND hDlg) {
        ASSERT_TRUE(QuillUserPick(GetDlgItem(hDlg, IDC_MANAGE_LIST), u"Beta"));
        Retype(GetDlgItem(hDlg, 2209), u"Gamma");
        QuillUserAnswerMessageBox(IDOK);
        QuillUserClick(GetDlgItem(hDlg, IDOK));
        EXPECT_EQ(Text(GetDlgItem(hDlg, 2209)), u"Beta");
        // Deleting it: the confirmation, then those behind move up.
        QuillUserAnswerMessageBox(IDOK);
        QuillUserClick(GetDlgItem(hDlg, 2206));
        // Ten rows become nine, and the selection goes back to the first row.
        EXPECT_EQ(SendMessageW(GetDlgItem(hDlg, IDC_MANAGE_LIST), LB_GETCOUNT, 0, 0), 9);
        EXPECT_EQ(SendMessageW(GetDlgItem(hDlg, IDC_MANAGE_LIST), LB_GETCURSEL, 0, 0), 0);
        // Cancel does not undo the delete: the call returns 2, yet the table read below has one
        // record fewer.
        QuillUserClick(GetDlgItem(hDlg, IDCANCEL));
    });
    // Delta starts at position 9. Deleting Beta at 8 moves it to 8, and the working settings must
    // follow.
    m_pSheet->dmWorking.ext.wFavoriteId = 9;  // Delta
    EXPECT_EQ(ShowManageFavoritesDialog(&m_ctx, m_hPage), 2);
    ASSERT_EQ(QuillUserMessageBoxCount(), boxes + 2);
    char16_t text[512] = {}, caption[64] = {};
    UINT type = 0;
    // Index boxes is the refused rename, boxes + 1 the delete confirmation.
    QuillUserMessageBoxInfo(boxes, text, 512, caption, 64, &type);
    EXPECT_EQ(std::u16string(text), u"[お気に入り]の登録名[Gamma]は、すでに存在します。他の名称へ変更してください。");
    EXPECT_EQ(std::u16string(caption), u"警告");
    QuillUserMessageBoxInfo(boxes + 1, text, 512, caption, 64, &type);
    EXPECT_EQ(type & MB_TYPEMASK, static_cast<UINT>(MB_OKCANCEL));

    table = Table();
    ASSERT_EQ(table.size(), 9u);
    EXPECT_EQ(std::u16string(table[7].szName), u"Gamma");
    EXPECT_EQ(std::u16string(table[8].szName), u"Delta");
    EXPECT_EQ(table[8].dwId, 8u);
    EXPECT_EQ(m_pSheet->dmWorking.ext.wFavoriteId, 8) << "the working settings still name Delta";
    EXPECT_EQ(QuillUserStuckLoops(), 0);
}

// Opened from a page of a real document sheet, as the basic page opens
// them: the manage dialog then shows the settings summary of the favorite.
TEST_F(FavoritesDialogsTest, BothDialogsReadInBothLanguagesInADocumentSheet) {
    StoreUserFavorite(u"Weekly report", 2);
    // When set, this names the directory the pictures go to; otherwise they go under the fixture's
    // root path.
    const char* keep = getenv("QUILL_KEEP_PICTURES");
    struct Lang {
        const char16_t* locale;
        const char* tag;
        const char16_t* registerCaption;
        const char16_t* manageCaption;
    };
    const Lang langs[] = {{u"411", "ja", u"お気に入りの登録", u"お気に入りの編集"},
                          {u"409", "en", u"Register Favorite", u"Manage Favorites"}};
    for (const Lang& lang : langs) {
        SCOPED_TRACE(lang.tag);
        SetUiLocale(lang.locale);
        const std::string base = (keep != nullptr ? std::string(keep) : RootPath()) + "/favorites-" + lang.tag;
        // Starts at zero, so a callback that stops early or does not run fails the checks after
        // the sheet closes. An ASSERT inside a lambda only leaves that lambda.
        struct Seen {
            INT_PTR registered = 0, managed = 0;
            int summaryLines = 0;
        } seen;
        // The callbacks nest: this one runs once the property sheet is up, and queues another
        // before each dialog it opens on top.
        QuillUserWhenModal([&](HWND hSheet) {
            HWND hPage = PropSheet_GetCurrentPageHwnd(hSheet);
            PAGECONTEXT* pCtx = PageContextOf(hPage);
            ASSERT_NE(pCtx, nullptr);
            QuillUserWhenModal([&](HWND hDlg) {
                EXPECT_EQ(Text(hDlg), lang.registerCaption);
                QuillUserClick(NameEdit(hDlg));
                QuillUserType(u"Monthly");
                EXPECT_TRUE(QuillUserCapture(hDlg, (base + "-register.png").c_str()));
                QuillUserClick(GetDlgItem(hDlg, IDCANCEL));
            });
            seen.registered = ShowRegisterFavoriteDialog(pCtx, hPage);
            QuillUserWhenModal([&](HWND hDlg) {
                EXPECT_EQ(Text(hDlg), lang.manageCaption);
                QuillUserPick(GetDlgItem(hDlg, IDC_MANAGE_LIST), u"Weekly report");
                if (pCtx->hSummaryTree != nullptr) {
                    // The count is taken while the manage dialog is open, after the favorite was
                    // picked.
                    seen.summaryLines = static_cast<int>(SendMessageW(pCtx->hSummaryTree, TVM_GETCOUNT, 0, 0));
                }
                EXPECT_TRUE(QuillUserCapture(hDlg, (base + "-manage.png").c_str()));
                QuillUserClick(GetDlgItem(hDlg, IDCANCEL));
            });
            seen.managed = ShowManageFavoritesDialog(pCtx, hPage);
            // Closes the sheet itself; without it DocumentPropertiesW would not return.
            QuillUserClick(QuillUserFind(hSheet, u"Button", IDCANCEL, nullptr));
        });
        DRVDEVMODE out = {};
        // DM_IN_PROMPT opens the sheet, so the callback queued above runs inside this call.
        DocumentPropertiesW(nullptr, m_hPrinter, m_printerName.data(), &out.dm, nullptr, DM_IN_PROMPT | DM_OUT_BUFFER);
        EXPECT_EQ(seen.registered, 2);
        EXPECT_EQ(seen.managed, 2);
        EXPECT_GT(seen.summaryLines, 0) << "the manage dialog shows the settings summary";
        // file_size throws when the picture was not written, and the limit catches a nearly empty
        // one.
        EXPECT_GT(std::filesystem::file_size(base + "-manage.png"), 1000u);
    }
    EXPECT_EQ(QuillUserStuckLoops(), 0);
}

}  // namespace
