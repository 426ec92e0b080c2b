// The details page of the document sheet: the details features in a list with
// a value combo and a description line, the blank-page and toner-save checks,
// the page defaults and the version dialog.
#pragma once

#include <windows.h>

// Controls of the page.
#define IDC_DETAILS_BLANKPAGES 3290
#define IDC_DETAILS_TONERSAVE 1044
#define IDC_DETAILS_FEATURES 3300
#define IDC_DETAILS_VALUE 3303
#define IDC_DETAILS_VALUELABEL 3304
#define IDC_DETAILS_RESERVED 3308
#define IDC_DETAILS_DESCICON 3309
#define IDC_DETAILS_DESCRIPTION 3310
#define IDC_DETAILS_VERSION 3312
#define IDC_DETAILS_ALTUSERNAME 1031
#define IDC_DETAILS_ALTSOURCE 1032
#define IDC_DETAILS_DEFAULTS 1090

// Posted to the page to put the focus on the user-name edit.
#define PGM_FOCUSUSERNAME (WM_USER + 107)

#define IDS_DETAILS_BADUSERNAME 821
// The alternative job user name: at most 16 characters.
#define DETAILS_ALTUSER_CHARS 16

INT_PTR CALLBACK DetailsPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);

// TRUE when every character of the text may go into the job's user name:
// U+0020, U+0021, U+0023..U+007D and the half-width katakana U+FF61..U+FF9F.
BOOL IsAltJobUserNameText(LPCWSTR pszText);
