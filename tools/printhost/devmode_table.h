// The one table of the DRVDEVMODE's fields the tools know: each field's name
// as `quill devmode` prints it ("dm.dmOrientation", "ext.wNup"), its offset,
// its kind and the dmFields bit that goes with it. `quill devmode` prints and
// sets fields through it, and `quill print --set` finds its fields in it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "devmode.h"

enum DevmodeFieldKind { FK_WORD, FK_SHORT, FK_DWORD, FK_LONG, FK_HEXWORD, FK_HEXDWORD, FK_BYTE, FK_TEXTW, FK_TEXTA };

struct DevmodeField {
    std::string name;
    size_t offset;
    DevmodeFieldKind kind;
    size_t count;      // units of a text field
    DWORD dmFieldBit;  // the dmFields bit a caller's devmode sets with it
};

// Every field, in the order of the record.
const std::vector<DevmodeField>& DevmodeFields();
// The field of a name, with or without its "dm."/"ext." prefix, without
// regard to case; null when no field has it.
const DevmodeField* FindDevmodeField(const std::string& name);
// A field's value as text: numbers in decimal (or 0x... for the flag words),
// texts quoted.
std::string FormatDevmodeField(const DRVDEVMODE& dm, const DevmodeField& f);
// Sets a field from its text form (a number in C notation, or a text that
// fits the field); FALSE, with the field unchanged, when it does not parse.
bool ParseDevmodeField(DRVDEVMODE* pdm, const DevmodeField& f, const std::string& value);
