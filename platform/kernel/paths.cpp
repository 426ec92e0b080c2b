// Windows path rules of the platform: the full-path form (drive, separators,
// "." and ".."), the refusals (UNC, device and \\?\ paths, device names) and
// the mapping into <root>/drive_c with names looked up without regard to case.
#include "kernel/paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <mutex>
#include <vector>

#include "kernel/text.h"
#include <quillctl/root.h>
#include <windows.h>

namespace {

// Turns Windows paths into host paths under drive_c and back. SplitWindowsPath does the checking
// and cleaning both for QuillFullWindowsPath, which only rebuilds text, and for
// QuillMapWindowsPath, which then walks the disk folder by folder to find the real spelling.
// Relative paths start from the current folder, which is kept as text, and ".." is resolved before
// the disk is consulted. The current folder and the drive skeleton each have their own lock.
std::mutex g_cwdLock;
std::u16string g_cwd = u"C:\\Windows\\System32";
std::mutex g_driveLock;
std::string g_driveMadeFor;  // root whose drive_c skeleton exists

bool IsSep(char16_t c) { return c == u'\\' || c == u'/'; }

// Matches whole names without regard to case, plus COM1 to COM9 and LPT1 to LPT9; the length test
// leaves COM10 an ordinary name. Spaces before the dot are ignored, so "nul .txt" counts as NUL.
bool IsReservedDeviceName(const std::u16string& comp) {
    // The part before the first dot decides ("nul.txt" is the NUL device).
    std::u16string base = comp.substr(0, comp.find(u'.'));
    while (!base.empty() && base.back() == u' ') base.pop_back();
    std::u16string up;
    for (char16_t c : base) up.push_back(QuillUpcaseChar(c));
    if (up == u"CON" || up == u"PRN" || up == u"AUX" || up == u"NUL" || up == u"CONIN$" || up == u"CONOUT$")
        return true;
    if (up.size() == 4 && (up.compare(0, 3, u"COM") == 0 || up.compare(0, 3, u"LPT") == 0) && up[3] >= u'1' &&
        up[3] <= u'9')
        return true;
    return false;
}

// Separators are not listed because paths are already split when this runs. The drive's colon is
// skipped earlier, so a colon seen here is inside a name, as in "ab:c".
bool IsBadNameChar(char16_t c) {
    return c < 0x20 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' || c == u'?' || c == u'*';
}

// Splits winPath into the components below C:\, folded. False with the last
// error set when the path is refused.
bool SplitWindowsPath(const char16_t* winPath, std::vector<std::u16string>* comps) {
    if (!winPath || !*winPath) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    std::u16string path(winPath);
    std::u16string full;
    // Forward slashes count too, so "//server/share" is refused the same way. This must come
    // before the single-separator case below, which would otherwise accept it.
    if (path.size() >= 2 && IsSep(path[0]) && IsSep(path[1])) {
        // \\server\share, \\.\device and \\?\ forms: no network or device
        // namespace here, and \\?\ would skip the checks below.
        SetLastError(ERROR_BAD_PATHNAME);
        return false;
    }
    if (path.size() >= 2 && path[1] == u':') {
        char16_t d = QuillUpcaseChar(path[0]);
        if (d != u'C') {
            SetLastError(ERROR_BAD_PATHNAME);
            return false;
        }
        if (path.size() >= 3 && IsSep(path[2])) {
            full = path;
        } else {
            // With the current folder C:\Windows\System32, "C:name" becomes
            // C:\Windows\System32\name.
            full = QuillCurrentDirectory() + u"\\" + path.substr(2);  // "C:name": relative to C:'s folder
        }
    } else if (IsSep(path[0])) {
        full = u"C:" + path;
    } else {
        full = QuillCurrentDirectory() + u"\\" + path;
    }
    comps->clear();
    size_t i = 2;  // after "C:"
    // Reaching i == size is allowed: substr then gives an empty name, which is skipped. For "C:\a"
    // the names found are empty and "a", and i ends at 5, past the size of 4.
    while (i <= full.size()) {
        size_t j = i;
        while (j < full.size() && !IsSep(full[j])) ++j;
        std::u16string comp = full.substr(i, j - i);
        i = j + 1;
        if (comp.empty() || comp == u".") continue;
        if (comp == u"..") {
            // At the root there is nothing to remove, so "C:\..\a" is C:\a. The removed folder
            // need not exist.
            if (!comps->empty()) comps->pop_back();
            continue;
        }
        // Windows drops trailing dots and spaces of a name ("a.txt." is "a.txt").
        while (!comp.empty() && (comp.back() == u'.' || comp.back() == u' ')) comp.pop_back();
        // Names made only of dots and spaces, such as "...", vanish here instead of becoming a
        // folder.
        if (comp.empty()) continue;
        for (char16_t c : comp) {
            if (IsBadNameChar(c)) {
                SetLastError(ERROR_INVALID_NAME);
                return false;
            }
        }
        // Runs after the trimming, so the test sees the name that would really be used.
        if (IsReservedDeviceName(comp)) {
            SetLastError(ERROR_BAD_PATHNAME);
            return false;
        }
        if (comp.size() > 255) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return false;
        }
        comps->push_back(std::move(comp));
    }
    size_t length = 3;  // "C:\"
    // Adds one character per name beyond its own length: C:\a\b counts as 3 + 2 + 2 = 7.
    for (auto& c : *comps) length += c.size() + 1;
    if (length >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    return true;
}

bool IsDirectory(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The name on disk in folder dir that equals name without regard to case.
bool FindNameInFolder(const std::string& dir, const std::u16string& name, std::string* found) {
    std::string exact = QuillUtf16ToUtf8(name);
    struct stat st;
    // An exact match wins and saves reading the folder. When only other spellings exist, the first
    // one readdir returns is taken. lstat also finds a link whose target is gone.
    if (lstat((dir + "/" + exact).c_str(), &st) == 0) {
        *found = exact;
        return true;
    }
    DIR* d = opendir(dir.c_str());
    if (!d) return false;
    bool ok = false;
    while (struct dirent* e = readdir(d)) {
        if (QuillCompareU16(QuillUtf8ToUtf16(e->d_name), name, true) == 0) {
            *found = e->d_name;
            ok = true;
            break;
        }
    }
    closedir(d);
    return ok;
}

// A folder that already exists is left as it is, so the skeleton can be made again at no harm.
void MakeDir(const std::string& p) { mkdir(p.c_str(), 0755); }

}  // namespace

std::u16string QuillCurrentDirectory() {
    std::lock_guard<std::mutex> guard(g_cwdLock);
    return g_cwd;
}

// Stores the text without checking it. A full path starting with "C:" is expected, since
// SplitWindowsPath skips the first two characters of what it builds from this. Empty text restores
// the default.
void QuillSetCurrentDirectoryText(const std::u16string& full) {
    std::lock_guard<std::mutex> guard(g_cwdLock);
    g_cwd = full.empty() ? std::u16string(u"C:\\Windows\\System32") : full;
}

std::string QuillDriveRoot() {
    std::string drive = std::string(QuillGetSystemRoot()) + "/drive_c";
    std::lock_guard<std::mutex> guard(g_driveLock);
    // The skeleton is made again when the root has changed or drive_c has been deleted since.
    // Parents come first because mkdir makes one level only.
    if (g_driveMadeFor != drive || !IsDirectory(drive)) {
        MakeDir(drive);
        MakeDir(drive + "/Windows");
        MakeDir(drive + "/Windows/System32");
        MakeDir(drive + "/Windows/Temp");
        g_driveMadeFor = drive;
    }
    return drive;
}

bool QuillFullWindowsPath(const char16_t* winPath, std::u16string* full) {
    std::vector<std::u16string> comps;
    if (!SplitWindowsPath(winPath, &comps)) return false;
    std::u16string out = u"C:\\";
    for (size_t i = 0; i < comps.size(); ++i) {
        if (i) out += u"\\";
        out += comps[i];
    }
    *full = out;
    return true;
}

bool QuillMapWindowsPath(const char16_t* winPath, std::string* posix, bool forCreate) {
    std::vector<std::u16string> comps;
    if (!SplitWindowsPath(winPath, &comps)) return false;
    std::string cur = QuillDriveRoot();
    bool onDisk = true;  // false once a component was missing (forCreate only)
    for (size_t i = 0; i < comps.size(); ++i) {
        bool last = i + 1 == comps.size();
        std::string name;
        if (onDisk && FindNameInFolder(cur, comps[i], &name)) {
            cur += "/" + name;
            // A plain file in the middle of a path cannot hold the names after it.
            if (!last && !IsDirectory(cur)) {
                SetLastError(ERROR_PATH_NOT_FOUND);
                return false;
            }
            continue;
        }
        // A missing last name is accepted even without forCreate, so success does not mean that
        // the file exists. Only missing parents are refused.
        if (!last && !forCreate) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return false;
        }
        // Nothing below a missing folder can be on disk, so the remaining names are appended as
        // given. With only Windows present, "C:\windows\New\Sub" maps to drive_c/Windows/New/Sub;
        // no folder is created here.
        onDisk = false;
        cur += "/" + QuillUtf16ToUtf8(comps[i]);
    }
    *posix = cur;
    return true;
}

bool QuillPosixToWindowsPath(const std::string& posix, std::u16string* winPath) {
    std::string drive = QuillDriveRoot();
    // The character after the prefix must be a slash or the end; otherwise a sibling such as
    // drive_c2 would pass as part of the drive.
    if (posix.compare(0, drive.size(), drive) != 0 || (posix.size() > drive.size() && posix[drive.size()] != '/'))
        return false;
    std::u16string out = u"C:\\";
    std::u16string rest = QuillUtf8ToUtf16(posix.substr(drive.size()));
    size_t start = 0;
    while (start < rest.size() && rest[start] == u'/') ++start;
    for (size_t i = start; i < rest.size(); ++i) out.push_back(rest[i] == u'/' ? u'\\' : rest[i]);
    while (out.size() > 3 && out.back() == u'\\') out.pop_back();
    *winPath = out;
    return true;
}
