// FindFirstFileW/FindNextFileW: a snapshot of one folder's entries that
// match a name pattern with * and ?, without regard to case, in the order of
// their upper-case names (as NTFS answers them), "." and ".." first except
// in C:\ itself.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "kernel/files.h"
#include "kernel/paths.h"
#include "kernel/text.h"

namespace {

// Reads a whole folder at once and then hands it out entry by entry. FindFirstFileW splits its
// argument into folder and pattern, keeps the names that pass IsWindowsName and MatchName, sorts
// them by upper-case key and stores them in a FindObject behind a new handle. FindNextFileW copies
// the entry at next and advances it under the object's lock. Files created or deleted after the
// first call therefore don't change the listing.
struct FindObject : KernelObject {
    FindObject() : KernelObject(KernelObjectType::Find) {}
    std::vector<WIN32_FIND_DATAW> entries;
    size_t next = 0;
    std::mutex lock;
};

// Matches p from pi against s from si; both must end together. A star tries each possible length,
// starting with none, by recursion: "a*b" on "aXb" fails with the rest "b" at index 1, then
// succeeds at index 2.
bool MatchFrom(const std::u16string& p, size_t pi, const std::u16string& s, size_t si) {
    while (pi < p.size()) {
        char16_t c = p[pi];
        if (c == u'*') {
            while (pi < p.size() && p[pi] == u'*') ++pi;
            if (pi == p.size()) return true;
            for (size_t k = si; k <= s.size(); ++k)
                if (MatchFrom(p, pi, s, k)) return true;
            return false;
        }
        if (si == s.size()) return false;
        if (c != u'?' && QuillUpcaseChar(c) != QuillUpcaseChar(s[si])) return false;
        ++pi, ++si;
    }
    return si == s.size();
}

// Windows' rules on top of the plain match: "*.*" is every name, and a
// pattern ending in ".*" also matches the name without an extension.
bool MatchName(const std::u16string& pattern, const std::u16string& name) {
    if (pattern == u"*.*" || pattern == u"*") return true;
    if (MatchFrom(pattern, 0, name, 0)) return true;
    // For "readme.*" the last two characters are cut and "readme" is matched again, so "README" is
    // found. A name that has a dot doesn't get this second try.
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, u".*") == 0 &&
        name.find(u'.') == std::u16string::npos)
        return MatchFrom(pattern.substr(0, pattern.size() - 2), 0, name, 0);
    return false;
}

// Hides POSIX names that a Windows caller could not pass back. The length limit also protects
// FillEntry, which copies the name and its terminator into the MAX_PATH units of cFileName.
bool IsWindowsName(const std::u16string& name) {
    if (name.empty() || name.size() >= MAX_PATH) return false;
    for (char16_t c : name)
        if (c < 0x20 || c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' || c == u'>' ||
            c == u'|' || c == 0xFFFD)
            return false;
    return true;
}

void FillEntry(const std::u16string& name, const struct stat& st, WIN32_FIND_DATAW* d) {
    memset(d, 0, sizeof *d);
    d->dwFileAttributes = QuillFileAttributes(st);
    // POSIX st_ctim is the time of the last status change, so this value moves when the mode or
    // owner of the file changes.
    d->ftCreationTime = QuillFileTimeFromTimespec(st.st_ctim);
    d->ftLastAccessTime = QuillFileTimeFromTimespec(st.st_atim);
    d->ftLastWriteTime = QuillFileTimeFromTimespec(st.st_mtim);
    ULONGLONG size = S_ISDIR(st.st_mode) ? 0 : static_cast<ULONGLONG>(st.st_size);
    // The size is split into two 32-bit halves: 5 GiB gives high 1 and low 1073741824.
    d->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    d->nFileSizeLow = static_cast<DWORD>(size);
    memcpy(d->cFileName, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
}

}  // namespace

WINBASEAPI HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
    if (!lpFileName || !lpFindFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::u16string namePattern(lpFileName);
    size_t cut = namePattern.find_last_of(u"\\/");
    std::u16string folder, pattern;
    if (cut == std::u16string::npos) {
        // "name" or "C:name": the pattern is relative to the current folder.
        bool drive = namePattern.size() >= 2 && namePattern[1] == u':';
        folder = drive ? namePattern.substr(0, 2) : u".";
        pattern = drive ? namePattern.substr(2) : namePattern;
    } else {
        // The separator stays with the folder: "C:\*.txt" gives "C:\" and "*.txt". A bare "C:"
        // would mean the current folder of that drive instead.
        folder = namePattern.substr(0, cut + 1);
        pattern = namePattern.substr(cut + 1);
    }
    std::string posixFolder;
    std::u16string fullFolder;
    if (!QuillFullWindowsPath(folder.c_str(), &fullFolder) || !QuillMapWindowsPath(folder.c_str(), &posixFolder))
        return INVALID_HANDLE_VALUE;
    // A path that ends in a separator, such as "C:\dir\", names no entry and fails before the
    // folder is opened.
    if (pattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    DIR* d = opendir(posixFolder.c_str());
    if (!d) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    bool isRoot = fullFolder.size() <= 3;
    auto find = std::make_shared<FindObject>();
    std::vector<std::pair<std::u16string, WIN32_FIND_DATAW>> found;
    while (struct dirent* e = readdir(d)) {
        std::u16string name = QuillUtf8ToUtf16(e->d_name);
        bool dots = name == u"." || name == u"..";
        if ((dots && isRoot) || !IsWindowsName(name) || !MatchName(pattern, name)) continue;
        struct stat st;
        // stat follows symbolic links, so a link shows its target's data, and a link without a
        // target is left out.
        if (stat((posixFolder + "/" + e->d_name).c_str(), &st) != 0) continue;
        WIN32_FIND_DATAW data;
        FillEntry(name, st, &data);
        std::u16string key;
        for (char16_t c : name) key.push_back(QuillUpcaseChar(c));
        found.emplace_back(std::move(key), data);
    }
    closedir(d);
    if (found.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Keys compare by UTF-16 code unit. Names that differ just in case have equal keys, and
    // std::sort promises no order between them.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& f : found) find->entries.push_back(f.second);
    *lpFindFileData = find->entries[0];
    // Entry 0 has already gone to the caller, so FindNextFileW starts at 1.
    find->next = 1;
    HANDLE h = QuillAddHandle(find);
    if (!h) return INVALID_HANDLE_VALUE;
    return h;
}

WINBASEAPI BOOL WINAPI FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
    auto find = QuillLookupHandleAs<FindObject>(hFindFile, KernelObjectType::Find);
    if (!find) return FALSE;
    std::lock_guard<std::mutex> guard(find->lock);
    if (find->next >= find->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    // This comes before next is advanced, so a call with a null pointer doesn't lose an entry.
    if (!lpFindFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpFindFileData = find->entries[find->next++];
    return TRUE;
}

WINBASEAPI BOOL WINAPI FindClose(HANDLE hFindFile) {
    return QuillRemoveHandle(hFindFile, KernelObjectType::Find) ? TRUE : FALSE;
}
