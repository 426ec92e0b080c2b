// Byte-string helpers for the QRIX decoder tests: hexadecimal text to bytes,
// ASCII pieces, big-endian numbers and concatenation, so that each test writes its
// stream as the driver's formats give it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// "1C 66 50" -> {0x1C, 0x66, 0x50}; blanks between bytes are optional.
inline Bytes Hex(const std::string& text) {
    Bytes b;
    int hi = -1;
    for (char ch : text) {
        int v = ch >= '0' && ch <= '9'   ? ch - '0'
                : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                                         : -1;
        if (v < 0) continue;
        if (hi < 0) {
            hi = v;
        } else {
            b.push_back(static_cast<uint8_t>(hi * 16 + v));
            hi = -1;
        }
    }
    return b;
}

inline Bytes Ascii(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline Bytes Be16(unsigned v) { return {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}; }

inline Bytes Be32(uint32_t v) {
    return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
            static_cast<uint8_t>(v)};
}

inline void Append(Bytes*) {}
template <class... Rest>
void Append(Bytes* out, const Bytes& first, const Rest&... rest) {
    out->insert(out->end(), first.begin(), first.end());
    Append(out, rest...);
}

template <class... Parts>
Bytes Cat(const Parts&... parts) {
    Bytes b;
    Append(&b, parts...);
    return b;
}

inline std::string HexText(const Bytes& b) {
    static const char d[] = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < b.size(); ++i) {
        if (i) s += ' ';
        s += d[b[i] >> 4];
        s += d[b[i] & 15];
    }
    return s;
}
