// The interface module's document events as an application meets them: the
// job-accounting prompt answered by the scripted user puts the user ID and
// the password's printer form into the job header (never the clear
// password, neither in the stream nor in the registry), a cancelled prompt
// cancels the job, and the hosts of the print-time layout dialog.
#include <gtest/gtest.h>

#include <quillctl/companions.h>
#include <quillctl/spooler.h>
#include <quillctl/user.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "credential_encoding.h"
#include "model_data.h"
#include "print_time.h"
#include "qrix.h"
#include "stamp_record.h"
#include "ui_printer_fixture.h"

namespace {

const CREDENTIALKEY kKey = {{0x11, 0x22, 0x33, 0x44}};

class DocumentEventsUiTest : public UiPrinterTest {
protected:
    void SetUp() override {
        UiPrinterTest::SetUp();
        ASSERT_TRUE(InstallUiModel("K4A40", true));
        PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(m_printerName.c_str()), &m_admin, &all));
        // Credentials typed at print time, for the whole printer, with a key of its own.
        ASSERT_TRUE(PutDword(u"DAT_Account_Mode", 0));
        ASSERT_TRUE(PutDword(u"DAT_Qka_Type", 0));
        ASSERT_EQ(SetPrinterDataW(m_admin, const_cast<LPWSTR>(CREDENTIAL_KEY_VALUE), REG_BINARY,
                                  const_cast<BYTE*>(kKey.ab), 4),
                  static_cast<DWORD>(ERROR_SUCCESS));
        QuillSpoolerCaptureWrites(TRUE);
    }
    void TearDown() override {
        QuillSpoolerResetSinks();
        if (m_admin) ClosePrinter(m_admin);
        UiPrinterTest::TearDown();
    }

    // Prints two pages; the job id, or what StartDocW answered.
    int PrintTwoPages() {
        HDC dc = CreateDCW(nullptr, m_printerName.c_str(), nullptr, nullptr);
        if (!dc) return -100;
        DOCINFOW di = {sizeof(DOCINFOW), u"Accounted", nullptr, nullptr, 0};
        int job = StartDocW(dc, &di);
        if (job > 0) {
            for (int i = 0; i < 2; ++i) {
                StartPage(dc);
                Rectangle(dc, 100, 100, 400, 300);
                EndPage(dc);
            }
            EndDoc(dc);
        }
        DeleteDC(dc);
        return job;
    }
    static std::string Stream() {
        size_t n = 0;
        const unsigned char* p = QuillSpoolerCapturedBytes(&n);
        return std::string(reinterpret_cast<const char*>(p), n);
    }
    // Types into the prompt's two edits and presses its OK button.
    static void Answer(HWND dlg, const char16_t* user, const char16_t* password) {
        QuillUserClick(QuillUserFind(dlg, u"Edit", IDC_JA_USERID, nullptr));
        QuillUserType(user);
        QuillUserClick(QuillUserFind(dlg, u"Edit", IDC_JA_PASSWORD, nullptr));
        QuillUserType(password);
        QuillUserClick(QuillUserFind(dlg, u"Button", IDC_JA_OK, nullptr));
    }

    HANDLE m_admin = nullptr;
};

TEST_F(DocumentEventsUiTest, ThePromptsCredentialsReachTheJobHeaderInTheirPrinterForm) {
    ASSERT_TRUE(PutDword(u"DAT_Dsp_Beforeset", DXO_DSPBEFORESET));  // remembered for the next job
    QuillUserWhenModal([](HWND dlg) { Answer(dlg, u"alice", u"pw12345"); });
    ASSERT_GT(PrintTwoPages(), 0);
    const std::string s = Stream();
    EXPECT_NE(s.find("@PJL SET JOBATTR=\"@JOAU=alice\""), std::string::npos) << s.substr(0, 600);
    EXPECT_NE(s.find("@PJL SET JOBATTR=\"@JOEP=YVUCdiIWBg==\""), std::string::npos);
    EXPECT_EQ(s.find("pw12345"), std::string::npos) << "the clear password is in the stream";
    EXPECT_EQ(QuillUserPendingActions(), 0);

    // The user's key keeps the ID and the password protected.
    HKEY key = OpenUserSubKey(m_admin, u"QKAPOP", FALSE);
    ASSERT_NE(key, nullptr);
    BYTE buf[1024];
    DWORD cb = sizeof buf, type = 0;
    ASSERT_EQ(RegQueryValueExW(key, u"DAT_Pop_Password", nullptr, &type, buf, &cb), ERROR_SUCCESS);
    const std::string stored(reinterpret_cast<char*>(buf), cb);
    EXPECT_GT(cb, 52u) << "not protected";
    EXPECT_EQ(stored.find("pw12345"), std::string::npos);
    EXPECT_EQ(stored.find("YVUCdiIWBg"), std::string::npos);
    RegCloseKey(key);

    // The next prompt starts with them.
    QuillSpoolerCaptureWrites(TRUE);
    std::u16string seenUser, seenPassword;
    QuillUserWhenModal([&](HWND dlg) {
        WCHAR text[64] = {};
        GetDlgItemTextW(dlg, IDC_JA_USERID, text, 64);
        seenUser = text;
        GetDlgItemTextW(dlg, IDC_JA_PASSWORD, text, 64);
        seenPassword = text;
        QuillUserClick(QuillUserFind(dlg, u"Button", IDC_JA_OK, nullptr));
    });
    ASSERT_GT(PrintTwoPages(), 0);
    EXPECT_EQ(seenUser, u"alice");
    EXPECT_EQ(seenPassword, u"pw12345");
}

TEST_F(DocumentEventsUiTest, AQuoteInTheUserIdNeverReachesTheQuotedValue) {
    QuillUserWhenModal([](HWND dlg) { Answer(dlg, u"al\"ice", u"pw12345"); });
    ASSERT_GT(PrintTwoPages(), 0);
    const std::string s = Stream();
    EXPECT_EQ(s.find("al\"ice"), std::string::npos);
    EXPECT_NE(s.find("@PJL SET JOBATTR=\"@JOEP=YVUCdiIWBg==\""), std::string::npos);
}

TEST_F(DocumentEventsUiTest, AShortPasswordIsRefusedAndACancelledPromptCancelsTheJob) {
    // "abc" is refused with a warning and the edit emptied; "abcd" is taken.
    QuillUserWhenModal([](HWND dlg) {
        Answer(dlg, u"bob", u"abc");
        QuillUserClick(QuillUserFind(dlg, u"Edit", IDC_JA_PASSWORD, nullptr));
        QuillUserType(u"abcd");
        QuillUserClick(QuillUserFind(dlg, u"Button", IDC_JA_OK, nullptr));
    });
    QuillUserAnswerMessageBox(IDOK);
    const int before = QuillUserMessageBoxCount();
    ASSERT_GT(PrintTwoPages(), 0);
    EXPECT_EQ(QuillUserMessageBoxCount(), before + 1);
    EXPECT_NE(Stream().find("@JOEP=cEBQIA==\""), std::string::npos);

    // Cancel: a warning, and StartDocW fails.
    QuillSpoolerCaptureWrites(TRUE);
    QuillUserWhenModal([](HWND dlg) { QuillUserClick(QuillUserFind(dlg, u"Button", IDC_JA_CANCELJOB, nullptr)); });
    QuillUserAnswerMessageBox(IDOK);
    EXPECT_LE(PrintTwoPages(), 0);
    EXPECT_EQ(QuillUserMessageBoxCount(), before + 2);
    EXPECT_EQ(QuillUserPendingActions(), 0);
}

TEST_F(DocumentEventsUiTest, NoPromptWhenTheTypeIsNotPrintTime) {
    ASSERT_TRUE(PutDword(u"DAT_Qka_Type", DXO_QKATYPE));
    const int stuck = QuillUserStuckLoops();
    ASSERT_GT(PrintTwoPages(), 0);
    EXPECT_EQ(QuillUserStuckLoops(), stuck) << "a dialog opened";
    // Per-user mode without the user's key: the type is 0x200000, no prompt either.
    ASSERT_TRUE(PutDword(u"DAT_Account_Mode", 0x100000));
    EXPECT_EQ(ReadJobAccountType(m_admin), 0x200000u);
}

// The stamp helper's calls, as it records them.
std::vector<QUILL_STAMP_CALL> StampCalls(HMODULE helper) {
    auto count = reinterpret_cast<PFN_QUILLSTAMPCALLCOUNT>(
        reinterpret_cast<void*>(GetProcAddress(helper, QUILL_STAMP_CALL_COUNT)));
    auto get =
        reinterpret_cast<PFN_QUILLSTAMPGETCALL>(reinterpret_cast<void*>(GetProcAddress(helper, QUILL_STAMP_GET_CALL)));
    std::vector<QUILL_STAMP_CALL> out;
    if (!count || !get) return out;
    for (DWORD i = 0; i < count(); ++i) {
        QUILL_STAMP_CALL c = {};
        get(i, &c);
        out.push_back(c);
    }
    return out;
}

TEST_F(DocumentEventsUiTest, TheConfidentialMarkIsDrawnOnEveryPageAtItsEnd) {
    ASSERT_TRUE(PutDword(u"DAT_Qka_Type", DXO_QKATYPE));  // no prompt
    std::error_code ec;
    std::filesystem::copy_file(BuiltModulesDir() + "/qvstmpx.so", DriverDir() + "/qvstmpx.so",
                               std::filesystem::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << ec.message();
    // Held by the test too, so its record of calls outlives each stamp.
    HMODULE helper = LoadLibraryW((DriverDirW() + u"\\qvstmpx.dll").c_str());
    ASSERT_NE(helper, nullptr);
    DRVDEVMODE dm = {};
    MODELDATA* model = AcquireModelData(m_admin);
    ASSERT_NE(model, nullptr);
    BuildDevmode(&dm, nullptr, m_admin, model);
    ReleaseModelData(model);
    dm.ext.dwConfidentialMark = 1;
    const DWORD on = 1;
    std::memcpy(dm.ext.abStampRecord + STAMPREC_ON, &on, sizeof on);
    HDC dc = CreateDCW(nullptr, m_printerName.c_str(), nullptr, &dm.dm);
    ASSERT_NE(dc, nullptr);
    DOCINFOW di = {sizeof(DOCINFOW), u"Marked", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &di), 0);
    for (int i = 0; i < 2; ++i) {
        ASSERT_GT(StartPage(dc), 0);
        Rectangle(dc, 100, 100, 400, 300);
        ASSERT_GT(EndPage(dc), 0);
    }
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    std::vector<QUILL_STAMP_CALL> calls = StampCalls(helper);
    FreeLibrary(helper);
    // Each page: the built-in mark on the application's DC, in the middle, circled.
    std::vector<QUILL_STAMP_CALL> marks;
    for (const QUILL_STAMP_CALL& c : calls)
        if (c.hdc == dc && c.frame == 1) marks.push_back(c);
    ASSERT_EQ(marks.size(), 2u) << calls.size() << " calls";
    for (const QUILL_STAMP_CALL& c : marks) {
        EXPECT_STREQ(c.function, "DrvStampString");
        EXPECT_EQ(c.position, 4u);
        EXPECT_EQ(c.size, 2000);
        EXPECT_EQ(c.weight, 400);
        EXPECT_EQ(c.drawMode, 1u);
    }
}

TEST(MopyingHostTest, ListedApplicationsInTheirVersionWindows) {
    struct Case {
        const char16_t* exe;
        BOOL hasVersion;
        WORD major, minor;
        BOOL accepted, viewer;
    } cases[] = {
        {u"wordpad.exe", FALSE, 0, 0, TRUE, FALSE},  {u"NOTEPAD.EXE", TRUE, 10, 0, FALSE, FALSE},
        {u"EXCEL.EXE", TRUE, 10, 0, TRUE, FALSE},    {u"EXCEL.EXE", TRUE, 11, 0, FALSE, FALSE},
        {u"WINWORD.EXE", FALSE, 0, 0, FALSE, FALSE}, {u"IEXPLORE.EXE", TRUE, 5, 50, TRUE, FALSE},
        {u"IEXPLORE.EXE", TRUE, 5, 0, FALSE, FALSE}, {u"IEXPLORE.EXE", TRUE, 6, 0, TRUE, FALSE},
        {u"F32MAIN.EXE", TRUE, 97, 0, TRUE, FALSE},  {u"F32MAIN.EXE", TRUE, 10, 0, FALSE, FALSE},
        {u"YqViewer.exe", TRUE, 4, 0, TRUE, TRUE},   {u"YQVLT.EXE", TRUE, 6, 0, FALSE, TRUE},
    };
    int row = 0;
    for (const Case& c : cases) {
        BOOL viewer = 7;
        EXPECT_EQ(IsMopyingHost(c.exe, c.hasVersion, c.major, c.minor, &viewer), c.accepted) << "row " << row;
        EXPECT_EQ(viewer, c.viewer) << "row " << row;
        ++row;
    }
}

}  // namespace
