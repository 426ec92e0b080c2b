// Building the settled devmode that the spooler queries answer from.
#include "query_devmode.h"

#include <cstring>

#include "constraints.h"
#include "form_overlay.h"
#include "printer_data_store.h"

void BuildQueryDevmode(DRVDEVMODE* pdm, DEVICEINFO* pInfo, const DEVMODEW* pdmCaller, HANDLE hPrinter,
                       const MODELDATA* pModel)
{
    memset(pdm, 0, sizeof *pdm);
    memset(pInfo, 0, sizeof *pInfo);
    BuildDevmode(pdm, pdmCaller, hPrinter, pModel);
    LoadDeviceSettings(pdm, hPrinter, nullptr);
    // The device information starts reset (all zero); the device query
    // fills it when the printer reports its configuration.
    ApplyFormOverlay(pdm, hPrinter, pModel, pInfo->wTrayNumbering);
    ResolveDevmodeConstraints(pdm, pInfo, hPrinter, pModel);
}
