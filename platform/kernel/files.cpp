// Files of the kernel: CreateFileW with Windows' creation and share modes
// (enforced between this process's handles; between processes, a file opened
// for data without FILE_SHARE_DELETE cannot be deleted), reading and writing with the
// write-fault test hook, file pointers, sizes, times and attributes, and the
// name operations (delete, copy, move, folders, full and temporary names).
#include "kernel/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <vector>

#include "kernel/paths.h"
#include "kernel/text.h"
#include <quillctl/kernel.h>
#include <quillctl/root.h>

namespace {

// Open file objects by file identity, for the share check.
std::mutex g_shareLock;
// The map is allocated once and never freed, so a FileObject that dies during static destruction
// at exit can still look itself up. Call it with g_shareLock held; the destructor, CreateFileW and
// MayRemove all rely on that lock for the map and its vectors.
std::map<std::pair<dev_t, ino_t>, std::vector<FileObject*>>& OpenFiles() {
    static auto* files = new std::map<std::pair<dev_t, ino_t>, std::vector<FileObject*>>;
    return *files;
}
// Counts the objects that own a descriptor. It goes up at the end of a successful CreateFileW and
// down in the destructor, so it also covers an object whose handle is closed but which a running
// call still refers to.
size_t g_openFiles = 0;  // under g_shareLock

// The budget is one pool shared by all matching writes, not an allowance per file or per call.
// Each write that passes the path filter takes its bytes out of it.
struct WriteFault {
    int mode = QUILL_WRITE_NORMAL;
    uint64_t budget = 0;
    std::u16string pathPart;  // upper case; empty: every file
};
std::mutex g_faultLock;
WriteFault g_fault;

// The initializer runs during static initialization just to register the callback; the bool exists
// to give it a place to run. A root change drops a fault set by an earlier user of the process, so
// it can't leak into the next root.
const bool g_resetRegistered = [] {
    QuillOnRootChange([] {
        std::lock_guard<std::mutex> guard(g_faultLock);
        g_fault = WriteFault{};
        QuillSetCurrentDirectoryText(u"");
    });
    return true;
}();

std::u16string Upper(std::u16string_view s) {
    std::u16string u;
    for (char16_t c : s) u.push_back(QuillUpcaseChar(c));
    return u;
}

// Folds the many Windows access bits into the three that the share check and the open flags use.
// GENERIC_EXECUTE counts as reading. A request for attributes alone gives 0, which lets the open
// skip the share check and the advisory lock.
DWORD DataAccess(DWORD desired) {
    DWORD a = 0;
    if (desired & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA | GENERIC_EXECUTE)) a |= kAccessRead;
    if (desired & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) a |= kAccessWrite;
    if (desired & (DELETE | GENERIC_ALL)) a |= kAccessDelete;
    return a;
}

// True when a new opener with access/share may join the existing ones.
// Openers without data access (attributes only) take no part in the check.
bool ShareCompatible(const std::vector<FileObject*>& openers, DWORD access, DWORD share) {
    // The rule runs both ways: what the newcomer wants must be shared by each opener, and what
    // each opener already has must be shared by the newcomer. Example: a reader that shares only
    // FILE_SHARE_READ is open; a writer sharing everything is refused by the write test, and a
    // second reader with share 0 is refused because the first one's read access isn't shared.
    if (access == 0) return true;
    for (const FileObject* e : openers) {
        if (e->access == 0) continue;
        if ((access & kAccessRead) && !(e->share & FILE_SHARE_READ)) return false;
        if ((access & kAccessWrite) && !(e->share & FILE_SHARE_WRITE)) return false;
        if ((access & kAccessDelete) && !(e->share & FILE_SHARE_DELETE)) return false;
        if ((e->access & kAccessRead) && !(share & FILE_SHARE_READ)) return false;
        if ((e->access & kAccessWrite) && !(share & FILE_SHARE_WRITE)) return false;
        if ((e->access & kAccessDelete) && !(share & FILE_SHARE_DELETE)) return false;
    }
    return true;
}

// True when the file at posix may be deleted or renamed now: every open
// handle of it allows deletion. Call with g_shareLock held.
// Another process's data handles without FILE_SHARE_DELETE hold a shared
// lock on their file (see CreateFileW); a file so held may not be removed.
bool HeldByAnotherProcess(const std::string& posix) {
    // Probes by trying to take the exclusive lock, which fails with EWOULDBLOCK while another
    // descriptor holds a shared one. O_NONBLOCK keeps the open from hanging on a FIFO, and
    // O_NOFOLLOW makes a symbolic link fail to open. A file that can't be opened counts as not
    // held.
    int fd = open(posix.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return false;
    bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    // Closing the descriptor also drops the exclusive lock if the probe got it, so no trace of the
    // probe remains.
    close(fd);
    return held;
}

// Call with g_shareLock held, and keep it until the unlink or rename is done; otherwise a new
// handle could be opened between the answer and the removal.
bool MayRemove(const std::string& posix) {
    struct stat st;
    // A path that can't be examined is not refused here; the caller's own unlink or rename then
    // reports the real error.
    if (stat(posix.c_str(), &st) != 0) return true;
    auto it = OpenFiles().find({st.st_dev, st.st_ino});
    if (it != OpenFiles().end()) {
        for (const FileObject* e : it->second)
            if (e->access != 0 && !(e->share & FILE_SHARE_DELETE)) return false;
    }
    // The order matters: flock conflicts between descriptors of the same process too. By this
    // point none of our own handles lacks FILE_SHARE_DELETE with data access, so none of them
    // holds the shared lock and a conflict must come from elsewhere.
    return !HeldByAnotherProcess(posix);
}

// The returned shared_ptr keeps the object, and so its descriptor, alive for the whole call even
// if another thread closes the handle meanwhile. Callers return failure on null without setting an
// error of their own.
std::shared_ptr<FileObject> FileOf(HANDLE h) { return QuillLookupHandleAs<FileObject>(h, KernelObjectType::File); }

bool MapExisting(LPCWSTR path, std::string* posix) { return QuillMapWindowsPath(path, posix, false); }

// Only the owner's write bit decides; group and other bits play no part. SetFileAttributesW sets
// and clears the same bit, so the two agree.
bool IsReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

// Bytes of a write that the fault hook lets through; *cut set when it cut.
DWORD FaultAllowance(const FileObject& f, DWORD n, int* mode) {
    // The lock covers both reading and charging the budget, so concurrent writes can't spend the
    // same bytes twice. Example with budget 10: a write of 6 passes whole and leaves 4; a
    // following write of 8 gets 4, leaves 0 and reports the fault mode. From then on each matching
    // write of one byte or more gets 0.
    std::lock_guard<std::mutex> guard(g_faultLock);
    *mode = QUILL_WRITE_NORMAL;
    if (g_fault.mode == QUILL_WRITE_NORMAL) return n;
    if (!g_fault.pathPart.empty() && Upper(f.winPath).find(g_fault.pathPart) == std::u16string::npos) return n;
    DWORD allowed = g_fault.budget < n ? static_cast<DWORD>(g_fault.budget) : n;
    g_fault.budget -= allowed;
    if (allowed < n) *mode = g_fault.mode;
    return allowed;
}

// Repeats short writes until all n bytes are out. A negative offset means the descriptor's own
// pointer, which write advances; otherwise pwrite is used and leaves the pointer alone. On failure
// *done still holds the bytes that were written and errno holds the cause, so callers must read
// errno before another system call.
bool WriteAll(int fd, const BYTE* p, size_t n, size_t* done, LONGLONG offset) {
    *done = 0;
    while (*done < n) {
        ssize_t w = offset >= 0 ? pwrite(fd, p + *done, n - *done, offset + *done) : write(fd, p + *done, n - *done);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        *done += static_cast<size_t>(w);
    }
    return true;
}

// Turns 100 ns ticks into seconds and nanoseconds, after subtracting the FILETIME value of the
// Unix epoch.
struct timespec TimespecFromFileTime(const FILETIME* ft) {
    ULONGLONG q = (static_cast<ULONGLONG>(ft->dwHighDateTime) << 32) | ft->dwLowDateTime;
    LONGLONG unix100 = static_cast<LONGLONG>(q) - 116444736000000000LL;
    struct timespec ts;
    ts.tv_sec = unix100 / 10000000;
    ts.tv_nsec = (unix100 % 10000000) * 100;
    // Division truncates toward zero, so times before 1970 leave a negative remainder, which
    // timespec does not allow. Example: one tick before the epoch gives 0 s and -100 ns, and this
    // borrows a second to make it -1 s and 999999900 ns.
    if (ts.tv_nsec < 0) ts.tv_nsec += 1000000000, --ts.tv_sec;
    return ts;
}

// A FILETIME that asks for no change: null, zero, or all ones.
bool KeepTime(const FILETIME* ft) {
    return !ft || (ft->dwLowDateTime == 0 && ft->dwHighDateTime == 0) ||
           (ft->dwLowDateTime == 0xFFFFFFFF && ft->dwHighDateTime == 0xFFFFFFFF);
}

// Follows the Windows convention for name buffers: on success the length without the terminator,
// otherwise the size needed with it. For the 7 characters of C:\Temp, a buffer of 8 returns 7 and
// a buffer of 7 returns 8 and stays untouched. Callers can therefore tell success by comparing the
// result with the length.
DWORD CopyOut(const std::u16string& s, LPWSTR buffer, DWORD size) {
    if (buffer && size > s.size()) {
        memcpy(buffer, s.c_str(), (s.size() + 1) * sizeof(WCHAR));
        return static_cast<DWORD>(s.size());
    }
    return static_cast<DWORD>(s.size() + 1);
}

}  // namespace

// Runs when the last reference goes, which may be later than the CloseHandle call. It takes
// g_shareLock itself, so the last reference must never be dropped by a thread that holds that
// lock, as the mutex is not recursive.
FileObject::~FileObject() {
    {
        std::lock_guard<std::mutex> guard(g_shareLock);
        auto it = OpenFiles().find({dev, ino});
        if (it != OpenFiles().end()) {
            auto& v = it->second;
            for (size_t i = 0; i < v.size(); ++i) {
                if (v[i] == this) {
                    v.erase(v.begin() + i);
                    break;
                }
            }
            // Drops the identity once nobody has it open, so the map holds only files in use and a
            // reused inode number starts with no openers.
            if (v.empty()) OpenFiles().erase(it);
        }
        if (fd >= 0) --g_openFiles;
    }
    // The descriptor goes first, which also releases its flock; the name is removed after that,
    // once this object no longer takes part in any share check.
    if (fd >= 0) close(fd);
    if (deleteOnClose && !posixPath.empty()) unlink(posixPath.c_str());
}

// Many errno values share one Windows code, so the mapping can't be reversed. Anything not listed
// becomes ERROR_GEN_FAILURE. Where a call needs another code for the same errno, it picks it
// itself, as CreateDirectoryW does for EEXIST.
DWORD QuillErrnoToWin32(int err) {
    switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EBUSY: return ERROR_SHARING_VIOLATION;
    default: return ERROR_GEN_FAILURE;
    }
}

FILETIME QuillFileTimeFromTimespec(const struct timespec& ts) {
    // The inverse of TimespecFromFileTime, rounding down to 100 ns. Times before 1970 work because
    // the unsigned arithmetic wraps and the epoch constant brings it back: -1 s and 999999900 ns
    // give the constant minus 1.
    ULONGLONG q = 116444736000000000ULL + static_cast<ULONGLONG>(ts.tv_sec) * 10000000ULL + ts.tv_nsec / 100;
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(q);
    ft.dwHighDateTime = static_cast<DWORD>(q >> 32);
    return ft;
}

// The result is never 0: a folder gets the directory bit and everything else the archive bit, with
// the read-only bit added to either.
DWORD QuillFileAttributes(const struct stat& st) {
    DWORD a = 0;
    if (S_ISDIR(st.st_mode))
        a |= FILE_ATTRIBUTE_DIRECTORY;
    else
        a |= FILE_ATTRIBUTE_ARCHIVE;
    if (IsReadOnly(st)) a |= FILE_ATTRIBUTE_READONLY;
    return a;
}

// Replaces the whole fault setting, budget included, rather than adding to it. The path part is
// upper-cased here because FaultAllowance searches for it in the upper-cased Windows path; a null
// one matches every file.
QUILL_CTL_API void QuillSetWriteFault(int mode, uint64_t budgetBytes, const char16_t* pathPart) {
    std::lock_guard<std::mutex> guard(g_faultLock);
    g_fault.mode = mode;
    g_fault.budget = budgetBytes;
    g_fault.pathPart = pathPart ? Upper(pathPart) : std::u16string();
}

QUILL_CTL_API size_t QuillOpenFileHandles() {
    std::lock_guard<std::mutex> guard(g_shareLock);
    return g_openFiles;
}

// ---------------------------------------------------------------- open and close

WINBASEAPI HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                     LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                                     DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
    // Only synchronous handles are offered, so the overlapped flag is refused up front. The mask 7
    // covers the three share bits (read 1, write 2, delete 4); a mode of 8, for example, fails
    // here.
    if (dwCreationDisposition < CREATE_NEW || dwCreationDisposition > TRUNCATE_EXISTING ||
        (dwFlagsAndAttributes & FILE_FLAG_OVERLAPPED) || (dwShareMode & ~7u)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::u16string full;
    std::string posix;
    if (!QuillFullWindowsPath(lpFileName, &full) || !MapExisting(lpFileName, &posix)) return INVALID_HANDLE_VALUE;
    DWORD access = DataAccess(dwDesiredAccess);
    // This tests the folded access, so FILE_WRITE_DATA and FILE_APPEND_DATA satisfy it as well as
    // GENERIC_WRITE.
    if (dwCreationDisposition == TRUNCATE_EXISTING && !(access & kAccessWrite)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }

    // Declared before the lock on purpose: locals die in reverse order, so on each early return
    // the mutex is released first and then the FileObject's destructor takes it. The other order
    // would deadlock.
    auto f = std::make_shared<FileObject>();
    // Held from the first stat until the object is listed, so two threads can't both pass the
    // share check, and no delete or move in this process can come between the check and the
    // registration.
    std::unique_lock<std::mutex> lock(g_shareLock);
    struct stat st;
    bool exists = stat(posix.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        // A folder opens only for its attributes and times, with backup semantics.
        if (!(dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) ||
            (dwCreationDisposition != OPEN_EXISTING && dwCreationDisposition != OPEN_ALWAYS)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        // A folder's descriptor is opened read-only, so write access is dropped instead of
        // refused. SetFileTime makes an exception for folders to match, while the calls that need
        // write access turn them away.
        access &= ~kAccessWrite;
        f->directory = true;
    }
    if (exists && dwCreationDisposition == CREATE_NEW) {
        SetLastError(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
    }
    if (!exists && (dwCreationDisposition == OPEN_EXISTING || dwCreationDisposition == TRUNCATE_EXISTING)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    bool truncate = exists && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == TRUNCATE_EXISTING);
    // The truncate case is tested separately because CREATE_ALWAYS may come with read access only
    // and would still empty the file.
    if (exists && !f->directory && IsReadOnly(st) && ((access & kAccessWrite) || truncate)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    int flags = O_CLOEXEC;
    if (f->directory)
        flags |= O_RDONLY | O_DIRECTORY;
    else if ((access & kAccessRead) && (access & kAccessWrite))
        flags |= O_RDWR;
    else if (access & kAccessWrite)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    // Append access without general write access makes the system put each write at the end of the
    // file, wherever the pointer is. Once any wider write right is asked for, the pointer rules
    // apply.
    if ((dwDesiredAccess & FILE_APPEND_DATA) && !(dwDesiredAccess & (FILE_WRITE_DATA | GENERIC_WRITE | GENERIC_ALL)))
        flags |= O_APPEND;
    // O_EXCL covers other processes, which g_shareLock does not: if one of them creates the name
    // after the stat above, the open fails with ERROR_FILE_EXISTS. Note that O_TRUNC is left out
    // of the flags even when truncating; that step waits for the share check.
    if (!exists) flags |= O_CREAT | O_EXCL;
    // A temporary file is its creator's alone (as in a user's own temporary folder).
    const bool temporary = (dwFlagsAndAttributes & FILE_ATTRIBUTE_TEMPORARY) != 0;
    int fd = open(posix.c_str(), flags, temporary ? 0600 : 0666);
    if (fd < 0) {
        SetLastError(QuillErrnoToWin32(errno));
        return INVALID_HANDLE_VALUE;
    }
    // Takes the identity from the descriptor itself, since st was not filled for a new file and
    // the name could have changed since the earlier stat.
    fstat(fd, &st);
    // The index operator adds an empty entry when the file has no openers yet, so the failure
    // paths below erase it again if it is still empty. The reference stays valid until then, as
    // map nodes don't move.
    auto& openers = OpenFiles()[{st.st_dev, st.st_ino}];
    if (!ShareCompatible(openers, access, dwShareMode)) {
        close(fd);
        if (openers.empty()) OpenFiles().erase({st.st_dev, st.st_ino});
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
    }
    // Comes after the share check so that a refused open leaves the contents alone. It goes by
    // path because the descriptor may be read-only, for example CREATE_ALWAYS with GENERIC_READ,
    // and ftruncate needs a writable one.
    if (truncate && ::truncate(posix.c_str(), 0) != 0) {
        int err = errno;
        close(fd);
        if (openers.empty()) OpenFiles().erase({st.st_dev, st.st_ino});
        SetLastError(QuillErrnoToWin32(err));
        return INVALID_HANDLE_VALUE;
    }
    // Applied after the open, so the creator's handle keeps its write access while later opens see
    // a read-only file.
    if (!exists && (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY)) fchmod(fd, 0444);
    if (exists && truncate && temporary) fchmod(fd, 0600);
    // This is the mark that HeldByAnotherProcess looks for in other processes. Shared locks don't
    // exclude each other, so several holders can coexist, and the lock lasts until the descriptor
    // is closed.
    if (!f->directory && access != 0 && !(dwShareMode & FILE_SHARE_DELETE)) flock(fd, LOCK_SH | LOCK_NB);
    f->fd = fd;
    f->access = access;
    f->share = dwShareMode;
    f->dev = st.st_dev;
    f->ino = st.st_ino;
    f->deleteOnClose = (dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0;
    f->posixPath = posix;
    f->winPath = full;
    openers.push_back(f.get());
    ++g_openFiles;
    // Must come before QuillAddHandle: if no handle can be made, returning drops the last
    // reference, and the destructor needs the lock to take the object off the list and close the
    // descriptor.
    lock.unlock();
    HANDLE h = QuillAddHandle(f);
    if (!h) return INVALID_HANDLE_VALUE;
    // The last error carries news on success too: for these two dispositions it tells the caller
    // that the file was already there.
    SetLastError(exists && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS)
                     ? ERROR_ALREADY_EXISTS
                     : ERROR_SUCCESS);
    return h;
}

WINBASEAPI HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                     LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                                     DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
    if (!lpFileName) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::u16string name = QuillAnsiToU16(lpFileName);
    return CreateFileW(name.c_str(), dwDesiredAccess, dwShareMode, lpSecurityAttributes, dwCreationDisposition,
                       dwFlagsAndAttributes, hTemplateFile);
}

// ---------------------------------------------------------------- read and write

WINBASEAPI BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                                LPOVERLAPPED lpOverlapped) {
    // Cleared before any check, so every failure reports a count of 0.
    if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
    auto f = FileOf(hFile);
    if (!f) return FALSE;
    if (f->directory || !(f->access & kAccessRead)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!lpBuffer && nNumberOfBytesToRead) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // With an OVERLAPPED the two halves form the 64-bit offset, for example OffsetHigh 1 and
    // Offset 0x10 give 0x100000010. Without one, -1 selects the descriptor's own pointer.
    LONGLONG offset =
        lpOverlapped
            ? static_cast<LONGLONG>((static_cast<ULONGLONG>(lpOverlapped->OffsetHigh) << 32) | lpOverlapped->Offset)
            : -1;
    size_t done = 0;
    BYTE* p = static_cast<BYTE*>(lpBuffer);
    // Keeps reading after short reads, so a count below the request means end of file. A request
    // of 0 bytes skips the loop and succeeds.
    while (done < nNumberOfBytesToRead) {
        ssize_t r = offset >= 0 ? pread(f->fd, p + done, nNumberOfBytesToRead - done, offset + done)
                                : read(f->fd, p + done, nNumberOfBytesToRead - done);
        if (r < 0) {
            if (errno == EINTR) continue;
            SetLastError(QuillErrnoToWin32(errno));
            return FALSE;
        }
        if (r == 0) break;  // end of file: success with what was read
        done += static_cast<size_t>(r);
    }
    if (offset >= 0) lseek(f->fd, offset + done, SEEK_SET);  // the overlapped offset moves the pointer too
    if (lpNumberOfBytesRead) *lpNumberOfBytesRead = static_cast<DWORD>(done);
    if (lpOverlapped) lpOverlapped->InternalHigh = done;
    return TRUE;
}

WINBASEAPI BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                                 LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
    if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
    auto f = FileOf(hFile);
    if (!f) return FALSE;
    if (f->directory || !(f->access & kAccessWrite)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!lpBuffer && nNumberOfBytesToWrite) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    LONGLONG offset =
        lpOverlapped
            ? static_cast<LONGLONG>((static_cast<ULONGLONG>(lpOverlapped->OffsetHigh) << 32) | lpOverlapped->Offset)
            : -1;
    int faultMode;
    // The hook decides before anything is written how many bytes may go out; the rest are never
    // passed to the system.
    DWORD allowed = FaultAllowance(*f, nNumberOfBytesToWrite, &faultMode);
    size_t done = 0;
    bool ok = WriteAll(f->fd, static_cast<const BYTE*>(lpBuffer), allowed, &done, offset);
    // Saved at once because the lseek below can overwrite errno.
    int err = errno;
    if (offset >= 0) lseek(f->fd, offset + done, SEEK_SET);
    if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = static_cast<DWORD>(done);
    if (lpOverlapped) lpOverlapped->InternalHigh = done;
    if (!ok) {
        SetLastError(QuillErrnoToWin32(err));
        return FALSE;
    }
    // The permitted bytes are already in the file and counted, so the caller sees a partial write,
    // as on a full disk. Any other fault mode that cuts the write returns TRUE, and only the
    // smaller count shows it.
    if (faultMode == QUILL_WRITE_FAIL) {
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    return TRUE;
}

WINBASEAPI BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
    auto f = FileOf(hFile);
    if (!f) return FALSE;
    // This refuses folders as well, since CreateFileW strips their write access.
    if (!(f->access & kAccessWrite)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    fsync(f->fd);
    return TRUE;
}

WINBASEAPI BOOL WINAPI SetEndOfFile(HANDLE hFile) {
    auto f = FileOf(hFile);
    if (!f) return FALSE;
    if (!(f->access & kAccessWrite)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // The file pointer is the new length, so callers move it first. It can also grow the file: a
    // pointer of 100 on a 40-byte file makes it 100 bytes, with zeros in the gap.
    off_t pos = lseek(f->fd, 0, SEEK_CUR);
    if (pos < 0 || ftruncate(f->fd, pos) != 0) {
        SetLastError(QuillErrnoToWin32(errno));
        return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------------- pointer, size, times

static bool MovePointer(FileObject& f, LONGLONG distance, DWORD method, LONGLONG* result) {
    // Shared by both SetFilePointer calls. It turns the three methods into one absolute target so
    // that a negative result can be told apart and given its own error: in a 10-byte file,
    // FILE_END with -12 gives -2 and ERROR_NEGATIVE_SEEK. A target past the end is allowed and
    // doesn't change the size.
    int whence = method == FILE_BEGIN     ? SEEK_SET
                 : method == FILE_CURRENT ? SEEK_CUR
                 : method == FILE_END     ? SEEK_END
                                          : -1;
    if (whence < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    off_t base = whence == SEEK_SET ? 0 : lseek(f.fd, 0, whence);
    if (base < 0) {
        SetLastError(QuillErrnoToWin32(errno));
        return false;
    }
    LONGLONG target = static_cast<LONGLONG>(base) + distance;
    if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return false;
    }
    if (lseek(f.fd, target, SEEK_SET) < 0) {
        SetLastError(QuillErrnoToWin32(errno));
        return false;
    }
    *result = target;
    return true;
}

WINBASEAPI DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                                       DWORD dwMoveMethod) {
    auto f = FileOf(hFile);
    if (!f) return INVALID_SET_FILE_POINTER;
    // With a high part the low one is taken as unsigned, or its sign would overwrite the upper
    // half: high -1 and low -16 combine to 0xFFFFFFFFFFFFFFF0, which is -16. Without a high part
    // the 32-bit value is sign-extended instead, so it can still move backwards.
    LONGLONG distance =
        lpDistanceToMoveHigh
            ? static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*lpDistanceToMoveHigh)) << 32) |
                                    static_cast<DWORD>(lDistanceToMove))
            : lDistanceToMove;
    if (!lpDistanceToMoveHigh) {
        // Without the high part the new pointer must fit 32 bits; check first
        // so a refused move leaves the pointer where it was.
        off_t cur = lseek(f->fd, 0, SEEK_CUR), end = lseek(f->fd, 0, SEEK_END);
        // Asking for the end moved the pointer there, so it is put back before anything is
        // decided.
        lseek(f->fd, cur, SEEK_SET);
        LONGLONG base = dwMoveMethod == FILE_CURRENT ? cur : dwMoveMethod == FILE_END ? end : 0;
        // The limit stops one short of the 32-bit maximum because 0xFFFFFFFF is
        // INVALID_SET_FILE_POINTER. A caller that passes a high part can reach that position and
        // must check the last error.
        if (base + distance > 0xFFFFFFFELL) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_SET_FILE_POINTER;
        }
    }
    LONGLONG pos;
    if (!MovePointer(*f, distance, dwMoveMethod, &pos)) return INVALID_SET_FILE_POINTER;
    if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = static_cast<LONG>(pos >> 32);
    SetLastError(NO_ERROR);  // tells a pointer of 0xFFFFFFFF from a failure
    return static_cast<DWORD>(pos);
}

WINBASEAPI BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                                        DWORD dwMoveMethod) {
    auto f = FileOf(hFile);
    if (!f) return FALSE;
    LONGLONG pos;
    if (!MovePointer(*f, liDistanceToMove.QuadPart, dwMoveMethod, &pos)) return FALSE;
    if (lpNewFilePointer) lpNewFilePointer->QuadPart = pos;
    return TRUE;
}

WINBASEAPI BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
    auto f = FileOf(hFile);
    if (!f) return FALSE;
    struct stat st;
    if (!lpFileSize || fstat(f->fd, &st) != 0) {
        // The null test comes first in the condition above, so errno is read only when fstat has
        // really failed.
        SetLastError(lpFileSize ? QuillErrnoToWin32(errno) : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A folder's st_size depends on the file system, so it is reported as 0, as in
    // GetFileAttributesExW.
    lpFileSize->QuadPart = f->directory ? 0 : st.st_size;
    return TRUE;
}

WINBASEAPI DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(hFile, &size)) return INVALID_FILE_SIZE;
    if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(size.QuadPart >> 32);
    SetLastError(NO_ERROR);  // tells a size of 0xFFFFFFFF from a failure
    return static_cast<DWORD>(size.QuadPart);
}

WINBASEAPI DWORD WINAPI GetFileType(HANDLE hFile) {
    if (!FileOf(hFile)) return FILE_TYPE_UNKNOWN;
    return FILE_TYPE_DISK;
}

// The creation time is the file's birth time where the file system keeps
// one, else its last status change; SetFileTime cannot change it here.
WINBASEAPI BOOL WINAPI GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                                   LPFILETIME lpLastWriteTime) {
    auto f = FileOf(hFile);
    if (!f) return FALSE;
    struct statx sx;
    if (statx(f->fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
        SetLastError(QuillErrnoToWin32(errno));
        return FALSE;
    }
    auto conv = [](const struct statx_timestamp& t) {
        struct timespec ts;
        ts.tv_sec = t.tv_sec;
        ts.tv_nsec = t.tv_nsec;
        return QuillFileTimeFromTimespec(ts);
    };
    // stx_mask says which fields the file system really filled in, so the birth time is used only
    // when its bit is there.
    if (lpCreationTime) *lpCreationTime = conv((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime);
    if (lpLastAccessTime) *lpLastAccessTime = conv(sx.stx_atime);
    if (lpLastWriteTime) *lpLastWriteTime = conv(sx.stx_mtime);
    return TRUE;
}

WINBASEAPI BOOL WINAPI SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime, const FILETIME* lpLastAccessTime,
                                   const FILETIME* lpLastWriteTime) {
    auto f = FileOf(hFile);
    if (!f) return FALSE;
    // Folders pass without write access because CreateFileW always takes it away from them; a
    // backup-semantics handle is enough.
    if (!(f->access & kAccessWrite) && !f->directory) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    struct timespec times[2];
    // UTIME_OMIT tells futimens to leave that time alone and ignore its tv_sec, so a time that
    // KeepTime skips needs no other value.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_nsec = UTIME_OMIT;
    if (!KeepTime(lpLastAccessTime)) times[0] = TimespecFromFileTime(lpLastAccessTime);
    if (!KeepTime(lpLastWriteTime)) times[1] = TimespecFromFileTime(lpLastWriteTime);
    if (futimens(f->fd, times) != 0) {
        SetLastError(QuillErrnoToWin32(errno));
        return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------------- attributes

WINBASEAPI DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName) {
    std::string posix;
    if (!MapExisting(lpFileName, &posix)) return INVALID_FILE_ATTRIBUTES;
    struct stat st;
    if (stat(posix.c_str(), &st) != 0) {
        SetLastError(QuillErrnoToWin32(errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    return QuillFileAttributes(st);
}

WINBASEAPI DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
    if (!lpFileName) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    return GetFileAttributesW(QuillAnsiToU16(lpFileName).c_str());
}

WINBASEAPI BOOL WINAPI GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId,
                                            LPVOID lpFileInformation) {
    if (fInfoLevelId != GetFileExInfoStandard || !lpFileInformation) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string posix;
    if (!MapExisting(lpFileName, &posix)) return FALSE;
    struct stat st;
    if (stat(posix.c_str(), &st) != 0) {
        SetLastError(QuillErrnoToWin32(errno));
        return FALSE;
    }
    auto* data = static_cast<LPWIN32_FILE_ATTRIBUTE_DATA>(lpFileInformation);
    data->dwFileAttributes = QuillFileAttributes(st);
    // stat has no birth time, so the creation time here is the last status change, even where
    // GetFileTime can report a birth time.
    data->ftCreationTime = QuillFileTimeFromTimespec(st.st_ctim);
    data->ftLastAccessTime = QuillFileTimeFromTimespec(st.st_atim);
    data->ftLastWriteTime = QuillFileTimeFromTimespec(st.st_mtim);
    ULONGLONG size = S_ISDIR(st.st_mode) ? 0 : static_cast<ULONGLONG>(st.st_size);
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size);
    return TRUE;
}

// Only FILE_ATTRIBUTE_READONLY has an effect here.
WINBASEAPI BOOL WINAPI SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes) {
    std::string posix;
    if (!MapExisting(lpFileName, &posix)) return FALSE;
    struct stat st;
    if (stat(posix.c_str(), &st) != 0) {
        SetLastError(QuillErrnoToWin32(errno));
        return FALSE;
    }
    // Folders accept the call and stay unchanged, since taking away their write bits would stop
    // files from being created or deleted inside them.
    if (S_ISDIR(st.st_mode)) return TRUE;
    mode_t mode = st.st_mode & 07777;
    // Setting read-only clears all three write bits, but clearing it gives back only the owner's.
    // Example: 0664 becomes 0444 and then 0644.
    mode = (dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~0222) : (mode | S_IWUSR);
    if (chmod(posix.c_str(), mode) != 0) {
        SetLastError(QuillErrnoToWin32(errno));
        return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------------- names

WINBASEAPI BOOL WINAPI DeleteFileW(LPCWSTR lpFileName) {
    std::string posix;
    if (!MapExisting(lpFileName, &posix)) return FALSE;
    std::lock_guard<std::mutex> guard(g_shareLock);
    struct stat st;
    // lstat looks at the name itself, so a symbolic link is judged as the link that unlink would
    // remove, not as its target.
    if (lstat(posix.c_str(), &st) != 0) {
        SetLastError(QuillErrnoToWin32(errno));
        return FALSE;
    }
    // The read-only test has to be made here because unlink asks only for write permission on the
    // folder and would remove the file anyway.
    if (S_ISDIR(st.st_mode) || IsReadOnly(st)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!MayRemove(posix)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    if (unlink(posix.c_str()) != 0) {
        SetLastError(QuillErrnoToWin32(errno));
        return FALSE;
    }
    return TRUE;
}

WINBASEAPI BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
    if (!lpFileName) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    return DeleteFileW(QuillAnsiToU16(lpFileName).c_str());
}

WINBASEAPI BOOL WINAPI CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists) {
    // The copy goes through the kernel's own handles, so share modes and
    // read-only targets are honoured as for any other opener.
    HANDLE in = CreateFileW(lpExistingFileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE) return FALSE;
    auto src = FileOf(in);
    if (src->directory) {
        CloseHandle(in);
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    HANDLE out =
        CreateFileW(lpNewFileName, GENERIC_WRITE, 0, nullptr, bFailIfExists ? CREATE_NEW : CREATE_ALWAYS, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        // Saved so that closing the source can't replace the reason why the target failed to open.
        DWORD err = GetLastError();
        CloseHandle(in);
        SetLastError(err);
        return FALSE;
    }
    auto dst = FileOf(out);
    std::vector<BYTE> buf(1 << 16);
    bool ok = true;
    for (;;) {
        ssize_t r = read(src->fd, buf.data(), buf.size());
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            ok = r == 0;
            break;
        }
        size_t done;
        // Writes straight to the descriptor, so a copy neither spends the write fault's budget nor
        // is cut short by it.
        if (!WriteAll(dst->fd, buf.data(), static_cast<size_t>(r), &done, -1)) {
            ok = false;
            break;
        }
    }
    // Must directly follow the loop, while errno still belongs to the failed read or write.
    DWORD err = ok ? ERROR_SUCCESS : QuillErrnoToWin32(errno);
    struct stat st;
    // Done after the last write, which would otherwise set a new modification time. The mode comes
    // last and works on the open descriptor, so a read-only source gives a read-only copy.
    // Failures in this step don't fail the copy.
    if (ok && fstat(src->fd, &st) == 0) {
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        futimens(dst->fd, times);
        fchmod(dst->fd, st.st_mode & 07777);
    }
    // Copied now because the path is needed for the clean-up after the object is gone.
    std::string dstPath = dst->posixPath;
    // Both references must go before the handles are closed, or the two objects would stay open
    // and listed for the share check beyond CloseHandle.
    dst.reset();
    src.reset();
    CloseHandle(out);
    CloseHandle(in);
    if (!ok) {
        // Removes the partial target. With CREATE_ALWAYS the former contents are already gone, so
        // a failed copy over an existing file leaves no file at all.
        unlink(dstPath.c_str());
        SetLastError(err);
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

WINBASEAPI BOOL WINAPI MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
    std::string from, to;
    if (!MapExisting(lpExistingFileName, &from) || !MapExisting(lpNewFileName, &to)) return FALSE;
    // Held through the rename, so the answers of MayRemove for both names stay true for this
    // process until it is done.
    std::lock_guard<std::mutex> guard(g_shareLock);
    struct stat sf, stTo;
    if (lstat(from.c_str(), &sf) != 0) {
        SetLastError(QuillErrnoToWin32(errno));
        return FALSE;
    }
    bool targetExists = lstat(to.c_str(), &stTo) == 0;
    if (targetExists && sf.st_dev == stTo.st_dev && sf.st_ino == stTo.st_ino) {
        // The same file under another case: rename to the name as written.
        std::u16string full;
        QuillFullWindowsPath(lpNewFileName, &full);
        // Keeps the mapped folder and swaps in the last component as the caller spelled it.
        // Example: with readme.txt on disk and README.TXT asked for, a target mapped to
        // /r/a/readme.txt becomes /r/a/README.TXT. Clearing targetExists skips the replacement
        // checks, as nothing is being replaced.
        to = to.substr(0, to.rfind('/') + 1) + QuillUtf16ToUtf8(full.substr(full.rfind(u'\\') + 1));
        targetExists = false;
    }
    if (targetExists) {
        // MOVEFILE_REPLACE_EXISTING works only from file to file; a folder on either side counts
        // as a name already taken. It is the only flag looked at.
        if (!(dwFlags & MOVEFILE_REPLACE_EXISTING) || S_ISDIR(stTo.st_mode) || S_ISDIR(sf.st_mode)) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
        if (IsReadOnly(stTo)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (!MayRemove(to)) {
            SetLastError(ERROR_SHARING_VIOLATION);
            return FALSE;
        }
    }
    // A rename takes the old name away, so the source needs the same permission from its openers
    // as a delete.
    if (!MayRemove(from)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    if (rename(from.c_str(), to.c_str()) != 0) {
        SetLastError(QuillErrnoToWin32(errno));
        return FALSE;
    }
    return TRUE;
}

WINBASEAPI BOOL WINAPI MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName) {
    return MoveFileExW(lpExistingFileName, lpNewFileName, 0);
}

WINBASEAPI BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
    std::string posix;
    if (!MapExisting(lpPathName, &posix)) return FALSE;
    if (mkdir(posix.c_str(), 0755) != 0) {
        // mkdir's EEXIST maps to ERROR_ALREADY_EXISTS here, not to the ERROR_FILE_EXISTS of the
        // general table.
        SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : QuillErrnoToWin32(errno));
        return FALSE;
    }
    return TRUE;
}

WINBASEAPI BOOL WINAPI RemoveDirectoryW(LPCWSTR lpPathName) {
    std::string posix;
    if (!MapExisting(lpPathName, &posix)) return FALSE;
    // The drive's root folder is refused by name before rmdir is tried, so it can't vanish even
    // when it is empty.
    if (posix == QuillDriveRoot()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    struct stat st;
    if (lstat(posix.c_str(), &st) != 0) {
        SetLastError(QuillErrnoToWin32(errno));
        return FALSE;
    }
    if (!S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    // rmdir removes only an empty folder; otherwise its ENOTEMPTY becomes ERROR_DIR_NOT_EMPTY.
    if (rmdir(posix.c_str()) != 0) {
        SetLastError(QuillErrnoToWin32(errno));
        return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------------- full, current and temporary names

WINBASEAPI DWORD WINAPI GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer, LPWSTR* lpFilePart) {
    std::u16string full;
    if (!QuillFullWindowsPath(lpFileName, &full)) return 0;
    // A trailing separator stays, and then there is no file part.
    size_t n = QuillU16Length(lpFileName);
    bool trailing = n > 0 && (lpFileName[n - 1] == u'\\' || lpFileName[n - 1] == u'/') && full.size() > 3;
    if (trailing) full += u'\\';
    DWORD r = CopyOut(full, lpBuffer, nBufferLength);
    if (lpFilePart) {
        *lpFilePart = nullptr;
        // CopyOut returns exactly the length only when it has copied, so this also proves that
        // lpBuffer is not null and holds the text that the pointer goes into.
        if (r == full.size() && !trailing && full.size() > 3) *lpFilePart = lpBuffer + full.rfind(u'\\') + 1;
    }
    return r;
}

WINBASEAPI DWORD WINAPI GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer) {
    return CopyOut(QuillCurrentDirectory(), lpBuffer, nBufferLength);
}

WINBASEAPI BOOL WINAPI SetCurrentDirectoryW(LPCWSTR lpPathName) {
    std::u16string full;
    std::string posix;
    if (!QuillFullWindowsPath(lpPathName, &full) || !MapExisting(lpPathName, &posix)) return FALSE;
    struct stat st;
    // The folder must exist now, but only its full Windows text is stored; no descriptor is kept
    // and the process's POSIX working directory stays as it is.
    if (stat(posix.c_str(), &st) != 0) {
        SetLastError(QuillErrnoToWin32(errno));
        return FALSE;
    }
    if (!S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    QuillSetCurrentDirectoryText(full);
    return TRUE;
}

WINBASEAPI DWORD WINAPI GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) {
    WCHAR value[MAX_PATH];
    std::u16string path;
    // The first variable whose value fits the buffer and maps to a full path wins. The folder
    // itself is not checked for existence. Clearing path after each failed try makes sure the
    // fallback below is seen as needed.
    for (const char16_t* name : {u"TMP", u"TEMP", u"USERPROFILE"}) {
        DWORD n = GetEnvironmentVariableW(name, value, MAX_PATH);
        if (n > 0 && n < MAX_PATH && QuillFullWindowsPath(value, &path)) break;
        path.clear();
    }
    if (path.empty()) path = u"C:\\Windows\\Temp";
    // The result always ends in one separator; the test avoids doubling it when the variable names
    // a root such as C:\.
    if (path.back() != u'\\') path += u'\\';
    QuillDriveRoot();  // makes C:\Windows\Temp
    return CopyOut(path, lpBuffer, nBufferLength);
}

// The name is <path>\<up to 3 prefix characters><hex of 16 bits>.TMP. With
// uUnique 0 the number starts from the clock and the file is created empty,
// its creator's alone (0600).
WINBASEAPI UINT WINAPI GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique,
                                        LPWSTR lpTempFileName) {
    if (!lpPathName || !lpTempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string dir(lpPathName);
    // The limit of 246 leaves room for what follows: a separator, 3 prefix characters, 4 hex
    // digits and .TMP make at most 258 characters, and the terminator still fits in MAX_PATH.
    if (dir.size() > MAX_PATH - 14) {
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return 0;
    }
    if (!dir.empty() && dir.back() != u'\\' && dir.back() != u'/') dir += u'\\';
    std::u16string prefix = lpPrefixString ? std::u16string(lpPrefixString).substr(0, 3) : std::u16string();
    // Example: folder C:\t, prefix abcd and number 0x1F give C:\t\abc1F.TMP. The digits are not
    // padded.
    auto nameFor = [&](UINT n) { return dir + prefix + QuillFormatU16(u"%X", n) + u".TMP"; };
    // A number given by the caller only forms the name: nothing is created or checked, and the low
    // 16 bits are used, so 0x12345 gives 2345 in the name and 0x2345 as the result.
    if (uUnique != 0) {
        std::u16string name = nameFor(uUnique & 0xFFFF);
        memcpy(lpTempFileName, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
        return uUnique & 0xFFFF;
    }
    std::string posixDir;
    struct stat st;
    // Checked before the search so that a bad folder gives ERROR_DIRECTORY straight away.
    if (!MapExisting(dir.empty() ? u"." : dir.c_str(), &posixDir) || stat(posixDir.c_str(), &st) != 0 ||
        !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return 0;
    }
    UINT start = (GetTickCount() & 0xFFFF) ? (GetTickCount() & 0xFFFF) : 1;
    UINT n = start;
    do {
        std::u16string name = nameFor(n);
        // CREATE_NEW makes the test for a free name and its creation one step, so two callers
        // can't be given the same name. The file stays behind after the handle is closed and keeps
        // the name reserved.
        HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            memcpy(lpTempFileName, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
            SetLastError(ERROR_SUCCESS);
            return n;
        }
        DWORD err = GetLastError();
        // Only errors that can mean a taken name move on to the next number. Access denied is
        // among them because CreateFileW reports it for a folder of that name. Anything else ends
        // the search with CreateFileW's error still set.
        if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS && err != ERROR_ACCESS_DENIED) return 0;
        // After 0xFFFF the search goes on at 1, because a result of 0 means failure. It ends when
        // it is back at the starting number.
        n = n == 0xFFFF ? 1 : n + 1;
    } while (n != start);
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}
