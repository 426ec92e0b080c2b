// The version dialog of the details page: the model's name and the driver's
// version information drawn over the module's picture, and the link to the
// support page. Also the small helpers it is made with.
#pragma once

#include <windows.h>

#define IDD_VERSION 510
#define IDC_VERSION_SUPPORT 1353
#define IDC_VERSION_OK 1092
#define IDC_VERSION_PICTURE 3280
#define IDB_VERSION_PICTURE 983

// The support page control 1353 opens.
#define VERSION_SUPPORT_PAGE u"https://support.quillstream.example/qrix/"

// Always ends with 1.
INT_PTR CALLBACK VersionDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The file's version block (GlobalAlloc, the caller frees it) with the first
// translation entry (language in the low word, code page in the high word);
// none without version information.
LPVOID GetVersionBlock(LPCWSTR pszFile, DWORD* pdwTranslation);
// A text of the block's string tables into pszText (cchText characters), the
// given translation first, then the usual code pages and languages; FALSE
// (an empty text) when no table has it.
BOOL GetVersionString(LPWSTR pszText, DWORD cchText, LPCVOID pBlock, DWORD dwTranslation, LPCWSTR pszName);

HFONT CreatePointFont(HDC hdc, LPCWSTR pszFace, INT nPoints, INT nWeight);
void DrawVersionText(HDC hdc, INT x, INT y, INT nPoints, LPCWSTR pszText);

// A control's rectangle in the dialog's client coordinates, and the control
// moved or grown by (dx, dy) with its other dimension kept.
BOOL GetDlgItemClientRect(HWND hDlg, INT nId, RECT* prc);
void MoveDlgItemBy(HWND hDlg, INT nId, INT dx, INT dy);
void GrowDlgItemBy(HWND hDlg, INT nId, INT dx, INT dy);
