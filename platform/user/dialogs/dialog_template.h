// Reading a dialog template, the classic DLGTEMPLATE and the extended
// DLGTEMPLATEEX layouts alike, into a plain description. Every read is
// checked against the template's size.
#pragma once

#include <string>
#include <vector>

#include "windows.h"

namespace user {

// A string or an ordinal (0xFFFF + WORD) of a template.
struct SzOrOrd {
    std::u16string text;
    WORD ordinal = 0;
    bool isOrdinal = false;
    bool present = false;  // not the empty 0x0000
};

struct DialogItem {
    DWORD helpId = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0;
    SzOrOrd cls;
    SzOrOrd title;
    std::vector<BYTE> data;  // creation data
};

struct DialogDesc {
    bool extended = false;
    DWORD helpId = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    SzOrOrd menu;
    SzOrOrd cls;
    std::u16string title;
    bool hasFont = false;
    WORD pointSize = 0;
    WORD weight = FW_NORMAL;
    BYTE italic = 0;
    BYTE charset = DEFAULT_CHARSET;
    std::u16string face;
    std::vector<DialogItem> items;
};

// Reads size bytes of a template; false when it is damaged or cut short.
bool ParseDialogTemplate(const BYTE* data, size_t size, DialogDesc* out);

// Builds a dialog from a description (a template read, or one made in
// code, as a message box or a property sheet makes its frame): the font and
// dialog units, the controls, WM_SETFONT, WM_INITDIALOG and its focus. A
// modal one is made a popup. Null (nothing left behind) when a control
// cannot be made and DS_NOFAILCREATE is absent.
HWND CreateDialogFrom(HINSTANCE inst, const DialogDesc& d, HWND parent, DLGPROC proc, LPARAM param, bool modal);

// The modal loop of a made dialog: shows it, runs until EndDialog (or until
// nothing can come any more: -1), re-enables the owner when it was enabled
// before, gives it the activation back and destroys the dialog.
INT_PTR RunModal(HWND hwnd, HWND owner, bool ownerWasEnabled);

// The class name of a predefined ordinal (0x0080 "Button" ... 0x0085
// "ComboBox"); null for another.
LPCWSTR PredefinedClassName(WORD ordinal);

}  // namespace user
