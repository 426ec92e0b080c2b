// MessageBoxW as a real modal dialog: the icon, the text (wrapped to at
// most 400 pixels), the buttons of the type in the user's language, the
// default button of MB_DEFBUTTONn. Esc answers IDCANCEL where there is a
// Cancel button (IDOK in an OK-only box). Each box shown is logged for the
// scripted user (quillctl/user.h).
#include <algorithm>
#include <cstring>
#include <vector>

#include <quillctl/user.h>

#include "user/dialogs/dialog_template.h"
#include "user/windows/wnd.h"

namespace user {

namespace {

// Each call copies its text, caption and type into a shared log under the user lock, then measures
// the text, builds a dialog description in memory and runs it modally over the owner's root
// window. The Box on MessageBoxW's stack links the two halves: it travels to BoxProc as the init
// parameter, is kept in DWLP_USER, and names the buttons that may end the dialog. The control
// functions at the end read the log back by index, oldest entry first.
struct Logged {
    std::u16string text, caption;
    UINT type;
};
// Callers hold Lock() while they use the reference. The vector is allocated once and not
// destroyed, so it stays usable during process exit.
std::vector<Logged>& Log() {
    static auto* v = new std::vector<Logged>();
    return *v;
}

// The ids stand in display order, left to right, which is also the order MB_DEFBUTTONn counts in.
// The dialog keeps a bare pointer to this struct, so it must outlive RunModal.
struct Box {
    UINT type;
    HWND owner;
    std::vector<int> ids;
};

bool Japanese() { return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE; }

// The & marks the access key. An id without a label gives an empty string, not null, so the result
// can go straight into an item's title.
const char16_t* Label(int id) {
    bool j = Japanese();
    switch (id) {
    case IDOK: return u"OK";
    case IDCANCEL: return j ? u"キャンセル" : u"Cancel";
    case IDABORT: return j ? u"中止(&A)" : u"&Abort";
    case IDRETRY: return j ? u"再試行(&R)" : u"&Retry";
    case IDIGNORE: return j ? u"無視(&I)" : u"&Ignore";
    case IDYES: return j ? u"はい(&Y)" : u"&Yes";
    case IDNO: return j ? u"いいえ(&N)" : u"&No";
    case IDTRYAGAIN: return j ? u"再実行(&T)" : u"&Try Again";
    case IDCONTINUE: return j ? u"続行(&C)" : u"&Continue";
    case IDHELP: return j ? u"ヘルプ" : u"Help";
    }
    return u"";
}

// The result has at least one id, since an unlisted type falls back to OK alone; BoxProc relies on
// this when it uses ids[0].
std::vector<int> Buttons(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    }
    return {IDOK};
}

// Zero means no icon, and MessageBoxW then leaves out both the icon item and the column reserved
// for it.
WORD IconOf(UINT type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return 32513;
    case MB_ICONQUESTION: return 32514;
    case MB_ICONEXCLAMATION: return 32515;
    case MB_ICONASTERISK: return 32516;
    }
    return 0;
}

INT_PTR CALLBACK BoxProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    switch (m) {
    case WM_INITDIALOG: {
        // IsMessageBox only tests the property for non-null, so any non-zero value would do as the
        // mark.
        SetPropW(h, u"QuillMessageBox", (HANDLE)1);
        SetWindowLongPtrW(h, DWLP_USER, lp);
        Box* b = (Box*)lp;
        // MB_DEFBUTTON2 is 0x100, which gives index 1. An index past the row falls back to the
        // first button: MB_DEFBUTTON4 (3) in a Yes/No box gives 0.
        size_t def = ((b->type & MB_DEFMASK) >> 8);
        if (def >= b->ids.size()) def = 0;
        HWND btn = GetDlgItem(h, b->ids[def]);
        SendMessageW(h, DM_SETDEFID, (WPARAM)b->ids[def], 0);
        SetFocus(btn);
        // FALSE tells the dialog manager that the focus is already set; TRUE would let it move the
        // focus to the first tab stop.
        return FALSE;
    }
    case WM_COMMAND: {
        Box* b = (Box*)GetWindowLongPtrW(h, DWLP_USER);
        int id = LOWORD(wp);
        if (!b) return FALSE;
        // Help leaves the box open and only tells the owner. SendMessageW returns after the owner
        // has handled WM_HELP, so the structure can live on the stack.
        if (id == IDHELP) {
            HELPINFO hi{};
            hi.cbSize = sizeof(hi);
            hi.iContextType = HELPINFO_WINDOW;
            hi.hItemHandle = h;
            GetCursorPos(&hi.MousePos);
            if (b->owner) SendMessageW(b->owner, WM_HELP, 0, (LPARAM)&hi);
            return TRUE;
        }
        bool has = std::find(b->ids.begin(), b->ids.end(), id) != b->ids.end();
        if (id == IDCANCEL && !has) {
            // Esc or the close box: an OK-only box answers IDOK, others keep waiting.
            if ((b->type & MB_TYPEMASK) == MB_OK) EndDialog(h, IDOK);
            return TRUE;
        }
        if (has) EndDialog(h, id);
        return TRUE;
    }
    }
    return FALSE;
}

}  // namespace

bool IsMessageBox(HWND h) { return h && IsWindow(h) && GetPropW(h, u"QuillMessageBox") != nullptr; }

void ResetMessageBoxes() {
    Guard g(Lock());
    Log().clear();
}

}  // namespace user

using namespace user;

WINBASEAPI int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    std::u16string t = text ? text : u"";
    std::u16string c = caption ? caption : (Japanese() ? u"エラー" : u"Error");
    {
        // The inner scope releases the lock before the modal loop starts. The entry stays in the
        // log even if the dialog cannot be created afterwards.
        Guard g(Lock());
        Log().push_back(Logged{t, c, type});
    }
    Box box{type, owner, Buttons(type)};
    // Help comes last, so in a Yes/No/Cancel box it has index 3 and MB_DEFBUTTON4 selects it.
    if (type & MB_HELP) box.ids.push_back(IDHELP);

    // Lay the box out in pixels with its font, then in dialog units.
    LOGFONTW lf{};
    // A negative height asks for the character height: 12 pixels is 9 points at 96 dpi, matching
    // the pointSize given to the dialog below.
    lf.lfHeight = -12;
    const char16_t face[] = u"MS Shell Dlg";
    memcpy(lf.lfFaceName, face, sizeof(face));
    HFONT font = CreateFontIndirectW(&lf);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ of = SelectObject(dc, font);
    SIZE letters{0, 0};
    GetTextExtentPoint32W(dc, u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &letters);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    // DT_CALCRECT draws nothing; it shrinks or grows this rectangle to the wrapped text, whose
    // size then drives the layout.
    RECT tr{0, 0, 400, 0};
    DrawTextW(dc, t.c_str(), (int)t.size(), &tr, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, of);
    DeleteDC(dc);
    DeleteObject(font);
    // The average letter width, rounded: 312 pixels for the 52 letters gives 12, then (12 + 1) / 2
    // = 6. The lower bound of 1 keeps toX and toY from dividing by zero.
    int bx = std::max<int>(1, (letters.cx / 26 + 1) / 2), by = std::max<int>(1, tm.tmHeight);
    // Four horizontal units make bx pixels, eight vertical ones by pixels. Both round up so
    // nothing ends smaller than measured: with bx 6, 56 pixels become 229 / 6 = 38 units, or 57
    // pixels.
    auto toX = [&](int px) { return (short)((px * 4 + bx - 1) / bx); };
    auto toY = [&](int px) { return (short)((px * 8 + by - 1) / by); };
    WORD icon = IconOf(type);
    const int margin = 12, btnW = 75, btnH = 23, gap = 6;
    int textX = margin + (icon ? 32 + 12 : 0);
    int bodyH = std::max<int>(icon ? 32 : 0, tr.bottom);
    // Text lower than the icon is centred beside it: 16 pixels of text start at 12 + 8 = 20.
    int textY = margin + (icon && tr.bottom < 32 ? (32 - tr.bottom) / 2 : 0);
    int rowW = (int)box.ids.size() * btnW + ((int)box.ids.size() - 1) * gap;
    // The wider of text and button row decides. Three buttons take 3 * 75 + 2 * 6 = 237, so the
    // box is at least 261 wide.
    int width = std::max(textX + tr.right + margin, rowW + 2 * margin);
    int btnY = margin + bodyH + 14;
    int height = btnY + btnH + margin;

    DialogDesc d;
    d.extended = true;
    d.style = DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    d.cx = toX(width);
    d.cy = toY(height);
    d.title = c;
    d.hasFont = true;
    d.pointSize = 9;
    d.face = u"MS Shell Dlg";
    if (icon) {
        DialogItem it;
        it.style = WS_CHILD | WS_VISIBLE | SS_ICON;
        it.x = toX(margin);
        it.y = toY(margin);
        it.id = 0xFFFF;
        it.cls.isOrdinal = it.cls.present = true;
        it.cls.ordinal = 0x0082;
        it.title.isOrdinal = it.title.present = true;
        it.title.ordinal = icon;
        d.items.push_back(it);
    }
    DialogItem txt;
    txt.style = WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX;
    txt.x = toX(textX);
    txt.y = toY(textY);
    txt.cx = toX(tr.right + 2);
    txt.cy = toY(tr.bottom);
    txt.id = 0xFFFF;
    txt.cls.isOrdinal = txt.cls.present = true;
    txt.cls.ordinal = 0x0082;
    txt.title.text = t;
    txt.title.present = true;
    d.items.push_back(txt);
    int x = width - margin - rowW;
    for (size_t i = 0; i < box.ids.size(); ++i) {
        DialogItem b;
        b.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) | BS_PUSHBUTTON;
        b.x = toX(x);
        b.y = toY(btnY);
        b.cx = toX(btnW);
        b.cy = toY(btnH);
        b.id = (DWORD)box.ids[i];
        b.cls.isOrdinal = b.cls.present = true;
        b.cls.ordinal = 0x0080;
        b.title.text = Label(box.ids[i]);
        b.title.present = true;
        d.items.push_back(b);
        x += btnW + gap;
    }
    HWND root = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
    bool wasEnabled = root && IsWindowEnabled(root);
    // A root that was already disabled, say by an outer modal dialog, is left alone and must not
    // be enabled when this box ends; wasEnabled carries that to RunModal.
    if (wasEnabled) EnableWindow(root, FALSE);
    HWND h = CreateDialogFrom(nullptr, d, root, BoxProc, (LPARAM)&box, true);
    if (!h) {
        // Creating the dialog may have run code that destroyed the root, hence the second look at
        // it.
        if (wasEnabled && IsWindow(root)) EnableWindow(root, TRUE);
        return 0;
    }
    INT_PTR r = RunModal(h, root, wasEnabled);
    return r < 0 ? 0 : (int)r;
}

// The language argument is ignored; the labels follow the user's UI language.
WINBASEAPI int WINAPI MessageBoxExW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, WORD) {
    return MessageBoxW(owner, text, caption, type);
}

QUILL_CTL_API int QuillUserMessageBoxCount() {
    Guard g(Lock());
    return (int)Log().size();
}

QUILL_CTL_API BOOL QuillUserMessageBoxInfo(int i, char16_t* text, int tn, char16_t* caption, int cn, UINT* type) {
    Guard g(Lock());
    if (i < 0 || i >= (int)Log().size()) return FALSE;
    const Logged& l = Log()[i];
    auto copy = [](const std::u16string& s, char16_t* out, int n) {
        if (!out || n <= 0) return;
        // One unit is kept for the terminator: with room for 4, "Hello" is cut to "Hel".
        int k = std::min<int>((int)s.size(), n - 1);
        memcpy(out, s.data(), k * sizeof(char16_t));
        out[k] = 0;
    };
    copy(l.text, text, tn);
    copy(l.caption, caption, cn);
    if (type) *type = l.type;
    return TRUE;
}
