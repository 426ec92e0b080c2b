// Helpers of the model data tests: UTF-16LE data-file bytes from test text,
// compiled blocks that free themselves, and little-endian reads of a block.
#pragma once

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>

#include "kernel/text.h"
#include "model_data.h"

struct GlobalDeleter {
    void operator()(void* p) const {
        if (p) GlobalFree(p);
    }
};
using ModelPtr = std::unique_ptr<MODELDATA, GlobalDeleter>;

// The bytes of a data file holding the text, UTF-16LE, with a byte-order mark
// unless told otherwise.
inline std::string ModelFileBytes(const std::u16string& text, bool bom = true) {
    std::string out;
    if (bom) out += "\xFF\xFE";
    for (char16_t c : text) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

inline ModelPtr CompileText(const std::u16string& text, bool bom = true) {
    std::string bytes = ModelFileBytes(text, bom);
    return ModelPtr(CompileModelBuffer(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()));
}

inline DWORD BlockWord(const MODELDATA* p, DWORD offset) {
    const BYTE* b = reinterpret_cast<const BYTE*>(p) + offset;
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<DWORD>(b[3]) << 24);
}

inline DWORD Slot(const MODELDATA* p, int slot) { return BlockWord(p, slot * 4); }

inline std::u16string Str(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }

// Text for failure messages, and a number as UTF-16 text.
inline std::string U8(const char16_t* s) { return QuillUtf16ToUtf8(s); }
inline std::string U8(const std::u16string& s) { return QuillUtf16ToUtf8(s.c_str()); }
inline std::u16string U16Num(long long v) {
    std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
}
