// The printer side of a device context: the driver module and its PDEV, the
// device capabilities the driver reported, the document and page state, and
// the target through which drawing reaches the driver.
#pragma once

#include <memory>

#include "gdi/app/draw_ops.h"
#include "windef.h"
#include "wingdi.h"

namespace gdi {

struct DcObject;
class PrinterDriverDevice;

struct PrinterDevice {
    virtual ~PrinterDevice() = default;
    virtual LONG LogPixelsX() const = 0;
    virtual LONG LogPixelsY() const = 0;
    virtual SIZE SurfaceSize() const = 0;
    virtual int Bpp() const = 0;
    virtual Target* DrawTarget() = 0;  // null for an information context
    virtual int DeviceCaps(int index) const = 0;
    // Whether the DC's font is one of the driver's device fonts.
    virtual bool DeviceFontSelected(DcObject& dc) = 0;
};

// Ends what the DC still holds of the driver (document, surface, PDEV).
void ClosePrinterDevice(DcObject& dc);
// Before a printer DC goes: an open document is aborted and the document
// events are told (called without the DC's lock).
void PrinterDcDeleting(HDC hdc);

// Text in the driver's device fonts (printer_text.cpp). The metric functions
// answer false when the DC's font is not a device font.
bool PrinterTextMetrics(DcObject& dc, TEXTMETRICW* tm);
bool PrinterTextExtent(DcObject& dc, const char16_t* s, UINT n, int maxExtent, INT* fit, INT* dx, SIZE* size);
BOOL PrinterDeviceText(DcObject& dc, int x, int y, UINT options, const RECT* rect, const char16_t* s, UINT n,
                       const INT* dx);
// Adds the device fonts of a printer DC to an enumeration; false when hdc is
// not a printer DC.
bool PrinterEnumFonts(HDC hdc, const LOGFONTW* lf, FONTENUMPROCW proc, LPARAM lParam, int* result);

}  // namespace gdi
