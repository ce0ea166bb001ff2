// The ILineData methods of CLineT<unit> but Check (LineCheck.cpp).
#include "Basic/APP/lines/detail/LineT.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "Basic/APP/Modifier/linekit/LineKit.h"
#include "platform/com/AtlBase.h"

using lines_detail::Raise;

namespace {

// A buffer of `units` units from the shared allocator. A count beyond 32 bits does not fit a
// line's sizes: error 1, as for exhausted memory.
template <class T>
T* NewUnits(uint64_t units)
{
    if (units > UINT32_MAX)
        Raise(OMBRA_E_OUTOFMEMORY);
    // A request for zero units still yields a non-null pointer, because operator new never returns
    // null for size 0. An expanded line of no pixels can therefore own a buffer.
    return static_cast<T*>(::operator new(static_cast<size_t>(units) * sizeof(T)));
}

// A sum of unit or pixel counts that must fit in 32 bits (else error 1).
uint32_t CheckedSum(uint64_t a, uint64_t b)
{
    // The operands are 64 bits wide, so the overflow is seen before the result is narrowed:
    // 0xFFFFFFFF + 1 gives 0x100000000 here and raises, where a 32-bit sum would wrap to 0.
    if (a + b > UINT32_MAX)
        Raise(OMBRA_E_OUTOFMEMORY);
    return static_cast<uint32_t>(a + b);
}

// Frees a buffer of the shared allocator when it goes out of scope, unless released.
template <class T>
struct OwnedUnits {
    T* units = nullptr;
    uint32_t used = 0;
    uint32_t alloc = 0;
    OwnedUnits() = default;
    // Not copyable: two owners of the same units would both free them.
    OwnedUnits(const OwnedUnits&) = delete;
    OwnedUnits& operator=(const OwnedUnits&) = delete;
    ~OwnedUnits() { ::operator delete(units); }
    // Leaves null behind, so the destructor has nothing to free. The counts stay readable
    // afterwards, which DoCompress relies on when it takes alloc and used after the release.
    T* Release() { return std::exchange(units, nullptr); }
};

// CompressedLineAllocOversize for sizes that may pass the int range it takes.
uint32_t SpareUnits(uint32_t needed, uint32_t length)
{
    // Both values are capped at INT_MAX before the cast, since a larger count would turn negative
    // as an int and upset the rule.
    return static_cast<uint32_t>(CompressedLineAllocOversize(static_cast<int>(std::min<uint32_t>(needed, INT_MAX)),
                                                             static_cast<int>(std::min<uint32_t>(length, INT_MAX))));
}

}  // namespace

// ---- State -----------------------------------------------------------------------------------

template <class T>
CLineT<T>::~CLineT()
{
    ::operator delete(m_pBuffer);
}

// Leaves an expanded line of zero pixels without a buffer, a state that passes RequireValid and
// can be filled again by InitLine, AppendPixels or CopyFrom.
template <class T>
void CLineT<T>::Empty() noexcept
{
    ::operator delete(m_pBuffer);
    m_pBuffer = nullptr;
    m_uiAllocSize = m_uiUsedSize = m_uiUncompressedSize = 0;
    m_boCompressed = 0;
}

template <class T>
void CLineT<T>::RequireUnitsInBuffer() const
{
    // A line with no used units passes even without a buffer, so callers that go on to read a unit
    // must still test for that case themselves.
    if (m_uiUsedSize > 0 && (!m_pBuffer || m_uiAllocSize < m_uiUsedSize))
        Raise(LINES_E_SEGMENTS);
}

template <class T>
void CLineT<T>::RequireExpandedSizes() const
{
    RequireUnitsInBuffer();
    // An expanded line stores one unit for each pixel, so the two counts must be equal. Methods
    // that index the buffer by pixel rely on this, as their range checks use the pixel count while
    // the buffer check uses the used units.
    if (m_uiUsedSize != m_uiUncompressedSize)
        Raise(LINES_E_SEGMENTS);
}

template <class T>
void CLineT<T>::RequireValid() const
{
    if (!m_boCompressed) {
        RequireExpandedSizes();
        return;
    }
    RequireUnitsInBuffer();
    // A compressed line without units is valid only when it has no pixels. That case is decided
    // here and not by the validator, as the buffer may then be null.
    if (m_uiUsedSize == 0 ? m_uiUncompressedSize != 0
                          : ValidateCompressedLine(m_pBuffer, m_uiUsedSize, m_uiUncompressedSize) != LineFault::Ok)
        Raise(LINES_E_SEGMENTS);
}

// ---- Plain fields ----------------------------------------------------------------------------

template <class T>
HRESULT CLineT<T>::GetLine(void** u_ppvLineBuffer)
{
    *u_ppvLineBuffer = m_pBuffer;
    return S_OK;
}

template <class T>
HRESULT CLineT<T>::SetLine(void* u_pvLineBuffer)
{
    // The previous buffer is not freed: the caller must already have taken it over or replaced it,
    // as Swap and CopyPart do. The new one becomes the line's own and is later freed with operator
    // delete, so it must come from the matching operator new.
    m_pBuffer = static_cast<T*>(u_pvLineBuffer);
    return S_OK;
}

template <class T>
HRESULT CLineT<T>::GetAllocSize(unsigned int* pVal)
{
    *pVal = m_uiAllocSize;
    return S_OK;
}

template <class T>
HRESULT CLineT<T>::GetUsedSize(unsigned int* pVal)
{
    *pVal = m_uiUsedSize;
    return S_OK;
}

template <class T>
HRESULT CLineT<T>::GetUncompressedSize(unsigned int* pVal)
{
    *pVal = m_uiUncompressedSize;
    return S_OK;
}

template <class T>
HRESULT CLineT<T>::IsCompressed(char* pVal)
{
    *pVal = m_boCompressed;
    return S_OK;
}

template <class T>
HRESULT CLineT<T>::GetBytesPerPixel(short* pVal)
{
    *pVal = static_cast<short>(sizeof(T));
    return S_OK;
}

template <class T>
HRESULT CLineT<T>::SetAllocSize(unsigned int u_uiAllocSize)
{
    // The four setters store the value without any check, because callers set the sizes, the form
    // and the buffer one call at a time and the line is inconsistent in between. The Require
    // methods test the result when the units are next read.
    m_uiAllocSize = u_uiAllocSize;
    return S_OK;
}

template <class T>
HRESULT CLineT<T>::SetUsedSize(unsigned int u_uiUsedSize)
{
    m_uiUsedSize = u_uiUsedSize;
    return S_OK;
}

template <class T>
HRESULT CLineT<T>::SetUncompressedSize(unsigned int u_uiUncompressedSize)
{
    m_uiUncompressedSize = u_uiUncompressedSize;
    return S_OK;
}

template <class T>
HRESULT CLineT<T>::SetCompressed(char u_boCompressed)
{
    m_boCompressed = u_boCompressed;
    return S_OK;
}

// ---- Buffer and form -------------------------------------------------------------------------

template <class T>
void CLineT<T>::DoExpand(uint32_t newSize, bool keepData, bool always)
{
    // With always set, the buffer is brought to the given size even if it has to shrink; otherwise
    // it only grows. For a buffer of 100 units and a request for 40, the first case reallocates
    // and the second keeps the 100.
    if (always ? m_uiAllocSize == newSize : m_uiAllocSize >= newSize)
        return;
    // The capacity never falls below the used units, so a shrinking request cannot cut off data: a
    // request for 10 units on a line that uses 30 gives 30.
    const uint32_t capacity = std::max(newSize, m_uiUsedSize);
    // Allocated before the old buffer is freed, so a failure here leaves the line unchanged.
    T* fresh = NewUnits<T>(capacity);
    // Without keepData the new units are uninitialised while the used size still has its old
    // value. The caller has to write the units and set the size itself.
    if (keepData) {
        // The used units may be more than the old buffer holds (a line to repair): copy what it
        // holds and zero the rest, rather than reading past its end.
        const uint32_t kept = m_pBuffer ? std::min(m_uiAllocSize, m_uiUsedSize) : 0;
        if (kept > 0)
            std::memcpy(fresh, m_pBuffer, size_t(kept) * sizeof(T));
        std::fill(fresh + kept, fresh + m_uiUsedSize, T(0));
    }
    ::operator delete(m_pBuffer);
    m_pBuffer = fresh;
    m_uiAllocSize = capacity;
}

template <class T>
HRESULT CLineT<T>::Expand(unsigned int u_uiNewSize, char u_boKeepData, char u_boAlways)
{
    return Guarded(__FILE__, __LINE__, [&] { DoExpand(u_uiNewSize, u_boKeepData != 0, u_boAlways != 0); });
}

template <class T>
HRESULT CLineT<T>::InitLine(unsigned int u_uiUncompressedSize, char u_boCompressed)
{
    return Guarded(__FILE__, __LINE__, [&] {
        // The buffer first, so that a failed allocation leaves the line as it was.
        if (u_boCompressed) {
            // Two units are enough for any length: the header marks the whole line as one colour,
            // the second unit is that colour, and the number of pixels is kept only in
            // m_uiUncompressedSize.
            DoExpand(2, false, false);
            m_pBuffer[0] = linekit::LineFormat<T>::kUniformHeader;
            // The complement of a narrow type is computed as int, so the outer cast is needed to
            // bring it back to the unit's width: for uint8_t, ~0 is -1 and becomes 0xFF.
            m_pBuffer[1] = T(~T(0));
            m_uiUsedSize = 2;
        } else {
            // The pixels of an expanded line are not set here. They hold whatever the buffer
            // contains until the caller writes them, for instance with FillLine.
            DoExpand(u_uiUncompressedSize, false, false);
            m_uiUsedSize = u_uiUncompressedSize;
        }
        m_uiUncompressedSize = u_uiUncompressedSize;
        m_boCompressed = u_boCompressed ? 1 : 0;
    });
}

template <class T>
void CLineT<T>::DoFillLine(T colour)
{
    // The fill keeps the form and the pixel count of the line. The old units are not checked,
    // since none of them is read.
    if (m_boCompressed) {
        DoExpand(2, false, false);
        m_pBuffer[0] = linekit::LineFormat<T>::kUniformHeader;
        m_pBuffer[1] = colour;
        m_uiUsedSize = 2;
    } else {
        DoExpand(m_uiUncompressedSize, false, false);
        // The used size is set from the pixel count and not assumed to match it, so a line whose
        // two sizes disagreed is consistent again after the fill.
        m_uiUsedSize = m_uiUncompressedSize;
        std::fill(m_pBuffer, m_pBuffer + m_uiUncompressedSize, colour);
    }
}

template <class T>
HRESULT CLineT<T>::FillLine(unsigned int u_uiCouir)
{
    // The colour is cut to the unit's width: 0x1234 becomes 0x34 in a line of uint8_t.
    return Guarded(__FILE__, __LINE__, [&] { DoFillLine(static_cast<T>(u_uiCouir)); });
}

template <class T>
void CLineT<T>::DoAppendPixels(const T* pixels, uint32_t count, bool runs)
{
    // Tested before the pointer, so appending zero pixels succeeds even with a null pointer.
    if (count == 0)
        return;
    if (!pixels)
        Raise(OMBRA_E_NULLPOINTER);
    // Both new sizes are computed before the line is touched, so a length that does not fit in 32
    // bits leaves it unchanged.
    const uint32_t newLength = CheckedSum(m_uiUncompressedSize, count);
    if (!m_boCompressed) {
        // An expanded line takes the pixels as they are and ignores the runs flag, so here the
        // caller must supply count pixels even when runs is set.
        RequireExpandedSizes();
        const uint32_t newUsed = CheckedSum(m_uiUsedSize, count);
        DoExpand(newUsed, true, false);
        std::memcpy(m_pBuffer + m_uiUsedSize, pixels, size_t(count) * sizeof(T));
        m_uiUsedSize = newUsed;
        m_uiUncompressedSize = newLength;
        return;
    }

    RequireUnitsInBuffer();
    // The run's value is taken before the buffer may move: the pixels may lie in it.
    const T runValue = pixels[0];
    // This count becomes part of the used size below, so it must be exactly the number of units
    // WritePixelSegments writes for the same count and mode. With runs set, just the first pixel
    // is read and repeated count times.
    const uint64_t needed = runs ? linekit::RunsUnits<T>(count) : linekit::GroupsUnits<T>(count);

    // A line in a whole-line form has no segment to append behind: it is split into runs or
    // literal groups first, so that the appended segments continue a valid sequence.
    OwnedUnits<T> split;
    // The used size is tested first because an empty line may have no buffer to read a header
    // from.
    const bool wholeForm = m_uiUsedSize > 0 && linekit::IsWholeLineHeader(m_pBuffer[0]);
    if (wholeForm) {
        // SplitCompressedLine is given the pixel count but not the used size, so it cannot tell
        // where the units end. The line has to be proved valid before the call.
        if (ValidateCompressedLine(m_pBuffer, m_uiUsedSize, m_uiUncompressedSize) != LineFault::Ok)
            Raise(LINES_E_SEGMENTS);
        SplitCompressedLine(m_pBuffer, m_uiUncompressedSize, &split.units, &split.used);
    }
    const T* head = wholeForm ? split.units : m_pBuffer;
    const uint32_t headUsed = wholeForm ? split.used : m_uiUsedSize;
    const uint32_t newUsed = CheckedSum(headUsed, needed);

    T* target = m_pBuffer;
    // A split line takes this branch even if the old buffer is large enough, because its head now
    // lies in the temporary buffer and has to be moved into one the line owns.
    if (wholeForm || newUsed > m_uiAllocSize) {
        // A line that does not compress (as many units as pixels or more) gets a single spare
        // unit from the oversize rule, so a line built a segment at a time would be copied whole
        // at every append. Growing by at least an eighth keeps such a build linear.
        const uint64_t spare = std::max<uint64_t>(SpareUnits(newUsed, newLength), newUsed / 8);
        // Example: at 8000 needed units the eighth is 1000, so the capacity is at least 9000 and
        // the following appends find room without a copy. The sum is made in 64 bits and capped,
        // since the allocation size has to fit in 32 bits.
        const uint32_t capacity = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(newUsed) + spare, UINT32_MAX));
        if (wholeForm) {
            target = NewUnits<T>(capacity);
            std::memcpy(target, head, size_t(headUsed) * sizeof(T));
            ::operator delete(m_pBuffer);
            m_pBuffer = target;
            m_uiAllocSize = capacity;
            // The split head encodes the same pixels as before, so with its own used size and the
            // old pixel count the line is consistent already at this point.
            m_uiUsedSize = headUsed;
        } else {
            DoExpand(capacity, true, false);
            target = m_pBuffer;
        }
    }

    // In runs mode the saved value is passed, not the caller's pointer, which may point into the
    // buffer that was just freed.
    linekit::WritePixelSegments(target + headUsed, runs ? &runValue : pixels, count, runs);
    // The sizes are raised only after the segments are written, so until then the line describes
    // just its old pixels.
    m_uiUsedSize = newUsed;
    m_uiUncompressedSize = newLength;
}

template <class T>
HRESULT CLineT<T>::AppendPixels(void* u_pvPixels, unsigned int u_uiPixelSize, char u_boCompressedSegments)
{
    return Guarded(__FILE__, __LINE__, [&] {
        DoAppendPixels(static_cast<const T*>(u_pvPixels), u_uiPixelSize, u_boCompressedSegments != 0);
    });
}

template <class T>
void CLineT<T>::DoCompress()
{
    // A line without a buffer is left as it is and stays marked as expanded, whatever its pixel
    // count says.
    if (m_boCompressed || !m_pBuffer)
        return;
    RequireExpandedSizes();
    // Starts without a buffer, so CompressLine has to allocate one. The pixels stay in the old
    // buffer until the call has succeeded, and if it throws, the line is unchanged and the
    // destructor frees what was allocated.
    OwnedUnits<T> fresh;
    CompressLine(m_pBuffer, m_uiUncompressedSize, &fresh.units, &fresh.used, &fresh.alloc);
    ::operator delete(m_pBuffer);
    m_pBuffer = fresh.Release();
    m_uiAllocSize = fresh.alloc;
    m_uiUsedSize = fresh.used;
    m_boCompressed = 1;
}

template <class T>
HRESULT CLineT<T>::Compress()
{
    return Guarded(__FILE__, __LINE__, [&] { DoCompress(); });
}

template <class T>
void CLineT<T>::DoUncompress()
{
    if (!m_boCompressed || !m_pBuffer)
        return;
    // The used size is passed on to UncompressLine as the limit for reading, so it must first be
    // known to lie within the buffer.
    RequireUnitsInBuffer();
    OwnedUnits<T> fresh;
    fresh.units = NewUnits<T>(m_uiUncompressedSize);
    UncompressLine(m_pBuffer, m_uiUsedSize, fresh.units, m_uiUncompressedSize);
    ::operator delete(m_pBuffer);
    m_pBuffer = fresh.Release();
    // The new buffer is exactly as large as the line, so all three sizes become the pixel count.
    m_uiAllocSize = m_uiUsedSize = m_uiUncompressedSize;
    m_boCompressed = 0;
}

template <class T>
HRESULT CLineT<T>::Uncompress()
{
    return Guarded(__FILE__, __LINE__, [&] { DoUncompress(); });
}

template <class T>
HRESULT CLineT<T>::Optimize(_EOptimizeMode u_eMode, unsigned int u_uiStart, unsigned int u_uiSize)
{
    return Guarded(__FILE__, __LINE__, [&] {
        if (!m_pBuffer || !m_boCompressed || u_eMode == OptimizeMode_None)
            return;
        RequireUnitsInBuffer();
        // This mode works on the whole line and ignores the given range. The buffer pointer is
        // passed by value, so the units are changed in place and only the used size can differ
        // afterwards.
        if (u_eMode == OptimizeMode_UniColored) {
            OptimizeUniColored(m_pBuffer, m_uiUncompressedSize, &m_uiUsedSize);
            return;
        }
        const uint32_t length = m_uiUncompressedSize;
        // A start at or beyond the end stands for the whole line (callers pass 0xFFFFFFFF so).
        uint64_t start = u_uiStart;
        // The end is the first pixel after the range. A size of 0 means up to the end of the line,
        // as start + length is never below length. The sum is made in 64 bits because start and
        // size together may exceed 32 bits.
        uint64_t end = u_uiSize == 0 ? uint64_t(start) + length : uint64_t(start) + u_uiSize;
        if (start >= length) {
            start = 0;
            end = length;
        }
        // One segment before the range is taken in, so that the range joins its left neighbour.
        auto locate = [&](T** first, T** last) {
            T* segment = nullptr;
            uint32_t index = 0;
            uint32_t unit = 0;
            *first = m_pBuffer;
            // For a start of 50 this finds the segment that holds pixel 49. Starts 0 and 1 need no
            // search, since pixel 0 always lies in the first segment.
            if (start >= 2) {
                GetCompressionSegmentOffsets(m_pBuffer, length, m_uiUsedSize, uint32_t(start - 1), &segment, &index,
                                             &unit);
                *first = segment;
            }
            *last = m_pBuffer + m_uiUsedSize;
            // With 100 pixels and a range of 50 to 69, end is 70 and the segment holding pixel 70
            // is the limit. If end is the last pixel or beyond, the limit is the end of the used
            // units.
            if (length >= 1 && end < uint64_t(length) - 1) {
                GetCompressionSegmentOffsets(m_pBuffer, length, m_uiUsedSize, uint32_t(end), &segment, &index, &unit);
                *last = segment;
            }
        };
        T* first = nullptr;
        T* last = nullptr;
        locate(&first, &last);
        if (u_eMode == OptimizeMode_Complete) {
            OptimizeCompressionSegments(&m_pBuffer, first, last, length, &m_uiUsedSize, &m_uiAllocSize);
            // The step before may have replaced the buffer or moved its segments, so both pointers
            // are looked up again before they are used.
            locate(&first, &last);
        }
        OptimizeCompressedLine(&m_pBuffer, first, last, length, &m_uiUsedSize, &m_uiAllocSize);
    });
}

// ---- Pixels and parts ------------------------------------------------------------------------

template <class T>
HRESULT CLineT<T>::GetPixel(unsigned int u_uiFrom, void* u_pvColour)
{
    return Guarded(__FILE__, __LINE__, [&] {
        if (!u_pvColour)
            Raise(OMBRA_E_NULLPOINTER);
        // Unlike the part methods, which clip the range or do nothing, reading a single pixel
        // outside the line is an error.
        if (u_uiFrom >= m_uiUncompressedSize)
            Raise(OMBRA_E_INDEX);
        if (!m_pBuffer)
            Raise(OMBRA_E_NULLPOINTER);
        T value;
        if (m_boCompressed) {
            RequireUnitsInBuffer();
            UncompressPart(m_pBuffer, m_uiUsedSize, u_uiFrom, &value, 0, 1);
        } else {
            RequireExpandedSizes();
            value = m_pBuffer[u_uiFrom];
        }
        // Copied as bytes, so the caller's pointer needs no particular alignment.
        std::memcpy(u_pvColour, &value, sizeof(T));
    });
}

template <class T>
HRESULT CLineT<T>::GetPixelPart(unsigned int u_uiFrom, void* u_pvUnCBuffer, unsigned int u_uiTo)
{
    return Guarded(__FILE__, __LINE__, [&] {
        if (!u_pvUnCBuffer)
            Raise(OMBRA_E_NULLPOINTER);
        if (u_uiFrom >= m_uiUncompressedSize)
            Raise(OMBRA_E_INDEX);
        if (!m_pBuffer)
            Raise(OMBRA_E_NULLPOINTER);
        // u_uiTo counts units, not bytes. The target's size is not known here, so the caller must
        // provide at least u_uiTo + 1 units.
        T* target = static_cast<T*>(u_pvUnCBuffer);
        if (m_boCompressed) {
            RequireUnitsInBuffer();
            UncompressPart(m_pBuffer, m_uiUsedSize, u_uiFrom, target, u_uiTo, 1);
        } else {
            RequireExpandedSizes();
            target[u_uiTo] = m_pBuffer[u_uiFrom];
        }
    });
}

template <class T>
HRESULT CLineT<T>::SetPixel(unsigned int u_uiTo, unsigned int uiColour)
{
    return Guarded(__FILE__, __LINE__, [&] {
        if (u_uiTo >= m_uiUncompressedSize)
            Raise(OMBRA_E_INDEX);
        if (!m_pBuffer)
            Raise(OMBRA_E_NULLPOINTER);
        if (!m_boCompressed) {
            RequireExpandedSizes();
            m_pBuffer[u_uiTo] = static_cast<T>(uiColour);
            return;
        }
        const T colour = static_cast<T>(uiColour);
        T run[2];
        // The new pixel is encoded as a run of length one, two units long, so that it can be put
        // in like any other compressed part.
        linekit::WritePixelSegments(run, &colour, 1, true);
        // The buffer and both sizes are passed by address because the changed line may need a
        // different number of units and even another buffer. The number of pixels stays the same.
        PutCompressedPart(run, 2, &m_pBuffer, m_uiUncompressedSize, &m_uiUsedSize, &m_uiAllocSize, u_uiTo, 1,
                          OptimizeMode_None);
    });
}

template <class T>
void CLineT<T>::DoGetUncompressedPart(uint32_t from, T* target, uint32_t to, uint32_t size)
{
    if (!target)
        Raise(OMBRA_E_NULLPOINTER);
    if (from >= m_uiUncompressedSize)
        return;
    // Cannot wrap, as from is below the length at this point. For a line of 100 pixels, a request
    // for 20 from pixel 90 is cut to 10.
    size = std::min(size, m_uiUncompressedSize - from);
    if (size == 0 || !m_pBuffer)
        return;
    if (m_boCompressed) {
        RequireUnitsInBuffer();
        // The whole line is read with the check of the whole line, so that a broken end is found
        // too; a part is checked as far as it is read.
        if (from == 0 && size == m_uiUncompressedSize)
            UncompressLine(m_pBuffer, m_uiUsedSize, target + to, size);
        else
            UncompressPart(m_pBuffer, m_uiUsedSize, from, target, to, size);
    } else {
        RequireExpandedSizes();
        // The ranges may overlap: CopyPart passes the line's own buffer as the target when an
        // expanded line is copied onto itself.
        std::memmove(target + to, m_pBuffer + from, size_t(size) * sizeof(T));
    }
}

template <class T>
HRESULT CLineT<T>::GetUncompressedPart(unsigned int u_uiFromStart, void* u_pvLineBuffer, unsigned int u_uiToStart,
                                       unsigned int u_uiSize)
{
    return Guarded(__FILE__, __LINE__, [&] {
        DoGetUncompressedPart(u_uiFromStart, static_cast<T*>(u_pvLineBuffer), u_uiToStart, u_uiSize);
    });
}

template <class T>
void CLineT<T>::DoGetCompressedPart(uint32_t from, T** buffer, uint32_t* used, uint32_t* alloc, uint32_t size)
{
    if (!buffer || !used || !alloc)
        Raise(OMBRA_E_NULLPOINTER);
    // This and the next early return leave the buffer and the sizes as the caller passed them, so
    // a caller cannot tell an empty part from the outputs alone.
    if (from >= m_uiUncompressedSize)
        return;
    size = std::min(size, m_uiUncompressedSize - from);
    if (size == 0 || !m_pBuffer)
        return;
    if (m_boCompressed) {
        RequireUnitsInBuffer();
        ::GetCompressedPart(m_pBuffer, m_uiUncompressedSize, m_uiUsedSize, from, size, buffer, used, alloc);
    } else {
        RequireExpandedSizes();
        // Only the requested pixels are encoded; the line itself stays expanded.
        CompressPart(m_pBuffer + from, size, buffer, used, alloc);
    }
}

template <class T>
HRESULT CLineT<T>::GetCompressedPart(unsigned int u_uiFromStart, void** u_ppvLineBuffer, unsigned int* u_puiCToSize,
                                     unsigned int* u_puiCToAllocSize, unsigned int u_uiSize)
{
    return Guarded(__FILE__, __LINE__, [&] {
        if (!u_ppvLineBuffer || !u_puiCToSize || !u_puiCToAllocSize)
            Raise(OMBRA_E_NULLPOINTER);
        // The caller's buffer and sizes are input as well as output, since the codec gets them by
        // address. Typed copies are needed because a void** cannot be passed as a T**; they are
        // written back once the part has been built.
        T* buffer = static_cast<T*>(*u_ppvLineBuffer);
        uint32_t used = *u_puiCToSize;
        uint32_t alloc = *u_puiCToAllocSize;
        DoGetCompressedPart(u_uiFromStart, &buffer, &used, &alloc, u_uiSize);
        *u_ppvLineBuffer = buffer;
        *u_puiCToSize = used;
        *u_puiCToAllocSize = alloc;
    });
}

// ---- Other lines -----------------------------------------------------------------------------

template <class T>
HRESULT CLineT<T>::Swap(ILineData* u_pLine)
{
    return Guarded(__FILE__, __LINE__, [&] {
        if (!u_pLine)
            Raise(OMBRA_E_NULLPOINTER);
        // The other line gets this line's values call by call; this line takes the other's only
        // when every call has succeeded, so that a failing line never leaves this one holding
        // its own buffer with the other's sizes.
        void* buffer = nullptr;
        CheckCall(u_pLine->GetLine(&buffer), u_pLine);
        unsigned int alloc = 0;
        CheckCall(u_pLine->GetAllocSize(&alloc), u_pLine);
        // Each value of the other line is read just before it is overwritten. Swapping a line with
        // itself therefore changes nothing.
        CheckCall(u_pLine->SetAllocSize(m_uiAllocSize), u_pLine);
        unsigned int used = 0;
        CheckCall(u_pLine->GetUsedSize(&used), u_pLine);
        CheckCall(u_pLine->SetUsedSize(m_uiUsedSize), u_pLine);
        unsigned int length = 0;
        CheckCall(u_pLine->GetUncompressedSize(&length), u_pLine);
        CheckCall(u_pLine->SetUncompressedSize(m_uiUncompressedSize), u_pLine);
        char compressed = 0;
        CheckCall(u_pLine->IsCompressed(&compressed), u_pLine);
        CheckCall(u_pLine->SetCompressed(m_boCompressed), u_pLine);
        CheckCall(u_pLine->SetLine(m_pBuffer), u_pLine);
        // No step from here on can fail, so the two lines never end up sharing one buffer through
        // a half-finished exchange.
        m_pBuffer = static_cast<T*>(buffer);
        m_uiAllocSize = alloc;
        m_uiUsedSize = used;
        m_uiUncompressedSize = length;
        m_boCompressed = compressed;
    });
}

template <class T>
HRESULT CLineT<T>::CopyFrom(ILineData* u_pLine)
{
    return Guarded(__FILE__, __LINE__, [&] {
        if (!u_pLine)
            Raise(OMBRA_E_NULLPOINTER);
        // Holds a reference to the other line for the length of the copy.
        CComPtr<ILineData> other(u_pLine);
        void* buffer = nullptr;
        CheckCall(u_pLine->GetLine(&buffer), u_pLine);
        unsigned int used = 0;
        CheckCall(u_pLine->GetUsedSize(&used), u_pLine);
        char compressed = 0;
        CheckCall(u_pLine->IsCompressed(&compressed), u_pLine);
        unsigned int length = 0;
        CheckCall(u_pLine->GetUncompressedSize(&length), u_pLine);
        unsigned int alloc = 0;
        CheckCall(u_pLine->GetAllocSize(&alloc), u_pLine);
        // The copy reads the other line's used units: they must lie in its buffer and form a line.
        const T* source = static_cast<const T*>(buffer);
        if (used > 0 && (!source || alloc < used))
            Raise(LINES_E_SEGMENTS);
        // The same rule as RequireValid, applied to the values the other line reported: an
        // expanded line with 10 used units and 12 pixels is refused, and so is a compressed one
        // with pixels but no units.
        if (!compressed ? used != length
                        : (used == 0 ? length != 0 : ValidateCompressedLine(source, used, length) != LineFault::Ok))
            Raise(LINES_E_SEGMENTS);

        // The present buffer is reused if it is large enough. The second test keeps a line that is
        // copied onto itself from freeing the units it is about to read.
        if (m_uiAllocSize < used && source != m_pBuffer) {
            ::operator delete(m_pBuffer);
            // The line is emptied before the allocation, so if that fails it holds no pointer to
            // the freed buffer and its sizes are all zero. Its former content is lost in that
            // case.
            m_pBuffer = nullptr;
            m_uiAllocSize = m_uiUsedSize = m_uiUncompressedSize = 0;
            m_pBuffer = NewUnits<T>(used);
            m_uiAllocSize = used;
        }
        m_uiUsedSize = used;
        m_boCompressed = compressed;
        m_uiUncompressedSize = length;
        // memmove, because the source can be this line's own buffer.
        if (used > 0)
            std::memmove(m_pBuffer, source, size_t(used) * sizeof(T));
    });
}

template <class T>
HRESULT CLineT<T>::CopyPart(unsigned int u_uiStartFrom, ILineData* u_pLine, unsigned int u_uiStartTo,
                            unsigned int u_uiSize, _EOptimizeMode uOptimize)
{
    return Guarded(__FILE__, __LINE__, [&] {
        if (!u_pLine)
            Raise(OMBRA_E_NULLPOINTER);
        unsigned int targetLength = 0;
        CheckCall(u_pLine->GetUncompressedSize(&targetLength), u_pLine);
        if (u_uiStartTo >= targetLength)
            return;
        // With a target of 100 pixels and a start of 90, a size of 50 is cut to 10. The target
        // never grows through this method.
        uint32_t size = std::min(u_uiSize, targetLength - u_uiStartTo);
        // Clipped to the source as well: a part with fewer pixels than the size would corrupt a
        // compressed target.
        if (u_uiStartFrom >= m_uiUncompressedSize)
            return;
        size = std::min(size, m_uiUncompressedSize - u_uiStartFrom);
        if (size == 0 || !m_pBuffer)
            return;

        char targetCompressed = 0;
        CheckCall(u_pLine->IsCompressed(&targetCompressed), u_pLine);
        void* targetBuffer = nullptr;
        CheckCall(u_pLine->GetLine(&targetBuffer), u_pLine);
        unsigned int targetAlloc = 0;
        if (!targetCompressed) {
            CheckCall(u_pLine->GetAllocSize(&targetAlloc), u_pLine);
            // The pixels are written straight into the target's buffer, so the end of the range
            // must lie within its allocation. The sum is made in 64 bits so that it cannot wrap
            // below the limit.
            if (!targetBuffer || uint64_t(u_uiStartTo) + size > targetAlloc)
                Raise(LINES_E_SEGMENTS);
            DoGetUncompressedPart(u_uiStartFrom, static_cast<T*>(targetBuffer), u_uiStartTo, size);
            return;
        }

        unsigned int targetUsed = 0;
        CheckCall(u_pLine->GetUsedSize(&targetUsed), u_pLine);
        CheckCall(u_pLine->GetAllocSize(&targetAlloc), u_pLine);
        // Kept so that the handler below can tell whether a step has replaced the target's buffer.
        T* const oldBuffer = static_cast<T*>(targetBuffer);
        T* buffer = oldBuffer;
        try {
            // A part that covers the whole target needs no merging with existing segments. The
            // line itself is excluded, because its buffer would be source and target at once.
            const bool wholeTarget = u_uiStartTo == 0 && size == targetLength && !IsThis(u_pLine);
            if (wholeTarget) {
                // Straight into the target's buffer variables.
                DoGetCompressedPart(u_uiStartFrom, &buffer, &targetUsed, &targetAlloc, size);
                if (uOptimize == OptimizeMode_Complete) {
                    OptimizeCompressionSegments(&buffer, buffer, buffer + targetUsed, targetLength, &targetUsed,
                                                &targetAlloc);
                    // The limits are computed again from buffer and targetUsed, as the first step
                    // may have changed both.
                    OptimizeCompressedLine(&buffer, buffer, buffer + targetUsed, targetLength, &targetUsed,
                                           &targetAlloc);
                }
            } else if (u_uiStartFrom == 0 && size == m_uiUncompressedSize && m_boCompressed) {
                // A complete compressed line already is a valid part, so its units are used
                // directly, without a temporary copy.
                RequireUnitsInBuffer();
                PutCompressedPart(m_pBuffer, m_uiUsedSize, &buffer, targetLength, &targetUsed, &targetAlloc,
                                  u_uiStartTo, size, uOptimize);
            } else {
                // Holds the encoded part until it has been put into the target, and frees it on
                // success and on failure alike.
                OwnedUnits<T> part;
                DoGetCompressedPart(u_uiStartFrom, &part.units, &part.used, &part.alloc, size);
                PutCompressedPart(part.units, part.used, &buffer, targetLength, &targetUsed, &targetAlloc,
                                  u_uiStartTo, size, uOptimize);
            }
        } catch (...) {
            // A step that failed left the buffer variables as the step before left them; when an
            // earlier step has replaced (and freed) the target's buffer, the target gets the new
            // one, so that it never holds a freed buffer.
            if (buffer != oldBuffer) {
                // The results of these four calls are ignored, because the error that led here is
                // the one to be reported.
                u_pLine->SetUsedSize(targetUsed);
                u_pLine->SetUncompressedSize(targetLength);
                u_pLine->SetAllocSize(targetAlloc);
                u_pLine->SetLine(buffer);
            }
            throw;
        }
        CheckCall(u_pLine->SetUsedSize(targetUsed), u_pLine);
        CheckCall(u_pLine->SetUncompressedSize(targetLength), u_pLine);
        CheckCall(u_pLine->SetAllocSize(targetAlloc), u_pLine);
        CheckCall(u_pLine->SetLine(buffer), u_pLine);
    });
}

template <class T>
HRESULT CLineT<T>::CompressTo(ILineData* u_pLine)
{
    return Guarded(__FILE__, __LINE__, [&] {
        if (!u_pLine)
            Raise(OMBRA_E_NULLPOINTER);
        short width = 0;
        CheckCall(u_pLine->GetBytesPerPixel(&width), u_pLine);
        // Units are taken over without conversion, so both lines must have the same unit width.
        if (width != short(sizeof(T)))
            Raise(LINES_E_WIDTH);
        if (!m_pBuffer)
            return;
        if (IsThis(u_pLine)) {
            DoCompress();
            return;
        }
        // Checked first, so that a broken line leaves both lines as they were.
        RequireValid();
        if (m_boCompressed) {
            // Makes room first, without keeping the target's old units, which the copy overwrites
            // anyway.
            CheckCall(u_pLine->Expand(m_uiUsedSize, 0, 0), u_pLine);
            CheckCall(u_pLine->CopyFrom(this), u_pLine);
            // SetCompressed stores any character, so the copied flag may be a non-zero value other
            // than 1. This sets it to exactly 1.
            CheckCall(u_pLine->SetCompressed(1), u_pLine);
            return;
        }
        void* targetBuffer = nullptr;
        CheckCall(u_pLine->GetLine(&targetBuffer), u_pLine);
        unsigned int targetUsed = 0;
        CheckCall(u_pLine->GetUsedSize(&targetUsed), u_pLine);
        unsigned int targetAlloc = 0;
        CheckCall(u_pLine->GetAllocSize(&targetAlloc), u_pLine);
        // The target's present buffer and sizes are handed to CompressLine by address, and
        // whatever it leaves in them is then stored in the target.
        T* buffer = static_cast<T*>(targetBuffer);
        CompressLine(m_pBuffer, m_uiUncompressedSize, &buffer, &targetUsed, &targetAlloc);
        CheckCall(u_pLine->SetUsedSize(targetUsed), u_pLine);
        CheckCall(u_pLine->SetAllocSize(targetAlloc), u_pLine);
        CheckCall(u_pLine->SetUncompressedSize(m_uiUncompressedSize), u_pLine);
        CheckCall(u_pLine->SetCompressed(1), u_pLine);
        CheckCall(u_pLine->SetLine(buffer), u_pLine);
    });
}

template <class T>
HRESULT CLineT<T>::UnCompressTo(ILineData* u_pLine)
{
    return Guarded(__FILE__, __LINE__, [&] {
        if (!u_pLine)
            Raise(OMBRA_E_NULLPOINTER);
        if (IsThis(u_pLine)) {
            DoUncompress();
            return;
        }
        // Checked first, so that a broken line leaves both lines as they were.
        if (m_pBuffer)
            RequireValid();
        // Done before the buffer test, so the target gets room for the pixels even when this line
        // has no buffer to read from. Its content and sizes in use are then left alone.
        CheckCall(u_pLine->Expand(m_uiUncompressedSize, 0, 0), u_pLine);
        if (!m_pBuffer)
            return;
        if (!m_boCompressed) {
            CheckCall(u_pLine->CopyFrom(this), u_pLine);
            CheckCall(u_pLine->SetCompressed(0), u_pLine);
            return;
        }
        void* targetBuffer = nullptr;
        CheckCall(u_pLine->GetLine(&targetBuffer), u_pLine);
        // With no pixels there is nothing to write, and the target may have no buffer, since
        // expanding to 0 allocates nothing. The call below is not given the used size and so
        // depends on the RequireValid above.
        if (m_uiUncompressedSize > 0)
            UncompressLine(m_pBuffer, static_cast<T*>(targetBuffer), m_uiUncompressedSize);
        // The allocated size is not set here, as Expand has already brought it up to date.
        CheckCall(u_pLine->SetUsedSize(m_uiUncompressedSize), u_pLine);
        CheckCall(u_pLine->SetUncompressedSize(m_uiUncompressedSize), u_pLine);
        CheckCall(u_pLine->SetCompressed(0), u_pLine);
    });
}

template <class T>
HRESULT CLineT<T>::Compare(ILineData* u_pLine, _ELineCompareMode u_eMode, char* u_pboIdent)
{
    // The mode is judged before the pointers, so an unsupported mode returns its code without
    // writing to u_pboIdent.
    if (u_eMode == ELineCompareMode_ContentIdentical)
        return E_NOTIMPL;
    if (u_eMode != ELineCompareMode_Identical)
        return E_FAIL;
    return Guarded(__FILE__, __LINE__, [&] {
        if (!u_pboIdent)
            Raise(OMBRA_E_NULLPOINTER);
        *u_pboIdent = 0;
        if (!u_pLine)
            Raise(OMBRA_E_NULLPOINTER);
        char compressed = 0;
        CheckCall(u_pLine->IsCompressed(&compressed), u_pLine);
        unsigned int used = 0;
        CheckCall(u_pLine->GetUsedSize(&used), u_pLine);
        void* buffer = nullptr;
        CheckCall(u_pLine->GetLine(&buffer), u_pLine);
        // The encoded units are compared, not the pixels: the same picture held compressed in one
        // line and expanded in the other counts as different. The flags are reduced to zero or
        // non-zero first, as any character may be stored in them.
        if ((compressed != 0) != (m_boCompressed != 0) || used != m_uiUsedSize)
            return;
        // Decided before the buffers are looked at, because lines without used units may have
        // none.
        if (used == 0) {
            *u_pboIdent = 1;
            return;
        }
        unsigned int alloc = 0;
        CheckCall(u_pLine->GetAllocSize(&alloc), u_pLine);
        // Both buffers must hold the used units before memcmp reads that many from each.
        RequireUnitsInBuffer();
        if (!buffer || alloc < used)
            Raise(LINES_E_SEGMENTS);
        *u_pboIdent = std::memcmp(buffer, m_pBuffer, size_t(used) * sizeof(T)) == 0 ? 1 : 0;
    });
}

// The bodies above are visible only in this file, so each unit type has to be instantiated here,
// matching the extern declarations in LineT.h; a new unit type needs both. Members without a body
// here, such as Check, are not covered by these lines.
template class CLineT<uint8_t>;
template class CLineT<uint16_t>;
template class CLineT<uint32_t>;
