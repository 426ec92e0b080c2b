// The spooler's form list filtered to the paper window: forms the printers
// cannot take are blanked in place so that every position stays a valid
// dmPaperSize value.
#include "forms.h"

#include "model_data.h"

namespace {

bool IsLongPaper(const FORM_INFO_1W* f) {
    return f->pName && lstrcmpW(f->pName, LONG_PAPER_NAME) == 0 && f->Size.cx == LONG_PAPER_WIDTH &&
           f->Size.cy == LONG_PAPER_LENGTH;
}

// The form list, every entry outside the window blanked (its name, which
// lives in the same buffer, made empty).
PFORM_INFO_1W EnumFormsFiltered(HANDLE hPrinter, LPDWORD pcForms, LONG lMinLength) {
    if (pcForms) *pcForms = 0;
    if (!hPrinter) return nullptr;
    DWORD cbNeeded = 0, cReturned = 0;
    if (EnumFormsW(hPrinter, 1, nullptr, 0, &cbNeeded, &cReturned) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
        cbNeeded == 0)
        return nullptr;
    LPBYTE p = static_cast<LPBYTE>(GlobalAlloc(GPTR, cbNeeded));
    if (!p) return nullptr;
    if (!EnumFormsW(hPrinter, 1, p, cbNeeded, &cbNeeded, &cReturned) ||
        static_cast<SIZE_T>(cReturned) * sizeof(FORM_INFO_1W) > cbNeeded) {
        GlobalFree(p);
        return nullptr;
    }
    PFORM_INFO_1W forms = reinterpret_cast<PFORM_INFO_1W>(p);
    for (DWORD i = 0; i < cReturned; i++) {
        if (IsUsableForm(&forms[i], lMinLength)) continue;
        forms[i].Flags = 0;
        forms[i].Size = {0, 0};
        forms[i].ImageableArea = {0, 0, 0, 0};
        if (forms[i].pName) forms[i].pName[0] = 0;
    }
    if (pcForms) *pcForms = cReturned;
    return forms;
}

}  // namespace

BOOL IsUsableForm(const FORM_INFO_1W* pForm, LONG lMinLength) {
    if (!pForm) return FALSE;
    if (IsLongPaper(pForm)) return TRUE;
    LONG w = pForm->Size.cx, l = pForm->Size.cy;
    return w >= FORM_MIN_WIDTH && w <= FORM_MAX_WIDTH && l >= lMinLength && l <= FORM_MAX_LENGTH;
}

BOOL IsBlankedForm(const FORM_INFO_1W* pForm) {
    return pForm && (!pForm->pName || pForm->pName[0] == 0) && pForm->Size.cx == 0 && pForm->Size.cy == 0;
}

DWORD FindFormByName(const FORM_INFO_1W* pForms, DWORD cForms, LPCWSTR pszName) {
    if (!pForms || !pszName) return static_cast<DWORD>(-1);
    for (DWORD i = 0; i < cForms; i++) {
        // A blanked entry has an empty name; an empty dmFormName must not
        // pick it.
        if (IsBlankedForm(&pForms[i]) || !pForms[i].pName) continue;
        if (lstrcmpW(pForms[i].pName, pszName) == 0) return i;
    }
    return static_cast<DWORD>(-1);
}

PFORM_INFO_1W EnumUsableForms(HANDLE hPrinter, LPDWORD pcForms, const MODELDATA* pModel) {
    LONG lMin = pModel && static_cast<LONG>(pModel->hdr.dwVersion) >= 4 ? FORM_MIN_LENGTH_V4 : FORM_MIN_LENGTH;
    return EnumFormsFiltered(hPrinter, pcForms, lMin);
}

PFORM_INFO_1W EnumValidForms(HANDLE hPrinter, LPDWORD pcForms) {
    return EnumFormsFiltered(hPrinter, pcForms, FORM_MIN_LENGTH);
}
