// The file dialogs, the folder browser, the special folders and help: the
// dialogs are answered by the scripted user, their checks tell the person
// with a message box and stay open; help calls are recorded.
#include <gtest/gtest.h>

#include <commdlg.h>
#include <htmlhelp.h>
#include <quillctl/shell.h>
#include <quillctl/user.h>
#include <shlobj.h>
#include <windows.h>

#include <string>

#include "system_root.h"

namespace {

// Every test gets a fresh C:\Data holding an empty report.txt. Answers are queued before the
// dialog call that uses them and are taken in order, so one call can go through a refusal, a
// message box and a second try.
class ShellTest : public SystemRootTest {
protected:
    void SetUp() override {
        SystemRootTest::SetUp();
        ASSERT_TRUE(CreateDirectoryW(u"C:\\Data", nullptr));
        HANDLE f = CreateFileW(u"C:\\Data\\report.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        CloseHandle(f);
        // The dialogs are given no initial folder, so a bare name such as report.txt is resolved
        // against this directory.
        ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\Data"));
    }
    // The result points into the fixture's two buffers, so a second call wipes the answer of the
    // first. They are cleared because text already in lpstrFile would be taken as the initial
    // name. The filter list ends with two nulls, the second being the literal's own terminator.
    OPENFILENAMEW Ofn(DWORD flags) {
        OPENFILENAMEW o{};
        o.lStructSize = sizeof(o);
        o.lpstrFilter = u"Text files\0*.txt\0All files\0*.*\0";
        o.lpstrFile = m_file;
        o.nMaxFile = 260;
        o.lpstrFileTitle = m_title;
        o.nMaxFileTitle = 64;
        o.Flags = flags;
        m_file[0] = m_title[0] = 0;
        return o;
    }
    // Returns an empty string when no box was shown, so a missing message fails the comparison
    // instead of reading at index -1.
    static std::u16string LastBox() {
        int n = QuillUserMessageBoxCount();
        char16_t text[256] = {}, caption[64] = {};
        UINT type = 0;
        if (n == 0 || !QuillUserMessageBoxInfo(n - 1, text, 256, caption, 64, &type)) return u"";
        return text;
    }
    WCHAR m_file[260] = {}, m_title[64] = {};
};

constexpr DWORD kOpenFlags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;

TEST_F(ShellTest, OpenDialogGivesTheChosenFile) {
    OPENFILENAMEW o = Ofn(kOpenFlags);
    QuillUserAnswerFileDialog(u"report.txt");
    ASSERT_TRUE(GetOpenFileNameW(&o));
    EXPECT_EQ(std::u16string(m_file), u"C:\\Data\\report.txt");
    EXPECT_EQ(std::u16string(m_title), u"report.txt");
    // "C:\Data\" has 8 characters, so the name starts at offset 8; "report." adds 7, which puts
    // the extension at 15.
    EXPECT_EQ(o.nFileOffset, 8);
    EXPECT_EQ(o.nFileExtension, 15);
    EXPECT_EQ(o.nFilterIndex, 1u);
    EXPECT_EQ(QuillUserStuckLoops(), 0);
}

TEST_F(ShellTest, OpenDialogRefusesAMissingFileAndStaysOpen) {
    OPENFILENAMEW o = Ofn(kOpenFlags);
    // One call uses all three answers: the missing name brings up the box, OK dismisses it, and
    // the dialog, still open, takes the existing file.
    QuillUserAnswerFileDialog(u"missing.txt");
    QuillUserAnswerMessageBox(IDOK);
    QuillUserAnswerFileDialog(u"C:\\Data\\report.txt");
    ASSERT_TRUE(GetOpenFileNameW(&o));
    EXPECT_EQ(LastBox(), u"missing.txt\nFile not found.\nCheck the file name and try again.");
    EXPECT_EQ(std::u16string(m_file), u"C:\\Data\\report.txt");

    QuillUserAnswerFileDialog(u"C:\\Nowhere\\x.txt");
    QuillUserAnswerMessageBox(IDOK);
    // A null answer cancels the dialog, here after the box about the missing folder.
    QuillUserAnswerFileDialog(nullptr);
    EXPECT_FALSE(GetOpenFileNameW(&o));
    EXPECT_EQ(LastBox(), u"C:\\Nowhere\\x.txt\nPath does not exist.\nCheck the path and try again.");
    EXPECT_EQ(CommDlgExtendedError(), 0u) << "a cancel is no error";
    // Nothing left in the queue shows that the box and the cancel were both really asked for.
    EXPECT_EQ(QuillUserPendingActions(), 0);
}

TEST_F(ShellTest, FileDialogErrors) {
    OPENFILENAMEW o = Ofn(kOpenFlags);
    o.nMaxFile = 5;
    QuillUserAnswerFileDialog(u"report.txt");
    EXPECT_FALSE(GetOpenFileNameW(&o));
    EXPECT_EQ(CommDlgExtendedError(), (DWORD)FNERR_BUFFERTOOSMALL);
    // The full path has 18 characters, which with the terminator makes 19. With a buffer that is
    // too small, the first word of it receives this size in place of a path.
    EXPECT_EQ(*reinterpret_cast<WORD*>(m_file), 19) << "the size needed, with its terminator";
    // No answer is queued for this call, since a wrong structure size is rejected before a dialog
    // opens.
    o.lStructSize = 12;
    EXPECT_FALSE(GetOpenFileNameW(&o));
    EXPECT_EQ(CommDlgExtendedError(), (DWORD)CDERR_STRUCTSIZE);
}

TEST_F(ShellTest, SaveDialogAddsTheExtensionAndAsksBeforeReplacing) {
    OPENFILENAMEW o = Ofn(OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST);
    o.lpstrDefExt = u"txt";
    // The default extension is added before the check, so "report" meets the existing report.txt.
    // No keeps the dialog open, and "fresh" then needs no question.
    QuillUserAnswerFileDialog(u"report");
    QuillUserAnswerMessageBox(IDNO);
    QuillUserAnswerFileDialog(u"fresh");
    ASSERT_TRUE(GetSaveFileNameW(&o));
    EXPECT_EQ(LastBox(), u"report.txt already exists.\nDo you want to replace it?");
    EXPECT_EQ(std::u16string(m_file), u"C:\\Data\\fresh.txt");
}

TEST_F(ShellTest, SpecialFoldersAreTheRootUsers) {
    WCHAR user[64] = {};
    DWORD n = 64;
    ASSERT_TRUE(GetUserNameW(user, &n));
    WCHAR path[MAX_PATH] = {};
    // The last argument asks for the folder to be created if it is missing, which the attribute
    // check below relies on.
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_PERSONAL, TRUE));
    EXPECT_EQ(std::u16string(path), u"C:\\Users\\" + std::u16string(user) + u"\\Documents");
    EXPECT_NE(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES) << "made on request";
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_SYSTEM, nullptr, 0, path), S_OK);
    EXPECT_EQ(std::u16string(path), u"C:\\Windows\\System32");

    PIDLIST_ABSOLUTE computer = nullptr;
    ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &computer), S_OK);
    EXPECT_FALSE(SHGetPathFromIDListW(computer, path)) << "the computer is no folder";
    ILFree(computer);
}

TEST_F(ShellTest, FolderBrowserTakesOnlyFoldersThatExist) {
    WCHAR name[MAX_PATH] = {};
    BROWSEINFOW bi{};
    bi.pszDisplayName = name;
    bi.lpszTitle = u"Choose a folder";
    bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
    // Starts the browser at the computer. The list belongs to the test, serves both calls below
    // and is freed at the end.
    SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, const_cast<PIDLIST_ABSOLUTE*>(&bi.pidlRoot));
    QuillUserAnswerFolderBrowser(u"C:\\Nowhere");  // OK does nothing
    // The first answer does not close the browser, so the same call goes on to take this one.
    QuillUserAnswerFolderBrowser(u"C:\\Data");
    PIDLIST_ABSOLUTE got = SHBrowseForFolderW(&bi);
    ASSERT_NE(got, nullptr);
    WCHAR path[MAX_PATH] = {};
    ASSERT_TRUE(SHGetPathFromIDListW(got, path));
    EXPECT_EQ(std::u16string(path), u"C:\\Data");
    // The display name is the folder's own name, not its path.
    EXPECT_EQ(std::u16string(name), u"Data");
    CoTaskMemFree(got);
    QuillUserAnswerFolderBrowser(nullptr);
    EXPECT_EQ(SHBrowseForFolderW(&bi), nullptr);
    ILFree(const_cast<PIDLIST_ABSOLUTE>(bi.pidlRoot));
}

TEST_F(ShellTest, HelpCallsAreRecorded) {
    HMODULE hh = LoadLibraryW(u"hhctrl.ocx");
    ASSERT_NE(hh, nullptr);
    auto help = reinterpret_cast<decltype(&HtmlHelpW)>(reinterpret_cast<void*>(GetProcAddress(hh, "HtmlHelpW")));
    ASSERT_NE(help, nullptr);
    EXPECT_NE(help(nullptr, u"C:\\Help\\driver.chm", HH_HELP_CONTEXT, 32785), nullptr);
    // The call fails but is recorded all the same, which is why the count below is 2.
    EXPECT_EQ(help(nullptr, nullptr, HH_HELP_CONTEXT, 1), nullptr) << "no file, no viewer";
    ASSERT_EQ(QuillHelpCallCount(), 2);
    char16_t file[64] = {};
    UINT command = 0;
    DWORD_PTR data = 0;
    ASSERT_TRUE(QuillHelpCall(0, file, 64, &command, &data));
    EXPECT_EQ(std::u16string(file), u"C:\\Help\\driver.chm");
    EXPECT_EQ(command, (UINT)HH_HELP_CONTEXT);
    EXPECT_EQ(data, 32785u);
    // The help function pointer comes from this module, so it must not be called after this.
    FreeLibrary(hh);
}

}  // namespace
