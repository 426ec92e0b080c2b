// A printer DC's side of the driver, as GDI drives a rendering module: the
// loaded module and its DDI table, the PDEV with what it reported (GDIINFO,
// DEVINFO), the surface and its hooks, the spooler job, the page, and in
// banding mode the page's display list that is played into every band.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gdi/app/ddi_glue.h"
#include "gdi/app/packed_pixels.h"
#include "gdi/app/printer.h"
#include "winddi.h"

namespace gdi {

// A rendering module loaded for one or more DCs; DrvEnableDriver runs on the
// first load and DrvDisableDriver when the last DC lets go.
struct DriverModule {
    HMODULE hmod = nullptr;
    std::u16string path;
    ULONG driverVersion = 0;
    PFN fns[INDEX_LAST + 1] = {};
    int refs = 0;
    bool owned = true;  // the module was loaded here (and is freed here)
    template <class F>
    F Fn(ULONG index) const {
        return index <= INDEX_LAST ? reinterpret_cast<F>(reinterpret_cast<void*>(fns[index])) : nullptr;
    }
};

std::shared_ptr<DriverModule> AcquireDriverModule(const std::u16string& driverPath);
// For tests: a module already loaded by the caller (the handle is not freed).
std::shared_ptr<DriverModule> AcquireLoadedModule(HMODULE hmod);
void ReleaseDriverModule(std::shared_ptr<DriverModule>& mod);

// One recorded drawing operation of a banded page.
struct RecordedOp {
    enum Kind { Stroke, Fill, StrokeFill, Region, Blt, Text } kind;
    DrawState st;
    DevPath path;
    gdi::Region rgn;
    int rop2 = R2_COPYPEN;
    BltOp blt;
    TextRun text;
    // A blit's source while the page is recorded (blt.src is empty then).
    std::shared_ptr<const PackedPixels> packedSrc;
};

// An application's devmode is refused (ERROR_INVALID_PARAMETER) when its
// header is shorter than the fields every devmode has, through dmFields.
bool AppDevmodeUsable(const DEVMODEW* dm);
// The copy of a devmode a driver is given: its own dmSize + dmDriverExtra
// bytes, zero-filled up to a whole DEVMODEW so no field read passes its end.
std::vector<BYTE> CopyDevmodeForDriver(const DEVMODEW* dm);

class PrinterDriverDevice : public PrinterDevice, public Target {
public:
    ~PrinterDriverDevice() override;

    // Opens the PDEV: DrvEnablePDEV, DrvCompletePDEV and, unless info,
    // DrvEnableSurface. hPrinter is kept and closed by the device.
    static std::unique_ptr<PrinterDriverDevice> Open(std::shared_ptr<DriverModule> mod, HANDLE hPrinter,
                                                     const std::u16string& deviceName, const DEVMODEW* dm, bool info,
                                                     const std::u16string& dataFile = u"");

    // PrinterDevice
    LONG LogPixelsX() const override { return (LONG)m_gi.ulLogPixelsX; }
    LONG LogPixelsY() const override { return (LONG)m_gi.ulLogPixelsY; }
    SIZE SurfaceSize() const override { return SIZE{m_size.cx, m_size.cy}; }
    int Bpp() const override { return (int)(m_gi.cBitsPixel * m_gi.cPlanes); }
    Target* DrawTarget() override;
    int DeviceCaps(int index) const override;
    bool DeviceFontSelected(DcObject& dc) override;

    // Target (drawing on a page; recorded in banding mode)
    bool StrokePath(const DrawState& st, const DevPath& path) override;
    bool FillPath(const DrawState& st, const DevPath& path) override;
    bool StrokeAndFillPath(const DrawState& st, const DevPath& path) override;
    bool FillRegion(const DrawState& st, const gdi::Region& rgn, int rop2) override;
    bool Blt(const DrawState& st, const BltOp& op) override;
    bool Text(const DrawState& st, const TextRun& run) override;
    SIZE Size() const override { return SurfaceSize(); }

    // Document and page.
    int StartDoc(const DOCINFOW* di);
    int StartPage();
    int EndPage();
    int EndDoc();
    int AbortDoc();
    bool InDoc() const { return m_inDoc; }
    bool InPage() const { return m_inPage; }
    // ResetDCW: a new PDEV from dm that takes over the running job.
    bool Reset(const DEVMODEW* dm);
    int Escape(int code, int cjIn, const void* in, int cjOut, void* out);
    void Close();

    const GDIINFO& GdiInfo() const { return m_gi; }
    const DEVINFO& DevInfo() const { return m_di; }
    DHPDEV Pdev() const { return m_dhpdev; }
    HDEV Hdev() const { return m_hdev; }
    const DriverModule& Module() const { return *m_mod; }
    bool Banding() const { return m_banding; }
    HANDLE Printer() const { return m_hPrinter; }
    const std::vector<BYTE>& Devmode() const { return m_devmode; }

    // The device fonts the driver reports (DrvQueryFont), loaded on first use.
    struct DeviceFont {
        ULONG iFace;
        std::vector<BYTE> ifi;  // a copy of the IFIMETRICS
        std::u16string family;
    };
    const std::vector<DeviceFont>& DeviceFonts();
    const DeviceFont* FindDeviceFont(const char16_t* face);

private:
    PrinterDriverDevice() = default;
    bool EnablePdev(const DEVMODEW* dm, DHPDEV* dhpdev, GDIINFO* gi, DEVINFO* di);
    bool EnableSurface();
    void DisableSurface();
    void DisablePdev();

    // Carries out one operation on the surface, offset by the band origin.
    bool Execute(const RecordedOp& op);
    bool DoStroke(const DrawState& st, const DevPath& path, bool fill, bool stroke);
    bool DoRegion(const DrawState& st, const gdi::Region& rgn, int rop2);
    bool DoBlt(const DrawState& st, const BltOp& op);
    // A recorded blit whose source is packed.
    bool DoPackedBlt(const RecordedOp& op);
    bool DoText(const DrawState& st, const TextRun& run);
    bool PlayBands();
    bool Hooked(FLONG hook) const { return (m_hooks & hook) != 0; }

    std::shared_ptr<DriverModule> m_mod;
    HANDLE m_hPrinter = nullptr;
    std::u16string m_deviceName;
    std::u16string m_dataFile;
    std::vector<BYTE> m_devmode;
    DHPDEV m_dhpdev = nullptr;
    HDEV m_hdev = nullptr;
    HDEV m_pendingHdev = nullptr;  // the device of a PDEV being made for ResetDCW
    HSURF m_hsurf = nullptr;
    SURFOBJ* m_pso = nullptr;
    GDIINFO m_gi{};
    DEVINFO m_di{};
    FLONG m_hooks = 0;
    bool m_banding = false;
    SIZEL m_size{0, 0};
    bool m_info = false;
    bool m_inDoc = false;
    bool m_inPage = false;
    DWORD m_jobId = 0;
    std::u16string m_docName;
    std::vector<RecordedOp> m_page;
    std::vector<BYTE> m_unpacked;  // a recorded blit's source while it is played, kept for the next
    bool m_playing = false;
    POINTL m_band{0, 0};
    ULONG m_fontUniq = 1;
    bool m_fontsLoaded = false;
    std::vector<DeviceFont> m_fonts;
};

// Opens a printer DC's device from a loaded module directly (for tests that
// drive a module before a printer is installed for it).
HDC CreatePrinterDcForModule(HMODULE hmod, const char16_t* deviceName, const DEVMODEW* dm, bool info);

}  // namespace gdi
