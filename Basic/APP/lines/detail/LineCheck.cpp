// ILineData::Check of CLineT<unit>: the line's buffer, sizes, segments and pixel values tested,
// counted in the caller's counters, and repaired on request.
//
//   order  test                                    counter  error without repair
//   1      a counter pointer is null               -        7 (also with repair)
//   2      exactly one of used and pixel count 0   -        4240 (also with repair)
//   3      buffer holds fewer units than in use    memory   4241 unless core
//   4a     uniform form with used not 2            segments 4242 unless core
//   4b     raw form with used not length + 1       segments 4242 unless core (also repaired)
//   4c     segments not covering the pixels        segments 4242 unless core
//   5      expanded with used not the length       size     4240 unless core (also repaired)
//   6      pixels of a value not allowed           illegal  4243
//
// The structural counters rise only when the problem is repaired; the illegal-pixel counter for
// every illegal pixel. Nothing is read outside the units the buffer holds.
#include <algorithm>
#include <cstring>

#include "Basic/APP/Modifier/linekit/LineKit.h"
#include "Basic/APP/lines/detail/LineT.h"

using lines_detail::Raise;
using lines_detail::SegmentWalk;

namespace {

// Counts (and with repair zeroes) the pixels of a value that is not allowed: with a table those
// whose entry is 0, without one 16-bit values above 12 bits. 32-bit pixels are not tested.
template <class T>
class PixelTest {
public:
    PixelTest(const char* table, bool repair, LONG* illegal) : table_(table), repair_(repair), illegal_(illegal) {}

    static constexpr bool kTests = sizeof(T) < 4;

    void operator()(T& pixel) const
    {
        if constexpr (kTests) {
            const bool bad = table_ ? table_[pixel] == 0 : (sizeof(T) == 2 && pixel > 0xFFF);
            if (bad) {
                *illegal_ = static_cast<LONG>(static_cast<uint32_t>(*illegal_) + 1);
                if (repair_)
                    pixel = 0;
            }
        }
    }

private:
    const char* table_;
    bool repair_;
    LONG* illegal_;
};

// Walks the segments from the first while the pixels are short of `length` and the walk is
// inside the `readable` units, and judges where it ended (the first that applies wins).
template <class T>
SegmentWalk WalkSegments(const T* units, uint32_t readable, uint32_t used, uint32_t length)
{
    constexpr T kTop = CLineT<T>::kLiteralFlag;
    SegmentWalk walk;
    bool badHeader = false;
    bool overrun = false;
    uint64_t pixels = 0;
    uint32_t at = 0;
    while (pixels < length && at < readable) {
        const T header = units[at];
        const uint32_t count = uint32_t(header & CLineT<T>::kCountMask);
        if (count == 0) {
            badHeader = true;
            break;
        }
        const uint64_t size = (header & kTop) ? uint64_t(count) + 1 : 2;
        if (at + size > readable) {
            overrun = true;
            break;
        }
        walk.accepted = true;
        walk.lastSegment = at;
        walk.lastFirstPixel = uint32_t(pixels);
        pixels += count;
        at += uint32_t(size);
    }
    walk.end = at;
    walk.pixels = uint32_t(std::min<uint64_t>(pixels, UINT32_MAX));
    if (overrun)
        walk.result = SegmentWalk::Overrun;
    else if (pixels < length || badHeader)
        walk.result = SegmentWalk::TooFewPixels;
    else if (pixels > length)
        walk.result = SegmentWalk::TooManyPixels;
    else if (at < used)
        walk.result = SegmentWalk::TrailingUnits;
    return walk;
}

// Tests the pixels of every whole segment within the `readable` units.
template <class T>
void TestSegmentPixels(T* units, uint32_t readable, const PixelTest<T>& test)
{
    if constexpr (!PixelTest<T>::kTests) {
        return;
    } else {
        constexpr T kTop = CLineT<T>::kLiteralFlag;
        if (readable >= 1 && units[0] == 0) {  // the uniform form a repair may leave
            if (readable >= 2)
                test(units[1]);
            return;
        }
        uint64_t at = 0;
        while (at < readable) {
            const T header = units[at];
            const uint32_t count = uint32_t(header & CLineT<T>::kCountMask);
            if (count == 0)
                return;
            if (header & kTop) {
                if (at + count + 1 > readable)
                    return;
                for (uint32_t k = 1; k <= count; ++k)
                    test(units[at + k]);
                at += uint64_t(count) + 1;
            } else {
                if (at + 2 > readable)
                    return;
                test(units[at + 1]);
                at += 2;
            }
        }
    }
}

}  // namespace

template <class T>
HRESULT CLineT<T>::Check(char u_boCore, char u_boRepair, unsigned int* u_puiMemErr, unsigned int* u_puiSizeErr,
                         unsigned int* u_puiRLEErr, LONG* u_ploIllegalPixel, char* u_pboValidPixelTable)
{
    return Guarded(__FILE__, __LINE__, [&] {
        RunCheck(u_boCore != 0, u_boRepair != 0, u_puiMemErr, u_puiSizeErr, u_puiRLEErr, u_ploIllegalPixel,
                 u_pboValidPixelTable);
    });
}

template <class T>
void CLineT<T>::RepairSegments(const SegmentWalk& walk, uint32_t startLength)
{
    if (walk.result == SegmentWalk::TrailingUnits) {
        m_uiUsedSize = walk.end;
        return;
    }
    if (!walk.accepted) {
        DoFillLine(0);
        return;
    }
    const T header = m_pBuffer[walk.lastSegment];
    const T value = (header & kLiteralFlag) ? m_pBuffer[walk.lastSegment + (header & kCountMask)]
                                             : m_pBuffer[walk.lastSegment + 1];
    if (walk.result == SegmentWalk::TooFewPixels) {
        // The accepted segments stay; runs of the last value fill up to the length.
        m_uiUsedSize = walk.end;
        m_uiUncompressedSize = walk.pixels;
        DoAppendPixels(&value, startLength - walk.pixels, true);
    } else {
        // Overrun, too many pixels: the last accepted segment and all behind it become runs of
        // its last value.
        m_uiUsedSize = walk.lastSegment;
        m_uiUncompressedSize = walk.lastFirstPixel;
        DoAppendPixels(&value, startLength - walk.lastFirstPixel, true);
    }
}

template <class T>
void CLineT<T>::RunCheck(bool core, bool repair, uint32_t* memErr, uint32_t* sizeErr, uint32_t* rleErr,
                         LONG* illegal, const char* table)
{
    if (!memErr || !sizeErr || !rleErr || !illegal)
        Raise(OMBRA_E_NULLPOINTER);
    const LONG illegalBefore = *illegal;
    const PixelTest<T> test(table, repair, illegal);
    if (m_uiUsedSize == 0 && m_uiUncompressedSize == 0)
        return;
    if (m_uiUsedSize == 0 || m_uiUncompressedSize == 0)
        Raise(LINES_E_SIZES);

    // The units the buffer holds; a line without buffer holds none.
    uint32_t readable = m_pBuffer ? std::min(m_uiAllocSize, m_uiUsedSize) : 0;
    if (readable < m_uiUsedSize) {
        if (repair) {
            if (!m_pBuffer)
                m_uiAllocSize = 0;
            DoExpand(m_uiUsedSize, true, true);
            ++*memErr;
            readable = m_uiUsedSize;
        } else if (!core) {
            Raise(LINES_E_BUFFER);
        }
    }

    if (!m_boCompressed) {
        if (m_uiUsedSize != m_uiUncompressedSize) {
            if (repair) {
                // The pixels the line has, then the last of them repeated up to the length.
                T* fresh = static_cast<T*>(::operator new(size_t(m_uiUncompressedSize) * sizeof(T)));
                const uint32_t kept = std::min(readable, m_uiUncompressedSize);
                std::memcpy(fresh, m_pBuffer, size_t(kept) * sizeof(T));
                std::fill(fresh + kept, fresh + m_uiUncompressedSize, m_pBuffer[kept - 1]);
                ::operator delete(m_pBuffer);
                m_pBuffer = fresh;
                m_uiAllocSize = m_uiUsedSize = m_uiUncompressedSize;
                readable = m_uiUsedSize;
                ++*sizeErr;
            }
            if (!core)
                Raise(LINES_E_SIZES);
        }
        if constexpr (PixelTest<T>::kTests)
            for (uint32_t i = 0; i < std::min(readable, m_uiUsedSize); ++i)
                test(m_pBuffer[i]);
    } else if (readable == 0) {
        // Core without repair on a line whose buffer holds nothing: there is nothing to test.
    } else if (m_pBuffer[0] == 0) {
        if (readable >= 2)
            test(m_pBuffer[1]);
        if (m_uiUsedSize != 2) {
            if (repair) {
                // The colour stays: the pixel test has already cleared an illegal one. A line of
                // one unit holds no colour, and gets colour 0.
                if (m_uiUsedSize < 2) {
                    DoExpand(2, true, false);
                    m_pBuffer[1] = 0;
                }
                m_uiUsedSize = 2;
                ++*rleErr;
            } else if (!core) {
                Raise(LINES_E_SEGMENTS);
            }
        }
    } else if (m_pBuffer[0] == kLiteralFlag) {
        const uint64_t rawSize = uint64_t(m_uiUncompressedSize) + 1;
        if (m_uiUsedSize != rawSize) {
            if (repair) {
                if (rawSize > UINT32_MAX)
                    Raise(OMBRA_E_OUTOFMEMORY);
                T* fresh = static_cast<T*>(::operator new(size_t(rawSize) * sizeof(T)));
                const uint32_t kept = uint32_t(std::min<uint64_t>(readable, rawSize));
                std::memcpy(fresh, m_pBuffer, size_t(kept) * sizeof(T));
                std::fill(fresh + kept, fresh + rawSize, T(0));
                ::operator delete(m_pBuffer);
                m_pBuffer = fresh;
                m_uiAllocSize = m_uiUsedSize = uint32_t(rawSize);
                readable = m_uiUsedSize;
                ++*rleErr;
            }
            if (!core)
                Raise(LINES_E_SEGMENTS);
        }
        if constexpr (PixelTest<T>::kTests)
            for (uint32_t i = 1; i < std::min(readable, m_uiUsedSize); ++i)
                test(m_pBuffer[i]);
    } else {
        const SegmentWalk walk = WalkSegments(m_pBuffer, readable, m_uiUsedSize, m_uiUncompressedSize);
        if (walk.result != SegmentWalk::Consistent) {
            if (repair) {
                RepairSegments(walk, m_uiUncompressedSize);
                ++*rleErr;
                readable = m_uiUsedSize;
            } else if (!core) {
                Raise(LINES_E_SEGMENTS);
            }
        }
        TestSegmentPixels(m_pBuffer, std::min(readable, m_uiUsedSize), test);
    }

    if (!repair && *illegal != illegalBefore)
        Raise(LINES_E_PIXELS);
}

#define LINES_CHECK_INSTANCES(T)                                                                                  \
    template HRESULT CLineT<T>::Check(char, char, unsigned int*, unsigned int*, unsigned int*, LONG*, char*);     \
    template void CLineT<T>::RunCheck(bool, bool, uint32_t*, uint32_t*, uint32_t*, LONG*, const char*);           \
    template void CLineT<T>::RepairSegments(const SegmentWalk&, uint32_t);
LINES_CHECK_INSTANCES(uint8_t)
LINES_CHECK_INSTANCES(uint16_t)
LINES_CHECK_INSTANCES(uint32_t)
#undef LINES_CHECK_INSTANCES
