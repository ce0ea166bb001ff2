// The polygon line walker: each side of the placed, closed polygon as an 8-connected line
// between the pixels that hold its end points (pixel x covers [x, x + 1)), the end point left to
// the next side, so every pixel of the outline is reported once per side that reaches it.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "Includes/OmbraException.h"
#include "platform/maskdraw/detail/Components.h"
#include "platform/maskdraw/detail/PixelPolygon.h"

namespace maskdraw {

namespace {

struct Pixel {
    int x, y;
};

Pixel Holding(const PixelPoint& p)
{
    return {static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y))};
}

// The pixels of the side from `a` to `b`: max(|dx|, |dy|) of them, `b` itself left out.
int Steps(Pixel a, Pixel b)
{
    return std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
}

}  // namespace

HRESULT CPolygonLineWalker::Walk(ICoordPolygon* u_pIPolygon, int u_inX, int u_inY, int, int, int, int, int, int,
                                 IPolygonLineSink* u_pISink)
{
    return OmbraMethodBody(this, kSource, __LINE__, [&] {
        if (!u_pISink)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        const std::vector<PixelPoint> placed = PlacedPoints(u_pIPolygon, u_inX, u_inY);
        if (placed.size() < 3 || !u_pISink->IsReady())
            return;
        std::vector<Pixel> corners;
        corners.reserve(placed.size());
        for (const PixelPoint& p : placed)
            corners.push_back(Holding(p));
        const size_t n = corners.size();
        long long total = 0;
        for (size_t k = 0; k < n; ++k)
            total += Steps(corners[k], corners[(k + 1) % n]);
        if (total == 0)
            total = 1;
        long long walked = 0;
        int reported = 0;
        for (size_t k = 0; k < n; ++k) {
            const Pixel a = corners[k];
            const Pixel b = corners[(k + 1) % n];
            const int steps = Steps(a, b);
            for (int s = 0; s < steps; ++s) {
                // The pixel nearest to the side at step s: each step moves one unit on the major
                // axis, so consecutive pixels differ by at most one line.
                const int x = a.x + static_cast<int>(std::lround(static_cast<double>(b.x - a.x) * s / steps));
                const int y = a.y + static_cast<int>(std::lround(static_cast<double>(b.y - a.y) * s / steps));
                ThrowIfFailed(u_pISink->ProcessLine(x, y, 0, 0, static_cast<int>(k)), u_pISink);
                ++walked;
                const int percent = static_cast<int>(walked * 100 / total);
                if (percent > reported) {
                    reported = percent;
                    if (u_pISink->StepProgress(percent))
                        return;
                }
            }
        }
    });
}

}  // namespace maskdraw
