// The job-owner block and the calls into the job-owner helper hwqlmr32: the
// system's texts (document, user and computer names, quotes blanked), the
// pages-per-sheet and tray codes the helper takes, and its answers clamped to
// the room the block offers.
#include "job_owner.h"

#include <cstring>

#include "helper_module.h"
#include "model_data.h"

namespace {

// Copies an ANSI text cut at a whole character to at most cbMax bytes into
// pszOut (cbMax + 1 bytes, terminated).
void CopyAnsiFit(LPSTR pszOut, LPCSTR pszText, INT cbMax) {
    const INT cb = AnsiFitLength(pszText, cbMax);
    std::memcpy(pszOut, pszText, static_cast<size_t>(cb));
    pszOut[cb] = 0;
}

// The job's document name (JOB_INFO_2 level 2), empty when the job cannot be read.
void FillDocumentName(HANDLE hPrinter, DWORD dwJobId, JOBOWNERBLOCK* pBlock) {
    DWORD cbNeeded = 0;
    // The sizing call is expected to fail with ERROR_INSUFFICIENT_BUFFER; any other outcome means
    // there is no job to read. Returning early is enough, since BuildJobOwnerStrings has already
    // zeroed the block.
    if (GetJobW(hPrinter, dwJobId, 2, nullptr, 0, &cbNeeded) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
        cbNeeded < sizeof(JOB_INFO_2W)) {
        return;
    }
    LPBYTE pJob = static_cast<LPBYTE>(GlobalAlloc(GPTR, cbNeeded));
    if (pJob == nullptr) {
        return;
    }
    if (GetJobW(hPrinter, dwJobId, 2, pJob, cbNeeded, &cbNeeded)) {
        const JOB_INFO_2W* pInfo = reinterpret_cast<const JOB_INFO_2W*>(pJob);
        if (pInfo->pDocument != nullptr) {
            // pDocument points into pJob, so the text must be converted before the buffer is
            // freed. The huge unit limit leaves the terminator and JOBOWNER_DOCUMENT_MAX as the
            // only cuts.
            NarrowTextFit(pInfo->pDocument, 0x7FFFFFFF, pBlock->szDocument, JOBOWNER_DOCUMENT_MAX);
        }
    }
    GlobalFree(pJob);
}

struct TRAYNAMECODE {
    const WCHAR* pszName;
    WORD wCode;
};

// Slot names and the codes handed to the helper. Codes may repeat: FEEDER5, MSF and MP share 11.
// GetOwnerTrayCode answers 0 for a name not listed here.
constexpr TRAYNAMECODE kTrayCodes[] = {
    {u"FEEDER1", 1},  {u"FEEDER2", 2}, {u"FEEDER3", 6}, {u"FEEDER4", 7},
    {u"FEEDER5", 11}, {u"MSF", 11},    {u"MANUAL", 8},  {u"MP", 11},
};

// Folds only a to z, so the result does not depend on the user's locale. The texts are equal only
// when both reach their terminator together.
BOOL EqualNoCase(LPCWSTR a, LPCWSTR b) {
    for (;; ++a, ++b) {
        WCHAR ca = *a >= u'a' && *a <= u'z' ? static_cast<WCHAR>(*a - 0x20) : *a;
        WCHAR cb = *b >= u'a' && *b <= u'z' ? static_cast<WCHAR>(*b - 0x20) : *b;
        if (ca != cb) {
            return FALSE;
        }
        if (ca == 0) {
            return TRUE;
        }
    }
}

// A devmode text field of cch units compared with a text.
BOOL FieldEquals(const WCHAR* pField, DWORD cch, LPCWSTR pszText) {
    const DWORD cchText = static_cast<DWORD>(lstrlenW(pszText));
    if (cchText >= cch) {
        return FALSE;  // the field cannot hold it with its terminator
    }
    // The terminator is compared too, so a field that merely begins with the text does not match.
    // For "A4x2->A4" that is nine units, all inside the field because of the length test above.
    for (DWORD i = 0; i <= cchText; ++i) {
        if (pField[i] != pszText[i]) {
            return FALSE;
        }
    }
    return TRUE;
}

}  // namespace

// bTried is set before the attempt, so a helper that could not be loaded is not looked for again
// by the next query. It also stays set after FreeOwnerHelperDll, so the same OWNERHELPER never
// loads the module twice.
HMODULE LoadOwnerHelperDll(OWNERHELPER* pHelper) {
    if (pHelper == nullptr) {
        return nullptr;
    }
    if (!pHelper->bTried) {
        pHelper->bTried = TRUE;
        WCHAR szPath[MAX_PATH];
        if (BuildDriverFolderPath(pHelper->hPrinter, OWNER_HELPER_NAME, szPath, MAX_PATH)) {
            pHelper->hModule = LoadLibraryW(szPath);
        }
    }
    return pHelper->hModule;
}

// A module that did not load and an export that is absent both give a null pointer, which the
// Query functions turn into 0, the value their caller treats as no answer.
FARPROC GetOwnerHelperProc(OWNERHELPER* pHelper, LPCSTR pszName) {
    HMODULE hModule = LoadOwnerHelperDll(pHelper);
    return hModule != nullptr ? GetProcAddress(hModule, pszName) : nullptr;
}

void FreeOwnerHelperDll(OWNERHELPER* pHelper) {
    // Clearing the handle makes a second call harmless.
    if (pHelper != nullptr && pHelper->hModule != nullptr) {
        FreeLibrary(pHelper->hModule);
        pHelper->hModule = nullptr;
    }
}

INT QueryHostAddress(OWNERHELPER* pHelper, LPSTR pszOut, LPDWORD pcbSize, LPDWORD pdwStatus) {
    auto pfn = reinterpret_cast<PFN_WRGETHOSTADDRESS>(
        reinterpret_cast<void*>(GetOwnerHelperProc(pHelper, "WRGetKOVAStringOfHostAddress")));
    return pfn != nullptr ? pfn(pszOut, pcbSize, pdwStatus) : 0;
}

// pcbSize carries the room in pOut on entry and the answer's size on return. The caller must still
// limit that size to its own buffer before using it.
INT QueryOwnerFromInput(OWNERHELPER* pHelper, LPCSTR pszOwner, WORD wPagesPerSheet, WORD wTray, LPBYTE pOut,
                        LPDWORD pcbSize, LPDWORD pdwStatus) {
    auto pfn = reinterpret_cast<PFN_WRGETOWNERFROMINPUT>(
        reinterpret_cast<void*>(GetOwnerHelperProc(pHelper, "WRGetKOVAStringOfJobOwnerFromInputA")));
    return pfn != nullptr ? pfn(OWNER_HELPER_VERSION, pszOwner, wPagesPerSheet, wTray, pOut, pcbSize, pdwStatus) : 0;
}

INT QueryOwnerFromUserHost(OWNERHELPER* pHelper, WORD wPagesPerSheet, WORD wTray, LPBYTE pOut, LPDWORD pcbSize,
                           LPDWORD pdwStatus) {
    auto pfn = reinterpret_cast<PFN_WRGETOWNERFROMUSERHOST>(
        reinterpret_cast<void*>(GetOwnerHelperProc(pHelper, "WRGetKOVAStringOfJobOwnerStringFromUserHostName")));
    return pfn != nullptr ? pfn(OWNER_HELPER_VERSION, wPagesPerSheet, wTray, pOut, pcbSize, pdwStatus) : 0;
}

// Each quote becomes one blank in place, so the text keeps its length and its fit in the block.
void ReplaceQuotes(LPSTR pszText) {
    if (pszText == nullptr) {
        return;
    }
    for (BYTE* p = reinterpret_cast<BYTE*>(pszText); *p != 0; ++p) {
        // The test of p[1] keeps a lone lead byte at the end from carrying the loop past the
        // terminator.
        if (IsDBCSLeadByte(*p) && p[1] != 0) {
            ++p;  // the trail byte may be 0x22 itself
        } else if (*p == '"') {
            *p = ' ';
        }
    }
}

// The two forms that put two pages on one sheet decide before wNup is looked at; otherwise wNup is
// passed on unchanged.
WORD GetOwnerPagesPerSheet(const DRVDEVMODE* pdm) {
    if (pdm == nullptr) {
        return 1;
    }
    const DWORD cch = sizeof(pdm->dm.dmFormName) / sizeof(WCHAR);
    if (FieldEquals(pdm->dm.dmFormName, cch, u"A4x2->A4") || FieldEquals(pdm->dm.dmFormName, cch, u"B5x2->B5")) {
        return 2;
    }
    return pdm->ext.wNup;
}

// Works in two steps: the devmode's source number is turned into the model's slot name, then the
// name into the helper's code. The names link the two because source numbers belong to the model.
WORD GetOwnerTrayCode(const DRVDEVMODE* pdm, const MODELDATA* pModel) {
    if (pdm == nullptr || pModel == nullptr) {
        return 0;
    }
    LPCWSTR pszSlot = nullptr;
    const DWORD cSlots = ModelTableCount(pModel, MT_INPUTSLOT);
    for (DWORD i = 0; i < cSlots && pszSlot == nullptr; ++i) {
        const MODELWORD* pRow = GetModelWord(pModel, MT_INPUTSLOT, i);
        // dmDefaultSource is signed. Without the cast to WORD, a source of 0x8001 would widen to
        // 0xFFFF8001 and match no row.
        if (pRow != nullptr && pRow->dwValue == static_cast<WORD>(pdm->dm.dmDefaultSource)) {
            pszSlot = ModelString(pModel, pRow->offName);
        }
    }
    // A source the model does not list is treated as the model's default slot.
    if (pszSlot == nullptr) {
        const MODELWORD* pDefault = GetModelDefaultInputSlot(pModel);
        if (pDefault == nullptr) {
            return 0;
        }
        pszSlot = ModelString(pModel, pDefault->offName);
    }
    for (const TRAYNAMECODE& entry : kTrayCodes) {
        if (EqualNoCase(pszSlot, entry.pszName)) {
            return entry.wCode;
        }
    }
    return 0;
}

// Skips the first OWNER_ANSWER_SKIP bytes and writes two digits for each byte after them, so 0x4B
// becomes "4B". pszOut needs JOBOWNER_OWNER_DIGITS + 1 bytes; an answer no longer than the skipped
// part gives an empty text.
void EncodeOwnerAnswer(const BYTE* pAnswer, DWORD cbAnswer, LPSTR pszOut) {
    static const char kHex[] = "0123456789ABCDEF";
    DWORD cDigits = 0;
    // Asking for room for two digits stops the output at a whole byte, never between its halves.
    for (DWORD i = OWNER_ANSWER_SKIP; i < cbAnswer && cDigits + 2 <= JOBOWNER_OWNER_DIGITS; ++i) {
        pszOut[cDigits++] = kHex[pAnswer[i] >> 4];
        pszOut[cDigits++] = kHex[pAnswer[i] & 0xF];
    }
    pszOut[cDigits] = 0;
}

// Returns TRUE on each path: a text that cannot be obtained stays empty and does not stop the
// others.
BOOL BuildJobOwnerStrings(HANDLE hPrinter, DWORD dwJobId, const DRVDEVMODE* pdm, JOBOWNERBLOCK* pBlock) {
    if (pBlock == nullptr) {
        return TRUE;
    }
    std::memset(pBlock, 0, sizeof(*pBlock));

    // 1-2. The texts from the system, each cut at a whole character.
    if (dwJobId != 0) {
        FillDocumentName(hPrinter, dwJobId, pBlock);
    }
    CHAR szName[257] = {};
    DWORD cb = sizeof(szName);
    if (GetUserNameA(szName, &cb)) {
        CopyAnsiFit(pBlock->szUserName, szName, JOBOWNER_USER_MAX);
    }
    std::memset(szName, 0, sizeof(szName));
    // GetUserNameA has overwritten cb with its own count, so the full size must be set again.
    cb = sizeof(szName);
    if (GetComputerNameA(szName, &cb)) {
        CopyAnsiFit(pBlock->szComputerName, szName, JOBOWNER_COMPUTER_MAX);
    }
    // Quotes are blanked after the cut, when the texts are already in ANSI form, because
    // ReplaceQuotes steps over double-byte characters.
    ReplaceQuotes(pBlock->szDocument);
    ReplaceQuotes(pBlock->szUserName);
    ReplaceQuotes(pBlock->szComputerName);

    // 3. What the helper is told about the job.
    const WORD wPagesPerSheet = GetOwnerPagesPerSheet(pdm);
    WORD wTray = 0;
    if (pdm != nullptr) {
        // Without model data the tray code stays 0, the same value an unknown slot gives.
        MODELDATA* pModel = AcquireModelData(hPrinter);
        if (pModel != nullptr) {
            wTray = GetOwnerTrayCode(pdm, pModel);
            ReleaseModelData(pModel);
        }
    }

    // 4. The owner string. The helper reports the answer's size; only the
    // bytes that lie inside the buffer it was given are encoded.
    OWNERHELPER helper = {hPrinter, nullptr, FALSE};
    BYTE abAnswer[OWNER_STRING_BUFFER] = {};
    DWORD cbAnswer = sizeof(abAnswer);
    DWORD dwStatus = 0;
    INT iOk = 0;
    if (pdm != nullptr && (pdm->ext.dwFeatures & DXF_OWNERINPUT) != 0) {
        CHAR szOwner[OWNER_INPUT_MAX + 1];
        // The field's own extent is the unit limit, so a field filled to its last unit is not read
        // beyond its end.
        NarrowTextFit(pdm->ext.szOwnerInput, sizeof(pdm->ext.szOwnerInput) / sizeof(WCHAR), szOwner, OWNER_INPUT_MAX);
        iOk = QueryOwnerFromInput(&helper, szOwner, wPagesPerSheet, wTray, abAnswer, &cbAnswer, &dwStatus);
    } else {
        iOk = QueryOwnerFromUserHost(&helper, wPagesPerSheet, wTray, abAnswer, &cbAnswer, &dwStatus);
    }
    if (iOk != 0) {
        // A reported size larger than abAnswer is reduced to the buffer's size before encoding.
        EncodeOwnerAnswer(abAnswer, cbAnswer < sizeof(abAnswer) ? cbAnswer : sizeof(abAnswer), pBlock->szOwner);
    }

    // 5. The host address, its text kept inside the room offered.
    CHAR szHost[OWNER_HOST_BUFFER] = {};
    DWORD cbHost = sizeof(szHost);
    dwStatus = 0;
    if (QueryHostAddress(&helper, szHost, &cbHost, &dwStatus) != 0) {
        // Forces an end to the text in case the helper filled the whole buffer, since the copy
        // below looks for a terminator.
        szHost[OWNER_HOST_BUFFER - 1] = 0;
        CopyAnsiFit(pBlock->szHostAddress, szHost, JOBOWNER_HOST_MAX);
    }

    // 6.
    FreeOwnerHelperDll(&helper);
    return TRUE;
}
