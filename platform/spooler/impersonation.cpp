// spoolss.dll's RevertToPrinterSelf and ImpersonatePrinterClient, which a
// printer driver looks up by name. The platform runs everything as the one
// current user, so there is no identity to change: the token is a marker
// handed back to ImpersonatePrinterClient.
#include <windows.h>

#include <quillctl/module.h>

namespace {

char g_token;

HANDLE WINAPI RevertToPrinterSelfImpl() { return &g_token; }

BOOL WINAPI ImpersonatePrinterClientImpl(HANDLE hToken) {
    if (hToken != &g_token) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

const BOOL g_registered = QuillRegisterSystemModule(
    u"spoolss.dll",
    {{"RevertToPrinterSelf", reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&RevertToPrinterSelfImpl))},
     {"ImpersonatePrinterClient", reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&ImpersonatePrinterClientImpl))}});

}  // namespace
