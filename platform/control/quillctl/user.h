// The scripted user: a test's person at the keyboard and mouse of the
// window system. Every action goes in as input (mouse and keyboard
// messages posted to the window under the pointer or with the focus) and is
// then carried through the queue as the application's loop would carry it
// (IsDialogMessageW for dialogs), so the controls' own rules make the
// notifications. Not a Windows header.
//
// Modal windows: DialogBoxParamW, MessageBoxW and TrackPopupMenu wait for
// the person. Queue what the person does first (QuillUserWhenModal,
// QuillUserAnswerMessageBox, QuillUserChooseMenuItem); each waiting loop
// runs the queued actions in order. A loop with nothing left to do ends
// (the dialog answers -1) and is counted by QuillUserStuckLoops.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <windows.h>
#include <commctrl.h>

#ifndef QUILL_CTL_API
#define QUILL_CTL_API extern "C" __attribute__((visibility("default")))
#endif

// ---- finding windows
// The first window (depth first, in z-order) under within (null: every
// top-level window) whose class (without regard to case), control id (-1:
// any) and text (exact, '&' prefixes ignored) match; null criteria match
// anything.
QUILL_CTL_API HWND QuillUserFind(HWND within, const char16_t* className, int id, const char16_t* text);
// The active window (a modal dialog or message box while it waits).
QUILL_CTL_API HWND QuillUserActive();
// TRUE when the window is gone or is a dialog that EndDialog has ended (it
// goes when its modal loop next looks).
QUILL_CTL_API BOOL QuillUserDialogEnded(HWND hwnd);

// ---- mouse (points in the window's client coordinates)
QUILL_CTL_API BOOL QuillUserClick(HWND hwnd);  // at the centre
QUILL_CTL_API BOOL QuillUserClickAt(HWND hwnd, int x, int y);
QUILL_CTL_API BOOL QuillUserDoubleClick(HWND hwnd);
QUILL_CTL_API BOOL QuillUserRightClick(HWND hwnd);
QUILL_CTL_API BOOL QuillUserRightClickAt(HWND hwnd, int x, int y);
// Presses the left button at (x0, y0), moves the mouse in steps by (x1 - x0,
// y1 - y0) and lets go: the pointer ends at (x1, y1) unless the program put it
// elsewhere meanwhile (each step goes on from where the pointer is).
QUILL_CTL_API BOOL QuillUserDrag(HWND hwnd, int x0, int y0, int x1, int y1);
// Moves the pointer there without a button.
QUILL_CTL_API BOOL QuillUserHover(HWND hwnd, int x, int y);

// ---- keyboard (to the focus)
#define QUILL_SHIFT 0x1
#define QUILL_CTRL 0x2
#define QUILL_ALT 0x4
// One key (VK_ code) pressed and released, with modifiers held.
QUILL_CTL_API BOOL QuillUserKey(UINT vk, UINT modifiers);
// Types text character by character (each as a Unicode keystroke).
QUILL_CTL_API BOOL QuillUserType(const char16_t* text);

// ---- controls
// Clicks a check box or radio button until BM_GETCHECK answers state (at
// most three clicks); FALSE if it never does.
QUILL_CTL_API BOOL QuillUserCheck(HWND button, UINT state);
// Picks the item with this text in a list box or combo box (or a control
// whose class gave a pick hook) as a person would: opens, clicks.
QUILL_CTL_API BOOL QuillUserPick(HWND control, const char16_t* text);

// ---- time
// Lets milliseconds pass on the test clock, running the timers that fall due.
QUILL_CTL_API void QuillUserWait(unsigned milliseconds);

// ---- modal windows
typedef void (*QUILL_USER_ACTION)(HWND active, void* context);
// Queues an action for the next loop that waits (it gets the active window).
QUILL_CTL_API void QuillUserWhenModal(QUILL_USER_ACTION action, void* context);
// Queues the answer to the next message box: a click on its button with
// this id (IDOK, IDYES ...). The action waits for a message box to be active.
QUILL_CTL_API void QuillUserAnswerMessageBox(int buttonId);
// Queues the choice for the next TrackPopupMenu: the command id, or 0 to
// dismiss the menu.
QUILL_CTL_API void QuillUserChooseMenuItem(UINT commandId);
// Queued actions not yet run; loops that ended with nothing to do.
QUILL_CTL_API int QuillUserPendingActions();
QUILL_CTL_API int QuillUserStuckLoops();

// The message boxes shown so far (since the root was set): their texts,
// captions and styles, oldest first.
QUILL_CTL_API int QuillUserMessageBoxCount();
QUILL_CTL_API BOOL QuillUserMessageBoxInfo(int index, char16_t* text, int textChars, char16_t* caption,
                                           int captionChars, UINT* type);
// The menus TrackPopupMenu offered: the item texts of the last one,
// separated by '\n' (disabled items marked "(grey)").
QUILL_CTL_API int QuillUserLastMenuText(char16_t* buffer, int chars);

// ---- pictures
// Draws a window's top-level window with all its children (WM_PAINT and the
// rest, as when shown) and writes it as a PNG; FALSE with a reason on stderr
// when the file cannot be written.
QUILL_CTL_API BOOL QuillUserCapture(HWND hwnd, const char* pngPath);

// The tabs' texts of the first tab control under within: a property sheet's
// page names, in order.
inline std::vector<std::u16string> QuillUserTabTexts(HWND within) {
    HWND hTabs = QuillUserFind(within, WC_TABCONTROLW, -1, nullptr);
    std::vector<std::u16string> texts;
    const int n = hTabs != nullptr ? static_cast<int>(SendMessageW(hTabs, TCM_GETITEMCOUNT, 0, 0)) : 0;
    for (int i = 0; i < n; ++i) {
        WCHAR sz[64] = {};
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        item.pszText = sz;
        item.cchTextMax = 64;
        SendMessageW(hTabs, TCM_GETITEMW, i, reinterpret_cast<LPARAM>(&item));
        texts.push_back(sz);
    }
    return texts;
}

// A lambda for QuillUserWhenModal.
inline void QuillUserWhenModal(std::function<void(HWND)> fn) {
    auto* f = new std::function<void(HWND)>(std::move(fn));
    QuillUserWhenModal(
        [](HWND h, void* c) {
            auto* p = static_cast<std::function<void(HWND)>*>(c);
            (*p)(h);
            delete p;
        },
        f);
}
