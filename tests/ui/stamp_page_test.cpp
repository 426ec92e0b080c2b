// The stamp-and-overlay page in the document sheet, worked by the scripted
// user: a text stamp made in the editor, stored and chosen; an editor left
// with Cancel leaving the page's choice alone; a full store refusing a new
// stamp; the name of another stored stamp replacing that one after the
// question; bitmap files checked before
// the editor takes them; the page-label dialog; an overlay file typed, taken
// on leaving the page and shown in the overlay dialog, and a name the devmode
// cannot hold refused.
#include <commctrl.h>
#include <quillctl/user.h>
#include <winddiui.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "form_overlay.h"
#include "kernel/paths.h"
#include "page_label_dialog.h"
#include "property_pages.h"
#include "sheet_state.h"
#include "stamp_page.h"
#include "stamp_preview.h"
#include "stamp_record.h"
#include "stamp_store.h"
#include "ui_printer_fixture.h"

namespace {

// The editor has one edit for both kinds of stamp: kEditorText takes the stamp's text, or the
// bitmap's path once kEditorBitmapKind has been pressed. kEditorSave stores the record while the
// editor stays open.
constexpr int kEditorName = 3024, kEditorText = 3029, kEditorBitmapKind = 3026, kEditorSave = 3030;

// Each test nests scripts: one for the sheet and, inside it, one for each dialog. Window handles
// and the working devmode exist only while the sheet is open, so the scripts copy what they see
// into a local Seen, and the checks run after the sheet has closed.
class StampPageTest : public UiPrinterTest {
protected:
    void SetUp() override {
        UiPrinterTest::SetUp();
        // The tests find tabs and list entries by their English captions and compare messages word
        // for word, so the language has to be fixed.
        SetUiLocale(u"409");
        ASSERT_TRUE(InstallUiModel("K4A40", true));
        memset(&m_out, 0, sizeof m_out);
        // These are C:\stamps and C:\forms as the typed paths name them. WriteFile opens files
        // without making folders, so they must exist first.
        std::filesystem::create_directories(QuillDriveRoot() + "/stamps");
        std::filesystem::create_directories(QuillDriveRoot() + "/forms");
    }

    // The document sheet with the person's actions on the stamp page; the
    // sheet's answer (IDOK after OK).
    LONG OnStampPage(std::function<void(HWND hSheet, HWND hPage)> act) {
        // The script is handed over before DocumentPropertiesW is called, because that call
        // returns only when the sheet closes. For the same reason act has to end by clicking the
        // sheet's OK or Cancel.
        QuillUserWhenModal([act](HWND hSheet) {
            QuillUserPick(QuillUserFind(hSheet, WC_TABCONTROLW, -1, nullptr), u"Stamps and Overlays");
            // The page handle is asked for after the tab is picked; earlier it would be that of
            // the page the sheet opened on.
            act(hSheet, PropSheet_GetCurrentPageHwnd(hSheet));
        });
        // There is no input devmode, so the sheet does not start from settings of the test's own.
        // The result lands in m_out, whose ext part the tests read after OK.
        return DocumentPropertiesW(nullptr, m_hPrinter, m_printerName.data(), &m_out.dm, nullptr,
                                   DM_IN_PROMPT | DM_OUT_BUFFER);
    }

    // Clicks the button and works the dialog it opens.
    static void InDialog(HWND hPage, int button, std::function<void(HWND hDlg)> act) {
        // The order matters: the click runs the dialog and comes back only when it has closed, so
        // a script set afterwards would be too late. Each act must therefore close its dialog, and
        // the lines after InDialog see the outcome.
        QuillUserWhenModal(std::move(act));
        QuillUserClick(GetDlgItem(hPage, button));
    }

    // Types over the text of an edit or of a combo box's edit field.
    static void TypeInto(HWND hDlg, int id, const char16_t* text) {
        HWND h = GetDlgItem(hDlg, id);
        QuillUserClick(h);
        // The selection goes to the focus window, not to h: in a combo box the click puts the
        // focus in the inner edit field. Selecting 0 to -1 marks the whole text, so the typing
        // replaces it instead of adding to it.
        SendMessageW(GetFocus(), EM_SETSEL, 0, -1);
        QuillUserType(text);
    }

    static void Press(HWND hDlg, int id) { QuillUserClick(GetDlgItem(hDlg, id)); }
    // A live reference into the open sheet, so later actions show through it. Copy the value where
    // an earlier state has to be kept.
    static DRVDEVMODE& Working(HWND hPage) { return PageContextOf(hPage)->pSheet->dmWorking; }
    static STAMPRECORD StampOf(const DRVDEVMODE& dm) {
        STAMPRECORD rec;
        GetDevmodeStamp(&dm, &rec);
        return rec;
    }

    // The store with the ten built-ins written and then copied over into
    // records 11..n, renumbered.
    void StoreStamps(size_t n) {
        // The built-ins have to be in the registry first, as the copies below are made from the
        // stored bytes.
        ASSERT_TRUE(WriteDefaultStamps(m_hPrinter, STAMP_WRITE_BUILTINS));
        HKEY hKey = UserKey();
        std::vector<BYTE> ten(10 * sizeof(STAMPRECORD));
        DWORD cb = static_cast<DWORD>(ten.size());
        // The buffer holds exactly ten records; a store with more would fail here with
        // ERROR_MORE_DATA.
        ASSERT_EQ(RegQueryValueExW(hKey, STAMP_STORE_VALUE, nullptr, nullptr, ten.data(), &cb), ERROR_SUCCESS);
        std::vector<BYTE> all(n * sizeof(STAMPRECORD));
        for (size_t k = 0; k < n; ++k) {
            // The source wraps round after ten: for k = 10 it is record 1 again, stored as number
            // 11, and for k = 19 it is record 10, stored as number 20. The copies keep the names
            // of their sources.
            memcpy(&all[k * sizeof(STAMPRECORD)], &ten[(k % 10) * sizeof(STAMPRECORD)], sizeof(STAMPRECORD));
            const WORD number = static_cast<WORD>(k + 1);
            // The number is the first WORD of a record, so writing over the first two bytes
            // renumbers the copy.
            memcpy(&all[k * sizeof(STAMPRECORD)], &number, sizeof number);
        }
        RegSetValueExW(hKey, STAMP_STORE_VALUE, 0, REG_BINARY, all.data(), static_cast<DWORD>(all.size()));
        RegCloseKey(hKey);
    }

    // The user's stored stamps.
    size_t StoredStamps() {
        HKEY hKey = UserKey();
        DWORD cb = 0;
        // With no data buffer the call gives only the size of the value. The stamps lie in it as
        // one array, so the size divided by that of a record is their count.
        RegQueryValueExW(hKey, STAMP_STORE_VALUE, nullptr, nullptr, nullptr, &cb);
        RegCloseKey(hKey);
        return cb / sizeof(STAMPRECORD);
    }

    // The text of the newest message box, or an empty string when none has been shown. The count
    // runs on through a test, so a caller that expects a new box has to compare counts as well.
    static std::u16string LastMessage() {
        const int n = QuillUserMessageBoxCount();
        char16_t text[512] = {};
        if (n == 0 || !QuillUserMessageBoxInfo(n - 1, text, 512, nullptr, 0, nullptr)) return u"";
        return text;
    }

    // The path is relative to the drive root, with forward slashes: "/stamps/good.bmp" is what the
    // dialogs know as C:\stamps\good.bmp. Binary mode keeps the bytes as they are, and the
    // temporary stream closes the file at the end of the statement, before a dialog can look for
    // it.
    static void WriteFile(const std::string& path, const std::vector<BYTE>& bytes) {
        std::ofstream(QuillDriveRoot() + path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    DRVDEVMODE m_out;
};

// A 1-bit bitmap file 8 x 8.
std::vector<BYTE> SmallBitmap() {
    // File header 14, info header 40, two palette entries of 4, then 8 rows: 94 bytes. A row of 8
    // one-bit pixels needs one byte but is padded to 4.
    std::vector<BYTE> b(14 + 40 + 8 + 8 * 4, 0);
    auto put32 = [&b](size_t at, DWORD v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<BYTE>(v >> (8 * i));
    };
    b[0] = 0x42;
    b[1] = 0x4D;
    put32(2, static_cast<DWORD>(b.size()));
    // The pixels start after both headers and the palette: 14 + 40 + 8 = 62.
    put32(10, 62);
    put32(14, 40);
    put32(18, 8);
    put32(22, 8);
    b[26] = 1;
    b[28] = 1;
    // The second palette entry, at 54 + 4, becomes white; the first stays black.
    b[58] = b[59] = b[60] = 0xFF;
    return b;
}

TEST_F(StampPageTest, ANewTextStampMadeInTheEditorIsStoredAndChosen) {
    struct Seen {
        DWORD number = 0;
        STAMPRECORD rec = {};
        BOOL editEnabled = FALSE;
    } seen;
    EXPECT_EQ(OnStampPage([&](HWND hSheet, HWND hPage) {
                  InDialog(hPage, IDC_STAMP_NEW, [](HWND hDlg) {
                      TypeInto(hDlg, kEditorName, u"Checked");
                      TypeInto(hDlg, kEditorText, u"CHECKED");
                      Press(hDlg, 3067);  // a rectangle
                      Press(hDlg, 3005);  // top right
                      Press(hDlg, IDOK);
                  });
                  // Read after the editor has closed but before the sheet's OK: the choice must
                  // already be in the working devmode by then.
                  seen.number = Working(hPage).ext.dwStampNumber;
                  seen.rec = StampOf(Working(hPage));
                  seen.editEnabled = IsWindowEnabled(GetDlgItem(hPage, IDC_STAMP_EDIT));
                  QuillUserClick(QuillUserFind(hSheet, u"Button", IDOK, nullptr));
              }),
              IDOK);
    // The ten built-in stamps and the new one after them.
    EXPECT_EQ(StoredStamps(), 11u);
    EXPECT_EQ(seen.number, 11u);
    EXPECT_EQ(seen.rec.wNumber, 11);
    EXPECT_EQ(std::u16string(seen.rec.szName), u"Checked");
    EXPECT_EQ(std::u16string(seen.rec.szText), u"CHECKED");
    EXPECT_EQ(seen.rec.dwFrame, static_cast<DWORD>(STAMPFRAME_RECT));
    EXPECT_EQ(seen.rec.dwPosition, 2u);
    EXPECT_EQ(seen.rec.dwOn, 1u);
    EXPECT_TRUE(seen.editEnabled);
    // The same number in the caller's buffer shows that the sheet's OK carried the choice out of
    // the working devmode.
    EXPECT_EQ(m_out.ext.dwStampNumber, 11u);
    EXPECT_EQ(std::u16string(StampOf(m_out).szText), u"CHECKED");
    EXPECT_EQ(QuillUserStuckLoops(), 0);
}

// The step after the editor once ran on Cancel too and switched the empty
// choice on as a stamp.
TEST_F(StampPageTest, AnEditorLeftWithCancelLeavesThePageChoiceAlone) {
    struct Seen {
        // Both start at 99 because the expected value is 0: a script that never ran cannot pass.
        DWORD number = 99;
        DWORD on = 99;
        LRESULT entries = 0;
    } seen;
    EXPECT_EQ(OnStampPage([&](HWND hSheet, HWND hPage) {
                  InDialog(hPage, IDC_STAMP_NEW, [](HWND hDlg) {
                      TypeInto(hDlg, kEditorName, u"Kept");
                      TypeInto(hDlg, kEditorText, u"KEPT");
                      Press(hDlg, kEditorSave);  // stored at once
                      Press(hDlg, IDCANCEL);
                  });
                  seen.number = Working(hPage).ext.dwStampNumber;
                  seen.on = StampOf(Working(hPage)).dwOn;
                  seen.entries = SendDlgItemMessageW(hPage, IDC_STAMP_LIST, LB_GETCOUNT, 0, 0);
                  QuillUserClick(QuillUserFind(hSheet, u"Button", IDOK, nullptr));
              }),
              IDOK);
    EXPECT_EQ(seen.number, 0u);
    EXPECT_EQ(seen.on, 0u);
    EXPECT_EQ(StoredStamps(), 11u) << "the save button stores whatever the editor's end";
    EXPECT_EQ(seen.entries, 12) << "none, the ten built-ins and the saved one";
    EXPECT_EQ(m_out.ext.dwStampNumber, 0u);
    EXPECT_EQ(StampOf(m_out).dwOn, 0u);
}

TEST_F(StampPageTest, AFullStoreRefusesANewStampAndTheEditorStaysOpenWithItsNumber) {
    StoreStamps(20);
    struct Seen {
        WORD numberAfterRefusal = 0;
        bool stillOpen = false;
        DWORD chosen = 99;
    } seen;
    EXPECT_EQ(OnStampPage([&](HWND hSheet, HWND hPage) {
                  // hPage is captured to reach the sheet's dmScratch, where the record being
                  // edited lives. The page's own choice in dmWorking is read separately, after the
                  // editor has gone.
                  InDialog(hPage, IDC_STAMP_NEW, [&seen, hPage](HWND hDlg) {
                      TypeInto(hDlg, kEditorName, u"One too many");
                      // The answer is set before the press that raises the box, since the press
                      // does not return while the box is open.
                      QuillUserAnswerMessageBox(IDOK);
                      Press(hDlg, IDOK);
                      seen.stillOpen = IsWindowVisible(hDlg) != FALSE;
                      // Number 21 is the one after the 20 stored. The refused save must leave it
                      // in the scratch record, so that the editor can go on with the same new
                      // stamp.
                      seen.numberAfterRefusal = StampOf(PageContextOf(hPage)->pSheet->dmScratch).wNumber;
                      Press(hDlg, IDCANCEL);
                  });
                  seen.chosen = Working(hPage).ext.dwStampNumber;
                  QuillUserClick(QuillUserFind(hSheet, u"Button", IDCANCEL, nullptr));
              }),
              IDCANCEL);
    EXPECT_EQ(StoredStamps(), 20u);
    EXPECT_TRUE(seen.stillOpen);
    EXPECT_EQ(seen.numberAfterRefusal, 21) << "the record gets its old number back";
    EXPECT_EQ(seen.chosen, 0u);
    // Only the first 11 characters are compared. With no box shown the text is empty, and the
    // check fails without an exception.
    EXPECT_EQ(LastMessage().substr(0, 11), u"No more sta");
}

TEST_F(StampPageTest, TheNameOfAnotherStoredStampReplacesThatStampAfterTheQuestion) {
    EXPECT_EQ(OnStampPage([&](HWND hSheet, HWND hPage) {
                  QuillUserPick(GetDlgItem(hPage, IDC_STAMP_LIST), u"外秘");  // number 2
                  InDialog(hPage, IDC_STAMP_EDIT, [](HWND hDlg) {
                      TypeInto(hDlg, kEditorName, u"重要");  // the name of number 7
                      TypeInto(hDlg, kEditorText, u"RENAMED");
                      QuillUserAnswerMessageBox(IDOK);
                      Press(hDlg, IDOK);
                  });
                  QuillUserClick(QuillUserFind(hSheet, u"Button", IDOK, nullptr));
              }),
              IDOK);
    // After the question, number 7 takes the record; number 2 keeps its own.
    EXPECT_EQ(LastMessage(), u"Save over the stored stamp of this name?");
    STAMPRECORD two = {}, seven = {};
    // Both records are read back from the store, not from the sheet, so this shows what was really
    // saved.
    ASSERT_TRUE(LoadStampRecord(m_hPrinter, 2, &two));
    ASSERT_TRUE(LoadStampRecord(m_hPrinter, 7, &seven));
    EXPECT_EQ(std::u16string(seven.szText), u"RENAMED");
    EXPECT_EQ(std::u16string(seven.szName), u"重要");
    EXPECT_EQ(seven.wNumber, 7);
    EXPECT_EQ(std::u16string(two.szName), u"外秘");
    EXPECT_EQ(std::u16string(two.szText), u"外秘");
    // Replacing a stamp adds no record, so only the built-ins are counted.
    EXPECT_EQ(StoredStamps(), 10u);
    // The choice follows the record to its new place: the page started on number 2 and ends on 7.
    EXPECT_EQ(m_out.ext.dwStampNumber, 7u);
}

TEST_F(StampPageTest, ABitmapFileIsCheckedBeforeTheEditorTakesIt) {
    WriteFile("/stamps/good.bmp", SmallBitmap());
    std::vector<BYTE> notBitmap = SmallBitmap();
    // One changed byte in the signature is enough; the rest of the file is still a valid bitmap.
    notBitmap[0] = 0x50;
    WriteFile("/stamps/text.bmp", notBitmap);
    std::vector<BYTE> damaged = SmallBitmap();
    // This is the low byte of the height. 200 rows of 4 bytes would need 800 bytes of pixels,
    // while the file holds 32, so the headers alone look right and only a check against the file's
    // size finds the damage.
    damaged[22] = 200;  // 200 rows claimed, 8 held
    WriteFile("/stamps/damaged.bmp", damaged);
    struct Case {
        int index;
        const char16_t* path;
        const char16_t* message;  // after the path; none: taken
    } cases[] = {
        {0, u"C:\\stamps\\missing.bmp", u"\ncannot be opened."},
        {1, u"C:\\stamps\\text.bmp", u"\nis not a bitmap file, or it is damaged."},
        {2, u"C:\\stamps\\damaged.bmp", u"\nis not a bitmap file, or it is damaged."},
        {3, u"C:\\stamps\\good.bmp", nullptr},
    };
    for (const Case& c : cases) {
        // The box count is taken anew for each case, as it keeps growing over the loop.
        const int boxesBefore = QuillUserMessageBoxCount();
        DWORD number = 0;
        std::u16string path;
        EXPECT_EQ(OnStampPage([&](HWND hSheet, HWND hPage) {
                      InDialog(hPage, IDC_STAMP_NEW, [&c](HWND hDlg) {
                          TypeInto(hDlg, kEditorName, u"Picture");
                          Press(hDlg, kEditorBitmapKind);
                          TypeInto(hDlg, kEditorText, c.path);
                          if (c.message != nullptr) {
                              QuillUserAnswerMessageBox(IDOK);
                              Press(hDlg, IDOK);  // refused: the editor stays
                              Press(hDlg, IDCANCEL);
                          } else {
                              Press(hDlg, IDOK);
                          }
                      });
                      number = Working(hPage).ext.dwStampNumber;
                      path = StampOf(Working(hPage)).szBitmapPath;
                      QuillUserClick(QuillUserFind(hSheet, u"Button", IDCANCEL, nullptr));
                  }),
                  IDCANCEL);
        if (c.message != nullptr) {
            // An assertion, because without a new box LastMessage would return the text of the
            // case before.
            ASSERT_EQ(QuillUserMessageBoxCount(), boxesBefore + 1) << c.index;
            EXPECT_EQ(LastMessage(), std::u16string(c.path) + c.message);
            EXPECT_EQ(number, 0u) << c.index;
        } else {
            EXPECT_EQ(QuillUserMessageBoxCount(), boxesBefore) << c.index;
            // Number 11 also shows that the three refused files before this one stored nothing;
            // otherwise the new stamp would come later.
            EXPECT_EQ(number, 11u);
            EXPECT_EQ(path, c.path);
        }
    }
    EXPECT_EQ(QuillUserStuckLoops(), 0);
}

TEST_F(StampPageTest, ThePageLabelDialogKeepsItsChangesOnOkOnly) {
    // 33 characters of two bytes each: one byte more than a label may hold.
    const std::u16string tooLong(33, u'漢');
    struct Seen {
        DRVDEVMODE afterCancel = {}, afterOk = {};
        std::u16string refusedShows;
        // Both start as the opposite of what is expected, so they pass only if the script has set
        // them.
        BOOL textEnabledBefore = TRUE, textEnabledAfter = FALSE;
    } seen;
    EXPECT_EQ(OnStampPage([&](HWND hSheet, HWND hPage) {
                  InDialog(hPage, IDC_PAGE_LABEL, [](HWND hDlg) {
                      Press(hDlg, IDC_LABEL_ON);
                      Press(hDlg, IDCANCEL);
                  });
                  // A copy of the whole devmode, since the second dialog is about to change the
                  // working one.
                  seen.afterCancel = Working(hPage);
                  InDialog(hPage, IDC_PAGE_LABEL, [&](HWND hDlg) {
                      seen.textEnabledBefore = IsWindowEnabled(GetDlgItem(hDlg, IDC_LABEL_TEXT));
                      // Pressed again because the first dialog was cancelled. Had Cancel kept the
                      // mark, this press would clear it and the label would end switched off.
                      Press(hDlg, IDC_LABEL_ON);
                      QuillUserPick(GetDlgItem(hDlg, IDC_LABEL_KINDS), u"Text of your own");
                      seen.textEnabledAfter = IsWindowEnabled(GetDlgItem(hDlg, IDC_LABEL_TEXT));
                      TypeInto(hDlg, IDC_LABEL_TEXT, u"DRAFT COPY");
                      // Setting the text replaces it in one step, as a paste does, so the dialog
                      // has to check the whole new text and not single keystrokes.
                      SetDlgItemTextW(hDlg, IDC_LABEL_TEXT, tooLong.c_str());  // pasted
                      WCHAR sz[80] = {};
                      // The buffer has room for all 33 characters, so a text wrongly let through
                      // would show in full.
                      GetDlgItemTextW(hDlg, IDC_LABEL_TEXT, sz, 80);
                      seen.refusedShows = sz;
                      Press(hDlg, 1611);  // bottom right
                      Press(hDlg, IDOK);
                  });
                  seen.afterOk = Working(hPage);
                  QuillUserClick(QuillUserFind(hSheet, u"Button", IDOK, nullptr));
              }),
              IDOK);
    EXPECT_EQ(seen.afterCancel.ext.dwLabelOn, 0u);
    EXPECT_FALSE(seen.textEnabledBefore);
    EXPECT_TRUE(seen.textEnabledAfter);
    EXPECT_EQ(seen.refusedShows, u"DRAFT COPY") << "the longer text is refused and the stored one comes back";
    EXPECT_EQ(seen.afterOk.ext.dwLabelOn, 1u);
    EXPECT_EQ(seen.afterOk.ext.dwLabelKind, 8u);
    EXPECT_EQ(std::u16string(seen.afterOk.ext.szLabelText), u"DRAFT COPY");
    EXPECT_EQ(seen.afterOk.ext.dwLabelPosition, 8u);
    EXPECT_EQ(m_out.ext.dwLabelOn, 1u);
    EXPECT_EQ(std::u16string(m_out.ext.szLabelText), u"DRAFT COPY");
}

TEST_F(StampPageTest, AnOverlayPathIsTakenOnLeavingThePageAndALongNameIsRefused) {
    std::vector<BYTE> head(OVERLAYHEADER_SIZE + 36, 0);
    const char kTag[] = "ZEV TX-PLATEN Form Object\n";
    // The tag goes in without its terminating null, hence the minus one.
    memcpy(head.data(), kTag, sizeof kTag - 1);
    memcpy(head.data() + 68, "ORDER FORM", 10);
    auto put32 = [&head](size_t at, DWORD v) {
        for (int i = 0; i < 4; ++i) head[at + i] = static_cast<BYTE>(v >> (8 * i));
    };
    put32(112, 2);
    put32(136, 512);  // A4 on A4
    put32(152, 512);
    head[148] = head[164] = 0x50;
    WriteFile("/forms/order.tq2", head);
    // Both files have the same contents, so the refusal of the second can only come from its name.
    WriteFile("/forms/ordersxyz.tq2", head);

    struct Seen {
        std::string folder, name;
        WORD flags = 0;
        DWORD status = 1;
        std::u16string paperShown;
        std::u16string refusal;
        bool stayed = false;
    } seen;
    EXPECT_EQ(OnStampPage([&](HWND hSheet, HWND hPage) {
                  HWND hTabs = QuillUserFind(hSheet, WC_TABCONTROLW, -1, nullptr);
                  QuillUserCheck(GetDlgItem(hPage, IDC_OVERLAY_ON), BST_CHECKED);
                  TypeInto(hPage, IDC_OVERLAY_PATH, u"C:\\forms\\order.tq2");
                  // Leaving the page is what makes it take the typed path. The script then comes
                  // back, because the rest of it works on this page again.
                  QuillUserPick(hTabs, u"Details");
                  QuillUserPick(hTabs, u"Stamps and Overlays");
                  const DRVDEVMODE& dm = Working(hPage);
                  seen.folder = dm.ext.szOverlayFolder;
                  seen.name = dm.ext.szOverlayName;
                  seen.flags = dm.ext.wOverlayFlags;
                  seen.status = dm.ext.dwOverlayStatus;
                  // The overlay dialog is opened only after the path has been taken, and the paper
                  // it shows comes from the header written above.
                  InDialog(hPage, IDC_OVERLAY_DETAILS, [&seen](HWND hDlg) {
                      WCHAR sz[64] = {};
                      GetDlgItemTextW(hDlg, 2323, sz, 64);
                      seen.paperShown = sz;
                      Press(hDlg, IDOK);
                  });
                  // A name of 9 bytes: the page is not left.
                  TypeInto(hPage, IDC_OVERLAY_PATH, u"C:\\forms\\ordersxyz.tq2");
                  QuillUserAnswerMessageBox(IDOK);
                  QuillUserPick(hTabs, u"Details");
                  seen.refusal = LastMessage();
                  // The refused change of tab must leave the same page in front.
                  seen.stayed = PropSheet_GetCurrentPageHwnd(hSheet) == hPage;
                  // The usable path is put back before OK, since the refused one is still in the
                  // edit and would be what the page has to take.
                  TypeInto(hPage, IDC_OVERLAY_PATH, u"C:\\forms\\order.tq2");
                  QuillUserClick(QuillUserFind(hSheet, u"Button", IDOK, nullptr));
              }),
              IDOK);
    // The path is split for the devmode: the folder without a closing backslash, the name without
    // its extension.
    EXPECT_EQ(seen.folder, "C:\\forms");
    EXPECT_EQ(seen.name, "order");
    // The flag is tested by its bit, so other bits in the word do not matter.
    EXPECT_NE(seen.flags & OVERLAY_ON, 0);
    EXPECT_EQ(seen.status, 0u);
    EXPECT_EQ(seen.paperShown, u"A4");
    EXPECT_EQ(seen.refusal,
              u"C:\\forms\\ordersxyz.tq2\nThe form-overlay file cannot be used. Check the path and the file name (at "
              u"most 8 characters).");
    EXPECT_TRUE(seen.stayed);
    EXPECT_STREQ(m_out.ext.szOverlayName, "order");
    EXPECT_NE(m_out.ext.wOverlayFlags & OVERLAY_ON, 0);
}

}  // namespace
