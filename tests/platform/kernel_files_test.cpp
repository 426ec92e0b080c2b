// Files of the kernel: creation modes, share modes, reading, writing and
// short writes, pointers, find, temporary names, name operations, mapping.
#include <windows.h>

#include <quillctl/kernel.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/paths.h"
#include "kernel/text.h"
#include "system_root.h"

namespace fs = std::filesystem;

namespace {

// Runs the kernel's file calls on a real directory tree in which drive C: is the folder drive_c
// under the fixture's root. Tests act through Windows paths and handles and look at the result, or
// prepare the input, through the host's file system, so both views have to agree. SetUp gives the
// tests an existing C:\Work, and TearDown compares the number of open file handles with the number
// at construction, so a test must close what it opens. Share modes and attributes stay in force
// between steps, which makes the order of opening, closing and deleting matter.
class KernelFilesTest : public SystemRootTest {
protected:
    // The base class goes first because the folder is made inside the root it provides. If the
    // assertion fails, GoogleTest skips the test body.
    void SetUp() override {
        SystemRootTest::SetUp();
        ASSERT_TRUE(CreateDirectoryW(u"C:\\Work", nullptr));
    }
    // The count is taken before the base class cleans up, and with EXPECT, so that a leak does not
    // keep that cleanup from running.
    void TearDown() override {
        EXPECT_EQ(QuillOpenFileHandles(), openAtStart_) << "file handles leaked";
        SystemRootTest::TearDown();
    }
    // Takes forward slashes and does no matching of case, so on a case-sensitive host the name
    // must be spelled as it is on disk.
    std::string Posix(const std::string& rel) const { return RootPath() + "/drive_c/" + rel; }
    // A file that cannot be opened reads as an empty string, so an empty result does not prove
    // that the file exists.
    std::string ReadPosix(const std::string& rel) const {
        std::ifstream in(Posix(rel), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Replaces the contents without passing through the kernel's handles or share modes. The
    // temporary stream is closed at the end of the statement, so the bytes are there for the next
    // call.
    void WritePosix(const std::string& rel, const std::string& bytes) const {
        std::ofstream(Posix(rel), std::ios::binary) << bytes;
    }
    // Failure is INVALID_HANDLE_VALUE, not null. The caller owns the handle.
    static HANDLE Open(const char16_t* path, DWORD access, DWORD share, DWORD disposition) {
        return CreateFileW(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    // Initialised when the fixture is constructed, before SetUp, so handles already open then are
    // not blamed on the test.
    size_t openAtStart_ = QuillOpenFileHandles();
};

}  // namespace

TEST_F(KernelFilesTest, CreationDispositions) {
    const char16_t* path = u"C:\\Work\\disp.bin";
    SetLastError(0);
    EXPECT_EQ(Open(path, GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    // CREATE_ALWAYS makes a file but not its folder, and a missing folder has an error of its own,
    // unlike the missing file above.
    EXPECT_EQ(Open(u"C:\\NoFolder\\disp.bin", GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);

    HANDLE h = Open(path, GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The last error still held ERROR_PATH_NOT_FOUND from the failed open, so creating a new file
    // has to reset it.
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
    DWORD n;
    ASSERT_TRUE(WriteFile(h, "12345", 5, &n, nullptr));
    CloseHandle(h);

    EXPECT_EQ(Open(path, GENERIC_WRITE, 0, CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_EXISTS);

    h = Open(u"c:\\work\\DISP.BIN", GENERIC_READ, 0, OPEN_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << "name matched without regard to case";
    // The open succeeds and the last error merely tells that the file was there already. The 5
    // bytes below prove that it is the same file and not a new, empty one under the other
    // spelling.
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    EXPECT_EQ(GetFileSize(h, nullptr), 5u);
    CloseHandle(h);

    h = Open(path, GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    EXPECT_EQ(GetFileSize(h, nullptr), 0u) << "CREATE_ALWAYS did not truncate";
    // Gives TRUNCATE_EXISTING below something to cut off.
    WriteFile(h, "abc", 3, &n, nullptr);
    CloseHandle(h);

    // The file exists, so the missing write access is what refuses this open.
    EXPECT_EQ(Open(path, GENERIC_READ, 0, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE) << "needs write access";
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    h = Open(path, GENERIC_WRITE, 0, TRUNCATE_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(h, nullptr), 0u);
    CloseHandle(h);

    EXPECT_EQ(Open(u"C:\\Work", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE) << "folder opened as a file";
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    EXPECT_EQ(Open(u"\\\\server\\share\\f.txt", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_BAD_PATHNAME);
}

// Two opens of one file have to agree in both directions: the second's access must be covered by
// what the first shares, and the first's access by what the second shares. With W sharing R and W
// first, then R sharing just R, the second open asks for nothing forbidden but fails, because it
// does not tolerate the writer that is already there.
TEST_F(KernelFilesTest, ShareModes) {
    WritePosix("Work/shared.txt", "contents");
    const DWORD R = GENERIC_READ, W = GENERIC_WRITE, RW = GENERIC_READ | GENERIC_WRITE;
    const DWORD SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE, SD = FILE_SHARE_DELETE;
    struct Case {
        DWORD access1, share1, access2, share2;
        bool secondOpens;
    } cases[] = {
        {R, SR, R, SR, true},
        {R, SR, W, SR | SW, false},  // the first handle does not share writing
        {W, 0, R, SR | SW, false},   // exclusive
        {R, SR | SW, W, SR, true},
        {W, SR | SW, R, SR, false},  // the second does not let the first keep writing
        {RW, SR | SW, RW, SR | SW, true},
        {0, 0, RW, 0, true},         // an attribute-only open takes no part
        {DELETE, SR, R, SR, false},  // the second does not share deletion
        {DELETE, SR, R, SR | SD, true},
    };
    for (const Case& c : cases) {
        HANDLE first = Open(u"C:\\Work\\shared.txt", c.access1, c.share1, OPEN_EXISTING);
        ASSERT_NE(first, INVALID_HANDLE_VALUE);
        SetLastError(0);
        // The different spelling checks that share modes belong to the file and not to the path
        // text.
        HANDLE second = Open(u"C:\\WORK\\Shared.txt", c.access2, c.share2, OPEN_EXISTING);
        std::string what = "first " + std::to_string(c.access1) + "/" + std::to_string(c.share1) + ", second " +
                           std::to_string(c.access2) + "/" + std::to_string(c.share2);
        if (c.secondOpens) {
            EXPECT_NE(second, INVALID_HANDLE_VALUE) << what;
        } else {
            EXPECT_EQ(second, INVALID_HANDLE_VALUE) << what;
            EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION) << what;
        }
        // A second handle that opened against expectation is closed too, or it would disturb the
        // following rows.
        if (second != INVALID_HANDLE_VALUE) CloseHandle(second);
        CloseHandle(first);
    }
}

TEST_F(KernelFilesTest, RefusedOpenLeavesTheFileAlone) {
    WritePosix("Work/keep.txt", "precious");
    HANDLE reader = Open(u"C:\\Work\\keep.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    // CREATE_ALWAYS empties the file, so the share check has to come before the truncation; the
    // contents read below show whether it did.
    EXPECT_EQ(Open(u"C:\\Work\\keep.txt", GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
    EXPECT_EQ(ReadPosix("Work/keep.txt"), "precious") << "a refused CREATE_ALWAYS truncated the file";
    // Deleting and renaming count as delete access, which the reader does not share.
    EXPECT_FALSE(DeleteFileW(u"C:\\Work\\keep.txt"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(MoveFileW(u"C:\\Work\\keep.txt", u"C:\\Work\\moved.txt"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
    CloseHandle(reader);
    // Sharing nothing, this open can succeed only if the reader's share mode is gone.
    HANDLE again = Open(u"C:\\Work\\keep.txt", GENERIC_WRITE, 0, OPEN_EXISTING);
    EXPECT_NE(again, INVALID_HANDLE_VALUE) << "closing the handle did not end its share mode";
    // This handle shares nothing either, so it must be closed before the delete.
    CloseHandle(again);
    EXPECT_TRUE(DeleteFileW(u"C:\\Work\\keep.txt"));
}

TEST_F(KernelFilesTest, ReadWriteAndPointers) {
    HANDLE h = Open(u"C:\\Work\\rw.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
    EXPECT_EQ(n, 11u);
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 11u);
    // Five bytes back from the end at 11 is 6, where "world" starts.
    EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_END), 6u);
    char buf[16] = {};
    // The buffer is larger than what is left, so the read succeeds with n = 5 and the pointer ends
    // at 11.
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "world");
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(n, 0u) << "end of file is success with no bytes";

    SetLastError(0);
    EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NEGATIVE_SEEK);
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 11u) << "a refused seek moved the pointer";

    LARGE_INTEGER pos, size;
    pos.QuadPart = 0x100000000LL;  // beyond 4 GiB, sparse
    // Moving the pointer past the end does not make the file larger. The same variable takes the
    // new position.
    ASSERT_TRUE(SetFilePointerEx(h, pos, &pos, FILE_BEGIN));
    EXPECT_EQ(pos.QuadPart, 0x100000000LL);
    LONG high = 0;
    // With a high part given, the offset is 64 bits wide: 0 and 2 make 2. The high half of the
    // earlier position must not survive.
    EXPECT_EQ(SetFilePointer(h, 2, &high, FILE_BEGIN), 2u);
    EXPECT_EQ(high, 0);
    // Cuts the file at the pointer and leaves "he".
    ASSERT_TRUE(SetEndOfFile(h));
    ASSERT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, 2);

    // An OVERLAPPED offset on a plain handle reads at that offset.
    OVERLAPPED ov = {};
    // The pointer stands at 2, the end of the file, so a read that ignored this offset would
    // return no bytes.
    ov.Offset = 1;
    ASSERT_TRUE(ReadFile(h, buf, 1, &n, &ov));
    EXPECT_EQ(buf[0], 'e');
    CloseHandle(h);

    h = Open(u"C:\\Work\\rw.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr)) << "write through a read-only handle";
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    CloseHandle(h);
    // The closed handle's value is used again on purpose: it has to be refused as a handle, not
    // acted on.
    EXPECT_FALSE(ReadFile(h, buf, 1, &n, nullptr)) << "read through a closed handle";
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_FALSE(CloseHandle(h));
}

TEST_F(KernelFilesTest, ShortAndFailedWritesAreReported) {
    HANDLE h = Open(u"C:\\Work\\SFN1.TMP", GENERIC_WRITE, 0, CREATE_ALWAYS);
    HANDLE other = Open(u"C:\\Work\\other.bin", GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    // Gives matching files a budget of 10 bytes. The filter "sfn" matches SFN1.TMP without regard
    // to case and leaves other.bin alone.
    QuillSetWriteFault(QUILL_WRITE_SHORT, 10, u"sfn");
    DWORD n = 0;
    // A short write still returns TRUE; only n tells that 6 of the 16 bytes were not written.
    EXPECT_TRUE(WriteFile(h, "0123456789abcdef", 16, &n, nullptr));
    EXPECT_EQ(n, 10u) << "short write not reported in the byte count";
    EXPECT_TRUE(WriteFile(other, "0123456789abcdef", 16, &n, nullptr));
    EXPECT_EQ(n, 16u) << "the fault reached a file outside its filter";
    EXPECT_TRUE(WriteFile(h, "more", 4, &n, nullptr));
    EXPECT_EQ(n, 0u) << "budget spent: nothing more is written";

    // With no filter and a budget of 3, the next write stores "xyz" and then fails. n is filled in
    // although the call returns FALSE.
    QuillSetWriteFault(QUILL_WRITE_FAIL, 3, nullptr);
    SetLastError(0);
    EXPECT_FALSE(WriteFile(h, "xyz!", 4, &n, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_DISK_FULL);
    EXPECT_EQ(n, 3u);
    // The fault has to be lifted before the last write can go through whole.
    QuillSetWriteFault(QUILL_WRITE_NORMAL, 0, nullptr);
    EXPECT_TRUE(WriteFile(h, "ok", 2, &n, nullptr));
    EXPECT_EQ(n, 2u);
    CloseHandle(h);
    CloseHandle(other);
    // 10 bytes of the first write, none of "more", 3 of the failed write and 2 of the last one.
    EXPECT_EQ(ReadPosix("Work/SFN1.TMP"), "0123456789xyzok");
}

TEST_F(KernelFilesTest, FindWithWildcards) {
    WritePosix("Work/Alpha.txt", "a");
    WritePosix("Work/beta.TXT", "bb");
    WritePosix("Work/gamma.dat", "ccc");
    WritePosix("Work/noext", "");
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Work\\Sub", nullptr));
    // Returns the names in the order they are found, or an empty list if there is no match. The
    // first call already delivers an entry, hence the do loop.
    auto list = [](const char16_t* pattern) {
        std::vector<std::string> names;
        WIN32_FIND_DATAW fd;
        HANDLE h = FindFirstFileW(pattern, &fd);
        if (h == INVALID_HANDLE_VALUE) return names;
        do names.push_back(QuillUtf16ToUtf8(fd.cFileName));
        while (FindNextFileW(h, &fd));
        // FALSE from FindNextFileW may also mean an error, so the reason is checked before
        // FindClose can change it.
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
        EXPECT_TRUE(FindClose(h));
        return names;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(list(u"C:\\work\\*.txt"), (V{"Alpha.txt", "beta.TXT"}));
    // The question mark stands for exactly one character, here the 'b'.
    EXPECT_EQ(list(u"C:\\Work\\?ETA.txt"), (V{"beta.TXT"}));
    // The order ignores case: in byte order "Sub" would come before "beta.TXT".
    EXPECT_EQ(list(u"C:\\Work\\*"), (V{".", "..", "Alpha.txt", "beta.TXT", "gamma.dat", "noext", "Sub"}));
    // "*.*" also has to match names without a dot, such as noext and Sub.
    EXPECT_EQ(list(u"C:\\Work\\*.*"), list(u"C:\\Work\\*"));
    EXPECT_EQ(list(u"C:\\Work\\noext.*"), (V{"noext"}));
    EXPECT_EQ(list(u"C:\\WORK\\GAMMA.DAT"), (V{"gamma.dat"})) << "the name as the file system spells it";
    EXPECT_EQ(list(u"C:\\Work\\g*a.dat"), (V{"gamma.dat"}));
    // A wildcard in the last part of the path finds folders too.
    EXPECT_EQ(list(u"C:\\Wor?"), (V{"Work"}));

    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(u"C:\\Work\\gamma.dat", &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(fd.nFileSizeLow, 3u);
    EXPECT_FALSE(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    FindClose(h);
    h = FindFirstFileW(u"C:\\Work\\Sub", &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    // The refused call must leave the find handle usable, as FindClose still has to end it.
    EXPECT_FALSE(CloseHandle(h)) << "a find handle is closed with FindClose";
    FindClose(h);

    SetLastError(0);
    EXPECT_EQ(FindFirstFileW(u"C:\\Work\\*.none", &fd), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    // An existing folder without a match and a missing folder give different errors.
    EXPECT_EQ(FindFirstFileW(u"C:\\Missing\\*", &fd), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
}

TEST_F(KernelFilesTest, TempPathAndTempFileNames) {
    WCHAR path[MAX_PATH];
    DWORD n = GetTempPathW(MAX_PATH, path);
    EXPECT_EQ(std::u16string(path), u"C:\\Windows\\Temp\\");
    // 16 characters, with the closing backslash but without the terminator. When the buffer is too
    // small, the result counts the terminator too and is 17.
    EXPECT_EQ(n, 16u);
    EXPECT_EQ(GetTempPathW(5, path), 17u) << "size needed with the terminator";
    EXPECT_NE(GetFileAttributesW(u"C:\\Windows\\Temp"), INVALID_FILE_ATTRIBUTES) << "temp folder missing";

    WCHAR name[MAX_PATH];
    // Fetched again because the call with room for 5 need not have left a usable path.
    GetTempPathW(MAX_PATH, path);
    // Just three characters of the prefix are used, so SFNX gives SFN.
    UINT u1 = GetTempFileNameW(path, u"SFNX", 0, name);
    ASSERT_NE(u1, 0u);
    std::u16string first(name);
    EXPECT_EQ(first.rfind(u"C:\\Windows\\Temp\\SFN", 0), 0u) << QuillUtf16ToUtf8(first);
    EXPECT_EQ(first.substr(first.size() - 4), u".TMP");
    // The returned number is the one in the name, written as uppercase hex without padding.
    EXPECT_EQ(first, u"C:\\Windows\\Temp\\SFN" + QuillFormatU16(u"%X", u1) + u".TMP");
    EXPECT_NE(GetFileAttributesW(name), INVALID_FILE_ATTRIBUTES) << "unique name: the file is created";
    // The first file still exists, so its number is taken.
    UINT u2 = GetTempFileNameW(path, u"SFN", 0, name);
    EXPECT_NE(u2, u1) << "second name is not unique";

    // 0x1234A cut to 16 bits is 0x234A. The folder has no closing backslash here, so one is added.
    EXPECT_EQ(GetTempFileNameW(u"C:\\Work", u"ab", 0x1234A, name), 0x234Au) << "only 16 bits are used";
    EXPECT_EQ(std::u16string(name), u"C:\\Work\\ab234A.TMP");
    EXPECT_EQ(GetFileAttributesW(name), INVALID_FILE_ATTRIBUTES) << "a given number creates no file";
    EXPECT_EQ(GetTempFileNameW(u"C:\\NoSuchDir", u"SFN", 0, name), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIRECTORY);
}

// The first half checks file permissions through stat, the second a share conflict between
// processes, which a table held in one process's memory could not detect.
TEST_F(KernelFilesTest, TemporaryFilesAreTheirCreatorsAloneAndAFileOpenElsewhereIsNotDeleted) {
    WCHAR path[MAX_PATH], name[MAX_PATH];
    GetTempPathW(MAX_PATH, path);
    ASSERT_NE(GetTempFileNameW(path, u"SFN", 0, name), 0u);
    std::string posix;
    ASSERT_TRUE(QuillMapWindowsPath(name, &posix));
    struct stat st = {};
    ASSERT_EQ(stat(posix.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "GetTempFileNameW";
    // CREATE_ALWAYS over it as temporary keeps it so; a new temporary file is made so.
    for (const char16_t* file : {static_cast<const char16_t*>(name), u"C:\\Work\\new.tmp"}) {
        // The loop runs over the existing temporary file and then over a name that does not exist
        // yet.
        HANDLE h = CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        CloseHandle(h);
        ASSERT_TRUE(QuillMapWindowsPath(file, &posix));
        ASSERT_EQ(stat(posix.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << QuillUtf16ToUtf8(file);
    }

    // Another process holds the file open without delete sharing: it stays until that process is gone.
    int ready[2];
    // The child reports through this pipe that its open is done; without it the parent's delete
    // could run first.
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    if (pid == 0) {
        // Shares reading and writing but not deletion, which is what makes the delete fail.
        HANDLE h = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        char c = h != INVALID_HANDLE_VALUE ? 'y' : 'n';
        // _exit ends the child without running the exit handlers it inherited from the test
        // program.
        if (write(ready[1], &c, 1) != 1) _exit(2);
        // Keeps the handle open until the parent kills the process.
        pause();
        _exit(0);
    }
    // With the parent's copy of the write end closed, a child that dies early makes the read
    // return 0 instead of blocking for ever.
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    EXPECT_EQ(c, 'y');
    SetLastError(0);
    EXPECT_FALSE(DeleteFileW(name)) << "deleted while another process has it open";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // SIGKILL leaves the child no chance to close the handle, so its hold on the file must end
    // with the process.
    kill(pid, SIGKILL);
    int status = 0;
    // Waits until the child is really gone; a delete right after kill could still find the file in
    // use.
    waitpid(pid, &status, 0);
    EXPECT_TRUE(DeleteFileW(name)) << "error " << GetLastError();
}

TEST_F(KernelFilesTest, NameOperations) {
    WritePosix("Work/a.txt", "data");
    // TRUE forbids replacing an existing target, so the same copy fails when it is repeated below.
    EXPECT_TRUE(CopyFileW(u"C:\\Work\\A.TXT", u"C:\\Work\\b.txt", TRUE));
    EXPECT_EQ(ReadPosix("Work/b.txt"), "data");
    EXPECT_FALSE(CopyFileW(u"C:\\Work\\a.txt", u"C:\\Work\\b.txt", TRUE));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_EXISTS);
    EXPECT_FALSE(CopyFileW(u"C:\\Work\\none.txt", u"C:\\Work\\c.txt", FALSE));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);

    // A move onto an existing name reports ERROR_ALREADY_EXISTS, whereas the copy above reports
    // ERROR_FILE_EXISTS.
    EXPECT_FALSE(MoveFileW(u"C:\\Work\\a.txt", u"C:\\Work\\b.txt"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(MoveFileExW(u"C:\\Work\\a.txt", u"C:\\Work\\b.txt", MOVEFILE_REPLACE_EXISTING));
    // Looked up without regard to case, the target is the source itself and must not count as a
    // name already taken.
    EXPECT_TRUE(MoveFileW(u"C:\\Work\\b.txt", u"C:\\Work\\B.TXT")) << "rename changing only case";
    EXPECT_TRUE(fs::exists(Posix("Work/B.TXT")));

    EXPECT_FALSE(CreateDirectoryW(u"C:\\Work", nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(CreateDirectoryW(u"C:\\No\\Deep", nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
    // B.TXT is still inside, so the folder cannot go yet; the same call succeeds at the end, once
    // it is empty.
    EXPECT_FALSE(RemoveDirectoryW(u"C:\\Work"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIR_NOT_EMPTY);
    EXPECT_FALSE(DeleteFileW(u"C:\\Work"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);

    EXPECT_EQ(GetFileAttributesW(u"C:\\Work") & FILE_ATTRIBUTE_DIRECTORY, (DWORD)FILE_ATTRIBUTE_DIRECTORY);
    ASSERT_TRUE(SetFileAttributesW(u"C:\\Work\\B.TXT", FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(GetFileAttributesW(u"C:\\Work\\b.txt") & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(Open(u"C:\\Work\\b.txt", GENERIC_WRITE, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    EXPECT_FALSE(DeleteFileW(u"C:\\Work\\b.txt"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    // The read-only attribute blocks deletion as well as writing, so it is cleared first.
    ASSERT_TRUE(SetFileAttributesW(u"C:\\Work\\b.txt", FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFileW(u"C:\\Work\\b.txt"));
    EXPECT_FALSE(DeleteFileW(u"C:\\Work\\b.txt"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetFileAttributesW(u"C:\\Work\\b.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(RemoveDirectoryW(u"C:\\work"));
}

TEST_F(KernelFilesTest, FullPathNames) {
    WCHAR buf[MAX_PATH];
    LPWSTR part = nullptr;
    // The relative path is resolved against C:\Windows\System32, and ".." takes "spool" away
    // again. The result has 33 characters without the terminator.
    DWORD n = GetFullPathNameW(u"spool\\..\\drivers\\x.dll", MAX_PATH, buf, &part);
    EXPECT_EQ(std::u16string(buf), u"C:\\Windows\\System32\\drivers\\x.dll");
    EXPECT_EQ(n, 33u);
    // part points into buf, at the last component, and is not a separate string.
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(std::u16string(part), u"x.dll");
    // "C:\a\b" has 6 characters, and the terminator makes 7.
    EXPECT_EQ(GetFullPathNameW(u"C:\\a\\b", 3, buf, &part), 7u) << "size needed with the terminator";
    GetFullPathNameW(u"C:\\a\\", MAX_PATH, buf, &part);
    EXPECT_EQ(std::u16string(buf), u"C:\\a\\");
    EXPECT_EQ(part, nullptr) << "a folder path has no file part";
    EXPECT_EQ(GetFullPathNameW(u"\\\\srv\\share", MAX_PATH, buf, &part), 0u);
}

TEST_F(KernelFilesTest, FileTimes) {
    HANDLE h = Open(u"C:\\Work\\t.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // 2024-02-29 12:34:56 UTC.
    FILETIME set;
    // A FILETIME counts steps of 100 ns, so this takes off 0.789 seconds. The low half is large
    // enough that nothing is borrowed from the high half.
    set.dwLowDateTime = 0xB3E67C50u - 7890000u;
    set.dwHighDateTime = 0x01DA6B0B;
    // Null leaves the creation and access times as they are.
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &set));
    FILETIME created, accessed, written;
    ASSERT_TRUE(GetFileTime(h, &created, &accessed, &written));
    // The time has to come back exact to the 100 ns step, not rounded to seconds.
    EXPECT_EQ(CompareFileTime(&written, &set), 0);
    SYSTEMTIME st;
    ASSERT_TRUE(FileTimeToSystemTime(&written, &st));
    EXPECT_EQ(st.wYear, 2024);
    EXPECT_EQ(st.wMonth, 2);
    EXPECT_EQ(st.wDay, 29);
    EXPECT_EQ(st.wHour, 12);
    CloseHandle(h);
    WIN32_FILE_ATTRIBUTE_DATA data;
    // Read by name after the handle is closed, to show that closing does not stamp a new time on
    // the file.
    ASSERT_TRUE(GetFileAttributesExW(u"C:\\Work\\t.bin", GetFileExInfoStandard, &data));
    EXPECT_EQ(CompareFileTime(&data.ftLastWriteTime, &set), 0);
}

TEST_F(KernelFilesTest, FileMapping) {
    HANDLE empty = Open(u"C:\\Work\\empty.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(empty, INVALID_HANDLE_VALUE);
    SetLastError(0);
    // Sizes of 0 mean the current length of the file, which is 0 here. Failure is null, not
    // INVALID_HANDLE_VALUE as for an open.
    EXPECT_EQ(CreateFileMappingW(empty, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr) << "empty file mapped";
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_INVALID);
    CloseHandle(empty);

    WritePosix("Work/data.bin", "QRIX mapped bytes");
    HANDLE f = Open(u"C:\\Work\\data.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    // A mapping cannot grant more access than its file handle has; a view is held to its mapping
    // in the same way below.
    EXPECT_EQ(CreateFileMappingW(f, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr) << "read-write on a read handle";
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    HANDLE m = CreateFileMappingW(f, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(m, nullptr);
    CloseHandle(f);  // the mapping keeps the file
    EXPECT_EQ(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 0), nullptr);
    EXPECT_EQ(MapViewOfFile(m, FILE_MAP_READ, 0, 1, 0), nullptr) << "unaligned offset";
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_MAPPED_ALIGNMENT);
    const char* view = static_cast<const char*>(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    CloseHandle(m);  // and the view keeps the mapping
    // The bytes come from a file and have no terminator, so the length is given.
    EXPECT_EQ(std::string(view, 17), "QRIX mapped bytes");
    // While mapped, the file cannot be opened for exclusive writing.
    EXPECT_EQ(Open(u"C:\\Work\\data.bin", GENERIC_WRITE, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    // Both handles are closed by now, so the view alone causes the conflict.
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(UnmapViewOfFile(view));
    // The address no longer belongs to a view, so the second call has to refuse it.
    EXPECT_FALSE(UnmapViewOfFile(view));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_ADDRESS);

    // A writable view writes through to the file.
    HANDLE w = Open(u"C:\\Work\\data.bin", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
    ASSERT_NE(w, INVALID_HANDLE_VALUE);
    HANDLE wm = CreateFileMappingW(w, nullptr, PAGE_READWRITE, 0, 0, nullptr);
    // Maps the first 4 bytes; the rest of the file must come through unchanged.
    char* wv = static_cast<char*>(MapViewOfFile(wm, FILE_MAP_WRITE, 0, 0, 4));
    ASSERT_NE(wv, nullptr);
    memcpy(wv, "qrix", 4);
    UnmapViewOfFile(wv);
    CloseHandle(wm);
    CloseHandle(w);
    EXPECT_EQ(ReadPosix("Work/data.bin"), "qrix mapped bytes");
}
