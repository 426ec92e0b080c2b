// Building the settled devmode that the spooler queries answer from.
#include "query_devmode.h"

#include <cstring>

#include "constraints.h"
#include "device_config.h"
#include "form_overlay.h"
#include "printer_data_store.h"

// Clears both records and fills them in a fixed order, since the steps pass results on through
// them: the overlay takes the tray numbering from pInfo, and the constraints come last, when the
// other settings are in.
void BuildQueryDevmode(DRVDEVMODE* pdm, DEVICEINFO* pInfo, const DEVMODEW* pdmCaller, HANDLE hPrinter,
                       const MODELDATA* pModel) {
    memset(pdm, 0, sizeof *pdm);
    memset(pInfo, 0, sizeof *pInfo);
    BuildDevmode(pdm, pdmCaller, hPrinter, pModel);
    LoadDeviceSettings(pdm, hPrinter, nullptr);
    ResetDeviceInfo(pInfo, hPrinter);
    ProbeBidiStatus(pdm, pInfo, hPrinter);
    ApplyDeviceInfo(pdm, pInfo, hPrinter, pModel);
    ApplyFormOverlay(pdm, hPrinter, pModel, pInfo->wTrayNumbering);
    ResolveDevmodeConstraints(pdm, pInfo, hPrinter, pModel);
}
