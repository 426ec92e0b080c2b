// Property sheets: CreatePropertySheetPageW keeps a copy of the page's
// record; PropertySheetW shows the pages as children of a modal sheet with a
// tab control and OK, Cancel, Apply (and Help) buttons, sending the pages
// Windows' notifications in Windows' order:
//   tab change  PSN_KILLACTIVE to the old page (TRUE keeps it), PSN_SETACTIVE
//               to the new one (WM_INITDIALOG first when it is new; -1
//               refuses, another page's resource id sends the sheet there)
//   Apply       PSN_KILLACTIVE, PSN_APPLY (lParam FALSE) to every page made
//               so far, in order, then PSN_SETACTIVE to the current page
//   OK          PSN_KILLACTIVE, PSN_APPLY (lParam TRUE) to every page made
//   Cancel      PSN_QUERYCANCEL to the current page (TRUE keeps the sheet),
//               PSN_RESET to every page made (lParam TRUE for the close box)
// A page answering PSN_APPLY with PSNRET_INVALID becomes the current page
// and the sheet stays; PSNRET_INVALID_NOCHANGEPAGE keeps the current page.
// The sheet answers 1 when an apply went through, 0 otherwise; the pages'
// PSPCB_RELEASE callbacks run after the sheet's windows are gone.
#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "user/dialogs/dialog_template.h"
#include "user/user_class.h"

// Runs a modal property sheet from a header and a list of pages. CreatePropertySheetPageW wraps
// each page's record, and PropertySheetW gathers the pages into a Sheet on its stack, builds a
// dialog template, creates the window and stays in RunSheet until it ends. SheetProc turns tab
// clicks, buttons and PSM_ messages into Leave, Activate, Apply and Cancel, which talk to the
// pages through Notify. A page's window is made when it is first activated, and the page handles
// are destroyed once the windows are gone.
struct _PSP {
    DWORD magic = 0x50535051;  // "QPSP"
    std::vector<BYTE> record;  // the caller's PROPSHEETPAGEW, dwSize bytes
    std::u16string title;
    // Points into record, so it holds as long as record is not resized; the one resize is done
    // before the page is handed out.
    PROPSHEETPAGEW* Page() { return reinterpret_cast<PROPSHEETPAGEW*>(record.data()); }
};

namespace {

constexpr DWORD kMagic = 0x50535051;

bool Valid(HPROPSHEETPAGE p) { return p && p->magic == kMagic; }

// Without a callback the answer is 1, so a PSPCB_CREATE query is taken as consent.
UINT Callback(HPROPSHEETPAGE p, UINT msg, HWND hwnd) {
    PROPSHEETPAGEW* pg = p->Page();
    if ((pg->dwFlags & PSP_USECALLBACK) && pg->pfnCallback) return pg->pfnCallback(hwnd, msg, pg);
    return 1;
}

// The page's template bytes, with its size; empty when it cannot be found.
std::vector<BYTE> TemplateOf(PROPSHEETPAGEW* pg) {
    const BYTE* data = nullptr;
    size_t size = 0;
    if (pg->dwFlags & PSP_DLGINDIRECT) {
        data = reinterpret_cast<const BYTE*>(pg->pResource);
        size = 65536;  // a template given in memory is read as far as it goes
        user::DialogDesc d;
        if (!data || !user::ParseDialogTemplate(data, size, &d)) return {};
    } else {
        HRSRC r = FindResourceW(pg->hInstance, pg->pszTemplate, RT_DIALOG);
        HGLOBAL g = r ? LoadResource(pg->hInstance, r) : nullptr;
        data = g ? static_cast<const BYTE*>(LockResource(g)) : nullptr;
        size = r ? SizeofResource(pg->hInstance, r) : 0;
        // A missing resource gives an empty result, which PropertySheetW turns into a page that
        // cannot be shown.
        if (!data || !size) return {};
    }
    return std::vector<BYTE>(data, data + size);
}

// One page inside the sheet. hwnd stays null until Create succeeds, and that is the test used for
// "made so far". tmpl is left empty when the template could not be read.
struct Entry {
    HPROPSHEETPAGE page = nullptr;
    HWND hwnd = nullptr;
    std::vector<BYTE> tmpl;
    user::DialogDesc desc;
};

// The state of one running sheet, shared by the functions below through a pointer kept in
// DWLP_USER. cur is -1 until a page has accepted activation, and changed lists page windows with
// unsaved edits.
struct Sheet {
    PROPSHEETHEADERW header{};
    std::vector<Entry> pages;
    int cur = -1;
    HWND hwnd = nullptr, tab = nullptr;
    std::vector<HWND> changed;
    bool saved = false;
    INT_PTR restart = 0;
    bool ending = false;
    INT_PTR result = 0;
};

constexpr int kOk = IDOK, kCancel = IDCANCEL, kApply = ID_APPLY_NOW, kHelp = IDHELP;

// The sheet's own words, in the user's language.
bool Japanese() { return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE; }
std::u16string PropertiesOf(const std::u16string& name) {
    return Japanese() ? name + u"のプロパティ" : name + u" Properties";
}

LRESULT Notify(Sheet* s, int i, UINT code, LPARAM lparam) {
    HWND page = s->pages[(size_t)i].hwnd;
    // A page not yet made answers 0, which for the codes sent here means no objection.
    if (!page || !IsWindow(page)) return 0;
    PSHNOTIFY n{};
    n.hdr.hwndFrom = s->hwnd;
    n.hdr.idFrom = 0;
    n.hdr.code = code;
    n.lParam = lparam;
    // Cleared first, so an answer left from an earlier notification cannot be taken for this one.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
    return SendMessageW(page, WM_NOTIFY, 0, (LPARAM)&n);
}

// The page's area in the sheet: the tab control's display rectangle.
RECT PageArea(Sheet* s) {
    RECT rc;
    GetWindowRect(s->tab, &rc);
    // The tab's rectangle comes in screen coordinates and is mapped as two points into the
    // sheet's, where the pages are placed as siblings of the tab.
    MapWindowPoints(nullptr, s->hwnd, (POINT*)&rc, 2);
    SendMessageW(s->tab, TCM_ADJUSTRECT, FALSE, (LPARAM)&rc);
    return rc;
}

// Makes the page's window on first use and is a plain yes afterwards. On failure hwnd stays null,
// so a later activation tries again.
bool Create(Sheet* s, int i) {
    Entry& e = s->pages[(size_t)i];
    if (e.hwnd) return true;
    // A plain dialog template header is 18 bytes, so anything shorter, including a template that
    // was cleared, has no header to patch.
    if (e.tmpl.size() < 18) return false;
    if (!Callback(e.page, PSPCB_CREATE, nullptr)) return false;
    // The style is patched in a copy, so the stored template keeps its own.
    std::vector<BYTE> t = e.tmpl;
    // In an extended template the style follows the version, signature, help id and extended
    // style, 2 + 2 + 4 + 4 = 12 bytes. A plain template begins with it.
    size_t at = e.desc.extended ? 12 : 0;
    DWORD style;
    memcpy(&style, t.data() + at, 4);
    // Removes what would make the page a window of its own. WS_VISIBLE goes too, so the page stays
    // hidden until Activate shows it.
    style &= ~(DWORD)(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | WS_VISIBLE | WS_DISABLED);
    style |= WS_CHILD | DS_CONTROL | DS_3DLOOK;
    memcpy(t.data() + at, &style, 4);
    PROPSHEETPAGEW* pg = e.page->Page();
    // The page's procedure gets its own record as the lParam of WM_INITDIALOG.
    HWND h = CreateDialogIndirectParamW(pg->hInstance, reinterpret_cast<LPCDLGTEMPLATEW>(t.data()), s->hwnd,
                                        pg->pfnDlgProc, (LPARAM)pg);
    if (!h) return false;
    e.hwnd = h;
    RECT a = PageArea(s);
    // The page and the tab control are siblings, so the page must stand above the tab or it would
    // be covered.
    SetWindowPos(h, HWND_TOP, a.left, a.top, a.right - a.left, a.bottom - a.top, SWP_NOACTIVATE);
    return true;
}

void UpdateHelp(Sheet* s) {
    HWND help = GetDlgItem(s->hwnd, kHelp);
    if (help && s->cur >= 0) EnableWindow(help, (s->pages[(size_t)s->cur].page->Page()->dwFlags & PSP_HASHELP) != 0);
}

// The page made from the template with this resource id; -1 when none.
int PageWithTemplate(Sheet* s, LRESULT id) {
    for (int k = 0; k < (int)s->pages.size(); ++k) {
        LPCWSTR t = s->pages[(size_t)k].page->Page()->pszTemplate;
        // For a page with PSP_DLGINDIRECT this field is a pointer to a template, not a name, so
        // such pages are passed over.
        if (!(s->pages[(size_t)k].page->Page()->dwFlags & PSP_DLGINDIRECT) && IS_INTRESOURCE(t) &&
            (LRESULT)(ULONG_PTR)t == id)
            return k;
    }
    return -1;
}

// Shows page i (made and told PSN_SETACTIVE); false when it refuses. A page
// may answer another page's resource id instead: that page is shown.
bool Activate(Sheet* s, int i, int depth = 0) {
    if (i < 0 || i >= (int)s->pages.size() || !Create(s, i)) return false;
    LRESULT r = Notify(s, i, PSN_SETACTIVE, 0);
    if (r == -1) return false;
    // The depth limit stops pages that keep sending the sheet to one another: after four
    // redirections the page reached is shown whatever id it answers. An id that matches no page is
    // ignored as well.
    if (r != 0 && depth < 4) {
        int to = PageWithTemplate(s, r);
        if (to >= 0 && to != i) return Activate(s, to, depth + 1);
    }
    int old = s->cur;
    s->cur = i;
    // Setting the selection by message does not raise TCN_SELCHANGE, so this does not lead back
    // into Activate.
    SendMessageW(s->tab, TCM_SETCURSEL, (WPARAM)i, 0);
    ShowWindow(s->pages[(size_t)i].hwnd, SW_SHOW);
    // The new page is shown before the old one is hidden, so the tab body is not bare in between.
    if (old >= 0 && old != i && s->pages[(size_t)old].hwnd) ShowWindow(s->pages[(size_t)old].hwnd, SW_HIDE);
    UpdateHelp(s);
    return true;
}

// Leaving the current page: TRUE from PSN_KILLACTIVE keeps it.
bool Leave(Sheet* s) { return s->cur < 0 || Notify(s, s->cur, PSN_KILLACTIVE, 0) == 0; }

// Keeps each page at most once in the list. Apply is enabled as long as one page remains in it.
void SetChanged(Sheet* s, HWND page, bool on) {
    auto it = std::find(s->changed.begin(), s->changed.end(), page);
    if (on && it == s->changed.end()) s->changed.push_back(page);
    if (!on && it != s->changed.end()) s->changed.erase(it);
    if (HWND apply = GetDlgItem(s->hwnd, kApply)) EnableWindow(apply, !s->changed.empty());
}

// Stops at the first page that refuses and returns false; pages before it have already been told
// to apply and are not called back.
bool Apply(Sheet* s, bool ok) {
    if (!Leave(s)) return false;
    for (int i = 0; i < (int)s->pages.size(); ++i) {
        if (!s->pages[(size_t)i].hwnd) continue;
        LRESULT r = Notify(s, i, PSN_APPLY, ok ? TRUE : FALSE);
        if (r == PSNRET_INVALID) {
            // The failing page is brought to the front, and Activate sends PSN_SETACTIVE itself.
            // If it is already current, it still needs that notification, as Leave had told it
            // that it was losing the page.
            if (i != s->cur)
                Activate(s, i);
            else
                Notify(s, i, PSN_SETACTIVE, 0);
            return false;
        }
        if (r == PSNRET_INVALID_NOCHANGEPAGE) {
            Notify(s, s->cur, PSN_SETACTIVE, 0);
            return false;
        }
    }
    // Stays set, so a Cancel after a successful Apply still makes the sheet answer 1.
    s->saved = true;
    s->changed.clear();
    if (HWND apply = GetDlgItem(s->hwnd, kApply)) {
        // Focus moves to OK before the button is disabled, or the keyboard would be left on a
        // control that takes no input.
        if (GetFocus() == apply) SetFocus(GetDlgItem(s->hwnd, kOk));
        EnableWindow(apply, FALSE);
    }
    // The current page was told to give up activation, so it gets it back; after OK the sheet
    // closes and does not need this.
    if (!ok) Notify(s, s->cur, PSN_SETACTIVE, 0);
    return true;
}

// Only sets the flag and the answer; RunSheet sees the flag and takes the windows down. A restart
// request outranks the saved state.
void End(Sheet* s) {
    s->ending = true;
    s->result = s->restart ? s->restart : (s->saved ? 1 : 0);
}

// Ctrl+Tab and Ctrl+Page Down go to the next page, with Shift or Page Up to
// the one before, as a tab click would (the old page may refuse).
bool PageKey(Sheet* s, const MSG& m) {
    if (m.message != WM_KEYDOWN || !(GetKeyState(VK_CONTROL) & 0x8000) || s->pages.size() < 2) return false;
    int step;
    if (m.wParam == VK_TAB)
        step = (GetKeyState(VK_SHIFT) & 0x8000) ? -1 : 1;
    else if (m.wParam == VK_NEXT)
        step = 1;
    else if (m.wParam == VK_PRIOR)
        step = -1;
    else
        return false;
    int n = (int)s->pages.size();
    // Wraps round at both ends. The added n is needed because % keeps the sign: with three pages,
    // going back from page 0 gives (-1 + 3) % 3 = 2.
    int to = ((s->cur + step) % n + n) % n;
    if (Leave(s) && Activate(s, to)) {
        HWND first = GetNextDlgTabItem(s->pages[(size_t)to].hwnd, nullptr, FALSE);
        SetFocus(first ? first : s->tab);
    }
    return true;
}

// The sheet's own modal loop (the page keys come through its key hook).
INT_PTR RunSheet(Sheet* s, HWND owner) {
    // An owner that was already disabled must not be enabled at the end.
    bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (owner) EnableWindow(owner, FALSE);
    ShowWindow(s->hwnd, SW_SHOWNORMAL);
    MSG m;
    // Ends when End sets the flag or when something else destroys the window.
    while (!s->ending && IsWindow(s->hwnd)) {
        if (!user::NextMessage(&m, nullptr, 0, 0)) {
            user::ReportStuckLoop(s->hwnd);
            // NextMessage gave no message, so the wait is reported and the sheet ends with -1.
            s->result = -1;
            break;
        }
        if (m.message == WM_QUIT) {
            // The quit message was meant for the outer loop, so it is posted again after this one
            // has taken it.
            PostQuitMessage((int)m.wParam);
            s->result = 0;
            break;
        }
        // The dialog gets first pick, which is what makes Tab, Enter, Escape and the page keys
        // work.
        if (!IsDialogMessageW(s->hwnd, &m)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
    }
    // The owner is enabled and activated before the sheet is destroyed. A disabled owner could not
    // take the activation, and it would pass to some other window.
    if (owner && ownerWasEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
    if (owner && IsWindow(owner) && GetActiveWindow() == s->hwnd) SetActiveWindow(owner);
    if (IsWindow(s->hwnd)) DestroyWindow(s->hwnd);
    return s->result;
}

void Cancel(Sheet* s, bool closeBox) {
    // A nonzero answer keeps the sheet open, before any page has been told to reset.
    if (s->cur >= 0 && Notify(s, s->cur, PSN_QUERYCANCEL, 0)) return;
    for (int i = 0; i < (int)s->pages.size(); ++i)
        if (s->pages[(size_t)i].hwnd) Notify(s, i, PSN_RESET, closeBox ? TRUE : FALSE);
    End(s);
}

// The title comes from the copied string, else from a string resource, else from the caption in
// the page's template.
std::u16string TitleOf(Entry& e) {
    PROPSHEETPAGEW* pg = e.page->Page();
    if (pg->dwFlags & PSP_USETITLE) {
        if (!e.page->title.empty()) return e.page->title;
        if (IS_INTRESOURCE(pg->pszTitle)) {
            WCHAR buf[128] = {};
            LoadStringW(pg->hInstance, (UINT)(ULONG_PTR)pg->pszTitle, buf, 128);
            return buf;
        }
    }
    return e.desc.title;
}

HWND Button(Sheet* s, int id, LPCWSTR text, int x, int y, int w, int h, DWORD extra) {
    HWND b = CreateWindowExW(0, u"Button", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | extra, x, y, w, h, s->hwnd,
                             (HMENU)(INT_PTR)id, nullptr, nullptr);
    SendMessageW(b, WM_SETFONT, SendMessageW(s->hwnd, WM_GETFONT, 0, 0), FALSE);
    return b;
}

// Builds the tab control and buttons, then opens the first page. It runs inside WM_INITDIALOG,
// once s->hwnd and DWLP_USER are set.
void Init(Sheet* s) {
    HWND h = s->hwnd;
    HFONT font = (HFONT)SendMessageW(h, WM_GETFONT, 0, 0);
    RECT cr;
    GetClientRect(h, &cr);
    // Sizes are given in dialog units and mapped to pixels, so they follow the dialog font.
    RECT bu{0, 0, 50, 14};
    MapDialogRect(h, &bu);
    int bw = bu.right, bh = bu.bottom, gap = 7;
    RECT m{0, 0, 7, 7};
    MapDialogRect(h, &m);
    s->tab = CreateWindowExW(0, WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP, m.right, m.bottom,
                             cr.right - 2 * m.right, cr.bottom - 3 * m.bottom - bh, h,
                             (HMENU)(INT_PTR)IDC_PROPSHEET_TABCONTROL, nullptr, nullptr);
    SendMessageW(s->tab, WM_SETFONT, (WPARAM)font, FALSE);
    for (int i = 0; i < (int)s->pages.size(); ++i) {
        std::u16string title = TitleOf(s->pages[(size_t)i]);
        TCITEMW it{};
        it.mask = TCIF_TEXT;
        it.pszText = title.data();
        // Tab i stands for page i, and the selection handling relies on that match.
        SendMessageW(s->tab, TCM_INSERTITEMW, (WPARAM)i, (LPARAM)&it);
    }
    bool help = (s->header.dwFlags & PSH_HASHELP) != 0;
    bool apply = !(s->header.dwFlags & PSH_NOAPPLYNOW);
    int n = 2 + (apply ? 1 : 0) + (help ? 1 : 0);
    // The row ends at the right margin. With a client width of 400, a margin of 11 and three
    // buttons of 75, the gap is 7 / 2 + 2 = 5 and x starts at 400 - 11 - 225 - 10 = 154.
    int x = cr.right - m.right - n * bw - (n - 1) * (gap / 2 + 2);
    int y = cr.bottom - m.bottom - bh;
    bool j = Japanese();
    Button(s, kOk, u"OK", x, y, bw, bh, BS_DEFPUSHBUTTON);
    x += bw + gap / 2 + 2;
    Button(s, kCancel, j ? u"キャンセル" : u"Cancel", x, y, bw, bh, BS_PUSHBUTTON);
    x += bw + gap / 2 + 2;
    if (apply) {
        // Apply stays disabled until a page sends PSM_CHANGED.
        EnableWindow(Button(s, kApply, j ? u"適用(&A)" : u"&Apply", x, y, bw, bh, BS_PUSHBUTTON), FALSE);
        x += bw + gap / 2 + 2;
    }
    if (help) Button(s, kHelp, j ? u"ヘルプ" : u"Help", x, y, bw, bh, BS_PUSHBUTTON);
    int start = 0;
    if (s->header.dwFlags & PSH_USEPSTARTPAGE) {
        // If several pages bear the title, the last one is taken; with no match page 0 is.
        for (int i = 0; i < (int)s->pages.size(); ++i)
            if (TitleOf(s->pages[(size_t)i]) == (s->header.pStartPage ? s->header.pStartPage : u"")) start = i;
    } else if (s->header.nStartPage < s->pages.size()) {
        start = (int)s->header.nStartPage;
    }
    // If the wanted page refuses, the others are tried in order until one accepts. If none does,
    // cur stays -1.
    if (!Activate(s, start))
        for (int i = 0; i < (int)s->pages.size() && s->cur < 0; ++i) Activate(s, i);
    if (s->cur >= 0) {
        HWND first = GetNextDlgTabItem(s->pages[(size_t)s->cur].hwnd, nullptr, FALSE);
        SetFocus(first ? first : s->tab);
    }
}

int IndexOf(Sheet* s, HWND page) {
    for (int i = 0; i < (int)s->pages.size(); ++i)
        if (s->pages[(size_t)i].hwnd == page) return i;
    return -1;
}

INT_PTR CALLBACK SheetProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    // Null until WM_INITDIALOG has stored the pointer; earlier messages go unhandled.
    Sheet* s = reinterpret_cast<Sheet*>(GetWindowLongPtrW(h, DWLP_USER));
    if (m == WM_INITDIALOG) {
        s = reinterpret_cast<Sheet*>(lp);
        // Stored before Init, because creating the controls and pages already sends messages here
        // that need the sheet.
        SetWindowLongPtrW(h, DWLP_USER, lp);
        s->hwnd = h;
        // The hook captures nothing and finds its sheet through the window, so it serves sheets
        // nested in one another.
        user::SetDialogKeyHook(h, [](HWND dlg, MSG* msg) -> BOOL {
            auto* sheet = reinterpret_cast<Sheet*>(GetWindowLongPtrW(dlg, DWLP_USER));
            return sheet && PageKey(sheet, *msg);
        });
        Init(s);
        if ((s->header.dwFlags & PSH_USECALLBACK) && s->header.pfnCallback)
            s->header.pfnCallback(h, PSCB_INITIALIZED, 0);
        return FALSE;  // the focus is set
    }
    if (!s) return FALSE;
    // A dialog procedure can return only handled or not, so the real answer goes into
    // DWLP_MSGRESULT, from where the sender receives it.
    auto result = [&](LRESULT r) {
        SetWindowLongPtrW(h, DWLP_MSGRESULT, r);
        return TRUE;
    };
    switch (m) {
    case WM_NOTIFY: {
        auto* hdr = (NMHDR*)lp;
        if (hdr->hwndFrom != s->tab) return FALSE;
        // TRUE tells the tab control not to change, so a page that refuses keeps both itself and
        // its tab.
        if (hdr->code == TCN_SELCHANGING) return result(Leave(s) ? FALSE : TRUE);
        if (hdr->code == TCN_SELCHANGE) {
            int to = (int)SendMessageW(s->tab, TCM_GETCURSEL, 0, 0);
            // By now the tab control has moved its selection, so a refused page needs it set back
            // to the current one.
            if (!Activate(s, to)) SendMessageW(s->tab, TCM_SETCURSEL, (WPARAM)s->cur, 0);
            return TRUE;
        }
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case kOk:
            // When a page refuses the apply, the sheet stays open.
            if (Apply(s, true)) End(s);
            return TRUE;
        case kCancel: Cancel(s, false); return TRUE;
        case kApply: Apply(s, false); return TRUE;
        case kHelp:
            if (s->cur >= 0) Notify(s, s->cur, PSN_HELP, 0);
            return TRUE;
        }
        return FALSE;
    case WM_SYSCOMMAND:
        // The system uses the low four bits of the command itself, so they are masked off.
        if ((wp & 0xFFF0) == SC_CLOSE) {
            Cancel(s, true);
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE: Cancel(s, true); return TRUE;
    case PSM_CHANGED: SetChanged(s, (HWND)wp, true); return TRUE;
    case PSM_UNCHANGED: SetChanged(s, (HWND)wp, false); return TRUE;
    case PSM_APPLY: return result(Apply(s, false));
    case PSM_SETCURSEL: {
        int i = (int)wp;
        // A page handle takes precedence over the index; if it matches no page, the index is used.
        if (lp)
            for (int k = 0; k < (int)s->pages.size(); ++k)
                if (s->pages[(size_t)k].page == (HPROPSHEETPAGE)lp) i = k;
        // Asking for the current page succeeds without any notification.
        return result(i == s->cur || (Leave(s) && Activate(s, i)));
    }
    case PSM_GETCURRENTPAGEHWND: return result((LRESULT)(s->cur >= 0 ? s->pages[(size_t)s->cur].hwnd : nullptr));
    case PSM_GETTABCONTROL: return result((LRESULT)s->tab);
    case PSM_HWNDTOINDEX: return result(IndexOf(s, (HWND)wp));
    case PSM_INDEXTOHWND:
        return result((int)wp >= 0 && (int)wp < (int)s->pages.size() ? (LRESULT)s->pages[wp].hwnd : 0);
    case PSM_INDEXTOPAGE:
        return result((int)wp >= 0 && (int)wp < (int)s->pages.size() ? (LRESULT)s->pages[wp].page : 0);
    case PSM_PAGETOINDEX:
        for (int k = 0; k < (int)s->pages.size(); ++k)
            if (s->pages[(size_t)k].page == (HPROPSHEETPAGE)lp) return result(k);
        return result(-1);
    case PSM_QUERYSIBLINGS:
        for (auto& e : s->pages)
            if (e.hwnd)
                if (LRESULT r = SendMessageW(e.hwnd, PSM_QUERYSIBLINGS, wp, lp)) return result(r);
        return result(0);
    case PSM_RESTARTWINDOWS: s->restart |= ID_PSRESTARTWINDOWS; return TRUE;
    // The reboot value contains the restart bit, so with both requests the result is a reboot,
    // whichever came first.
    case PSM_REBOOTSYSTEM: s->restart |= ID_PSREBOOTSYSTEM; return TRUE;
    case PSM_CANCELTOCLOSE:
        SetDlgItemTextW(h, kOk, Japanese() ? u"閉じる" : u"Close");
        EnableWindow(GetDlgItem(h, kCancel), FALSE);
        return TRUE;
    case PSM_SETTITLEW: {
        std::u16string t = IS_INTRESOURCE(lp) ? u"" : (LPCWSTR)lp;
        if (wp & PSH_PROPTITLE) t = PropertiesOf(t);
        SetWindowTextW(h, t.c_str());
        return TRUE;
    }
    case PSM_PRESSBUTTON: {
        // Indexed by the PSBTN_ values. The first three are the wizard buttons, which this sheet
        // does not have, so their 0 is ignored.
        static const int ids[] = {0, 0, 0, kOk, kApply, kCancel, kHelp};
        // Goes through WM_COMMAND, so a pressed button acts just like a clicked one.
        if (wp < 7 && ids[wp]) SendMessageW(h, WM_COMMAND, MAKELONG(ids[wp], BN_CLICKED), 0);
        return TRUE;
    }
    }
    return FALSE;
}

// The sheet's own template: a captioned modal frame big enough for the
// largest page, the tabs and the row of buttons, in dialog units.
std::vector<BYTE> SheetTemplate(const Sheet& s) {
    // The least size of a page area; a larger page widens it.
    short cx = 212, cy = 188;
    for (const Entry& e : s.pages) {
        cx = std::max<short>(cx, e.desc.cx);
        cy = std::max<short>(cy, e.desc.cy);
    }
    std::vector<BYTE> t;
    auto word = [&](WORD w) {
        // Templates are little-endian, so the low byte goes first, and dword below sends its low
        // word first.
        t.push_back((BYTE)w);
        t.push_back((BYTE)(w >> 8));
    };
    auto dword = [&](DWORD d) {
        word((WORD)d);
        word((WORD)(d >> 16));
    };
    dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_3DLOOK);
    // WS_EX_CONTROLPARENT lets keyboard navigation pass into child dialogs.
    dword(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT);
    word(0);                // items
    word(0), word(0);       // x, y
    word((WORD)(cx + 14));  // a margin each side of the tab body
    // The parts are top margin, tab row, margin, buttons and bottom margin. Init takes three
    // margins and the button height off again, which leaves the tab control cy + 18, the page plus
    // its tab row.
    word((WORD)(cy + 7 + 18 + 7 + 14 + 7));
    word(0), word(0), word(0);  // no menu, class, title (set afterwards)
    // DS_SETFONT promises a point size and a face name after the title, so both must be written.
    word(8);
    for (char16_t c : std::u16string(u"MS Shell Dlg")) word(c);
    word(0);
    return t;
}

}  // namespace

// Copies the record and a title given as text, so the caller may free those. Other pointers in the
// record, such as an indirect template, are kept as they are and must stay valid while the page is
// in use.
WINBASEAPI HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW psp) {
    if (!psp || psp->dwSize < PROPSHEETPAGEW_V1_SIZE || psp->dwSize > 0x10000) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* p = new _PSP;
    const BYTE* from = reinterpret_cast<const BYTE*>(psp);
    p->record.assign(from, from + psp->dwSize);
    // A record of an older, shorter layout is filled up with zeros, so reading a newer field finds
    // 0 and stays inside the buffer.
    if (p->record.size() < sizeof(PROPSHEETPAGEW)) p->record.resize(sizeof(PROPSHEETPAGEW), 0);
    PROPSHEETPAGEW* pg = p->Page();
    if ((pg->dwFlags & PSP_USETITLE) && pg->pszTitle && !IS_INTRESOURCE(pg->pszTitle)) {
        p->title = pg->pszTitle;
        // The record now points to the page's own copy, which lives as long as the page.
        pg->pszTitle = p->title.c_str();
    }
    Callback(p, PSPCB_ADDREF, nullptr);
    return p;
}

WINBASEAPI BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE p) {
    if (!Valid(p)) return FALSE;
    // The callback receives the record, so it must run before the page is deleted.
    Callback(p, PSPCB_RELEASE, nullptr);
    p->magic = 0;
    delete p;
    return TRUE;
}

// Takes over the pages: those accepted into the sheet are destroyed before it returns, even if no
// window could be made. -1 means a bad header, no usable page or a failed window.
WINBASEAPI INT_PTR WINAPI PropertySheetW(LPCPROPSHEETHEADERW h) {
    if (!h || h->dwSize < PROPSHEETHEADERW_V1_SIZE || h->dwSize > sizeof(PROPSHEETHEADERW) || h->nPages > 100) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    Sheet s;
    // Only the caller's dwSize bytes are copied; fields beyond an older header keep the zeros they
    // started with.
    memcpy(&s.header, h, h->dwSize);
    for (UINT i = 0; i < h->nPages; ++i) {
        HPROPSHEETPAGE p = nullptr;
        if (h->dwFlags & PSH_PROPSHEETPAGE) {
            const BYTE* at = reinterpret_cast<const BYTE*>(h->ppsp);
            size_t offset = 0;
            // Records may differ in length, so the offset is the sum of the sizes before it: after
            // records of 80 and 96 bytes the third starts at 176.
            for (UINT k = 0; k < i; ++k) offset += reinterpret_cast<const PROPSHEETPAGEW*>(at + offset)->dwSize;
            p = CreatePropertySheetPageW(reinterpret_cast<const PROPSHEETPAGEW*>(at + offset));
        } else {
            p = h->phpage ? h->phpage[i] : nullptr;
        }
        // An invalid handle is left out, so later pages move down by one index.
        if (!Valid(p)) continue;
        Entry e;
        e.page = p;
        e.tmpl = TemplateOf(p->Page());
        // A page whose template cannot be parsed keeps its tab, but the cleared template makes
        // Create refuse it.
        if (e.tmpl.empty() || !user::ParseDialogTemplate(e.tmpl.data(), e.tmpl.size(), &e.desc)) e.tmpl.clear();
        s.pages.push_back(std::move(e));
    }
    INT_PTR answer = -1;
    if (!s.pages.empty()) {
        std::vector<BYTE> t = SheetTemplate(s);
        // Called before the window exists, with the template bytes it will be made from, so
        // changes made there take effect.
        if ((s.header.dwFlags & PSH_USECALLBACK) && s.header.pfnCallback)
            s.header.pfnCallback(nullptr, PSCB_PRECREATE, (LPARAM)t.data());
        std::u16string caption = IS_INTRESOURCE(s.header.pszCaption) || !s.header.pszCaption
                                     ? std::u16string()
                                     : std::u16string(s.header.pszCaption);
        if (s.header.dwFlags & PSH_PROPTITLE) caption = PropertiesOf(caption);
        // Carries both the sheet and its caption through the single lParam of dialog creation.
        struct Start {
            Sheet* sheet;
            std::u16string caption;
        } start{&s, caption};
        HWND sheet = CreateDialogIndirectParamW(
            s.header.hInstance, reinterpret_cast<LPCDLGTEMPLATEW>(t.data()), s.header.hwndParent,
            [](HWND dlg, UINT m, WPARAM wp, LPARAM lp) -> INT_PTR {
                if (m == WM_INITDIALOG) {  // the caption first, so the pages see it
                    auto* st = reinterpret_cast<Start*>(lp);
                    SetWindowTextW(dlg, st->caption.c_str());
                    return SheetProc(dlg, m, wp, (LPARAM)st->sheet);
                }
                return SheetProc(dlg, m, wp, lp);
            },
            (LPARAM)&start);
        // Init has already run inside the creation call, so the start page is in place before the
        // loop begins.
        if (sheet) answer = RunSheet(&s, s.header.hwndParent);
    }
    // RunSheet has destroyed the sheet's windows by now, so no page window still uses the records
    // freed here.
    for (Entry& e : s.pages) DestroyPropertySheetPage(e.page);
    return answer;
}
