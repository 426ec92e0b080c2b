// The driver side of printer DCs: loading a rendering module and running its
// DDI as GDI does (DrvEnableDriver once per module; DrvEnablePDEV,
// DrvCompletePDEV, DrvEnableSurface per DC; the document and page calls with
// the spooler job; DrvResetPDEV for ResetDCW; DrvEscape), and the display list
// of a banded page, played into every band between DrvStartBanding and
// DrvNextBand.
#include "gdi/app/printer_device.h"

#include <cstring>
#include <map>
#include <mutex>

#include "gdi/app/dc.h"
#include "gdi/app/trace.h"
#include "kernel/text.h"
#include "windows.h"

namespace gdi {

// ---------------------------------------------------------------- modules

namespace {

// Guards the Modules() map and the refs counts in it. It stays held while DrvEnableDriver and
// DrvDisableDriver run, so one thread cannot enable a module that another is just disabling.
std::mutex g_modMutex;
// The map is allocated once and never freed, so a device released during static destruction at
// process exit still finds it.
std::map<HMODULE, std::shared_ptr<DriverModule>>& Modules() {
    static auto* m = new std::map<HMODULE, std::shared_ptr<DriverModule>>();
    return *m;
}

// Called with g_modMutex held. ownsLoad says that the caller brings a load reference on hmod; each
// path settles it, either keeping it in the new entry or giving it back with FreeLibrary.
std::shared_ptr<DriverModule> Enable(HMODULE hmod, bool ownsLoad) {
    auto it = Modules().find(hmod);
    if (it != Modules().end()) {
        // A second DC on the same driver path gets the same HMODULE with its load count raised to
        // 2. The extra load is dropped here and refs goes to 2 instead, so DrvEnableDriver is not
        // run again.
        if (ownsLoad) FreeLibrary(hmod);  // one load reference per module is enough
        it->second->refs++;
        return it->second;
    }
    auto enable =
        reinterpret_cast<PFN_DrvEnableDriver>(reinterpret_cast<void*>(GetProcAddress(hmod, "DrvEnableDriver")));
    if (!enable) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        if (ownsLoad) FreeLibrary(hmod);
        return nullptr;
    }
    // The engine version rendering modules of this kind are written for:
    // 0x20000, the DDI that the NT 5 print path drives.
    const ULONG engineVersion = DDI_DRIVER_VERSION_NT4;
    DRVENABLEDATA ded{};
    Trace("DrvEnableDriver version=0x%x", (unsigned)engineVersion);
    if (!enable(engineVersion, sizeof(DRVENABLEDATA), &ded)) {
        if (ownsLoad) FreeLibrary(hmod);
        return nullptr;
    }
    auto mod = std::make_shared<DriverModule>();
    mod->hmod = hmod;
    mod->owned = ownsLoad;
    mod->driverVersion = ded.iDriverVersion;
    // The driver answers with index and function pairs in its own order; they are spread into a
    // table indexed by DDI number. The bound keeps a number above INDEX_LAST from writing past the
    // table.
    for (ULONG i = 0; i < ded.c && ded.pdrvfn; ++i)
        if (ded.pdrvfn[i].iFunc <= INDEX_LAST) mod->fns[ded.pdrvfn[i].iFunc] = ded.pdrvfn[i].pfn;
    mod->refs = 1;
    Modules()[hmod] = mod;
    return mod;
}

}  // namespace

// The module is loaded before the lock is taken, and the load reference passes to Enable. On
// failure the answer is null and the reference has already been returned.
std::shared_ptr<DriverModule> AcquireDriverModule(const std::u16string& driverPath) {
    HMODULE hmod = LoadLibraryW(driverPath.c_str());
    if (!hmod) return nullptr;
    std::lock_guard<std::mutex> lock(g_modMutex);
    auto mod = Enable(hmod, true);
    // An entry first made by AcquireLoadedModule has no path; the first load by path supplies it.
    // EnablePdev hands this path to the engine device, or null while it is empty.
    if (mod && mod->path.empty()) mod->path = driverPath;
    return mod;
}

// Takes no load reference, so the caller must keep hmod loaded while the module is in use. Uses
// are still counted, and an entry first made here is not unloaded by ReleaseDriverModule.
std::shared_ptr<DriverModule> AcquireLoadedModule(HMODULE hmod) {
    std::lock_guard<std::mutex> lock(g_modMutex);
    return Enable(hmod, false);
}

// Gives back one use and empties the caller's pointer, so a second call with the same variable
// does nothing.
void ReleaseDriverModule(std::shared_ptr<DriverModule>& mod) {
    if (!mod) return;
    std::lock_guard<std::mutex> lock(g_modMutex);
    // refs counts acquisitions, not shared_ptr copies: dropping a copy without this call leaves
    // the driver enabled. At zero the order matters, since DrvDisableDriver must run while the
    // module's code is still mapped, and FreeLibrary therefore comes last.
    if (--mod->refs == 0) {
        auto disable = reinterpret_cast<PFN_DrvDisableDriver>(
            reinterpret_cast<void*>(GetProcAddress(mod->hmod, "DrvDisableDriver")));
        Trace("DrvDisableDriver");
        if (disable) disable();
        Modules().erase(mod->hmod);
        if (mod->owned) FreeLibrary(mod->hmod);
    }
    mod.reset();
}

// ---------------------------------------------------------------- PDEV

bool AppDevmodeUsable(const DEVMODEW* dm) {
    // Null passes and stands for no devmode given. Otherwise the structure must reach through
    // dmFields: 72 bytes precede that field and it takes 4, so a dmSize of 76 is accepted and 75
    // is refused.
    return dm == nullptr || dm->dmSize >= offsetof(DEVMODEW, dmFields) + sizeof(dm->dmFields);
}

// The caller must have checked dm with AppDevmodeUsable, and dmSize + dmDriverExtra bytes must be
// readable, because both counts are taken from the structure itself. Null gives an empty vector.
std::vector<BYTE> CopyDevmodeForDriver(const DEVMODEW* dm) {
    std::vector<BYTE> out;
    if (!dm) return out;
    const size_t size = (size_t)dm->dmSize + dm->dmDriverExtra;
    out.assign((const BYTE*)dm, (const BYTE*)dm + size);
    // A driver may read the whole public structure, so a short one is filled up with zeros. With
    // dmSize 76 and no extra bytes, the 76 bytes grow to sizeof(DEVMODEW), while dmSize in the
    // copy still says 76.
    if (out.size() < sizeof(DEVMODEW)) out.resize(sizeof(DEVMODEW), 0);
    return out;
}

PrinterDriverDevice::~PrinterDriverDevice() { Close(); }

// On success the device owns the module use and the printer handle and gives both back in Close.
// On failure both stay with the caller, who must release them. hPrinter may be null; the document
// calls then run the driver without a spooler job.
std::unique_ptr<PrinterDriverDevice> PrinterDriverDevice::Open(std::shared_ptr<DriverModule> mod, HANDLE hPrinter,
                                                               const std::u16string& deviceName, const DEVMODEW* dm,
                                                               bool info, const std::u16string& dataFile) {
    std::unique_ptr<PrinterDriverDevice> dev(new PrinterDriverDevice());
    dev->m_mod = std::move(mod);
    dev->m_dataFile = dataFile;
    dev->m_hPrinter = hPrinter;
    dev->m_deviceName = deviceName;
    dev->m_info = info;
    if (!AppDevmodeUsable(dm)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Kept for the life of the device, since Reset with a null devmode enables the new PDEV from
    // this copy.
    dev->m_devmode = CopyDevmodeForDriver(dm);
    bool ok = dev->EnablePdev(dev->m_devmode.empty() ? nullptr : (const DEVMODEW*)dev->m_devmode.data(), &dev->m_dhpdev,
                              &dev->m_gi, &dev->m_di);
    // An information context stops at the PDEV and gets no surface. For a printer DC, a failed
    // surface is undone in reverse order while m_mod is still there to supply the driver's
    // functions.
    if (ok && !info && !dev->EnableSurface()) {
        dev->DisableSurface();
        dev->DisablePdev();
        ok = false;
    }
    if (!ok) {
        // The caller keeps the module and the printer handle it gave.
        dev->m_mod.reset();
        // With m_mod empty, the Close in the destructor returns at once, so neither the module use
        // nor the handle is released a second time.
        dev->m_hPrinter = nullptr;
        return nullptr;
    }
    return dev;
}

// Makes a PDEV together with its engine device and leaves the current pair alone when dhpdev is
// not the member. Reset depends on this to build the new PDEV beside the old one. On failure
// nothing is left allocated here.
bool PrinterDriverDevice::EnablePdev(const DEVMODEW* dm, DHPDEV* dhpdev, GDIINFO* gi, DEVINFO* di) {
    auto enable = m_mod->Fn<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV);
    auto complete = m_mod->Fn<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV);
    if (!enable || !complete) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return false;
    }
    *gi = GDIINFO{};
    *di = DEVINFO{};
    HSURF patterns[HS_DDI_MAX] = {};
    // The driver receives writable pointers, so the name and the devmode are copied; what it
    // writes there does not reach m_deviceName or m_devmode.
    std::u16string name = m_deviceName;
    std::vector<BYTE> dmCopy;
    if (dm) dmCopy = CopyDevmodeForDriver(dm);
    eng::DeviceSetup setup;
    setup.fns = m_mod->fns;
    setup.hPrinter = m_hPrinter;
    setup.driverPath = m_mod->path.empty() ? nullptr : m_mod->path.c_str();
    setup.dataFile = m_dataFile.empty() ? nullptr : m_dataFile.c_str();
    // The engine device has to exist first, because DrvEnablePDEV is given its handle.
    HDEV hdev = eng::CreateDevice(setup);
    if (!hdev) return false;
    Trace("DrvEnablePDEV");
    DHPDEV p = enable(dm ? (DEVMODEW*)dmCopy.data() : nullptr, nullptr, HS_DDI_MAX, patterns, sizeof(GDIINFO),
                      (ULONG*)gi, sizeof(DEVINFO), di, hdev, name.data(), m_hPrinter);
    if (!p) {
        eng::DeleteDevice(hdev);
        return false;
    }
    // The engine device learns the PDEV and its GDIINFO and DEVINFO before DrvCompletePDEV, from
    // which point the driver may use the handle.
    eng::SetDevicePdev(hdev, p);
    eng::SetDeviceInfo(hdev, gi, di);
    Trace("DrvCompletePDEV");
    complete(p, hdev);
    *dhpdev = p;
    // The address tells the two callers apart: Open passes the member, so the handle becomes
    // current. For Reset it is parked in m_pendingHdev, because m_hdev must still name the old
    // device when DisablePdev deletes it.
    if (dhpdev == &m_dhpdev)
        m_hdev = hdev;
    else
        m_pendingHdev = hdev;
    return true;
}

bool PrinterDriverDevice::EnableSurface() {
    auto enable = m_mod->Fn<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface);
    if (!enable) return false;
    Trace("DrvEnableSurface");
    m_hsurf = enable(m_dhpdev);
    if (!m_hsurf) return false;
    m_hooks = eng::SurfaceHooks(m_hsurf);
    // Chooses how a page gets drawn: on a banding surface EndPage plays the recorded page into the
    // bands. DeviceCaps reports it as RC_BANDING.
    m_banding = eng::SurfaceIsBanding(m_hsurf);
    m_pso = EngLockSurface(m_hsurf);
    if (!m_pso) return false;
    // The page is GDIINFO's size; a banding surface holds one band of it.
    m_size = SIZEL{(LONG)m_gi.ulHorzRes, (LONG)m_gi.ulVertRes};
    // A page of 4800 x 6400 in GDIINFO with a surface of 4800 x 256 gives 4800 x 6400. If either
    // GDIINFO value is zero or negative, both sides are taken from the surface.
    if (m_size.cx <= 0 || m_size.cy <= 0) m_size = m_pso->sizlBitmap;
    return true;
}

// The lock is dropped before the driver is asked to delete its surface. Must run before
// DisablePdev, which clears the m_dhpdev that DrvDisableSurface needs.
void PrinterDriverDevice::DisableSurface() {
    if (m_pso) {
        EngUnlockSurface(m_pso);
        m_pso = nullptr;
    }
    if (m_hsurf || !m_info) {
        auto disable = m_mod->Fn<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface);
        if (disable && m_dhpdev && !m_info) {
            Trace("DrvDisableSurface");
            disable(m_dhpdev);
        }
    }
    m_hsurf = nullptr;
}

// The driver's PDEV goes before the engine device whose handle it was given. Both fields are
// cleared, so a repeated call does nothing.
void PrinterDriverDevice::DisablePdev() {
    if (m_dhpdev) {
        auto disable = m_mod->Fn<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV);
        Trace("DrvDisablePDEV");
        if (disable) disable(m_dhpdev);
        m_dhpdev = nullptr;
    }
    if (m_hdev) {
        eng::DeleteDevice(m_hdev);
        m_hdev = nullptr;
    }
}

// Undoes Open from the last step back. An open document is aborted first, while the surface and
// the driver's functions are still there. ReleaseDriverModule empties m_mod, which then marks the
// device as closed, so the destructor may follow an explicit Close.
void PrinterDriverDevice::Close() {
    if (!m_mod) return;
    if (m_inDoc) AbortDoc();
    DisableSurface();
    DisablePdev();
    ReleaseDriverModule(m_mod);
    if (m_hPrinter) {
        ClosePrinter(m_hPrinter);
        m_hPrinter = nullptr;
    }
}

// Refused inside a page, but allowed between the pages of a running document. The new PDEV is
// complete before the old one is touched, so a failure up to and including a refused DrvResetPDEV
// leaves the DC as it was.
bool PrinterDriverDevice::Reset(const DEVMODEW* dm) {
    if (m_inPage) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return false;
    }
    if (!AppDevmodeUsable(dm)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::vector<BYTE> newDm = dm ? CopyDevmodeForDriver(dm) : m_devmode;
    DHPDEV newPdev = nullptr;
    GDIINFO gi;
    DEVINFO di;
    if (!EnablePdev(newDm.empty() ? nullptr : (const DEVMODEW*)newDm.data(), &newPdev, &gi, &di)) return false;
    HDEV newHdev = m_pendingHdev;
    m_pendingHdev = nullptr;
    auto reset = m_mod->Fn<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV);
    // The one moment when both PDEVs exist, so the driver can carry the state of the job from the
    // old to the new. A driver without this function simply gets the switch; one that refuses has
    // the new PDEV discarded.
    if (reset) {
        Trace("DrvResetPDEV");
        if (!reset(m_dhpdev, newPdev)) {
            auto disable = m_mod->Fn<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV);
            Trace("DrvDisablePDEV");
            if (disable) disable(newPdev);
            eng::DeleteDevice(newHdev);
            return false;
        }
    }
    // The old PDEV goes; the new one takes over the DC and its running job.
    DisableSurface();
    // Works on m_dhpdev and m_hdev, so the new handles may be stored only after it.
    DisablePdev();
    m_dhpdev = newPdev;
    m_hdev = newHdev;
    m_gi = gi;
    m_di = di;
    m_devmode = newDm;
    // The device fonts were loaded for the old PDEV; clearing the flag and the list makes them
    // load again from the new one.
    m_fontsLoaded = false;
    m_fonts.clear();
    if (!m_info && !EnableSurface()) return false;
    return true;
}

// Most answers come from the GDIINFO that the driver filled in DrvEnablePDEV. The curve, line,
// polygon and clip capabilities are fixed whatever the driver reports, and an unknown index gives
// 0.
int PrinterDriverDevice::DeviceCaps(int index) const {
    const GDIINFO& g = m_gi;
    switch (index) {
    case DRIVERVERSION: return (int)g.ulVersion;
    case TECHNOLOGY: return (int)g.ulTechnology;
    case HORZSIZE: return (int)g.ulHorzSize;
    case VERTSIZE: return (int)g.ulVertSize;
    case HORZRES: return (int)g.ulHorzRes;
    case VERTRES: return (int)g.ulVertRes;
    case BITSPIXEL: return (int)g.cBitsPixel;
    case PLANES: return (int)g.cPlanes;
    case NUMBRUSHES:
    case NUMPENS: return -1;
    case NUMMARKERS: return 0;
    case NUMFONTS: return (int)m_di.cFonts;
    case NUMCOLORS: return (int)g.ulNumColors;
    case PDEVICESIZE: return 0;
    case CURVECAPS:
        return CC_CIRCLES | CC_PIE | CC_CHORD | CC_ELLIPSES | CC_WIDE | CC_STYLED | CC_WIDESTYLED | CC_INTERIORS |
               CC_ROUNDRECT;
    case LINECAPS: return LC_POLYLINE | LC_MARKER | LC_POLYMARKER | LC_WIDE | LC_STYLED | LC_WIDESTYLED | LC_INTERIORS;
    case POLYGONALCAPS:
        return PC_POLYGON | PC_RECTANGLE | PC_WINDPOLYGON | PC_SCANLINE | PC_WIDE | PC_STYLED | PC_WIDESTYLED |
               PC_INTERIORS;
    case TEXTCAPS: return (int)g.flTextCaps;
    case CLIPCAPS: return CP_RECTANGLE;
    case RASTERCAPS:
        return RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_BIGFONT | RC_STRETCHBLT |
               RC_STRETCHDIB | (m_banding ? RC_BANDING : 0);
    case ASPECTX: return (int)g.ulAspectX;
    case ASPECTY: return (int)g.ulAspectY;
    case ASPECTXY: return (int)g.ulAspectXY;
    case LOGPIXELSX: return (int)g.ulLogPixelsX;
    case LOGPIXELSY: return (int)g.ulLogPixelsY;
    case SIZEPALETTE:
    case NUMRESERVED: return 0;
    // Capped at 24: a 32-bit surface answers 24, a 1-bit surface answers 1.
    case COLORRES: return g.cBitsPixel >= 24 ? 24 : (int)g.cBitsPixel;
    case PHYSICALWIDTH: return g.szlPhysSize.cx;
    case PHYSICALHEIGHT: return g.szlPhysSize.cy;
    case PHYSICALOFFSETX: return g.ptlPhysOffset.x;
    case PHYSICALOFFSETY: return g.ptlPhysOffset.y;
    case SCALINGFACTORX:
    case SCALINGFACTORY: return 0;
    case SHADEBLENDCAPS:
    case COLORMGMTCAPS: return 0;
    }
    return 0;
}

// ---------------------------------------------------------------- document

int PrinterDriverDevice::StartDoc(const DOCINFOW* di) {
    if (m_info || m_inDoc || !m_pso) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    m_docName = di && di->lpszDocName ? std::u16string(di->lpszDocName) : std::u16string();
    // Without a spooler handle the job number stays 1, because callers take a result of zero or
    // less as failure.
    DWORD job = 1;
    if (m_hPrinter) {
        DOC_INFO_1W doc{};
        doc.pDocName = m_docName.data();
        std::u16string output = di && di->lpszOutput ? std::u16string(di->lpszOutput) : std::u16string();
        doc.pOutputFile = output.empty() ? nullptr : output.data();
        std::u16string datatype = di && di->lpszDatatype ? std::u16string(di->lpszDatatype) : std::u16string(u"RAW");
        doc.pDatatype = datatype.data();
        job = StartDocPrinterW(m_hPrinter, 1, (LPBYTE)&doc);
        if (job == 0) return SP_ERROR;
    }
    auto start = m_mod->Fn<PFN_DrvStartDoc>(INDEX_DrvStartDoc);
    Trace("DrvStartDoc job=%lu", (unsigned long)job);
    // The spooler job already exists here, so a refusal by the driver must abort it. m_inDoc is
    // not yet set, and Close will therefore not abort it again.
    if (start && !start(m_pso, m_docName.empty() ? nullptr : m_docName.data(), job)) {
        if (m_hPrinter) AbortPrinter(m_hPrinter);
        return SP_ERROR;
    }
    m_jobId = job;
    m_inDoc = true;
    return (int)job;
}

int PrinterDriverDevice::StartPage() {
    if (!m_inDoc || m_inPage || !m_pso) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return SP_ERROR;
    }
    // The spooler's page opens before the driver's and closes after DrvSendPage in EndPage, so it
    // encloses the driver's work on the page.
    if (m_hPrinter && !StartPagePrinter(m_hPrinter)) return SP_ERROR;
    auto start = m_mod->Fn<PFN_DrvStartPage>(INDEX_DrvStartPage);
    Trace("DrvStartPage");
    if (start && !start(m_pso)) return SP_ERROR;
    m_page.clear();
    m_inPage = true;
    return 1;
}

// Plays the whole recorded page once per band, with m_band holding the band's origin on the page.
// If a driver steps 256 rows down a page of 1024, m_band takes y 0, 256, 512 and 768, the list is
// played four times, and the answer (-1, -1) ends the loop.
bool PrinterDriverDevice::PlayBands() {
    auto startBanding = m_mod->Fn<PFN_DrvStartBanding>(INDEX_DrvStartBanding);
    auto nextBand = m_mod->Fn<PFN_DrvNextBand>(INDEX_DrvNextBand);
    if (!startBanding || !nextBand) return false;
    POINTL org{0, 0};
    Trace("DrvStartBanding");
    if (!startBanding(m_pso, &org)) return false;
    bool ok = true;
    // A driver answers (-1, -1) after the last band; the guard stops one that never does.
    for (int guard = 0; guard < 100000; ++guard) {
        m_band = org;
        m_playing = true;
        // Execute stands to the left of && so that the remaining operations are still drawn after
        // one has failed.
        for (const RecordedOp& op : m_page) ok = Execute(op) && ok;
        Trace("DrvNextBand band=%ld,%ld", (long)org.x, (long)org.y);
        // DrvNextBand takes the finished band and overwrites org with the origin of the next.
        // FALSE means failure, not the last band.
        bool more = nextBand(m_pso, &org) != FALSE;
        m_playing = false;
        if (!more) return false;
        if (org.x == -1 && org.y == -1) break;
    }
    m_band = POINTL{0, 0};
    return ok;
}

int PrinterDriverDevice::EndPage() {
    if (!m_inPage) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return SP_ERROR;
    }
    bool ok = true;
    // The recorded operations reach the driver's surface here, so m_page must not be cleared
    // earlier.
    if (m_banding) ok = PlayBands();
    m_page.clear();
    auto send = m_mod->Fn<PFN_DrvSendPage>(INDEX_DrvSendPage);
    Trace("DrvSendPage");
    // A failure is noted but does not stop the sequence: the page must still be closed at the
    // spooler and in m_inPage, or the next StartPage would be refused.
    if (send && !send(m_pso)) ok = false;
    m_inPage = false;
    if (m_hPrinter && !EndPagePrinter(m_hPrinter)) ok = false;
    return ok ? 1 : SP_ERROR;
}

int PrinterDriverDevice::EndDoc() {
    if (!m_inDoc) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return SP_ERROR;
    }
    bool ok = true;
    // The EndDoc call closes an open page itself, but Escape with ENDDOC comes straight here with
    // the page that its STARTDOC opened.
    if (m_inPage) ok = EndPage() > 0;
    // Assigning a fresh vector gives the memory back, where clear() would keep the capacity.
    m_unpacked = std::vector<BYTE>();
    auto end = m_mod->Fn<PFN_DrvEndDoc>(INDEX_DrvEndDoc);
    Trace("DrvEndDoc");
    if (end && !end(m_pso, 0)) ok = false;
    m_inDoc = false;
    // A document whose end failed lacks its last bytes: the job is aborted,
    // not handed to the printer as it is.
    if (m_hPrinter) {
        if (ok)
            ok = EndDocPrinter(m_hPrinter) != FALSE;
        else
            AbortPrinter(m_hPrinter);
    }
    return ok ? 1 : SP_ERROR;
}

// Drops the recorded page without playing it and without DrvSendPage. The driver hears of the end
// through DrvEndDoc with ED_ABORTDOC; its result is ignored, since the job is thrown away in
// either case.
int PrinterDriverDevice::AbortDoc() {
    if (!m_inDoc) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return SP_ERROR;
    }
    m_page.clear();
    m_unpacked = std::vector<BYTE>();
    m_inPage = false;
    auto end = m_mod->Fn<PFN_DrvEndDoc>(INDEX_DrvEndDoc);
    Trace("DrvEndDoc abort");
    if (end) end(m_pso, ED_ABORTDOC);
    m_inDoc = false;
    if (m_hPrinter) AbortPrinter(m_hPrinter);
    return 1;
}

// A driver without DrvEscape answers 0, the usual reply for an escape that is not supported.
int PrinterDriverDevice::Escape(int code, int cjIn, const void* in, int cjOut, void* out) {
    auto esc = m_mod->Fn<PFN_DrvEscape>(INDEX_DrvEscape);
    if (!esc) return 0;
    // An information context has no surface: the driver gets one that names its PDEV.
    SURFOBJ local{};
    SURFOBJ* pso = m_pso;
    if (!pso) {
        local.dhpdev = m_dhpdev;
        local.hdev = m_hdev;
        local.iType = STYPE_DEVICE;
        pso = &local;
    }
    Trace("DrvEscape code=%d in=%d out=%d", code, cjIn, cjOut);
    // Escape passes its input count on unchecked. A negative count becomes 0, because -1 cast to
    // ULONG would tell the driver of 4294967295 bytes.
    ULONG r = esc(pso, (ULONG)code, (ULONG)(cjIn < 0 ? 0 : cjIn), (PVOID)in, (ULONG)(cjOut < 0 ? 0 : cjOut), out);
    return (int)r;
}

// The device is itself the drawing target. An information context has no surface to draw on and
// answers null.
Target* PrinterDriverDevice::DrawTarget() { return m_info ? nullptr : this; }

}  // namespace gdi
