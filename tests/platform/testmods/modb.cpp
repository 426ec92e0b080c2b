// Test module qtmodb: the same counter export as qtmoda from its own copy of
// the static library, an entry point named DllEntryPoint, and no resources.
#include <windows.h>

#include "counter.h"
#include "observer.h"

QUILL_EXPORT BOOL WINAPI DllEntryPoint(HINSTANCE, DWORD reason, LPVOID) {
    QtNotify("qtmodb", reason);
    return TRUE;
}

QUILL_EXPORT int QtBump() { return QtCounterBump(); }
