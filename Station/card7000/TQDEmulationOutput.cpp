// The multi-beam memory board's emulation output: the blocks written into the two banks are
// kept and played into the emulation file when their trigger is accepted, in the order the
// head takes them.
#include <algorithm>
#include <array>
#include <cstring>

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

    m_playLines.assign(positions * drumPixels, kNotFired);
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
    } else if (positions == 4) {
        // Each 16 bits hold four drum pixels of the four positions, position k in bits 4k to
        // 4k + 3.
        const size_t groups = drumPixels / 4;
        for (size_t g = 0; g < groups; ++g) {
            const BYTE hi = byteAt(2 * g);
            const BYTE lo = byteAt(2 * g + 1);
            std::memcpy(lines + 4 * g, &kNibblePixels[hi >> 4], 4);
            std::memcpy(lines + drumPixels + 4 * g, &kNibblePixels[hi & 0x0F], 4);
            std::memcpy(lines + 2 * drumPixels + 4 * g, &kNibblePixels[lo >> 4], 4);
            std::memcpy(lines + 3 * drumPixels + 4 * g, &kNibblePixels[lo & 0x0F], 4);
        }
        for (size_t l = groups * 4; l < drumPixels; ++l) {
            const size_t g = l / 4;
            const unsigned value = static_cast<unsigned>(byteAt(2 * g)) << 8 | byteAt(2 * g + 1);
            for (size_t k = 0; k < 4; ++k) {
                const unsigned bit = 15 - (4 * k + l % 4);
                lines[k * drumPixels + l] = (value >> bit) & 1 ? kFired : kNotFired;
            }
        }
    } else {
        // Drum pixel l at head position k is bit l x pixelsX + k.
        const size_t rowBytes = positions / 8;
        for (size_t l = 0; l < drumPixels; ++l) {
            const size_t base = l * rowBytes;
            for (size_t b = 0; b < rowBytes; ++b) {
                const BYTE value = byteAt(base + b);
                if (value == 0)
                    continue;
                for (size_t i = 0; i < 8; ++i)
                    if (value & (0x80 >> i))
                        lines[(8 * b + i) * drumPixels + l] = kFired;
            }
        }
    }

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
    for (size_t k = 0; k < positions; ++k)
        m_tiff->WriteBytes(lines + k * drumPixels, drumPixels);
}
