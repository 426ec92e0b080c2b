// Weak stand-ins for operations whose pieces are not in yet (see
// pending_pieces.h). The piece that brings the real function replaces the
// stand-in at link time, and removes it from this file.
#include "pending_pieces.h"

#define PENDING __attribute__((weak))

// No paper lists: every paper is laid out in the usual order.
PENDING BOOL IsLayoutPaperUi(const DRVDEVMODE* pdm, const MODELDATA* pModel)
{
    (void)pdm;
    (void)pModel;
    return TRUE;
}
