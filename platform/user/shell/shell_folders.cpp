// The shell's special folders inside the system root (the documents, the
// application data and the profile of the root's user, the Windows folders)
// and its folder browser. An item list holds one item: a folder's path, or
// the computer (CSIDL_DRIVES), which names no path. SHBrowseForFolderW is a
// modal dialog with the folder typed into an edit; BIF_RETURNONLYFSDIRS
// accepts only an existing folder (OK beeps otherwise).
#include <quillctl/shell.h>
#include <quillctl/user.h>
#include <shlobj.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "user/commdlg/template_builder.h"

namespace {

// Folder numbers become paths through FolderOf, built from environment variables or fixed strings,
// and the lookup functions hand them out as text or as one-item lists. MakeList defines the layout
// of those lists and SHGetPathFromIDListW reads it back, so the two must change together. The
// folder browser runs BrowseProc over a Browse struct on its own stack and returns the accepted
// path as a new list, which the caller frees. The last function queues the input that will work
// that dialog, so it is called before the browser opens.
constexpr WORD kPathEdit = 0x3744;
constexpr WORD kStatus = 0x3743;
constexpr WORD kTitle = 0x3742;
constexpr BYTE kComputer[2] = {0xC0, 0xDE};  // the computer's item

// Unset, empty and too long values all come back as an empty string, because the call returns the
// needed size when the buffer is too small.
std::u16string Env(const char16_t* name) {
    WCHAR buf[MAX_PATH] = {};
    DWORD n = GetEnvironmentVariableW(name, buf, MAX_PATH);
    return n && n < MAX_PATH ? std::u16string(buf) : std::u16string();
}

// The folder's path; empty for a virtual folder or an unknown one.
std::u16string FolderOf(int csidl) {
    std::u16string profile = Env(u"USERPROFILE");
    // Flags such as CSIDL_FLAG_CREATE share the number with the folder and are masked off first.
    switch (csidl & ~CSIDL_FLAG_MASK) {
    case CSIDL_PERSONAL: return profile + u"\\Documents";
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: return profile + u"\\Desktop";
    case CSIDL_FAVORITES: return profile + u"\\Favorites";
    case CSIDL_MYPICTURES: return profile + u"\\Pictures";
    case CSIDL_TEMPLATES: return Env(u"APPDATA") + u"\\Microsoft\\Windows\\Templates";
    case CSIDL_PROGRAMS: return Env(u"APPDATA") + u"\\Microsoft\\Windows\\Start Menu\\Programs";
    case CSIDL_APPDATA: return Env(u"APPDATA");
    case CSIDL_LOCAL_APPDATA: return Env(u"LOCALAPPDATA");
    case CSIDL_PROFILE: return profile;
    case CSIDL_COMMON_APPDATA: return Env(u"PROGRAMDATA");
    case CSIDL_COMMON_DOCUMENTS: return u"C:\\Users\\Public\\Documents";
    case CSIDL_WINDOWS: return u"C:\\Windows";
    case CSIDL_SYSTEM: return u"C:\\Windows\\System32";
    case CSIDL_FONTS: return u"C:\\Windows\\Fonts";
    case CSIDL_PROGRAM_FILES: return Env(u"PROGRAMFILES");
    }
    return {};
}

// Parents are made first. For C:\A\B the last backslash is at 4, so C:\A is handled first; there
// it is at 2, which stops the recursion before the bare drive.
bool MakeFolders(const std::u16string& path) {
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    size_t cut = path.find_last_of(u'\\');
    if (cut != std::u16string::npos && cut > 2 && !MakeFolders(path.substr(0, cut))) return false;
    // A folder that someone else made since the check above counts as success.
    return CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// The layout is a two-byte size that counts itself, the data, then a zero size as the end mark,
// which calloc supplies. C:\A with its terminator is 10 bytes, so cb is 12 and 14 bytes are
// allocated. The size field limits n to 65533. The caller owns the result.
PIDLIST_ABSOLUTE MakeList(const BYTE* bytes, size_t n) {
    auto* p = static_cast<BYTE*>(std::calloc(1, n + 4));
    if (!p) return nullptr;
    USHORT cb = (USHORT)(n + 2);
    memcpy(p, &cb, 2);
    memcpy(p + 2, bytes, n);
    return reinterpret_cast<PIDLIST_ABSOLUTE>(p);  // ended by a zero cb
}

// The terminator is stored too; SHGetPathFromIDListW counts on it as the last unit.
PIDLIST_ABSOLUTE ListOfPath(const std::u16string& path) {
    return MakeList(reinterpret_cast<const BYTE*>(path.c_str()), (path.size() + 1) * sizeof(char16_t));
}

// The caller's bi is only borrowed. The chosen path is set just before the dialog ends with IDOK.
struct Browse {
    BROWSEINFOW* bi;
    std::u16string chosen;
};

INT_PTR CALLBACK BrowseProc(HWND dlg, UINT m, WPARAM wp, LPARAM lp) {
    auto* b = reinterpret_cast<Browse*>(GetWindowLongPtrW(dlg, DWLP_USER));
    switch (m) {
    case WM_INITDIALOG:
        b = reinterpret_cast<Browse*>(lp);
        SetWindowLongPtrW(dlg, DWLP_USER, lp);
        // The callback may send BFFM_ messages straight back to the dialog, so the pointer is
        // stored before it is called.
        if (b->bi->lpfn) b->bi->lpfn(dlg, BFFM_INITIALIZED, 0, b->bi->lParam);
        return TRUE;
    case BFFM_SETSELECTIONW:
        if (wp && lp) SetDlgItemTextW(dlg, kPathEdit, reinterpret_cast<LPCWSTR>(lp));
        return TRUE;
    case BFFM_SETSTATUSTEXTW: SetDlgItemTextW(dlg, kStatus, lp ? reinterpret_cast<LPCWSTR>(lp) : u""); return TRUE;
    case BFFM_ENABLEOK: EnableWindow(GetDlgItem(dlg, IDOK), lp != 0); return TRUE;
    case WM_COMMAND:
        if (!b) return FALSE;
        if (LOWORD(wp) == IDOK) {
            WCHAR buf[MAX_PATH] = {};
            GetDlgItemTextW(dlg, kPathEdit, buf, MAX_PATH);
            std::u16string path = buf;
            while (path.size() > 3 && path.back() == u'\\') path.pop_back();
            DWORD a = GetFileAttributesW(path.c_str());
            bool folder = a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
            // An empty path is refused in any case; one that does not exist passes unless the flag
            // asks for real folders. A refusal leaves the dialog open.
            if (path.empty() || ((b->bi->ulFlags & BIF_RETURNONLYFSDIRS) && !folder)) {
                MessageBeep(MB_ICONEXCLAMATION);
                return TRUE;
            }
            b->chosen = path;
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) EndDialog(dlg, IDCANCEL);
        if (LOWORD(wp) == kPathEdit && HIWORD(wp) == EN_CHANGE && b->bi->lpfn) {
            WCHAR buf[MAX_PATH] = {};
            GetDlgItemTextW(dlg, kPathEdit, buf, MAX_PATH);
            PIDLIST_ABSOLUTE sel = ListOfPath(buf);
            // The list is freed right after the call, so a callback that wants to keep the
            // selection must copy it. It holds the text as typed so far, which need not name a
            // folder.
            b->bi->lpfn(dlg, BFFM_SELCHANGED, (LPARAM)sel, b->bi->lParam);
            ILFree(sel);
        }
        return TRUE;
    }
    return FALSE;
}

}  // namespace

// S_OK means the folder exists, S_FALSE that the path was written but the folder is missing, even
// after a failed attempt to create it. The buffer must hold MAX_PATH characters, and it is left as
// an empty string on E_FAIL.
WINBASEAPI HRESULT WINAPI SHGetFolderPathW(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath) {
    (void)hwnd, (void)hToken, (void)dwFlags;
    if (!pszPath) return E_INVALIDARG;
    pszPath[0] = 0;
    std::u16string path = FolderOf(csidl);
    if (path.empty() || path.size() >= MAX_PATH) return E_FAIL;
    bool exists = GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (!exists && (csidl & CSIDL_FLAG_CREATE)) exists = MakeFolders(path);
    std::copy(path.begin(), path.end(), pszPath);
    pszPath[path.size()] = 0;
    return exists ? S_OK : S_FALSE;  // the path of a folder not yet made
}

// A missing folder gives FALSE here, although its path has been written to the buffer.
WINBASEAPI BOOL WINAPI SHGetSpecialFolderPathW(HWND hwnd, LPWSTR pszPath, int csidl, BOOL fCreate) {
    return SHGetFolderPathW(hwnd, csidl | (fCreate ? CSIDL_FLAG_CREATE : 0), nullptr, 0, pszPath) == S_OK;
}

WINBASEAPI HRESULT WINAPI SHGetSpecialFolderLocation(HWND hwnd, int csidl, PIDLIST_ABSOLUTE* ppidl) {
    (void)hwnd;
    if (!ppidl) return E_INVALIDARG;
    *ppidl = nullptr;
    // The computer has to be caught before FolderOf, which would return an empty path and so end
    // in E_FAIL.
    if ((csidl & ~CSIDL_FLAG_MASK) == CSIDL_DRIVES) {
        *ppidl = MakeList(kComputer, sizeof kComputer);
        return *ppidl ? S_OK : E_FAIL;
    }
    std::u16string path = FolderOf(csidl);
    if (path.empty()) return E_FAIL;
    *ppidl = ListOfPath(path);
    return *ppidl ? S_OK : E_FAIL;
}

WINBASEAPI BOOL WINAPI SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR pszPath) {
    if (!pidl || !pszPath) return FALSE;
    pszPath[0] = 0;
    const BYTE* p = reinterpret_cast<const BYTE*>(pidl);
    USHORT cb;
    memcpy(&cb, p, 2);
    if (cb < 4 || (cb - 2) % 2 != 0) return FALSE;  // the computer's item, or none
    size_t units = (cb - 2) / 2;
    // The count includes the terminator, so exactly MAX_PATH units still fit.
    if (units > MAX_PATH) return FALSE;
    memcpy(pszPath, p + 2, units * 2);
    pszPath[units - 1] = 0;
    // The computer's item ends up here: its cb of 4 gives one unit, which the terminator has just
    // overwritten, so the path is empty and the answer FALSE.
    return pszPath[0] != 0;
}

WINBASEAPI PIDLIST_ABSOLUTE WINAPI SHBrowseForFolderW(LPBROWSEINFOW bi) {
    if (!bi) return nullptr;
    Browse b{bi, {}};
    user::TemplateBuilder t(0, 220, 90, u"Browse For Folder");
    t.Item(0x82, SS_LEFT, 7, 7, 206, 18, kTitle, bi->lpszTitle ? bi->lpszTitle : u"");
    t.Item(0x82, SS_LEFT, 7, 27, 206, 9, kStatus, u"");
    t.Item(0x81, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 7, 40, 206, 13, kPathEdit, u"");
    t.Item(0x80, WS_TABSTOP | BS_DEFPUSHBUTTON, 106, 68, 50, 14, IDOK, u"OK");
    t.Item(0x80, WS_TABSTOP | BS_PUSHBUTTON, 163, 68, 50, 14, IDCANCEL, u"Cancel");
    // Cancel and a dialog that could not be created both give null, and the display name is then
    // left untouched.
    if (DialogBoxIndirectParamW(nullptr, t.Get(), bi->hwndOwner, BrowseProc, (LPARAM)&b) != IDOK) return nullptr;
    if (bi->pszDisplayName) {
        std::u16string name = b.chosen.substr(b.chosen.find_last_of(u'\\') + 1);
        if (name.empty()) name = b.chosen;
        size_t n = std::min(name.size(), (size_t)MAX_PATH - 1);
        std::copy(name.begin(), name.begin() + (ptrdiff_t)n, bi->pszDisplayName);
        bi->pszDisplayName[n] = 0;
    }
    return ListOfPath(b.chosen);
}

WINBASEAPI void WINAPI ILFree(PIDLIST_ABSOLUTE pidl) { std::free(pidl); }
// Lists come from the C heap, so this and ILFree can both release them, and null is accepted by
// either.
WINBASEAPI void WINAPI CoTaskMemFree(void* pv) { std::free(pv); }

// Null presses Cancel. The text is copied into the action because it runs later, inside the
// browser's modal loop, when the caller's string may be gone.
QUILL_CTL_API void QuillUserAnswerFolderBrowser(const char16_t* folder) {
    std::u16string typed = folder ? folder : u"";
    bool cancel = folder == nullptr;
    QuillUserWhenModal([typed, cancel](HWND dlg) {
        if (cancel) {
            QuillUserClick(GetDlgItem(dlg, IDCANCEL));
            return;
        }
        HWND edit = GetDlgItem(dlg, kPathEdit);
        QuillUserClick(edit);
        // Selecting everything makes the typed text replace what the edit held, such as a folder
        // preset by the callback.
        SendMessageW(edit, EM_SETSEL, 0, -1);
        QuillUserType(typed.c_str());
        QuillUserClick(GetDlgItem(dlg, IDOK));
    });
}
