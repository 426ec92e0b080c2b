// The common file dialogs: GetOpenFileNameW and GetSaveFileNameW with the
// OPENFILENAMEW record in the x64 layout, and CommDlgExtendedError. Written
// from the public reference. Here the dialogs are modal windows a person
// (the scripted user) answers; see quillctl/shell.h.
#pragma once

#include <cstddef>

#include "windef.h"
#include "winuser.h"

// Defines the single record that carries a file dialog's input and its answer. The caller sets
// lStructSize, the buffers and their sizes in characters, then calls the open or save function;
// the chosen path comes back in lpstrFile. A FALSE return means either cancel or failure, and
// CommDlgExtendedError tells them apart, with zero for cancel.
typedef UINT_PTR(CALLBACK* LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

// lpstrFilter is a run of label and pattern pairs ending in an extra null, and nFilterIndex counts
// the pairs from 1. lpstrFile is also read as the initial name, so it must start with a null when
// there is none. nFileOffset and nFileExtension index into it: for C:\a\b.txt they are 5 and 7.
typedef struct tagOFNW {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCWSTR lpstrFilter;
    LPWSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPWSTR lpstrFile;
    DWORD nMaxFile;
    LPWSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCWSTR lpstrInitialDir;
    LPCWSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCWSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCWSTR lpTemplateName;
    void* pvReserved;
    DWORD dwReserved;
    DWORD FlagsEx;
} OPENFILENAMEW, *LPOPENFILENAMEW;
static_assert(sizeof(OPENFILENAMEW) == 152, "OPENFILENAMEW is 152 bytes on x64");
static_assert(offsetof(OPENFILENAMEW, lpstrFile) == 48 && offsetof(OPENFILENAMEW, Flags) == 96 &&
              offsetof(OPENFILENAMEW, nFileOffset) == 100 && offsetof(OPENFILENAMEW, lpstrDefExt) == 104);
// Comes to 136, the size without the last three fields, so a record with this lStructSize must not
// be read from pvReserved on.
#define OPENFILENAME_SIZE_VERSION_400W offsetof(OPENFILENAMEW, pvReserved)

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_SHOWHELP 0x00000010
#define OFN_ENABLEHOOK 0x00000020
#define OFN_ENABLETEMPLATE 0x00000040
#define OFN_NOVALIDATE 0x00000100
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_EXTENSIONDIFFERENT 0x00000400
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_NOTESTFILECREATE 0x00010000
#define OFN_EXPLORER 0x00080000
#define OFN_NODEREFERENCELINKS 0x00100000
#define OFN_LONGNAMES 0x00200000
#define OFN_ENABLESIZING 0x00800000
#define OFN_DONTADDTORECENT 0x02000000

// CommDlgExtendedError's codes.
#define CDERR_DIALOGFAILURE 0xFFFF
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define FNERR_SUBCLASSFAILURE 0x3001
#define FNERR_INVALIDFILENAME 0x3002
#define FNERR_BUFFERTOOSMALL 0x3003

// The dialog's controls, as Windows numbers them.
#define lst1 0x0460
#define cmb1 0x0470
#define stc2 0x0441
#define stc3 0x0442
#define edt1 0x0480

WINBASEAPI BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW);
WINBASEAPI BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW);
WINBASEAPI DWORD WINAPI CommDlgExtendedError(void);
