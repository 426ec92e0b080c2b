// Help topics on a worker thread, help ids of controls and the help menu.
#include "context_help.h"

#include <cstdlib>

namespace {

// Runs an HTML Help call on a worker thread, waiting a limited time for the answer, and turns a
// right click on a dialog into a help id and a popup menu. The topic path shares one heap request
// between caller and worker, counted because either of them may finish last. The menu path goes
// from a screen point to a control, from the control to an id in the page's table, and leaves id
// and control in the page context before the menu opens.
constexpr DWORD kHelpWaitMs = 10000;

typedef HWND(WINAPI* PFN_HTMLHELPW)(HWND hwndCaller, LPCWSTR pszFile, UINT uCommand, DWORD_PTR dwData);

// The request the worker runs; freed by whichever side is done with it last.
struct HELPREQUEST {
    // Starts at 2, one reference for the waiting caller and one for the worker.
    LONG cRefs;
    // A copy, because the worker may still read the name after the caller has given up waiting and
    // returned.
    WCHAR szFile[MAX_PATH];
    UINT uCommand;
    // Passed on as it is: if it holds a pointer, the target must stay valid even after a timeout.
    DWORD_PTR dwData;
    HWND hResult;
};

void ReleaseRequest(HELPREQUEST* pRequest) {
    if (InterlockedDecrement(&pRequest->cRefs) == 0) {
        free(pRequest);
    }
}

// HTML Help lives in its own system module, loaded for the call.
HWND CallHtmlHelp(LPCWSTR pszFile, UINT uCommand, DWORD_PTR dwData) {
    HMODULE hModule = LoadLibraryW(u"hhctrl.ocx");
    if (hModule == nullptr) {
        return nullptr;
    }
    HWND hResult = nullptr;
    auto pfn = reinterpret_cast<PFN_HTMLHELPW>(reinterpret_cast<void*>(GetProcAddress(hModule, "HtmlHelpW")));
    if (pfn != nullptr) {
        hResult = pfn(GetDesktopWindow(), pszFile, uCommand, dwData);
    }
    FreeLibrary(hModule);
    return hResult;
}

DWORD WINAPI HelpThreadProc(LPVOID pv) {
    HELPREQUEST* pRequest = static_cast<HELPREQUEST*>(pv);
    pRequest->hResult = CallHtmlHelp(pRequest->szFile, pRequest->uCommand, pRequest->dwData);
    ReleaseRequest(pRequest);
    return 0;
}

BOOL IsGroupBox(HWND hWnd) {
    WCHAR szClass[16] = {};
    GetClassNameW(hWnd, szClass, 16);
    // The button type is a number in the low style bits, not a flag, so it is compared whole after
    // masking.
    return lstrcmpiW(szClass, u"Button") == 0 &&
           (static_cast<DWORD>(GetWindowLongPtrW(hWnd, GWL_STYLE)) & BS_TYPEMASK) == BS_GROUPBOX;
}

// The visible control of the dialog under the point (client coordinates): a
// control inside a group box wins over the box.
HWND ControlAt(HWND hDlg, POINT ptClient) {
    HWND hGroup = nullptr;
    for (HWND h = GetWindow(hDlg, GW_CHILD); h != nullptr; h = GetWindow(h, GW_HWNDNEXT)) {
        if (!IsWindowVisible(h)) {
            continue;
        }
        RECT rc = {};
        GetWindowRect(h, &rc);
        MapWindowPoints(nullptr, hDlg, reinterpret_cast<POINT*>(&rc), 2);
        // Right and bottom edges are outside, so a point on the border of two adjoining controls
        // matches just one.
        if (ptClient.x < rc.left || ptClient.x >= rc.right || ptClient.y < rc.top || ptClient.y >= rc.bottom) {
            continue;
        }
        if (!IsGroupBox(h)) {
            return h;
        }
        // The topmost box is remembered while the search goes on for a control within it.
        if (hGroup == nullptr) {
            hGroup = h;
        }
    }
    return hGroup;
}

}  // namespace

HWND ShowHelpTopic(HWND hWnd, LPCWSTR pszHelpFile, UINT uCommand, DWORD_PTR dwData) {
    (void)hWnd;
    HELPREQUEST* pRequest = static_cast<HELPREQUEST*>(calloc(1, sizeof(HELPREQUEST)));
    if (pRequest == nullptr) {
        return nullptr;
    }
    pRequest->cRefs = 2;
    lstrcpynW(pRequest->szFile, pszHelpFile != nullptr ? pszHelpFile : u"", MAX_PATH);
    pRequest->uCommand = uCommand;
    pRequest->dwData = dwData;
    HANDLE hThread = CreateThread(nullptr, 0, HelpThreadProc, pRequest, 0, nullptr);
    // The worker never started, so its reference will not be dropped and the request is freed
    // directly.
    if (hThread == nullptr) {
        free(pRequest);
        return nullptr;
    }
    HWND hResult = nullptr;
    // After a timeout the result is not read, since the worker may still be writing it.
    if (WaitForSingleObject(hThread, kHelpWaitMs) == WAIT_OBJECT_0) {
        hResult = pRequest->hResult;
    }
    CloseHandle(hThread);
    ReleaseRequest(pRequest);
    return hResult;
}

BOOL LookupHelpId(PAGECONTEXT* pCtx, INT nControlId, const HELPIDPAIR* pTable) {
    if (pCtx == nullptr) {
        return FALSE;
    }
    // Cleared first so that a failed lookup does not leave the id of an earlier control.
    pCtx->dwHelpId = 0;
    if (nControlId == 0 || pTable == nullptr) {
        return FALSE;
    }
    for (const HELPIDPAIR* p = pTable; p->nControlId != 0; ++p) {
        if (p->nControlId == nControlId) {
            pCtx->dwHelpId = p->dwHelpId;
            // The first matching pair decides, even if its help id is 0.
            break;
        }
    }
    return pCtx->dwHelpId != 0;
}

BOOL ShowWhatsThisMenu(PAGECONTEXT* pCtx, HWND hOwner, HWND hDlg, LPARAM lPos, const HELPIDPAIR* pTable) {
    if (pCtx == nullptr || hDlg == nullptr) {
        return FALSE;
    }
    POINT pt;
    if (lPos == -1) {
        RECT rc = {};
        GetWindowRect(hDlg, &rc);
        pt.x = (rc.left + rc.right) / 2;
        pt.y = (rc.top + rc.bottom) / 2;
    } else {
        // The coordinates are signed: on a monitor left of the primary one, 0xFFF6 means -10, not
        // 65526.
        pt.x = static_cast<SHORT>(LOWORD(static_cast<DWORD>(lPos)));
        pt.y = static_cast<SHORT>(HIWORD(static_cast<DWORD>(lPos)));
    }
    POINT ptClient = pt;
    ScreenToClient(hDlg, &ptClient);
    HWND hControl = ControlAt(hDlg, ptClient);
    if (hControl == nullptr) {
        return FALSE;
    }
    const INT nId = GetDlgCtrlID(hControl);
    if (nId == 0 || !LookupHelpId(pCtx, nId, pTable)) {
        return FALSE;
    }
    HMODULE hLang = pCtx->pSheet != nullptr ? pCtx->pSheet->hLanguage : nullptr;
    HMENU hMenu = LoadMenuW(hLang, MAKEINTRESOURCEW(HELP_MENU_ID));
    if (hMenu == nullptr) {
        return FALSE;
    }
    // Stored before the menu opens, because the command goes to hOwner as a message and carries no
    // control.
    pCtx->hHelpTarget = hControl;
    TrackPopupMenu(GetSubMenu(hMenu, 0), TPM_RIGHTBUTTON, pt.x, pt.y, 0, hOwner, nullptr);
    DestroyMenu(hMenu);
    return TRUE;
}
