// CLineCopier: copies pixels cyclically between two lines, split at each end of either line into
// pieces that are one CopyPart of the source each. A line's CopyPart onto itself behaves like
// memmove in both forms, so a self-copy needs no precaution here.
#include <algorithm>

#include "Basic/APP/Modifier/lineworks/detail/LineAccess.h"
#include "Basic/APP/Modifier/lineworks/detail/LineWorksClasses.h"

using lineworks_detail::Raise;

HRESULT CLineCopier::Create(BYTE* u_pbyCreateInfo, unsigned int)
{
    return Run(__FILE__, __LINE__, [&] {
        const int32_t type = lineworks_detail::PixmapTypeOf(u_pbyCreateInfo);
        m_boCompressed = type == PixmapType_L08Compressed || type == PixmapType_L12Compressed ||
                         type == PixmapType_TrCCompressed;
    });
}

HRESULT CLineCopier::Do(ILineData* u_pSrcLineData, int u_inSrcStart, ILineData* u_pDstLineData, int u_inDstStart,
                        int u_inPixels, _EOptimizeMode u_eOptimize)
{
    return Run(__FILE__, __LINE__, [&] {
        ILineData* source = u_pSrcLineData;
        ILineData* target = u_pDstLineData;
        if (!source || !target)
            Raise(OMBRA_E_EXCEPTION);
        const uint32_t sourceLength = lineworks_detail::LengthOf(source);
        const uint32_t targetLength = lineworks_detail::LengthOf(target);
        uint32_t from = lineworks_detail::CyclicStart(u_inSrcStart, sourceLength);
        uint32_t to = lineworks_detail::CyclicStart(u_inDstStart, targetLength);
        int64_t left = std::min<int64_t>(u_inPixels, targetLength);
        lineworks_detail::BringIntoForm(target, m_boCompressed);
        if (left <= 0)
            return;
        if (sourceLength == 0)
            Raise(OMBRA_E_EXCEPTION);
        while (left > 0) {
            const uint32_t piece = uint32_t(std::min<int64_t>({left, sourceLength - from, targetLength - to}));
            ThrowIfFailed(source->CopyPart(from, target, to, piece, u_eOptimize), source);
            left -= piece;
            from = (from + piece) % sourceLength;
            to = (to + piece) % targetLength;
        }
    });
}

HRESULT CLineCopier::SetCompressed(char u_boCompressed)
{
    return Run(__FILE__, __LINE__, [&] { m_boCompressed = u_boCompressed != 0; });
}
