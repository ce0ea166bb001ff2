#include "PlugIns/Import/ImportKit/ArchiveLineDecoder.h"

#include <algorithm>
#include <cstring>

#include "Includes/OmbraException.h"

namespace importkit {

void CArchiveLineDecoder::Init(uint32_t pixels, uint32_t readBytes, bool separation)
{
    m_read.assign(readBytes, 0);
    m_bits.assign(separation ? (size_t{pixels} + 7) / 8 : 0, 0);
}

void CArchiveLineDecoder::Decode(CBinFileArchiver& archive, ILineData* line, uint32_t pixels, uint32_t n,
                                 const void* table, bool separation)
{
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
    uint32_t written = limit;
    if (separation) {
        FillBits(codes, n);
        const uint32_t covered = std::min<uint32_t>(limit, static_cast<uint32_t>(m_bits.size() * 8));
        for (uint32_t i = 0; i < covered; ++i)
            line[i] = (m_bits[i >> 3] >> (7 - (i & 7))) & 1 ? Pixel(255) : Pixel(0);
    } else {
        uint32_t p = 0;
        uint32_t i = 0;
        while (i < n && p < limit) {
            const uint8_t b = codes[i];
            if (b == 250) {
                if (i + 1 >= n)
                    break;
                std::fill(line + p, line + limit, Pixel(codes[i + 1]));
                p = limit;
                i += 2;
            } else if (b == 253) {
                if (i + 3 >= n)
                    break;
                const uint32_t c = codes[i + 2] | (uint32_t{codes[i + 3]} << 8);
                const uint32_t run = std::min(c, limit - p);
                std::fill(line + p, line + p + run, Pixel(codes[i + 1]));
                p += run;
                i += 4;
            } else if (b == 254) {
                if (i + 2 >= n)
                    break;
                const uint32_t run = std::min<uint32_t>(codes[i + 2], limit - p);
                std::fill(line + p, line + p + run, Pixel(codes[i + 1]));
                p += run;
                i += 3;
            } else {
                line[p++] = Pixel(b);
                ++i;
            }
        }
        written = p;
    }
    // Only the pixels these codes wrote are mapped: the tail of a short line keeps its values
    // (mapping it again would turn an already mapped pixel into another one).
    if (!table || written == 0)
        return;
    if constexpr (sizeof(Pixel) == 1) {
        const auto* entries = static_cast<const uint16_t*>(table);
        for (uint32_t i = 0; i < written; ++i)
            line[i] = static_cast<uint8_t>(entries[line[i]]);
    } else {
        const auto* entries = static_cast<const uint32_t*>(table);
        for (uint32_t i = 0; i < written; ++i)
            line[i] = entries[line[i] & 0xFF];
    }
}

template class CArchiveLineDecoderOf<uint8_t>;
template class CArchiveLineDecoderOf<uint32_t>;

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
