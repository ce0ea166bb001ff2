// CLineShifter's inner objects: shift every pixel of a line by 8 bits in place, over the pixel
// array of an expanded line or over the pixel units (never the headers) of a compressed one.
// The segment layout stays as it was unless the caller asks for an optimisation.
#include <algorithm>

#include "Basic/APP/Modifier/lineworks/detail/LineAccess.h"
#include "Basic/APP/Modifier/lineworks/detail/LineWorksClasses.h"

using lineworks_detail::Raise;

namespace {

template <class T>
void ShiftUnits(T* first, T* last, _EShiftMode mode)
{
    if (mode == ShiftMode_8BitRight)
        std::transform(first, last, first, [](T v) { return T(uint32_t(v) >> 8); });
    else
        std::transform(first, last, first, [](T v) { return T(uint32_t(v) << 8); });
}

template <class T, bool kCompressed>
class CLineShifterT final : public CLineOperationInner<ILineShifter> {
public:
    CLineShifterT(CLineOperationRoot* owner, int32_t) : CLineOperationInner(owner) {}

    HRESULT STDMETHODCALLTYPE Do(ILineData* u_pSrcLineData, _EShiftMode u_eShiftMode, BOOL u_bOptimize) override
    {
        return Run(__FILE__, __LINE__, [&] {
            ILineData* line = u_pSrcLineData;
            if (!line)
                Raise(OMBRA_E_EXCEPTION);
            const bool knownMode = u_eShiftMode == ShiftMode_8BitRight || u_eShiftMode == ShiftMode_8BitLeft;
            if constexpr (kCompressed) {
                // The units are walked directly: a line of another width would be misread.
                lineworks_detail::RequireWidth<T>(line);
                ThrowIfFailed(line->Compress(), line);
                if (!knownMode)
                    Raise(OMBRA_E_NOTIMPL);
                const lineworks_detail::LineUnits<T> view = lineworks_detail::CheckedUnits<T>(line);
                // A line without units has no pixel to shift (its first unit is not there).
                if (view.used == 0)
                    return;
                T* const units = view.units;
                const T first = units[0];
                if (first == linekit::LineFormat<T>::kUniformHeader) {
                    ShiftUnits(units + 1, units + 2, u_eShiftMode);
                } else if (first == linekit::LineFormat<T>::kRawHeader) {
                    ShiftUnits(units + 1, units + view.used, u_eShiftMode);
                } else {
                    size_t at = 0;
                    while (at < view.used) {
                        const T header = units[at];
                        if (linekit::IsLiteral(header)) {
                            const size_t count = linekit::HeaderCount(header);
                            ShiftUnits(units + at + 1, units + at + 1 + count, u_eShiftMode);
                            at += count + 1;
                        } else {
                            ShiftUnits(units + at + 1, units + at + 2, u_eShiftMode);
                            at += 2;
                        }
                    }
                }
                if (u_bOptimize)
                    ThrowIfFailed(line->Optimize(OptimizeMode_Complete, 0xFFFFFFFF, 0), line);
            } else {
                // The pixel array is read as `length` plain pixels: a compressed line or one of
                // another width would be read and written past its buffer.
                lineworks_detail::RequireWidthAndForm<T>(line, false);
                if (!knownMode)
                    Raise(OMBRA_E_NOTIMPL);
                const lineworks_detail::LineUnits<T> view = lineworks_detail::CheckedUnits<T>(line);
                ShiftUnits(view.units, view.units + view.length, u_eShiftMode);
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
};

}  // namespace

std::unique_ptr<CLineShifter::Inner> CLineShifter::MakeInner(int32_t type, CLineOperationRoot* owner)
{
    return lineworks_detail::MakeTypedInner<CLineShifterT, Inner>(type, owner);
}
