// What the interface module does while an application prints: the document
// events (stamps at each page's end; at the start of the document the
// job-accounting prompt, the print-time layout dialog and the application's
// device context handed to the rendering module), and the dialogs' own record.
#pragma once

#include <windows.h>

#include "credential_encoding.h"
#include "devmode.h"

// Dialog templates and texts in the language module.
#define IDD_JOBACCOUNT 3550
#define IDD_JOBACCOUNT_HIDDEN 3560  // the user ID typed as asterisks
#define IDD_MOPYING 1099
#define IDC_JA_USERID 1343
#define IDC_JA_PASSWORD 1347
#define IDC_JA_OK 1092
#define IDC_JA_CANCELJOB 1091
#define IDC_JA_HELP 1341
#define IDC_MP_NUP 1100
#define IDC_MP_COPIES 1101
#define IDC_MP_COLLATE 1102
#define IDS_PASSWORD_TOO_SHORT 891
#define IDS_JOB_CANCELLED 3551
#define IDS_WARNING 3552
#define IDS_MOPYING_TITLE 3553
#define HELP_JOBACCOUNT 32787

#define POP_USERID_BYTES 66    // DAT_Pop_UserID
#define POP_PASSWORD_BYTES 52  // DAT_Pop_Password
#define POP_USERID_MAX 32      // ANSI bytes the prompt takes
#define POP_PASSWORD_MAX 12

// The record one print-time dialog works on, made for one event and freed
// before it returns: the job's settings as three copies (working, applied,
// and the dialog's scratch copy).
typedef struct _PRINTTIMEDIALOG {
    HANDLE hPrinter;
    HMODULE hLanguage;
    CREDENTIALKEY key;
    BOOL bEditable;
    BOOL bWritable;
    BOOL bMopyingSwitch;
    DRVDEVMODE dmWorking;
    DRVDEVMODE dmApplied;
    DRVDEVMODE dmScratch;
    WCHAR szTitle[256];
} PRINTTIMEDIALOG;

// Fills the record for the job (its devmode over the printer's defaults);
// FALSE when the printer's model or language module cannot be had.
BOOL OpenPrintTimeDialog(PRINTTIMEDIALOG* pDlg, HANDLE hPrinter, DWORD dwJobId, BOOL bWithDocumentName);
void ClosePrintTimeDialog(PRINTTIMEDIALOG* pDlg);

// The print-time layout dialog's switch: the user's value, else printer data.
BOOL IsMopyingEnabled(HANDLE hPrinter);
// The job-accounting type: 0 when the credentials are typed at print time.
DWORD ReadJobAccountType(HANDLE hPrinter);
// TRUE when the executable (its file name, any case) at this file version is
// a host of the layout dialog; *pbViewer for the document-viewer family.
BOOL IsMopyingHost(LPCWSTR pszExeName, BOOL bHasVersion, WORD wMajor, WORD wMinor, BOOL* pbViewer);

BOOL PromptJobAccount(HANDLE hPrinter, HDC hdc, DWORD dwJobId);
INT_PTR RunJobAccountDialog(PRINTTIMEDIALOG* pDlg);
INT_PTR CALLBACK JobAccountDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

BOOL ShowMopyingDialog(HANDLE hPrinter, HDC hdc, DWORD dwJobId, BOOL bViewer);
INT_PTR RunMopyingDialog(PRINTTIMEDIALOG* pDlg);
INT_PTR CALLBACK MopyingDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Registry keys of the current user below Software\ZEV: the named key, a
// backslash and the printer's name without a leading double backslash.
HKEY OpenUserSubKey(HANDLE hPrinter, LPCWSTR pszBase, BOOL bCreate);
