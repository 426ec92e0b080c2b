// The print server's built-in forms: the standard Windows list, whose 1-based
// positions are the DMPAPER codes 1 to 118, with the names a Japanese system
// shows for the Japanese papers and the rotated ones.
#pragma once

#include <windef.h>

#include <cstddef>

struct BUILTINFORM {
    const char16_t* name;  // nullptr: a reserved code, kept as a blanked entry
    LONG cx;               // thousandths of a millimetre
    LONG cy;
};

// Entry i is the form at position i + 1; its imageable area is the whole sheet.
size_t BuiltinFormCount();
const BUILTINFORM& BuiltinForm(size_t i);
