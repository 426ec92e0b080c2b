// Printer device contexts: until the driver side is in, printer DCs cannot be
// made and the printer hooks of the text functions answer "not a printer".
#include "gdi/app/dc.h"
#include "gdi/app/printer.h"
#include "windows.h"

namespace gdi {
void ClosePrinterDevice(DcObject&) {}
void PrinterDcDeleting(HDC) {}
bool PrinterTextMetrics(DcObject&, TEXTMETRICW*) { return false; }
bool PrinterTextExtent(DcObject&, const char16_t*, UINT, int, INT*, INT*, SIZE*) { return false; }
BOOL PrinterDeviceText(DcObject&, int, int, UINT, const RECT*, const char16_t*, UINT, const INT*) { return FALSE; }
bool PrinterEnumFonts(HDC, const LOGFONTW*, FONTENUMPROCW, LPARAM, int*) { return false; }
}  // namespace gdi

using namespace gdi;

WINBASEAPI int WINAPI GetDeviceCaps(HDC hdc, int index) {
    auto dc = LookupDc(hdc);
    if (!dc) return 0;
    if (dc->printer) return dc->printer->DeviceCaps(index);
    switch (index) {
    case TECHNOLOGY: return DT_RASDISPLAY;
    case BITSPIXEL: return dc->surface ? dc->surface->px.Bpp() : 32;
    case PLANES: return 1;
    case LOGPIXELSX:
    case LOGPIXELSY: return dc->logPixelsY;
    case HORZRES: return 1024;
    case VERTRES: return 768;
    case NUMCOLORS: return -1;
    case RASTERCAPS: return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    }
    return 0;
}
