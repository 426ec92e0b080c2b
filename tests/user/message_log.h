// A log of the messages windows received, for tests of message order:
// each entry names the window (a short tag the test gives it) and the
// message, with a notification code for WM_COMMAND, so a failing test
// prints a readable sequence.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace msglog {

struct Entry {
    std::string who;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
};

inline std::vector<Entry>& Log() {
    static std::vector<Entry> v;
    return v;
}
inline std::map<HWND, std::string>& Tags() {
    static std::map<HWND, std::string> m;
    return m;
}
inline void Tag(HWND h, const std::string& t) { Tags()[h] = t; }
inline std::string TagOf(HWND h) {
    auto it = Tags().find(h);
    return it == Tags().end() ? "?" : it->second;
}

inline const char* Name(UINT m) {
    switch (m) {
#define N(x) \
    case x: return #x;
        N(WM_CREATE)
        N(WM_DESTROY) N(WM_MOVE) N(WM_SIZE) N(WM_ACTIVATE) N(WM_SETFOCUS) N(WM_KILLFOCUS) N(WM_ENABLE) N(WM_SETTEXT)
            N(WM_GETTEXT) N(WM_PAINT) N(WM_CLOSE) N(WM_ERASEBKGND) N(WM_SHOWWINDOW) N(WM_SETCURSOR) N(WM_GETMINMAXINFO)
                N(WM_DRAWITEM) N(WM_MEASUREITEM) N(WM_SETFONT) N(WM_WINDOWPOSCHANGED) N(WM_NOTIFY) N(WM_HELP)
                    N(WM_CONTEXTMENU) N(WM_NCCREATE) N(WM_NCDESTROY) N(WM_NCCALCSIZE) N(WM_NCACTIVATE) N(WM_KEYDOWN)
                        N(WM_KEYUP) N(WM_CHAR) N(WM_INITDIALOG) N(WM_COMMAND) N(WM_TIMER) N(WM_HSCROLL) N(WM_VSCROLL)
                            N(WM_LBUTTONDOWN) N(WM_LBUTTONUP) N(WM_LBUTTONDBLCLK) N(WM_MOUSEMOVE) N(WM_RBUTTONDOWN)
                                N(WM_RBUTTONUP) N(WM_PARENTNOTIFY) N(WM_USER) N(WM_CTLCOLORSTATIC) N(WM_CTLCOLORBTN)
                                    N(WM_CTLCOLOREDIT) N(WM_CTLCOLORDLG) N(WM_CAPTURECHANGED) N(WM_STYLECHANGING)
                                        N(WM_STYLECHANGED)
#undef N
    }
    return nullptr;
}

// "tag:WM_NAME" or, for WM_COMMAND, "tag:WM_COMMAND(id,code)".
inline std::string Format(const Entry& e) {
    std::string s = e.who + ":";
    const char* n = Name(e.msg);
    s += n ? n : ("0x" + std::to_string(e.msg));
    if (e.msg == WM_COMMAND) s += "(" + std::to_string(LOWORD(e.wp)) + "," + std::to_string(HIWORD(e.wp)) + ")";
    return s;
}

// The log's entries for the given messages only.
inline std::vector<std::string> Only(std::initializer_list<UINT> msgs) {
    std::vector<std::string> out;
    for (auto& e : Log())
        for (UINT m : msgs)
            if (e.msg == m) out.push_back(Format(e));
    return out;
}

inline void Add(HWND h, UINT m, WPARAM wp, LPARAM lp) { Log().push_back(Entry{TagOf(h), m, wp, lp}); }
inline void Clear() { Log().clear(); }

}  // namespace msglog
