// The shell's special folders and its folder browser: SHGetFolderPathW,
// SHGetSpecialFolderPathW, SHGetSpecialFolderLocation, SHBrowseForFolderW
// and SHGetPathFromIDListW, with the x64 layouts. Written from the public
// reference. The folders are those of the system root's user; an item
// list names a file-system folder by its path (the computer's own item,
// CSIDL_DRIVES, names no path).
#pragma once

#include <cstddef>

#include "windef.h"
#include "winuser.h"

// One item of a list: cb counts the whole item, its own two bytes included, and abID runs on past
// its declared single byte. Walk a list by adding cb bytes, not sizeof; an item whose cb is 0 ends
// it.
typedef struct _SHITEMID {
    USHORT cb;
    BYTE abID[1];
} SHITEMID;
typedef struct _ITEMIDLIST {
    SHITEMID mkid;
} ITEMIDLIST, *LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;
typedef LPITEMIDLIST PIDLIST_ABSOLUTE;
typedef LPCITEMIDLIST PCIDLIST_ABSOLUTE;

#define CSIDL_DESKTOP 0x0000
#define CSIDL_PROGRAMS 0x0002
#define CSIDL_PERSONAL 0x0005
#define CSIDL_MYDOCUMENTS CSIDL_PERSONAL
#define CSIDL_FAVORITES 0x0006
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_DRIVES 0x0011
#define CSIDL_FONTS 0x0014
#define CSIDL_TEMPLATES 0x0015
#define CSIDL_APPDATA 0x001A
#define CSIDL_LOCAL_APPDATA 0x001C
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_WINDOWS 0x0024
#define CSIDL_SYSTEM 0x0025
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_MYPICTURES 0x0027
#define CSIDL_PROFILE 0x0028
#define CSIDL_COMMON_DOCUMENTS 0x002E
// Combined by OR with a folder id, whose value stays in the low byte: CSIDL_APPDATA |
// CSIDL_FLAG_CREATE is 0x801A, and clearing CSIDL_FLAG_MASK gives back 0x1A.
#define CSIDL_FLAG_CREATE 0x8000
#define CSIDL_FLAG_MASK 0xFF00

#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

typedef int(CALLBACK* BFFCALLBACK)(HWND hwnd, UINT uMsg, LPARAM lParam, LPARAM lpData);

// pszDisplayName carries no length, so the caller's buffer must hold MAX_PATH characters. lParam
// is handed to lpfn as its lpData.
typedef struct _browseinfoW {
    HWND hwndOwner;
    PCIDLIST_ABSOLUTE pidlRoot;
    LPWSTR pszDisplayName;
    LPCWSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
} BROWSEINFOW, *LPBROWSEINFOW;
static_assert(sizeof(BROWSEINFOW) == 64, "BROWSEINFOW is 64 bytes on x64");
// Four 8-byte pointers put ulFlags at 32; four bytes of padding then align lpfn to 40.
static_assert(offsetof(BROWSEINFOW, ulFlags) == 32 && offsetof(BROWSEINFOW, lpfn) == 40);

#define BIF_RETURNONLYFSDIRS 0x00000001
#define BIF_DONTGOBELOWDOMAIN 0x00000002
#define BIF_STATUSTEXT 0x00000004
#define BIF_RETURNFSANCESTORS 0x00000008
#define BIF_EDITBOX 0x00000010
#define BIF_VALIDATE 0x00000020
#define BIF_NEWDIALOGSTYLE 0x00000040
#define BIF_USENEWUI (BIF_NEWDIALOGSTYLE | BIF_EDITBOX)

// The first two messages go to the callback; the WM_USER ones are sent by it to the dialog window.
#define BFFM_INITIALIZED 1
#define BFFM_SELCHANGED 2
#define BFFM_SETSTATUSTEXTW (WM_USER + 104)
#define BFFM_SETSELECTIONW (WM_USER + 103)
#define BFFM_ENABLEOK (WM_USER + 101)

WINBASEAPI HRESULT WINAPI SHGetFolderPathW(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath);
// Reports by BOOL, not HRESULT, and takes the path before the csidl, the reverse of
// SHGetFolderPathW.
WINBASEAPI BOOL WINAPI SHGetSpecialFolderPathW(HWND hwnd, LPWSTR pszPath, int csidl, BOOL fCreate);
WINBASEAPI HRESULT WINAPI SHGetSpecialFolderLocation(HWND hwnd, int csidl, PIDLIST_ABSOLUTE* ppidl);
// NULL when the user cancels; otherwise the caller owns the list and releases it with
// CoTaskMemFree.
WINBASEAPI PIDLIST_ABSOLUTE WINAPI SHBrowseForFolderW(LPBROWSEINFOW lpbi);
WINBASEAPI BOOL WINAPI SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR pszPath);
WINBASEAPI void WINAPI ILFree(PIDLIST_ABSOLUTE pidl);
WINBASEAPI void WINAPI CoTaskMemFree(void* pv);
