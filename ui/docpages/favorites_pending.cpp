// Weak stand-ins for what the favorites dialogs use from pieces that are not
// in yet (see favorites_pending.h). Each answers as a sheet without the piece.
#include "favorites_pending.h"

#define PENDING __attribute__((weak))

PENDING void FillPaperPage(PAGECONTEXT* pCtx, HWND hWnd)
{
    (void)pCtx;
    (void)hWnd;
}
