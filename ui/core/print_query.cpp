// DevQueryPrintEx: whether a queued job's devmode prints as it is. The job's
// devmode is settled as the property sheets would settle it; the first field
// the settling changed names the reason, written to the spooler's error text.
#include <winddiui.h>

#include <cstring>

#include "language_module.h"
#include "message_format.h"
#include "model_data.h"
#include "query_devmode.h"
#include "spooler_queries.h"

namespace {

// DevQueryPrintEx message ids of the language module.
constexpr UINT kMsgNoModelData = 100;
constexpr UINT kMsgNoMemory = 101;

// The job's devmode fields DevQueryPrintEx compares, in order, with the
// message each difference gives.
enum FIELDKIND { FIELD_WORD, FIELD_DWORD, FIELD_FORMNAME };
struct QUERYFIELD {
    DWORD dwField;
    size_t offset;
    FIELDKIND kind;
    UINT idMessage;
};
const QUERYFIELD kQueryFields[] = {
    {DM_ORIENTATION, offsetof(DEVMODEW, dmOrientation), FIELD_WORD, 102},
    {DM_PAPERSIZE, offsetof(DEVMODEW, dmPaperSize), FIELD_WORD, 103},
    {DM_PAPERLENGTH, offsetof(DEVMODEW, dmPaperLength), FIELD_WORD, 104},
    {DM_PAPERWIDTH, offsetof(DEVMODEW, dmPaperWidth), FIELD_WORD, 105},
    {DM_SCALE, offsetof(DEVMODEW, dmScale), FIELD_WORD, 106},
    {DM_COPIES, offsetof(DEVMODEW, dmCopies), FIELD_WORD, 107},
    {DM_DEFAULTSOURCE, offsetof(DEVMODEW, dmDefaultSource), FIELD_WORD, 108},
    {DM_PRINTQUALITY, offsetof(DEVMODEW, dmPrintQuality), FIELD_WORD, 109},
    {DM_COLOR, offsetof(DEVMODEW, dmColor), FIELD_WORD, 110},
    {DM_DUPLEX, offsetof(DEVMODEW, dmDuplex), FIELD_WORD, 111},
    {DM_YRESOLUTION, offsetof(DEVMODEW, dmYResolution), FIELD_WORD, 112},
    {DM_TTOPTION, offsetof(DEVMODEW, dmTTOption), FIELD_WORD, 113},
    {DM_COLLATE, offsetof(DEVMODEW, dmCollate), FIELD_WORD, 114},
    {DM_FORMNAME, offsetof(DEVMODEW, dmFormName), FIELD_FORMNAME, 115},
    {DM_NUP, offsetof(DEVMODEW, dmNup), FIELD_DWORD, 116},
    {DM_ICMMETHOD, offsetof(DEVMODEW, dmICMMethod), FIELD_DWORD, 117},
    {DM_ICMINTENT, offsetof(DEVMODEW, dmICMIntent), FIELD_DWORD, 118},
    {DM_MEDIATYPE, offsetof(DEVMODEW, dmMediaType), FIELD_DWORD, 119},
    {DM_DITHERTYPE, offsetof(DEVMODEW, dmDitherType), FIELD_DWORD, 120},
};

// The job's value of a field, read only where the job's devmode has it.
BOOL FieldDiffers(const QUERYFIELD& f, const DEVMODEW* pdmJob, const DEVMODEW* pdmSettled) {
    const BYTE* pbJob = reinterpret_cast<const BYTE*>(pdmJob);
    const BYTE* pbSettled = reinterpret_cast<const BYTE*>(pdmSettled);
    switch (f.kind) {
    case FIELD_WORD: {
        WORD a, b;
        memcpy(&a, pbJob + f.offset, sizeof a);
        memcpy(&b, pbSettled + f.offset, sizeof b);
        return a != b;
    }
    case FIELD_DWORD: {
        DWORD a, b;
        memcpy(&a, pbJob + f.offset, sizeof a);
        memcpy(&b, pbSettled + f.offset, sizeof b);
        return a != b;
    }
    case FIELD_FORMNAME: {
        WCHAR szJob[CCHFORMNAME + 1] = {};
        memcpy(szJob, pbJob + f.offset, CCHFORMNAME * sizeof(WCHAR));
        return lstrcmpW(szJob, pdmSettled->dmFormName) != 0;
    }
    }
    return FALSE;
}

// The first differing field's message id, 0 when the job prints as it is.
// Fields beyond the job devmode's own size are not compared.
}  // namespace

UINT CompareQueryFields(const DEVMODEW* pdmJob, const DEVMODEW* pdmSettled) {
    // A devmode too short to hold dmFields names no field.
    if (pdmJob->dmSize < offsetof(DEVMODEW, dmFields) + sizeof pdmJob->dmFields) return 0;
    for (const QUERYFIELD& f : kQueryFields) {
        if (!(pdmJob->dmFields & f.dwField)) continue;
        const size_t cbField = f.kind == FIELD_WORD ? 2 : f.kind == FIELD_DWORD ? 4 : CCHFORMNAME * sizeof(WCHAR);
        if (f.offset + cbField > pdmJob->dmSize) continue;
        if (FieldDiffers(f, pdmJob, pdmSettled)) return f.idMessage;
    }
    return 0;
}

namespace {

BOOL RefuseQuery(PDEVQUERYPRINT_INFO pInfo, UINT idMessage) {
    HMODULE hLanguage = LoadLanguageDll(pInfo->hPrinter);
    if (hLanguage != nullptr) {
        DWORD cchNeeded = 0;
        FormatResourceMessage(hLanguage, pInfo->pszErrorStr, pInfo->cchErrorStr, &cchNeeded, u"%!", idMessage);
        pInfo->cchNeeded = cchNeeded;
        FreeLanguageDll(hLanguage);
    }
    return FALSE;
}

}  // namespace

QUILL_EXPORT BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO pInfo) {
    if (pInfo == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (pInfo->pDevMode == nullptr) return TRUE;
    MODELDATA* pModel = AcquireModelData(pInfo->hPrinter);
    if (pModel == nullptr) return RefuseQuery(pInfo, kMsgNoModelData);
    auto* pdm = static_cast<DRVDEVMODE*>(GlobalAlloc(GPTR, sizeof(DRVDEVMODE)));
    if (pdm == nullptr) {
        ReleaseModelData(pModel);
        return RefuseQuery(pInfo, kMsgNoMemory);
    }
    DEVICEINFO info;
    BuildQueryDevmode(pdm, &info, pInfo->pDevMode, pInfo->hPrinter, pModel);
    const UINT idMessage = CompareQueryFields(pInfo->pDevMode, &pdm->dm);
    GlobalFree(pdm);
    ReleaseModelData(pModel);
    return idMessage == 0 ? TRUE : RefuseQuery(pInfo, idMessage);
}
