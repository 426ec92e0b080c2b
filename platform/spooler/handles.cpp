// Printer handles: OpenPrinterW and ClosePrinter, the rights a handle is
// granted, and the check every other call makes on the handle it is given.
// A handle names its printer by row id, so a printer deleted meanwhile (in any
// process) is noticed at the next call.
#include <quillctl/root.h>
#include <quillctl/spooler.h>

#include <mutex>
#include <unordered_set>

#include "kernel/text.h"
#include "spooler/spool_internal.h"

namespace spool {

namespace {

constexpr uint32_t kMagic = 0x48505351;  // "QSPH"

// Guards the set of live handles, not the handles' contents. OpenPrinterW takes it while holding
// the store lock, so code holding this one must not go on to take the store lock.
std::mutex g_handleLock;
// A local static, so the set exists at its first use even if that comes during another file's
// static initialization.
std::unordered_set<PrinterHandle*>& Live() {
    static std::unordered_set<PrinterHandle*> live;
    return live;
}

// Read when a handle is opened. The rights are then stored in the handle, so a later change does
// not affect handles already open.
bool g_userMayAdminister = true;

// Exists for its initializer, which registers the callback at load time; a change of root puts the
// setting back to true.
const bool g_hooked = [] {
    QuillOnRootChange([] { g_userMayAdminister = true; });
    return true;
}();

// Generic rights mapped as the spooler maps them for printer objects.
DWORD MapPrinterAccess(DWORD desired) {
    // A caller that asks for nothing, as with no defaults at all, gets a handle it can print with.
    if (desired == 0) return PRINTER_ACCESS_USE;
    // Specific rights pass through unchanged; the generic bits are removed here and replaced by
    // their printer meaning below.
    DWORD out = desired & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL | MAXIMUM_ALLOWED);
    if (desired & GENERIC_READ) out |= PRINTER_READ;
    if (desired & GENERIC_WRITE) out |= PRINTER_WRITE;
    if (desired & GENERIC_EXECUTE) out |= PRINTER_EXECUTE;
    if (desired & GENERIC_ALL) out |= PRINTER_ALL_ACCESS;
    // Asking for the maximum adapts to the user instead of failing: without administration it adds
    // only read rights, which pass the check in OpenPrinterW.
    if (desired & MAXIMUM_ALLOWED) out |= g_userMayAdminister ? PRINTER_ALL_ACCESS : PRINTER_READ;
    return out;
}

// Works like MapPrinterAccess with the server's rights. PRINTER_ALL_ACCESS, 0xF000C, contains the
// printer administer bit 4, so it comes out as 0xF000D with the server administer bit 1 added.
DWORD MapServerAccess(DWORD desired) {
    if (desired == 0) return SERVER_ACCESS_ENUMERATE;
    DWORD out = desired & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL | MAXIMUM_ALLOWED);
    if (desired & GENERIC_READ) out |= SERVER_READ;
    if (desired & GENERIC_WRITE) out |= SERVER_WRITE;
    if (desired & GENERIC_EXECUTE) out |= SERVER_EXECUTE;
    if (desired & GENERIC_ALL) out |= SERVER_ALL_ACCESS;
    if (desired & MAXIMUM_ALLOWED) out |= g_userMayAdminister ? SERVER_ALL_ACCESS : SERVER_READ;
    // Printer rights asked of the server (PRINTER_ALL_ACCESS on a NULL name)
    // mean administering it.
    if (out & PRINTER_ACCESS_ADMINISTER) out |= SERVER_ACCESS_ADMINISTER;
    return out;
}

// The length is tested first, so a name shorter than the prefix is never a match.
bool StartsWith(std::u16string_view s, std::u16string_view prefix) {
    return s.size() >= prefix.size() && QuillCompareU16(s.substr(0, prefix.size()), prefix, true) == 0;
}

}  // namespace

// The pointer is looked up in the live set before its magic is read, so a null, closed or made-up
// handle is refused without being dereferenced. The lock ends with the call: the result stays
// valid only until ClosePrinter is called on it.
PrinterHandle* FromHandle(HANDLE h) {
    std::lock_guard<std::mutex> guard(g_handleLock);
    auto* p = static_cast<PrinterHandle*>(h);
    if (!p || !Live().count(p) || p->magic != kMagic) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return p;
}

PrinterHandle* PrinterFromHandle(HANDLE h) {
    PrinterHandle* p = FromHandle(h);
    if (p && p->kind != HandleKind::Printer) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return p;
}

// Takes ownership and passes it to the live set as a raw pointer; ClosePrinter is what deletes it.
// The magic is set before the insert, so no other thread can find the handle without it.
HANDLE NewHandle(std::unique_ptr<PrinterHandle> h) {
    h->magic = kMagic;
    std::lock_guard<std::mutex> guard(g_handleLock);
    PrinterHandle* p = h.release();
    Live().insert(p);
    return p;
}

// The administer right is a different bit for a server than for a printer, so the kind decides
// which one is tested.
bool HasAdminRights(const PrinterHandle* h) {
    if (h->kind == HandleKind::Server) return (h->access & SERVER_ACCESS_ADMINISTER) != 0;
    return (h->access & PRINTER_ACCESS_ADMINISTER) != 0;
}

bool UserMayAdminister() { return g_userMayAdminister; }

}  // namespace spool

using namespace spool;

WINBASEAPI BOOL WINAPI OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault) {
    if (!phPrinter) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *phPrinter = nullptr;
    // Owned here until NewHandle takes it, so every early return frees it and leaves the caller's
    // handle null.
    auto h = std::make_unique<PrinterHandle>();
    DWORD desired = pDefault ? pDefault->DesiredAccess : 0;
    if (pDefault && pDefault->pDatatype) h->datatype = pDefault->pDatatype;
    if (pDefault && !CopyDevmode(pDefault->pDevMode, &h->devmode)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }

    std::optional<std::u16string> local = LocalPrinterName(pPrinterName ? std::u16string_view(pPrinterName) : u"");
    if (!local) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
    }
    std::u16string name = *local;

    // A name that comes down to nothing, such as a null one, means the server itself.
    if (name.empty()) {
        h->kind = HandleKind::Server;
        h->access = MapServerAccess(desired);
        if ((h->access & SERVER_ACCESS_ADMINISTER) && !g_userMayAdminister) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        *phPrinter = NewHandle(std::move(h));
        return TRUE;
    }

    if (name[0] == u',') {
        // ",XcvPort <port>": a handle on the port's monitor for XcvDataW.
        static const std::u16string_view kXcvPort = u",XcvPort ";
        if (!StartsWith(name, kXcvPort)) {
            SetLastError(ERROR_INVALID_PRINTER_NAME);
            return FALSE;
        }
        // For ",XcvPort LPT1:" the prefix is 9 characters long and the port is "LPT1:".
        std::u16string port = name.substr(kXcvPort.size());
        std::lock_guard<std::recursive_mutex> guard(QuillStoreLock());
        std::optional<PortRow> row = LoadPort(port);
        if (!row) {
            SetLastError(ERROR_INVALID_PRINTER_NAME);
            return FALSE;
        }
        h->kind = HandleKind::XcvPort;
        // The stored spelling of the port is kept, not the caller's.
        h->portName = row->name;
        h->access = MapServerAccess(desired);
        if ((h->access & SERVER_ACCESS_ADMINISTER) && !g_userMayAdminister) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        *phPrinter = NewHandle(std::move(h));
        return TRUE;
    }

    std::optional<PrinterRow> row;
    {
        std::lock_guard<std::recursive_mutex> guard(QuillStoreLock());
        if (!Db()) return FALSE;
        row = LoadPrinterByName(name);
    }
    if (!row) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
    }
    h->kind = HandleKind::Printer;
    h->printerId = row->id;
    h->access = MapPrinterAccess(desired);
    // Deleting the printer and changing its permissions count as administration here, so asking
    // for either is refused in the same way.
    if ((h->access & (PRINTER_ACCESS_ADMINISTER | DELETE | WRITE_DAC)) && !g_userMayAdminister) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    *phPrinter = NewHandle(std::move(h));
    return TRUE;
}

WINBASEAPI BOOL WINAPI ClosePrinter(HANDLE hPrinter) {
    PrinterHandle* h = FromHandle(hPrinter);
    if (!h) return FALSE;
    // The job is ended first, while the handle is still valid and before g_handleLock is taken,
    // because ending it takes the store lock. A job that ends badly does not stop the handle from
    // closing.
    if (h->job) EndJobOnClose(h);
    {
        std::lock_guard<std::mutex> guard(g_handleLock);
        Live().erase(h);
    }
    h->magic = 0;
    delete h;
    return TRUE;
}

QUILL_CTL_API void QuillSpoolerSetUserMayAdminister(BOOL may) { g_userMayAdminister = may != FALSE; }
