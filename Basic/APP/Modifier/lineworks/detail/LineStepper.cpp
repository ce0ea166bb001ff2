// CLineStepper's inner objects: an expanded stepper that indexes the pixel array, and a
// compressed one that keeps its place in the segments, so stepping forward costs constant time
// per pixel and a run is passed in one step.
//
// The line must keep its buffer, sizes and form while it is attached (debug builds check the
// buffer on every pixel call). A compressed line is validated once when it is attached, so the
// walks below stay inside its used units.
#include <cassert>

#include "Basic/APP/Modifier/lineworks/detail/LineAccess.h"
#include "Basic/APP/Modifier/lineworks/detail/LineWorksClasses.h"
#include "platform/com/AtlBase.h"

using lineworks_detail::Raise;

namespace {

class CLineStepperBase : public CLineOperationInner<ILineStepper> {
public:
    CLineStepperBase(CLineOperationRoot* owner, bool compressed) noexcept
        : CLineOperationInner(owner), m_compressed(compressed)
    {
    }

    HRESULT STDMETHODCALLTYPE IsCompressed(char* u_pboCompressed) override
    {
        if (!u_pboCompressed)
            return Run(__FILE__, __LINE__, [] { Raise(OMBRA_E_NULLPOINTER); });
        *u_pboCompressed = m_compressed ? TRUE : FALSE;
        return S_OK;
    }

protected:
    // Debug builds hold the caller to the contract that an attached line keeps its buffer.
    void AssertLineUnchanged(const void* buffer) const
    {
#ifndef NDEBUG
        if (m_line) {
            void* now = nullptr;
            m_line->GetLine(&now);
            assert(now == buffer && "a line changed while a stepper was attached to it");
        }
#else
        (void)buffer;
#endif
    }

    CComPtr<ILineData> m_line;
    const bool m_compressed;
};

template <class T, bool kCompressed>
class CLineStepperT;

// Expanded: the pixel array and a position.
template <class T>
class CLineStepperT<T, false> final : public CLineStepperBase {
public:
    CLineStepperT(CLineOperationRoot* owner, int32_t) : CLineStepperBase(owner, false) {}

    HRESULT STDMETHODCALLTYPE SetLine(ILineData* u_pLine, unsigned int u_uiPixelPos) override
    {
        return Run(__FILE__, __LINE__, [&] {
            if (!u_pLine)
                Raise(LINEWORKS_E_NULLLINE);
            lineworks_detail::RequireWidthAndForm<T>(u_pLine, false);
            const lineworks_detail::LineUnits<T> view = lineworks_detail::CheckedUnits<T>(u_pLine);
            m_line = u_pLine;
            m_buffer = view.units;
            m_size = view.length;
            m_pos = u_uiPixelPos;
        });
    }
    HRESULT STDMETHODCALLTYPE ReleaseLine() override
    {
        m_line.Release();
        m_buffer = nullptr;
        m_size = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPixel(unsigned int u_uiPixelPos, unsigned int* u_puiPixel) override
    {
        return Run(__FILE__, __LINE__, [&] {
            if (!u_puiPixel)
                Raise(OMBRA_E_NULLPOINTER);
            if (!m_buffer) {
                *u_puiPixel = 0;
                m_pos = 0;
                return;
            }
            AssertLineUnchanged(m_buffer);
            if (u_uiPixelPos >= m_size)
                Raise(OMBRA_E_INDEX);
            m_pos = u_uiPixelPos;
            *u_puiPixel = m_buffer[m_pos];
        });
    }
    HRESULT STDMETHODCALLTYPE GetPixelInc(unsigned int* u_puiPixel) override
    {
        // The common case without the method body; everything else goes through it.
        if (u_puiPixel && m_buffer && m_pos < m_size) [[likely]] {
            AssertLineUnchanged(m_buffer);
            *u_puiPixel = m_buffer[m_pos++];
            return S_OK;
        }
        return Run(__FILE__, __LINE__, [&] {
            if (!u_puiPixel)
                Raise(OMBRA_E_NULLPOINTER);
            *u_puiPixel = Current();
            if (m_buffer)
                ++m_pos;
        });
    }
    HRESULT STDMETHODCALLTYPE GetPixelIncEx(unsigned int* u_uiRepeat, unsigned int u_uiMax,
                                            unsigned int* u_puiPixel) override
    {
        return Run(__FILE__, __LINE__, [&] {
            if (!u_uiRepeat || !u_puiPixel)
                Raise(OMBRA_E_NULLPOINTER);
            const T value = T(Current());
            *u_puiPixel = value;
            if (!m_buffer) {
                *u_uiRepeat = 0;
                return;
            }
            const uint32_t bound = u_uiMax == 0 || u_uiMax > m_size ? m_size : u_uiMax;
            const uint32_t start = m_pos;
            uint32_t pos = m_pos + 1;
            while (pos < bound && m_buffer[pos] == value)
                ++pos;
            m_pos = pos;
            *u_uiRepeat = pos - start;
        });
    }
    HRESULT STDMETHODCALLTYPE GetPixelDec(unsigned int* u_puiPixel) override
    {
        return Run(__FILE__, __LINE__, [&] {
            if (!u_puiPixel)
                Raise(OMBRA_E_NULLPOINTER);
            // Stepping back from pixel 0 would leave the line.
            if (m_buffer && m_pos == 0)
                Raise(OMBRA_E_INDEX);
            *u_puiPixel = Current();
            if (m_buffer)
                --m_pos;
        });
    }

private:
    // The pixel at the position: 0 without a line, 5 beyond the line's end, since the position
    // is the caller's and the array ends there.
    uint32_t Current()
    {
        if (!m_buffer)
            return 0;
        AssertLineUnchanged(m_buffer);
        if (m_pos >= m_size)
            Raise(OMBRA_E_INDEX);
        return m_buffer[m_pos];
    }

    const T* m_buffer = nullptr;
    uint32_t m_size = 0;
    uint32_t m_pos = 0;
};

// Compressed: the current segment, the pixel's offset in it, the unit of its value and the
// segment's pixel count.
template <class T>
class CLineStepperT<T, true> final : public CLineStepperBase {
    using Format = linekit::LineFormat<T>;

public:
    CLineStepperT(CLineOperationRoot* owner, int32_t) : CLineStepperBase(owner, true) {}

    HRESULT STDMETHODCALLTYPE SetLine(ILineData* u_pLine, unsigned int u_uiPixelPos) override
    {
        return Run(__FILE__, __LINE__, [&] {
            if (!u_pLine)
                Raise(LINEWORKS_E_NULLLINE);
            lineworks_detail::RequireWidthAndForm<T>(u_pLine, true);
            // The walks below trust the segments: they are checked here, once.
            const lineworks_detail::LineUnits<T> view = lineworks_detail::CheckedUnits<T>(u_pLine);
            if (view.length > 0 && u_uiPixelPos >= view.length)
                Raise(OMBRA_E_INDEX);
            m_line = u_pLine;
            m_buffer = view.units;
            m_end = view.units + view.used;
            m_size = view.length;
            if (m_size > 0)
                Locate(m_buffer, 0, u_uiPixelPos);
            else
                m_segment = nullptr;
        });
    }
    HRESULT STDMETHODCALLTYPE ReleaseLine() override
    {
        m_line.Release();
        m_buffer = m_end = m_segment = nullptr;
        m_size = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPixel(unsigned int u_uiPixelPos, unsigned int* u_puiPixel) override
    {
        return Run(__FILE__, __LINE__, [&] {
            RequirePixel(u_puiPixel);
            // A position beyond the line has no segment to find; the place stays where it was.
            if (u_uiPixelPos >= m_size)
                Raise(OMBRA_E_INDEX);
            if (u_uiPixelPos > m_pos)
                Locate(m_segment, m_pos - m_offset, u_uiPixelPos);
            else if (u_uiPixelPos < m_pos)
                Locate(m_buffer, 0, u_uiPixelPos);
            *u_puiPixel = m_segment[m_valueIndex];
        });
    }
    HRESULT STDMETHODCALLTYPE GetPixelInc(unsigned int* u_puiPixel) override
    {
        // Without a pixel to deliver the method body records why; the walk itself cannot fail.
        if (!u_puiPixel || !m_segment) [[unlikely]]
            return Run(__FILE__, __LINE__, [&] { RequirePixel(u_puiPixel); });
        AssertLineUnchanged(m_buffer);
        *u_puiPixel = m_segment[m_valueIndex];
        if (linekit::IsLiteral(m_segment[0])) {
            if (m_valueIndex == m_count) {
                NextSegment(m_segment + m_count + 1);
                return S_OK;
            }
            ++m_valueIndex;
        } else if (m_offset + 1 == m_count) {
            NextSegment(m_segment + 2);
            return S_OK;
        }
        ++m_offset;
        ++m_pos;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPixelIncEx(unsigned int* u_uiRepeat, unsigned int u_uiMax,
                                            unsigned int* u_puiPixel) override
    {
        if (!u_uiRepeat || !u_puiPixel || !m_segment) [[unlikely]] {
            return Run(__FILE__, __LINE__, [&] {
                RequirePixel(u_puiPixel);
                Raise(OMBRA_E_NULLPOINTER);
            });
        }
        AssertLineUnchanged(m_buffer);
        const uint32_t bound = u_uiMax == 0 || u_uiMax > m_size ? m_size : u_uiMax;
        const T value = m_segment[m_valueIndex];
        *u_puiPixel = value;
        uint32_t repeat = 0;
        while (m_pos < bound && m_segment[m_valueIndex] == value) {
            if (linekit::IsLiteral(m_segment[0])) {
                ++repeat;
                if (m_valueIndex == m_count) {
                    if (NextSegment(m_segment + m_count + 1))
                        break;
                } else {
                    ++m_valueIndex;
                    ++m_offset;
                    ++m_pos;
                }
            } else {
                const uint32_t runEnd = m_pos + (m_count - m_offset);
                if (runEnd <= bound) {
                    repeat += runEnd - m_pos;
                    m_pos = runEnd - 1;
                    if (NextSegment(m_segment + 2))
                        break;
                } else {
                    repeat += bound - m_pos;
                    m_offset += bound - m_pos;
                    m_pos = bound;
                }
            }
        }
        *u_uiRepeat = repeat;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPixelDec(unsigned int* u_puiPixel) override
    {
        return Run(__FILE__, __LINE__, [&] {
            RequirePixel(u_puiPixel);
            // Stepping back from pixel 0 would leave the line.
            if (m_pos == 0)
                Raise(OMBRA_E_INDEX);
            *u_puiPixel = m_segment[m_valueIndex];
            if (m_offset == 0) {
                Locate(m_buffer, 0, m_pos - 1);
                return;
            }
            --m_offset;
            --m_pos;
            if (linekit::IsLiteral(m_segment[0]))
                --m_valueIndex;
        });
    }

private:
    // 4244 without a line; 5 on a line without pixels; 7 for a null out pointer.
    void RequirePixel(const unsigned int* out) const
    {
        if (!out)
            Raise(OMBRA_E_NULLPOINTER);
        if (!m_line)
            Raise(LINEWORKS_E_NULLLINE);
        AssertLineUnchanged(m_buffer);
        if (!m_segment)
            Raise(OMBRA_E_INDEX);
    }
    // Pixel count of the segment: the line's length for the two whole-line forms.
    uint32_t CountOf(const T* segment) const
    {
        const uint32_t count = linekit::HeaderCount(segment[0]);
        return count == 0 ? m_size : count;
    }
    // Places the stepper on pixel `pos`, searching from `from`, the segment that starts at pixel
    // `fromPixel`.
    void Locate(T* from, uint32_t fromPixel, uint32_t pos)
    {
        T* segment = nullptr;
        uint32_t index = 0;
        uint32_t unitOffset = 0;
        GetCompressionSegmentOffsets(from, m_size - fromPixel, uint32_t(m_end - from), pos - fromPixel, &segment, &index,
                                     &unitOffset);
        m_segment = segment;
        m_offset = index;
        m_valueIndex = unitOffset;
        m_count = CountOf(segment);
        m_pos = pos;
    }
    // Moves on to the segment at `next`, the first pixel behind the current segment; at the end
    // of the used units the stepper goes on at pixel 0. True when it wrapped.
    bool NextSegment(T* next)
    {
        const bool wrapped = next >= m_end;
        m_segment = wrapped ? m_buffer : next;
        m_offset = 0;
        m_valueIndex = 1;
        m_count = CountOf(m_segment);
        m_pos = wrapped ? 0 : m_pos + 1;
        return wrapped;
    }

    T* m_buffer = nullptr;
    T* m_end = nullptr;
    T* m_segment = nullptr;
    uint32_t m_size = 0;
    uint32_t m_offset = 0;
    uint32_t m_valueIndex = 0;
    uint32_t m_count = 0;
    uint32_t m_pos = 0;
};

}  // namespace

std::unique_ptr<CLineStepper::Inner> CLineStepper::MakeInner(int32_t type, CLineOperationRoot* owner)
{
    return lineworks_detail::MakeTypedInner<CLineStepperT, Inner>(type, owner);
}
