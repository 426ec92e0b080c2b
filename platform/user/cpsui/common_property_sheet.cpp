// compstui.dll's CommonPropertySheetUIW: the sheet callback is asked for its
// pages (PROPSHEETUI_REASON_INIT, adding them through the service function),
// then for the sheet's title (GET_INFO_HEADER); the pages are shown in one
// property sheet; a page's CPSFUNC_SET_RESULT reaches the callback as
// SET_RESULT; when the sheet has closed (the pages released) the callback
// hears DESTROY, and its Result is what the caller gets back.
#include <commctrl.h>
#include <compstui.h>
#include <quillctl/module.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Group {
    DWORD magic = 0x55535043;  // "CPSU"
    PFNPROPSHEETUI pfn = nullptr;
    PROPSHEETUI_INFO info{};
    std::vector<HPROPSHEETPAGE> pages;
    HPROPSHEETPAGE start = nullptr;
};

constexpr size_t kMaxPages = 64;

Group* GroupOf(HANDLE h) {
    auto* g = static_cast<Group*>(h);
    return g && g->magic == 0x55535043 ? g : nullptr;
}

LONG Call(Group* g, WORD reason, LPARAM lp) {
    g->info.Reason = reason;
    return g->pfn(&g->info, lp);
}

LONG_PTR CALLBACK ComPropSheet(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM lParam2) {
    Group* g = GroupOf(hComPropSheet);
    if (!g) return 0;
    switch (function) {
    case CPSFUNC_ADD_PROPSHEETPAGEW:
    case CPSFUNC_ADD_HPROPSHEETPAGE: {
        if (!lParam1 || g->pages.size() >= kMaxPages) return 0;
        HPROPSHEETPAGE p = function == CPSFUNC_ADD_HPROPSHEETPAGE
                               ? reinterpret_cast<HPROPSHEETPAGE>(lParam1)
                               : CreatePropertySheetPageW(reinterpret_cast<LPCPROPSHEETPAGEW>(lParam1));
        if (!p) return 0;
        g->pages.push_back(p);
        return reinterpret_cast<LONG_PTR>(p);  // the page's handle for SET_RESULT
    }
    case CPSFUNC_GET_PAGECOUNT: return (LONG_PTR)g->pages.size();
    case CPSFUNC_SET_HSTARTPAGE: {
        auto p = reinterpret_cast<HPROPSHEETPAGE>(lParam1);
        if (std::find(g->pages.begin(), g->pages.end(), p) == g->pages.end()) return 0;
        g->start = p;
        return 1;
    }
    case CPSFUNC_SET_RESULT: {
        auto p = reinterpret_cast<HPROPSHEETPAGE>(lParam1);
        if (lParam1 != reinterpret_cast<LPARAM>(g) && std::find(g->pages.begin(), g->pages.end(), p) == g->pages.end())
            return 0;
        SETRESULT_INFO sr{};
        sr.cbSize = sizeof(sr);
        sr.hSetResult = reinterpret_cast<HANDLE>(lParam1);
        sr.Result = lParam2;
        Call(g, PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&sr));
        return 1;
    }
    case CPSFUNC_IGNORE_CPSUI_PSN_APPLY:
    case CPSFUNC_DO_APPLY_CPSUI: return 1;
    case CPSFUNC_SET_FUSION_CONTEXT: return 1;
    }
    return 0;  // option-item pages and nested groups are not served
}

}  // namespace

WINBASEAPI LONG WINAPI CommonPropertySheetUIW(HWND hWndOwner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam,
                                              LPDWORD pResult) {
    if (!pfnPropSheetUI) return ERR_CPSUI_INVALID_PDATA;
    Group g;
    g.pfn = pfnPropSheetUI;
    g.info.cbSize = sizeof(PROPSHEETUI_INFO);
    g.info.Version = PROPSHEETUI_INFO_VERSION;
    g.info.Flags = PSUIINFO_UNICODE;
    g.info.hComPropSheet = &g;
    g.info.pfnComPropSheet = ComPropSheet;
    g.info.lParamInit = lParam;
    if (Call(&g, PROPSHEETUI_REASON_INIT, lParam) <= 0) {
        for (HPROPSHEETPAGE p : g.pages) DestroyPropertySheetPage(p);
        g.magic = 0;
        return CPSUI_CANCEL;
    }
    if (g.pages.empty()) {
        Call(&g, PROPSHEETUI_REASON_DESTROY, 0);
        g.magic = 0;
        return ERR_CPSUI_NO_PROPSHEETPAGE;
    }
    PROPSHEETUI_INFO_HEADER hdr{};
    hdr.cbSize = sizeof(hdr);
    hdr.hWndParent = hWndOwner;
    Call(&g, PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&hdr));
    std::u16string title = hdr.pTitle ? hdr.pTitle : u"";
    PROPSHEETHEADERW psh{};
    psh.dwSize = sizeof(psh);
    psh.dwFlags = PSH_HASHELP;  // enabled for the pages that have help (PSP_HASHELP)
    if (hdr.Flags & PSUIHDRF_PROPTITLE) psh.dwFlags |= PSH_PROPTITLE;
    if (hdr.Flags & PSUIHDRF_NOAPPLYNOW) psh.dwFlags |= PSH_NOAPPLYNOW;
    psh.hwndParent = hWndOwner;
    psh.hInstance = hdr.hInst;
    psh.pszCaption = title.c_str();
    psh.nPages = (UINT)g.pages.size();
    psh.phpage = g.pages.data();
    auto at = std::find(g.pages.begin(), g.pages.end(), g.start);
    psh.nStartPage = at == g.pages.end() ? 0 : (UINT)(at - g.pages.begin());
    INT_PTR shown = PropertySheetW(&psh);  // releases the pages
    g.pages.clear();
    Call(&g, PROPSHEETUI_REASON_DESTROY, shown >= 0 ? 1 : 0);
    g.magic = 0;
    if (pResult) *pResult = (DWORD)g.info.Result;
    if (shown < 0) return ERR_CPSUI_CREATEPROPPAGE_FAILED;
    if (shown & ID_PSREBOOTSYSTEM & ~ID_PSRESTARTWINDOWS) return CPSUI_REBOOTSYSTEM;
    if (shown & ID_PSRESTARTWINDOWS) return CPSUI_RESTARTWINDOWS;
    return CPSUI_OK;
}

namespace {
// compstui.dll as LoadLibraryW finds it.
const BOOL s_exported = QuillRegisterSystemModule(
    u"compstui.dll",
    {{"CommonPropertySheetUIW", reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&CommonPropertySheetUIW))}});
}  // namespace
