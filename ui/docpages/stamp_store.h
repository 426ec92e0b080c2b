// The user's stamp store for a printer (the value STAMP_Info of the current
// user's key Software\ZEV\STAMP\<printer>): at most 20 STAMPRECORDs numbered
// 1..n by their position, the first ten the built-in stamps; and the devmode's
// stamp copy.
#pragma once

#include <windows.h>

#include "sheet_state.h"
#include "stamp_record.h"

#define STAMP_BUILTIN_COUNT 10    // numbers 1..10; the pages delete only above
#define STAMP_WRITE_BUILTINS 100  // WriteDefaultStamps: the ten as the whole value
#define STAMP_MSG_STORE_FULL 830  // message shown when a 21st stamp would be added

// The built-in stamp with the number 1..10 in its stored (ANSI) form; FALSE
// for any other number. The texts are Shift-JIS bytes whatever the system's
// code page.
BOOL GetBuiltinStampRecord(INT nNumber, STAMPRECORD* pRecord);

// dwWhich STAMP_WRITE_BUILTINS: the ten built-ins become the whole value
// (the key created when needed). 1..10: the stored record with that number
// goes back to the built-in one, written with the value's type into the
// user's key (a store read from the printer-data copy is thereby copied
// there). Other values do nothing. FALSE when nothing was written.
BOOL WriteDefaultStamps(HANDLE hPrinter, DWORD dwWhich);

// TRUE when the user's key holds a STAMP_Info value (an empty one counts);
// when it does not, writes the built-ins and looks again. The printer-data
// copy plays no part here.
BOOL EnsureStampStore(HANDLE hPrinter);

// The records in the store (the value's size / 780; 0 when nothing reads).
INT CountStamps(HANDLE hPrinter);

// The name of the record with the number, in UTF-16, into pszName (at least
// STAMP_NAME_CCH units); the buffer is left as it was when no record has it.
BOOL GetStampName(HANDLE hPrinter, WORD wNumber, LPWSTR pszName);

// The names (UTF-16, STAMP_NAME_CCH units each) and numbers of the first
// cMax records (at most 20), in order, for the stamp lists; the count filled.
INT ReadStampNames(HANDLE hPrinter, WCHAR (*pszNames)[STAMP_NAME_CCH], WORD* pwNumbers, INT cMax);

BOOL StampExists(HANDLE hPrinter, WORD wNumber);
// The number itself when a record has it, else the number an appended record
// gets (the count + 1; 1 when the store cannot be read).
WORD FindStampNumber(HANDLE hPrinter, WORD wNumber);

// Removes the record with the number and lowers the numbers of those behind
// it. FALSE when no record has it or the write fails.
BOOL DeleteStampRecord(HANDLE hPrinter, WORD wNumber);

// Stores a record given in UTF-16 form: over the record with the number when
// there is one, else appended as number count + 1 whatever its own number
// word says (FindStampNumber tells that number beforehand). With 20 records
// already, message 830 owned by hDlg and nothing written. TRUE when written.
BOOL SaveStampRecord(HWND hDlg, PAGECONTEXT* pCtx, WORD wNumber, const STAMPRECORD* pRecord);

// Numbers are matched with the stored number word read as a signed 16-bit
// value, the first match counting.

// The stored record whose number equals the working (or, for the editor, the
// scratch copy's own record's) number is copied into that devmode's stamp
// record with UTF-16 texts; nothing changes when no record matches.
BOOL LoadSelectedStamp(PAGECONTEXT* pCtx);
BOOL LoadEditedStamp(PAGECONTEXT* pCtx);
// The devmode's stamp record read from the store into UTF-16 in place.
void WidenDevmodeStampText(DRVDEVMODE* pdm);
