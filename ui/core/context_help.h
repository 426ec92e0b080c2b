// Help for the pages and their dialogs: a topic of the driver's HTML Help
// file (shown on a worker thread with a time limit), the help id of a control
// from a page's table, and the one-item "What's this?" menu of a right click.
#pragma once

#include <windows.h>

#include "sheet_state.h"

// The HTML Help command that opens a topic by its context id.
#define HELP_COMMAND_CONTEXT 15
// The topic of a page's help button.
#define HELP_ID_PAGE 32785
// The menu of the language module that holds the "What's this?" item, and its command.
#define HELP_MENU_ID 1009
#define HELP_MENU_COMMAND 1004

// A page's or dialog's help table: (control id, help id) pairs ended by a
// pair whose control id is 0.
typedef struct _HELPIDPAIR {
    INT nControlId;
    DWORD dwHelpId;
} HELPIDPAIR;

// HtmlHelpW(desktop, file, command, data) on a worker thread, waited for at
// most 10 s: its answer, or 0 when it did not finish in time (the worker then
// frees the request itself). hWnd is not used: the help window's owner is
// always the desktop.
HWND ShowHelpTopic(HWND hWnd, LPCWSTR pszHelpFile, UINT uCommand, DWORD_PTR dwData);

// Stores the help id of the control in the context (0 when it has none);
// TRUE when a nonzero id was stored.
BOOL LookupHelpId(PAGECONTEXT* pCtx, INT nControlId, const HELPIDPAIR* pTable);

// For WM_CONTEXTMENU: the control at the position (the dialog's centre for the
// keyboard's -1) with a help id gets the menu, owned by hOwner; its command
// comes back as WM_COMMAND HELP_MENU_COMMAND. TRUE when the menu was shown.
BOOL ShowWhatsThisMenu(PAGECONTEXT* pCtx, HWND hOwner, HWND hDlg, LPARAM lPos, const HELPIDPAIR* pTable);
