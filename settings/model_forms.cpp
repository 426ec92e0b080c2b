// Registration of the model's papers as spooler forms. The interface module
// calls it when a printer is initialised, upgraded or its sheet is opened;
// the installer gets it through the printer's initialise event.
#include "model_forms.h"

#include "forms.h"
#include "model_data.h"

namespace {

const WCHAR kAddFormsValue[] = u"DAT_AddForms";

// DAT_AddForms, 0 when it is missing or not a DWORD.
DWORD ReadAddFormsMark(HANDLE hPrinter) {
    DWORD dwType = 0, dwValue = 0, cbNeeded = 0;
    if (GetPrinterDataW(hPrinter, const_cast<LPWSTR>(kAddFormsValue), &dwType, reinterpret_cast<LPBYTE>(&dwValue),
                        sizeof dwValue, &cbNeeded) != ERROR_SUCCESS ||
        cbNeeded != sizeof dwValue) {
        return 0;
    }
    return dwValue;
}

BOOL WriteAddFormsMark(HANDLE hPrinter, DWORD dwValue) {
    return SetPrinterDataW(hPrinter, const_cast<LPWSTR>(kAddFormsValue), REG_DWORD, reinterpret_cast<LPBYTE>(&dwValue),
                           sizeof dwValue) == ERROR_SUCCESS;
}

// The flags of the spooler's form of that name; FALSE when there is none.
BOOL FindSpoolerForm(const FORM_INFO_1W* pForms, DWORD cForms, LPCWSTR pszName, DWORD* pdwFlags) {
    for (DWORD i = 0; i < cForms; ++i) {
        if (pForms[i].pName != nullptr && pForms[i].pName[0] != 0 && lstrcmpiW(pForms[i].pName, pszName) == 0) {
            *pdwFlags = pForms[i].Flags;
            return TRUE;
        }
    }
    return FALSE;
}

// The whole form list, blanked entries included; none on failure.
PFORM_INFO_1W EnumAllForms(HANDLE hPrinter, DWORD* pcForms) {
    DWORD cbNeeded = 0, cForms = 0;
    *pcForms = 0;
    if (EnumFormsW(hPrinter, 1, nullptr, 0, &cbNeeded, &cForms) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
        cbNeeded == 0) {
        return nullptr;
    }
    auto* pForms = static_cast<PFORM_INFO_1W>(GlobalAlloc(GPTR, cbNeeded));
    if (pForms == nullptr) return nullptr;
    if (!EnumFormsW(hPrinter, 1, reinterpret_cast<LPBYTE>(pForms), cbNeeded, &cbNeeded, &cForms)) {
        GlobalFree(pForms);
        return nullptr;
    }
    *pcForms = cForms;
    return pForms;
}

}  // namespace

BOOL RegisterModelForms(HANDLE hPrinter, const MODELDATA* pModel) {
    if (hPrinter == nullptr || pModel == nullptr) return FALSE;
    if (ReadAddFormsMark(hPrinter) > 0) return TRUE;
    const DWORD cRows = ModelTableCount(pModel, MT_FORMPORT);
    for (DWORD i = 0; i < cRows; ++i) {
        const MODELFORM* pRow = GetModelForm(pModel, MT_FORMPORT, i);
        if (pRow == nullptr) continue;
        FORM_INFO_1W form = {};
        form.Flags = FORM_PRINTER;
        form.pName = const_cast<LPWSTR>(ModelString(pModel, pRow->offName));
        form.Size.cx = static_cast<LONG>(pRow->dwWidth);
        form.Size.cy = static_cast<LONG>(pRow->dwLength);
        form.ImageableArea.left = static_cast<LONG>(pRow->dwLeft);
        form.ImageableArea.top = static_cast<LONG>(pRow->dwTop);
        form.ImageableArea.right = static_cast<LONG>(pRow->dwRight);
        form.ImageableArea.bottom = static_cast<LONG>(pRow->dwBottom);
        if (form.pName[0] == 0) continue;
        // A name the spooler has already (the standard papers) is refused; the
        // existing form stays at its position.
        AddFormW(hPrinter, 1, reinterpret_cast<LPBYTE>(&form));
    }
    return WriteAddFormsMark(hPrinter, DAT_ADDFORMS_DONE);
}

BOOL RemoveModelForms(HANDLE hPrinter, const MODELDATA* pModel) {
    if (hPrinter == nullptr || pModel == nullptr) return FALSE;
    if (ReadAddFormsMark(hPrinter) == 0) return TRUE;
    DWORD cForms = 0;
    PFORM_INFO_1W pForms = EnumAllForms(hPrinter, &cForms);
    if (pForms == nullptr) return FALSE;
    BOOL bDeleted = FALSE;
    const DWORD cRows = ModelTableCount(pModel, MT_FORMPORT);
    for (DWORD i = 0; i < cRows; ++i) {
        const MODELFORM* pRow = GetModelForm(pModel, MT_FORMPORT, i);
        if (pRow == nullptr) continue;
        LPCWSTR pszName = ModelString(pModel, pRow->offName);
        DWORD dwFlags = 0;
        // The standard papers share names with model rows; they belong to the
        // spooler and are never deleted here.
        if (pszName[0] == 0 || !FindSpoolerForm(pForms, cForms, pszName, &dwFlags) || (dwFlags & FORM_BUILTIN)) {
            continue;
        }
        if (DeleteFormW(hPrinter, const_cast<LPWSTR>(pszName))) bDeleted = TRUE;
    }
    GlobalFree(pForms);
    if (bDeleted) WriteAddFormsMark(hPrinter, 0);
    return TRUE;
}
