// Printer device contexts: CreateDCW and CreateICW for an installed printer
// (its rendering module found through the spooler's driver information),
// GetDeviceCaps, the document calls StartDocW/StartPage/EndPage/EndDoc/
// AbortDoc, ResetDCW, and the escapes Escape and ExtEscape. Each step is told
// to the printer's interface module through the spooler's DocumentEvent, at
// the points and with the records the public DDI gives.
#include <cstring>

#include "gdi/app/dc.h"
#include "gdi/app/printer_device.h"
#include "kernel/text.h"
#include "windows.h"
#include "winddiui.h"

namespace gdi {

namespace {

PrinterDriverDevice* DriverOf(DcObject& dc) { return static_cast<PrinterDriverDevice*>(dc.printer.get()); }

HDC NewPrinterDc(std::unique_ptr<PrinterDriverDevice> dev, bool info) {
    auto dc = std::make_shared<DcObject>(info ? DcKind::Info : DcKind::Printer);
    dc->a.pen = StockObject(BLACK_PEN);
    dc->a.brush = StockObject(WHITE_BRUSH);
    dc->a.font = StockObject(DEVICE_DEFAULT_FONT);
    dc->a.palette = StockObject(DEFAULT_PALETTE);
    RefAttrs(dc->a, +1);
    dc->logPixelsY = dev->LogPixelsY();
    dc->printer = std::shared_ptr<PrinterDevice>(std::move(dev));
    return (HDC)InsertObject(dc);
}

// The printer's default devmode (PRINTER_INFO_2), when it has one.
std::vector<BYTE> DefaultDevmode(HANDLE hPrinter) {
    DWORD need = 0;
    GetPrinterW(hPrinter, 2, nullptr, 0, &need);
    std::vector<BYTE> buf(need);
    std::vector<BYTE> out;
    if (need == 0 || !GetPrinterW(hPrinter, 2, buf.data(), need, &need)) return out;
    const PRINTER_INFO_2W* pi = (const PRINTER_INFO_2W*)buf.data();
    if (!pi->pDevMode) return out;
    // Taken only when its header and the bytes it claims lie within the answer.
    const BYTE* p = (const BYTE*)pi->pDevMode;
    const BYTE* end = buf.data() + buf.size();
    if (p < buf.data() || p > end || (size_t)(end - p) < offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) return out;
    const size_t size = (size_t)pi->pDevMode->dmSize + pi->pDevMode->dmDriverExtra;
    if (!AppDevmodeUsable(pi->pDevMode) || size > (size_t)(end - p)) return out;
    out.assign(p, p + size);
    return out;
}

HDC CreatePrinterDc(LPCWSTR device, const DEVMODEW* pdm, bool info) {
    if (!device || !*device || !AppDevmodeUsable(pdm)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HANDLE hPrinter = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(device), &hPrinter, nullptr)) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return nullptr;
    }
    DWORD need = 0;
    GetPrinterDriverW(hPrinter, nullptr, 2, nullptr, 0, &need);
    std::vector<BYTE> buf(need);
    if (need == 0 || !GetPrinterDriverW(hPrinter, nullptr, 2, buf.data(), need, &need)) {
        ClosePrinter(hPrinter);
        return nullptr;
    }
    const DRIVER_INFO_2W* drv = (const DRIVER_INFO_2W*)buf.data();
    if (!drv->pDriverPath) {
        ClosePrinter(hPrinter);
        SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
        return nullptr;
    }
    auto mod = AcquireDriverModule(drv->pDriverPath);
    if (!mod) {
        DWORD err = GetLastError();
        ClosePrinter(hPrinter);
        SetLastError(err ? err : ERROR_UNKNOWN_PRINTER_DRIVER);
        return nullptr;
    }
    // The interface module hears of the DC first and may give the devmode to use.
    DOCEVENT_CREATEDCPRE pre = {nullptr, const_cast<PWSTR>(device), const_cast<PDEVMODEW>(pdm), info ? TRUE : FALSE};
    PDEVMODEW given = nullptr;
    bool told = DocumentEvent(hPrinter, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof(pre), &pre, sizeof(given), &given) !=
                DOCUMENTEVENT_UNSUPPORTED;
    if (given && AppDevmodeUsable(given)) pdm = given;
    auto failed = [&] {
        if (told) DocumentEvent(hPrinter, nullptr, DOCUMENTEVENT_CREATEDCPOST, sizeof(given), &given, 0, nullptr);
    };
    std::vector<BYTE> def;
    if (!pdm) {
        def = DefaultDevmode(hPrinter);
        if (!def.empty()) pdm = (const DEVMODEW*)def.data();
    }
    std::u16string dataFile = drv->pDataFile ? std::u16string(drv->pDataFile) : std::u16string();
    auto dev = PrinterDriverDevice::Open(mod, hPrinter, device, pdm, info, dataFile);
    if (!dev) {
        DWORD err = GetLastError();
        failed();
        ReleaseDriverModule(mod);
        ClosePrinter(hPrinter);
        SetLastError(err ? err : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HDC hdc = NewPrinterDc(std::move(dev), info);
    if (told) DocumentEvent(hPrinter, hdc, DOCUMENTEVENT_CREATEDCPOST, sizeof(given), &given, 0, nullptr);
    return hdc;
}

// Sends a document event for a printer DC. It is called without the DC's
// lock: the printer-interface module answers with escapes and drawing on the
// same DC, and may run dialogs on other threads meanwhile.
// The thread's depth of document events: escapes the module sends while it
// handles an event are its own, not the application's, and raise no event.
thread_local int t_inEvent = 0;

int SendDocumentEvent(HDC hdc, int event, ULONG cbIn, PVOID pvIn) {
    HANDLE hPrinter = nullptr;
    {
        auto dc = LookupDc(hdc);
        if (!dc) return DOCUMENTEVENT_UNSUPPORTED;
        std::lock_guard<std::recursive_mutex> lock(dc->mu);
        if (!dc->printer) return DOCUMENTEVENT_UNSUPPORTED;
        // An information context hears only of its creation and deletion.
        if (dc->kind != DcKind::Printer && event != DOCUMENTEVENT_DELETEDC) return DOCUMENTEVENT_UNSUPPORTED;
        hPrinter = DriverOf(*dc)->Printer();
    }
    if (!hPrinter) return DOCUMENTEVENT_UNSUPPORTED;
    ++t_inEvent;
    int r = DocumentEvent(hPrinter, hdc, event, cbIn, pvIn, 0, nullptr);
    --t_inEvent;
    return r;
}

}  // namespace

HDC CreatePrinterDcForModule(HMODULE hmod, const char16_t* deviceName, const DEVMODEW* dm, bool info) {
    auto mod = AcquireLoadedModule(hmod);
    if (!mod) return nullptr;
    auto dev = PrinterDriverDevice::Open(mod, nullptr, deviceName ? deviceName : u"", dm, info);
    if (!dev) {
        ReleaseDriverModule(mod);
        return nullptr;
    }
    return NewPrinterDc(std::move(dev), info);
}

void PrinterDcDeleting(HDC hdc) {
    bool inDoc = false;
    {
        auto dc = LookupDc(hdc);
        if (!dc) return;
        std::lock_guard<std::recursive_mutex> lock(dc->mu);
        inDoc = dc->printer && DriverOf(*dc)->InDoc();
    }
    if (inDoc) AbortDoc(hdc);
    SendDocumentEvent(hdc, DOCUMENTEVENT_DELETEDC, 0, nullptr);
}

void ClosePrinterDevice(DcObject& dc) {
    if (dc.printer) DriverOf(dc)->Close();
    dc.printer.reset();
}

}  // namespace gdi

using namespace gdi;

#define PRINTER_DC_OR(ret) \
    DC_OR(ret);            \
    PrinterDriverDevice* dev = dc.printer ? DriverOf(dc) : nullptr

WINBASEAPI HDC WINAPI CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pszPort, const DEVMODEW* pdm) {
    return CreatePrinterDc(pwszDevice, pdm, false);
}

WINBASEAPI HDC WINAPI CreateICW(LPCWSTR pszDriver, LPCWSTR pszDevice, LPCWSTR pszPort, const DEVMODEW* pdm) {
    return CreatePrinterDc(pszDevice, pdm, true);
}

WINBASEAPI int WINAPI GetDeviceCaps(HDC hdc, int index) {
    auto dc = LookupDc(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    std::lock_guard<std::recursive_mutex> lock(dc->mu);
    if (dc->printer) return dc->printer->DeviceCaps(index);
    // A memory DC answers for the display it stands in for.
    switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZSIZE: return 271;
    case VERTSIZE: return 203;
    case HORZRES: return 1024;
    case VERTRES: return 768;
    case BITSPIXEL: return dc->surface ? dc->surface->px.Bpp() : 32;
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS: return -1;
    case LOGPIXELSX:
    case LOGPIXELSY: return dc->logPixelsY;
    case ASPECTX:
    case ASPECTY: return 36;
    case ASPECTXY: return 51;
    case COLORRES: return 24;
    case CLIPCAPS: return CP_RECTANGLE;
    case RASTERCAPS:
        return RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_BIGFONT | RC_STRETCHBLT |
               RC_STRETCHDIB;
    case CURVECAPS: return CC_CIRCLES | CC_ELLIPSES | CC_WIDE | CC_STYLED | CC_INTERIORS | CC_ROUNDRECT;
    case LINECAPS: return LC_POLYLINE | LC_WIDE | LC_STYLED | LC_INTERIORS;
    case POLYGONALCAPS: return PC_POLYGON | PC_RECTANGLE | PC_WINDPOLYGON | PC_WIDE | PC_STYLED | PC_INTERIORS;
    case TEXTCAPS: return TC_CR_ANY | TC_SA_DOUBLE | TC_SA_INTEGER | TC_UA_ABLE | TC_SO_ABLE | TC_RA_ABLE;
    }
    return 0;
}

WINBASEAPI int WINAPI StartDocW(HDC hdc, const DOCINFOW* lpdi) {
    {
        PRINTER_DC_OR(SP_ERROR);
        if (!dev || dc.kind != DcKind::Printer || dev->InDoc()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return SP_ERROR;
        }
    }
    const DOCINFOW* di = lpdi;
    if (SendDocumentEvent(hdc, DOCUMENTEVENT_STARTDOCPRE, sizeof(di), (PVOID)&di) == DOCUMENTEVENT_FAILURE) {
        SetLastError(ERROR_PRINT_CANCELLED);
        return SP_ERROR;
    }
    int job;
    {
        PRINTER_DC_OR(SP_ERROR);
        if (!dev) return SP_ERROR;
        job = dev->StartDoc(lpdi);
    }
    if (job <= 0) return job;
    DWORD jobId = (DWORD)job;
    // The interface module may cancel the job here (a refused job-accounting prompt).
    if (SendDocumentEvent(hdc, DOCUMENTEVENT_STARTDOCPOST, sizeof(jobId), &jobId) == DOCUMENTEVENT_FAILURE) {
        AbortDoc(hdc);
        SetLastError(ERROR_PRINT_CANCELLED);
        return SP_ERROR;
    }
    return job;
}

WINBASEAPI int WINAPI StartPage(HDC hdc) {
    {
        PRINTER_DC_OR(SP_ERROR);
        if (!dev || !dev->InDoc() || dev->InPage()) {
            SetLastError(ERROR_CAN_NOT_COMPLETE);
            return SP_ERROR;
        }
    }
    SendDocumentEvent(hdc, DOCUMENTEVENT_STARTPAGE, 0, nullptr);
    PRINTER_DC_OR(SP_ERROR);
    if (!dev) return SP_ERROR;
    return dev->StartPage();
}

WINBASEAPI int WINAPI EndPage(HDC hdc) {
    {
        PRINTER_DC_OR(SP_ERROR);
        if (!dev || !dev->InPage()) {
            SetLastError(ERROR_CAN_NOT_COMPLETE);
            return SP_ERROR;
        }
    }
    // What the interface module draws now (the stamp, the page label) lands on this page.
    SendDocumentEvent(hdc, DOCUMENTEVENT_ENDPAGE, 0, nullptr);
    PRINTER_DC_OR(SP_ERROR);
    if (!dev) return SP_ERROR;
    return dev->EndPage();
}

WINBASEAPI int WINAPI EndDoc(HDC hdc) {
    {
        PRINTER_DC_OR(SP_ERROR);
        if (!dev || !dev->InDoc()) {
            SetLastError(ERROR_CAN_NOT_COMPLETE);
            return SP_ERROR;
        }
    }
    bool pageOpen;
    {
        PRINTER_DC_OR(SP_ERROR);
        pageOpen = dev && dev->InPage();
    }
    if (pageOpen) EndPage(hdc);  // the open page ends first, with its own event
    SendDocumentEvent(hdc, DOCUMENTEVENT_ENDDOCPRE, 0, nullptr);
    int r;
    {
        PRINTER_DC_OR(SP_ERROR);
        if (!dev) return SP_ERROR;
        r = dev->EndDoc();
    }
    SendDocumentEvent(hdc, DOCUMENTEVENT_ENDDOCPOST, 0, nullptr);
    return r;
}

WINBASEAPI int WINAPI AbortDoc(HDC hdc) {
    {
        PRINTER_DC_OR(SP_ERROR);
        if (!dev || !dev->InDoc()) {
            SetLastError(ERROR_CAN_NOT_COMPLETE);
            return SP_ERROR;
        }
    }
    SendDocumentEvent(hdc, DOCUMENTEVENT_ABORTDOC, 0, nullptr);
    PRINTER_DC_OR(SP_ERROR);
    if (!dev) return SP_ERROR;
    return dev->AbortDoc();
}

WINBASEAPI int WINAPI SetAbortProc(HDC hdc, ABORTPROC proc) {
    PRINTER_DC_OR(SP_ERROR);
    // Output is written synchronously here, so the procedure is never asked.
    return dev ? 1 : SP_ERROR;
}

WINBASEAPI HDC WINAPI ResetDCW(HDC hdc, const DEVMODEW* lpdm) {
    {
        PRINTER_DC_OR(nullptr);
        if (!dev) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        if (dev->InPage()) {
            SetLastError(ERROR_CAN_NOT_COMPLETE);
            return nullptr;
        }
        if (!AppDevmodeUsable(lpdm)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    }
    const DEVMODEW* dm = lpdm;
    SendDocumentEvent(hdc, DOCUMENTEVENT_RESETDCPRE, sizeof(dm), (PVOID)&dm);
    {
        PRINTER_DC_OR(nullptr);
        if (!dev || !dev->Reset(lpdm)) return nullptr;
        dc.logPixelsY = dev->LogPixelsY();
        dc.realFont.reset();
    }
    SendDocumentEvent(hdc, DOCUMENTEVENT_RESETDCPOST, sizeof(dm), (PVOID)&dm);
    // The selected objects and attributes stay with the DC.
    return hdc;
}

WINBASEAPI int WINAPI ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData) {
    if (t_inEvent == 0 && cjInput >= 0) {
        DOCEVENT_ESCAPE esc = {iEscape, cjInput, const_cast<LPSTR>(lpInData)};
        SendDocumentEvent(hdc, DOCUMENTEVENT_ESCAPE, sizeof(esc), &esc);
    }
    PRINTER_DC_OR(0);
    if (!dev) return 0;
    if (cjInput < 0 || cjOutput < 0 || (cjInput > 0 && !lpInData)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    return dev->Escape(iEscape, cjInput, lpInData, cjOutput, lpOutData);
}

WINBASEAPI int WINAPI Escape(HDC hdc, int iEscape, int cjIn, LPCSTR pvIn, LPVOID pvOut) {
    {
        PRINTER_DC_OR(0);
        if (!dev) return 0;
        switch (iEscape) {
        case QUERYESCSUPPORT: {
            // The escapes GDI itself answers; the rest are the driver's.
            if (!pvIn || cjIn < (int)sizeof(DWORD)) return 0;
            DWORD code;
            std::memcpy(&code, pvIn, sizeof code);
            switch (code) {
            case NEWFRAME:
            case ABORTDOC:
            case SETABORTPROC:
            case STARTDOC:
            case ENDDOC:
            case QUERYESCSUPPORT: return 1;
            }
            return dev->Escape(QUERYESCSUPPORT, cjIn, pvIn, 0, nullptr);
        }
        case NEWFRAME: break;
        case ABORTDOC: return dev->AbortDoc();
        case SETABORTPROC: return 1;
        case STARTDOC: {
            // The input is the ANSI document name.
            std::u16string name = pvIn && cjIn > 0 ? QuillAnsiToU16(std::string_view(pvIn, strnlen(pvIn, (size_t)cjIn)))
                                                   : std::u16string();
            DOCINFOW di{sizeof(DOCINFOW), name.c_str(), nullptr, nullptr, 0};
            int job = dev->StartDoc(&di);
            if (job <= 0) return job;
            return dev->StartPage();
        }
        case ENDDOC: return dev->EndDoc();
        default: return dev->Escape(iEscape, cjIn, pvIn, 0, pvOut);
        }
    }
    // NEWFRAME ends the page and starts the next.
    int r = EndPage(hdc);
    if (r <= 0) return r;
    return StartPage(hdc);
}
