// The line decoders of the older archives: a byte-oriented run-length code, expanded into a line
// of 8-bit (CArchiveLineDecoder8) or 32-bit (CArchiveLineDecoder32) pixels and then mapped
// through the filter's table. Separation lines fill a bit buffer of (height + 7) / 8 bytes that
// is then expanded into 0xFF / 0 pixels. Codes of a plain line:
//   250, v          v up to the end of the line
//   253, v, c (LE)  c pixels of v
//   254, v, c       c pixels of v
//   b               one pixel of value b
// and of a separation line: 0, c (c bytes of 0x00), 255, c (c bytes of 0xFF), b (the byte b).
// Runs are cut at the end of the line; a code whose operands lie beyond the line's bytes ends it,
// and the pixels behind the last run keep their values.
//
// One decoder serves one filter on its thread; no lock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Basic/APP/lines/LineDataItf.h"

namespace importkit {

class CArchiveLineDecoder {
public:
    virtual ~CArchiveLineDecoder() = default;

    // The read buffer for lines of up to `readBytes` coded bytes, and for separations the bit
    // buffer of a line of `pixels` pixels.
    void Init(uint32_t pixels, uint32_t readBytes, bool separation);
    // Reads n coded bytes from the archive's position and decodes them into the line (expanded
    // first); `table` (16-bit entries for the 8-bit decoder, 32-bit for the 32-bit one) maps
    // every pixel when given.
    void Decode(CBinFileArchiver& archive, ILineData* line, uint32_t pixels, uint32_t n, const void* table,
                bool separation);
    // The decoding itself, on bytes in memory, into `e` pixels of which `pixels` may be written.
    virtual void DecodeBytes(const uint8_t* codes, uint32_t n, void* out, uint32_t e, uint32_t pixels,
                             const void* table, bool separation) = 0;

protected:
    // Fills the bit buffer from separation codes.
    void FillBits(const uint8_t* codes, uint32_t n);

    std::vector<uint8_t> m_read;
    std::vector<uint8_t> m_bits;
};

template <class Pixel>
class CArchiveLineDecoderOf : public CArchiveLineDecoder {
public:
    void DecodeBytes(const uint8_t* codes, uint32_t n, void* out, uint32_t e, uint32_t pixels, const void* table,
                     bool separation) override;
};

using CArchiveLineDecoder8 = CArchiveLineDecoderOf<uint8_t>;
using CArchiveLineDecoder32 = CArchiveLineDecoderOf<uint32_t>;

// The decoder of a pixmap type: 8-bit for types 1 and 2, 32-bit for 5 and 6, else none.
std::unique_ptr<CArchiveLineDecoder> MakeArchiveLineDecoder(int pixmapType);

}  // namespace importkit
