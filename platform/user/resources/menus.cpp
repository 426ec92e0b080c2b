// Menus from the modules' resources. (Loading arrives with the menu
// functions; until then a dialog template's menu is not made.)
#include "user/windows/wnd.h"

namespace user {
void ResetMenus() {}
}  // namespace user

WINBASEAPI HMENU WINAPI LoadMenuW(HINSTANCE, LPCWSTR) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}
