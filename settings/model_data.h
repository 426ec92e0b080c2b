// MODELDATA: the model data block. The model data file (UTF-16 keyword lines)
// is parsed into one contiguous little-endian block that is also the content of
// the QXB cache file beside it; each module shares one loaded block under a lock.
#pragma once

#include <windows.h>

#include <cstddef>

#include "devmode.h"  // DEVSLOT

// ---------------------------------------------------------------------------
// Block layout. Every position is a byte offset from the start of the block;
// strings are UTF-16 with a terminating NUL. The layout is a stored format
// (the QXB file), so the records below are asserted field by field.

#define MODELHEADER_SLOTS 43
#define MODELHEADER_SIZE 172  // 43 DWORD slots

typedef struct _MODELHEADER {
    DWORD cbSize;                 // 0: size of the whole block in bytes
    DWORD dwVersion;              // 1: *Version
    DWORD offFriendlyName;        // 2: 0 when the file gives no *FriendlyName
    DWORD offPrinterName;         // 3: 0 when the file gives no *PrinterName
    DWORD dwPPM;                  // 4: *PPM
    DWORD dwPrivateId;            // 5: *PrivateID
    DWORD dwDefaultLocalDay;      // 6: *DefaultLocalDay, YYYYMMDD
    DWORD dwDefaultLocalTime;     // 7: *DefaultLocalTime, HHMM
    DWORD dwFlags;                // 8: *Flags
    DWORD dwPresetFlags;          // 9: *PresetFlags
    DWORD dwReserved10;           // 10: 0
    DWORD cMemorySize;            // 11
    DWORD offMemorySize;          // 12
    DWORD offDefaultMemorySize;   // 13
    DWORD cSupportFeature;        // 14
    DWORD offSupportFeature;      // 15
    DWORD cResolution;            // 16
    DWORD offResolution;          // 17
    DWORD dwDefaultResolution;    // 18: dpi
    DWORD cInputSlot;             // 19
    DWORD offInputSlot;           // 20
    DWORD offDefaultInputSlot;    // 21
    DWORD cInputDevice;           // 22
    DWORD offInputDevice;         // 23
    DWORD cOptionDevice;          // 24
    DWORD offOptionDevice;        // 25
    DWORD cFormDevice;            // 26
    DWORD offFormDevice;          // 27
    DWORD dwMaxFormWidth;         // 28: micrometres
    DWORD dwMaxFormLength;        // 29
    DWORD dwMinFormWidth;         // 30
    DWORD dwMinFormLength;        // 31
    DWORD cFormPort;              // 32
    DWORD offFormPort;            // 33
    DWORD cFormLand;              // 34
    DWORD offFormLand;            // 35
    DWORD cFormPortCompatible;    // 36
    DWORD offFormPortCompatible;  // 37
    DWORD cFormLandCompatible;    // 38
    DWORD offFormLandCompatible;  // 39
    DWORD offDefaultForm;         // 40
    DWORD cApplication;           // 41
    DWORD offApplication;         // 42
} MODELHEADER, *PMODELHEADER;

// The block: the header, then the tables and strings it points at.
typedef struct _MODELDATA {
    MODELHEADER hdr;
} MODELDATA, *PMODELDATA;

// *MemorySize row and the *DefaultMemorySize record: 28 bytes.
typedef struct _MODELMEMORY {
    DWORD dwSizeKB;     // memory size in KB
    DWORD adwLimit[6];  // the rendering limits taken for that memory size
} MODELMEMORY, *PMODELMEMORY;

// Named-word row (*SupportFeature, *InputSlot, *InputDevice, *OptionDevice,
// *FormDevice, *Application) and the *DefaultInputSlot record: 8 bytes.
typedef struct _MODELWORD {
    DWORD offName;
    DWORD dwValue;
} MODELWORD, *PMODELWORD;

// *Resolution row: 20 bytes. The first string and number are the halftone
// pattern name and gamma used before Windows 5.1, the second pair from 5.1 on.
typedef struct _MODELRESOLUTION {
    DWORD dwDpi;
    DWORD offPattern;    // first string
    DWORD dwGamma;       // second number
    DWORD offPatternXp;  // second string
    DWORD dwGammaXp;     // third number
} MODELRESOLUTION, *PMODELRESOLUTION;

// MODELFORM: *DefaultForm and the rows of the four form tables: 32 bytes,
// sizes and imageable edges in micrometres.
typedef struct _MODELFORM {
    DWORD dwReserved;  // 0
    DWORD offName;
    DWORD dwWidth;
    DWORD dwLength;
    DWORD dwLeft;
    DWORD dwTop;
    DWORD dwRight;
    DWORD dwBottom;
} MODELFORM, *PMODELFORM;

static_assert(sizeof(MODELHEADER) == MODELHEADER_SIZE, "MODELHEADER is 43 slots");
static_assert(offsetof(MODELHEADER, dwReserved10) == 10 * 4);
static_assert(offsetof(MODELHEADER, dwDefaultResolution) == 18 * 4);
static_assert(offsetof(MODELHEADER, offDefaultInputSlot) == 21 * 4);
static_assert(offsetof(MODELHEADER, dwMaxFormWidth) == 28 * 4);
static_assert(offsetof(MODELHEADER, offDefaultForm) == 40 * 4);
static_assert(offsetof(MODELHEADER, offApplication) == 42 * 4);
static_assert(sizeof(MODELMEMORY) == 28, "memory row is 28 bytes");
static_assert(sizeof(MODELWORD) == 8, "named-word row is 8 bytes");
static_assert(sizeof(MODELRESOLUTION) == 20, "resolution row is 20 bytes");
static_assert(sizeof(MODELFORM) == 32, "MODELFORM is 32 bytes");
static_assert(offsetof(MODELFORM, offName) == 4 && offsetof(MODELFORM, dwBottom) == 28);

// Table limits.
#define MODEL_SMALL_TABLE_MAX 16  // *SupportFeature, *MemorySize, *Resolution, *InputSlot
#define MODEL_LARGE_TABLE_MAX 64  // devices, forms, *Application
#define MODEL_NAME_MAX 127        // characters of *FriendlyName / *PrinterName
#define MODEL_STRING_MAX 79       // characters of every other string

// The tables of the block, for the generic accessors below.
typedef enum _MODELTABLE {
    MT_MEMORYSIZE = 0,
    MT_SUPPORTFEATURE,
    MT_RESOLUTION,
    MT_INPUTSLOT,
    MT_INPUTDEVICE,
    MT_OPTIONDEVICE,
    MT_FORMDEVICE,
    MT_FORMPORT,
    MT_FORMLAND,
    MT_FORMPORTCOMPATIBLE,
    MT_FORMLANDCOMPATIBLE,
    MT_APPLICATION,
    MT_COUNT
} MODELTABLE;

// ---------------------------------------------------------------------------
// Accessors. A block handed out by AcquireModelData or the loaders has been
// checked (every count, offset and string lies inside it), so they need no
// further bounds; every accessor also accepts a null block.

// Count of a table's rows (0 for a null block or an unknown table).
DWORD ModelTableCount(const MODELDATA* pModel, MODELTABLE table);
// Row size of a table in bytes (28, 8, 20 or 32).
DWORD ModelTableRowSize(MODELTABLE table);
// The maximum row count of a table (16 or 64).
DWORD ModelTableLimit(MODELTABLE table);

// A string of the block by offset; u"" for offset 0 or a null block.
LPCWSTR ModelString(const MODELDATA* pModel, DWORD offString);
LPCWSTR GetModelFriendlyName(const MODELDATA* pModel);
LPCWSTR GetModelPrinterName(const MODELDATA* pModel);

// Row i of a table, or none when i is out of range or the table holds another
// kind of row. Word tables: MT_SUPPORTFEATURE, MT_INPUTSLOT, MT_INPUTDEVICE,
// MT_OPTIONDEVICE, MT_FORMDEVICE, MT_APPLICATION. Form tables: MT_FORMPORT,
// MT_FORMLAND, MT_FORMPORTCOMPATIBLE, MT_FORMLANDCOMPATIBLE.
const MODELMEMORY* GetModelMemory(const MODELDATA* pModel, DWORD i);
const MODELRESOLUTION* GetModelResolution(const MODELDATA* pModel, DWORD i);
const MODELWORD* GetModelWord(const MODELDATA* pModel, MODELTABLE table, DWORD i);
const MODELFORM* GetModelForm(const MODELDATA* pModel, MODELTABLE table, DWORD i);

// The single records; none when the file did not give the keyword.
const MODELMEMORY* GetModelDefaultMemory(const MODELDATA* pModel);
const MODELWORD* GetModelDefaultInputSlot(const MODELDATA* pModel);
const MODELFORM* GetModelDefaultForm(const MODELDATA* pModel);

// First row whose name equals pszName exactly (case-sensitive); none otherwise.
const MODELWORD* FindModelWord(const MODELDATA* pModel, MODELTABLE table, LPCWSTR pszName);
const MODELFORM* FindModelForm(const MODELDATA* pModel, MODELTABLE table, LPCWSTR pszName);

// Fill a DEVSLOT from the *InputDevice / *OptionDevice row named pszKeyName.
// pdwCurrent is the current device value or none. The slot stays unchanged
// when no row has that name.
void GetInputDeviceChoice(DEVSLOT* pSlot, const DWORD* pdwCurrent, LPCWSTR pszKeyName, const MODELDATA* pModel);
void GetOptionDeviceChoice(DEVSLOT* pSlot, const DWORD* pdwCurrent, LPCWSTR pszKeyName, const MODELDATA* pModel);

// ---------------------------------------------------------------------------
// The module's shared block.

// Creates the model-data lock; clears the cached block and the use count.
void InitModelDataCache();
// Frees the cached block whatever its use count, then deletes the lock.
void FreeModelDataCache();
// The printer's model block (shared when possible, else private), or none.
// Every user gives it back with ReleaseModelData and never frees it itself.
MODELDATA* AcquireModelData(HANDLE hPrinter);
// The cached block lowers its use count (it stays cached); a private block is freed.
void ReleaseModelData(MODELDATA* pModel);
// Test view of the shared block: its pointer (none when nothing is cached)
// and its use count.
const MODELDATA* GetCachedModelData(DWORD* pcUsers);

// ---------------------------------------------------------------------------
// Loading. Blocks returned here come from the global heap; the caller frees
// them with GlobalFree.

// Two-call copy of the block for the data file: without a buffer, or with a
// size other than the block's, stores the size (0 when it cannot be loaded)
// and returns FALSE; with a buffer of exactly that size copies it, TRUE.
BOOL GetModelData(LPCWSTR pszDataFile, LPBYTE pBuffer, DWORD cbBuffer, LPDWORD pcbNeeded);
// The valid cache file's block, else the parsed data file (and the cache written).
MODELDATA* LoadModelData(LPCWSTR pszDataFile);
// The cache file's block when the cache is valid and its content checks out.
MODELDATA* ReadModelCache(LPCWSTR pszDataFile);
// The parsed data file, or none when it cannot be mapped or memory runs out.
MODELDATA* CompileModelData(LPCWSTR pszDataFile);
// Creates or replaces the cache file with the block; failures are ignored.
void WriteModelCache(LPCWSTR pszDataFile, const MODELDATA* pModel);
// The cache file's path: the data file's with its extension replaced by QXB.
// FALSE when it does not fit cchOut units.
BOOL MakeModelCacheName(LPWSTR pszOut, DWORD cchOut, LPCWSTR pszDataFile);

// Parse a data file's bytes held in memory (byte-order mark optional).
// None when memory runs out.
MODELDATA* CompileModelBuffer(const BYTE* pData, size_t cbData);
// TRUE when cbData bytes form a sound block: slot 0 equals cbData, every count
// is within its table's limit, every table, record and string lies inside the
// block with its terminator. The QXB reader trusts nothing else.
BOOL ValidateModelBlock(const BYTE* pData, size_t cbData);
