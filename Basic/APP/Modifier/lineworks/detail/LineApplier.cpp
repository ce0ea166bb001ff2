// CLineApplier's inner objects: every operation expands both lines, walks them cyclically in
// segments in which neither line wraps, and hands each segment to a MathKit kernel of the
// object's kernel table as a one-row rectangle; the compressed types then compress the
// destination again. The applier does no pixel arithmetic of its own.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "Basic/APP/MathKit/MathKitKernels.h"
#include "Basic/APP/Modifier/lineworks/detail/LineAccess.h"
#include "Basic/APP/Modifier/lineworks/detail/LineApplyKernels.h"
#include "Basic/APP/Modifier/lineworks/detail/LineWorksClasses.h"

using lineworks_detail::LineApplyKernels;
using lineworks_detail::Raise;

namespace lineworks_detail {

template <>
const LineApplyKernels<uint8_t>& MathKitLineApplyKernels<uint8_t>()
{
    static const LineApplyKernels<uint8_t> table{
        AlphaBlendL08ToL08,     AlphaBlendDensityToL08, AlphaBlendDensityToL08Flat, LighterL08WithAlpha,
        DarkerL08WithAlpha,     ConvertL08To2LevelL08,  AlphaBlendDensityToL08,     AlphaBlendDensityToL08,
    };
    return table;
}

template <>
const LineApplyKernels<uint16_t>& MathKitLineApplyKernels<uint16_t>()
{
    static const LineApplyKernels<uint16_t> table{
        AlphaBlendL12ToL12,     AlphaBlendDensityToL12, AlphaBlendDensityToL12Flat, LighterL12WithAlpha,
        DarkerL12WithAlpha,     ConvertL12To2LevelL12,  AlphaBlendDensityToL12,     AlphaBlendDensityToL12,
    };
    return table;
}

template <>
const LineApplyKernels<uint32_t>& MathKitLineApplyKernels<uint32_t>()
{
    static const LineApplyKernels<uint32_t> table{
        AlphaBlendTRCToTRC, AlphaBlendColorToTRC, AlphaBlendColorToTRCFlat, LighterTRCWithAlpha,
        DarkerTRCWithAlpha, nullptr,              AlphaBlendColorToTRC,     AlphaBlendAlphaToTRC,
    };
    return table;
}

namespace {
template <class T>
std::atomic<const LineApplyKernels<T>*> g_installedKernels{nullptr};
}  // namespace

template <class T>
const LineApplyKernels<T>& CurrentLineApplyKernels()
{
    const LineApplyKernels<T>* installed = g_installedKernels<T>.load(std::memory_order_acquire);
    return installed ? *installed : MathKitLineApplyKernels<T>();
}

template <class T>
const LineApplyKernels<T>* InstallLineApplyKernels(const LineApplyKernels<T>* table)
{
    return g_installedKernels<T>.exchange(table, std::memory_order_acq_rel);
}

template const LineApplyKernels<uint8_t>& CurrentLineApplyKernels<uint8_t>();
template const LineApplyKernels<uint16_t>& CurrentLineApplyKernels<uint16_t>();
template const LineApplyKernels<uint32_t>& CurrentLineApplyKernels<uint32_t>();
template const LineApplyKernels<uint8_t>* InstallLineApplyKernels<uint8_t>(const LineApplyKernels<uint8_t>*);
template const LineApplyKernels<uint16_t>* InstallLineApplyKernels<uint16_t>(const LineApplyKernels<uint16_t>*);
template const LineApplyKernels<uint32_t>* InstallLineApplyKernels<uint32_t>(const LineApplyKernels<uint32_t>*);

}  // namespace lineworks_detail

namespace {

// Which fields of the record an operation reads.
enum class Reads { Nothing, Opacity, OpacityAndValue, Tones };

// The fields of _LineApplyData an operation read; the others stay 0.
struct ApplyRecord {
    uint8_t lights = 0;
    uint8_t opacity = 0;
    uint8_t darks = 0;
    uint32_t value = 0;
};

// Reads the fields at their offsets, and no other byte of the caller's record; 3 for a null
// record of an operation that reads one.
ApplyRecord ReadRecord(const void* data, Reads reads)
{
    ApplyRecord record;
    if (reads == Reads::Nothing)
        return record;
    if (!data)
        Raise(OMBRA_E_EXCEPTION);
    const auto* bytes = static_cast<const uint8_t*>(data);
    record.opacity = bytes[offsetof(_LineApplyData, byOpacity)];
    if (reads == Reads::Tones) {
        record.lights = bytes[offsetof(_LineApplyData, byLights)];
        record.darks = bytes[offsetof(_LineApplyData, byDarks)];
    }
    if (reads == Reads::OpacityAndValue)
        std::memcpy(&record.value, bytes + offsetof(_LineApplyData, uiValue), sizeof(record.value));
    return record;
}

template <class T, bool kCompressed>
class CLineApplierT final : public CLineOperationInner<ILineApplier> {
    using Kernels = LineApplyKernels<T>;
    using Value = typename Kernels::Value;
    static constexpr bool kColour = Kernels::kColour;

public:
    CLineApplierT(CLineOperationRoot* owner, int32_t type)
        : CLineOperationInner(owner), m_type(_EPixmapType(type)),
          m_kernels(lineworks_detail::CurrentLineApplyKernels<T>())
    {
    }

    HRESULT STDMETHODCALLTYPE DoBlend(ILineData* u_pSrcLineData, int u_inSrcStart, ILineData* u_pDstLineData,
                                      int u_inDstStart, int u_inPixels, const void* u_pData) override
    {
        return Walk<T>(u_pSrcLineData, u_inSrcStart, u_pDstLineData, u_inDstStart, u_inPixels, u_pData,
                       Reads::Opacity,
                       [&k = m_kernels](const T* src, uint32_t S, uint32_t s, T* dst, uint32_t D, uint32_t d,
                                        uint32_t n, const ApplyRecord& r) {
                           if constexpr (kColour)
                               k.blend(src, S, 1, s, 0, dst, D, 1, d, 0, r.opacity, n, 1, true);
                           else
                               k.blend(src, nullptr, S, 1, s, 0, dst, D, 1, d, 0, r.opacity, 1, false, n, 1, true);
                       });
    }

    HRESULT STDMETHODCALLTYPE DoBlendDensity(ILineData* u_pSrcLineData, int u_inSrcStart, ILineData* u_pDstLineData,
                                             int u_inDstStart, int u_inPixels, const void* u_pData) override
    {
        return Walk<uint8_t>(u_pSrcLineData, u_inSrcStart, u_pDstLineData, u_inDstStart, u_inPixels, u_pData,
                             Reads::OpacityAndValue,
                             [&k = m_kernels](const uint8_t* mask, uint32_t S, uint32_t s, T* dst, uint32_t D,
                                              uint32_t d, uint32_t n, const ApplyRecord& r) {
                                 k.blendDensity(Value(r.value), mask, S, 1, s, 0, dst, D, 1, d, 0, r.opacity, n, 1,
                                                true);
                             });
    }

    HRESULT STDMETHODCALLTYPE DoBlendDensityFlat(ILineData* u_pSrcLineData, int u_inSrcStart,
                                                 ILineData* u_pDstLineData, int u_inDstStart, int u_inPixels,
                                                 const void* u_pData) override
    {
        return Walk<uint8_t>(u_pSrcLineData, u_inSrcStart, u_pDstLineData, u_inDstStart, u_inPixels, u_pData,
                             Reads::OpacityAndValue,
                             [&k = m_kernels](const uint8_t* mask, uint32_t S, uint32_t s, T* dst, uint32_t D,
                                              uint32_t d, uint32_t n, const ApplyRecord& r) {
                                 if constexpr (kColour)
                                     k.blendDensityFlat(r.value, mask, S, 1, s, 0, dst, D, 1, d, 0, r.opacity, n, 1,
                                                        true);
                                 else
                                     k.blendDensityFlat(Value(r.value), mask, S, 1, s, 0, dst, D, 1, d, 0, n, 1);
                             });
    }

    HRESULT STDMETHODCALLTYPE DoLighter(ILineData* u_pSrcLineData, int u_inSrcStart, ILineData* u_pDstLineData,
                                        int u_inDstStart, int u_inPixels, const void* u_pData) override
    {
        return Tone(m_kernels.lighter, u_pSrcLineData, u_inSrcStart, u_pDstLineData, u_inDstStart, u_inPixels,
                    u_pData);
    }

    HRESULT STDMETHODCALLTYPE DoDarker(ILineData* u_pSrcLineData, int u_inSrcStart, ILineData* u_pDstLineData,
                                       int u_inDstStart, int u_inPixels, const void* u_pData) override
    {
        return Tone(m_kernels.darker, u_pSrcLineData, u_inSrcStart, u_pDstLineData, u_inDstStart, u_inPixels,
                    u_pData);
    }

    HRESULT STDMETHODCALLTYPE Do2Level(ILineData* u_pSrcLineData, int u_inSrcStart, ILineData* u_pDstLineData,
                                       int u_inDstStart, int u_inPixels, const void* u_pData) override
    {
        if constexpr (kColour) {
            // Colour pixels have no two-level form. Reporting success while only the storage
            // form of the lines changed would hide that nothing was done: refused, lines untouched.
            return Run(__FILE__, __LINE__, [] { Raise(OMBRA_E_NOTIMPL); });
        } else {
            return Walk<T>(u_pSrcLineData, u_inSrcStart, u_pDstLineData, u_inDstStart, u_inPixels, u_pData,
                           Reads::Nothing,
                           [&k = m_kernels](const T* src, uint32_t S, uint32_t s, T* dst, uint32_t D, uint32_t d,
                                            uint32_t n, const ApplyRecord&) {
                               k.twoLevel(src, S, 1, s, 0, dst, D, 1, d, 0, n, 1);
                           });
        }
    }

    HRESULT STDMETHODCALLTYPE DoRubber(ILineData* u_pSrcLineData, int u_inSrcStart, ILineData* u_pDstLineData,
                                       int u_inDstStart, int u_inPixels, const void* u_pData) override
    {
        // Density lines are erased toward 0, colour lines toward white.
        constexpr Value erased = kColour ? Value(0xFFFFFFFFu) : Value(0);
        return Walk<uint8_t>(u_pSrcLineData, u_inSrcStart, u_pDstLineData, u_inDstStart, u_inPixels, u_pData,
                             Reads::Opacity,
                             [&k = m_kernels](const uint8_t* mask, uint32_t S, uint32_t s, T* dst, uint32_t D,
                                              uint32_t d, uint32_t n, const ApplyRecord& r) {
                                 k.rubber(erased, mask, S, 1, s, 0, dst, D, 1, d, 0, r.opacity, n, 1, true);
                             });
    }

    HRESULT STDMETHODCALLTYPE DoAlphaRubber(ILineData* u_pSrcLineData, int u_inSrcStart, ILineData* u_pDstLineData,
                                            int u_inDstStart, int u_inPixels, const void* u_pData) override
    {
        return Walk<uint8_t>(u_pSrcLineData, u_inSrcStart, u_pDstLineData, u_inDstStart, u_inPixels, u_pData,
                             Reads::Opacity,
                             [&k = m_kernels](const uint8_t* mask, uint32_t S, uint32_t s, T* dst, uint32_t D,
                                              uint32_t d, uint32_t n, const ApplyRecord& r) {
                                 k.alphaRubber(0, mask, S, 1, s, 0, dst, D, 1, d, 0, r.opacity, n, 1, true);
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
    HRESULT Tone(typename Kernels::Tone kernel, ILineData* u_pSrcLineData, int u_inSrcStart,
                 ILineData* u_pDstLineData, int u_inDstStart, int u_inPixels, const void* u_pData)
    {
        return Walk<uint8_t>(u_pSrcLineData, u_inSrcStart, u_pDstLineData, u_inDstStart, u_inPixels, u_pData,
                             Reads::Tones,
                             [kernel](const uint8_t* mask, uint32_t S, uint32_t s, T* dst, uint32_t D, uint32_t d,
                                      uint32_t n, const ApplyRecord& r) {
                                 // Lights, mid tones, darks; the mid-tones switch is the opacity byte.
                                 const bool ranges[3] = {r.lights != 0, r.opacity != 0, r.darks != 0};
                                 kernel(mask, S, 1, s, 0, dst, D, 1, d, 0, r.opacity, n, 1, ranges);
                             });
    }

    // The steps every operation runs; Src is the source's unit (T, or the 8-bit mask), and
    // segment(src, S, s, dst, D, d, n, record) processes source pixels s to s + n - 1 and
    // destination pixels d to d + n - 1.
    template <class Src, class Segment>
    HRESULT Walk(ILineData* u_pSrcLineData, int u_inSrcStart, ILineData* u_pDstLineData, int u_inDstStart,
                 int u_inPixels, const void* u_pData, Reads reads, const Segment& segment)
    {
        return Run(__FILE__, __LINE__, [&] {
            if (!u_pSrcLineData || !u_pDstLineData)
                Raise(OMBRA_E_EXCEPTION);
            // Both held until the walk is done: the kernels work on their buffers.
            const CComPtr<ILineData> source(u_pSrcLineData);
            const CComPtr<ILineData> target(u_pDstLineData);
            // The kernels index the buffers by pixel: a line of another width would be read or
            // written past its end, so it is refused before anything changes.
            lineworks_detail::RequireWidth<T>(target);
            lineworks_detail::RequireWidth<Src>(source);
            const uint32_t S = lineworks_detail::LengthOf(source);
            const uint32_t D = lineworks_detail::LengthOf(target);
            uint32_t s = lineworks_detail::CyclicStart(u_inSrcStart, S);
            uint32_t d = lineworks_detail::CyclicStart(u_inDstStart, D);
            int64_t left = std::min<int64_t>(u_inPixels, D);
            // A compressed source of the compressed mode is expanded into a buffer of the call
            // rather than in place, so that it keeps its form without being compressed again
            // (that would cost as much as the destination's compression). A source that is the
            // destination is expanded with it, so that the kernel reads what it writes.
            std::unique_ptr<Src[]> expandedSource;
            if constexpr (kCompressed) {
                if (source.p != target.p && lineworks_detail::IsCompressedLine(source)) {
                    const lineworks_detail::LineUnits<Src> packed = lineworks_detail::CheckedUnits<Src>(source);
                    expandedSource.reset(new Src[S]);
                    if (S > 0)
                        UncompressLine(packed.units, packed.used, expandedSource.get(), S);
                }
            }
            if (!expandedSource)
                ThrowIfFailed(source->Uncompress(), source);
            ThrowIfFailed(target->Uncompress(), target);
            const Src* const from =
                expandedSource ? expandedSource.get() : lineworks_detail::CheckedUnits<Src>(source).units;
            T* const to = lineworks_detail::CheckedUnits<T>(target).units;
            const ApplyRecord record = ReadRecord(u_pData, reads);
            if (left > 0 && S == 0)
                Raise(OMBRA_E_EXCEPTION);
            while (left > 0) {
                const uint32_t n = uint32_t(std::min<int64_t>({left, int64_t(S) - s, int64_t(D) - d}));
                segment(from, S, s, to, D, d, n, record);
                left -= n;
                s = (s + n) % S;
                d = (d + n) % D;
            }
            if constexpr (kCompressed)
                ThrowIfFailed(target->Compress(), target);
        });
    }

    const _EPixmapType m_type;
    const Kernels& m_kernels;
};

}  // namespace

std::unique_ptr<CLineApplier::Inner> CLineApplier::MakeInner(int32_t type, CLineOperationRoot* owner)
{
    return lineworks_detail::MakeTypedInner<CLineApplierT, Inner>(type, owner);
}
