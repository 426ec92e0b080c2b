// Registration of the model's papers as spooler forms, remembered in the
// printer-data value DAT_AddForms (3 after adding, 0 after removing).
#include "model_forms.h"

namespace {

const WCHAR kAddFormsValue[] = u"DAT_AddForms";
constexpr DWORD kFormsAdded = 3;

// DAT_AddForms as a DWORD; 0 when it is missing or not a DWORD.
DWORD ReadAddForms(HANDLE hPrinter) {
    DWORD dwType = 0, dwValue = 0, cbNeeded = 0;
    if (GetPrinterDataW(hPrinter, const_cast<LPWSTR>(kAddFormsValue), &dwType, reinterpret_cast<LPBYTE>(&dwValue),
                        sizeof dwValue, &cbNeeded) != ERROR_SUCCESS ||
        dwType != REG_DWORD || cbNeeded != sizeof dwValue) {
        return 0;
    }
    return dwValue;
}

BOOL WriteAddForms(HANDLE hPrinter, DWORD dwValue) {
    return SetPrinterDataW(hPrinter, const_cast<LPWSTR>(kAddFormsValue), REG_DWORD, reinterpret_cast<LPBYTE>(&dwValue),
                           sizeof dwValue) == ERROR_SUCCESS;
}

}  // namespace

BOOL RegisterModelForms(HANDLE hPrinter, const MODELDATA* pModel) {
    if (hPrinter == nullptr || pModel == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (ReadAddForms(hPrinter) > 0) return TRUE;
    const DWORD cForms = ModelTableCount(pModel, MT_FORMPORT);
    for (DWORD i = 0; i < cForms; ++i) {
        const MODELFORM* pForm = GetModelForm(pModel, MT_FORMPORT, i);
        LPCWSTR pszName = pForm != nullptr ? ModelString(pModel, pForm->offName) : nullptr;
        if (pszName == nullptr || pszName[0] == 0) continue;
        FORM_INFO_1W fi = {};
        fi.Flags = FORM_PRINTER;
        fi.pName = const_cast<LPWSTR>(pszName);
        fi.Size.cx = static_cast<LONG>(pForm->dwWidth);
        fi.Size.cy = static_cast<LONG>(pForm->dwLength);
        fi.ImageableArea.left = static_cast<LONG>(pForm->dwLeft);
        fi.ImageableArea.top = static_cast<LONG>(pForm->dwTop);
        fi.ImageableArea.right = static_cast<LONG>(pForm->dwRight);
        fi.ImageableArea.bottom = static_cast<LONG>(pForm->dwBottom);
        // A name the spooler already has (its built-in A4, say) stays as it is.
        AddFormW(hPrinter, 1, reinterpret_cast<LPBYTE>(&fi));
    }
    return WriteAddForms(hPrinter, kFormsAdded);
}

void RemoveModelForms(HANDLE hPrinter, const MODELDATA* pModel) {
    if (hPrinter == nullptr || pModel == nullptr || ReadAddForms(hPrinter) == 0) return;
    BOOL bDeleted = FALSE;
    const DWORD cForms = ModelTableCount(pModel, MT_FORMPORT);
    for (DWORD i = 0; i < cForms; ++i) {
        const MODELFORM* pForm = GetModelForm(pModel, MT_FORMPORT, i);
        LPCWSTR pszName = pForm != nullptr ? ModelString(pModel, pForm->offName) : nullptr;
        if (pszName == nullptr || pszName[0] == 0) continue;
        // Only a printer form of that name goes; the spooler's own forms stay.
        BYTE ab[sizeof(FORM_INFO_1W) + 256] = {};
        DWORD cbNeeded = 0;
        if (!GetFormW(hPrinter, const_cast<LPWSTR>(pszName), 1, ab, sizeof ab, &cbNeeded)) continue;
        if (reinterpret_cast<const FORM_INFO_1W*>(ab)->Flags & FORM_BUILTIN) continue;
        if (DeleteFormW(hPrinter, const_cast<LPWSTR>(pszName))) bDeleted = TRUE;
    }
    if (bDeleted) WriteAddForms(hPrinter, 0);
}
