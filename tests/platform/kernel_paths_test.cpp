// Windows paths mapped into the system root: refusals, case-insensitive
// resolution of existing components, folding of "." and "..".
#include <windows.h>

#include <filesystem>
#include <fstream>

#include "kernel/paths.h"
#include "kernel/text.h"
#include "system_root.h"

namespace fs = std::filesystem;

namespace {

// Checks how Windows paths become POSIX paths below the test's system root, and how one is turned
// back. A test hands a path to QuillMapWindowsPath, QuillFullWindowsPath or
// QuillPosixToWindowsPath and compares the output string, or on a refusal the return value and the
// last error. Drive() is the POSIX folder that stands for C:, and MakeFile plants real files below
// it, so that the stored spelling of a name can differ from the requested one.
class KernelPathsTest : public SystemRootTest {
protected:
    std::string Drive() const { return RootPath() + "/drive_c"; }
    void MakeFile(const std::string& rel) {
        // An ofstream creates no folders, so the parents must exist first. For a bare name such as
        // plain.txt the parent is the drive folder itself.
        fs::create_directories(fs::path(Drive() + "/" + rel).parent_path());
        std::ofstream(Drive() + "/" + rel) << "x";
    }
};

}  // namespace

// The refusals fall into groups: ERROR_BAD_PATHNAME for paths that lead off drive C: or name a
// device (NUL, and com1 even with an extension), ERROR_INVALID_NAME for characters a component may
// not hold, and ERROR_PATH_NOT_FOUND for an empty path.
TEST_F(KernelPathsTest, RefusesNetworkDeviceAndRawPaths) {
    struct Case {
        const char16_t* path;
        DWORD error;
    } cases[] = {
        {u"\\\\server\\share\\x.txt", ERROR_BAD_PATHNAME},
        {u"//server/share/x.txt", ERROR_BAD_PATHNAME},
        {u"\\\\.\\COM1", ERROR_BAD_PATHNAME},
        {u"\\\\?\\C:\\Windows", ERROR_BAD_PATHNAME},
        {u"\\\\?\\UNC\\server\\share", ERROR_BAD_PATHNAME},
        {u"D:\\data\\x.txt", ERROR_BAD_PATHNAME},
        {u"C:\\Windows\\NUL", ERROR_BAD_PATHNAME},
        {u"C:\\Windows\\com1.txt", ERROR_BAD_PATHNAME},
        {u"C:\\Windows\\a<b", ERROR_INVALID_NAME},
        {u"C:\\Windows\\a:stream", ERROR_INVALID_NAME},
        {u"C:\\Windows\\*.txt", ERROR_INVALID_NAME},
        {u"", ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        // The marker text proves that a refused path leaves the output string as it was.
        std::string posix = "untouched";
        SetLastError(0);
        EXPECT_FALSE(QuillMapWindowsPath(c.path, &posix)) << QuillUtf16ToUtf8(c.path);
        EXPECT_EQ(GetLastError(), c.error) << QuillUtf16ToUtf8(c.path);
        EXPECT_EQ(posix, "untouched") << QuillUtf16ToUtf8(c.path);
    }
    SetLastError(0);
    // Null counts as an empty path. The output pointer is null too, so the refusal has to come
    // before anything is written through it.
    EXPECT_FALSE(QuillMapWindowsPath(nullptr, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
}

TEST_F(KernelPathsTest, ResolvesComponentsWithoutRegardToCase) {
    MakeFile("Windows/System32/spool/Drivers/x64/3/QVK4A20.QMD");
    std::string posix;
    // The result must carry the spelling found on disk, not the one asked for: SPOOL gives spool
    // and qvk4a20.qmd gives QVK4A20.QMD.
    ASSERT_TRUE(QuillMapWindowsPath(u"c:\\WINDOWS\\system32\\SPOOL\\drivers\\X64\\3\\qvk4a20.qmd", &posix));
    EXPECT_EQ(posix, Drive() + "/Windows/System32/spool/Drivers/x64/3/QVK4A20.QMD");
    ASSERT_TRUE(QuillMapWindowsPath(u"C:/windows/system32/spool", &posix)) << "forward slashes";
    EXPECT_EQ(posix, Drive() + "/Windows/System32/spool");
    // A missing last component keeps the case it was written with.
    ASSERT_TRUE(QuillMapWindowsPath(u"C:\\windows\\New.TXT", &posix));
    // Success does not mean that the file exists: windows was found and became Windows, but
    // New.TXT was never created.
    EXPECT_EQ(posix, Drive() + "/Windows/New.TXT");
    MakeFile("Ärger/Ölfarbe.txt");
    // Folding ASCII letters alone would miss both names, since Ä and Ö must match ä and ö as well.
    ASSERT_TRUE(QuillMapWindowsPath(u"C:\\ärger\\ÖLFARBE.TXT", &posix));
    EXPECT_EQ(posix, Drive() + "/Ärger/Ölfarbe.txt");
}

TEST_F(KernelPathsTest, MissingFoldersAndForCreate) {
    std::string posix;
    SetLastError(0);
    EXPECT_FALSE(QuillMapWindowsPath(u"C:\\NoSuch\\Folder\\file.txt", &posix));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
    // The third argument lets folders be missing, as a caller needs that is about to create them.
    // Without it the similar path above is refused.
    ASSERT_TRUE(QuillMapWindowsPath(u"C:\\windows\\NoSuch\\Folder\\file.txt", &posix, true));
    EXPECT_EQ(posix, Drive() + "/Windows/NoSuch/Folder/file.txt") << "existing part resolved, rest as written";
    // A file where a folder is expected.
    MakeFile("plain.txt");
    EXPECT_FALSE(QuillMapWindowsPath(u"C:\\plain.txt\\inner", &posix));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
}

TEST_F(KernelPathsTest, RelativeRootedAndDottedPaths) {
    std::string posix;
    ASSERT_TRUE(QuillMapWindowsPath(u"qvstmpx.dll", &posix));
    EXPECT_EQ(posix, Drive() + "/Windows/System32/qvstmpx.dll") << "relative to C:\\Windows\\System32";
    // A single leading backslash starts at the root of the drive, not in the current directory.
    ASSERT_TRUE(QuillMapWindowsPath(u"\\Windows\\win.ini", &posix));
    EXPECT_EQ(posix, Drive() + "/Windows/win.ini");
    ASSERT_TRUE(QuillMapWindowsPath(u"C:\\Windows\\.\\System32\\..\\x.txt", &posix));
    EXPECT_EQ(posix, Drive() + "/Windows/x.txt");
    // ".." at the root of the drive stays there, so the three of them have no effect. The flag is
    // true because the drive has no etc folder.
    ASSERT_TRUE(QuillMapWindowsPath(u"C:\\..\\..\\..\\etc\\passwd", &posix, true));
    EXPECT_EQ(posix, Drive() + "/etc/passwd") << "\"..\" climbed out of C:\\";
    ASSERT_TRUE(QuillMapWindowsPath(u"C:\\Windows\\trail.txt. ", &posix));
    EXPECT_EQ(posix, Drive() + "/Windows/trail.txt") << "trailing dots and spaces are dropped";

    std::u16string full;
    // The folder a need not exist: "a\.." is cancelled in the text, and the rest is joined to the
    // current directory.
    ASSERT_TRUE(QuillFullWindowsPath(u"a\\..\\b.txt", &full));
    EXPECT_EQ(full, u"C:\\Windows\\System32\\b.txt");
    ASSERT_TRUE(SetCurrentDirectoryW(u"c:\\windows"));
    // "C:b.txt" has no backslash after the colon, so it is relative to the current directory on
    // C:. The drive letter comes out in upper case, while windows keeps the case given to
    // SetCurrentDirectoryW.
    ASSERT_TRUE(QuillFullWindowsPath(u"C:b.txt", &full));
    EXPECT_EQ(full, u"C:\\windows\\b.txt");
    std::u16string back;
    ASSERT_TRUE(QuillPosixToWindowsPath(Drive() + "/Windows/x.txt", &back));
    EXPECT_EQ(back, u"C:\\Windows\\x.txt");
    // A POSIX path outside the drive folder has no Windows name.
    EXPECT_FALSE(QuillPosixToWindowsPath("/etc/passwd", &back));
}

TEST_F(KernelPathsTest, OverlongPathsAreRefused) {
    // 3 + 300 = 303 characters, more than the 260 of MAX_PATH.
    std::u16string path = u"C:\\" + std::u16string(300, u'a');
    std::string posix;
    SetLastError(0);
    EXPECT_FALSE(QuillMapWindowsPath(path.c_str(), &posix));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILENAME_EXCED_RANGE);
}
