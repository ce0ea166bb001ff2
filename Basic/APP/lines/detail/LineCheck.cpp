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

using linekit::LineFormat;
using linekit::SegmentWalk;
using lines_detail::Raise;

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

// Tests the pixels of every whole segment within the `readable` units: the segment walk without
// pixel counts, up to the first broken segment.
template <class T>
void TestSegmentPixels(T* units, uint32_t readable, const PixelTest<T>& test)
{
    if constexpr (PixelTest<T>::kTests) {
        if (readable >= 1 && units[0] == LineFormat<T>::kUniformHeader) {  // the uniform form a repair may leave
            if (readable >= 2)
                test(units[1]);
            return;
        }
        linekit::ForEachSegment(units, readable, 0, [&](size_t at, T header) {
            if (linekit::IsLiteral(header)) {
                const uint32_t count = linekit::HeaderCount(header);
                for (uint32_t k = 1; k <= count; ++k)
                    test(units[at + k]);
            } else {
                test(units[at + 1]);
            }
            return true;
        });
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

// Repairs the segments after the walk over the used units found `walk.fault`.
template <class T>
void CLineT<T>::RepairSegments(const SegmentWalk& walk, uint32_t startLength)
{
    // No fault but units behind: the walk ended inside the used units, as a trailing unit does.
    if (walk.fault == LineFault::TrailingUnits || walk.fault == LineFault::Ok) {
        m_uiUsedSize = uint32_t(walk.stop.unit);
        return;
    }
    if (walk.stop.unit == 0) {  // the first segment was refused
        DoFillLine(0);
        return;
    }
    const size_t last = walk.last.unit;
    const T header = m_pBuffer[last];
    const T value = linekit::IsLiteral(header) ? m_pBuffer[last + linekit::HeaderCount(header)] : m_pBuffer[last + 1];
    if (walk.fault == LineFault::TooFewPixels || walk.fault == LineFault::BadHeader) {
        // The accepted segments stay; runs of the last value fill up to the length.
        m_uiUsedSize = uint32_t(walk.stop.unit);
        m_uiUncompressedSize = uint32_t(walk.stop.pixel);
        DoAppendPixels(&value, startLength - m_uiUncompressedSize, true);
    } else {
        // Overrun, too many pixels: the last accepted segment and all behind it become runs of
        // its last value.
        m_uiUsedSize = uint32_t(last);
        m_uiUncompressedSize = uint32_t(walk.last.pixel);
        DoAppendPixels(&value, startLength - m_uiUncompressedSize, true);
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
    } else if (m_pBuffer[0] == LineFormat<T>::kUniformHeader) {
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
    } else if (m_pBuffer[0] == LineFormat<T>::kRawHeader) {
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
        // Consistent when the walk over the units the buffer holds meets no fault and ends at the
        // used length; a repair has made the two the same.
        if (readable != m_uiUsedSize || !linekit::SegmentsValid(m_pBuffer, readable, m_uiUncompressedSize)) {
            if (repair) {
                RepairSegments(linekit::JudgeSegments(m_pBuffer, readable, m_uiUncompressedSize), m_uiUncompressedSize);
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
