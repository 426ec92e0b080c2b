// Menus: the records behind HMENU, menu templates from the modules'
// resources (every read within the resource's size), the menu functions,
// and TrackPopupMenu, whose choice is the scripted user's.
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include <quillctl/user.h>

#include "user/windows/wnd.h"

namespace user {

// Keeps menus as records in a table keyed by handle and guarded by the user lock, and builds them
// from binary templates or item by item. A submenu is a table entry of its own, and its parent
// item holds only the handle. Functions that name an item go through one search, by position in a
// menu or by command id through its submenus. Tracking shows nothing on screen: it notifies the
// window, records the top level as text, takes a prepared choice and delivers it as a return value
// or a posted command.
bool TakeMenuChoice(UINT* id);

namespace {

// An item with MF_POPUP has its handle in sub and leaves id at 0; other items use id and leave sub
// null.
struct MenuItem {
    UINT flags = 0;  // MF_ state and kind bits
    UINT_PTR id = 0;
    std::u16string text;
    HMENU sub = nullptr;
};

struct Menu {
    std::vector<MenuItem> items;
};

std::map<HMENU, std::shared_ptr<Menu>>& Menus() {
    static auto* m = new std::map<HMENU, std::shared_ptr<Menu>>();
    return *m;
}
ULONG_PTR g_nextMenu = 0x5E000000;
// The items of the menu last tracked, one per line, kept for QuillUserLastMenuText.
std::u16string g_lastMenu;

std::shared_ptr<Menu> Find(HMENU h) {
    Guard g(Lock());
    auto it = Menus().find(h);
    return it == Menus().end() ? nullptr : it->second;
}

HMENU NewMenu() {
    Guard g(Lock());
    HMENU h = (HMENU)(g_nextMenu++);
    Menus()[h] = std::make_shared<Menu>();
    return h;
}

// The item for a command (searched through submenus) or a position.
MenuItem* Locate(HMENU h, UINT which, UINT flags, HMENU* owner = nullptr) {
    auto m = Find(h);
    if (!m) return nullptr;
    // A position counts within this menu only. Without the flag the search goes depth first in
    // item order, so the first of several equal ids wins. The pointer returned leads into the
    // items vector and is good only until that vector changes.
    if (flags & MF_BYPOSITION) {
        if (which >= m->items.size()) return nullptr;
        if (owner) *owner = h;
        return &m->items[which];
    }
    for (auto& it : m->items) {
        // Popup items are passed over here, as they carry no command id of their own.
        if (!(it.flags & MF_POPUP) && it.id == which) {
            if (owner) *owner = h;
            return &it;
        }
        if (it.sub)
            if (MenuItem* f = Locate(it.sub, which, flags, owner)) return f;
    }
    return nullptr;
}

// Reads one level of a menu template; false when it is damaged.
bool ReadLevel(const BYTE* d, size_t n, size_t* pos, HMENU into, int depth) {
    if (depth > 16) return false;
    for (;;) {
        // Each field is a 16-bit word, so each read first checks that two bytes remain.
        if (*pos + 2 > n) return false;
        WORD option;
        memcpy(&option, d + *pos, 2);
        *pos += 2;
        MenuItem it;
        // MF_END marks the last item of a level in the template only. It has the same value as
        // MF_HILITE, so if kept it would make GetMenuState report that item as highlighted.
        it.flags = option & ~(UINT)MF_END;
        // Popup items have no id word in the template; their text follows the flags at once.
        if (!(option & MF_POPUP)) {
            if (*pos + 2 > n) return false;
            WORD id;
            memcpy(&id, d + *pos, 2);
            *pos += 2;
            it.id = id;
        }
        for (;;) {
            if (*pos + 2 > n) return false;
            WORD c;
            memcpy(&c, d + *pos, 2);
            *pos += 2;
            if (!c) break;
            it.text += (char16_t)c;
        }
        if (!(option & MF_POPUP) && it.id == 0 && it.text.empty()) it.flags |= MF_SEPARATOR;
        if (option & MF_POPUP) {
            it.sub = NewMenu();
            // The children follow their popup item directly, so they are read now, moving the
            // shared position on to the next item of this level.
            if (!ReadLevel(d, n, pos, it.sub, depth + 1)) return false;
        }
        Find(into)->items.push_back(it);
        // Looks at this item's own flags: a popup marked as last ends its level only after its
        // children have been read.
        if (option & MF_END) return true;
    }
}

HMENU FromTemplate(const BYTE* d, size_t n) {
    if (!d || n < 4) return nullptr;
    WORD version, offset;
    memcpy(&version, d, 2);
    memcpy(&offset, d + 2, 2);
    if (version != 0) return nullptr;  // only the classic layout is written by the resource compiler
    // The offset counts from the end of the 4-byte header, so 0 puts the first item at byte 4.
    size_t pos = 4 + offset;
    HMENU h = NewMenu();
    if (!ReadLevel(d, n, &pos, h, 0)) {
        DestroyMenu(h);
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return nullptr;
    }
    return h;
}

}  // namespace

// The handle counter is not reset, so handles from before the reset find nothing instead of a
// newer menu.
void ResetMenus() {
    Guard g(Lock());
    Menus().clear();
    g_lastMenu.clear();
}

}  // namespace user

using namespace user;

WINBASEAPI HMENU WINAPI LoadMenuIndirectW(const MENUTEMPLATEW* tpl) { return FromTemplate((const BYTE*)tpl, 1u << 20); }

WINBASEAPI HMENU WINAPI LoadMenuW(HINSTANCE inst, LPCWSTR name) {
    HRSRC r = FindResourceW(inst, name, RT_MENU);
    if (!r) return nullptr;
    return FromTemplate((const BYTE*)LockResource(LoadResource(inst, r)), SizeofResource(inst, r));
}

WINBASEAPI HMENU WINAPI CreatePopupMenu(void) { return NewMenu(); }
WINBASEAPI HMENU WINAPI CreateMenu(void) { return NewMenu(); }

WINBASEAPI BOOL WINAPI DestroyMenu(HMENU h) {
    auto m = Find(h);
    if (!m) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    // Submenus go with their parent. One that should survive has to be detached first with
    // RemoveMenu.
    for (auto& it : m->items)
        if (it.sub) DestroyMenu(it.sub);
    Guard g(Lock());
    Menus().erase(h);
    return TRUE;
}

WINBASEAPI BOOL WINAPI AppendMenuW(HMENU h, UINT flags, UINT_PTR id, LPCWSTR text) {
    auto m = Find(h);
    if (!m) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    MenuItem it;
    it.flags = flags;
    if (flags & MF_POPUP)
        it.sub = (HMENU)id;
    else
        it.id = id;
    // For separators, bitmaps and owner-drawn items the last argument need not point to a string,
    // so it must not be read as one.
    if (!(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && text) it.text = text;
    Guard g(Lock());
    m->items.push_back(it);
    return TRUE;
}

// Takes the item out but leaves its submenu alive, in contrast to DeleteMenu.
WINBASEAPI BOOL WINAPI RemoveMenu(HMENU h, UINT which, UINT flags) {
    HMENU owner = nullptr;
    MenuItem* it = Locate(h, which, flags, &owner);
    if (!it) return FALSE;
    auto m = Find(owner);
    Guard g(Lock());
    // Locate reports the menu that really holds the item, which may be a submenu of h. The index
    // is the item's distance from the start of that menu's vector.
    m->items.erase(m->items.begin() + (it - m->items.data()));
    return TRUE;
}

WINBASEAPI BOOL WINAPI DeleteMenu(HMENU h, UINT which, UINT flags) {
    MenuItem* it = Locate(h, which, flags);
    if (!it) return FALSE;
    // Saved first, because removing the item invalidates the pointer to it.
    HMENU sub = it->sub;
    if (!RemoveMenu(h, which, flags)) return FALSE;
    if (sub) DestroyMenu(sub);
    return TRUE;
}

WINBASEAPI HMENU WINAPI GetSubMenu(HMENU h, int pos) {
    auto m = Find(h);
    if (!m || pos < 0 || pos >= (int)m->items.size()) return nullptr;
    return m->items[pos].sub;
}

WINBASEAPI int WINAPI GetMenuItemCount(HMENU h) {
    auto m = Find(h);
    if (!m) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return -1;
    }
    return (int)m->items.size();
}

WINBASEAPI UINT WINAPI GetMenuItemID(HMENU h, int pos) {
    auto m = Find(h);
    // An item that opens a submenu has no command id and answers -1, as does a bad position.
    if (!m || pos < 0 || pos >= (int)m->items.size() || m->items[pos].sub) return (UINT)-1;
    return (UINT)m->items[pos].id;
}

WINBASEAPI UINT WINAPI GetMenuState(HMENU h, UINT which, UINT flags) {
    MenuItem* it = Locate(h, which, flags);
    if (!it) return (UINT)-1;
    UINT state = it->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_POPUP | MF_HILITE | MF_DEFAULT);
    // The submenu's item count goes above the low byte: a plain popup with three items gives 0x300
    // | MF_POPUP = 0x310.
    if (it->sub) state |= (UINT)GetMenuItemCount(it->sub) << 8;
    return state;
}

WINBASEAPI int WINAPI GetMenuStringW(HMENU h, UINT which, LPWSTR buf, int n, UINT flags) {
    MenuItem* it = Locate(h, which, flags);
    if (!it) return 0;
    if (!buf || n <= 0) return (int)it->text.size();
    // The size n includes the terminator: "Open" with n = 3 copies "Op" and returns 2. Without a
    // buffer the full length is returned.
    int len = std::min<int>((int)it->text.size(), n - 1);
    memcpy(buf, it->text.data(), len * sizeof(WCHAR));
    buf[len] = 0;
    return len;
}

WINBASEAPI DWORD WINAPI CheckMenuItem(HMENU h, UINT which, UINT check) {
    // The one argument carries both how to find the item and the new state, so it serves as search
    // flags too.
    MenuItem* it = Locate(h, which, check);
    if (!it) return (DWORD)-1;
    Guard g(Lock());
    DWORD old = it->flags & MF_CHECKED;
    it->flags = (it->flags & ~(UINT)MF_CHECKED) | (check & MF_CHECKED);
    return old;
}

WINBASEAPI BOOL WINAPI EnableMenuItem(HMENU h, UINT which, UINT enable) {
    MenuItem* it = Locate(h, which, enable);
    if (!it) return -1;
    Guard g(Lock());
    // Returns the earlier state, so 0 means the item was enabled; -1 means it was not found.
    UINT old = it->flags & (MF_GRAYED | MF_DISABLED);
    it->flags = (it->flags & ~(UINT)(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return (BOOL)old;
}

WINBASEAPI BOOL WINAPI TrackPopupMenuEx(HMENU h, UINT flags, int, int, HWND hwnd, const void*) {
    auto m = Find(h);
    if (!m || !IsWindow(hwnd)) {
        SetLastError(m ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    bool notify = !(flags & TPM_NONOTIFY);
    // Sent before the items are read, so the window can still change, grey or check them in its
    // handler.
    if (notify) {
        SendMessageW(hwnd, WM_ENTERMENULOOP, TRUE, 0);
        SendMessageW(hwnd, WM_INITMENUPOPUP, (WPARAM)h, 0);
    }
    {
        // Held only for the snapshot, not while messages are sent, as handlers may run any code.
        // The text looks like "Open", "-" and "Save (grey)" on separate lines.
        Guard g(Lock());
        g_lastMenu.clear();
        for (auto& it : m->items) {
            if (!g_lastMenu.empty()) g_lastMenu += u'\n';
            g_lastMenu += (it.flags & MF_SEPARATOR) ? u"-" : it.text;
            if (it.flags & (MF_GRAYED | MF_DISABLED)) g_lastMenu += u" (grey)";
            if (it.flags & MF_CHECKED) g_lastMenu += u" (checked)";
        }
    }
    UINT choice = 0;
    bool picked = TakeMenuChoice(&choice) && choice != 0;
    if (picked) {
        MenuItem* it = Locate(h, choice, MF_BYCOMMAND);
        // A choice counts only if its command exists in this menu or a submenu and is neither
        // greyed nor disabled; otherwise it is treated as no choice.
        if (!it || (it->flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR))) picked = false;
    }
    if (notify && IsWindow(hwnd)) SendMessageW(hwnd, WM_EXITMENULOOP, TRUE, 0);
    // With this flag the id is the return value, 0 for no choice, and WM_COMMAND is not posted.
    if (flags & TPM_RETURNCMD) return picked ? (BOOL)choice : 0;
    // Posted, not sent, so the command is handled after this call has returned. The window is
    // tested again because a handler above may have destroyed it.
    if (picked && IsWindow(hwnd)) PostMessageW(hwnd, WM_COMMAND, MAKELONG((WORD)choice, 0), 0);
    return TRUE;
}

WINBASEAPI BOOL WINAPI TrackPopupMenu(HMENU h, UINT flags, int x, int y, int, HWND hwnd, const RECT*) {
    return TrackPopupMenuEx(h, flags, x, y, hwnd, nullptr);
}

// Follows the buffer rules of GetMenuStringW, so a call without a buffer tells the length, not
// counting the terminator.
QUILL_CTL_API int QuillUserLastMenuText(char16_t* buf, int n) {
    Guard g(Lock());
    if (!buf || n <= 0) return (int)g_lastMenu.size();
    int len = std::min<int>((int)g_lastMenu.size(), n - 1);
    memcpy(buf, g_lastMenu.data(), len * sizeof(WCHAR));
    buf[len] = 0;
    return len;
}
