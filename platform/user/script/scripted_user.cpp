// The scripted user: actions a test queues for the modal loops to run when
// they wait. (The actions themselves arrive with the input functions.)
#include "user/windows/wnd.h"

namespace user {
bool RunScriptedAction() { return false; }
void ResetScript() {}
}  // namespace user
