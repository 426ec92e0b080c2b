// The favorites table in printer data and the application of a favorite:
// every operation reads the table afresh and writes it whole, with the ids
// renumbered by position; a favorite is merged through its byte mask and the
// built-ins get their fix-ups.
#include "favorites_store.h"

#include <commctrl.h>

#include <cstring>
#include <initializer_list>

#include "conflict_messages.h"
#include "device_config.h"
#include "model_data.h"
#include "stamp_store.h"
#include "value_store.h"

namespace {

// Keeps the printer's favorites as one binary value of fixed-size records and merges a chosen one
// into a devmode. ReadFavoritesTable returns a fresh block that the caller frees with GlobalFree;
// changes go back through WriteTable as a whole array. A record's position is its id and, for a
// built-in, decides its kind, so the order matters and a delete shifts the ids behind it.
// BuildUserFavorite makes the mask through which ApplyFavoriteToDevmode later merges. kRecordSize
// and sizeof(PRESETRECORD) must agree, because both are used to step through the table.
constexpr DWORD kRecordSize = PRESETRECORD_SIZE;
constexpr DWORD kDevmodeSize = DRVDEVMODE_SIZE;

// The sign-in values of a devmode: they belong to the user who typed them,
// never to a favorite other users of the printer can read.
struct BYTERANGE {
    // Counted from the start of DRVDEVMODE. The same offset serves a record's abImage and abMask,
    // which follow that layout byte for byte.
    DWORD dwOffset;
    DWORD cb;
};
// A sign-in field added to the devmode has to be listed here too: BuildFavoriteMask starts from a
// mask of 0xFF bytes, so an unlisted field would be stored and applied with the favorite.
constexpr BYTERANGE kCredentialRanges[] = {
    {DRV_OFFSET(ext.szJobOwner), sizeof(DRVEXTRA::szJobOwner)},
    {DRV_OFFSET(ext.szOwnerInput), sizeof(DRVEXTRA::szOwnerInput)},
    {DRV_OFFSET(ext.abHoldKey), sizeof(DRVEXTRA::abHoldKey)},
    {DRV_OFFSET(ext.szSetUserId), sizeof(DRVEXTRA::szSetUserId)},
    {DRV_OFFSET(ext.szSetPassword), sizeof(DRVEXTRA::szSetPassword)},
    {DRV_OFFSET(ext.szPopUserId), sizeof(DRVEXTRA::szPopUserId)},
    {DRV_OFFSET(ext.szPopPassword), sizeof(DRVEXTRA::szPopPassword)},
};

// The fourteen conversion papers, and the papers a duplex favorite keeps.
const WCHAR* const kConversionPapers[] = {u"A3->A4", u"A3->B4",   u"A4->A3", u"A4x2->A4", u"A4->B4",
                                          u"A4->B5", u"B4->A3",   u"B4->A4", u"B4->B5",   u"B5->A4",
                                          u"B5->B4", u"B5x2->B5", u"LP->A4", u"LP->B4"};
const WCHAR* const kDuplexPapers[] = {u"A3", u"A4", u"A5", u"B4 (JIS)", u"B5 (JIS)", u"Letter"};
// Looked at for an output paper alone; as a form name these do not suit a duplex favorite.
const WCHAR* const kDuplexOutPapers[] = {u"A3->B4",   u"A4->A3", u"A4x2->A4", u"A4->B4", u"A4->B5",
                                         u"B4->A3",   u"B4->A4", u"B4->B5",   u"B5->A4", u"B5->B4",
                                         u"B5x2->B5", u"LP->A4", u"LP->B4"};
// Accepted in addition when the model data has version 4 or higher.
const WCHAR* const kDuplexPapersV4[] = {u"A3 Transverse", u"A3 横",        u"A4 Small",
                                        u"A4 Transverse", u"A4 横",        u"A5 Transverse",
                                        u"A5 横",         u"B4 (JIS) 横",  u"B5 (JIS) Transverse",
                                        u"B5 (JIS) 横",   u"Letter Small", u"Letter Transverse",
                                        u"Note",          u"Letter 横"};

// The size N is deduced from the array, so a list can grow without a count to keep in step. The
// whole name has to match: "A4" does not match "A4 Small".
template <size_t N>
BOOL IsOneOf(LPCWSTR psz, const WCHAR* const (&names)[N]) {
    for (const WCHAR* name : names) {
        if (lstrcmpW(psz, name) == 0) return TRUE;
    }
    return FALSE;
}

// A4 is position 9 of the spooler's standard form list.
constexpr short kA4Position = 9;

// Accepts a context without a sheet. The null handle it then returns makes ReadFavoritesTable and
// CountFavorites report no favorites.
HANDLE PrinterOf(const PAGECONTEXT* pCtx) {
    return pCtx != nullptr && pCtx->pSheet != nullptr ? pCtx->pSheet->hPrinter : nullptr;
}

// With a null result FavoriteKindOf can't tell the kind of a built-in, and SuitsDuplex leaves out
// the version 4 papers.
const MODELDATA* ModelOf(const PAGECONTEXT* pCtx) {
    return pCtx != nullptr && pCtx->pSheet != nullptr ? pCtx->pSheet->pModel : nullptr;
}

BOOL WriteTable(HANDLE hPrinter, PPRESETRECORD pRecords, DWORD cRecords) {
    // The ids the table is written with are the positions.
    for (DWORD k = 0; k < cRecords; ++k) pRecords[k].dwId = k;
    // An empty table is written as a value of 0 bytes, with a pointer to this byte in place of the
    // array. ApplyDefaultFavorite treats that length like a missing table and builds the built-ins
    // again.
    const BYTE bEmpty = 0;
    const void* pv = cRecords != 0 ? static_cast<const void*>(pRecords) : &bEmpty;
    return WriteStoreValue(PrinterDataStore(hPrinter), FAVORITES_TABLE_VALUE, REG_BINARY, pv, cRecords * kRecordSize);
}

BOOL LoadFavoriteById(PAGECONTEXT* pCtx, WORD wId, PRESETRECORD* pRecord) {
    if (pRecord == nullptr) return FALSE;
    DWORD cRecords = 0;
    PPRESETRECORD pTable = ReadFavoritesTable(PrinterOf(pCtx), &cRecords);
    // The record is copied out because the table is freed at once. An id at or past the count
    // gives FALSE and leaves *pRecord as it was, so callers test the result before they read it.
    const BOOL bFound = pTable != nullptr && wId < cRecords;
    if (bFound) memcpy(pRecord, &pTable[wId], kRecordSize);
    if (pTable != nullptr) GlobalFree(pTable);
    return bFound;
}

// The walk both favorites lists make: the offered records, names into the
// devmode's aFavoriteNames, one item each; the favorite of the devmode (else
// the first) selected.
INT FillOfferedList(PAGECONTEXT* pCtx, DRVDEVMODE* pdm, HWND hControl, BOOL bListBox) {
    const UINT uReset = bListBox ? LB_RESETCONTENT : CB_RESETCONTENT;
    const UINT uSetData = bListBox ? LB_SETITEMDATA : CB_SETITEMDATA;
    const UINT uSetSel = bListBox ? LB_SETCURSEL : CB_SETCURSEL;
    SendMessageW(hControl, uReset, 0, 0);
    DWORD cRecords = 0;
    PPRESETRECORD pTable = ReadFavoritesTable(PrinterOf(pCtx), &cRecords);
    // Clears the names of an earlier, longer list, which would otherwise stay in the devmode
    // behind the new ones.
    memset(pdm->ext.aFavoriteNames, 0, sizeof pdm->ext.aFavoriteNames);
    INT cTaken = 0;
    INT nSelect = 0;
    for (DWORD k = 0; k < cRecords && cTaken < DRV_FAVORITE_NAME_COUNT; ++k) {
        // A favorite that is not offered takes no row, so rows and ids drift apart: with records 2
        // and 3 left out, record 4 lands in row 2. That is why k is stored as the item data, from
        // which the selection code reads the id.
        if (!IsFavoriteOffered(pdm, FavoriteKindOf(&pTable[k], k, ModelOf(pCtx)))) continue;
        WCHAR* pszName = pdm->ext.aFavoriteNames[cTaken];
        memcpy(pszName, pTable[k].szName, sizeof pdm->ext.aFavoriteNames[0]);
        pszName[PRESET_NAME_UNITS - 1] = 0;
        LRESULT index;
        if (bListBox) {
            // LB_INSERTSTRING places the name at the given row even in a list with the sort style.
            // DrawFavoriteItem reads aFavoriteNames by row and needs the same order.
            index =
                SendMessageW(hControl, LB_INSERTSTRING, static_cast<WPARAM>(cTaken), reinterpret_cast<LPARAM>(pszName));
        } else {
            index = SendMessageW(hControl, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(pszName));
        }
        if (index >= 0) SendMessageW(hControl, uSetData, static_cast<WPARAM>(index), static_cast<LPARAM>(k));
        // nSelect stays 0 when the devmode's favorite is not offered: the first row is selected
        // then, but wFavoriteId is not changed here. InitManageDialog corrects the id itself.
        if (k == pdm->ext.wFavoriteId) nSelect = cTaken;
        ++cTaken;
    }
    if (pTable != nullptr) GlobalFree(pTable);
    if (cTaken > 0) SendMessageW(hControl, uSetSel, static_cast<WPARAM>(nSelect), 0);
    return cTaken;
}

void CopyText(WCHAR* pszTo, const WCHAR* pszFrom, size_t cch) { lstrcpynW(pszTo, pszFrom, static_cast<INT>(cch)); }

void SetEmptyTextStamp(DRVDEVMODE* pdm) {
    // Fields not assigned below stay zero, among them dwOn, dwItalic and dwFirstPageOnly.
    STAMPRECORD rec = {};
    rec.dwKind = STAMPKIND_TEXT;
    rec.dwPosition = 4;
    rec.wSize = 720;
    rec.wScale = 100;
    rec.wAngle = STAMPANGLE_ZERO;
    rec.wWeight = 700;
    rec.dwDrawMode = 1;
    rec.wDensity = 3044;
    rec.dwFrame = STAMPFRAME_NONE;
    CopyText(rec.szName, u" ", STAMP_NAME_CCH);
    CopyText(rec.szText, u" ", STAMP_TEXT_CCH);
    CopyText(rec.szBitmapPath, u" ", STAMP_BITMAP_CCH);
    CopyText(rec.szFaceName, u"ＭＳ ゴシック", STAMP_FACE_CCH);
    memcpy(pdm->ext.abStampRecord, &rec, sizeof rec);
}

void SetConfidentialStamp(DRVDEVMODE* pdm) {
    STAMPRECORD rec = {};
    // Starts from the stamp already in the devmode, so a field not assigned below, such as
    // szBitmapPath, keeps its value. ApplyFavoriteToDevmode therefore loads or empties the stamp
    // before it calls this.
    memcpy(&rec, pdm->ext.abStampRecord, sizeof rec);
    CopyText(rec.szName, u"マル秘", STAMP_NAME_CCH);
    rec.dwKind = STAMPKIND_TEXT;
    CopyText(rec.szText, u"秘", STAMP_TEXT_CCH);
    rec.dwPosition = 4;
    rec.wSize = 2000;
    rec.wScale = 100;
    rec.wAngle = STAMPANGLE_ZERO;
    rec.wWeight = 400;
    rec.dwItalic = 0;
    CopyText(rec.szFaceName, u"ＭＳ Ｐ明朝", STAMP_FACE_CCH);
    rec.dwDrawMode = 1;
    rec.wDensity = 3044;
    rec.dwFirstPageOnly = 0;
    rec.dwFrame = STAMPFRAME_CIRCLE;
    rec.dwOn = 1;
    memcpy(pdm->ext.abStampRecord, &rec, sizeof rec);
}

// The paper back to A4, without an output paper.
void ResetPaperToA4(DRVDEVMODE* pdm) {
    // Name, position and output paper change together, because other code goes by different ones
    // of them: SuitsDuplex tests wOutPaperIndex and then reads a name, while the conversion check
    // compares dmFormName.
    CopyText(pdm->dm.dmFormName, u"A4", CCHFORMNAME);
    pdm->dm.dmPaperSize = kA4Position;
    pdm->ext.wOutPaperIndex = 0;
    pdm->ext.wOutPaperLength = 0;
    pdm->ext.wOutPaperWidth = 0;
    // With no output paper chosen its name goes too, or the rules that read
    // the name would still see the old one.
    memset(pdm->ext.szOutPaperName, 0, sizeof pdm->ext.szOutPaperName);
}

BOOL SuitsDuplex(const DRVDEVMODE* pdm, const MODELDATA* pModel) {
    // An output paper decides when one is set, otherwise the form name does. "LP->A4" suits duplex
    // as an output paper but not as a form name, since kDuplexOutPapers is consulted for output
    // papers alone.
    const BOOL bOutPaper = pdm->ext.wOutPaperIndex != 0;
    WCHAR szName[32];
    CopyText(szName, bOutPaper ? pdm->ext.szOutPaperName : pdm->dm.dmFormName, 32);
    if (IsOneOf(szName, kDuplexPapers)) return TRUE;
    if (bOutPaper && IsOneOf(szName, kDuplexOutPapers)) return TRUE;
    return pModel != nullptr && pModel->hdr.dwVersion >= 4 && IsOneOf(szName, kDuplexPapersV4);
}

// This group and the next decide which media type the duplex fix-up in ApplyFavoriteToDevmode may
// change. A source in neither group, such as 4, leaves both types alone unless FAVAPPLY_SCRATCH is
// set.
BOOL IsAutoSource(short nSource) { return nSource == 7 || nSource == 281 || nSource == 282; }
BOOL IsTraySource(short nSource) {
    return nSource == 1 || nSource == 2 || nSource == 3 || nSource == 11 || nSource == 256;
}

// The chosen-value copies take the values now in force.
void RefreshShadowCopies(DRVDEVMODE* pdm, BOOL bDefault) {
    // BuildFavoriteMask keeps aShadow out of the merge, so without this step the copies would
    // still describe the settings from before the favorite.
    DEVMODEW& dm = pdm->dm;
    DRVEXTRA& ext = pdm->ext;
    DRVSHADOW& s = ext.aShadow;
    s.wPaperSize = static_cast<WORD>(dm.dmPaperSize);
    s.wPaperLength = static_cast<WORD>(dm.dmPaperLength);
    s.wPaperWidth = static_cast<WORD>(dm.dmPaperWidth);
    memcpy(s.szFormName, dm.dmFormName, sizeof s.szFormName);
    s.wOrientation = static_cast<WORD>(dm.dmOrientation);
    s.wDefaultSource = static_cast<WORD>(dm.dmDefaultSource);
    // Applying the default favorite leaves this copy and wManualMediaType as they were. The cast
    // to WORD before widening keeps the upper half clear: a source of -1 is stored as 0x0000FFFF.
    if (!bDefault) s.dwDefaultSource = static_cast<WORD>(dm.dmDefaultSource);
    s.wDuplex = static_cast<WORD>(dm.dmDuplex);
    s.wOverlayFlags = ext.wOverlayFlags;
    s.dwFeatures = ext.dwFeatures;
    s.dwOptions = ext.dwOptions;
    s.wOutPaperIndex = ext.wOutPaperIndex;
    s.wOutPaperLength = ext.wOutPaperLength;
    s.wOutPaperWidth = ext.wOutPaperWidth;
    memcpy(s.szOutPaperName, ext.szOutPaperName, sizeof s.szOutPaperName);
    s.wZoom = ext.wZoom;
    s.wAutoMediaType = ext.wAutoMediaType;
    s.wTrayMediaType = ext.wTrayMediaType;
    if (!bDefault) s.wManualMediaType = ext.wManualMediaType;
    s.wOutputChoice = ext.wOutputChoice;
    s.wNup = ext.wNup;
    s.wNupFrame = ext.wNupFrame;
    s.wNupOrder = ext.wNupOrder;
    s.dwPaperDetail = ext.dwPaperDetail;
    s.dwCoverSheets = ext.dwCoverSheets;
    s.dwDetailSheetSource = ext.dwDetailSheetSource;
    s.dwFrontCoverSource = ext.dwFrontCoverSource;
    s.dwBackCoverSource = ext.dwBackCoverSource;
    s.dwCoverBodySource = ext.dwCoverBodySource;
    s.dwStartSheetSource = ext.dwStartSheetSource;
    s.dwEndSheetSource = ext.dwEndSheetSource;
}

void ZeroRange(BYTE* pb, DWORD dwOffset, DWORD cb) { memset(pb + dwOffset, 0, cb); }

// Mask bytes behind a text's terminator: 0 there, so a favorite keeps the
// text but not what an earlier, longer text left behind it.
void MaskAfterWideText(const BYTE* pbImage, BYTE* pbMask, DWORD dwOffset, DWORD cch) {
    // Counts 16-bit units up to the first zero. "A4" in a field of 32 units stops at i = 2: the
    // terminator keeps its mask and is applied with the text, and the 58 bytes of units 3 to 31
    // are cleared. A text that fills the field has no terminator, and its mask is left whole.
    DWORD i = 0;
    while (i < cch && (pbImage[dwOffset + 2 * i] | pbImage[dwOffset + 2 * i + 1]) != 0) ++i;
    if (i < cch) ZeroRange(pbMask, dwOffset + 2 * (i + 1), 2 * (cch - i - 1));
}

void MaskAfterAnsiText(const BYTE* pbImage, BYTE* pbMask, DWORD dwOffset, DWORD cb) {
    // The same rule counted in bytes: "AB" in a field of 8 stops at 2 and clears the 5 bytes from
    // index 3 on.
    DWORD i = 0;
    while (i < cb && pbImage[dwOffset + i] != 0) ++i;
    if (i < cb) ZeroRange(pbMask, dwOffset + i + 1, cb - i - 1);
}

}  // namespace

PPRESETRECORD ReadFavoritesTable(HANDLE hPrinter, DWORD* pcRecords) {
    *pcRecords = 0;
    // The count is already 0 here, and each nullptr return below leaves it so. Callers can
    // therefore loop by the count without testing the pointer first.
    if (hPrinter == nullptr) return nullptr;
    const VALUESTORE store = PrinterDataStore(hPrinter);
    DWORD cb = 0;
    // A value shorter than one record counts as no table, the same as a missing one.
    if (!QueryStoreValueSize(store, FAVORITES_TABLE_VALUE, &cb) || cb < kRecordSize) return nullptr;
    LPBYTE pb = static_cast<LPBYTE>(GlobalAlloc(GPTR, cb));
    if (pb == nullptr) return nullptr;
    DWORD cbRead = 0;
    if (!ReadStoreValue(store, FAVORITES_TABLE_VALUE, pb, cb, &cbRead) || cbRead < kRecordSize) {
        GlobalFree(pb);
        return nullptr;
    }
    auto* pRecords = reinterpret_cast<PPRESETRECORD>(pb);
    // Counts from the bytes really read and drops an incomplete record at the end. The ids are
    // then set from the positions, so a stored dwId is not relied on.
    const DWORD cRecords = cbRead / kRecordSize;
    for (DWORD k = 0; k < cRecords; ++k) pRecords[k].dwId = k;
    *pcRecords = cRecords;
    return pRecords;
}

INT FavoriteKindOf(const PRESETRECORD* pRecord, DWORD dwPosition, const MODELDATA* pModel) {
    if ((pRecord->dwFlags & PRESET_BUILTIN) == 0) return FAVORITE_KIND_USER;
    if (pModel == nullptr) return FAVORITE_KIND_UNKNOWN;
    // The built-ins stand first in the table, one per kind the model has.
    DWORD dwSeen = 0;
    // Counts the included kinds until the position is reached: with kinds 0, 1 and 3 included,
    // position 2 passes over kind 2 and gives 3. This holds as long as the built-ins stay at the
    // front of the table in kind order. A position past them gives FAVORITE_KIND_UNKNOWN.
    for (DWORD k = 0; k < PRESETKIND_COUNT; ++k) {
        if (!IsBuiltinFavoriteIncluded(pModel->hdr.dwPresetFlags, k)) continue;
        if (dwSeen == dwPosition) return static_cast<INT>(k);
        ++dwSeen;
    }
    return FAVORITE_KIND_UNKNOWN;
}

BOOL IsFavoriteOffered(const DRVDEVMODE* pdm, INT nKind) {
    // The two duplex kinds depend on the duplex slot of the devmode passed in; other kinds, user
    // favorites and unknown ones included, are offered without a test.
    if (nKind != PRESETKIND_DUPLEXLONG && nKind != PRESETKIND_DUPLEXSHORT) return TRUE;
    return (pdm->ext.aDevSlots[SLOT_DUPLEX].wFlags & DEVSLOT_INSTALLED) != 0;
}

INT FillFavoritesCombo(PAGECONTEXT* pCtx, HWND hPage) {
    HWND hCombo = GetDlgItem(hPage, IDC_FAVORITES_COMBO);
    if (pCtx == nullptr || hCombo == nullptr) return 0;
    return FillOfferedList(pCtx, &pCtx->pSheet->dmWorking, hCombo, FALSE);
}

INT FillFavoritesList(PAGECONTEXT* pCtx, HWND hDlg) {
    HWND hList = GetDlgItem(hDlg, IDC_MANAGE_LIST);
    if (pCtx == nullptr || hList == nullptr) return 0;
    // The scratch copy supplies the selection and receives the names, where FillFavoritesCombo
    // uses the working copy. Browsing in the dialog so leaves the page's own names alone.
    return FillOfferedList(pCtx, &pCtx->pSheet->dmScratch, hList, TRUE);
}

INT FillRegisterNameCombo(PAGECONTEXT* pCtx, HWND hDlg) {
    HWND hCombo = GetDlgItem(hDlg, IDC_REGISTER_NAME);
    if (pCtx == nullptr || hCombo == nullptr) return 0;
    SendMessageW(hCombo, CB_RESETCONTENT, 0, 0);
    DWORD cRecords = 0;
    PPRESETRECORD pTable = ReadFavoritesTable(PrinterOf(pCtx), &cRecords);
    INT cAdded = 0;
    INT nSelect = 0;
    for (DWORD k = 0; k < cRecords; ++k) {
        // Built-ins can't be replaced by registering, so their names are not proposed. The item
        // data still holds the position in the full table: with 7 built-ins in front, the first
        // user favorite carries 7.
        if (pTable[k].dwFlags & PRESET_BUILTIN) continue;
        WCHAR szName[PRESET_NAME_UNITS];
        CopyText(szName, pTable[k].szName, PRESET_NAME_UNITS);
        const LRESULT index = SendMessageW(hCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(szName));
        // A name the combo did not take gets no item data and is not counted. For the others the
        // index the combo returned is used, since it need not equal cAdded.
        if (index < 0) continue;
        SendMessageW(hCombo, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(k));
        if (k == pCtx->pSheet->dmWorking.ext.wFavoriteId) nSelect = static_cast<INT>(index);
        ++cAdded;
    }
    if (pTable != nullptr) GlobalFree(pTable);
    if (cAdded > 0) SendMessageW(hCombo, CB_SETCURSEL, static_cast<WPARAM>(nSelect), 0);
    return cAdded;
}

BOOL FavoriteExists(PAGECONTEXT* pCtx, INT nId) { return nId >= 0 && nId < CountFavorites(pCtx); }

// Works from the size of the stored value without loading it. A remainder smaller than a record is
// dropped, as in ReadFavoritesTable.
INT CountFavorites(PAGECONTEXT* pCtx) {
    DWORD cb = 0;
    HANDLE hPrinter = PrinterOf(pCtx);
    if (hPrinter == nullptr || !QueryStoreValueSize(PrinterDataStore(hPrinter), FAVORITES_TABLE_VALUE, &cb)) {
        return 0;
    }
    return static_cast<INT>(cb / kRecordSize);
}

BOOL LoadFavorite(PAGECONTEXT* pCtx, PRESETRECORD* pRecord) {
    if (pCtx == nullptr) return FALSE;
    // The id is read from dmWorking, so a caller that wants another favorite stores its id there
    // first, as ApplyFavoriteSelection does.
    return LoadFavoriteById(pCtx, pCtx->pSheet->dmWorking.ext.wFavoriteId, pRecord);
}

BOOL LoadScratchFavorite(PAGECONTEXT* pCtx, PRESETRECORD* pRecord) {
    if (pCtx == nullptr) return FALSE;
    return LoadFavoriteById(pCtx, pCtx->pSheet->dmScratch.ext.wFavoriteId, pRecord);
}

BOOL StoreFavorite(HWND hwnd, PAGECONTEXT* pCtx, INT nId, const PRESETRECORD* pRecord) {
    HANDLE hPrinter = PrinterOf(pCtx);
    if (hPrinter == nullptr || pRecord == nullptr || nId < 0) return FALSE;
    DWORD cRecords = 0;
    PPRESETRECORD pTable = ReadFavoritesTable(hPrinter, &cRecords);
    BOOL bWritten = FALSE;
    // An id below the count replaces that record in place. After a nullptr table the count is 0,
    // so this branch is not entered and pTable is not used.
    if (static_cast<DWORD>(nId) < cRecords) {
        memcpy(&pTable[nId], pRecord, kRecordSize);
        // Runs on the table's copy right before the write, so a record that did not come from
        // BuildUserFavorite loses its sign-in values as well.
        StripFavoriteCredentials(&pTable[nId]);
        bWritten = WriteTable(hPrinter, pTable, cRecords);
    } else if (cRecords < FAVORITES_MAX) {
        // The block read from the printer has no room for another record, so a larger one is
        // filled. The new record goes to the end whatever id was passed: with 9 records, ids 9 and
        // 12 both end up as 9.
        auto* pNew = static_cast<PPRESETRECORD>(GlobalAlloc(GPTR, (cRecords + 1) * sizeof(PRESETRECORD)));
        if (pNew != nullptr) {
            if (cRecords != 0) memcpy(pNew, pTable, cRecords * sizeof(PRESETRECORD));
            memcpy(&pNew[cRecords], pRecord, kRecordSize);
            StripFavoriteCredentials(&pNew[cRecords]);
            bWritten = WriteTable(hPrinter, pNew, cRecords + 1);
            GlobalFree(pNew);
        }
    } else {
        // Just a full table is reported to the user here. A failed allocation or write shows no
        // message and is told to the caller by FALSE.
        MessageBeep(MB_ICONEXCLAMATION);
        ShowMessageById(hwnd, FAVORITE_MSG_TABLE_FULL, GetModelPrinterName(ModelOf(pCtx)), 0, MB_ICONINFORMATION,
                        pCtx->pSheet->hLanguage);
    }
    if (pTable != nullptr) GlobalFree(pTable);
    return bWritten;
}

BOOL DeleteFavorite(PAGECONTEXT* pCtx, INT nId) {
    HANDLE hPrinter = PrinterOf(pCtx);
    DWORD cRecords = 0;
    PPRESETRECORD pTable = ReadFavoritesTable(hPrinter, &cRecords);
    BOOL bWritten = FALSE;
    if (pTable != nullptr && nId >= 0 && static_cast<DWORD>(nId) < cRecords) {
        // Closes the gap: deleting id 2 of 6 moves the 3 records 3 to 5 down, and for the last
        // record nothing is moved. WriteTable then renumbers them, so an id kept elsewhere that
        // lay behind nId must be lowered by one, as DeleteSelectedFavorite does.
        memmove(&pTable[nId], &pTable[nId + 1], (cRecords - nId - 1) * sizeof(PRESETRECORD));
        bWritten = WriteTable(hPrinter, pTable, cRecords - 1);
    }
    if (pTable != nullptr) GlobalFree(pTable);
    return bWritten;
}

void StripFavoriteCredentials(PRESETRECORD* pRecord) {
    // Clearing the image keeps the values out of the printer data; clearing the mask makes a later
    // merge leave the current user's own values in place.
    for (const BYTERANGE& r : kCredentialRanges) {
        ZeroRange(pRecord->abImage, r.dwOffset, r.cb);
        ZeroRange(pRecord->abMask, r.dwOffset, r.cb);
    }
}

void BuildFavoriteMask(const DRVDEVMODE* pImage, BYTE* pbMask, BOOL bRegister) {
    const BYTE* pb = reinterpret_cast<const BYTE*>(pImage);
    // Starts with each byte taken from the favorite and then takes out what must not travel with
    // it. A field added to the devmode is therefore part of favorites unless it is excluded below.
    memset(pbMask, 0xFF, kDevmodeSize);
    ZeroRange(pbMask, DRV_OFFSET(ext.wReserved412), 4);  // 412 and wFavoriteId
    ZeroRange(pbMask, DRV_OFFSET(ext.szComputerName), sizeof(DRVEXTRA::szComputerName));
    ZeroRange(pbMask, DRV_OFFSET(ext.szJobUserName), sizeof(DRVEXTRA::szJobUserName));
    // dwMemoryKB, aDevSlots and aShadow: the printer's own state.
    ZeroRange(pbMask, DRV_OFFSET(ext.dwMemoryKB), DRV_OFFSET(ext.szJobOwner) - DRV_OFFSET(ext.dwMemoryKB));
    ZeroRange(pbMask, DRV_OFFSET(ext.bGroupA), 2);
    MaskAfterWideText(pb, pbMask, DRV_OFFSET(dm.dmDeviceName), CCHDEVICENAME);
    MaskAfterWideText(pb, pbMask, DRV_OFFSET(dm.dmFormName), CCHFORMNAME);
    MaskAfterWideText(pb, pbMask, DRV_OFFSET(ext.szOutPaperName), 32);
    MaskAfterAnsiText(pb, pbMask, DRV_OFFSET(ext.szOverlayFolder), sizeof(DRVEXTRA::szOverlayFolder));
    MaskAfterAnsiText(pb, pbMask, DRV_OFFSET(ext.szOverlayName), sizeof(DRVEXTRA::szOverlayName));
    MaskAfterAnsiText(pb, pbMask, DRV_OFFSET(ext.szFormTag), sizeof(DRVEXTRA::szFormTag));
    // Without the feature bit the name is left out altogether, so applying the favorite does not
    // replace the one in the devmode.
    if (pImage->ext.dwFeatures & DXF_ALTJOBUSERNAME) {
        MaskAfterWideText(pb, pbMask, DRV_OFFSET(ext.szAltJobUserName), 17);
    } else {
        ZeroRange(pbMask, DRV_OFFSET(ext.szAltJobUserName), sizeof(DRVEXTRA::szAltJobUserName));
    }
    // Masked by bits, not whole bytes. DXO_COMPATMARGIN is carried over, set or cleared, when bit
    // 0 of wOverlayFlags is on.
    DWORD dwOptionsMask = (pImage->ext.wOverlayFlags & 0x1) ? DXO_COMPATMARGIN : 0;
    // Just the bits that are set enter the mask, so applying the favorite can turn them on but not
    // off. Options of 0x84000000 add 0x04000000: bit 31 lies outside the range, and bits 27 to 30
    // are 0 and keep the devmode's value.
    if (bRegister) dwOptionsMask |= pImage->ext.dwOptions & 0x7C000000u;
    memcpy(pbMask + DRV_OFFSET(ext.dwOptions), &dwOptionsMask, sizeof dwOptionsMask);
    for (const BYTERANGE& r : kCredentialRanges) ZeroRange(pbMask, r.dwOffset, r.cb);
}

void BuildUserFavorite(PRESETRECORD* pRecord, DWORD dwId, LPCWSTR pszName, LPCWSTR pszComment, const DRVDEVMODE* pImage,
                       BOOL bRegister) {
    memset(pRecord, 0, sizeof *pRecord);
    // Zero flags mark a user favorite: FavoriteKindOf tests PRESET_BUILTIN, and
    // ApplyFavoriteToDevmode skips its fix-ups when dwFlags is 0.
    pRecord->dwFlags = 0;
    pRecord->dwId = dwId;
    CopyText(pRecord->szName, pszName != nullptr ? pszName : u"", PRESET_NAME_UNITS);
    CopyText(pRecord->szComment, pszComment != nullptr ? pszComment : u"", PRESET_COMMENT_UNITS);
    memcpy(pRecord->abImage, pImage, kDevmodeSize);
    BuildFavoriteMask(pImage, pRecord->abMask, bRegister);
    // The image was copied whole, sign-in values included. BuildFavoriteMask cleared their mask,
    // and this clears the values themselves.
    StripFavoriteCredentials(pRecord);
}

void ApplyFavoriteToDevmode(PAGECONTEXT* pCtx, DRVDEVMODE* pdm, const PRESETRECORD* pRecord, INT nKind, WORD wId,
                            DWORD dwHow) {
    BYTE* pb = reinterpret_cast<BYTE*>(pdm);
    for (DWORD i = 0; i < kDevmodeSize; ++i) {
        // Mask bits that are 1 take the favorite's bit, the others keep the devmode's. With image
        // 0xA5, mask 0x0F and a current byte of 0x3C the result is 0x05 | 0x30 = 0x35.
        pb[i] = static_cast<BYTE>((pRecord->abImage[i] & pRecord->abMask[i]) | (pb[i] & ~pRecord->abMask[i]));
    }
    DRVEXTRA& ext = pdm->ext;
    ext.wFavoriteId = wId;
    // Both marks are cleared for each favorite, so one left by an earlier confidential or duplex
    // favorite does not outlast a change to another.
    ext.dwConfidentialMark = 0;
    ext.wDuplexFavoriteMark = 0;
    if (pRecord->dwFlags != 0) {
        for (DWORD& m : ext.aLayoutMargins) m = 50;
        // Zero here is the signal for the test below: if no stamp was loaded, or the loading left
        // the number at 0, the devmode gets the empty text stamp.
        ext.dwStampNumber = 0;
        if (dwHow & FAVAPPLY_SCRATCH) {
            LoadEditedStamp(pCtx);
        } else if (pdm == &pCtx->pSheet->dmWorking) {
            LoadSelectedStamp(pCtx);
        }
        if (ext.dwStampNumber == 0) SetEmptyTextStamp(pdm);
        switch (nKind) {
        case PRESETKIND_TWOUP:
            // A two-up favorite does not keep a conversion paper as its form: "A4->B5" goes back
            // to A4, while plain "B5 (JIS)" stays.
            if (IsOneOf(pdm->dm.dmFormName, kConversionPapers)) ResetPaperToA4(pdm);
            ext.dwFeatures &= ~DXF_MANUALZOOM;
            // Replaces the 50 that the built-ins were given above.
            for (DWORD& m : ext.aLayoutMargins) m = 100;
            break;
        case PRESETKIND_DUPLEXLONG:
        case PRESETKIND_DUPLEXSHORT: {
            ext.wDuplexFavoriteMark = 1;
            if (!SuitsDuplex(pdm, ModelOf(pCtx))) ResetPaperToA4(pdm);
            const short nSource = pdm->dm.dmDefaultSource;
            const BOOL bScratch = (dwHow & FAVAPPLY_SCRATCH) != 0;
            // A media type of 8 is replaced, by 1 for the automatic sources and by 0 for the
            // trays. For the scratch copy both are checked whatever the source is; otherwise just
            // the one the current source belongs to, so with source 7 a tray type of 8 stays.
            if ((bScratch || IsAutoSource(nSource)) && ext.wAutoMediaType == 8) ext.wAutoMediaType = 1;
            if ((bScratch || IsTraySource(nSource)) && ext.wTrayMediaType == 8) ext.wTrayMediaType = 0;
            break;
        }
        case PRESETKIND_CONFIDENTIAL:
            ext.dwStampNumber = 1;
            ext.dwConfidentialMark = 1;
            SetConfidentialStamp(pdm);
            break;
        default: break;
        }
    }
    // Comes last so that the copies take the values after the fix-ups, such as a paper put back to
    // A4.
    RefreshShadowCopies(pdm, (dwHow & FAVAPPLY_DEFAULT) != 0);
}

void ApplyFavoriteRecord(PAGECONTEXT* pCtx, const PRESETRECORD* pRecord, WORD wId) {
    if (pCtx == nullptr || pRecord == nullptr) return;
    ApplyFavoriteToDevmode(pCtx, &pCtx->pSheet->dmWorking, pRecord, FavoriteKindOf(pRecord, wId, ModelOf(pCtx)), wId,
                           0);
}

BOOL ApplyFavoriteSelection(PAGECONTEXT* pCtx, HWND hPage) {
    HWND hCombo = GetDlgItem(hPage, IDC_FAVORITES_COMBO);
    if (pCtx == nullptr || hCombo == nullptr) return FALSE;
    const LRESULT sel = SendMessageW(hCombo, CB_GETCURSEL, 0, 0);
    if (sel < 0) return FALSE;
    const WORD wId = static_cast<WORD>(SendMessageW(hCombo, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0));
    SHEETSTATE* pSheet = pCtx->pSheet;
    // Choosing the current favorite again changes nothing, except for id 0, which is applied
    // afresh each time. FALSE also tells the caller that nothing was applied.
    if (wId == pSheet->dmWorking.ext.wFavoriteId && wId != 0) return FALSE;
    // Must come before LoadFavorite, which takes the id from dmWorking.
    pSheet->dmWorking.ext.wFavoriteId = wId;
    auto* pRecord = static_cast<PPRESETRECORD>(AllocListAlloc(pSheet->pList, sizeof(PRESETRECORD)));
    if (pRecord == nullptr) return FALSE;
    BOOL bApplied = FALSE;
    if (LoadFavorite(pCtx, pRecord)) {
        ApplyFavoriteRecord(pCtx, pRecord, wId);
        bApplied = TRUE;
    }
    AllocListFree(pSheet->pList, pRecord);
    return bApplied;
}

BOOL ApplyDefaultFavorite(PAGECONTEXT* pCtx) {
    if (pCtx == nullptr) return FALSE;
    SHEETSTATE* pSheet = pCtx->pSheet;
    HANDLE hPrinter = pSheet->hPrinter;
    const VALUESTORE store = PrinterDataStore(hPrinter);
    DWORD cRecords = 0;
    PPRESETRECORD pTable = nullptr;
    DWORD cb = 0;
    const BOOL bPresent = QueryStoreValueSize(store, FAVORITES_TABLE_VALUE, &cb);
    // A value of 0 bytes, as WriteTable leaves for an empty table, is treated like a missing one.
    // A value that is present but shorter than one record goes the other way, gives no table and
    // ends in FALSE.
    if (!bPresent || cb == 0) {
        // No table yet: the built-ins as the store would write them.
        pTable = BuildBuiltinFavorites(hPrinter, pSheet->pModel, pSheet->hLanguage, &cRecords);
    } else {
        pTable = ReadFavoritesTable(hPrinter, &cRecords);
    }
    if (pTable == nullptr) return FALSE;
    BOOL bApplied = FALSE;
    // The first record marked as default that is also offered wins. A default duplex favorite on a
    // printer without the duplex unit is passed over, and the search goes on to a later default.
    for (DWORD p = 0; p < cRecords; ++p) {
        if ((pTable[p].dwFlags & PRESET_DEFAULT) == 0) continue;
        const INT nKind = FavoriteKindOf(&pTable[p], p, pSheet->pModel);
        if (!IsFavoriteOffered(&pSheet->dmWorking, nKind)) continue;
        ApplyFavoriteToDevmode(pCtx, &pSheet->dmWorking, &pTable[p], nKind, static_cast<WORD>(p), FAVAPPLY_DEFAULT);
        bApplied = TRUE;
        break;
    }
    // Both sources of the table end here, so BuildBuiltinFavorites has to return a block that
    // GlobalFree can release, just as ReadFavoritesTable does.
    GlobalFree(pTable);
    return bApplied;
}

INT RestorePageDefaults(PAGECONTEXT* pCtx, HWND /*hPage*/, INT nPage) {
    if (pCtx == nullptr) return 1;
    SHEETSTATE* pSheet = pCtx->pSheet;
    const DRVDEVMODE& d = pSheet->dmDefault;
    DRVDEVMODE& w = pSheet->dmWorking;
    DRVSHADOW& s = w.ext.aShadow;
    const DRVSHADOW& ds = d.ext.aShadow;
    // Each page puts back its own settings from dmDefault or from fixed values, together with
    // their copies in aShadow. A setting added to a page needs both assignments if it has such a
    // copy, or the copy keeps the old choice.
    switch (nPage) {
    case 0:
        w.dm.dmOrientation = d.dm.dmOrientation;
        s.wOrientation = ds.wOrientation;
        w.dm.dmScale = d.dm.dmScale;
        w.dm.dmCopies = d.dm.dmCopies;
        w.dm.dmDuplex = d.dm.dmDuplex;
        s.wDuplex = ds.wDuplex;
        w.dm.dmPaperLength = d.dm.dmPaperLength;
        s.wPaperLength = ds.wPaperLength;
        w.dm.dmPaperWidth = d.dm.dmPaperWidth;
        s.wPaperWidth = ds.wPaperWidth;
        memcpy(w.dm.dmFormName, d.dm.dmFormName, sizeof w.dm.dmFormName);
        memcpy(s.szFormName, ds.szFormName, sizeof s.szFormName);
        w.dm.dmPaperSize = d.dm.dmPaperSize;
        s.wPaperSize = ds.wPaperSize;
        w.ext.wFavoriteId = d.ext.wFavoriteId;
        w.ext.wOutPaperIndex = d.ext.wOutPaperIndex;
        s.wOutPaperIndex = ds.wOutPaperIndex;
        w.ext.wOutPaperLength = d.ext.wOutPaperLength;
        s.wOutPaperLength = ds.wOutPaperLength;
        w.ext.wOutPaperWidth = d.ext.wOutPaperWidth;
        s.wOutPaperWidth = ds.wOutPaperWidth;
        memcpy(w.ext.szOutPaperName, d.ext.szOutPaperName, sizeof w.ext.szOutPaperName);
        memcpy(s.szOutPaperName, ds.szOutPaperName, sizeof s.szOutPaperName);
        w.ext.wZoom = d.ext.wZoom;
        s.wZoom = ds.wZoom;
        w.ext.wNup = d.ext.wNup;
        s.wNup = ds.wNup;
        w.ext.wNupFrame = d.ext.wNupFrame;
        s.wNupFrame = ds.wNupFrame;
        w.ext.wNupOrder = d.ext.wNupOrder;
        s.wNupOrder = ds.wNupOrder;
        memcpy(w.ext.aLayoutMargins, d.ext.aLayoutMargins, sizeof w.ext.aLayoutMargins);
        w.ext.dwHoldMode = d.ext.dwHoldMode;
        w.ext.dwRotate180 = d.ext.dwRotate180;
        // The feature bits are set outright instead of being copied from dmDefault, and in the
        // same way in both places.
        for (DWORD* pdw : {&w.ext.dwFeatures, &s.dwFeatures}) {
            *pdw &= ~(DXF_MANUALZOOM | DXF_BINDING);
            *pdw |= DXF_USEROUTPAPER | DXF_PAPERSORT | DXF_BIT10;
        }
        // Runs after the assignments above, so the default favorite's values win over those of
        // dmDefault. When no default favorite applies, the values from dmDefault stay.
        ApplyDefaultFavorite(pCtx);
        break;
    case 1: {
        // Compared before the next line overwrites the source; after it the two would be equal and
        // the cover and detail settings below would not be reset.
        const BOOL bSourceChanged = w.dm.dmDefaultSource != d.dm.dmDefaultSource;
        w.dm.dmDefaultSource = d.dm.dmDefaultSource;
        s.wDefaultSource = ds.wDefaultSource;
        s.dwDefaultSource = ds.dwDefaultSource;
        for (DWORD* pdw : {&w.ext.dwFeatures, &s.dwFeatures}) *pdw |= DXF_COLLATE | DXF_PAPERSORT | DXF_BIT10;
        w.ext.wOutputChoice = d.ext.wOutputChoice;
        s.wOutputChoice = ds.wOutputChoice;
        w.ext.wStapleMode = d.ext.wStapleMode;
        w.ext.wPunchMode = d.ext.wPunchMode;
        // These settings are cleared when the paper source really changes; with the default source
        // already chosen they are kept.
        if (bSourceChanged) {
            w.ext.dwCoverSheets = 0;
            s.dwCoverSheets = 0;
            w.ext.dwCoverSheetsChosen = 0;
            w.ext.dwPaperDetail = 0;
            s.dwPaperDetail = 0;
            w.ext.dwPaperDetailChosen = 0;
        }
        break;
    }
    case 2:
        for (DWORD* pdw : {&w.ext.dwFeatures, &s.dwFeatures}) *pdw |= DXF_BIT1000;
        // The image adjustment goes back to zero, not to the values in dmDefault.
        w.ext.wImageAdjustMode = 0;
        w.ext.dwImageAdjustClass = 0;
        memset(w.ext.alImageAdjust, 0, sizeof w.ext.alImageAdjust);
        break;
    case 3:
        w.ext.wOverlayFlags = d.ext.wOverlayFlags;
        s.wOverlayFlags = ds.wOverlayFlags;
        memcpy(w.ext.szOverlayFolder, d.ext.szOverlayFolder, sizeof w.ext.szOverlayFolder);
        memcpy(w.ext.szOverlayName, d.ext.szOverlayName, sizeof w.ext.szOverlayName);
        w.ext.dwOverlayStatus = d.ext.dwOverlayStatus;
        memcpy(w.ext.abStampRecord, d.ext.abStampRecord, sizeof w.ext.abStampRecord);
        w.ext.dwStampNumber = d.ext.dwStampNumber;
        w.ext.dwStampEditorDirty = d.ext.dwStampEditorDirty;
        w.ext.dwConfidentialMark = d.ext.dwConfidentialMark;
        w.ext.dwStampFirstPageOnly = d.ext.dwStampFirstPageOnly;
        break;
    case 4: {
        w.dm.dmPrintQuality = d.dm.dmPrintQuality;
        s.wPrintQuality = ds.wPrintQuality;
        OSVERSIONINFOW version = {};
        // GetVersionExW needs the structure size filled in first, else it fails. A failed call
        // counts as a newer system, so DXF_TTSUBST is cleared.
        version.dwOSVersionInfoSize = sizeof version;
        const BOOL bOldSystem = GetVersionExW(&version) && version.dwMajorVersion < 6;
        for (DWORD* pdw : {&w.ext.dwFeatures, &s.dwFeatures}) {
            *pdw &= ~DXF_BITMAPMODE;
            *pdw |= 0x1 | 0x40 | 0x400;
            if (bOldSystem) {
                *pdw |= DXF_TTSUBST;
            } else {
                *pdw &= ~DXF_TTSUBST;
            }
            *pdw &= ~(0x10000000u | 0x400000u | 0x20000u | 0x8000u | 0x4000u);
            *pdw |= 0x200000u | 0x10000u;
        }
        // Sets the low four bits and keeps the higher ones: 0x30 becomes 0x3F.
        w.ext.dwTrayCountMask |= 0xF;  // the four feeders count as trays
        w.ext.wFeatureValue = 3;
        memcpy(w.ext.szAltJobUserName, d.ext.szAltJobUserName, sizeof w.ext.szAltJobUserName);
        // Clears bits 25 to 30 in both places; bit 31 and the bits below 25 stay.
        for (DWORD* pdw : {&w.ext.dwOptions, &s.dwOptions}) *pdw &= ~0x7E000000u;
        break;
    }
    default: break;
    }
    // Runs for each page, even for a page number without a case, and after the defaults are in, so
    // the device's settings and state are applied on top of them.
    LoadSheetDeviceSettings(pSheet, &w);
    ProbeBidiStatus(&w, &pSheet->deviceInfo, pSheet->hPrinter);
    ApplyDeviceInfo(&w, &pSheet->deviceInfo, pSheet->hPrinter, pSheet->pModel);
    return 1;
}

void MarkMatchingPresetItem(PAGECONTEXT* pCtx, HWND hDlg) {
    HWND hList = GetDlgItem(hDlg, IDC_PRESET_LISTVIEW);
    if (pCtx == nullptr || hList == nullptr) return;
    const INT nItem = static_cast<INT>(SendMessageW(hList, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    if (nItem < 0) return;
    LVITEMW item = {};
    item.mask = LVIF_PARAM | LVIF_STATE;
    item.iItem = nItem;
    item.stateMask = LVIS_OVERLAYMASK;
    // The item's lParam is used as a pointer to its record, which has to live as long as the item
    // does. An item without one is left alone.
    if (!SendMessageW(hList, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) || item.lParam == 0) return;
    const auto* pRecord = reinterpret_cast<const PRESETRECORD*>(item.lParam);
    const BYTE* pb = reinterpret_cast<const BYTE*>(&pCtx->pSheet->dmWorking);
    BOOL bSame = TRUE;
    for (DWORD i = 0; i < kDevmodeSize && bSame; ++i) {
        // Bits outside the mask may differ. A working byte of 0x35 against image 0xA5 gives 0x90,
        // and mask 0x0F reduces that to 0: the same result the merge in ApplyFavoriteToDevmode
        // leaves behind.
        bSame = ((pb[i] ^ pRecord->abImage[i]) & pRecord->abMask[i]) == 0;
    }
    // Overlay image 1 marks an item whose settings no longer match; 0 removes the mark.
    const UINT uWanted = bSame ? 0 : INDEXTOOVERLAYMASK(1);
    // With the mark already right, no message is sent and the item need not be drawn again.
    if ((item.state & LVIS_OVERLAYMASK) == uWanted) return;
    LVITEMW change = {};
    // The mask limits the change to the overlay bits, so the item's selection and focus stay as
    // they are.
    change.stateMask = LVIS_OVERLAYMASK;
    change.state = uWanted;
    SendMessageW(hList, LVM_SETITEMSTATE, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&change));
}
