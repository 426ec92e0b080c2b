// What the classes share: notifications to the parent, the WM_CTLCOLOR*
// exchange, the default font, and the scripted user's pick hooks.
#include <map>

#include "user/user_class.h"
#include "user/windows/wnd.h"

namespace user {

namespace {
std::map<std::u16string, PICKHOOK>& Hooks() {
    // Made on first use, so a class that sets its hook during static initialisation finds the map
    // ready whatever the order of the files. It is not deleted, so no exit-time destructor can
    // pull it away.
    static auto* m = new std::map<std::u16string, PICKHOOK>();
    return *m;
}
// Folds ASCII letters only, so hooks are found whatever the case of a class name; other characters
// must match exactly.
std::u16string Upper(std::u16string s) {
    for (auto& c : s)
        if (c >= u'a' && c <= u'z') c = c - u'a' + u'A';
    return s;
}
}  // namespace

LRESULT NotifyParent(HWND control, WORD code) {
    HWND parent = GetParent(control);
    if (!parent) return 0;
    // The control's ID is the low word and the code the high word: ID 5 with code 1 gives
    // 0x00010005.
    return Send(parent, WM_COMMAND, MAKELONG((WORD)GetDlgCtrlID(control), code), (LPARAM)control);
}

LRESULT NotifyParent(HWND control, NMHDR* hdr, UINT code) {
    HWND parent = GetParent(control);
    if (!parent || !hdr) return 0;
    // The header is filled in place and stays the caller's, so it may be the start of a larger
    // structure.
    hdr->hwndFrom = control;
    hdr->idFrom = (UINT_PTR)GetDlgCtrlID(control);
    hdr->code = code;
    return Send(parent, WM_NOTIFY, hdr->idFrom, (LPARAM)hdr);
}

HBRUSH ControlColor(HWND control, HDC hdc, UINT msg) {
    HWND parent = GetParent(control);
    HBRUSH b = parent ? (HBRUSH)Send(parent, msg, (WPARAM)hdc, (LPARAM)control) : nullptr;
    // No parent, or one that returns no brush, leaves the choice to the default procedure.
    if (!b) b = (HBRUSH)DefWindowProcW(control, msg, (WPARAM)hdc, (LPARAM)control);
    return b;
}

ATOM RegisterControlClass(LPCWSTR name, WNDPROC proc, UINT style) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    return RegisterSystemClass(wc);
}

LRESULT SetTextAndRedraw(HWND hwnd, WPARAM wp, LPARAM lp) {
    LRESULT r = DefWindowProcW(hwnd, WM_SETTEXT, wp, lp);
    InvalidateRect(hwnd, nullptr, TRUE);
    return r;
}

HFONT DefaultFont() { return (HFONT)GetStockObject(DEFAULT_GUI_FONT); }

void SetPickHook(LPCWSTR className, PICKHOOK hook) {
    Guard g(Lock());
    // A second hook for the same class replaces the first.
    Hooks()[Upper(className)] = hook;
}

PICKHOOK PickHookFor(HWND control) {
    WCHAR name[128];
    if (!GetClassNameW(control, name, 128)) return nullptr;
    Guard g(Lock());
    // find, unlike the index operator, adds no empty entry for an unknown class.
    auto it = Hooks().find(Upper(name));
    return it == Hooks().end() ? nullptr : it->second;
}

}  // namespace user
