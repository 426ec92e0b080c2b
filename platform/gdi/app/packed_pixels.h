// The source bitmaps of a banded page's record, kept packed until the bands
// are played: the bits as a stream of runs (a byte value repeated) and
// literals, in groups of rows that unpack on their own, with the format,
// colour table and masks, so a page image that is mostly paper costs a small
// part of its size while the page is recorded, and a few rows at a time
// while it is played.
#pragma once

#include <memory>
#include <vector>

#include "gdi/app/pixels.h"

namespace gdi {

class PackedPixels {
public:
    // The pixels of px packed (null for a buffer without pixels).
    static std::shared_ptr<const PackedPixels> Pack(const PixelBuffer& px);

    // The pixels again, in *out, which is attached to *storage (grown as
    // needed and kept by the caller for the next one). False when the packed
    // stream does not give the whole bitmap.
    bool Unpack(std::vector<BYTE>* storage, PixelBuffer* out) const;
    // Rows [y0, y1) of the picture (counted from its top) as a bitmap of
    // their own in *out, attached to *storage, in the same row order.
    bool UnpackRows(LONG y0, LONG y1, std::vector<BYTE>* storage, PixelBuffer* out) const;

    LONG Width() const { return m_width; }
    LONG Height() const { return m_height; }
    // Rows packed as one piece: UnpackRows is cheapest on whole groups.
    LONG GroupRows() const { return m_groupRows; }
    size_t PackedBytes() const { return m_code.size(); }
    size_t UnpackedBytes() const { return (size_t)m_stride * (size_t)m_height; }

private:
    // Memory rows [m0, m1) into out (m1 - m0 rows of m_stride bytes).
    bool UnpackMemoryRows(LONG m0, LONG m1, BYTE* out) const;
    void Describe(PixelBuffer* out, LONG height, BYTE* bits) const;

    LONG m_width = 0, m_height = 0, m_stride = 0;
    int m_bpp = 0;
    bool m_topDown = true;
    std::vector<RGBQUAD> m_colors;
    DWORD m_masks[3] = {0, 0, 0};
    LONG m_groupRows = 1;
    std::vector<BYTE> m_code;
    std::vector<size_t> m_groups;  // where each group of rows (in memory order) starts in m_code, and the end
};

// The coding on its own: bytes to a code stream and back. Codes 0x00..0x7F
// are followed by that many plus one literal bytes, 0x80..0xFE by one byte
// that repeats the code minus 0x80 plus 3 times, 0xFF by a 4-byte count (low
// byte first) and the byte it repeats. Unpacking answers false unless the
// stream fills exactly cb bytes.
void PackBytes(const BYTE* p, size_t cb, std::vector<BYTE>* code);
bool UnpackBytes(const BYTE* code, size_t cbCode, BYTE* out, size_t cb);

}  // namespace gdi
