// CHistogramAnalyzer's inner objects and CTRCHistogramAnalyzer: count the pixel values of a line
// into the caller's counters. A compressed line is counted from its segments without expanding it:
// a run adds its length to one counter, a line of one value adds its length at once.
#include <algorithm>
#include <vector>

#include "Basic/APP/Modifier/lineworks/detail/LineAccess.h"
#include "Basic/APP/Modifier/lineworks/detail/LineWorksClasses.h"

using lineworks_detail::Raise;

namespace {

// The counter of a pixel value. A 12-bit histogram has 4096 counters, but a 16-bit unit read from
// a file can hold any value up to 0xFFFF: such values count in the last counter instead of
// landing past the caller's array.
template <class T>
constexpr size_t CounterOf(T value)
{
    if constexpr (sizeof(T) == 1)
        return value;
    else
        return std::min<size_t>(value, 4095);
}

// First and last non-zero pixel of `count` pixels; (0xFFFFFFFF, 0) when there is none.
template <class T>
void ScanPixels(const T* pixels, uint32_t count, unsigned int* lower, unsigned int* upper)
{
    const T* first = std::find_if(pixels, pixels + count, [](T p) { return p != 0; });
    if (first == pixels + count) {
        *lower = 0xFFFFFFFFu;
        *upper = 0;
        return;
    }
    uint32_t last = count - 1;
    while (pixels[last] == 0)
        --last;
    *lower = unsigned(first - pixels);
    *upper = last;
}

template <class T, bool kCompressed>
class CHistogramAnalyzerT final : public CLineOperationInner<IHistogramAnalyzer> {
    using Format = linekit::LineFormat<T>;

public:
    CHistogramAnalyzerT(CLineOperationRoot* owner, int32_t) : CLineOperationInner(owner) {}

    HRESULT STDMETHODCALLTYPE Do(ILineData* u_pSrcLine, uint64_t* u_pui64Histogram) override
    {
        return Run(__FILE__, __LINE__, [&] {
            const lineworks_detail::LineUnits<T> view = Prepare(u_pSrcLine, u_pui64Histogram);
            uint64_t* const counters = u_pui64Histogram;
            if (view.length == 0)
                return;
            const T* const units = view.units;
            if constexpr (kCompressed) {
                if (units[0] == Format::kUniformHeader) {
                    counters[CounterOf(units[1])] += view.length;
                } else if (units[0] == Format::kRawHeader) {
                    for (uint32_t i = 1; i < view.used; ++i)
                        ++counters[CounterOf(units[i])];
                } else {
                    size_t at = 0;
                    while (at < view.used) {
                        const T header = units[at];
                        const uint32_t n = linekit::HeaderCount(header);
                        if (linekit::IsLiteral(header)) {
                            for (uint32_t i = 1; i <= n; ++i)
                                ++counters[CounterOf(units[at + i])];
                        } else {
                            counters[CounterOf(units[at + 1])] += n;
                        }
                        at += linekit::SegmentUnits(header);
                    }
                }
            } else {
                for (uint32_t i = 0; i < view.length; ++i)
                    ++counters[CounterOf(units[i])];
            }
        });
    }
    HRESULT STDMETHODCALLTYPE IsCompressed(char* u_pboCompressed) override
    {
        return Run(__FILE__, __LINE__, [&] {
            if (!u_pboCompressed)
                Raise(OMBRA_E_NULLPOINTER);
            *u_pboCompressed = kCompressed ? 1 : 0;
        });
    }
    HRESULT STDMETHODCALLTYPE ScanForFilledRegion(ILineData* u_pSrcLine, unsigned int* u_uiLowerPos,
                                                  unsigned int* u_uiUpperPos) override
    {
        return Run(__FILE__, __LINE__, [&] {
            if (!u_uiLowerPos || !u_uiUpperPos)
                Raise(OMBRA_E_NULLPOINTER);
            const lineworks_detail::LineUnits<T> view = Prepare(u_pSrcLine, u_uiLowerPos);
            unsigned int lower = 0xFFFFFFFFu;
            unsigned int upper = 0;
            if (view.length > 0) {
                const T* const units = view.units;
                if (!kCompressed) {
                    ScanPixels(units, view.length, &lower, &upper);
                } else if (units[0] == Format::kUniformHeader) {
                    if (units[1] != 0) {
                        lower = 0;
                        upper = view.length - 1;
                    }
                } else if (units[0] == Format::kRawHeader) {
                    ScanPixels(units + 1, view.used - 1, &lower, &upper);
                } else {
                    m_scratch.resize(view.length);
                    UncompressLine(units, view.used, m_scratch.data(), view.length);
                    ScanPixels(m_scratch.data(), view.length, &lower, &upper);
                }
            }
            *u_uiLowerPos = lower;
            *u_uiUpperPos = upper;
        });
    }

private:
    // Checks the arguments and the line's width, brings the line into the object's form and
    // checks its units once before they are walked.
    static lineworks_detail::LineUnits<T> Prepare(ILineData* line, const void* out)
    {
        if (!line)
            Raise(OMBRA_E_EXCEPTION);
        if (!out)
            Raise(OMBRA_E_NULLPOINTER);
        lineworks_detail::RequireWidth<T>(line);
        lineworks_detail::BringIntoForm(line, kCompressed);
        return lineworks_detail::CheckedUnits<T>(line);
    }

    // The pixels of a compressed line of mixed segments, for the scan.
    std::vector<T> m_scratch;
};

}  // namespace

std::unique_ptr<CHistogramAnalyzer::Inner> CHistogramAnalyzer::MakeInner(int32_t type, CLineOperationRoot* owner)
{
    return lineworks_detail::MakeGreyTypedInner<CHistogramAnalyzerT, Inner>(type, owner);
}

HRESULT CTRCHistogramAnalyzer::Do(ILineData* u_pSrcLine, unsigned int* u_puiHistogram)
{
    return Run(__FILE__, __LINE__, [&] {
        if (!u_pSrcLine)
            Raise(OMBRA_E_EXCEPTION);
        if (!u_puiHistogram)
            Raise(OMBRA_E_NULLPOINTER);
        lineworks_detail::RequireWidth<uint32_t>(u_pSrcLine);
        ThrowIfFailed(u_pSrcLine->Uncompress(), u_pSrcLine);
        const lineworks_detail::LineUnits<uint32_t> view = lineworks_detail::CheckedUnits<uint32_t>(u_pSrcLine);
        for (uint32_t i = 0; i < view.length; ++i)
            ++u_puiHistogram[view.units[i] & 0xFFFFFFu];
    });
}
