// CLineFlipper's inner objects: write the first n pixels of a source line, in reverse order, into
// a destination line at a position. Expanded lines are mirrored over their pixel arrays; a
// compressed source is mirrored segment by segment into scratch line A (segments in reverse
// order, literal groups reversed), taking the first n pixels out into scratch line B first when n
// is not the whole source, and A is then copied into the destination. A and B are the two lines
// of one LineData object made with the inner object and reused by every call.
//
// The bounds are checked before anything changes: n may not exceed the source, and the range may
// not leave the destination (5). Callers pass row widths taken from imported files.
#include <vector>

#include "Basic/APP/Modifier/lineworks/detail/LineAccess.h"
#include "Basic/APP/Modifier/lineworks/detail/LineWorksClasses.h"
#include "Defines/AtlExt.h"

using lineworks_detail::Raise;

namespace {

template <class T, bool kCompressed>
class CLineFlipperT final : public CLineOperationInner<ILineFlipper> {
    using Format = linekit::LineFormat<T>;

public:
    CLineFlipperT(CLineOperationRoot* owner, int32_t) : CLineOperationInner(owner)
    {
        if constexpr (kCompressed) {
            LineDataCreateInfo info{int32_t(sizeof(T)), 2};
            CreateTemplateComponent(m_mirror, CLSID_LineData, &info);
            CComPtr<IQueryLine> lines;
            ThrowIfFailed(m_mirror->QueryInterface(IID_IQueryLine, reinterpret_cast<void**>(&lines)), m_mirror);
            ThrowIfFailed(lines->QueryLine(&m_excerpt, 1), lines);
            ThrowIfFailed(m_mirror->SetCompressed(TRUE), m_mirror);
            ThrowIfFailed(m_excerpt->SetCompressed(TRUE), m_excerpt);
        }
    }
    ~CLineFlipperT() override
    {
        m_excerpt.Release();
        m_mirror.Release();
    }

    HRESULT STDMETHODCALLTYPE Do(ILineData* u_pSrcLineData, ILineData* u_pDstLineData, int u_inDstStart, int u_inPixels,
                                 BOOL u_bOptimize) override
    {
        return Run(__FILE__, __LINE__, [&] {
            ILineData* source = u_pSrcLineData;
            ILineData* target = u_pDstLineData;
            if (!source || !target)
                Raise(OMBRA_E_EXCEPTION);
            // The units of both lines are walked or written directly.
            lineworks_detail::RequireWidth<T>(source);
            lineworks_detail::RequireWidth<T>(target);
            const uint32_t sourceLength = lineworks_detail::LengthOf(source);
            const uint32_t targetLength = lineworks_detail::LengthOf(target);
            const uint32_t count = u_inPixels > 0 ? uint32_t(u_inPixels) : 0;
            // Beyond either line the mirror would read or write outside it (expanded) or come out
            // wrong from a clipped copy (compressed): refused before anything changes.
            if (count > 0 && (count > sourceLength || u_inDstStart < 0 ||
                              int64_t(u_inDstStart) + int64_t(count) > int64_t(targetLength)))
                Raise(OMBRA_E_INDEX);
            if constexpr (kCompressed) {
                // The source's units are walked: checked before either line changes, so that a
                // broken one leaves both as they were. A source still to be compressed would change
                // its form before the copy refuses a broken target, so the target is checked first
                // then; otherwise the copy into it checks it.
                const bool sourceCompressed = lineworks_detail::IsCompressedLine(source);
                if (sourceCompressed)
                    lineworks_detail::CheckedUnits<T>(source);
                else if (lineworks_detail::IsCompressedLine(target))
                    lineworks_detail::CheckedUnits<T>(target);
                ThrowIfFailed(source->Compress(), source);
                ThrowIfFailed(target->Compress(), target);
                if (count > 0)
                    MirrorCompressed(source, sourceLength, target, uint32_t(u_inDstStart), count, u_bOptimize);
            } else {
                ThrowIfFailed(source->Uncompress(), source);
                ThrowIfFailed(target->Uncompress(), target);
                if (count == 0)
                    return;
                const lineworks_detail::LineUnits<T> from = lineworks_detail::CheckedUnits<T>(source);
                const lineworks_detail::LineUnits<T> to = lineworks_detail::CheckedUnits<T>(target);
                T* const out = to.units + u_inDstStart;
                if (from.units == to.units) {
                    // One line as source and destination: the source pixels are taken first.
                    std::vector<T> pixels(from.units, from.units + count);
                    lineworks_detail::ReverseCopy(pixels.data(), count, out);
                } else {
                    lineworks_detail::ReverseCopy(from.units, count, out);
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

private:
    void MirrorCompressed(ILineData* source, uint32_t sourceLength, ILineData* target, uint32_t at, uint32_t count,
                          BOOL optimize)
    {
        ILineData* chosen = source;
        if (count != sourceLength) {
            ThrowIfFailed(m_excerpt->InitLine(count, TRUE), m_excerpt);
            ThrowIfFailed(source->CopyPart(0, m_excerpt, 0, count, OptimizeMode_None), source);
            chosen = m_excerpt;
        }
        // The chosen line is valid: a compressed source was checked above, one the line compressed
        // itself is valid by construction, and so is the excerpt made by the line's own copy.
        const lineworks_detail::LineUnits<T> from = lineworks_detail::TrustedUnits<T>(chosen);
        const uint32_t used = from.used;
        ThrowIfFailed(m_mirror->SetUsedSize(used), m_mirror);
        ThrowIfFailed(m_mirror->Expand(used, FALSE, FALSE), m_mirror);
        ThrowIfFailed(m_mirror->SetUncompressedSize(count), m_mirror);
        void* buffer = nullptr;
        ThrowIfFailed(m_mirror->GetLine(&buffer), m_mirror);
        T* const mirror = static_cast<T*>(buffer);
        const T* const units = from.units;
        size_t write = used;
        size_t read = 0;
        while (read < used) {
            const T header = units[read];
            // A run, and a one-pixel group that is not the whole line, keep their two units as they
            // are: one test that segment-dense lines pass the same way every time.
            if (!linekit::IsLiteral(header) || (linekit::HeaderCount(header) == 1 && count != 1)) {
                write -= 2;
                mirror[write] = header;
                mirror[write + 1] = units[read + 1];
                read += 2;
                continue;
            }
            const uint32_t groupCount = linekit::HeaderCount(header);
            const size_t pixels = groupCount == 0 ? count : groupCount;
            lineworks_detail::ReverseCopy(units + read + 1, pixels, mirror + write - pixels);
            write -= pixels + 1;
            mirror[write] = pixels == count ? Format::kRawHeader : T(Format::kLiteralFlag | T(pixels));
            read += pixels + 1;
        }
        if (at == 0 && count == lineworks_detail::LengthOf(target) && !optimize) {
            // The mirror replaces the whole destination (a row of an import): a plain copy of A.
            ThrowIfFailed(target->CopyFrom(m_mirror), target);
            return;
        }
        ThrowIfFailed(m_mirror->CopyPart(0, target, at, count, optimize ? OptimizeMode_Joinings : OptimizeMode_None),
                      m_mirror);
    }

    CComPtr<ILineData> m_mirror;   // A, the object's first line
    CComPtr<ILineData> m_excerpt;  // B, its second line
};

}  // namespace

std::unique_ptr<CLineFlipper::Inner> CLineFlipper::MakeInner(int32_t type, CLineOperationRoot* owner)
{
    return lineworks_detail::MakeTypedInner<CLineFlipperT, Inner>(type, owner);
}
