// Raster output: the 1-bit image command (raw rows or delta-row coding with
// run-length coded spans), the writers that send rows of the banding page
// bitmap or of an N-up cell as images, the turn of an image for a turned cell,
// the scan that cuts the page bitmap into images, and a scan-line copier.
#pragma once

#include <windows.h>
#include <winddi.h>

#include "qrix_opcodes.h"

typedef struct _PDEV PDEV;

// Image data types.
#define RASTER_DATA_RAW 0x00      // rows of ceil(width / 8) bytes
#define RASTER_DATA_COLUMNS 0x10  // column coding of glyph images
#define RASTER_DATA_DELTA 0x20    // delta-row coding
#define RASTER_END_OF_ROW 0x80    // ends every row of delta-row data

// Codes count bytes of pIn with the literal (0x41-0x7F) and repeat (0x82-0xBF)
// codes of the delta-row data; returns the bytes written to pOut. The output
// is at most count + count / 62 + 2 bytes.
DWORD CompressRuns(LPBYTE pOut, const BYTE* pIn, DWORD cb);

// Delta-row codes cRows rows of cbRow bytes, each next row cbStride bytes
// after the one before; the first row is coded against pSeed (cbRow bytes).
// bInvert: the rows hold white as 1 and the codes carry their inverse, as if
// InvertBytes had been run over rows and seed first. Returns the position
// after the last byte written, pOut itself for no rows, or null as soon as
// the coded bytes, at the end of a row, exceed cRows x cbRow. pOut must hold
// cbRow + 2 x cRows x cbRow bytes.
LPBYTE CompressDeltaRows(const BYTE* pSeed, const BYTE* pFirstRow, DWORD cRows, DWORD cbRow, LPBYTE pOut,
                         DWORD cbStride, BOOL bInvert);

// Copies cb bytes of the scan line that starts iBitOffset bits into pRow (a
// row of cbRow bytes), shifted to a byte boundary. Bits past the end of the
// row read as 0.
void ExtractBitLine(LPBYTE pOut, const BYTE* pRow, DWORD iBitOffset, DWORD cb, DWORD cbRow);

// Inverts cb bytes in place (black and white of 1-bit rows trade places).
void InvertBytes(LPBYTE pb, DWORD cb);

// One image of the page bitmap at the left edge: cx pixels wide, cRows rows
// from page row y; pBits the first row (1 = white, inverted in place before it
// is sent), cbBits the bytes of all rows (the row length is cbBits / cRows).
// Used for sheets of one cell. The image is cut at the printable width.
void WriteBandRaster(PDEV* pPdev, DWORD cx, DWORD cRows, LONG y, LPBYTE pBits, DWORD cbBits);

// One image inside the current N-up cell (sheets of two or more cells): the
// y offset is its row in the cell when the cell stands as the page, the x
// offset its column when the cell is turned. Rows as for WriteBandRaster.
void WriteRasterImage(PDEV* pPdev, DWORD cx, DWORD cRows, LONG xOffset, LONG yOffset, LPBYTE pBits, DWORD cbBits);

// Turns an image of cRows rows of cbStride bytes (cbStride x 8 pixels; cx is
// the width the caller has, rounded up to whole bytes) by 90 degrees and
// sends it through WriteRasterImage with y as its x offset and x as its y
// offset. Nothing is sent when the turned copy cannot be allocated.
void RotateMonoBitmap(PDEV* pPdev, DWORD cx, DWORD cRows, LONG x, LONG y, DWORD cbStride, const BYTE* pBits);

// Where ScanBandRows sends each image it cuts.
#define BANDTARGET_PAGE 0    // WriteBandRaster: the sheet has one cell
#define BANDTARGET_CELL 1    // WriteRasterImage: a cell standing as the page
#define BANDTARGET_TURNED 2  // RotateMonoBitmap: a turned cell

// Cuts a top-down 1-bit bitmap (1 = white) of cRows rows of cbStride bytes
// into images of at most one inch of rows (dmPrintQuality rows), skipping
// white rows, and sends each, cbStride x 8 pixels wide, to the target.
void ScanBandRows(PDEV* pPdev, LPBYTE pBits, DWORD cbStride, DWORD cRows, DWORD dwTarget);

// DrvNextBand's output of the page's one band: the band surface (a top-down
// 1-bpp bitmap, 1 = white) is cut into images and written; below 100 % zoom
// it is first stretched into a scaled bitmap. FALSE when the scaled bitmap
// cannot be made or locked or the stretch fails.
BOOL WriteBandBitmap(PDEV* pPdev, SURFOBJ* psoBand);
