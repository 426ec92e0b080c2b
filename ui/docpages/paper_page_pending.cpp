// Pieces of other pages that the paper page calls and that are not in yet.
// Each answers as a sheet without that piece would. They are weak
// definitions: the piece that brings the real function replaces it at link
// time, and removes it from this file.
#include "paper_page_needs.h"

#define PENDING __attribute__((weak))

// No device query: its dialog ends at once.
PENDING INT_PTR CALLBACK DeviceQueryDlgProc(HWND hDlg, UINT uMsg, WPARAM, LPARAM)
{
    if (uMsg == WM_INITDIALOG) {
        EndDialog(hDlg, 0);
    }
    return FALSE;
}
