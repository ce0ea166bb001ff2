// CChannelSplitter's inner objects: one separation from a colour line. The arithmetic is double
// precision in a fixed order of operations, so that every build gives the same bits; the
// under-colour curve is a process-wide table built once. Alpha weighting is MathKit's.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "Basic/APP/MathKit/MathKitKernels.h"
#include "Basic/APP/Modifier/lineworks/detail/LineAccess.h"
#include "Basic/APP/Modifier/lineworks/detail/LineWorksClasses.h"

using lineworks_detail::Raise;

namespace {

constexpr double kPercentOf255 = 0.3921568627450981;  // 100 / 255
constexpr double kGreenWeight = 0.23137254901960785;  // 59 / 255
constexpr double kBlueWeight = 0.04313725490196079;   // 11 / 255
constexpr double kRedWeight = 0.11764705882352941;    // 30 / 255
constexpr double kPercent = 0.01;
constexpr double kTo255 = 2.55;
constexpr double kUcrExponent = 0.3;

// The under-colour curve U(m) = (m / 255)^0.3 x 100. A function-local static is built exactly once
// even when the first calls come from several threads at the same time, and no caller sees it
// before it is whole.
const std::array<double, 256>& UnderColour()
{
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int m = 0; m < 256; ++m)
            t[size_t(m)] = std::pow(double(m) * 0.00392156862745098, kUcrExponent) * 100.0;
        return t;
    }();
    return table;
}

// S(v, k, l): a percentage v with contrast k and light term l, on the 8-bit scale.
inline double Scale(double v, double k, double l)
{
    return ((v - 50.0) * (k * kPercent) + l + 50.0) * kTo255;
}

inline double Cut(double x)
{
    return std::trunc(x);
}

inline double Round(double x)
{
    return std::trunc(x >= 0 ? x + 0.5 : x - 0.5);
}

enum class Group { Additive, Subtractive, Black, Grey };

inline Group GroupOf(_EChannelSplitMode channel)
{
    switch (channel) {
    case ChannelSplitMode_Yellow:
    case ChannelSplitMode_Magenta:
    case ChannelSplitMode_Cyan: return Group::Subtractive;
    case ChannelSplitMode_Black: return Group::Black;
    case ChannelSplitMode_Grey: return Group::Grey;
    default: return Group::Additive;
    }
}

// The bit position of the channel's value in the pixel (black and grey read all three).
inline unsigned ShiftOf(_EChannelSplitMode channel)
{
    switch (channel) {
    case ChannelSplitMode_Red:
    case ChannelSplitMode_Cyan: return 16;
    case ChannelSplitMode_Green:
    case ChannelSplitMode_Magenta: return 8;
    default: return 0;
    }
}

// The plain pixels of a stretch: the buffer itself for an expanded line, a copy in `scratch` for a
// compressed one, which keeps its form.
template <class T>
const T* StretchOf(ILineData* line, int start, int count, std::vector<T>& scratch)
{
    if (!lineworks_detail::IsCompressedLine(line))
        return lineworks_detail::CheckedUnits<T>(line).units + start;
    scratch.resize(size_t(count) + 1);
    ThrowIfFailed(line->GetUncompressedPart(uint32_t(start), scratch.data(), 0, uint32_t(count)), line);
    return scratch.data();
}

template <class T, bool kCompressed>
class CChannelSplitterT final : public CLineOperationInner<IChannelSplitter> {
    static constexpr bool kTwelveBit = sizeof(T) == 2;

public:
    CChannelSplitterT(CLineOperationRoot* owner, int32_t) : CLineOperationInner(owner) {}

    HRESULT STDMETHODCALLTYPE Do(ILineData* u_pSrcLineData, int u_inSrcStart, ILineData* u_pAlphaLineData,
                                 int u_inAlphaStart, ILineData* u_pDstLineData, int u_inDstStart, int u_inPixels,
                                 _EChannelSplitMode eChannel, BOOL u_bInvert, BOOL u_bNoUCR, int u_inLight,
                                 int u_inContrast, _EOptimizeMode u_eOptimize, BOOL u_bClipTo2Level) override
    {
        return Run(__FILE__, __LINE__, [&] {
            ILineData* src = u_pSrcLineData;
            ILineData* alpha = u_pAlphaLineData;
            ILineData* dst = u_pDstLineData;
            // Everything is checked before any line changes.
            if (!src || !dst)
                Raise(OMBRA_E_EXCEPTION);
            // A channel outside the enumeration would be split as some colour nobody asked for.
            if (eChannel < ChannelSplitMode_Red || eChannel > ChannelSplitMode_Grey)
                Raise(OMBRA_E_INVALIDVALUE);
            lineworks_detail::RequireWidth<uint32_t>(src);
            if (alpha)
                lineworks_detail::RequireWidth<uint8_t>(alpha);
            lineworks_detail::RequireWidth<T>(dst);
            lineworks_detail::RequireStretch(src, u_inSrcStart, u_inPixels);
            if (alpha)
                lineworks_detail::RequireStretch(alpha, u_inAlphaStart, u_inPixels);
            lineworks_detail::RequireStretch(dst, u_inDstStart, u_inPixels);

            // A compressed type splits on the expanded pixels too, then compresses the
            // destination: reporting success without writing a pixel would lose the separation.
            if constexpr (!kCompressed) {
                ThrowIfFailed(src->Uncompress(), src);
                if (alpha)
                    ThrowIfFailed(alpha->Uncompress(), alpha);
            }
            ThrowIfFailed(dst->Uncompress(), dst);
            const uint32_t* const source = StretchOf<uint32_t>(src, u_inSrcStart, u_inPixels, m_source);
            const uint8_t* const weights = alpha ? StretchOf<uint8_t>(alpha, u_inAlphaStart, u_inPixels, m_alpha)
                                                 : nullptr;
            T* const out = lineworks_detail::CheckedUnits<T>(dst).units + u_inDstStart;
            const uint32_t n = uint32_t(u_inPixels);

            Split(source, out, n, eChannel, u_bInvert != 0, u_bNoUCR != 0, u_inLight, u_inContrast);
            if (weights)
                PostApplyAlpha(weights, out, n);
            if constexpr (!kTwelveBit) {
                if (u_bClipTo2Level) {
                    for (uint32_t i = 0; i < n; ++i)
                        out[i] = out[i] >= 128 ? 255 : 0;
                }
            }
            if constexpr (kCompressed)
                ThrowIfFailed(dst->Compress(), dst);
            if (u_eOptimize != OptimizeMode_None)
                ThrowIfFailed(dst->Optimize(u_eOptimize, 0xFFFFFFFFu, 0), dst);
        });
    }

private:
    // The per-pixel formulas, in the order of operations that fixes their bits.
    static void Split(const uint32_t* source, T* out, uint32_t n, _EChannelSplitMode channel, bool invert,
                      bool noUcr, int light, int contrast)
    {
        const Group group = GroupOf(channel);
        double l = light;
        double k = contrast;
        if (group == Group::Additive)
            l = 200.0 - double(light);
        if (group == Group::Subtractive)
            k = 200.0 - double(contrast);
        if (invert)
            l = 200.0 - l;
        const unsigned shift = ShiftOf(channel);
        const std::array<double, 256>& ucr = UnderColour();
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t p = source[i];
            const uint32_t r = (p >> 16) & 0xFF;
            const uint32_t g = (p >> 8) & 0xFF;
            const uint32_t b = p & 0xFF;
            const uint32_t c = (p >> shift) & 0xFF;
            double value = 0;
            switch (group) {
            case Group::Additive: {
                const double s = Scale(double(c) * kPercentOf255, k, l - 100.0);
                value = kTwelveBit ? Round(s) : Cut(s);
                break;
            }
            case Group::Grey: {
                const double v = (double(g) * kGreenWeight + double(b) * kBlueWeight) + double(r) * kRedWeight;
                value = Round(Scale(v, k, (200.0 - l) - 100.0));
                break;
            }
            case Group::Black: {
                const uint32_t m = std::max(r, std::max(g, b));
                value = Cut(Scale(ucr[m], k, (200.0 - l) - 100.0));
                break;
            }
            case Group::Subtractive: {
                double ink = 255.0;
                if (!noUcr) {
                    const uint32_t m = std::max(r, std::max(g, b));
                    ink = Cut(Scale(ucr[m], k, l - 100.0));
                }
                value = double(c) - ink + 255.0;
                break;
            }
            }
            out[i] = Store(value, invert);
        }
    }

    // The stored value of a result on the 8-bit scale: clamped (12-bit: times 16 first), and
    // inverted unless the separation is asked inverted.
    static T Store(double value, bool invert)
    {
        if constexpr (kTwelveBit) {
            const double v = std::clamp(value * 16.0, 0.0, 4095.0);
            return T(invert ? v : 4095.0 - v);
        } else {
            const double v = std::clamp(value, 0.0, 255.0);
            return T(invert ? v : 255.0 - v);
        }
    }

    // The pixels of compressed source and alpha stretches.
    std::vector<uint32_t> m_source;
    std::vector<uint8_t> m_alpha;
};

}  // namespace

std::unique_ptr<CChannelSplitter::Inner> CChannelSplitter::MakeInner(int32_t type, CLineOperationRoot* owner)
{
    return lineworks_detail::MakeGreyTypedInner<CChannelSplitterT, Inner>(type, owner);
}
