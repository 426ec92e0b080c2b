// Readers of a loaded MODELDATA block: table rows, single records and strings
// by offset, look-ups by name, and the device choices that fill a DEVSLOT from
// the *InputDevice and *OptionDevice rows.
#include "model_data.h"

namespace {

// Pointers to header members let one routine, RowAt, find the count and start of whichever table
// it is asked for, with no switch over the tables.
struct TABLEINFO {
    DWORD MODELHEADER::*count;
    DWORD MODELHEADER::*offset;
    DWORD cbRow;
    DWORD limit;
};

// Indexed directly by MODELTABLE, so the rows must stand in the enum's order. Each row size must
// equal the sizeof of the record that the getters below cast to: 28 MODELMEMORY, 8 MODELWORD, 20
// MODELRESOLUTION, 32 MODELFORM.
const TABLEINFO kTables[MT_COUNT] = {
    {&MODELHEADER::cMemorySize, &MODELHEADER::offMemorySize, 28, MODEL_SMALL_TABLE_MAX},
    {&MODELHEADER::cSupportFeature, &MODELHEADER::offSupportFeature, 8, MODEL_SMALL_TABLE_MAX},
    {&MODELHEADER::cResolution, &MODELHEADER::offResolution, 20, MODEL_SMALL_TABLE_MAX},
    {&MODELHEADER::cInputSlot, &MODELHEADER::offInputSlot, 8, MODEL_SMALL_TABLE_MAX},
    {&MODELHEADER::cInputDevice, &MODELHEADER::offInputDevice, 8, MODEL_LARGE_TABLE_MAX},
    {&MODELHEADER::cOptionDevice, &MODELHEADER::offOptionDevice, 8, MODEL_LARGE_TABLE_MAX},
    {&MODELHEADER::cFormDevice, &MODELHEADER::offFormDevice, 8, MODEL_LARGE_TABLE_MAX},
    {&MODELHEADER::cFormPort, &MODELHEADER::offFormPort, 32, MODEL_LARGE_TABLE_MAX},
    {&MODELHEADER::cFormLand, &MODELHEADER::offFormLand, 32, MODEL_LARGE_TABLE_MAX},
    {&MODELHEADER::cFormPortCompatible, &MODELHEADER::offFormPortCompatible, 32, MODEL_LARGE_TABLE_MAX},
    {&MODELHEADER::cFormLandCompatible, &MODELHEADER::offFormLandCompatible, 32, MODEL_LARGE_TABLE_MAX},
    {&MODELHEADER::cApplication, &MODELHEADER::offApplication, 8, MODEL_LARGE_TABLE_MAX},
};

bool IsValidTable(MODELTABLE t) { return t >= 0 && t < MT_COUNT; }

// Tables whose rows may be read as MODELWORD. A new 8-byte table must be added here too, or
// GetModelWord and FindModelWord find nothing in it.
bool IsWordTable(MODELTABLE t) {
    return t == MT_SUPPORTFEATURE || t == MT_INPUTSLOT || t == MT_INPUTDEVICE || t == MT_OPTIONDEVICE ||
           t == MT_FORMDEVICE || t == MT_APPLICATION;
}

bool IsFormTable(MODELTABLE t) {
    return t == MT_FORMPORT || t == MT_FORMLAND || t == MT_FORMPORTCOMPATIBLE || t == MT_FORMLANDCOMPATIBLE;
}

// The table is checked before it indexes kTables, and the row against the block's own count. Row 2
// of MT_INPUTSLOT lies at offInputSlot + 2 * 8. The stored offset is used unchecked, so the block
// must have been validated before.
const BYTE* RowAt(const MODELDATA* pModel, MODELTABLE t, DWORD i) {
    if (!pModel || !IsValidTable(t) || i >= pModel->hdr.*kTables[t].count) return nullptr;
    return reinterpret_cast<const BYTE*>(pModel) + pModel->hdr.*kTables[t].offset + i * kTables[t].cbRow;
}

// The loop stops at the first difference or at the end of a. The last comparison then holds only
// if both texts ended together: "AB" against "ABC" compares NUL with 'C' and fails.
bool EqualName(LPCWSTR a, LPCWSTR b) {
    while (*a && *a == *b) {
        a++;
        b++;
    }
    return *a == *b;
}

// The device value lists: the value of each mask bit, lowest bit first.
const DWORD kInputDeviceValues[] = {1, 2, 3, 4, 1001, 2001, 3001, 4001, 7, 6};
// A value's position is its mask bit, so reordering or inserting entries changes what stored masks
// mean. The mask has 16 bits, which leaves room for four more values at the end.
const DWORD kOptionDeviceValues[] = {1, 1001, 2001, 3001, 4001, 5001, 5002, 5003, 6001, 7001, 9001, 10001};

// For input devices the value 2 (the standard tray) stands for the trays a
// device reports as 3 or 6, not for 2 itself.
bool Accepts(bool input, DWORD value, DWORD current) {
    // A current value of 2 is therefore not matched by this entry, and the slot keeps its default.
    if (input && value == 2) return current == 3 || current == 6;
    return value == current;
}

// The row's high word becomes the flags, its low word is the mask of allowed values. The lowest
// allowed value is the default, replaced by the current value when the mask admits it. For an
// input row of 0x00010006 the flags are 1 and the default is 2; a current 6 is accepted through
// the entry 2 and stored as 6, while a current 7 leaves 2.
void FillDeviceChoice(DEVSLOT* pSlot, const DWORD* pdwCurrent, LPCWSTR pszKeyName, const MODELDATA* pModel,
                      MODELTABLE table, const DWORD* values, DWORD cValues, bool input) {
    if (!pSlot || !pszKeyName) return;
    const MODELWORD* row = FindModelWord(pModel, table, pszKeyName);
    if (!row) return;
    pSlot->wFlags = HIWORD(row->dwValue);
    DWORD mask = LOWORD(row->dwValue);
    DWORD first = 0;
    while (first < cValues && !(mask & (1u << first))) first++;
    // With no listed bit set, wFlags has already been replaced but wValue keeps what the caller
    // had in it.
    if (first == cValues) return;
    // Stored before the current value is looked at, so that a null or unsupported one still leaves
    // an allowed value.
    pSlot->wValue = static_cast<WORD>(values[first]);
    if (!pdwCurrent) return;
    for (DWORD i = first; i < cValues; i++) {
        if ((mask & (1u << i)) && Accepts(input, values[i], *pdwCurrent)) {
            // The current value itself is stored, not values[i]: for the input entry 2 they
            // differ.
            pSlot->wValue = static_cast<WORD>(*pdwCurrent);
            return;
        }
    }
}

}  // namespace

DWORD ModelTableCount(const MODELDATA* pModel, MODELTABLE table) {
    if (!pModel || !IsValidTable(table)) return 0;
    return pModel->hdr.*kTables[table].count;
}

DWORD ModelTableRowSize(MODELTABLE table) { return IsValidTable(table) ? kTables[table].cbRow : 0; }

DWORD ModelTableLimit(MODELTABLE table) { return IsValidTable(table) ? kTables[table].limit : 0; }

// Offset 0 is the header's cbSize, where no string can start, so it is free to mean "no string".
LPCWSTR ModelString(const MODELDATA* pModel, DWORD offString) {
    if (!pModel || offString == 0) return u"";
    return reinterpret_cast<LPCWSTR>(reinterpret_cast<const BYTE*>(pModel) + offString);
}

// The null test is needed here as well, because the offset is read from the header before
// ModelString could test the block.
LPCWSTR GetModelFriendlyName(const MODELDATA* pModel) {
    return pModel ? ModelString(pModel, pModel->hdr.offFriendlyName) : u"";
}

LPCWSTR GetModelPrinterName(const MODELDATA* pModel) {
    return pModel ? ModelString(pModel, pModel->hdr.offPrinterName) : u"";
}

const MODELMEMORY* GetModelMemory(const MODELDATA* pModel, DWORD i) {
    return reinterpret_cast<const MODELMEMORY*>(RowAt(pModel, MT_MEMORYSIZE, i));
}

const MODELRESOLUTION* GetModelResolution(const MODELDATA* pModel, DWORD i) {
    return reinterpret_cast<const MODELRESOLUTION*>(RowAt(pModel, MT_RESOLUTION, i));
}

// The kind test keeps a row of another layout, such as a 20-byte resolution row, from being read
// as a name and a value.
const MODELWORD* GetModelWord(const MODELDATA* pModel, MODELTABLE table, DWORD i) {
    if (!IsWordTable(table)) return nullptr;
    return reinterpret_cast<const MODELWORD*>(RowAt(pModel, table, i));
}

const MODELFORM* GetModelForm(const MODELDATA* pModel, MODELTABLE table, DWORD i) {
    if (!IsFormTable(table)) return nullptr;
    return reinterpret_cast<const MODELFORM*>(RowAt(pModel, table, i));
}

// A single record is present when the table packed after it does not start
// at the record's own offset.
const MODELMEMORY* GetModelDefaultMemory(const MODELDATA* pModel) {
    // With the record at 172 and the table at 200 the record is present; with both at 172 it is
    // absent. The table's offset thus matters even when its count is 0.
    if (!pModel || pModel->hdr.offMemorySize == pModel->hdr.offDefaultMemorySize) return nullptr;
    return reinterpret_cast<const MODELMEMORY*>(reinterpret_cast<const BYTE*>(pModel) +
                                                pModel->hdr.offDefaultMemorySize);
}

const MODELWORD* GetModelDefaultInputSlot(const MODELDATA* pModel) {
    if (!pModel || pModel->hdr.offInputSlot == pModel->hdr.offDefaultInputSlot) return nullptr;
    return reinterpret_cast<const MODELWORD*>(reinterpret_cast<const BYTE*>(pModel) + pModel->hdr.offDefaultInputSlot);
}

const MODELFORM* GetModelDefaultForm(const MODELDATA* pModel) {
    if (!pModel || pModel->hdr.offFormPort == pModel->hdr.offDefaultForm) return nullptr;
    return reinterpret_cast<const MODELFORM*>(reinterpret_cast<const BYTE*>(pModel) + pModel->hdr.offDefaultForm);
}

const MODELWORD* FindModelWord(const MODELDATA* pModel, MODELTABLE table, LPCWSTR pszName) {
    if (!pszName) return nullptr;
    // A table of another kind counts as empty. Together with the bound on i this means
    // GetModelWord cannot return null in the loop, so row is used untested.
    DWORD n = IsWordTable(table) ? ModelTableCount(pModel, table) : 0;
    for (DWORD i = 0; i < n; i++) {
        const MODELWORD* row = GetModelWord(pModel, table, i);
        if (EqualName(ModelString(pModel, row->offName), pszName)) return row;
    }
    return nullptr;
}

const MODELFORM* FindModelForm(const MODELDATA* pModel, MODELTABLE table, LPCWSTR pszName) {
    if (!pszName) return nullptr;
    DWORD n = IsFormTable(table) ? ModelTableCount(pModel, table) : 0;
    for (DWORD i = 0; i < n; i++) {
        const MODELFORM* row = GetModelForm(pModel, table, i);
        if (EqualName(ModelString(pModel, row->offName), pszName)) return row;
    }
    return nullptr;
}

void GetInputDeviceChoice(DEVSLOT* pSlot, const DWORD* pdwCurrent, LPCWSTR pszKeyName, const MODELDATA* pModel) {
    FillDeviceChoice(pSlot, pdwCurrent, pszKeyName, pModel, MT_INPUTDEVICE, kInputDeviceValues,
                     sizeof(kInputDeviceValues) / sizeof(kInputDeviceValues[0]), true);
}

// Options match by equality only. A mask of 0x0060 allows 5001 and 5002: a current 5002 is kept, a
// current 9001 gives 5001.
void GetOptionDeviceChoice(DEVSLOT* pSlot, const DWORD* pdwCurrent, LPCWSTR pszKeyName, const MODELDATA* pModel) {
    FillDeviceChoice(pSlot, pdwCurrent, pszKeyName, pModel, MT_OPTIONDEVICE, kOptionDeviceValues,
                     sizeof(kOptionDeviceValues) / sizeof(kOptionDeviceValues[0]), false);
}
