// Test module qtmodfail: its entry point refuses the process attach.
#include <windows.h>

#include "observer.h"

QUILL_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    QtNotify("qtmodfail", reason);
    return reason != DLL_PROCESS_ATTACH;
}
