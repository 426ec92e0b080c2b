// Packing of recorded source bitmaps: runs of one byte value found eight
// bytes at a time, literals between them, and the way back.
#include "gdi/app/packed_pixels.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace gdi {

namespace {

// How many bytes from p[i] on equal p[i] (at least 1).
size_t RunLength(const BYTE* p, size_t i, size_t cb) {
    // The caller must pass i below cb, as p[i] is read before any check.
    const BYTE v = p[i];
    // The multiplication copies v into all eight bytes, so one XOR compares eight bytes at once:
    // 0x41 becomes 0x4141414141414141.
    const uint64_t all = 0x0101010101010101ull * v;
    size_t j = i + 1;
    // Stops when fewer than eight bytes are left, so nothing past cb is read; the byte loop below
    // finishes the tail.
    while (j + 8 <= cb) {
        uint64_t w;
        memcpy(&w, p + j, 8);
        const uint64_t diff = w ^ all;
        if (diff != 0) {
            // The first byte in memory that differs (little-endian words).
            return j - i + (size_t)(__builtin_ctzll(diff) / 8);
        }
        j += 8;
    }
    while (j < cb && p[j] == v) ++j;
    return j - i;
}

void PutRun(std::vector<BYTE>* code, BYTE v, size_t n) {
    while (n > 0) {
        if (n <= 129) {
            // PackBytes passes only runs of three or more, so a rest this short comes only after a
            // long form with a full count.
            if (n < 3) {
                // A short rest goes as a literal.
                code->push_back((BYTE)(n - 1));
                for (size_t k = 0; k < n; ++k) code->push_back(v);
                return;
            }
            // Lengths 3 to 129 become 0x80 to 0xFE, which keeps 0xFF free for the long form; ten
            // equal bytes give 0x87 and the value.
            code->push_back((BYTE)(0x80 + n - 3));
            code->push_back(v);
            return;
        }
        // The count field holds four bytes, so a longer run is split and the loop goes round for
        // the rest.
        const size_t take = n > 0xFFFFFFFFu ? 0xFFFFFFFFu : n;
        code->push_back(0xFF);
        for (int k = 0; k < 4; ++k) code->push_back((BYTE)(take >> (8 * k)));
        code->push_back(v);
        n -= take;
    }
}

}  // namespace

// Alternates between runs and literals until the input is used up; AA AA AA AA 01 02 becomes 81 AA
// 01 01 02. Empty input gives an empty stream.
void PackBytes(const BYTE* p, size_t cb, std::vector<BYTE>* code) {
    code->clear();
    size_t i = 0;
    while (i < cb) {
        const size_t run = RunLength(p, i, cb);
        if (run >= 3) {
            PutRun(code, p[i], run);
            i += run;
            continue;
        }
        // A literal up to the next run of three or 128 bytes.
        const size_t start = i;
        while (i < cb && i - start < 128) {
            // A pair stays in the literal, since coding it as a run would save nothing. The run at
            // the start is shorter than three, so the first pass does not break and the literal
            // holds at least one byte.
            if (i + 2 < cb && p[i] == p[i + 1] && p[i] == p[i + 2]) break;
            ++i;
        }
        code->push_back((BYTE)(i - start - 1));
        code->insert(code->end(), p + start, p + i);
    }
}

bool UnpackBytes(const BYTE* code, size_t cbCode, BYTE* out, size_t cb) {
    size_t at = 0, o = 0;
    while (at < cbCode) {
        const BYTE c = code[at++];
        if (c < 0x80) {
            const size_t n = (size_t)c + 1;
            // Both at <= cbCode and o <= cb hold throughout, so these subtractions cannot wrap,
            // whatever length the code asks for.
            if (n > cbCode - at || n > cb - o) return false;
            memcpy(out + o, code + at, n);
            at += n, o += n;
            continue;
        }
        size_t n;
        if (c == 0xFF) {
            // Four count bytes and the value must be there; after the count is skipped, at stands
            // on the value, as in the short form.
            if (cbCode - at < 5) return false;
            n = 0;
            for (int k = 0; k < 4; ++k) n |= (size_t)code[at + k] << (8 * k);
            at += 4;
        } else {
            if (cbCode - at < 1) return false;
            n = (size_t)(c - 0x80) + 3;
        }
        if (n > cb - o) return false;
        memset(out + o, code[at++], n);
        o += n;
    }
    // A stream that ends before the output is full fails here.
    return o == cb;
}

std::shared_ptr<const PackedPixels> PackedPixels::Pack(const PixelBuffer& px) {
    if (!px.Valid()) return nullptr;
    auto p = std::make_shared<PackedPixels>();
    p->m_width = px.Width();
    p->m_height = px.Height();
    p->m_stride = px.Stride();
    p->m_bpp = px.Bpp();
    p->m_topDown = px.TopDown();
    p->m_colors = px.Colors();
    memcpy(p->m_masks, px.Masks(), sizeof p->m_masks);
    // Groups of about 256 KB of rows.
    p->m_groupRows = (LONG)std::max<size_t>(1, ((size_t)256 << 10) / (size_t)std::max<LONG>(p->m_stride, 1));
    std::vector<BYTE> code;
    // Each group is coded by itself, so no run crosses a group border and a group can be unpacked
    // without the ones before it. With a stride of 1024 a group has 256 rows.
    for (LONG m = 0; m < p->m_height; m += p->m_groupRows) {
        const LONG n = std::min(p->m_groupRows, p->m_height - m);
        p->m_groups.push_back(p->m_code.size());
        PackBytes(px.Bits() + (size_t)m * (size_t)p->m_stride, (size_t)n * (size_t)p->m_stride, &code);
        p->m_code.insert(p->m_code.end(), code.begin(), code.end());
    }
    // The end offset gives the last group a length too, as the difference of two neighbouring
    // entries.
    p->m_groups.push_back(p->m_code.size());
    p->m_code.shrink_to_fit();
    return p;
}

bool PackedPixels::UnpackMemoryRows(LONG m0, LONG m1, BYTE* out) const {
    if (m0 < 0 || m1 > m_height || m0 > m1) return false;
    const size_t stride = (size_t)m_stride;
    std::vector<BYTE> group;
    // Starts at the group that holds m0; with 100 rows to a group, rows 150 to 250 touch groups 1
    // and 2, and a and b clip each to the wanted part.
    for (LONG g = m0 / m_groupRows; g * m_groupRows < m1; ++g) {
        const LONG gFirst = g * m_groupRows, gRows = std::min(m_groupRows, m_height - gFirst);
        const BYTE* code = m_code.data() + m_groups[(size_t)g];
        const size_t cbCode = m_groups[(size_t)g + 1] - m_groups[(size_t)g];
        const LONG a = std::max(m0, gFirst), b = std::min(m1, gFirst + gRows);
        if (a == gFirst && b == gFirst + gRows) {
            // The whole group: straight into place.
            if (!UnpackBytes(code, cbCode, out + (size_t)(a - m0) * stride, (size_t)gRows * stride)) return false;
            continue;
        }
        // A stream can only be decoded from its start, so a partly wanted group goes through a
        // scratch buffer.
        group.resize((size_t)gRows * stride);
        if (!UnpackBytes(code, cbCode, group.data(), group.size())) return false;
        memcpy(out + (size_t)(a - m0) * stride, group.data() + (size_t)(a - gFirst) * stride, (size_t)(b - a) * stride);
    }
    return true;
}

void PackedPixels::Describe(PixelBuffer* out, LONG height, BYTE* bits) const {
    *out = PixelBuffer();
    // The table and masks must be set before Attach, which fills in defaults where it finds none.
    out->Colors() = m_colors;
    out->SetMasks(m_masks[0], m_masks[1], m_masks[2]);
    out->Attach(m_width, height, m_bpp, m_topDown, m_stride, bits);
}

bool PackedPixels::Unpack(std::vector<BYTE>* storage, PixelBuffer* out) const {
    const size_t cb = UnpackedBytes();
    // *out points into the storage, so it holds only until the caller resizes, reuses or frees
    // that vector.
    if (storage->size() < cb) storage->resize(cb);
    if (!UnpackMemoryRows(0, m_height, storage->data())) return false;
    Describe(out, m_height, storage->data());
    return true;
}

// In a bottom-up bitmap of 10 rows, picture rows 0 to 3 are memory rows 7 to 10 (ends not
// included). The piece keeps the row order flag, so Row() on it still counts from its own top.
bool PackedPixels::UnpackRows(LONG y0, LONG y1, std::vector<BYTE>* storage, PixelBuffer* out) const {
    if (y0 < 0 || y1 > m_height || y0 >= y1) return false;
    const size_t cb = (size_t)(y1 - y0) * (size_t)m_stride;
    if (storage->size() < cb) storage->resize(cb);
    // A bottom-up bitmap holds its top rows last in memory.
    const LONG m0 = m_topDown ? y0 : m_height - y1, m1 = m_topDown ? y1 : m_height - y0;
    if (!UnpackMemoryRows(m0, m1, storage->data())) return false;
    Describe(out, y1 - y0, storage->data());
    return true;
}

}  // namespace gdi
