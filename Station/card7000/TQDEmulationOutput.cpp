// The multi-beam memory board's emulation output: the blocks written into the two banks are
// kept and played into the emulation file when their trigger is accepted, in the order the
// head takes them.
#include <algorithm>
#include <array>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Station/card7000/EmulationTiff.h"
#include "Station/card7000/TQDCard.h"
#include "Station/trverr32/Trverr32.h"

namespace {

constexpr BYTE kFired = 0;
constexpr BYTE kNotFired = 255;

// Four line pixels of a nibble, most significant bit first: 0 for a fired bit, 255 else.
const std::array<uint32_t, 16> kNibblePixels = [] {
    std::array<uint32_t, 16> table{};
    for (int n = 0; n < 16; ++n) {
        BYTE pixels[4];
        for (int i = 0; i < 4; ++i)
            pixels[i] = (n & (8 >> i)) ? kFired : kNotFired;
        std::memcpy(&table[static_cast<size_t>(n)], pixels, 4);
    }
    return table;
}();

#if defined(__SSE2__)
// Bit i (most significant first) of each of 16 bytes as 16 line pixels: 0 where set, 255 else.
inline __m128i FiredPixels(__m128i bytes, int mask)
{
    return _mm_cmpeq_epi8(_mm_and_si128(bytes, _mm_set1_epi8(static_cast<char>(mask))), _mm_setzero_si128());
}

// Byte column b of blocks16 sets of 16 drum pixels, each drum pixel a row of rowBytes bytes,
// as the 8 lines of head positions 8b to 8b + 7: the 16 rows' bytes are gathered into one
// vector and each of its 8 bits becomes 16 pixels of its line. Returns the drum pixels done.
size_t PlayBitColumn(const BYTE* bytes, size_t rowBytes, size_t b, size_t blocks16, size_t drumPixels, BYTE* lines)
{
    for (size_t n = 0; n < blocks16; ++n) {
        const size_t l = 16 * n;
        const BYTE* at = bytes + l * rowBytes + b;
        __m128i column = _mm_setzero_si128();
#define TARVO_GATHER_PAIR(t)                                                                        \
    column = _mm_insert_epi16(column, at[(2 * (t)) * rowBytes] | at[(2 * (t) + 1) * rowBytes] << 8, t)
        TARVO_GATHER_PAIR(0);
        TARVO_GATHER_PAIR(1);
        TARVO_GATHER_PAIR(2);
        TARVO_GATHER_PAIR(3);
        TARVO_GATHER_PAIR(4);
        TARVO_GATHER_PAIR(5);
        TARVO_GATHER_PAIR(6);
        TARVO_GATHER_PAIR(7);
#undef TARVO_GATHER_PAIR
        BYTE* line = lines + l;
        for (int i = 0; i < 8; ++i, line += drumPixels)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(line), FiredPixels(column, 0x80 >> i));
    }
    return 16 * blocks16;
}

// Four head positions, 64 drum pixels a step: 16 byte pairs, the first byte of each pair holding
// positions 0 and 1, the second positions 2 and 3, each a nibble of four drum pixels. Each byte
// is repeated four times and tested against the bit of its drum pixel within the nibble.
// Returns the groups of four drum pixels done.
size_t PlayFourPositions(const BYTE* bytes, size_t blocks16, size_t drumPixels, BYTE* lines)
{
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    const __m128i highNibble = _mm_set1_epi32(static_cast<int>(0x10204080u));
    const __m128i lowNibble = _mm_set1_epi32(0x01020408);
    const __m128i zero = _mm_setzero_si128();
    for (size_t n = 0; n < blocks16; ++n) {
        const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 32 * n));
        const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 32 * n + 16));
        const __m128i pairs[2] = {
            _mm_packus_epi16(_mm_and_si128(x0, lowBytes), _mm_and_si128(x1, lowBytes)),
            _mm_packus_epi16(_mm_srli_epi16(x0, 8), _mm_srli_epi16(x1, 8))};
        for (int half = 0; half < 2; ++half) {
            const __m128i v = pairs[half];
            const __m128i twice[2] = {_mm_unpacklo_epi8(v, v), _mm_unpackhi_epi8(v, v)};
            BYTE* high = lines + 2 * static_cast<size_t>(half) * drumPixels + 64 * n;
            BYTE* low = high + drumPixels;
            for (int q = 0; q < 4; ++q) {
                const __m128i t = twice[q / 2];
                const __m128i four = q % 2 == 0 ? _mm_unpacklo_epi16(t, t) : _mm_unpackhi_epi16(t, t);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(high + 16 * q),
                                 _mm_cmpeq_epi8(_mm_and_si128(four, highNibble), zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(low + 16 * q),
                                 _mm_cmpeq_epi8(_mm_and_si128(four, lowNibble), zero));
            }
        }
    }
    return 16 * blocks16;
}
#endif

}  // namespace

CTQDCard::CTQDCard() : m_tiff(std::make_unique<CEmulationTiff>()) {}

void CTQDCard::OpenTIFFFiles(int highByteFirst, double resX, double resY)
{
    if (!m_bEmulation)
        return;
    m_tiff->Close(0);
    m_bOutputWanted = true;
    m_highByteFirst = highByteFirst;
    m_dbOutResX = resX;
    m_dbOutResY = resY;
    m_bLoggedWidth = false;
    for (KeptBlock& kept : m_kept)
        kept.filled = false;
}

int CTQDCard::CloseTIFFFiles(int resetNumber)
{
    if (!m_bEmulation)
        return 0;
    // A file asked for but never fired into still takes its number, as one unfired line.
    if (m_bOutputWanted && !m_tiff->IsOpen())
        m_tiff->Open(1, 1, 1, m_dbOutResX, m_dbOutResY);
    m_bOutputWanted = false;
    for (KeptBlock& kept : m_kept)
        kept.filled = false;
    return m_tiff->Close(resetNumber);
}

void CTQDCard::PlayOut(int bank)
{
    KeptBlock& kept = m_kept[bank];
    if (!kept.filled)
        return;
    kept.filled = false;
    const TQDBlockParams& p = kept.params;
    const size_t positions = p.pixelsX;
    const bool byteCount = p.pixelsX == 4 && p.countFromPixels != 1;
    const size_t drumPixels = byteCount ? p.byteCount / 2 : p.lines;
    if (positions == 0 || drumPixels == 0)
        return;

    // The block's bytes in the order the head takes them; bytes the block does not hold are 0.
    const size_t wordCount = kept.words.size();
    m_playBytes.assign(2 * wordCount + 8, 0);
    BYTE* bytes = m_playBytes.data();
    const WORD* words = kept.words.data();
    if (m_highByteFirst) {
        for (size_t w = 0; w < wordCount; ++w) {
            bytes[2 * w] = static_cast<BYTE>(words[w] >> 8);
            bytes[2 * w + 1] = static_cast<BYTE>(words[w] & 0xFF);
        }
    } else {
        for (size_t w = 0; w < wordCount; ++w) {
            bytes[2 * w] = static_cast<BYTE>(words[w] & 0xFF);
            bytes[2 * w + 1] = static_cast<BYTE>(words[w] >> 8);
        }
    }
    const size_t available = 2 * wordCount;
    auto byteAt = [&](size_t i) -> BYTE { return i < available ? bytes[i] : 0; };

    if (!m_tiff->IsOpen()) {
        m_tiff->Open(static_cast<int>(std::min<size_t>(positions, 0x7FFFFFFF)),
                     static_cast<int>(std::min<size_t>(drumPixels, 0x7FFFFFFF)), 1, m_dbOutResX, m_dbOutResY);
        if (!m_tiff->IsOpen()) {
            m_bOutputWanted = false;
            return;
        }
    }
    if (drumPixels != m_tiff->Width() && !m_bLoggedWidth) {
        m_bLoggedWidth = true;
        TRVERROR_WriteToLOGFile("CTQDCard emulation output: block of %lu pixels in a file of %lu \n",
                                static_cast<unsigned long>(drumPixels), static_cast<unsigned long>(m_tiff->Width()));
    }

    if (positions == 4) {
        // Every line byte is written below.
        m_playLines.resize(4 * drumPixels);
        BYTE* lines = m_playLines.data();
        if (byteCount) {
            // Two bytes a drum pixel: position 0 the high nibble of the first byte, 1 its low
            // nibble (each x 17), 2 the second byte, 3 nothing.
            for (size_t l = 0; l < drumPixels; ++l) {
                const BYTE first = byteAt(2 * l);
                const BYTE second = byteAt(2 * l + 1);
                lines[l] = static_cast<BYTE>(255 - (first >> 4) * 17);
                lines[drumPixels + l] = static_cast<BYTE>(255 - (first & 0x0F) * 17);
                lines[2 * drumPixels + l] = static_cast<BYTE>(255 - second);
                lines[3 * drumPixels + l] = 255;
            }
        } else {
            // Each 16 bits hold four drum pixels of the four positions, position k in bits 4k
            // to 4k + 3.
            const size_t groups = drumPixels / 4;
            size_t g = 0;
#if defined(__SSE2__)
            // 64 drum pixels at a time from 16 byte pairs held whole.
            g = PlayFourPositions(bytes, std::min(groups, available / 2) / 16, drumPixels, lines);
#endif
            for (; g < groups; ++g) {
                const BYTE hi = byteAt(2 * g);
                const BYTE lo = byteAt(2 * g + 1);
                std::memcpy(lines + 4 * g, &kNibblePixels[hi >> 4], 4);
                std::memcpy(lines + drumPixels + 4 * g, &kNibblePixels[hi & 0x0F], 4);
                std::memcpy(lines + 2 * drumPixels + 4 * g, &kNibblePixels[lo >> 4], 4);
                std::memcpy(lines + 3 * drumPixels + 4 * g, &kNibblePixels[lo & 0x0F], 4);
            }
            for (size_t l = groups * 4; l < drumPixels; ++l) {
                const size_t group = l / 4;
                const unsigned value = static_cast<unsigned>(byteAt(2 * group)) << 8 | byteAt(2 * group + 1);
                for (size_t k = 0; k < 4; ++k) {
                    const unsigned bit = 15 - (4 * k + l % 4);
                    lines[k * drumPixels + l] = (value >> bit) & 1 ? kFired : kNotFired;
                }
            }
        }
        for (size_t k = 0; k < 4; ++k)
            m_tiff->WriteBytes(lines + k * drumPixels, drumPixels);
        return;
    }

    // Drum pixel l at head position k is bit l x pixelsX + k: a bit-matrix transpose from
    // drum-pixel rows of pixelsX / 8 bytes to one line a head position, eight lines (one byte
    // column) at a time, each written while it is still in the cache.
    const size_t rowBytes = positions / 8;
    m_playLines.resize(8 * drumPixels);
    BYTE* lines = m_playLines.data();
    for (size_t b = 0; b < rowBytes; ++b) {
        size_t l = 0;
#if defined(__SSE2__)
        // 16 drum pixels at a time, while their rows lie whole in the block.
        l = PlayBitColumn(bytes, rowBytes, b, std::min(drumPixels, available / rowBytes) / 16, drumPixels, lines);
#endif
        for (; l < drumPixels; ++l) {
            const BYTE value = byteAt(l * rowBytes + b);
            for (size_t i = 0; i < 8; ++i)
                lines[i * drumPixels + l] = value & (0x80 >> i) ? kFired : kNotFired;
        }
        for (size_t i = 0; i < 8; ++i)
            m_tiff->WriteBytes(lines + i * drumPixels, drumPixels);
    }
    // Positions beyond the last whole byte of a drum pixel's row never fire.
    std::memset(lines, kNotFired, drumPixels);
    for (size_t k = 8 * rowBytes; k < positions; ++k)
        m_tiff->WriteBytes(lines, drumPixels);
}
