// The page table, the page protocol and the set-up of the pages. Pages still
// to be built are plain pages that say so; each follows the protocol.
#include "property_pages.h"

#include <commctrl.h>
#include <compstui.h>

#include "basic_page.h"
#include "details_page.h"
#include "device_pages.h"
#include "image_adjust_page.h"
#include "interface_module.h"
#include "page_helpers.h"
#include "paper_page.h"
#include "print_time.h"
#include "stamp_page.h"
#include "system_helpers.h"
#include "value_store.h"

namespace {

// Process-wide: the pages' activation context ("none" until one is made) and
// the activation-context functions of Kernel32.
typedef HANDLE(WINAPI* PFN_CREATEACTCTXW)(const void*);
typedef void(WINAPI* PFN_RELEASEACTCTX)(HANDLE);
HANDLE g_hActCtx = INVALID_HANDLE_VALUE;
HMODULE g_hKernel32 = nullptr;
PFN_CREATEACTCTXW g_pfnCreateActCtx = nullptr;
PFN_RELEASEACTCTX g_pfnReleaseActCtx = nullptr;
FARPROC g_pfnActivateActCtx = nullptr;
FARPROC g_pfnDeactivateActCtx = nullptr;

// The activation-context request (ACTCTXW) naming this module's manifest.
struct ACTCTXREQUEST {
    // These fields go to CreateActCtxW through an untyped pointer, so their order and types must
    // stay exactly those of ACTCTXW; no type check would catch a change.
    ULONG cbSize;
    DWORD dwFlags;
    LPCWSTR lpSource;
    USHORT wProcessorArchitecture;
    LANGID wLangId;
    LPCWSTR lpAssemblyDirectory;
    LPCWSTR lpResourceName;
    LPCWSTR lpApplicationName;
    HMODULE hModule;
};
constexpr DWORD kActCtxResourceNameValid = 0x008;

void ClearKernelFunctions() {
    g_pfnCreateActCtx = nullptr;
    g_pfnReleaseActCtx = nullptr;
    g_pfnActivateActCtx = nullptr;
    g_pfnDeactivateActCtx = nullptr;
    if (g_hKernel32 != nullptr) {
        FreeLibrary(g_hKernel32);
        g_hKernel32 = nullptr;
    }
}

// The page images and icons given back, once.
void ReleasePageResources(PAGECONTEXT* pCtx) {
    if (pCtx->hLargeImages != nullptr) {
        ImageList_Destroy(pCtx->hLargeImages);
        pCtx->hLargeImages = nullptr;
    }
    if (pCtx->hSmallImages != nullptr) {
        ImageList_Destroy(pCtx->hSmallImages);
        pCtx->hSmallImages = nullptr;
    }
    if (pCtx->hBoldFont != nullptr) {
        DeleteObject(pCtx->hBoldFont);
        pCtx->hBoldFont = nullptr;
    }
    if (pCtx->hExtraWindow != nullptr) {
        DestroyWindow(pCtx->hExtraWindow);
        pCtx->hExtraWindow = nullptr;
    }
    for (HICON& hIcon : pCtx->ahIcons) {
        if (hIcon != nullptr) {
            DestroyIcon(hIcon);
            hIcon = nullptr;
        }
    }
}

// Each page holds the context; the last one released gives back what the
// pages used. A sheet that was refused while pages were out is freed then;
// otherwise the context stays in the sheet's list until the sheet goes.
UINT CALLBACK PageReleaseCallback(HWND hWnd, UINT uMsg, PROPSHEETPAGEW* pPage) {
    (void)hWnd;
    // Other messages come here too; 1 lets a page be created, while 0 in answer to PSPCB_CREATE
    // would stop it. The answer to a release is ignored.
    if (uMsg != PSPCB_RELEASE || pPage == nullptr) {
        return 1;
    }
    PAGECONTEXT* pCtx = reinterpret_cast<PAGECONTEXT*>(pPage->lParam);
    // One count per released page: with five document pages the first four releases stop here and
    // the fifth reaches 0 and goes on. AddPropertySheetPages must therefore count a page before it
    // can be released.
    if (pCtx == nullptr || --pCtx->cPages > 0) {
        return 1;
    }
    // Read before any freeing: the context is itself a block of the sheet's list, so
    // FreeSheetState takes pCtx away with the sheet.
    SHEETSTATE* pSheet = pCtx->pSheet;
    DWORD dwZero = 0;
    SetPrinterDataW(pSheet->hPrinter, const_cast<LPWSTR>(u"VOXAInfo"), REG_DWORD, reinterpret_cast<LPBYTE>(&dwZero),
                    sizeof dwZero);
    ReleasePageResources(pCtx);
    if (pCtx->dwFlags & PAGECTX_SHEETREFUSED) {
        FreeSheetState(pSheet);
    }
    return 1;
}

// The pages' icons kept in PAGECONTEXT::ahIcons, in this order: those of
// the system icon size, the 16 x 16 ones, then icon 782 at 90 x 30.
const WORD kSystemSize[] = {778, 775, 776, 777, 774, 715, 716, 717, 718, 719, 720, 721, 722, 724,
                            725, 727, 728, 901, 902, 768, 769, 734, 735, 783, 784, 705, 707, 709,
                            706, 708, 713, 712, 711, 710, 789, 790, 791, 792, 793, 794, 795, 796};
// These 14 follow the 42 above, so they take slots 42 to 55 and icon 782 takes slot 56. ahIcons
// needs room for all 57, and PageIconById counts through both tables the same way.
const WORD kSmall[] = {703, 704, 771, 731, 732, 779, 772, 733, 736, 737, 797, 738, 780, 781};
constexpr WORD kWideIcon = 782;

// The page images: large icons 600..620, small icons 700..773 in 16 x 18 cells.
void BuildPageImages(PAGECONTEXT* pCtx) {
    HMODULE hModule = g_hInterfaceModule;
    // Room for 21 icons. An id that does not load is skipped and the later ones move up: without
    // icon 600, icon 601 gets index 0.
    pCtx->hLargeImages = ImageList_Create(32, 32, ILC_MASK | ILC_COLOR4, 21, 0);
    int iLast = -1;
    for (int id = 600; id <= 620 && pCtx->hLargeImages != nullptr; ++id) {
        HICON hIcon = LoadIconW(hModule, MAKEINTRESOURCEW(id));
        if (hIcon != nullptr) {
            iLast = ImageList_AddIcon(pCtx->hLargeImages, hIcon);
        }
    }
    if (iLast >= 0) {
        ImageList_SetOverlayImage(pCtx->hLargeImages, iLast, 1);
    }
    pCtx->hSmallImages = ImageList_Create(16, 18, ILC_MASK | ILC_COLOR4, 128, 0);
    for (int k = 0; k <= 73 && pCtx->hSmallImages != nullptr; ++k) {
        HICON hIcon = static_cast<HICON>(LoadImageW(hModule, MAKEINTRESOURCEW(700 + k), IMAGE_ICON, 16, 16, 0));
        if (hIcon == nullptr) {
            continue;
        }
        HICON hCell = MakeImageListIcon(hIcon);
        if (hCell != nullptr) {
            // The index is recorded because it can fall behind k: without icon 701, icon 702 lands
            // at index 1 while k is 2. An image has to be looked up through this table.
            pCtx->adwSmallImage[k] = static_cast<DWORD>(ImageList_AddIcon(pCtx->hSmallImages, hCell));
            DestroyIcon(hCell);
        }
        DestroyIcon(hIcon);
    }
    int n = 0;
    for (WORD id : kSystemSize) {
        pCtx->ahIcons[n++] = LoadIconW(hModule, MAKEINTRESOURCEW(id));
    }
    for (WORD id : kSmall) {
        pCtx->ahIcons[n++] = static_cast<HICON>(LoadImageW(hModule, MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, 0));
    }
    pCtx->ahIcons[n++] = static_cast<HICON>(LoadImageW(hModule, MAKEINTRESOURCEW(kWideIcon), IMAGE_ICON, 90, 30, 0));
}

}  // namespace

// Slot by slot the partner of g_apfnPageProcs: slot 0 joins template 520 to BasicPageProc, slot 5
// joins 501 to ConfigurationPageProc. Slots 0 to 4 are the document pages, 5 and 6 the device
// pages, so a page must be moved in both tables alike.
const WORD g_awPageTemplates[PAGE_SLOTS] = {520, 521, 537, 524, 504, 501, 503};
const DLGPROC g_apfnPageProcs[PAGE_SLOTS] = {BasicPageProc,   PaperPageProc,         ImageAdjustPageProc, StampPageProc,
                                             DetailsPageProc, ConfigurationPageProc, OptionsPageProc};

// Finds the slot by walking the tables in the order BuildPageImages filled them: 775 gives slot 1,
// 703 gives 42, 782 gives 56. An unknown id gives null, as does an icon that failed to load. The
// context keeps ownership, so the caller must not destroy the icon.
HICON PageIconById(const PAGECONTEXT* pCtx, WORD wIcon) {
    size_t n = 0;
    for (WORD id : kSystemSize) {
        if (id == wIcon) return pCtx->ahIcons[n];
        ++n;
    }
    for (WORD id : kSmall) {
        if (id == wIcon) return pCtx->ahIcons[n];
        ++n;
    }
    return wIcon == kWideIcon ? pCtx->ahIcons[n] : nullptr;
}

PAGECONTEXT* PageContextOf(HWND hPage) { return reinterpret_cast<PAGECONTEXT*>(GetWindowLongPtrW(hPage, DWLP_USER)); }

// The lParam of WM_INITDIALOG is the page's PROPSHEETPAGEW, whose own lParam holds the context.
// Until it is stored here, the notify and help steps find no context and answer FALSE.
BOOL HandlePageInit(HWND hPage, LPARAM lParam) {
    const PROPSHEETPAGEW* pPage = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
    SetWindowLongPtrW(hPage, DWLP_USER, pPage != nullptr ? pPage->lParam : 0);
    return TRUE;
}

// The copy comes first: CPSFUNC_SET_RESULT makes the Common Property Sheet UI call the sheet's
// entry point with PROPSHEETUI_REASON_SET_RESULT, which settles dmApplied. The pages share one
// working copy, so applying from one takes the edits of the others too. pCtx->hPage is the handle
// of the page added last.
void ApplyPage(HWND hPage, PAGECONTEXT* pCtx) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    memcpy(&pSheet->dmApplied, &pSheet->dmWorking, sizeof(DRVDEVMODE));
    SendMessageW(pCtx->hSheet, PSM_UNCHANGED, reinterpret_cast<WPARAM>(hPage), 0);
    if (pSheet->pfnComPropSheet != nullptr) {
        pSheet->pfnComPropSheet(pSheet->hComPropSheet, CPSFUNC_SET_RESULT, reinterpret_cast<LPARAM>(pCtx->hPage),
                                CPSUI_OK);
    }
}

BOOL HandlePageNotify(HWND hPage, const NMHDR* pHdr) {
    PAGECONTEXT* pCtx = PageContextOf(hPage);
    if (pCtx == nullptr || pHdr == nullptr) {
        return FALSE;
    }
    switch (pHdr->code) {
    case PSN_SETACTIVE:
        // ApplyPage sends PSM_UNCHANGED to this window, so it has to be set before a page can be
        // applied.
        pCtx->hSheet = pHdr->hwndFrom;
        SetWindowLongPtrW(hPage, DWLP_MSGRESULT, 0);
        return TRUE;
    case PSN_KILLACTIVE: SetWindowLongPtrW(hPage, DWLP_MSGRESULT, FALSE); return TRUE;
    case PSN_APPLY:
        ApplyPage(hPage, pCtx);
        SetWindowLongPtrW(hPage, DWLP_MSGRESULT, PSNRET_NOERROR);
        return TRUE;
    case PSN_HELP:
        ShowHelpTopic(GetDesktopWindow(), pCtx->pSheet->szHelpFile, HELP_COMMAND_CONTEXT, HELP_ID_PAGE);
        return TRUE;
    }
    return FALSE;
}

BOOL HandlePageHelp(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam, const HELPIDPAIR* pTable) {
    PAGECONTEXT* pCtx = PageContextOf(hPage);
    if (pCtx == nullptr) {
        return FALSE;
    }
    LPCWSTR pszHelp = pCtx->pSheet->szHelpFile;
    switch (uMsg) {
    case WM_HELP: {
        const HELPINFO* pInfo = reinterpret_cast<const HELPINFO*>(lParam);
        // The topic is taken from pCtx->dwHelpId once the lookup has succeeded. A control without
        // an entry shows nothing, but the message still counts as handled.
        if (pInfo != nullptr && LookupHelpId(pCtx, pInfo->iCtrlId, pTable)) {
            ShowHelpTopic(static_cast<HWND>(pInfo->hItemHandle), pszHelp, HELP_COMMAND_CONTEXT, pCtx->dwHelpId);
        }
        return TRUE;
    }
    case WM_CONTEXTMENU: ShowWhatsThisMenu(pCtx, hPage, hPage, lParam, pTable); return TRUE;
    // Does not look at wParam: a command passed in opens the topic held in the context, so the
    // page has to pick out its help command first.
    case WM_COMMAND:
        (void)wParam;
        ShowHelpTopic(pCtx->hHelpTarget, pszHelp, HELP_COMMAND_CONTEXT, pCtx->dwHelpId);
        return TRUE;
    }
    return FALSE;
}

// On success Kernel32 stays loaded, since the release function is needed later. The failing paths
// drop the functions and return FALSE, and the pages are then made without a context.
BOOL CreatePageActivationContext() {
    if (GetNtMajorVersion() >= 6) {
        g_hActCtx = INVALID_HANDLE_VALUE;
        ClearKernelFunctions();
        return FALSE;
    }
    g_hKernel32 = LoadLibraryW(u"Kernel32.dll");
    if (g_hKernel32 != nullptr) {
        g_pfnCreateActCtx =
            reinterpret_cast<PFN_CREATEACTCTXW>(reinterpret_cast<void*>(GetProcAddress(g_hKernel32, "CreateActCtxW")));
        g_pfnReleaseActCtx =
            reinterpret_cast<PFN_RELEASEACTCTX>(reinterpret_cast<void*>(GetProcAddress(g_hKernel32, "ReleaseActCtx")));
        g_pfnActivateActCtx = GetProcAddress(g_hKernel32, "ActivateActCtx");
        g_pfnDeactivateActCtx = GetProcAddress(g_hKernel32, "DeactivateActCtx");
    }
    if (g_pfnCreateActCtx != nullptr && g_pfnReleaseActCtx != nullptr && g_pfnActivateActCtx != nullptr &&
        g_pfnDeactivateActCtx != nullptr) {
        WCHAR szModule[MAX_PATH] = {};
        GetModuleFileNameW(g_hInterfaceModule, szModule, MAX_PATH);
        ACTCTXREQUEST request = {};
        request.cbSize = sizeof request;
        // Tells CreateActCtxW that lpResourceName is set: the manifest is read as resource 2 of
        // the module file named in lpSource.
        request.dwFlags = kActCtxResourceNameValid;
        request.lpSource = szModule;
        request.lpResourceName = MAKEINTRESOURCEW(2);
        g_hActCtx = g_pfnCreateActCtx(&request);
        if (g_hActCtx != INVALID_HANDLE_VALUE && g_hActCtx != nullptr) {
            return TRUE;
        }
    }
    ClearKernelFunctions();
    return FALSE;
}

void ReleasePageActivationContext() {
    if (g_hKernel32 == nullptr) {
        return;
    }
    if (g_hActCtx != INVALID_HANDLE_VALUE && g_hActCtx != nullptr && g_pfnReleaseActCtx != nullptr) {
        g_pfnReleaseActCtx(g_hActCtx);
    }
    g_hActCtx = INVALID_HANDLE_VALUE;
    ClearKernelFunctions();
}

// InitSheet must have set pfnComPropSheet and hComPropSheet before this runs. The context comes
// from the sheet's list, so it is freed with the sheet and not on its own.
BOOL AddPropertySheetPages(SHEETSTATE* pSheet) {
    PAGECONTEXT* pCtx = static_cast<PAGECONTEXT*>(AllocListAlloc(pSheet->pList, sizeof(PAGECONTEXT)));
    if (pCtx == nullptr) {
        return FALSE;
    }
    pCtx->pSheet = pSheet;
    if (IsMopyingEnabled(pSheet->hPrinter)) {
        pCtx->dwFlags |= PAGECTX_MOPYING;
    }
    // Set before the first page is made, so EndSheet finds the context and its page count when a
    // page fails.
    pSheet->pPages = pCtx;
    BuildPageImages(pCtx);

    if (g_hActCtx == INVALID_HANDLE_VALUE) {
        CreatePageActivationContext();
    }
    const BOOL fFusion = g_hActCtx != nullptr && g_hActCtx != INVALID_HANDLE_VALUE;
    const BOOL fDevice = (pSheet->dwFlags & SHEET_DEVICE) != 0;
    const int first = fDevice ? FIRST_DEVICE_PAGE : FIRST_DOCUMENT_PAGE;
    const int count = fDevice ? DEVICE_PAGES : DOCUMENT_PAGES;
    for (int slot = first; slot < first + count; ++slot) {
        PROPSHEETPAGEW page = {};
        page.dwSize = PROPSHEETPAGEW_V3_SIZE;
        // Every page holds the context, so every page is told of its release.
        page.dwFlags = PSP_HASHELP | PSP_USEICONID | PSP_USECALLBACK | (fFusion ? PSP_USEFUSIONCONTEXT : 0);
        page.hInstance = pSheet->hLanguage;
        page.pszTemplate = MAKEINTRESOURCEW(g_awPageTemplates[slot]);
        page.pfnDlgProc = g_apfnPageProcs[slot];
        page.lParam = reinterpret_cast<LPARAM>(pCtx);
        page.pfnCallback = PageReleaseCallback;
        page.hActCtx = fFusion ? g_hActCtx : nullptr;
        HPROPSHEETPAGE hPage = CreatePropertySheetPageW(&page);
        if (hPage == nullptr) {
            return FALSE;
        }
        // Counted before it is offered, because DestroyPropertySheetPage runs the release
        // callback, which counts down. If the first page is refused, the count goes from 1 to 0
        // there and EndSheet frees the sheet at once; if the second is, it goes from 2 to 1 and
        // the release of the first page frees the sheet later.
        ++pCtx->cPages;
        const LONG_PTR added = pSheet->pfnComPropSheet(pSheet->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE,
                                                       reinterpret_cast<LPARAM>(hPage), 0);
        if (added == 0) {
            DestroyPropertySheetPage(hPage);  // not taken: ours to release
            return FALSE;
        }
        pCtx->hPage = reinterpret_cast<HANDLE>(added);
    }
    return TRUE;
}
