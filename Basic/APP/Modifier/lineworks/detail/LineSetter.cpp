// CLineSetter's inner objects: set a cyclic range of a line to one colour, writing the pixel
// array of an expanded line directly and putting runs into a compressed line through a scratch
// line of the same width, made on first need and kept for later calls.
#include <algorithm>

#include "Basic/APP/Modifier/lineworks/detail/LineAccess.h"
#include "Basic/APP/Modifier/lineworks/detail/LineWorksClasses.h"
#include "Defines/AtlExt.h"

using lineworks_detail::Raise;

namespace {

template <class T, bool kCompressed>
class CLineSetterT final : public CLineOperationInner<ILineSetter> {
public:
    CLineSetterT(CLineOperationRoot* owner, int32_t type) : CLineOperationInner(owner), m_type(_EPixmapType(type)) {}

    HRESULT STDMETHODCALLTYPE Do(ILineData* u_pLineData, int u_inStart, int u_inEnd, unsigned int u_uiColor,
                                 BOOL u_bOptimize) override
    {
        return Run(__FILE__, __LINE__, [&] {
            ILineData* line = u_pLineData;
            if (!line)
                Raise(LINEWORKS_E_NULLLINE);
            // The pixel array of an expanded line is written directly: a line of another width
            // would be written past its end.
            if constexpr (!kCompressed)
                lineworks_detail::RequireWidth<T>(line);
            const uint32_t length = lineworks_detail::LengthOf(line);
            uint32_t start = lineworks_detail::CyclicStart(u_inStart, length);
            // In 64 bits: the count of an int32 range overflows int32 (INT32_MIN to INT32_MAX).
            int64_t count = int64_t(u_inEnd) - int64_t(u_inStart) + 1;
            lineworks_detail::BringIntoForm(line, kCompressed);
            if (count <= 0)
                return;
            const T colour = T(u_uiColor);
            if constexpr (kCompressed) {
                if (count >= int64_t(length)) {
                    ThrowIfFailed(line->FillLine(colour), line);
                    return;
                }
                const _EOptimizeMode mode = u_bOptimize ? OptimizeMode_Joinings : OptimizeMode_None;
                ILineData* scratch = Scratch();
                const int64_t end = int64_t(start) + count;
                if (end > int64_t(length)) {
                    const uint32_t wrapped = uint32_t(end - int64_t(length));
                    PutRuns(scratch, colour, line, 0, wrapped, mode);
                    PutRuns(scratch, colour, line, start, length - start, mode);
                } else {
                    PutRuns(scratch, colour, line, start, uint32_t(count), mode);
                }
            } else {
                if (count >= int64_t(length)) {
                    count = length;
                    start = 0;
                }
                const lineworks_detail::LineUnits<T> view = lineworks_detail::CheckedUnits<T>(line);
                const int64_t end = int64_t(start) + count;
                if (end > int64_t(length)) {
                    std::fill(view.units, view.units + (end - int64_t(length)), colour);
                    std::fill(view.units + start, view.units + length, colour);
                } else {
                    std::fill(view.units + start, view.units + end, colour);
                }
            }
        });
    }
    HRESULT STDMETHODCALLTYPE IsCompressed(char* u_pboCompressed) override
    {
        return Run(__FILE__, __LINE__, [&] {
            if (!u_pboCompressed)
                Raise(OMBRA_E_NULLPOINTER);
            *u_pboCompressed = kCompressed ? TRUE : FALSE;
        });
    }
    HRESULT STDMETHODCALLTYPE GetPixmapType(_EPixmapType* u_pePixmapType) override
    {
        return Run(__FILE__, __LINE__, [&] {
            if (!u_pePixmapType)
                Raise(OMBRA_E_NULLPOINTER);
            *u_pePixmapType = m_type;
        });
    }

private:
    // The scratch line {width, 1}, compressed; made on the first call that needs it.
    ILineData* Scratch()
    {
        if (!m_scratch) {
            LineDataCreateInfo info{int32_t(sizeof(T)), 1};
            CreateTemplateComponent(m_scratch, CLSID_LineData, &info);
        }
        ThrowIfFailed(m_scratch->SetCompressed(TRUE), m_scratch);
        return m_scratch;
    }
    // Empties the scratch line, appends `count` pixels of the colour as runs and copies them into
    // the line at `at`.
    static void PutRuns(ILineData* scratch, T colour, ILineData* line, uint32_t at, uint32_t count, _EOptimizeMode mode)
    {
        ThrowIfFailed(scratch->SetUsedSize(0), scratch);
        ThrowIfFailed(scratch->SetUncompressedSize(0), scratch);
        T pixel = colour;
        ThrowIfFailed(scratch->AppendPixels(&pixel, count, TRUE), scratch);
        ThrowIfFailed(scratch->CopyPart(0, line, at, count, mode), scratch);
    }

    const _EPixmapType m_type;
    CComPtr<ILineData> m_scratch;
};

}  // namespace

std::unique_ptr<CLineSetter::Inner> CLineSetter::MakeInner(int32_t type, CLineOperationRoot* owner)
{
    return lineworks_detail::MakeTypedInner<CLineSetterT, Inner>(type, owner);
}
