// File mapping: a mapping object holds its file open (so share modes still
// count after the file handle is closed) and views are mmap'ed regions of
// it, looked up by base address when unmapped.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include "kernel/files.h"

namespace {

// Turns file handles or plain sizes into mapping objects, and mapping handles into mmap'ed memory.
// CreateFileMappingW fixes the size and protection that MapViewOfFile checks requests against. A
// successful view is recorded under g_viewsLock, so UnmapViewOfFile can recover its length from
// the address alone. The record shares ownership of the mapping, which keeps the file object alive
// after the mapping handle is closed.
constexpr ULONGLONG kGranularity = 65536;  // Windows' allocation granularity

struct MappingObject : KernelObject {
    MappingObject() : KernelObject(KernelObjectType::Mapping) {}
    // Closes only the anonymous file; the descriptor of a real file belongs to the shared
    // FileObject.
    ~MappingObject() override {
        if (ownFd >= 0) close(ownFd);
    }
    std::shared_ptr<FileObject> file;  // null for a paging-file mapping
    int ownFd = -1;                    // the anonymous file of a paging-file mapping
    int Fd() const { return file ? file->fd : ownFd; }
    ULONGLONG size = 0;
    DWORD protect = 0;
};

struct View {
    std::shared_ptr<MappingObject> mapping;
    size_t length;
};

std::mutex g_viewsLock;
std::map<const void*, View>& Views() {
    static auto* views = new std::map<const void*, View>;
    return *views;
}

}  // namespace

WINBASEAPI HANDLE WINAPI CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES lpFileMappingAttributes,
                                            DWORD flProtect, DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow,
                                            LPCWSTR lpName) {
    // The low byte holds the page protection; higher bits such as SEC_COMMIT are dropped.
    DWORD protect = flProtect & 0xFF;
    if (protect != PAGE_READONLY && protect != PAGE_READWRITE && protect != PAGE_WRITECOPY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The two halves form one 64-bit size: high 1 and low 0 give 4294967296.
    ULONGLONG size = (static_cast<ULONGLONG>(dwMaximumSizeHigh) << 32) | dwMaximumSizeLow;
    auto m = std::make_shared<MappingObject>();
    m->protect = protect;
    if (hFile == INVALID_HANDLE_VALUE) {
        // Backed by the paging file: an anonymous file of the given size.
        if (size == 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        m->ownFd = memfd_create("quill-mapping", MFD_CLOEXEC);
        // On either failure m goes out of scope, and its destructor closes the descriptor if one
        // was opened.
        if (m->ownFd < 0 || ftruncate(m->ownFd, static_cast<off_t>(size)) != 0) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        m->size = size;
    } else {
        m->file = QuillLookupHandleAs<FileObject>(hFile, KernelObjectType::File);
        if (!m->file) return nullptr;
        // Read access is needed for all three protections. PAGE_WRITECOPY does not need write
        // access, because its private views never change the file.
        if (m->file->directory || !(m->file->access & kAccessRead) ||
            (protect == PAGE_READWRITE && !(m->file->access & kAccessWrite))) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        struct stat st;
        fstat(m->file->fd, &st);
        ULONGLONG fileSize = static_cast<ULONGLONG>(st.st_size);
        // Zero means the whole file as it is now. The size is then fixed, so later growth of the
        // file is not part of the mapping.
        if (size == 0) {
            if (fileSize == 0) {
                SetLastError(ERROR_FILE_INVALID);  // an empty file cannot be mapped whole
                return nullptr;
            }
            size = fileSize;
        } else if (size > fileSize) {
            // A larger mapping grows the file, which needs write access.
            if (protect != PAGE_READWRITE) {
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return nullptr;
            }
            if (ftruncate(m->file->fd, static_cast<off_t>(size)) != 0) {
                SetLastError(QuillErrnoToWin32(errno));
                return nullptr;
            }
        }
        m->size = size;
    }
    HANDLE h = QuillAddHandle(m);
    // Win32 callers test for ERROR_ALREADY_EXISTS even after success, so no stale code may remain.
    // On a null handle the error from QuillAddHandle is kept.
    if (h) SetLastError(ERROR_SUCCESS);
    return h;
}

WINBASEAPI LPVOID WINAPI MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                                       DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap) {
    auto m = QuillLookupHandleAs<MappingObject>(hFileMappingObject, KernelObjectType::Mapping);
    if (!m) return nullptr;
    ULONGLONG offset = (static_cast<ULONGLONG>(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
    // Offset 65536 passes, while 4096 is refused even where mmap itself would accept it.
    if (offset % kGranularity) {
        SetLastError(ERROR_MAPPED_ALIGNMENT);
        return nullptr;
    }
    bool write = (dwDesiredAccess & FILE_MAP_WRITE) != 0;
    // FILE_MAP_ALL_ACCESS carries the copy bit as well as the write bit on Win32, so write wins
    // and such a view is shared, not private.
    bool copy = (dwDesiredAccess & FILE_MAP_COPY) != 0 && !write;
    if ((write && m->protect != PAGE_READWRITE) ||
        (!(dwDesiredAccess & (FILE_MAP_READ | FILE_MAP_WRITE | FILE_MAP_COPY)))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    if (offset >= m->size || (dwNumberOfBytesToMap && offset + dwNumberOfBytesToMap > m->size)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // A zero length maps the rest: with size 200000 and offset 65536 the view is 134464 bytes
    // long.
    size_t length = dwNumberOfBytesToMap ? dwNumberOfBytesToMap : static_cast<size_t>(m->size - offset);
    int prot = PROT_READ | ((write || copy) ? PROT_WRITE : 0);
    // MAP_PRIVATE keeps the writes of a copy view to itself; MAP_SHARED carries them to the file
    // and to other shared views.
    void* p = mmap(nullptr, length, prot, copy ? MAP_PRIVATE : MAP_SHARED, m->Fd(), static_cast<off_t>(offset));
    if (p == MAP_FAILED) {
        SetLastError(QuillErrnoToWin32(errno));
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(g_viewsLock);
    Views()[p] = View{m, length};
    return p;
}

WINBASEAPI BOOL WINAPI UnmapViewOfFile(LPCVOID lpBaseAddress) {
    View view;
    {
        std::lock_guard<std::mutex> guard(g_viewsLock);
        auto it = Views().find(lpBaseAddress);
        if (it == Views().end()) {
            SetLastError(ERROR_INVALID_ADDRESS);
            return FALSE;
        }
        view = it->second;
        // The entry must go before munmap. Once the address is free, another thread's mmap may
        // receive it, and erasing afterwards would drop the record of that new view.
        Views().erase(it);
    }
    munmap(const_cast<void*>(lpBaseAddress), view.length);
    return TRUE;
}
