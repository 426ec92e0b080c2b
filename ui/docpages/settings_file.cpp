// The settings export file's format: a sequence of chunks, each a UTF-16LE tag
// with its terminator followed by raw bytes. The reader checks every size and
// count of a file before the import takes anything from it.
#include "settings_file.h"

#include <winspool.h>

#include <cstring>

#include "devmode.h"
#include "model_data.h"
#include "system_helpers.h"

namespace {

constexpr WCHAR kTagDriverName[] = u"<Driver Name>";
constexpr WCHAR kTagDevmode[] = u"<Current DEVMODE>";
constexpr WCHAR kTagPaperTable[] = u"<Paper Table>";
constexpr WCHAR kTagTTTable[] = u"<TT Table>";
constexpr WCHAR kTagPaperName[] = u"<Paper Name>";
constexpr WCHAR kTagPaperId[] = u"<Paper ID>";

// The tags by chunk, in file order.
constexpr const WCHAR* kChunkTags[] = {kTagDriverName, kTagDevmode,   kTagPaperTable,
                                       kTagTTTable,    kTagPaperName, kTagPaperId};

// A tag's bytes in the file, its terminator included.
template <size_t N>
constexpr SIZE_T TagBytes(const WCHAR (&)[N]) {
    return N * sizeof(WCHAR);
}

// The tag's bytes, compared byte by byte (the file is little-endian, as is
// this machine).
template <size_t N>
BOOL HasTagAt(const BYTE* pb, SIZE_T cb, SIZE_T at, const WCHAR (&tag)[N]) {
    return at <= cb && cb - at >= TagBytes(tag) && memcmp(pb + at, tag, TagBytes(tag)) == 0;
}

// The end of a printer table: its strings are read one by one (each ended by
// a zero unit) until a string begins with the next chunk's tag. 0 when the
// table runs past the file without meeting it.
template <size_t N>
SIZE_T FindTableEnd(const BYTE* pb, SIZE_T cb, SIZE_T at, const WCHAR (&nextTag)[N]) {
    while (at < cb) {
        if (HasTagAt(pb, cb, at, nextTag)) {
            return at;
        }
        // To the end of this string.
        for (;;) {
            if (cb - at < sizeof(WCHAR)) {
                return 0;
            }
            const WORD unit = static_cast<WORD>(pb[at] | (pb[at + 1] << 8));
            at += sizeof(WCHAR);
            if (unit == 0) {
                break;
            }
        }
    }
    return 0;
}

WORD ReadWordLE(const BYTE* pb) { return static_cast<WORD>(pb[0] | (pb[1] << 8)); }

}  // namespace

const DEVMODERANGE g_aPersonalRanges[13] = {
    {522, 32},  {554, 34},  {588, 34},  {944, 50},  {994, 50},  {1188, 42}, {3580, 50},
    {3630, 52}, {3688, 50}, {3738, 66}, {3804, 52}, {3856, 66}, {3922, 52},
};

LPCWSTR GetSettingsDriverName(const MODELDATA* pModel) {
    const DWORD dwPpm = pModel != nullptr ? pModel->hdr.dwPPM : 0;
    if (dwPpm == 45) {
        return u"ZEV Quillstream K4A60 QRIX";
    }
    if (dwPpm == 39) {
        return u"ZEV Quillstream K4A40 QRIX";
    }
    return u"ZEV Quillstream K4A20 QRIX";
}

void StripPersonalFields(DRVDEVMODE* pdm) {
    BYTE* pb = reinterpret_cast<BYTE*>(pdm);
    for (const DEVMODERANGE& r : g_aPersonalRanges) {
        memset(pb + r.wOffset, 0, r.cb);
    }
}

UINT ReadSettingsFile(const BYTE* pb, SIZE_T cb, LPCWSTR pszDriverName, SETTINGSFILEVIEW* pView) {
    if (pb == nullptr || pView == nullptr) {
        return IDS_IMPORT_BADFORMAT;
    }
    memset(pView, 0, sizeof *pView);
    // A file that does not even begin like an export file is another kind of
    // file, not a damaged one.
    if (cb < sizeof(WCHAR) || memcmp(pb, kTagDriverName, sizeof(WCHAR)) != 0) {
        return IDS_IMPORT_OTHERMODEL;
    }
    if (cb > SETTINGSFILE_MAX_BYTES) {
        return IDS_IMPORT_BADFORMAT;
    }
    SIZE_T at = 0;
    if (!HasTagAt(pb, cb, at, kTagDriverName)) {
        return IDS_IMPORT_BADFORMAT;
    }
    at += TagBytes(kTagDriverName);

    // The driver name: this model's name, zero-padded, exactly.
    BYTE abName[SETTINGSFILE_DRIVERNAME_BYTES] = {};
    const int cchName = pszDriverName != nullptr ? lstrlenW(pszDriverName) : 0;
    if (cchName * sizeof(WCHAR) >= sizeof abName) {
        return IDS_IMPORT_BADFORMAT;
    }
    memcpy(abName, pszDriverName, cchName * sizeof(WCHAR));
    if (cb - at < sizeof abName || memcmp(pb + at, abName, sizeof abName) != 0) {
        return IDS_IMPORT_BADFORMAT;
    }
    pView->pbDriverName = pb + at;
    at += sizeof abName;

    if (!HasTagAt(pb, cb, at, kTagDevmode)) {
        return IDS_IMPORT_BADFORMAT;
    }
    at += TagBytes(kTagDevmode);
    if (cb - at < sizeof(DRVDEVMODE)) {
        return IDS_IMPORT_BADFORMAT;
    }
    pView->pbDevmode = pb + at;
    at += sizeof(DRVDEVMODE);

    // The two printer tables, each running to the next chunk's tag.
    if (!HasTagAt(pb, cb, at, kTagPaperTable)) {
        return IDS_IMPORT_BADFORMAT;
    }
    at += TagBytes(kTagPaperTable);
    const SIZE_T endPaper = FindTableEnd(pb, cb, at, kTagTTTable);
    if (endPaper == 0) {
        return IDS_IMPORT_BADFORMAT;
    }
    pView->pbPaperTable = pb + at;
    pView->cbPaperTable = static_cast<DWORD>(endPaper - at);
    at = endPaper + TagBytes(kTagTTTable);
    const SIZE_T endTT = FindTableEnd(pb, cb, at, kTagPaperName);
    if (endTT == 0) {
        return IDS_IMPORT_BADFORMAT;
    }
    pView->pbTTTable = pb + at;
    pView->cbTTTable = static_cast<DWORD>(endTT - at);
    at = endTT + TagBytes(kTagPaperName);

    // The paper chunks: N names of 128 bytes, the ID tag, N words, and the
    // file's end; N follows from what is left.
    const SIZE_T cbLeft = cb - at;
    const SIZE_T cbPerForm = SETTINGSFILE_PAPERNAME_BYTES + sizeof(WORD);
    if (cbLeft < TagBytes(kTagPaperId) || (cbLeft - TagBytes(kTagPaperId)) % cbPerForm != 0) {
        return IDS_IMPORT_BADFORMAT;
    }
    const SIZE_T cForms = (cbLeft - TagBytes(kTagPaperId)) / cbPerForm;
    if (cForms > 0xFFFF) {
        return IDS_IMPORT_BADFORMAT;
    }
    const SIZE_T atIdTag = at + cForms * SETTINGSFILE_PAPERNAME_BYTES;
    if (!HasTagAt(pb, cb, atIdTag, kTagPaperId)) {
        return IDS_IMPORT_BADFORMAT;
    }
    pView->pbPaperNames = pb + at;
    pView->pbPaperIds = pb + atIdTag + TagBytes(kTagPaperId);
    pView->cForms = static_cast<DWORD>(cForms);

    // The listed forms come first: each a position within the form count,
    // each name ended inside its entry; the rest is zero.
    BOOL fPacked = TRUE;
    for (SIZE_T i = 0; i < cForms; ++i) {
        const WORD wId = ReadWordLE(pView->pbPaperIds + i * sizeof(WORD));
        if (wId == 0) {
            fPacked = FALSE;
            continue;
        }
        if (!fPacked || wId > cForms) {
            return IDS_IMPORT_BADFORMAT;
        }
        const BYTE* pbName = pView->pbPaperNames + i * SETTINGSFILE_PAPERNAME_BYTES;
        if (ReadWordLE(pbName + SETTINGSFILE_PAPERNAME_BYTES - sizeof(WCHAR)) != 0) {
            return IDS_IMPORT_BADFORMAT;
        }
    }
    return 0;
}

PFORM_INFO_1W EnumSpoolerForms(HANDLE hPrinter, LPDWORD pcForms) {
    *pcForms = 0;
    DWORD cbNeeded = 0;
    DWORD cReturned = 0;
    EnumFormsW(hPrinter, 1, nullptr, 0, &cbNeeded, &cReturned);
    if (cbNeeded == 0) {
        return nullptr;
    }
    LPBYTE pb = static_cast<LPBYTE>(GlobalAlloc(GPTR, cbNeeded));
    if (pb == nullptr) {
        return nullptr;
    }
    if (!EnumFormsW(hPrinter, 1, pb, cbNeeded, &cbNeeded, &cReturned)) {
        GlobalFree(pb);
        return nullptr;
    }
    *pcForms = cReturned;
    return reinterpret_cast<PFORM_INFO_1W>(pb);
}

BOOL AppendSettingsChunk(HANDLE hFile, SETTINGSCHUNK eChunk, LPCVOID pb, DWORD cb) {
    if (eChunk < CHUNK_DRIVERNAME || eChunk > CHUNK_PAPERID) {
        return FALSE;
    }
    const WCHAR* pszTag = kChunkTags[eChunk];
    const DWORD cbTag = static_cast<DWORD>((lstrlenW(pszTag) + 1) * sizeof(WCHAR));
    return AppendToFile(hFile, pszTag, cbTag) && (cb == 0 || AppendToFile(hFile, pb, cb));
}
