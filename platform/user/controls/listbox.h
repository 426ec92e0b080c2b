// What a combo box and the list it drops say to each other (private
// messages of the two classes), and the scripted user's click that the
// pick hooks use.
#pragma once

#include "windows.h"

namespace user {

// List to combo: a person moved the selection (wParam: the index).
constexpr UINT kComboListSelChanged = WM_USER + 0x3F01;
// List to combo: the list is done; wParam TRUE for a pick, FALSE for a
// dismissal.
constexpr UINT kComboListDone = WM_USER + 0x3F02;

// A left click at a point of a window's client area, as a person's
// (quillctl/user.h's QuillUserClickAt).
BOOL ScriptClickAt(HWND hwnd, POINT client);

}  // namespace user
