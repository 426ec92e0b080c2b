// The property pages of the sheets: the table of templates and page
// procedures, the page protocol every page follows, and the pages' set-up.
#pragma once

#include <windows.h>

#include <prsht.h>

#include "context_help.h"
#include "sheet_state.h"

#define PAGE_SLOTS 7
#define FIRST_DOCUMENT_PAGE 0
#define DOCUMENT_PAGES 5
#define FIRST_DEVICE_PAGE 5
#define DEVICE_PAGES 2

extern const WORD g_awPageTemplates[PAGE_SLOTS];
extern const DLGPROC g_apfnPageProcs[PAGE_SLOTS];

// Creates the sheet's page context and adds its pages through the Common
// Property Sheet UI. FALSE when a page was refused; the context then lives on
// in the sheet until the pages already made are released.
BOOL AddPropertySheetPages(SHEETSTATE* pSheet);

// The page context's icon of that id (loaded with the pages), or none.
HICON PageIconById(const PAGECONTEXT* pCtx, WORD wIcon);

// The page context of a page or page dialog (its DWLP_USER).
PAGECONTEXT* PageContextOf(HWND hPage);

// The shared steps of the page protocol. Each answers the message as the
// protocol says and returns TRUE when it handled it.
BOOL HandlePageInit(HWND hPage, LPARAM lParam);
BOOL HandlePageNotify(HWND hPage, const NMHDR* pHdr);
BOOL HandlePageHelp(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam, const HELPIDPAIR* pTable);

// The working copy taken as the applied one and reported to the sheet.
void ApplyPage(HWND hPage, PAGECONTEXT* pCtx);

// The activation context of the pages: none on Windows 6 and later.
BOOL CreatePageActivationContext();
void ReleasePageActivationContext();
