// The source bitmaps of a banded page's record, kept packed until the bands
// are played: the bits as a stream of runs (a byte value repeated) and
// literals, with the format, colour table and masks, so a page image that is
// mostly paper costs a small part of its size while the page is recorded.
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

    size_t PackedBytes() const { return m_code.size(); }
    size_t UnpackedBytes() const { return (size_t)m_stride * (size_t)m_height; }

private:
    LONG m_width = 0, m_height = 0, m_stride = 0;
    int m_bpp = 0;
    bool m_topDown = true;
    std::vector<RGBQUAD> m_colors;
    DWORD m_masks[3] = {0, 0, 0};
    std::vector<BYTE> m_code;
};

// The coding on its own: bytes to a code stream and back. Codes 0x00..0x7F
// are followed by that many plus one literal bytes, 0x80..0xFE by one byte
// that repeats the code minus 0x80 plus 3 times, 0xFF by a 4-byte count (low
// byte first) and the byte it repeats. Unpacking answers false unless the
// stream fills exactly cb bytes.
void PackBytes(const BYTE* p, size_t cb, std::vector<BYTE>* code);
bool UnpackBytes(const BYTE* code, size_t cbCode, BYTE* out, size_t cb);

}  // namespace gdi
