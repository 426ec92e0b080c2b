// WriteJobTrailer: the end of the job body. A partly filled N-up sheet is
// ended, the blank tail sheet printed, and the printer sent back to the
// automatic tray in portrait, with its resolution cleared and a reset.
#include "job_trailer.h"
#include "page_setup.h"

#include "command_mode.h"
#include "pdev.h"
#include "pjl_header.h"
#include "spool_stream.h"

namespace {

const BYTE kFormFeed[] = {0x0D, 0x0C};
const BYTE kOneSided[] = {0x1C, 0x27, 0x53, 0x2E};

}  // namespace

BOOL WriteJobTrailer(PDEV* pPdev) {
    EnterCommandMode(pPdev);
    if (pPdev->psCur.iCell >= 1) {
        WriteSpoolData(pPdev, kFormFeed, sizeof(kFormFeed));
        pPdev->psCur.iCell = 0;
        pPdev->psCur.iSheet += 1;
        FlushSpoolData(pPdev);
        pPdev->bSheetBlank = (pPdev->dm.ext.dwFeatures & DXF_PRINTBLANKPAGES) == 0;
    }
    if (pPdev->bTailSheet) {
        WriteSpoolData(pPdev, kOneSided, sizeof(kOneSided));
        WriteCoverPageSetup(pPdev, pPdev->wTailSheetSource);
        WriteSpoolData(pPdev, kFormFeed, sizeof(kFormFeed));
        // The next page setup sends the duplex command again.
        pPdev->psLast.wDuplex = 255;
    }
    SpoolPrintf(pPdev, "\x1C"
                       "fPC0.");
    SpoolPrintf(pPdev, "\x1C&%d.", 0);
    SpoolPrintf(pPdev, "\x1B"
                       "c1");
    return TRUE;
}
