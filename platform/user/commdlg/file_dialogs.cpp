// GetOpenFileNameW and GetSaveFileNameW as modal dialogs: a file name edit,
// the filter's types, the files of the folder and Open (or Save) and
// Cancel. OK checks the name as the flags ask (OFN_PATHMUSTEXIST,
// OFN_FILEMUSTEXIST, OFN_OVERWRITEPROMPT, OFN_CREATEPROMPT), telling the
// person with a message box and staying open when the check fails; the
// answer goes into lpstrFile (FNERR_BUFFERTOOSMALL when it does not fit,
// with the size needed in its first two bytes) and lpstrFileTitle.
#include <commdlg.h>
#include <quillctl/shell.h>
#include <quillctl/user.h>

#include <string>
#include <vector>

#include "user/commdlg/template_builder.h"

namespace {

// Shows a modal dialog for picking a file name and writes the choice into the caller's structure.
// Show reads the filters and starting folder into a Run, builds the template and runs FileProc,
// which keeps the Run's address in the dialog. ListFiles refills the list from the Run's folder
// and the chosen filter; Accept checks the typed name, and Hand copies it out. This per-thread
// code is reset by Show, set where something fails and read through CommDlgExtendedError, so after
// a FALSE answer zero means the person cancelled.
thread_local DWORD t_error = 0;

bool Japanese() { return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE; }
std::u16string DefaultTitle(bool save) {
    if (Japanese()) return save ? u"名前を付けて保存" : u"開く";
    return save ? u"Save As" : u"Open";
}

// Lives on Show's stack for as long as the modal dialog runs. The folder changes as the person
// moves about, and the filters keep the order of the combo box entries.
struct Run {
    OPENFILENAMEW* ofn;
    bool save;
    std::u16string folder;
    std::vector<std::pair<std::u16string, std::u16string>> filters;  // text, pattern
};

std::u16string CurrentFolder() {
    WCHAR buf[MAX_PATH] = {};
    DWORD n = GetCurrentDirectoryW(MAX_PATH, buf);
    // A result of MAX_PATH or more is the size needed, not a length, and the buffer then holds no
    // usable path.
    return n && n < MAX_PATH ? std::u16string(buf) : std::u16string(u"C:\\");
}

// Either a drive letter or a leading double backslash will do, so C:name counts as absolute too
// and Join leaves it alone.
bool IsAbsolute(const std::u16string& p) {
    return (p.size() >= 2 && p[1] == u':') || (p.size() >= 2 && p[0] == u'\\' && p[1] == u'\\');
}

std::u16string Join(const std::u16string& folder, const std::u16string& name) {
    if (IsAbsolute(name)) return name;
    if (folder.empty() || folder.back() == u'\\') return folder + name;
    return folder + u"\\" + name;
}

bool IsFolder(const std::u16string& p) {
    DWORD a = GetFileAttributesW(p.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
// Not the opposite of IsFolder: for a path that does not exist both are false.
bool IsFile(const std::u16string& p) {
    DWORD a = GetFileAttributesW(p.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Index of the first character after the last slash of either kind. With no slash it is 2 for
// C:name and 0 for a plain name.
size_t NameStart(const std::u16string& p) {
    size_t s = p.find_last_of(u"\\/");
    return s == std::u16string::npos ? (p.size() >= 2 && p[1] == u':' ? 2 : 0) : s + 1;
}

void ListFiles(HWND dlg, Run* r) {
    HWND list = GetDlgItem(dlg, lst1);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    int sel = (int)SendDlgItemMessageW(dlg, cmb1, CB_GETCURSEL, 0, 0);
    // The selection indexes the filters directly; with no filters or no selection all files are
    // listed.
    std::u16string patterns = sel >= 0 && sel < (int)r->filters.size() ? r->filters[(size_t)sel].second : u"*.*";
    size_t start = 0;
    // One search for each pattern between semicolons: *.txt;*.log searches from 0 and then from 6.
    // The loop ends at the pattern with no semicolon after it.
    while (start <= patterns.size()) {
        size_t end = patterns.find(u';', start);
        std::u16string pat = patterns.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
        WIN32_FIND_DATAW fd;
        HANDLE f = FindFirstFileW(Join(r->folder, pat).c_str(), &fd);
        if (f != INVALID_HANDLE_VALUE) {
            do {
                if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    SendMessageW(list, LB_ADDSTRING, 0, (LPARAM)fd.cFileName);
            } while (FindNextFileW(f, &fd));
            FindClose(f);
        }
        if (end == std::u16string::npos) break;
        start = end + 1;
    }
}

// The answer in the caller's buffers; false when it does not fit.
bool Hand(Run* r, const std::u16string& path) {
    OPENFILENAMEW* o = r->ofn;
    // The terminating zero counts, so a path of 259 characters needs nMaxFile of at least 260.
    if (!o->lpstrFile || path.size() + 1 > o->nMaxFile) {
        if (o->lpstrFile && o->nMaxFile >= 1) *reinterpret_cast<WORD*>(o->lpstrFile) = (WORD)(path.size() + 1);
        t_error = FNERR_BUFFERTOOSMALL;
        return false;
    }
    std::copy(path.begin(), path.end(), o->lpstrFile);
    o->lpstrFile[path.size()] = 0;
    size_t ns = NameStart(path);
    std::u16string name = path.substr(ns);
    // For C:\dir\a.txt the name starts at 7 and the extension at 9, just past the dot. Without a
    // dot the extension offset points at the terminating zero.
    o->nFileOffset = (WORD)ns;
    size_t dot = name.rfind(u'.');
    o->nFileExtension = (WORD)(dot == std::u16string::npos ? path.size() : ns + dot + 1);
    if (o->lpstrFileTitle && o->nMaxFileTitle > 0) {
        // The title is cut to fit instead of failing the call; the full path has already been
        // delivered.
        size_t n = std::min(name.size(), (size_t)o->nMaxFileTitle - 1);
        std::copy(name.begin(), name.begin() + (ptrdiff_t)n, o->lpstrFileTitle);
        o->lpstrFileTitle[n] = 0;
    }
    return true;
}

// OK: the typed name checked; true when the dialog may end.
bool Accept(HWND dlg, Run* r) {
    WCHAR buf[1024] = {};
    GetDlgItemTextW(dlg, edt1, buf, 1024);
    std::u16string typed = buf;
    if (typed.empty()) return false;
    std::u16string path = Join(r->folder, typed);
    OPENFILENAMEW* o = r->ofn;
    // Tested before the other checks, so a folder's name opens that folder instead of being
    // returned as the answer.
    if (IsFolder(path)) {  // a folder typed: go into it
        r->folder = path;
        SetDlgItemTextW(dlg, edt1, u"");
        ListFiles(dlg, r);
        return false;
    }
    std::u16string name = path.substr(NameStart(path));
    // Applied when saving a name with no dot at all: report becomes report.txt for the extension
    // txt, while report.v2 stays as typed. The path and the name change together because the
    // prompts below use both.
    if (r->save && o->lpstrDefExt && *o->lpstrDefExt && name.find(u'.') == std::u16string::npos)
        path += u"." + std::u16string(o->lpstrDefExt), name += u"." + std::u16string(o->lpstrDefExt);
    std::u16string folder = path.substr(0, NameStart(path));
    while (folder.size() > 3 && folder.back() == u'\\') folder.pop_back();
    UINT box = MB_OK | MB_ICONWARNING;
    std::u16string caption = o->lpstrTitle ? o->lpstrTitle : DefaultTitle(r->save);
    if ((o->Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !folder.empty() && !IsFolder(folder)) {
        MessageBoxW(dlg, (path + u"\nPath does not exist.\nCheck the path and try again.").c_str(), caption.c_str(),
                    box);
        return false;
    }
    // Comes before the OFN_CREATEPROMPT question, so with both flags set a missing file is refused
    // and the person is not asked.
    if (!r->save && (o->Flags & OFN_FILEMUSTEXIST) && !IsFile(path)) {
        MessageBoxW(dlg, (name + u"\nFile not found.\nCheck the file name and try again.").c_str(), caption.c_str(),
                    box);
        return false;
    }
    if (r->save && (o->Flags & OFN_OVERWRITEPROMPT) && IsFile(path) &&
        MessageBoxW(dlg, (name + u" already exists.\nDo you want to replace it?").c_str(), caption.c_str(),
                    MB_YESNO | MB_ICONWARNING) != IDYES)
        return false;
    if (!r->save && (o->Flags & OFN_CREATEPROMPT) && !IsFile(path) &&
        MessageBoxW(dlg, (name + u" does not exist.\nDo you want to create it?").c_str(), caption.c_str(),
                    MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    int sel = (int)SendDlgItemMessageW(dlg, cmb1, CB_GETCURSEL, 0, 0);
    // The caller's index counts from 1, the combo box's from 0. CB_ERR is negative and leaves the
    // caller's value alone.
    if (sel >= 0) o->nFilterIndex = (DWORD)sel + 1;
    // Ends the dialog even when the path does not fit, since asking again would not enlarge the
    // buffer. IDABORT makes Show return FALSE with the code Hand has set.
    EndDialog(dlg, Hand(r, path) ? IDOK : IDABORT);
    return true;
}

INT_PTR CALLBACK FileProc(HWND dlg, UINT m, WPARAM wp, LPARAM lp) {
    auto* r = reinterpret_cast<Run*>(GetWindowLongPtrW(dlg, DWLP_USER));
    switch (m) {
    case WM_INITDIALOG: {
        r = reinterpret_cast<Run*>(lp);
        SetWindowLongPtrW(dlg, DWLP_USER, lp);
        for (auto& f : r->filters) SendDlgItemMessageW(dlg, cmb1, CB_ADDSTRING, 0, (LPARAM)f.first.c_str());
        // Zero or an index past the last filter falls back to the first entry.
        DWORD idx = r->ofn->nFilterIndex ? r->ofn->nFilterIndex - 1 : 0;
        SendDlgItemMessageW(dlg, cmb1, CB_SETCURSEL, idx < r->filters.size() ? idx : 0, 0);
        if (r->ofn->lpstrFile && r->ofn->lpstrFile[0]) {
            std::u16string given = r->ofn->lpstrFile;
            if (IsAbsolute(given))
                r->folder = given.substr(0, NameStart(given)), given = given.substr(NameStart(given));
            SetDlgItemTextW(dlg, edt1, given.c_str());
        }
        ListFiles(dlg, r);
        return TRUE;
    }
    case WM_COMMAND:
        // Controls can send notifications while they are being created, before WM_INITDIALOG has
        // stored the Run.
        if (!r) return FALSE;
        if (LOWORD(wp) == IDOK) {
            Accept(dlg, r);
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) {
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        if (LOWORD(wp) == cmb1 && HIWORD(wp) == CBN_SELCHANGE) ListFiles(dlg, r);
        if (LOWORD(wp) == lst1 && (HIWORD(wp) == LBN_SELCHANGE || HIWORD(wp) == LBN_DBLCLK)) {
            int i = (int)SendDlgItemMessageW(dlg, lst1, LB_GETCURSEL, 0, 0);
            WCHAR name[MAX_PATH] = {};
            // The length leaves out the terminating zero, so it has to be below MAX_PATH for the
            // text to fit.
            if (i >= 0 && SendDlgItemMessageW(dlg, lst1, LB_GETTEXTLEN, (WPARAM)i, 0) < MAX_PATH) {
                SendDlgItemMessageW(dlg, lst1, LB_GETTEXT, (WPARAM)i, (LPARAM)name);
                SetDlgItemTextW(dlg, edt1, name);
                if (HIWORD(wp) == LBN_DBLCLK) Accept(dlg, r);
            }
        }
        return TRUE;
    }
    return FALSE;
}

BOOL Show(LPOPENFILENAMEW o, bool save) {
    t_error = 0;
    // Two structure sizes are accepted, the current one and the shorter older one.
    if (!o || (o->lStructSize != sizeof(OPENFILENAMEW) && o->lStructSize != OPENFILENAME_SIZE_VERSION_400W)) {
        t_error = CDERR_STRUCTSIZE;
        return FALSE;
    }
    Run r{o, save, {}, {}};
    r.folder = o->lpstrInitialDir && *o->lpstrInitialDir ? std::u16string(o->lpstrInitialDir) : CurrentFolder();
    for (LPCWSTR f = o->lpstrFilter; f && *f;) {  // pairs of strings, ended by an empty one
        std::u16string text = f;
        f += text.size() + 1;
        // A last text without a pattern gets *.*, and f then stays on the terminator so that the
        // loop ends.
        std::u16string pattern = *f ? f : u"*.*";
        if (*f) f += pattern.size() + 1;
        r.filters.emplace_back(text, pattern);
    }
    std::u16string title = o->lpstrTitle ? o->lpstrTitle : DefaultTitle(save);
    bool j = Japanese();
    user::TemplateBuilder t(0, 260, 150, title);
    t.Item(0x82, SS_LEFT, 7, 8, 60, 9, stc3, j ? u"ファイル名(&N):" : u"File &name:");
    t.Item(0x81, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 70, 6, 183, 13, edt1, u"");
    // LBS_NOTIFY is what makes the list report selections and double clicks to FileProc. Sorting
    // does no harm, as the name is read back from the list itself.
    t.Item(0x83, WS_BORDER | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_SORT, 7, 24, 246, 80, lst1, u"");
    t.Item(0x82, SS_LEFT, 7, 110, 60, 9, stc2, j ? u"ファイルの種類(&T):" : u"Files of &type:");
    // No CBS_SORT here: the selected index has to match the position in the filters.
    t.Item(0x85, WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 70, 108, 183, 80, cmb1, u"");
    t.Item(0x80, WS_TABSTOP | BS_DEFPUSHBUTTON, 146, 128, 50, 14, IDOK,
           j ? (save ? u"保存(&S)" : u"開く(&O)") : (save ? u"&Save" : u"&Open"));
    t.Item(0x80, WS_TABSTOP | BS_PUSHBUTTON, 203, 128, 50, 14, IDCANCEL, j ? u"キャンセル" : u"Cancel");
    INT_PTR answer = DialogBoxIndirectParamW(nullptr, t.Get(), o->hwndOwner, FileProc, (LPARAM)&r);
    // -1 means the dialog could not be run at all. A code that is already set is more exact and is
    // kept.
    if (answer == -1 && !t_error) t_error = CDERR_DIALOGFAILURE;
    if (answer == IDOK && !(o->Flags & OFN_NOCHANGEDIR)) SetCurrentDirectoryW(r.folder.c_str());
    return answer == IDOK;
}

}  // namespace

WINBASEAPI BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW o) { return Show(o, false); }
WINBASEAPI BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW o) { return Show(o, true); }
WINBASEAPI DWORD WINAPI CommDlgExtendedError(void) { return t_error; }

// The person's answer: the name typed into the dialog and Open pressed, or
// Cancel.
QUILL_CTL_API void QuillUserAnswerFileDialog(const char16_t* name) {
    std::u16string typed = name ? name : u"";
    bool cancel = name == nullptr;
    // The name is captured as a copy, so the callback does not depend on the caller's pointer.
    QuillUserWhenModal([typed, cancel](HWND dlg) {
        if (cancel) {
            QuillUserClick(GetDlgItem(dlg, IDCANCEL));
            return;
        }
        HWND edit = GetDlgItem(dlg, edt1);
        QuillUserClick(edit);
        // Selects the whole text, so that typing replaces a name the dialog was opened with.
        SendMessageW(edit, EM_SETSEL, 0, -1);
        QuillUserType(typed.c_str());
        QuillUserClick(GetDlgItem(dlg, IDOK));
    });
}
