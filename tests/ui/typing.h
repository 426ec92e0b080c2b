// What a person does to a dialog's edit control in the tests: a click, the
// text selected and typed over (deleted, when the new text is empty); and
// the text a control holds.
#pragma once

#include <quillctl/user.h>
#include <windows.h>

#include <string>

inline void TypeInto(HWND hDlg, int id, const char16_t* text) {
    QuillUserClick(GetDlgItem(hDlg, id));
    QuillUserKey(VK_HOME, 0);
    QuillUserKey(VK_END, QUILL_SHIFT);
    if (text[0] == 0) {
        QuillUserKey(VK_DELETE, 0);
    } else {
        QuillUserType(text);
    }
}

inline std::u16string DlgItemText(HWND hDlg, int id) {
    WCHAR sz[512] = {};
    GetDlgItemTextW(hDlg, id, sz, 512);
    return sz;
}
