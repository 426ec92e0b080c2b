// Test module qtsheetui: DrvDocumentPropertySheets and DrvDevicePropertySheets
// as a printer-interface module writes them, adding two pages through the
// Common Property Sheet UI. The first page edits dmCollate and dmCopies of a
// working devmode; an apply copies it to the applied one and reports
// CPSFUNC_SET_RESULT; SET_RESULT hands the applied devmode out. The second
// page refuses to be left while its note reads "bad", refuses an apply
// while it reads "invalid" and sends the sheet to the first page when
// activated while it reads "back". Every reason and notification is noted, one a
// line, in <root>/sheet-log.txt (the module is unloaded between calls).
#include <commctrl.h>
#include <quillctl/root.h>
#include <windows.h>
#include <winddiui.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "kernel/text.h"
#include "sheetmod.h"

namespace {

// Set when the module is loaded. The page templates and the sheet header need it to find the
// resources in this module and not in the program that called it.
HINSTANCE g_module = nullptr;

// One object lives for one sheet: INIT creates it, UserData carries it from call to call, and
// DESTROY deletes it. The pages hold plain pointers to it, so they must be gone by then. The
// header belongs to the caller and stays null for the printer's own sheet.
struct Sheet {
    DOCUMENTPROPERTYHEADER* header = nullptr;
    HANDLE hComPropSheet = nullptr;
    PFNCOMPROPSHEET pfn = nullptr;
    // Index 0 is the first page and index 1 the second. A page passes its handle along with its
    // result, and SET_RESULT compares it to tell the pages apart.
    LONG_PTR pageHandle[2] = {};
    // Edits go to working, and only an accepted apply copies them to applied. As just applied is
    // handed out, changes that were never applied stay inside the module.
    DEVMODEW working{}, applied{};
};

// The file is opened and closed for every line, so a test can read and delete the log while the
// sheet is still open, and the next note simply creates it again.
void Note(const std::string& what) {
    std::string path = std::string(QuillGetSystemRoot()) + "/sheet-log.txt";
    if (FILE* f = fopen(path.c_str(), "a")) {
        fprintf(f, "%s\n", what.c_str());
        fclose(f);
    }
}

// A null result makes PageProc ignore the notification and log nothing, so a code missing here
// never shows up in a test's expected lines.
const char* NameOf(UINT code) {
    switch (code) {
    case PSN_SETACTIVE: return "SETACTIVE";
    case PSN_KILLACTIVE: return "KILLACTIVE";
    case PSN_APPLY: return "APPLY";
    case PSN_RESET: return "RESET";
    case PSN_HELP: return "HELP";
    case PSN_QUERYCANCEL: return "QUERYCANCEL";
    }
    return nullptr;
}

std::u16string TextOf(HWND h, int id) {
    WCHAR buf[64] = {};
    GetDlgItemTextW(h, id, buf, 64);
    return buf;
}

// Both pages share this procedure and find out which one they are by looking for the collate box.
// Each reaches the common Sheet through DWLP_USER.
INT_PTR CALLBACK PageProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    int which = GetDlgItem(h, IDC_COLLATE) ? 1 : 2;
    std::string tag = "page" + std::to_string(which) + ":";
    auto* s = reinterpret_cast<Sheet*>(GetWindowLongPtrW(h, DWLP_USER));
    switch (m) {
    case WM_INITDIALOG:
        // The dialog is created with its PROPSHEETPAGEW as the parameter, and lParam in there is
        // the Sheet pointer that INIT stored.
        s = reinterpret_cast<Sheet*>(reinterpret_cast<PROPSHEETPAGEW*>(lp)->lParam);
        SetWindowLongPtrW(h, DWLP_USER, (LONG_PTR)s);
        Note(tag + "INITDIALOG");
        if (which == 1) {
            CheckDlgButton(h, IDC_COLLATE, s->working.dmCollate == DMCOLLATE_TRUE ? BST_CHECKED : BST_UNCHECKED);
            SetDlgItemInt(h, IDC_COPIES, (UINT)s->working.dmCopies, FALSE);
        }
        return TRUE;
    case WM_COMMAND:
        // Controls can send commands before WM_INITDIALOG has stored the pointer.
        if (!s) return FALSE;
        // Setting the box with CheckDlgButton sends no BN_CLICKED, so opening the page logs no
        // change. Typing in the copies field does not mark the page as changed either; that number
        // is read at the apply.
        if (LOWORD(wp) == IDC_COLLATE && HIWORD(wp) == BN_CLICKED) {
            s->working.dmCollate = IsDlgButtonChecked(h, IDC_COLLATE) ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
            Note(tag + "changed");
            SendMessageW(GetParent(h), PSM_CHANGED, (WPARAM)h, 0);
        }
        return TRUE;
    case WM_NOTIFY: {
        auto* n = reinterpret_cast<PSHNOTIFY*>(lp);
        const char* name = NameOf(n->hdr.code);
        if (!name || !s) return FALSE;
        LRESULT answer = 0;
        std::string line = tag + name;
        // lParam is nonzero when OK caused the apply and zero for the Apply button.
        if (n->hdr.code == PSN_APPLY) line += n->lParam ? "(ok)" : "(apply)";
        if (n->hdr.code == PSN_KILLACTIVE && which == 2 && TextOf(h, IDC_NOTE) == u"bad") answer = TRUE;
        // The answer to an activation may be the resource id of another page, and the sheet then
        // goes there.
        if (n->hdr.code == PSN_SETACTIVE && which == 2 && TextOf(h, IDC_NOTE) == u"back") answer = IDD_PAGE_ONE;
        bool invalid = n->hdr.code == PSN_APPLY && which == 2 && TextOf(h, IDC_NOTE) == u"invalid";
        if (invalid) answer = PSNRET_INVALID;
        if (answer) line += "->" + std::to_string(answer);
        Note(line);
        // The order matters: the copies field is read into working, working becomes applied, and
        // only then is the result reported, because SET_RESULT copies applied to the caller. A
        // refused apply skips all of this and leaves applied as it was.
        if (n->hdr.code == PSN_APPLY && !invalid) {
            if (which == 1) s->working.dmCopies = (short)GetDlgItemInt(h, IDC_COPIES, nullptr, FALSE);
            s->applied = s->working;
            SendMessageW(GetParent(h), PSM_UNCHANGED, (WPARAM)h, 0);
            s->pfn(s->hComPropSheet, CPSFUNC_SET_RESULT, s->pageHandle[which - 1], CPSUI_OK);
        }
        // A dialog procedure returns its answer through DWLP_MSGRESULT, with TRUE to say that it
        // is set. It is stored last because messages sent above could overwrite it.
        SetWindowLongPtrW(h, DWLP_MSGRESULT, answer);
        return TRUE;
    }
    }
    return FALSE;
}

// The return value counts for PSPCB_CREATE, where 0 would keep the page from being created. The
// template is an integer id in pointer form, so comparing pointers identifies the page.
UINT CALLBACK PageCallback(HWND, UINT msg, PROPSHEETPAGEW* page) {
    if (msg == PSPCB_RELEASE)
        Note("release " + std::to_string(page->pszTemplate == MAKEINTRESOURCEW(IDD_PAGE_ONE) ? 1 : 2));
    return 1;
}

const char* ReasonName(WORD r) {
    switch (r) {
    case PROPSHEETUI_REASON_INIT: return "INIT";
    case PROPSHEETUI_REASON_GET_INFO_HEADER: return "GET_INFO_HEADER";
    case PROPSHEETUI_REASON_DESTROY: return "DESTROY";
    case PROPSHEETUI_REASON_SET_RESULT: return "SET_RESULT";
    }
    return "OTHER";
}

// Common to both entry points. The document flag decides whether there is a header to take a
// devmode from and to write one back to; the pages and the order of reasons are the same.
LONG Sheets(PPROPSHEETUI_INFO info, LPARAM lParam, bool document) {
    if (!info) return -1;
    Note(std::string("reason ") + ReasonName(info->Reason));
    auto* s = reinterpret_cast<Sheet*>(info->UserData);
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
        s = new Sheet;
        s->hComPropSheet = info->hComPropSheet;
        s->pfn = info->pfnComPropSheet;
        if (document) {
            s->header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info->lParamInit);
            char mode[32];
            snprintf(mode, sizeof mode, "fMode 0x%X", (unsigned)s->header->fMode);
            Note(mode);
            if (s->header->pdmIn)
                memcpy(&s->working, s->header->pdmIn, sizeof(DEVMODEW));
            else
                s->working.dmCopies = 1;
            s->applied = s->working;
        }
        for (int i = 0; i < 2; ++i) {
            PROPSHEETPAGEW p{};
            p.dwSize = sizeof(p);
            // Without PSP_USECALLBACK the releases would not be noted, and PSP_HASHELP lets the
            // Help button work on the page.
            p.dwFlags = PSP_USECALLBACK | PSP_HASHELP;
            p.hInstance = g_module;
            p.pszTemplate = MAKEINTRESOURCEW(i == 0 ? IDD_PAGE_ONE : IDD_PAGE_TWO);
            p.pfnDlgProc = PageProc;
            p.lParam = (LPARAM)s;
            p.pfnCallback = PageCallback;
            HPROPSHEETPAGE hp = CreatePropertySheetPageW(&p);
            s->pageHandle[i] = s->pfn(s->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE, (LPARAM)hp, 0);
            // A zero handle means that the page was not added, and INIT then fails.
            if (!s->pageHandle[i]) return -1;
        }
        // From here on the later reasons find the Sheet again in UserData.
        info->UserData = (ULONG_PTR)s;
        info->Result = 0;
        return 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
        auto* hdr = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
        // The flag has the sheet add its word for properties to the title, so a printer named
        // "Sheeted" gives "Sheeted Properties".
        hdr->Flags = PSUIHDRF_PROPTITLE;
        hdr->pTitle =
            const_cast<LPWSTR>(document && s->header->pszPrinterName ? s->header->pszPrinterName : u"Printer");
        hdr->hInst = g_module;
        return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
        auto* sr = reinterpret_cast<SETRESULT_INFO*>(lParam);
        Note("set result " + std::to_string(sr->Result) +
             (sr->hSetResult == (HANDLE)s->pageHandle[0] ? " from page1" : " from page2"));
        if (document) {
            s->header->cbOut = sizeof(DEVMODEW);
            // The prompting modes 0xE and 0x16 both contain DM_COPY, which is 2, so an OK writes
            // the output. Each applying page comes through here, and the last one leaves the final
            // devmode.
            if (sr->Result == CPSUI_OK && (s->header->fMode & (DM_UPDATE | DM_COPY)) && s->header->pdmOut)
                memcpy(s->header->pdmOut, &s->applied, sizeof(DEVMODEW));
        }
        // Passes the page's result on as the result of the whole sheet.
        info->Result = (ULONG_PTR)sr->Result;
        return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
        Note("destroy " + std::to_string(lParam));
        delete s;
        info->UserData = 0;
        return 1;
    }
    return 1;
}

}  // namespace

QUILL_EXPORT BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) g_module = module;
    return TRUE;
}

// Without an info block, lParam is the document header itself. A mode with neither copy bit only
// reports the size in cbOut, and a copy without an output buffer fails with -1.
QUILL_EXPORT LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
    if (!info) {  // no sheet: the size, or the input copied out
        auto* h = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(lParam);
        h->cbOut = sizeof(DEVMODEW);
        if (h->fMode & (DM_UPDATE | DM_COPY)) {
            if (!h->pdmOut) return -1;
            if (h->pdmIn) memcpy(h->pdmOut, h->pdmIn, sizeof(DEVMODEW));
        }
        return 1;
    }
    return Sheets(info, lParam, true);
}

QUILL_EXPORT LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
    return Sheets(info, lParam, false);
}
