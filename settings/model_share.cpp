// The module's shared model block: one cached MODELDATA, the data-file path it
// came from and its use count, all guarded by the model-data lock. This file's
// statics are per module: the library is linked statically into each module
// with hidden visibility, so the two modules never share a block.
#include "model_data.h"
#include "system_helpers.h"

namespace {

CRITICAL_SECTION g_lock;
bool g_fLockReady = false;
MODELDATA* g_pCached = nullptr;
LPWSTR g_pszCachedPath = nullptr;  // global heap
DWORD g_cUsers = 0;

LPWSTR CopyPath(LPCWSTR psz) {
    int n = lstrlenW(psz);
    LPWSTR p = static_cast<LPWSTR>(GlobalAlloc(GPTR, (static_cast<SIZE_T>(n) + 1) * sizeof(WCHAR)));
    if (p) lstrcpynW(p, psz, n + 1);
    return p;
}

void ForgetCached() {
    if (g_pCached) GlobalFree(g_pCached);
    if (g_pszCachedPath) GlobalFree(g_pszCachedPath);
    g_pCached = nullptr;
    g_pszCachedPath = nullptr;
    g_cUsers = 0;
}

// The two-call load into a zeroed buffer of the block's size; none on failure.
MODELDATA* LoadBlock(LPCWSTR pszDataFile) {
    DWORD cb = 0;
    GetModelData(pszDataFile, nullptr, 0, &cb);
    if (cb == 0) return nullptr;
    LPBYTE p = static_cast<LPBYTE>(GlobalAlloc(GPTR, cb));
    if (!p) return nullptr;
    DWORD cbNeeded = 0;
    if (!GetModelData(pszDataFile, p, cb, &cbNeeded)) {
        GlobalFree(p);
        return nullptr;
    }
    return reinterpret_cast<MODELDATA*>(p);
}

}  // namespace

// A second call while the cache is set up changes nothing: clearing the
// pointer then would lose a cached block (a leak) or one still in use. A
// block still held from before the last FreeModelDataCache stays cached.
void InitModelDataCache() {
    if (g_fLockReady) return;
    InitializeCriticalSection(&g_lock);
    g_fLockReady = true;
    if (g_cUsers == 0) ForgetCached();
}

// The cached block goes when no holder is left; a block still held stays
// until its last holder releases it (freeing it now would free it twice).
void FreeModelDataCache() {
    if (!g_fLockReady) {
        if (g_cUsers == 0) ForgetCached();
        return;
    }
    EnterCriticalSection(&g_lock);
    if (g_cUsers == 0) ForgetCached();
    LeaveCriticalSection(&g_lock);
    DeleteCriticalSection(&g_lock);
    g_fLockReady = false;
}

MODELDATA* AcquireModelData(HANDLE hPrinter) {
    if (!g_fLockReady) return nullptr;  // the module was not set up; nothing to lock with
    PDRIVER_INFO_2W pdi = reinterpret_cast<PDRIVER_INFO_2W>(GetPrinterDriverInfo(hPrinter, 2));
    if (!pdi) return nullptr;
    LPCWSTR pszDataFile = pdi->pDataFile;
    MODELDATA* pResult = nullptr;
    if (pszDataFile && *pszDataFile) {
        EnterCriticalSection(&g_lock);
        if (g_pCached && g_pszCachedPath && lstrcmpiW(g_pszCachedPath, pszDataFile) == 0) {
            g_cUsers++;
            pResult = g_pCached;
        } else {
            if (g_cUsers == 0) {
                MODELDATA* pNew = LoadBlock(pszDataFile);
                LPWSTR pszPath = pNew ? CopyPath(pszDataFile) : nullptr;
                if (pNew && pszPath) {
                    ForgetCached();
                    g_pCached = pNew;
                    g_pszCachedPath = pszPath;
                    g_cUsers = 1;
                    pResult = pNew;
                } else if (pNew) {
                    GlobalFree(pNew);
                }
            }
            if (!pResult) pResult = LoadBlock(pszDataFile);  // a private block for this user alone
        }
        LeaveCriticalSection(&g_lock);
    }
    GlobalFree(pdi);
    return pResult;
}

void ReleaseModelData(MODELDATA* pModel) {
    if (!pModel) return;
    if (g_fLockReady) EnterCriticalSection(&g_lock);
    if (pModel == g_pCached) {
        if (g_cUsers > 0) g_cUsers--;  // a release too many leaves the count at 0
        // The last holder of a block whose cache was freed meanwhile frees it.
        if (g_cUsers == 0 && !g_fLockReady) ForgetCached();
    } else {
        GlobalFree(pModel);
    }
    if (g_fLockReady) LeaveCriticalSection(&g_lock);
}

const MODELDATA* GetCachedModelData(DWORD* pcUsers) {
    if (g_fLockReady) EnterCriticalSection(&g_lock);
    const MODELDATA* p = g_pCached;
    if (pcUsers) *pcUsers = g_cUsers;
    if (g_fLockReady) LeaveCriticalSection(&g_lock);
    return p;
}
