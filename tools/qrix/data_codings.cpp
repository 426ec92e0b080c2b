// The three data codings inside QRIX commands: delta-row coded raster rows with
// run-length spans, the column coding of glyph bitmaps, and the nibble-packed point
// records of paths and clip paths. Each decoder is exact: it accepts only data that
// fill the given bytes completely and says where they go wrong.
#include <cstdio>
#include <string>

#include "qrix.h"

namespace {

std::string Fmt(const char* fmt, long a, long b = 0, long c = 0) {
    char buf[200];
    snprintf(buf, sizeof buf, fmt, a, b, c);
    return buf;
}

}  // namespace

// Reads the extension of a 0x3F, 0x7F or 0xBF code: one 0xFF per 255, then a final
// byte below 0xFF; n = 63 + 255 x (number of 0xFF) + final.
static bool ReadExtendedCount(const uint8_t* p, size_t n, size_t* at, size_t* count) {
    size_t c = 63;
    while (*at < n && p[*at] == 0xFF) {
        c += 255;
        ++*at;
    }
    if (*at >= n) return false;
    c += p[*at];
    ++*at;
    *count = c;
    return true;
}

bool QrixDecodeDeltaRows(const uint8_t* p, size_t n, int rowBytes, int rows, std::vector<uint8_t>* out,
                         std::string* why) {
    out->clear();
    // Every row ends with its own code, so a row count above the data's length is
    // wrong before a byte is decoded; rows are added as they decode, so that a
    // header's claim costs no memory the data do not back.
    if (static_cast<size_t>(rows) > n) {
        *why = Fmt("%ld rows cannot fit in %ld bytes of delta-row data", rows, static_cast<long>(n));
        return false;
    }
    if (static_cast<uint64_t>(rowBytes) * static_cast<uint64_t>(rows) > kQrixMaxBitmapBytes) {
        *why = Fmt("image of %ld rows of %ld bytes is beyond the decoder's limit", rows, rowBytes);
        return false;
    }
    size_t at = 0;
    for (int r = 0; r < rows; ++r) {
        out->resize(static_cast<size_t>(r + 1) * rowBytes, 0);
        uint8_t* row = out->data() + static_cast<size_t>(r) * rowBytes;
        const uint8_t* above = r ? row - rowBytes : nullptr;  // the first row is coded against zeros
        size_t x = 0;
        for (;;) {
            if (at >= n) {
                *why = Fmt("delta-row data end inside row %ld (at data byte %ld)", r, static_cast<long>(at));
                return false;
            }
            size_t codeAt = at;
            uint8_t code = p[at++];
            if (code == 0x80) {
                if (x != static_cast<size_t>(rowBytes)) {
                    *why = Fmt("row %ld ends after %ld of %ld bytes", r, static_cast<long>(x), rowBytes) +
                           Fmt(" (end code at data byte %ld)", static_cast<long>(codeAt));
                    return false;
                }
                break;
            }
            size_t count = 0;
            int form = 0;  // 1 unchanged, 2 literal, 3 repeat
            if (code >= 0x01 && code <= 0x3E) {
                count = code, form = 1;
            } else if (code == 0x3F || code == 0x7F || code == 0xBF) {
                if (!ReadExtendedCount(p, n, &at, &count)) {
                    *why = Fmt("extended count of code 0x%lx at data byte %ld runs past the end", code,
                               static_cast<long>(codeAt));
                    return false;
                }
                form = code == 0x3F ? 1 : code == 0x7F ? 2 : 3;
            } else if (code >= 0x41 && code <= 0x7E) {
                count = code - 0x40u, form = 2;
            } else if (code >= 0x82 && code <= 0xBE) {
                count = code - 0x80u, form = 3;
            } else {
                *why = Fmt("code 0x%02lx is not a delta-row code (row %ld, data byte %ld)", code, r,
                           static_cast<long>(codeAt));
                return false;
            }
            if (count > static_cast<size_t>(rowBytes) - x) {
                *why = Fmt("code at data byte %ld covers %ld bytes, past the end of row %ld", static_cast<long>(codeAt),
                           static_cast<long>(count), r);
                return false;
            }
            if (form == 1) {
                for (size_t i = 0; i < count; ++i, ++x) row[x] = above ? above[x] : 0;
            } else if (form == 2) {
                if (count > n - at) {
                    *why = Fmt("literal of %ld bytes at data byte %ld runs past the end", static_cast<long>(count),
                               static_cast<long>(codeAt));
                    return false;
                }
                for (size_t i = 0; i < count; ++i, ++x) row[x] = p[at++];
            } else {
                if (at >= n) {
                    *why = Fmt("repeat at data byte %ld lacks its byte", static_cast<long>(codeAt));
                    return false;
                }
                uint8_t b = p[at++];
                for (size_t i = 0; i < count; ++i, ++x) row[x] = b;
            }
        }
    }
    if (at != n) {
        *why = Fmt("%ld bytes follow the last row", static_cast<long>(n - at));
        return false;
    }
    return true;
}

static uint32_t Be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
static uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

bool QrixDecodeColumns(const uint8_t* p, size_t n, QrixBitmap* out, std::string* why) {
    *out = QrixBitmap();
    if (n < 8) {
        *why = Fmt("column block of %ld bytes is shorter than its 8-byte head", static_cast<long>(n));
        return false;
    }
    if (Be32(p) != 0) {
        *why = "column block does not start with four zero bytes";
        return false;
    }
    int width = Be16(p + 4), height = Be16(p + 6);
    if (width % 16) {
        *why = Fmt("column block width %ld is not a multiple of 16", width);
        return false;
    }
    size_t columns = static_cast<size_t>(width / 16);
    if (8 + 4 * columns > n) {
        *why = Fmt("column offsets of %ld columns run past the block's %ld bytes", static_cast<long>(columns),
                   static_cast<long>(n));
        return false;
    }
    size_t masks = (static_cast<size_t>(height) + 31) / 32;
    // Each column holds at least its masks and row 0: check that the block can hold
    // that much before the picture is allocated.
    if (columns * (masks * 4 + (height ? 2 : 0)) > n - (8 + 4 * columns)) {
        *why = Fmt("column block of %ld bytes cannot hold %ld columns of %ld rows", static_cast<long>(n),
                   static_cast<long>(columns), height);
        return false;
    }
    out->width = width;
    out->height = height;
    out->stride = static_cast<int>(columns * 2);
    out->bits.assign(columns * 2 * static_cast<size_t>(height), 0);
    size_t expect = 8 + 4 * columns;  // the columns' data follow one another
    for (size_t c = 0; c < columns; ++c) {
        size_t at = static_cast<size_t>(Be32(p + 8 + 4 * c)) * 4;
        if (at != expect) {
            *why = Fmt("column %ld starts at byte %ld, expected %ld", static_cast<long>(c), static_cast<long>(at),
                       static_cast<long>(expect));
            return false;
        }
        if (masks * 4 > n - at) {
            *why = Fmt("row masks of column %ld run past the block", static_cast<long>(c));
            return false;
        }
        size_t rowsAt = at + masks * 4;
        size_t stored = 0;
        for (int r = 0; r < height; ++r) {
            bool keep = (Be32(p + at + 4 * (r / 32)) >> (r % 32)) & 1;
            if (r == 0 && !keep) {
                *why = Fmt("column %ld does not store row 0", static_cast<long>(c));
                return false;
            }
            uint8_t* dst = out->bits.data() + static_cast<size_t>(r) * out->stride + 2 * c;
            if (keep) {
                size_t src = rowsAt + 2 * stored;
                if (src + 2 > n) {
                    *why = Fmt("stored row %ld of column %ld runs past the block", r, static_cast<long>(c));
                    return false;
                }
                dst[0] = p[src];
                dst[1] = p[src + 1];
                ++stored;
            } else {
                dst[0] = dst[-out->stride];
                dst[1] = dst[-out->stride + 1];
            }
        }
        // Masks may not mark rows beyond the height.
        for (size_t r = static_cast<size_t>(height); r < masks * 32; ++r) {
            if ((Be32(p + at + 4 * (r / 32)) >> (r % 32)) & 1) {
                *why = Fmt("column %ld marks row %ld beyond the height %ld", static_cast<long>(c), static_cast<long>(r),
                           height);
                return false;
            }
        }
        size_t end = rowsAt + 2 * stored;
        if (stored % 2) {
            if (end + 2 > n || p[end] || p[end + 1]) {
                *why = Fmt("column %ld with an odd row count lacks its two zero bytes", static_cast<long>(c));
                return false;
            }
            end += 2;
        }
        expect = end;
    }
    if (expect != n) {
        *why =
            Fmt("column block holds %ld bytes, its columns fill %ld", static_cast<long>(n), static_cast<long>(expect));
        return false;
    }
    return true;
}

namespace {

struct NibbleReader {
    const uint8_t* p;
    size_t n;
    size_t pos = 0;  // in nibbles
    bool Next(int* v) {
        if (pos >= 2 * n) return false;
        uint8_t b = p[pos / 2];
        *v = (pos % 2) ? (b & 0x0F) : (b >> 4);
        ++pos;
        return true;
    }
};

// One axis of a step: the magnitude code of the packed coding. Non-canonical codes
// (a long form for a small magnitude, a negative zero) are refused: the writer
// never makes them.
bool ReadAxis(NibbleReader* r, int32_t* value, std::string* why) {
    size_t at = r->pos;
    int head;
    if (!r->Next(&head)) {
        *why = Fmt("packed data end at nibble %ld", static_cast<long>(at));
        return false;
    }
    bool neg = head & 8;
    int form = head & 7;
    int32_t mag = 0;
    int digits = form == 5 ? 1 : form == 6 ? 2 : form == 7 ? 4 : 0;
    if (!digits) mag = form;
    for (int i = 0; i < digits; ++i) {
        int d;
        if (!r->Next(&d)) {
            *why = Fmt("packed data end inside the step at nibble %ld", static_cast<long>(at));
            return false;
        }
        mag = mag * 16 + d;
    }
    int32_t lo = form == 5 ? 5 : form == 6 ? 16 : form == 7 ? 256 : 0;
    // A step is a 16-bit difference, so no magnitude exceeds 32768 (-32768 itself).
    if (mag < lo || (neg && mag == 0) || mag > (neg ? 32768 : 32767)) {
        *why = Fmt("non-canonical step code at nibble %ld (magnitude %ld)", static_cast<long>(at), mag);
        return false;
    }
    *value = neg ? -mag : mag;
    return true;
}

}  // namespace

bool QrixUnpackRecords(const uint8_t* p, size_t n, size_t records, std::vector<QrixPoint>* out, std::string* why) {
    out->clear();
    NibbleReader r{p, n};
    for (size_t i = 0; i < records; ++i) {
        QrixPoint pt;
        if (!ReadAxis(&r, &pt.x, why) || !ReadAxis(&r, &pt.y, why)) {
            *why += Fmt(" (record %ld of %ld)", static_cast<long>(i), static_cast<long>(records));
            return false;
        }
        out->push_back(pt);
    }
    size_t usedBytes = (r.pos + 1) / 2;
    if (usedBytes != n) {
        *why = Fmt("%ld records fill %ld bytes, the length says %ld", static_cast<long>(records),
                   static_cast<long>(usedBytes), static_cast<long>(n));
        return false;
    }
    if (r.pos % 2 && (p[n - 1] & 0x0F)) {
        *why = "the padding nibble after the last record is not zero";
        return false;
    }
    return true;
}
