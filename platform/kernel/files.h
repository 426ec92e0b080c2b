// File objects of the kernel, shared by the file functions, file mapping and
// the find functions: an open POSIX descriptor with the Windows access and
// share modes it was opened with, and the POSIX errno to Windows error map.
#pragma once

#include <sys/types.h>

#include <string>

#include "kernel/handles.h"

// Data access of a handle, as the share check counts it.
enum : DWORD { kAccessRead = 1, kAccessWrite = 2, kAccessDelete = 4 };

struct FileObject : KernelObject {
    FileObject() : KernelObject(KernelObjectType::File) {}
    ~FileObject() override;
    int fd = -1;
    DWORD access = 0;  // kAccess* bits
    DWORD share = 0;   // FILE_SHARE_* bits
    dev_t dev = 0;
    ino_t ino = 0;
    bool directory = false;
    bool deleteOnClose = false;
    std::string posixPath;
    std::u16string winPath;  // full Windows path (for the write-fault filter)
};

// The Windows error for a POSIX errno.
DWORD QuillErrnoToWin32(int err);

// FILETIME (100 ns since 1601, UTC) of a POSIX time.
FILETIME QuillFileTimeFromTimespec(const struct timespec& ts);

// Windows attributes of a file or folder (st from stat).
DWORD QuillFileAttributes(const struct stat& st);
