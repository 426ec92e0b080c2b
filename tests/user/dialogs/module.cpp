// Test module qtuserdlg: only its resources (the test dialog, a context
// menu, an icon) and a marker export.
#include <windows.h>

QUILL_EXPORT int QtUserDialogs() { return 1; }
