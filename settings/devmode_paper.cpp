// The devmode's paper and output-paper fields set from a spooler form, and the
// installed-option slots' key strings. Forms measure in micrometres, the
// devmode in 0.1 mm (micrometres divided by 100, truncated).
#include "devmode.h"

#include "language_module.h"

namespace {

// The 21 slots in order: key string and the model table (input or option devices).
const struct {
    UINT uKey;
    BOOL fInput;
} kSlotKeys[DRV_SLOT_COUNT] = {
    {IDS_KEY_FEEDER1, TRUE}, {IDS_KEY_FEEDER2, TRUE}, {IDS_KEY_FEEDER3, TRUE},  {IDS_KEY_FEEDER4, TRUE},
    {IDS_KEY_FEEDER5, TRUE}, {IDS_KEY_MSF, TRUE},     {IDS_KEY_MANUAL, TRUE},   {IDS_KEY_ENV, TRUE},
    {IDS_KEY_DUPLEX, FALSE}, {IDS_KEY_SORTER, FALSE}, {IDS_KEY_PLOTTER, FALSE}, {IDS_KEY_NIC, FALSE},
    {IDS_KEY_RCC, FALSE},    {IDS_KEY_FIN1, FALSE},   {IDS_KEY_FIN2, FALSE},    {IDS_KEY_LCS, FALSE},
    {IDS_KEY_FUT, FALSE},    {IDS_KEY_HDD, FALSE},    {IDS_KEY_MP, TRUE},       {IDS_KEY_INN, FALSE},
    {IDS_KEY_HCS, FALSE},
};

WORD ToTenthsMm(LONG lMicrometres) { return static_cast<WORD>(lMicrometres / 100); }

}  // namespace

void SetDevmodeForm(DRVDEVMODE* pdm, const FORM_INFO_1W* pForm, DWORD iForm) {
    pdm->dm.dmPaperSize = static_cast<SHORT>(iForm + 1);
    pdm->dm.dmPaperLength = static_cast<SHORT>(ToTenthsMm(pForm->Size.cy));
    pdm->dm.dmPaperWidth = static_cast<SHORT>(ToTenthsMm(pForm->Size.cx));
    CopyDevmodeText(pdm->dm.dmFormName, CCHFORMNAME, pForm->pName);
}

void SetDevmodeOutPaper(DRVDEVMODE* pdm, const FORM_INFO_1W* pForm, DWORD iForm) {
    pdm->ext.wOutPaperIndex = static_cast<WORD>(iForm + 1);
    pdm->ext.wOutPaperLength = ToTenthsMm(pForm->Size.cy);
    pdm->ext.wOutPaperWidth = ToTenthsMm(pForm->Size.cx);
    CopyDevmodeText(pdm->ext.szOutPaperName, 32, pForm->pName);
}

void ClearDevmodeOutPaper(DRVDEVMODE* pdm) {
    pdm->ext.wOutPaperIndex = 0;
    pdm->ext.wOutPaperLength = 0;
    pdm->ext.wOutPaperWidth = 0;
    pdm->ext.szOutPaperName[0] = 0;
}

UINT GetSlotKeyStringId(DWORD iSlot) { return iSlot < DRV_SLOT_COUNT ? kSlotKeys[iSlot].uKey : 0; }

BOOL IsInputDeviceSlot(DWORD iSlot) { return iSlot < DRV_SLOT_COUNT ? kSlotKeys[iSlot].fInput : FALSE; }

BOOL IsSlotInstalled(const DRVDEVMODE* pdm, DWORD iSlot) {
    return iSlot < DRV_SLOT_COUNT && (pdm->ext.aDevSlots[iSlot].wFlags & DEVSLOT_INSTALLED) != 0;
}
