// The settings export file (normal.dat): its chunks, the reader that checks a
// file before a byte of it is used, the export dialog that writes one and the
// import that reads one back into the sheet's working copy.
#pragma once

#include <windows.h>

#include <shlobj.h>
#include <winspool.h>

#include "sheet_state.h"

#define SETTINGSFILE_DEFAULT_NAME u"normal.dat"
#define SETTINGSFILE_DRIVERNAME_BYTES 64
#define SETTINGSFILE_PAPERNAME_BYTES 128
// Far above any file an export writes (65535 forms would be under 9 MB).
#define SETTINGSFILE_MAX_BYTES (16u * 1024u * 1024u)
// Paths the dialogs accept, in characters without the terminator.
#define SETTINGSFILE_PATH_MAX 255

// Dialog template and controls of the export dialog.
#define IDD_EXPORT_SETTINGS 4609
#define IDC_EXPORT_FOLDER 4612
#define IDC_EXPORT_FILENAME 4614
#define IDC_EXPORT_BROWSE 4615
#define IDC_SETTINGS_TREE 1301

// Texts of the language module.
#define IDS_IMPORT_FILTER 4616
#define IDS_EXPORT_DONE 4666
#define IDS_EXPORT_FAILED 4667
#define IDS_IMPORT_OTHERMODEL 4668
#define IDS_IMPORT_UNREADABLE 4669
#define IDS_IMPORT_DONE 4670
#define IDS_IMPORT_BADFORMAT 4671
#define IDS_FOLDER_EMPTY 6771
#define IDS_FILENAME_EMPTY 6772
#define IDS_FOLDER_INVALID 6773
#define IDS_PATH_TOO_LONG 6775
#define IDS_FOLDER_IN_WINDOWS 6776
#define IDS_FILENAME_INVALID 6779
#define IDS_FILE_EXISTS 6787

// The chunks of a file that passed ReadSettingsFile, pointing into its bytes.
typedef struct _SETTINGSFILEVIEW {
    const BYTE* pbDriverName;  // SETTINGSFILE_DRIVERNAME_BYTES
    const BYTE* pbDevmode;     // sizeof(DRVDEVMODE)
    const BYTE* pbPaperTable;
    DWORD cbPaperTable;
    const BYTE* pbTTTable;
    DWORD cbTTTable;
    const BYTE* pbPaperNames;  // cForms entries of SETTINGSFILE_PAPERNAME_BYTES
    const BYTE* pbPaperIds;    // cForms little-endian WORDs
    DWORD cForms;
} SETTINGSFILEVIEW;

// The model's driver name as the file carries it (chosen by *PPM).
LPCWSTR GetSettingsDriverName(const MODELDATA* pModel);

// Checks a whole file image: its head (the driver name chunk with this
// driver name, then the devmode chunk) and every later chunk's size and
// count, to the last byte. 0 with the view filled when the file is sound;
// else the message id: IDS_IMPORT_OTHERMODEL for a file that does not begin
// like an export file, IDS_IMPORT_BADFORMAT for any other fault.
UINT ReadSettingsFile(const BYTE* pb, SIZE_T cb, LPCWSTR pszDriverName, SETTINGSFILEVIEW* pView);

// The chunks in file order, and one written: its tag, then its bytes.
// FALSE when a write is short.
enum SETTINGSCHUNK {
    CHUNK_DRIVERNAME,
    CHUNK_DEVMODE,
    CHUNK_PAPERTABLE,
    CHUNK_TTTABLE,
    CHUNK_PAPERNAME,
    CHUNK_PAPERID,
};
BOOL AppendSettingsChunk(HANDLE hFile, SETTINGSCHUNK eChunk, LPCVOID pb, DWORD cb);

// The spooler's forms, unfiltered, in a block the caller frees with
// GlobalFree; none on failure.
PFORM_INFO_1W EnumSpoolerForms(HANDLE hPrinter, LPDWORD pcForms);

// The personal fields an export leaves out (zeroed) and an import keeps from
// the sheet: computer and user names, job owner, held-job and job-accounting
// credentials. Offsets and sizes in bytes from the start of DRVDEVMODE.
typedef struct _DEVMODERANGE {
    WORD wOffset;
    WORD cb;
} DEVMODERANGE;
extern const DEVMODERANGE g_aPersonalRanges[13];

// The devmode as it goes into the file: personal fields zeroed.
void StripPersonalFields(DRVDEVMODE* pdm);

// The whole printer-data value in a block of the sheet's allocation list;
// none when the value is missing or unreadable.
LPBYTE ReadPrinterDataBlob(PAGECONTEXT* pCtx, LPCWSTR pszValue, LPDWORD pcb);

// TRUE when the devmode read from a file belongs to this model; then the
// form overlay is switched off, its texts are terminated, its paper is made a
// spooler form when the spooler lacks it, and the sheet's own fields are laid
// in. FALSE changes nothing (a paper size no printer of the family takes,
// when it would have to become a form, is refused too).
BOOL ValidateImportedDevmode(PAGECONTEXT* pCtx, DRVDEVMODE* pdm);
// TRUE when the devmode read from a file has this driver's sizes and the
// working copy's private id.
BOOL IsDevmodeOfSheetModel(const SHEETSTATE* pSheet, const DRVDEVMODE* pdm);
// FALSE when the devmode's paper would have to become a spooler form and its
// size is one no printer of the family takes.
BOOL IsImportedPaperAcceptable(PAGECONTEXT* pCtx, const DRVDEVMODE* pdm);

// The open-file dialog of the import: 0 a file chosen into pszPath (at least
// MAX_PATH characters), 1 cancelled, 2 a path of 256 or more characters.
INT AskImportFileName(PAGECONTEXT* pCtx, HWND hOwner, LPWSTR pszPath);

// Asks for a file and reads it into the working copy. TRUE when a file was
// imported; every failure shows its message and leaves the sheet as it was.
BOOL ImportSettingsFile(PAGECONTEXT* pCtx, HWND hOwner);

// The export dialog (template IDD_EXPORT_SETTINGS, parameter the page
// context): 1 when a file was written, 0 on Cancel.
INT_PTR CALLBACK ExportSettingsDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Writes the export file's chunks to an open file. FALSE when a printer
// table or the form list is missing or any write is short.
BOOL WriteSettingsFile(PAGECONTEXT* pCtx, HANDLE hFile);

// Path checks of the export dialog.
BOOL IsInvalidFolderPath(LPCWSTR pszPath);
BOOL IsInWindowsFolder(LPCWSTR pszPath);
BOOL IsInvalidFileName(LPCWSTR pszName);

// The folder browser: TRUE with the chosen folder when it fits the capacity.
BOOL BrowseForFolder(HWND hOwner, LPWSTR pszPath, DWORD cchPath);
int CALLBACK BrowseFolderCallback(HWND hWnd, UINT uMsg, LPARAM lParam, LPARAM lpData);
void FreeShellIdList(PIDLIST_ABSOLUTE pidl);
// A special folder's path; TRUE when it fits the capacity.
BOOL GetSpecialFolderPath(HWND hWnd, int nFolder, LPWSTR pszPath, DWORD cchPath);
