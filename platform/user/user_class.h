// How a window class of the platform is added: the standard controls here,
// the common controls and the sheets in their own folders. A class is
// written as Windows writes one: a window procedure that keeps its state in
// a record of its own, talks to its parent with WM_COMMAND or WM_NOTIFY and
// passes what it does not handle to DefWindowProcW. This header adds what
// such a procedure needs from the window system and the scripted user.
//
//   static LRESULT CALLBACK TrackbarProc(HWND, UINT, WPARAM, LPARAM);
//   static void RegisterTrackbar() {
//       user::RegisterControlClass(u"msctls_trackbar32", TrackbarProc);
//   }
//   static user::ClassRegistrar s_reg(RegisterTrackbar);
//
// State: make it at WM_NCCREATE with SetControlState (or MakeState) and
// take the pointer once at the start of each message; it is freed (through
// the given function) when the window's record goes, which is after the
// outermost message of the window returns, so a procedure whose parent
// destroyed it during a notification may still use that pointer, while
// ControlState answers null for the dead handle. After any call that sends
// a message out (a notification, SetFocus), check IsWindow(hwnd) before
// going on with the window itself.
//
// The scripted user finds items in a class's windows through a pick hook
// (SetPickHook) that clicks or types as a person would; see the list box
// and combo box for two.
//
// Notifications: send those a person's action causes from the input
// messages (mouse, keys), never from the messages a program sends to set a
// value; that rule is what the pages rely on.
#pragma once

#include <string>

#include "windows.h"

namespace user {

// A class every module sees (as the system's classes: hInstance is ignored).
// Answers the atom; 0 when the name is taken.
ATOM RegisterSystemClass(const WNDCLASSEXW& wc);

// The usual control class: CS_DBLCLKS | CS_PARENTDC, the arrow cursor, no
// background brush (the control paints all of its client area).
ATOM RegisterControlClass(LPCWSTR name, WNDPROC proc, UINT style = CS_DBLCLKS | CS_PARENTDC);

// WM_SETTEXT for a control that keeps its text in the window: stores it
// (DefWindowProcW) and has the control painted again.
LRESULT SetTextAndRedraw(HWND hwnd, WPARAM wp, LPARAM lp);

// Registers classes when the window system starts and again after a reset
// (a static object in the class's file).
struct ClassRegistrar {
    explicit ClassRegistrar(void (*registrar)());
};

// The class's private record of a window.
void SetControlState(HWND hwnd, void* state, void (*free)(void*));
void* ControlState(HWND hwnd);
template <class T>
T* State(HWND hwnd) {
    return static_cast<T*>(ControlState(hwnd));
}
template <class T>
T* MakeState(HWND hwnd) {
    T* t = new T();
    SetControlState(hwnd, t, [](void* p) { delete static_cast<T*>(p); });
    return t;
}

// WM_COMMAND (id, code, hwnd) to the control's parent.
LRESULT NotifyParent(HWND control, WORD code);
// WM_NOTIFY to the parent with hdr's hwndFrom, idFrom filled in.
LRESULT NotifyParent(HWND control, NMHDR* hdr, UINT code);

// The WM_CTLCOLOR* exchange: asks the parent for the brush (and lets it set
// the DC's colours); falls back to the default the system would give.
HBRUSH ControlColor(HWND control, HDC hdc, UINT ctlColorMsg);

// The font a control was given with WM_SETFONT (its dialog's font), or the
// default GUI font.
HFONT DefaultFont();

// Where the window is in its top-level window's surface, in pixels.
POINT SurfaceOrigin(HWND hwnd);

// The scripted user's "pick the item with this text" for a class: a hook
// that does what a person would (clicks and keys through quillctl/user.h)
// and answers FALSE when there is no such item.
typedef BOOL (*PICKHOOK)(HWND control, LPCWSTR text);
void SetPickHook(LPCWSTR className, PICKHOOK hook);
PICKHOOK PickHookFor(HWND control);

// A modal loop of a class's own (a property sheet's, a menu's): waits for
// the next message as GetMessageW does, running the scripted user's queued
// actions; false when nothing can come any more, which the loop reports
// (ReportStuckLoop) and then ends, so a test without a script fails
// instead of hanging.
bool NextMessage(MSG* msg, HWND filter, UINT min, UINT max);
void ReportStuckLoop(HWND hwnd);

// A dialog's own keys, looked at by IsDialogMessageW before its own (a
// property sheet's Ctrl+Tab and Ctrl+Page Down): the hook answers TRUE when
// it took the key. Null removes it.
typedef BOOL (*DIALOGKEYHOOK)(HWND dlg, MSG* msg);
void SetDialogKeyHook(HWND dlg, DIALOGKEYHOOK hook);

// Flat drawing the controls share.
void DrawFlatFrame(HDC hdc, const RECT& rc, COLORREF color);
void FillSolid(HDC hdc, const RECT& rc, COLORREF color);
// Text with '&' mnemonics (underlined unless DT_NOPREFIX), grey when disabled.
void DrawLabel(HDC hdc, HFONT font, LPCWSTR text, RECT rc, UINT format, bool enabled);

// The mnemonic character of a control's text (after a single '&'), upper
// case; 0 when none.
WCHAR MnemonicOf(const std::u16string& text);

}  // namespace user
