// A printer's document sheet through the spooler: DocumentPropertiesW loads
// the recording interface module qtsheetui, whose sheet entry point adds two
// pages through the Common Property Sheet UI; the scripted user changes a
// page, applies, tries to leave a page that refuses, presses OK or Cancel.
// The module's log gives the order of the PROPSHEETUI_INFO reasons and of
// the pages' notifications; the devmode comes back on OK only.
#include <gtest/gtest.h>

#include <commctrl.h>
#include <quillctl/kernel.h>
#include <quillctl/root.h>
#include <quillctl/spooler.h>
#include <quillctl/user.h>
#include <windows.h>
#include <winspool.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/paths.h"
#include "sheetmod.h"
#include "system_root.h"

namespace {

using Lines = std::vector<std::string>;
// SetUp fills this in, and it sits outside the fixture so that the static Log() and the scripted
// lambdas, which do not capture the fixture, can build paths under the root.
std::string g_root;  // the test's system root

// Each test starts with a driver, a port and a printer installed, an input devmode to hand in and
// an output devmode full of filler. A test registers its script with QuillUserWhenModal first and
// then makes the blocking call. The script splits the module's log by calling Log() between its
// actions, and the expectations run once the sheet has closed.
class SheetTest : public SystemRootTest {
protected:
    void SetUp() override {
        SystemRootTest::SetUp();
        QuillSetUserLanguage(0x0409);  // the sheet's own words in English, unless a test says otherwise
        g_root = RootPath();
        std::string posix;
        ASSERT_TRUE(QuillMapWindowsPath(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\qtsheetui.so", &posix, true));
        std::filesystem::create_directories(std::filesystem::path(posix).parent_path());
        std::filesystem::copy_file(BuiltModulesDir() + "/qtsheetui.so", posix);
        // This file holds only the word "module", so it is no loadable code; what the log records
        // comes from qtsheetui, named as the driver's config file below.
        std::ofstream(std::filesystem::path(posix).parent_path() / "qv7TK4d.so") << "module";
        DRIVER_INFO_2W di = {};
        di.cVersion = 3;
        di.pName = const_cast<LPWSTR>(u"Sheet Driver");
        di.pDriverPath = const_cast<LPWSTR>(u"qv7TK4d.dll");
        di.pDataFile = const_cast<LPWSTR>(u"QVK4A20.QMD");
        di.pConfigFile = const_cast<LPWSTR>(u"qtsheetui.dll");
        ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&di))) << GetLastError();
        // The printer added below refers to the driver and the port by name, so both have to be
        // registered before AddPrinterW runs.
        ASSERT_TRUE(QuillSpoolerAddTcpPort(u"IP_10.1.1.1", u"10.1.1.1", 0));
        PRINTER_INFO_2W pi = {};
        pi.pPrinterName = const_cast<LPWSTR>(u"Sheeted");
        pi.pPortName = const_cast<LPWSTR>(u"IP_10.1.1.1");
        pi.pDriverName = const_cast<LPWSTR>(u"Sheet Driver");
        pi.pPrintProcessor = const_cast<LPWSTR>(u"winprint");
        m_printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
        ASSERT_NE(m_printer, nullptr) << GetLastError();
        // Drops anything noted while the printer was being installed, so that a test's first Log()
        // starts with its own calls. A missing file is no error here.
        std::filesystem::remove(RootPath() + "/sheet-log.txt");
        m_in = DEVMODEW{};
        m_in.dmSize = sizeof(DEVMODEW);
        // Three copies differ from the single copy the module assumes without an input devmode, so
        // a 3 in the output shows that the input really travelled through. Collation starts off so
        // that ticking the box is a visible change.
        m_in.dmCopies = 3;
        m_in.dmCollate = DMCOLLATE_FALSE;
        // The filler makes an untouched output recognisable: a stray write on Cancel would break
        // the byte comparison.
        memset(&m_out, 0xAB, sizeof(m_out));
    }
    // TearDown runs even when an assertion ended SetUp early, and then the printer handle may
    // still be null.
    void TearDown() override {
        if (m_printer) ClosePrinter(m_printer);
        SystemRootTest::TearDown();
    }
    // Reading also deletes the file, so each call returns only the lines noted since the one
    // before, and a call whose result is ignored just starts a new section. With no file the
    // stream fails to open and the result is empty.
    static Lines Log() {
        std::ifstream in(g_root + "/sheet-log.txt");
        Lines out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        std::filesystem::remove(g_root + "/sheet-log.txt");
        return out;
    }
    // Blocks until the sheet is closed, so the script must be registered beforehand. The three
    // flags are 4, 8 and 2, which the module logs as fMode 0xE.
    LONG Show() {
        return DocumentPropertiesW(nullptr, m_printer, const_cast<LPWSTR>(u"Sheeted"), &m_out, &m_in,
                                   DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER);
    }
    HANDLE m_printer = nullptr;
    DEVMODEW m_in{}, m_out{};
};

HWND Find(HWND sheet, LPCWSTR cls, int id) { return QuillUserFind(sheet, cls, id, nullptr); }
HWND Tabs(HWND sheet) { return Find(sheet, WC_TABCONTROLW, -1); }

// The note exists only on the second page, which must have been shown first. QuillUserType names
// no window, so the click puts the focus in the edit. Selecting everything makes the new text
// replace the old; otherwise "invalid" would be added to "bad" and match neither word the page
// looks for.
void SetNote(HWND sheet, const char16_t* text) {
    HWND note = Find(sheet, u"Edit", IDC_NOTE);
    QuillUserClick(note);
    SendMessageW(note, EM_SETSEL, 0, -1);
    QuillUserType(text);
}

TEST_F(SheetTest, SheetAppliesRefusesAndHandsTheDevmodeBackOnOk) {
    struct Steps {
        Lines apply, ctrlTab, refusedTab, leftTab, invalidOk, ok;
        HWND currentAfterInvalid = nullptr, paperPage = nullptr;
        // Both start as the opposite of what is expected, so a script that never ran cannot pass
        // the checks.
        bool applyEnabledAfterChange = false, applyEnabledAfterApply = true;
        std::u16string caption;
        bool captured = false;
    } seen;
    // Capturing by reference works because Show() does not return before the script has closed the
    // sheet, while seen is still in scope.
    QuillUserWhenModal([&seen](HWND sheet) {
        WCHAR caption[64] = {};
        GetWindowTextW(sheet, caption, 64);
        seen.caption = caption;
        SheetTest::Log();  // what opening the sheet noted is checked below, from the start
        // The tick reaches the page as a click, which makes it send PSM_CHANGED, and that is what
        // enables Apply.
        QuillUserCheck(Find(sheet, u"Button", IDC_COLLATE), BST_CHECKED);
        seen.applyEnabledAfterChange = IsWindowEnabled(Find(sheet, u"Button", ID_APPLY_NOW));
        QuillUserClick(Find(sheet, u"Button", ID_APPLY_NOW));
        seen.apply = SheetTest::Log();
        seen.applyEnabledAfterApply = IsWindowEnabled(Find(sheet, u"Button", ID_APPLY_NOW));
        std::string png = g_root + "/sheet.png";
        seen.captured = QuillUserCapture(sheet, png.c_str()) && std::filesystem::file_size(png) > 1000;

        QuillUserKey(VK_TAB, QUILL_CTRL);  // to the next page
        seen.ctrlTab = SheetTest::Log();
        // With "bad" the page answers TRUE to PSN_KILLACTIVE, so picking the Basic tab must leave
        // the second page current.
        SetNote(sheet, u"bad");
        QuillUserPick(Tabs(sheet), u"Basic");
        seen.refusedTab = SheetTest::Log();
        // Since the move was refused, this is the second page's window. It is kept to compare with
        // the current page after the failed OK.
        seen.paperPage = PropSheet_GetCurrentPageHwnd(sheet);
        // "invalid" blocks only an apply, not leaving the page. The sheet therefore goes back to
        // the first page, and the OK pressed there has to bring the second page forward by itself.
        SetNote(sheet, u"invalid");
        QuillUserKey(VK_PRIOR, QUILL_CTRL);  // to the page before
        seen.leftTab = SheetTest::Log();
        QuillUserClick(Find(sheet, u"Button", IDOK));
        seen.invalidOk = SheetTest::Log();
        seen.currentAfterInvalid = PropSheet_GetCurrentPageHwnd(sheet);
        SetNote(sheet, u"fine");
        // Starts a fresh section, so the Log() after Show() holds just the accepted OK and the
        // closing of the sheet.
        SheetTest::Log();
        QuillUserClick(Find(sheet, u"Button", IDOK));
    });
    EXPECT_EQ(Show(), IDOK);
    EXPECT_EQ(QuillUserStuckLoops(), 0);
    EXPECT_EQ(seen.caption, u"Sheeted Properties");
    EXPECT_TRUE(seen.captured) << "no picture of the sheet";
    EXPECT_TRUE(seen.applyEnabledAfterChange);
    EXPECT_FALSE(seen.applyEnabledAfterApply);
    // The second page has no dialog yet, so it gets no PSN_APPLY. The result 1 is CPSUI_OK, and
    // the sheet stays open, so the page is activated again at the end.
    EXPECT_EQ(seen.apply, (Lines{"page1:changed", "page1:KILLACTIVE", "page1:APPLY(apply)", "reason SET_RESULT",
                                 "set result 1 from page1", "page1:SETACTIVE"}));
    // A page's dialog is created on its first visit, hence INITDIALOG here; later visits log
    // SETACTIVE alone.
    EXPECT_EQ(seen.ctrlTab, (Lines{"page1:KILLACTIVE", "page2:INITDIALOG", "page2:SETACTIVE"}));
    EXPECT_EQ(seen.refusedTab, (Lines{"page2:KILLACTIVE->1"})) << "the page refusing to be left stays";
    EXPECT_EQ(seen.leftTab, (Lines{"page2:KILLACTIVE", "page1:SETACTIVE"}));
    // PSN_KILLACTIVE goes to the current page, then PSN_APPLY to the pages in order. The first
    // page has already applied and reported its result when the second refuses with 1, the value
    // of PSNRET_INVALID.
    EXPECT_EQ(seen.invalidOk, (Lines{"page1:KILLACTIVE", "page1:APPLY(ok)", "reason SET_RESULT",
                                     "set result 1 from page1", "page2:APPLY(ok)->1", "page2:SETACTIVE"}));
    EXPECT_EQ(seen.currentAfterInvalid, seen.paperPage) << "PSNRET_INVALID makes its page the current one";
    // This time both pages accept, so there are two SET_RESULT calls, one for each page. The pages
    // are released before DESTROY, which matters because they point to the module's state that
    // DESTROY deletes.
    EXPECT_EQ(Log(), (Lines{"page2:KILLACTIVE", "page1:APPLY(ok)", "reason SET_RESULT", "set result 1 from page1",
                            "page2:APPLY(ok)", "reason SET_RESULT", "set result 1 from page2", "release 1", "release 2",
                            "reason DESTROY", "destroy 1"}));
    EXPECT_EQ(m_out.dmCollate, DMCOLLATE_TRUE);
    // The 3 made a round trip: the first page showed it in its copies field and read it back from
    // there at the apply.
    EXPECT_EQ(m_out.dmCopies, 3);
}

TEST_F(SheetTest, OpeningAndCancelKeepTheOrderAndLeaveTheDevmode) {
    // A copy of the filler bytes, to compare with after the Cancel.
    DEVMODEW before = m_out;
    Lines opening;
    QuillUserWhenModal([&opening](HWND sheet) {
        opening = SheetTest::Log();
        QuillUserClick(Find(sheet, u"Button", IDHELP));
        QuillUserCheck(Find(sheet, u"Button", IDC_COLLATE), BST_CHECKED);
        QuillUserClick(Find(sheet, u"Button", IDCANCEL));
    });
    EXPECT_EQ(Show(), IDCANCEL);
    // The mode adds up as 4 + 8 + 2 = 0xE. The second page was added as well, but it logs nothing
    // because its dialog is not created until it is visited.
    EXPECT_EQ(opening,
              (Lines{"reason INIT", "fMode 0xE", "reason GET_INFO_HEADER", "page1:INITDIALOG", "page1:SETACTIVE"}));
    // Cancel asks with QUERYCANCEL and then sends RESET, with no KILLACTIVE. The second page was
    // never shown and so hears neither, yet it is released, since a release belongs to the page
    // handle and not to its window.
    EXPECT_EQ(Log(), (Lines{"page1:HELP", "page1:changed", "page1:QUERYCANCEL", "page1:RESET", "release 1", "release 2",
                            "reason DESTROY", "destroy 1"}));
    EXPECT_EQ(memcmp(&m_out, &before, sizeof(m_out)), 0) << "Cancel hands nothing back";
}

// A mode of 0 asks for the size. DM_OUT_BUFFER alone wants a devmode without a sheet, and the 3
// copies still arrive because the module copies the input whenever it is given one.
TEST_F(SheetTest, WithoutAPromptTheModuleAnswersDirectly) {
    EXPECT_EQ(DocumentPropertiesW(nullptr, m_printer, const_cast<LPWSTR>(u"Sheeted"), nullptr, nullptr, 0),
              (LONG)sizeof(DEVMODEW));
    EXPECT_EQ(DocumentPropertiesW(nullptr, m_printer, const_cast<LPWSTR>(u"Sheeted"), &m_out, &m_in, DM_OUT_BUFFER),
              IDOK);
    EXPECT_EQ(m_out.dmCopies, 3);
    // In this case the module is called without a PROPSHEETUI_INFO and returns before it notes
    // anything.
    EXPECT_EQ(Log(), Lines{}) << "no sheet, no reasons";
}

TEST_F(SheetTest, AdvancedPropertiesAndThePrinterSheetGoThroughTheirEntryPoints) {
    QuillUserWhenModal([](HWND sheet) { QuillUserClick(Find(sheet, u"Button", IDOK)); });
    EXPECT_EQ(AdvancedDocumentPropertiesW(nullptr, m_printer, const_cast<LPWSTR>(u"Sheeted"), &m_out, &m_in), 1);
    Lines advanced = Log();
    ASSERT_GE(advanced.size(), 2u);
    // The sum is 0x10 + 4 + 2 = 0x16. The 8 of DM_IN_BUFFER is absent although an input devmode
    // was passed.
    EXPECT_EQ(advanced[1], "fMode 0x16") << "DM_ADVANCED | DM_IN_PROMPT | DM_OUT_BUFFER";
    EXPECT_EQ(m_out.dmCopies, 3);
    EXPECT_EQ(AdvancedDocumentPropertiesW(nullptr, m_printer, const_cast<LPWSTR>(u"Sheeted"), nullptr, &m_in),
              (LONG)sizeof(DEVMODEW))
        << "without an output buffer: the size";

    std::u16string caption;
    QuillUserWhenModal([&caption](HWND sheet) {
        WCHAR text[64] = {};
        GetWindowTextW(sheet, text, 64);
        caption = text;
        QuillUserClick(Find(sheet, u"Button", IDCANCEL));
    });
    // Empties the log so that the comparison below begins with the printer sheet's own INIT.
    Log();
    // The script presses Cancel and the call still returns TRUE, so its result does not tell which
    // button closed the sheet.
    EXPECT_TRUE(PrinterProperties(nullptr, m_printer));
    EXPECT_EQ(caption, u"Printer Properties");
    // There is no fMode line after INIT, because the device entry point has no document header to
    // read a mode from.
    EXPECT_EQ(Log(),
              (Lines{"reason INIT", "reason GET_INFO_HEADER", "page1:INITDIALOG", "page1:SETACTIVE",
                     "page1:QUERYCANCEL", "page1:RESET", "release 1", "release 2", "reason DESTROY", "destroy 1"}));
    EXPECT_EQ(QuillUserStuckLoops(), 0);

    // In Japanese the sheet speaks Japanese.
    QuillSetUserLanguage(0x0411);
    std::u16string cancel;
    QuillUserWhenModal([&caption, &cancel](HWND sheet) {
        WCHAR text[64] = {};
        GetWindowTextW(sheet, text, 64);
        caption = text;
        GetWindowTextW(Find(sheet, u"Button", IDCANCEL), text, 64);
        cancel = text;
        QuillUserClick(Find(sheet, u"Button", IDCANCEL));
    });
    EXPECT_TRUE(PrinterProperties(nullptr, m_printer));
    // The module's title "Printer" stays as it is; the words the sheet adds to it change with the
    // language.
    EXPECT_EQ(caption, u"Printerのプロパティ");
    EXPECT_EQ(cancel, u"キャンセル");
}

// The note has to be typed on a first visit, because the page tests it on activation and its edit
// does not exist earlier. Leaving is allowed with "back"; it is the return that gets redirected.
TEST_F(SheetTest, APageBeingShownMaySendTheSheetToAnother) {
    Lines there, back, redirected;
    bool onFirst = false;
    QuillUserWhenModal([&](HWND sheet) {
        SheetTest::Log();
        QuillUserKey(VK_TAB, QUILL_CTRL);
        SheetTest::Log();
        SetNote(sheet, u"back");
        QuillUserKey(VK_PRIOR, QUILL_CTRL);
        back = SheetTest::Log();
        QuillUserPick(Tabs(sheet), u"Paper");
        redirected = SheetTest::Log();
        // Only the first page has the collate box, so finding it identifies the page. The tab
        // index is checked too, since the page shown and the selected tab could disagree.
        onFirst = GetDlgItem(PropSheet_GetCurrentPageHwnd(sheet), IDC_COLLATE) != nullptr &&
                  TabCtrl_GetCurSel(Tabs(sheet)) == 0;
        QuillUserClick(Find(sheet, u"Button", IDCANCEL));
    });
    EXPECT_EQ(Show(), IDCANCEL);
    EXPECT_EQ(back, (Lines{"page2:KILLACTIVE", "page1:SETACTIVE"}));
    // 100 is IDD_PAGE_ONE, the id the second page answers to its own activation. It gets no
    // KILLACTIVE when the sheet moves on from it.
    EXPECT_EQ(redirected, (Lines{"page1:KILLACTIVE", "page2:SETACTIVE->100", "page1:SETACTIVE"}));
    EXPECT_TRUE(onFirst) << "the sheet went where the page sent it, tab and all";
}

TEST_F(SheetTest, EnterAndEscAreOkAndCancel) {
    struct {
        UINT vk;
        LONG answer;
        Lines tail;
    } cases[] = {
        {VK_RETURN, IDOK, {"page1:KILLACTIVE", "page1:APPLY(ok)", "reason SET_RESULT", "set result 1 from page1"}},
        {VK_ESCAPE, IDCANCEL, {"page1:QUERYCANCEL", "page1:RESET"}},
    };
    for (const auto& c : cases) {
        UINT vk = c.vk;
        QuillUserWhenModal([vk](HWND sheet) {
            // Puts the focus in an edit control, so the keys are tried from a field and not from a
            // button.
            QuillUserClick(Find(sheet, u"Edit", IDC_COPIES));
            SheetTest::Log();
            QuillUserKey(vk, 0);
        });
        EXPECT_EQ(Show(), c.answer) << vk;
        Lines heard = Log();
        Lines expected = c.tail;
        // The sheet closes the same way for both keys, so these four lines are added to either
        // tail. The second page is never visited and appears only in its release.
        for (const char* end : {"release 1", "release 2", "reason DESTROY", "destroy 1"}) expected.push_back(end);
        EXPECT_EQ(heard, expected) << vk;
    }
}

}  // namespace
