// The favorites records of printer data TBL_PresetTable (PRESETRECORD) and
// the built-in favorites the printer-data store writes when the table is
// missing or the user-interface language has changed.
#pragma once

#include <windows.h>

#include <cstddef>

#include "devmode.h"

struct _MODELDATA;
typedef struct _MODELDATA MODELDATA;

#define PRESET_BUILTIN 0x1
#define PRESET_DEFAULT 0x2

#define PRESET_NAME_UNITS 33
#define PRESET_COMMENT_UNITS 257

// A favorite: applying it gives new = (image AND mask) OR (current AND NOT
// mask), byte by byte. Stored one after another in TBL_PresetTable.
typedef struct _PRESETRECORD {
    DWORD dwFlags;                          // 0: PRESET_
    DWORD dwId;                             // 4: its position in the table
    WCHAR szName[PRESET_NAME_UNITS];        // 8
    WCHAR szComment[PRESET_COMMENT_UNITS];  // 74
    BYTE abImage[DRVDEVMODE_SIZE];          // 588: a whole DRVDEVMODE
    BYTE abMask[DRVDEVMODE_SIZE];           // 5160
} PRESETRECORD, *PPRESETRECORD;
#define PRESETRECORD_SIZE 9732
static_assert(sizeof(PRESETRECORD) == PRESETRECORD_SIZE, "PRESETRECORD is 9732 bytes");
static_assert(offsetof(PRESETRECORD, szName) == 8 && offsetof(PRESETRECORD, szComment) == 74);
static_assert(offsetof(PRESETRECORD, abImage) == 588 && offsetof(PRESETRECORD, abMask) == 5160);

// Kinds of built-in favorites, in table order.
enum {
    PRESETKIND_STANDARD = 0,
    PRESETKIND_TWOUP,
    PRESETKIND_DUPLEXLONG,
    PRESETKIND_DUPLEXSHORT,
    PRESETKIND_CONFIDENTIAL,
    PRESETKIND_USERLABEL,
    PRESETKIND_HIGHQUALITY,
    PRESETKIND_COUNT
};

// TRUE when the model's *PresetFlags include the kind (the duplex short-edge
// favorite always; the high-quality one only with bits 3 and 6 both set).
BOOL IsBuiltinFavoriteIncluded(DWORD dwPresetFlags, DWORD dwKind);

// The built-in favorites of the printer's model: a zeroed block of *pcRecords
// records (GlobalFree), names and comments from hLanguage (empty without it).
// None when memory runs out or the model includes none.
PPRESETRECORD BuildBuiltinFavorites(HANDLE hPrinter, const MODELDATA* pModel, HMODULE hLanguage, DWORD* pcRecords);

// Writes the built-ins to TBL_PresetTable: as the table when there is none;
// otherwise each stored record whose flags, id, image and mask equal a
// built-in's is replaced by it (its name and comment follow the language),
// and the table is written back. FALSE when nothing could be built or written.
BOOL WriteBuiltinFavorites(HANDLE hPrinter, const MODELDATA* pModel);
