// The favorites of the printer (printer data TBL_PresetTable, an array of
// PRESETRECORDs, built-ins first): listing, loading, storing and deleting
// them, applying one to a devmode through its byte mask, the default
// favorite, and the restoring of one page's defaults.
//
// A record's id is its position in the table: every read numbers the records
// by position and every write stores them so. Built-ins are told by their
// PRESET_BUILTIN flag; their kind (two-up, duplex, ...) follows from their
// place among the built-ins and the model's *PresetFlags.
#pragma once

#include <windows.h>

#include "builtin_favorites.h"
#include "sheet_state.h"

#define FAVORITES_MAX 20
#define FAVORITES_TABLE_VALUE u"TBL_PresetTable"
#define FAVORITE_MSG_TABLE_FULL 805  // a 21st favorite would be stored

// Controls the fillers work on.
#define IDC_FAVORITES_COMBO 1013  // the basic page's owner-drawn combo
#define IDC_REGISTER_NAME 1698    // the register dialog's name combo
#define IDC_MANAGE_LIST 1707      // the manage dialog's list box
#define IDC_PRESET_LISTVIEW 1109  // a list view of PRESETRECORDs (MarkMatchingPresetItem)

// Kinds told apart by FavoriteKindOf: PRESETKIND_* for a built-in of a known
// kind, or one of these.
#define FAVORITE_KIND_USER (-1)
#define FAVORITE_KIND_UNKNOWN (-2)  // flagged built-in beyond the model's kinds

// The table as stored, numbered by position (GlobalFree); null (and
// *pcRecords 0) when it is missing, empty or cannot be read. Bytes after the
// last whole record are dropped.
PPRESETRECORD ReadFavoritesTable(HANDLE hPrinter, DWORD* pcRecords);

// The kind of the record at position dwPosition (built-ins come first, in
// the order of the kinds the model includes).
INT FavoriteKindOf(const PRESETRECORD* pRecord, DWORD dwPosition, const MODELDATA* pModel);
// FALSE for the two duplex built-ins when the devmode's duplex unit is not
// installed; TRUE for every other record.
BOOL IsFavoriteOffered(const DRVDEVMODE* pdm, INT nKind);

// The basic page's combo 1013 (owner-drawn): one item per offered record,
// names into the working copy's aFavoriteNames, item data the id; the
// working copy's favorite selected (else the first). The items added.
INT FillFavoritesCombo(PAGECONTEXT* pCtx, HWND hPage);
// The register dialog's combo 1698: the user favorites (item data the id),
// the working copy's favorite selected, else the first.
INT FillRegisterNameCombo(PAGECONTEXT* pCtx, HWND hDlg);
// The manage dialog's list box 1707: as the combo, from the scratch copy.
INT FillFavoritesList(PAGECONTEXT* pCtx, HWND hDlg);

BOOL FavoriteExists(PAGECONTEXT* pCtx, INT nId);
INT CountFavorites(PAGECONTEXT* pCtx);
// The record whose id equals wFavoriteId of the working (scratch) copy into
// *pRecord; left as it was when there is none.
BOOL LoadFavorite(PAGECONTEXT* pCtx, PRESETRECORD* pRecord);
BOOL LoadScratchFavorite(PAGECONTEXT* pCtx, PRESETRECORD* pRecord);

// Replaces the record with the id, or appends the record (as the next id)
// when there is none and the table holds fewer than 20; with 20, message 805
// owned by hwnd and nothing written. Sign-in values (held-job key, job
// accounting ids and passwords, owner fields) never reach the table: they
// are zeroed in the stored image and mask. The write's result.
BOOL StoreFavorite(HWND hwnd, PAGECONTEXT* pCtx, INT nId, const PRESETRECORD* pRecord);
// Removes the record with the id; those behind it move up one id.
BOOL DeleteFavorite(PAGECONTEXT* pCtx, INT nId);

// The mask of a favorite made from the image (the dialogs' rule); bRegister
// also takes the image's own print-option bits 0x4000000..0x40000000.
void BuildFavoriteMask(const DRVDEVMODE* pImage, BYTE* pbMask, BOOL bRegister);
// A user favorite: flags 0, the id, name (32 units kept), comment (256
// units kept), the devmode as image and BuildFavoriteMask's mask, without
// sign-in values.
void BuildUserFavorite(PRESETRECORD* pRecord, DWORD dwId, LPCWSTR pszName, LPCWSTR pszComment, const DRVDEVMODE* pImage,
                       BOOL bRegister);
// Zeroes the sign-in fields in a record's image and mask.
void StripFavoriteCredentials(PRESETRECORD* pRecord);

// How ApplyFavoriteToDevmode works.
#define FAVAPPLY_SCRATCH 0x1  // the manage dialog: scratch copy, LoadEditedStamp, media types always
#define FAVAPPLY_DEFAULT 0x2  // the default favorite: fewer chosen-value copies

// Merges the record into *pdm (new = image AND mask OR old AND NOT mask),
// clears the two favorite marks, makes the built-ins' fix-ups for nKind and
// brings the chosen-value copies up to date. wFavoriteId becomes wId.
void ApplyFavoriteToDevmode(PAGECONTEXT* pCtx, DRVDEVMODE* pdm, const PRESETRECORD* pRecord, INT nKind, WORD wId,
                            DWORD dwHow);
// The same on the working copy.
void ApplyFavoriteRecord(PAGECONTEXT* pCtx, const PRESETRECORD* pRecord, WORD wId);

// CBN_SELCHANGE of combo 1013: the chosen favorite applied to the working
// copy. TRUE when something was applied: the page then lets the stamp page
// refresh (a built-in), resolves, refreshes and shows the comment.
BOOL ApplyFavoriteSelection(PAGECONTEXT* pCtx, HWND hPage);
// The first default favorite the printer offers, applied to the working
// copy (the built-ins built in memory when the table is missing or empty).
BOOL ApplyDefaultFavorite(PAGECONTEXT* pCtx);

// The defaults of document page 0..4 (basic, paper, image adjustment, stamps
// and overlays, details) from the sheet's default copy into the working
// copy, then the device settings laid in again. Always 1.
INT RestorePageDefaults(PAGECONTEXT* pCtx, HWND hPage, INT nPage);

// List view 1109 of the dialog: its selected item (lParam a PRESETRECORD)
// marked with overlay image 1 when the working copy differs from the record
// under its mask, unmarked when it agrees.
void MarkMatchingPresetItem(PAGECONTEXT* pCtx, HWND hDlg);
