/*
 * Turns one run-length coded archive line into 8-bit or 32-bit pixels. Init has to run first with
 * the size of the longest line, because Decode refuses a line that exceeds the read buffer. Decode
 * expands the target line, loads the codes into m_read and passes them to DecodeBytes. There a
 * separation goes through FillBits into m_bits and is then spread to one pixel per bit, while a
 * plain line is written run by run. Both ways map values through the same 256-entry table.
 */
#include "PlugIns/Import/ImportKit/ArchiveLineDecoder.h"

#include <algorithm>
#include <cstring>

#include "Includes/OmbraException.h"
#include "PlugIns/Import/ImportKit/detail/BitExpand.h"

namespace importkit {

// Rounds the bits up to whole bytes: 10 pixels need (10 + 7) / 8 = 2. The sum is widened to size_t
// first, so that a 64-bit build cannot wrap at large widths.
void CArchiveLineDecoder::Init(uint32_t pixels, uint32_t readBytes, bool separation)
{
    m_read.assign(readBytes, 0);
    m_bits.assign(separation ? (size_t{pixels} + 7) / 8 : 0, 0);
}

void CArchiveLineDecoder::Decode(CBinFileArchiver& archive, ILineData* line, uint32_t pixels, uint32_t n,
                                 const void* table, bool separation)
{
    // The line is expanded before its buffer and size are fetched, since both must describe the
    // uncompressed pixels.
    ThrowIfFailed(line->Uncompress(), line);
    void* buffer = nullptr;
    unsigned int e = 0;
    ThrowIfFailed(line->GetLine(&buffer), line);
    ThrowIfFailed(line->GetUncompressedSize(&e), line);
    // The buffer was sized for the longest line when the header was read.
    if (n > m_read.size() || !buffer)
        throw new COmbraException(OMBRA_E_INVALIDVALUE, "ImportFilter7000Archive", __LINE__);
    if (n > 0)
        archive.LoadBuffer(reinterpret_cast<char*>(m_read.data()), n);
    DecodeBytes(m_read.data(), n, buffer, e, pixels, table, separation);
}

void CArchiveLineDecoder::FillBits(const uint8_t* codes, uint32_t n)
{
    const size_t end = m_bits.size();
    size_t q = 0;
    for (uint32_t i = 0; i < n && q < end;) {
        const uint8_t b = codes[i];
        if (b == 0 || b == 255) {
            if (i + 1 >= n)
                break;
            // The count is cut to the room left in the bit buffer. A count of 0 writes nothing but
            // still moves past both bytes, so the loop goes on. For example 0, 3, 0x81 gives three
            // zero bytes and then 0x81.
            const size_t c = std::min<size_t>(codes[i + 1], end - q);
            std::memset(m_bits.data() + q, b, c);
            q += c;
            i += 2;
        } else {
            m_bits[q++] = b;
            ++i;
        }
    }
}

template <class Pixel>
void CArchiveLineDecoderOf<Pixel>::DecodeBytes(const uint8_t* codes, uint32_t n, void* out, uint32_t e,
                                               uint32_t pixels, const void* table, bool separation)
{
    auto* line = static_cast<Pixel*>(out);
    const uint32_t limit = std::min(e, pixels);
    // The table maps each value as it is written: only the pixels these codes write are mapped,
    // and the tail of a short line keeps its values.
    Pixel map[256];
    // Without a table a value maps to itself. The 8-bit decoder keeps the low byte of a 16-bit
    // entry, so 0x1234 becomes 0x34.
    for (unsigned v = 0; v < 256; ++v) {
        if (!table)
            map[v] = Pixel(v);
        else if constexpr (sizeof(Pixel) == 1)
            map[v] = static_cast<uint8_t>(static_cast<const uint16_t*>(table)[v]);
        else
            map[v] = static_cast<const uint32_t*>(table)[v];
    }
    if (separation) {
        FillBits(codes, n);
        // The bit buffer is rounded up to bytes, so 10 pixels have 16 bits and the limit drops the
        // last six.
        const uint32_t covered = std::min<uint32_t>(limit, static_cast<uint32_t>(m_bits.size() * 8));
        if constexpr (sizeof(Pixel) == 1) {
            detail::ExpandBitsMsbFirst(m_bits.data(), line, covered);
            if (table) {
                for (uint32_t i = 0; i < covered; ++i)
                    line[i] = map[line[i]];
            }
        } else {
            // Bits run from the highest down: pixel 10 is bit 5 of byte 1. Only the entries 255
            // and 0 of the map are used.
            for (uint32_t i = 0; i < covered; ++i)
                line[i] = map[(m_bits[i >> 3] >> (7 - (i & 7))) & 1 ? 255 : 0];
        }
        return;
    }
    uint32_t p = 0;
    uint32_t i = 0;
    while (i < n && p < limit) {
        // Literal pixels, the common case between runs.
        while (i < n && p < limit && codes[i] < 250)
            line[p++] = map[codes[i++]];
        if (i >= n || p >= limit)
            break;
        const uint8_t b = codes[i];
        // These values lie in the range of the codes but stand for single pixels; only 250, 253
        // and 254 start a run.
        if (b == 251 || b == 252 || b == 255) {
            line[p++] = map[b];
            ++i;
            continue;
        }
        uint32_t run = 0;
        if (b == 250) {
            if (i + 1 >= n)
                break;
            run = limit - p;
            i += 2;
        } else if (b == 253) {
            if (i + 3 >= n)
                break;
            // The count is little-endian: 253, v, 0x2C, 0x01 asks for 0x012C = 300 pixels, cut to
            // what is left of the line.
            run = std::min(codes[i + 2] | (uint32_t{codes[i + 3]} << 8), limit - p);
            i += 4;
        } else {
            if (i + 2 >= n)
                break;
            run = std::min<uint32_t>(codes[i + 2], limit - p);
            i += 3;
        }
        // i already points behind the code, so the value is found by stepping back: 1 after a
        // two-byte code, 3 after a four-byte one and 2 after a three-byte one. Each time this is
        // the byte right after the code.
        const Pixel v = map[codes[i - (b == 250 ? 1 : b == 253 ? 3 : 2)]];
        if constexpr (sizeof(Pixel) == 1)
            std::memset(line + p, v, run);
        else
            std::fill(line + p, line + p + run, v);
        p += run;
    }
}

// The template body is in this source file, so a further pixel type needs its own instantiation
// here to link from elsewhere.
template class CArchiveLineDecoderOf<uint8_t>;
template class CArchiveLineDecoderOf<uint32_t>;

// Other types give a null pointer, which the caller must check before use.
std::unique_ptr<CArchiveLineDecoder> MakeArchiveLineDecoder(int pixmapType)
{
    switch (pixmapType) {
    case 1:
    case 2:
        return std::make_unique<CArchiveLineDecoder8>();
    case 5:
    case 6:
        return std::make_unique<CArchiveLineDecoder32>();
    default:
        return nullptr;
    }
}

}  // namespace importkit
