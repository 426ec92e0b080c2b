// The per-user stamp store: the ten built-in stamps, the operations that keep
// the rule "the record at position k carries number k", and the loading of a
// stored stamp into a devmode. Every operation reads the whole value afresh.
#include "stamp_store.h"

#include <cstring>

#include "conflict_messages.h"
#include "model_data.h"
#include "value_store.h"

namespace {

constexpr DWORD kRecordBytes = STAMPRECORD_BYTES;

// The four texts: byte offset, byte extent, UTF-16 units narrowed.
struct STAMPTEXT {
    DWORD dwOffset;
    DWORD cbExtent;
    DWORD cchUnits;
};
constexpr STAMPTEXT kTexts[] = {
    {STAMPREC_NAME, STAMP_NAME_CCH * 2, STAMP_NAME_CCH},
    {STAMPREC_TEXT, STAMP_TEXT_CCH * 2, STAMP_TEXT_CCH},
    {STAMPREC_BITMAP, STAMP_BITMAP_CCH * 2, STAMP_BITMAP_CCH},
    {STAMPREC_FACE, STAMP_FACE_CCH * 2, STAMP_FACE_CCH},
};

// The built-ins. Their Japanese texts are the Shift-JIS bytes of the names
// shown in the comments.
struct BUILTINSTAMP {
    const char* pszName;
    const char* pszText;
    DWORD dwPosition;
    WORD wSize;
    WORD wAngle;
    const char* pszFace;
    DWORD dwDrawMode;
    DWORD dwFrame;
};
#define FACE_P_MINCHO "\x82\x6c\x82\x72\x20\x82\x6f\x96\xbe\x92\xa9"                  // MS P Mincho, full width
#define FACE_P_GOTHIC "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e"  // MS P Gothic, full width
const BUILTINSTAMP kBuiltins[STAMP_BUILTIN_COUNT] = {
    // maru-hi (secret, circled), text "hi"
    {"\x83\x7d\x83\x8b\x94\xe9", "\x94\xe9", 4, 2000, 2, FACE_P_MINCHO, 1, STAMPFRAME_CIRCLE},
    // gai-hi (internal only)
    {"\x8a\x4f\x94\xe9", "\x8a\x4f\x94\xe9", 2, 1400, 2, FACE_P_GOTHIC, 0, STAMPFRAME_NONE},
    {"CONFIDENTIAL", "CONFIDENTIAL", 4, 540, 3, FACE_P_GOTHIC, 1, STAMPFRAME_NONE},
    // handle with care
    {"\x8e\xe6\x88\xb5\x92\x8d\x88\xd3", "\x8e\xe6\x88\xb5\x92\x8d\x88\xd3", 4, 880, 3, FACE_P_GOTHIC, 1,
     STAMPFRAME_NONE},
    // no copying
    {"\x95\xa1\x8e\xca\x8b\xd6\x8e\x7e", "\x95\xa1\x8e\xca\x8b\xd6\x8e\x7e", 4, 880, 3, FACE_P_GOTHIC, 1,
     STAMPFRAME_NONE},
    // not to be taken out
    {"\x8e\x9d\x8f\x6f\x8b\xd6\x8e\x7e", "\x8e\x9d\x8f\x6f\x8b\xd6\x8e\x7e", 4, 880, 3, FACE_P_GOTHIC, 1,
     STAMPFRAME_NONE},
    // important
    {"\x8f\x64\x97\x76", "\x8f\x64\x97\x76", 2, 540, 2, FACE_P_GOTHIC, 0, STAMPFRAME_RECT},
    {"DRAFT", "DRAFT", 4, 880, 3, FACE_P_GOTHIC, 1, STAMPFRAME_NONE},
    // for circulation
    {"\x89\xf1\x97\x97", "\x89\xf1\x97\x97", 2, 540, 2, FACE_P_GOTHIC, 0, STAMPFRAME_RECT},
    // urgent
    {"\x8e\x8a\x8b\x7d", "\x8e\x8a\x8b\x7d", 2, 540, 2, FACE_P_GOTHIC, 0, STAMPFRAME_RECT},
};

void PutAnsi(BYTE* pbRecord, DWORD dwOffset, DWORD cbExtent, const char* psz) {
    const size_t cb = strlen(psz);
    memcpy(pbRecord + dwOffset, psz, cb < cbExtent ? cb : cbExtent - 1);
}

SHORT StoredNumber(const BYTE* pbRecord) {
    SHORT n = 0;
    memcpy(&n, pbRecord, sizeof n);
    return n;
}

void PutNumber(BYTE* pbRecord, INT n) {
    const WORD w = static_cast<WORD>(n);
    memcpy(pbRecord, &w, sizeof w);
}

// The whole store: the value, its record count, type and source.
struct STAMPSTORE {
    LPBYTE pb;
    DWORD cb;
    DWORD dwType;
    BOOL bFromPrinterData;
    INT cRecords;
};

BOOL ReadStore(HANDLE hPrinter, STAMPSTORE* pStore) {
    *pStore = STAMPSTORE{};
    pStore->pb = ReadStampStoreValue(hPrinter, &pStore->cb, &pStore->dwType, &pStore->bFromPrinterData);
    if (pStore->pb == nullptr) return FALSE;
    pStore->cRecords = static_cast<INT>(pStore->cb / kRecordBytes);
    return TRUE;
}

void FreeStore(STAMPSTORE* pStore) {
    if (pStore->pb != nullptr) GlobalFree(pStore->pb);
    pStore->pb = nullptr;
}

// Position of the first record with the number; -1 when none has it.
INT FindRecord(const STAMPSTORE& store, INT nNumber) {
    for (INT k = 0; k < store.cRecords; ++k) {
        if (StoredNumber(store.pb + static_cast<size_t>(k) * kRecordBytes) == nNumber) return k;
    }
    return -1;
}

// Writes the value into the user's key (created when needed). A refused
// write leaves what was stored and is not reported to the user.
BOOL WriteStore(HANDLE hPrinter, DWORD dwType, const BYTE* pb, DWORD cb) {
    HKEY hKey = OpenUserPrinterKey(hPrinter, TRUE);
    if (hKey == nullptr) return FALSE;
    const LSTATUS status = RegSetValueExW(hKey, STAMP_STORE_VALUE, 0, dwType, pb, cb);
    RegCloseKey(hKey);
    return status == ERROR_SUCCESS;
}

// The record's four UTF-16 texts narrowed to the system ANSI code page over
// their own places; each stays terminated within its extent.
void NarrowRecordTexts(BYTE* pbRecord) {
    for (const STAMPTEXT& t : kTexts) {
        WCHAR awc[STAMP_TEXT_CCH];
        memcpy(awc, pbRecord + t.dwOffset, t.cchUnits * sizeof(WCHAR));
        INT cch = 0;
        while (static_cast<DWORD>(cch) < t.cchUnits && awc[cch] != 0) ++cch;
        BYTE* pb = pbRecord + t.dwOffset;
        memset(pb, 0, t.cbExtent);
        if (cch == 0) continue;
        INT cb = WideCharToMultiByte(CP_ACP, 0, awc, cch, reinterpret_cast<LPSTR>(pb), static_cast<INT>(t.cbExtent - 1),
                                     nullptr, nullptr);
        if (cb <= 0) {
            // Too long for its extent: keep what fits, whole characters only.
            memset(pb, 0, t.cbExtent);
            for (INT n = cch - 1; n > 0 && cb <= 0; --n) {
                cb = WideCharToMultiByte(CP_ACP, 0, awc, n, reinterpret_cast<LPSTR>(pb),
                                         static_cast<INT>(t.cbExtent - 1), nullptr, nullptr);
            }
            if (cb <= 0) memset(pb, 0, t.cbExtent);
        }
    }
}

BOOL LoadStampInto(HANDLE hPrinter, INT nNumber, DRVDEVMODE* pdm) {
    STAMPSTORE store;
    if (!ReadStore(hPrinter, &store)) return FALSE;
    const INT k = FindRecord(store, nNumber);
    if (k >= 0) {
        memcpy(pdm->ext.abStampRecord, store.pb + static_cast<size_t>(k) * kRecordBytes, kRecordBytes);
        WidenDevmodeStampText(pdm);
    }
    FreeStore(&store);
    return k >= 0;
}

HANDLE PrinterOf(const PAGECONTEXT* pCtx) {
    return pCtx != nullptr && pCtx->pSheet != nullptr ? pCtx->pSheet->hPrinter : nullptr;
}

}  // namespace

BOOL GetBuiltinStampRecord(INT nNumber, STAMPRECORD* pRecord) {
    if (nNumber < 1 || nNumber > STAMP_BUILTIN_COUNT || pRecord == nullptr) return FALSE;
    const BUILTINSTAMP& b = kBuiltins[nNumber - 1];
    memset(pRecord, 0, sizeof *pRecord);
    BYTE* pb = reinterpret_cast<BYTE*>(pRecord);
    pRecord->wNumber = static_cast<WORD>(nNumber);
    PutAnsi(pb, STAMPREC_NAME, STAMP_NAME_CCH * 2, b.pszName);
    pRecord->dwKind = STAMPKIND_TEXT;
    PutAnsi(pb, STAMPREC_TEXT, STAMP_TEXT_CCH * 2, b.pszText);
    PutAnsi(pb, STAMPREC_BITMAP, STAMP_BITMAP_CCH * 2, " ");
    pRecord->dwPosition = b.dwPosition;
    pRecord->wSize = b.wSize;
    pRecord->wScale = 100;
    pRecord->wAngle = b.wAngle;
    pRecord->wWeight = 400;
    PutAnsi(pb, STAMPREC_FACE, STAMP_FACE_CCH * 2, b.pszFace);
    pRecord->dwDrawMode = b.dwDrawMode;
    pRecord->wDensity = 3044;
    pRecord->dwFrame = b.dwFrame;
    return TRUE;
}

BOOL WriteDefaultStamps(HANDLE hPrinter, DWORD dwWhich) {
    if (dwWhich == STAMP_WRITE_BUILTINS) {
        STAMPRECORD aRecords[STAMP_BUILTIN_COUNT];
        for (INT n = 1; n <= STAMP_BUILTIN_COUNT; ++n) GetBuiltinStampRecord(n, &aRecords[n - 1]);
        return WriteStore(hPrinter, REG_BINARY, reinterpret_cast<const BYTE*>(aRecords), sizeof aRecords);
    }
    if (dwWhich < 1 || dwWhich > STAMP_BUILTIN_COUNT) return FALSE;
    STAMPSTORE store;
    if (!ReadStore(hPrinter, &store)) return FALSE;
    const INT k = FindRecord(store, static_cast<INT>(dwWhich));
    if (k >= 0) {
        STAMPRECORD builtin;
        GetBuiltinStampRecord(static_cast<INT>(dwWhich), &builtin);
        memcpy(store.pb + static_cast<size_t>(k) * kRecordBytes, &builtin, kRecordBytes);
    }
    // Written back even unchanged: a store read from the printer data then
    // lives in the user's key.
    const BOOL bWritten = WriteStore(hPrinter, store.dwType, store.pb, store.cb);
    FreeStore(&store);
    return bWritten;
}

BOOL EnsureStampStore(HANDLE hPrinter) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        HKEY hKey = OpenUserPrinterKey(hPrinter, FALSE);
        if (hKey != nullptr) {
            DWORD cb = 0;
            const LSTATUS status = RegQueryValueExW(hKey, STAMP_STORE_VALUE, nullptr, nullptr, nullptr, &cb);
            RegCloseKey(hKey);
            if (status == ERROR_SUCCESS) return TRUE;
        }
        // Tried once: a user who may not write the registry gets no loop.
        if (attempt == 0 && !WriteDefaultStamps(hPrinter, STAMP_WRITE_BUILTINS)) return FALSE;
    }
    return FALSE;
}

INT CountStamps(HANDLE hPrinter) {
    STAMPSTORE store;
    if (!ReadStore(hPrinter, &store)) return 0;
    const INT n = store.cRecords;
    FreeStore(&store);
    return n;
}

BOOL GetStampName(HANDLE hPrinter, WORD wNumber, LPWSTR pszName) {
    const INT nNumber = static_cast<SHORT>(wNumber);
    if (pszName == nullptr) return FALSE;
    STAMPSTORE store;
    if (!ReadStore(hPrinter, &store)) return FALSE;
    const INT k = FindRecord(store, nNumber);
    if (k >= 0) {
        STAMPRECORD rec;
        memcpy(&rec, store.pb + static_cast<size_t>(k) * kRecordBytes, kRecordBytes);
        ConvertStampRecordText(&rec);
        memcpy(pszName, rec.szName, sizeof rec.szName);
        pszName[STAMP_NAME_CCH - 1] = 0;
    }
    FreeStore(&store);
    return k >= 0;
}

INT ReadStampNames(HANDLE hPrinter, WCHAR (*pszNames)[STAMP_NAME_CCH], WORD* pwNumbers, INT cMax) {
    if (cMax > STAMP_STORE_MAX) cMax = STAMP_STORE_MAX;
    STAMPSTORE store;
    if (cMax <= 0 || !ReadStore(hPrinter, &store)) return 0;
    const INT n = store.cRecords < cMax ? store.cRecords : cMax;
    for (INT k = 0; k < n; ++k) {
        STAMPRECORD rec;
        memcpy(&rec, store.pb + static_cast<size_t>(k) * kRecordBytes, kRecordBytes);
        ConvertStampRecordText(&rec);
        if (pszNames != nullptr) {
            memcpy(pszNames[k], rec.szName, sizeof rec.szName);
            pszNames[k][STAMP_NAME_CCH - 1] = 0;
        }
        if (pwNumbers != nullptr) pwNumbers[k] = rec.wNumber;
    }
    FreeStore(&store);
    return n;
}

BOOL StampExists(HANDLE hPrinter, WORD wNumber) {
    const INT nNumber = static_cast<SHORT>(wNumber);
    STAMPSTORE store;
    if (!ReadStore(hPrinter, &store)) return FALSE;
    const BOOL bFound = FindRecord(store, nNumber) >= 0;
    FreeStore(&store);
    return bFound;
}

WORD FindStampNumber(HANDLE hPrinter, WORD wNumber) {
    const INT nNumber = static_cast<SHORT>(wNumber);
    STAMPSTORE store;
    if (!ReadStore(hPrinter, &store)) return 1;
    const WORD w = FindRecord(store, nNumber) >= 0 ? wNumber : static_cast<WORD>(store.cRecords + 1);
    FreeStore(&store);
    return w;
}

BOOL DeleteStampRecord(HANDLE hPrinter, WORD wNumber) {
    const INT nNumber = static_cast<SHORT>(wNumber);
    STAMPSTORE store;
    if (!ReadStore(hPrinter, &store)) return FALSE;
    const INT k = FindRecord(store, nNumber);
    BOOL bWritten = FALSE;
    if (k >= 0) {
        BYTE* pbAt = store.pb + static_cast<size_t>(k) * kRecordBytes;
        // Whole records behind it move up; a torn tail is kept as stored.
        memmove(pbAt, pbAt + kRecordBytes, store.cb - (static_cast<size_t>(k) + 1) * kRecordBytes);
        for (INT j = k; j < store.cRecords - 1; ++j) {
            BYTE* pbRec = store.pb + static_cast<size_t>(j) * kRecordBytes;
            PutNumber(pbRec, StoredNumber(pbRec) - 1);
        }
        bWritten = WriteStore(hPrinter, store.dwType, store.pb, store.cb - kRecordBytes);
    }
    FreeStore(&store);
    return bWritten;
}

BOOL SaveStampRecord(HWND hDlg, PAGECONTEXT* pCtx, WORD wNumber, const STAMPRECORD* pRecord) {
    HANDLE hPrinter = PrinterOf(pCtx);
    if (hPrinter == nullptr || pRecord == nullptr) return FALSE;
    STAMPSTORE store;
    if (!ReadStore(hPrinter, &store)) return FALSE;
    const INT nNumber = static_cast<SHORT>(wNumber);
    BYTE abNarrow[kRecordBytes];
    memcpy(abNarrow, pRecord, kRecordBytes);
    NarrowRecordTexts(abNarrow);

    BOOL bStored = FALSE;
    const INT k = FindRecord(store, nNumber);
    if (k >= 0) {
        // The replacement keeps the place's number, whatever the copy says.
        PutNumber(abNarrow, nNumber);
        memcpy(store.pb + static_cast<size_t>(k) * kRecordBytes, abNarrow, kRecordBytes);
        bStored = WriteStore(hPrinter, store.dwType, store.pb, store.cb);
    } else if (store.cRecords >= STAMP_STORE_MAX) {
        MessageBeep(MB_ICONEXCLAMATION);
        const SHEETSTATE* pSheet = pCtx->pSheet;
        ShowMessageById(hDlg, STAMP_MSG_STORE_FULL, GetModelPrinterName(pSheet->pModel), 0, MB_ICONWARNING,
                        pSheet->hLanguage);
    } else {
        // Appended records take the next number whatever the caller gave, so
        // that positions and numbers stay one.
        const INT nNew = store.cRecords + 1;
        PutNumber(abNarrow, nNew);
        const DWORD cbWhole = static_cast<DWORD>(store.cRecords) * kRecordBytes;
        LPBYTE pbNew = static_cast<LPBYTE>(GlobalAlloc(GPTR, cbWhole + kRecordBytes));
        if (pbNew != nullptr) {
            memcpy(pbNew, store.pb, cbWhole);
            memcpy(pbNew + cbWhole, abNarrow, kRecordBytes);
            bStored = WriteStore(hPrinter, store.dwType, pbNew, cbWhole + kRecordBytes);
            GlobalFree(pbNew);
        }
    }
    FreeStore(&store);
    return bStored;
}

BOOL LoadSelectedStamp(PAGECONTEXT* pCtx) {
    HANDLE hPrinter = PrinterOf(pCtx);
    if (hPrinter == nullptr) return FALSE;
    DRVDEVMODE* pdm = &pCtx->pSheet->dmWorking;
    const INT nNumber = static_cast<SHORT>(static_cast<WORD>(pdm->ext.dwStampNumber));
    // Number 0 is "no stamp": no stored record carries it.
    if (nNumber == 0) return FALSE;
    return LoadStampInto(hPrinter, nNumber, pdm);
}

BOOL LoadEditedStamp(PAGECONTEXT* pCtx) {
    HANDLE hPrinter = PrinterOf(pCtx);
    if (hPrinter == nullptr) return FALSE;
    DRVDEVMODE* pdm = &pCtx->pSheet->dmScratch;
    const INT nNumber = StoredNumber(pdm->ext.abStampRecord);
    if (nNumber == 0) return FALSE;
    return LoadStampInto(hPrinter, nNumber, pdm);
}

void WidenDevmodeStampText(DRVDEVMODE* pdm) {
    if (pdm == nullptr) return;
    ConvertStampRecordText(reinterpret_cast<STAMPRECORD*>(pdm->ext.abStampRecord));
}
