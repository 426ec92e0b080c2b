// Page labels: the label text of a page from the job's devmode or the layout
// escape, and the text of the current page.
#pragma once

#include <windows.h>

typedef struct _PDEV PDEV;

// Where the page-label text is built from: the PDEV being made cuts the user
// name so that its ANSI form fits 20 bytes, the layout escape takes it whole.
enum PAGELABELSOURCE {
    PAGELABEL_FROM_PDEV = 0,
    PAGELABEL_FROM_LAYOUT = 1,
};

// The page-label state (switch, position, document-name and page-number flags, text) from
// the job's devmode; the date and time kinds read the local time, or the
// model's date when the clock is not valid or earlier than it.
void BuildPageLabelTextFrom(PDEV* pPdev, PAGELABELSOURCE source);
// BuildPageLabelTextFrom with PAGELABEL_FROM_PDEV (the PDEV's construction).
void BuildPageLabelText(PDEV* pPdev);
// The label's text at this moment into pszOut (cchOut units, terminated):
// the document name for kind 6, "-n-" with the logical page for kind 7, the
// built text otherwise.
void GetPageLabelText(const PDEV* pPdev, LPWSTR pszOut, DWORD cchOut);
