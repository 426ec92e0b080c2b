// The model data parser's work area and readers, shared by the parser, the
// packer and their tests. The work area holds every table at full capacity;
// the packer then lays the used rows out as the MODELDATA block.
#pragma once

#include <windows.h>

#include <cstddef>

#include "model_data.h"

// One line of the data file: at most 159 units and a terminator.
#define MODEL_LINE_UNITS 160
// Units of a keyword token that are kept.
#define MODEL_TOKEN_MAX 83

// A string value: cb is its size in bytes with the terminator, 0 when absent.
typedef struct _MODELWORKSTR {
    DWORD cb;
    WCHAR sz[MODEL_NAME_MAX + 1];
} MODELWORKSTR;

// A row of any table: up to seven numbers and two strings. Memory rows use
// adw[0..6]; named-word rows str[0] and adw[0]; resolution rows adw[0] (dpi),
// str[0], adw[1], str[1], adw[2]; form rows str[0] and adw[0..5].
typedef struct _MODELWORKROW {
    DWORD adw[7];
    MODELWORKSTR str[2];
} MODELWORKROW;

typedef struct _MODELWORK {
    MODELHEADER hdr;  // the plain slots; counts are kept in acRows
    MODELWORKSTR strFriendlyName;
    MODELWORKSTR strPrinterName;
    BOOL fDefaultMemory;
    MODELWORKROW rowDefaultMemory;
    BOOL fDefaultInputSlot;
    MODELWORKROW rowDefaultInputSlot;
    BOOL fDefaultForm;
    MODELWORKROW rowDefaultForm;
    DWORD acRows[MT_COUNT];
    MODELWORKROW* apRows[MT_COUNT];  // point into aRowStore
    MODELWORKROW aRowStore[4 * MODEL_SMALL_TABLE_MAX + 8 * MODEL_LARGE_TABLE_MAX];
} MODELWORK;

// The line reader over the data in memory (two bytes per unit, little-endian).
typedef struct _MODELREADER {
    const BYTE* pData;
    size_t cbData;
    size_t ib;  // next byte to read
    WCHAR line[MODEL_LINE_UNITS];
    DWORD cchLine;
    DWORD ich;  // cursor in line
} MODELREADER;

// Starts reading pData; a leading byte-order mark is skipped.
void InitModelReader(MODELREADER* pr, const BYTE* pData, size_t cbData);
// Reads the next line that holds more than blanks; FALSE at end of data.
BOOL ReadModelLine(MODELREADER* pr);
// Moves the cursor over blanks and tabs.
void SkipBlanks(MODELREADER* pr);
// Reads the keyword token at the cursor: ':' dropped, ';' kept and ending it,
// at most MODEL_TOKEN_MAX units kept. Returns its length.
DWORD ReadToken(MODELREADER* pr, WCHAR* pszToken, DWORD cchToken);
// Id of a keyword (1..27), 0 when unknown.
DWORD FindKeyword(LPCWSTR pszToken);
// TRUE when the two keywords are equal (exact comparison).
BOOL EqualKeyword(LPCWSTR a, LPCWSTR b);
// Reads the line's keyword and gives its id; 0 for an unknown or empty token.
DWORD ReadKeywordId(MODELREADER* pr);

// Value readers, as the file's grammar says. The number readers move on to
// the next line when the current one is used up.
LONG ReadDecimal(MODELREADER* pr);
DWORD ReadHex(MODELREADER* pr);
// Reads a string into ps, keeping at most cchMax characters.
void ReadQuotedString(MODELREADER* pr, MODELWORKSTR* ps, DWORD cchMax);

// Keyword ids, the positions in the keyword table.
enum {
    KW_VERSION = 1,
    KW_FRIENDLYNAME,
    KW_PRINTERNAME,
    KW_PPM,
    KW_PRIVATEID,
    KW_DEFAULTLOCALDAY,
    KW_DEFAULTLOCALTIME,
    KW_FLAGS,
    KW_PRESETFLAGS,
    KW_SUPPORTFEATURE,
    KW_DEFAULTMEMORYSIZE,
    KW_MEMORYSIZE,
    KW_DEFAULTRESOLUTION,
    KW_RESOLUTION,
    KW_DEFAULTINPUTSLOT,
    KW_INPUTSLOT,
    KW_INPUTDEVICE,
    KW_OPTIONDEVICE,
    KW_FORMDEVICE,
    KW_MAXFORM,
    KW_MINFORM,
    KW_DEFAULTFORM,
    KW_FORMPORT,
    KW_FORMLAND,
    KW_FORMPORTCOMPATIBLE,
    KW_FORMLANDCOMPATIBLE,
    KW_APPLICATION,
    KW_COUNT = KW_APPLICATION
};

// Prepares a zeroed work area (points the tables into its row store).
void InitModelWork(MODELWORK* pw);
// Parses the whole data into the work area.
void ParseModelData(MODELWORK* pw, const BYTE* pData, size_t cbData);
// Size of the block the work area packs into.
DWORD SizeModelData(const MODELWORK* pw);
// Packs the work area into a zeroed block of cbBlock bytes (from SizeModelData).
void PackModelData(const MODELWORK* pw, BYTE* pBlock, DWORD cbBlock);
