// The polygon fill: scan conversion by the even-odd rule at pixel centres. Each side adds its
// crossing with every model line whose centre x + 0.5 it spans, so the work is the outline's
// length plus the rows filled; only lines the polygon reaches are read, unless the outside is
// filled too.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Basic/APP/lines/LineDataItf.h"
#include "Includes/ImageModelItf.h"
#include "Includes/OmbraException.h"
#include "Includes/PatternItf.h"
#include "Includes/RawDataItf.h"
#include "platform/maskdraw/detail/Components.h"
#include "platform/maskdraw/detail/PixelPolygon.h"

namespace maskdraw {

namespace {

// The crossings of each line x in [first, first + size) with the outline, in rows.
struct Crossings {
    // The model line that rows[0] belongs to; line x is held at rows[x - first].
    int first = 0;
    // Each entry lists its crossings in the order of the sides, so a reader must sort them before
    // pairing.
    std::vector<std::vector<double>> rows;
};

// The points must not be empty, since points[0] is read at once; Fill returns earlier for fewer
// than three.
Crossings CrossingsOf(const std::vector<PixelPoint>& points, int width)
{
    Crossings out;
    double minX = points[0].x, maxX = points[0].x;
    for (const PixelPoint& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
    }
    // The lines kept have minX <= x + 0.5 < maxX, cut to the model. For minX 2.0 and maxX 5.0 this
    // gives ceil(1.5) = 2 to ceil(4.5) - 1 = 4.
    const int first = std::max(0, static_cast<int>(std::ceil(minX - 0.5)));
    const int last = std::min(width - 1, static_cast<int>(std::ceil(maxX - 0.5)) - 1);
    // No centre is spanned: rows stays empty with first at 0, so without the outside Fill loops
    // from 0 to -1, that is, not at all.
    if (last < first)
        return out;
    out.first = first;
    out.rows.resize(static_cast<size_t>(last - first + 1));
    const size_t n = points.size();
    for (size_t k = 0; k < n; ++k) {
        PixelPoint a = points[k];
        PixelPoint b = points[(k + 1) % n];
        // A side of constant x spans no centre, and its slope would divide by zero.
        if (a.x == b.x)
            continue;
        if (a.x > b.x)
            std::swap(a, b);
        // The lines whose centre lies in [a.x, b.x): a side ending on a centre counts once.
        const int from = std::max(first, static_cast<int>(std::ceil(a.x - 0.5)));
        // The end is exclusive, so a corner lying on a centre is counted by one of two sides that
        // pass through it, and by both or neither where the outline turns back. The number of
        // crossings per line stays even, which the pairing in Fill relies on.
        const int to = std::min(last, static_cast<int>(std::ceil(b.x - 0.5)) - 1);
        const double slope = (b.y - a.y) / (b.x - a.x);
        for (int x = from; x <= to; ++x)
            out.rows[static_cast<size_t>(x - first)].push_back(a.y + (x + 0.5 - a.x) * slope);
    }
    return out;
}

// The first row whose centre lies at or after `edge`.
int RowAt(double edge)
{
    // An edge at 3.5 gives row 3, whose centre it touches, and an edge at 3.6 gives row 4. Used
    // for both ends of a span, it makes the start inclusive and the end exclusive.
    return static_cast<int>(std::ceil(edge - 0.5));
}

}  // namespace

HRESULT CPolygonFill::Fill(USHORT u_usPackageNr, USHORT u_usModelNr, ICoordPolygon* u_pIPolygon, int u_inX, int u_inY,
                           IPattern* u_pIPattern, unsigned int u_uiInnerValue, char u_boOutside,
                           unsigned int u_uiOutsideValue, int, int, int)
{
    return OmbraMethodBody(this, kSource, __LINE__, [&] {
        if (!u_pIPattern)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        const std::vector<PixelPoint> points = PlacedPoints(u_pIPolygon, u_inX, u_inY);
        // Fewer than three points enclose no area; the call succeeds and writes nothing, the
        // outside included.
        if (points.size() < 3)
            return;
        CComPtr<IRawData> raw;
        ThrowIfFailed(u_pIPattern->GetRawData(&raw), u_pIPattern);
        if (!raw)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        unsigned int width = 0, height = 0;
        ThrowIfFailed(raw->GetWidthPixel(&width), raw);
        ThrowIfFailed(raw->GetHeightPixel(&height), raw);
        CComPtr<IImageModelContainer> container;
        ThrowIfFailed(u_pIPattern->GetImageModelContainer(u_usPackageNr, &container), u_pIPattern);
        if (!container)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        CComPtr<IImageModel> model;
        ThrowIfFailed(container->GetImageModel(&model, u_usModelNr), container);
        if (!model)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        const auto inner = static_cast<uint8_t>(u_uiInnerValue);
        const auto outside = static_cast<uint8_t>(u_uiOutsideValue);
        const Crossings crossings = CrossingsOf(points, static_cast<int>(width));
        // With the outside requested each model line is visited, because lines beside the polygon
        // need the outside value too.
        const int firstLine = u_boOutside ? 0 : crossings.first;
        const int lastLine = u_boOutside ? static_cast<int>(width) - 1
                                         : crossings.first + static_cast<int>(crossings.rows.size()) - 1;
        std::vector<double> row;
        for (int x = firstLine; x <= lastLine; ++x) {
            // For x below crossings.first the cast wraps to a huge number; the index is used only
            // after the tests in `reached` have passed.
            const size_t at = static_cast<size_t>(x - crossings.first);
            const bool reached = x >= crossings.first && at < crossings.rows.size() && !crossings.rows[at].empty();
            if (!reached && !u_boOutside)
                continue;
            ILineData* read = nullptr;
            ThrowIfFailed(model->ReadLines(x, 1, &read), model);
            CComPtr<ILineData> line;
            // Attach takes over the reference that ReadLines returned without adding one, so the
            // line is released at the end of each pass.
            line.Attach(read);
            // The fill writes plain bytes into the line's own buffer, so the line is expanded
            // before its pointer and size are fetched.
            ThrowIfFailed(line->Uncompress(), line);
            void* buffer = nullptr;
            ThrowIfFailed(line->GetLine(&buffer), line);
            unsigned int size = 0;
            ThrowIfFailed(line->GetUncompressedSize(&size), line);
            auto* pixels = static_cast<uint8_t*>(buffer);
            // Bounded by the buffer as well as the image height, so that no fill runs past the
            // shorter of the two.
            const int length = static_cast<int>(std::min(size, height));
            int next = 0;  // the first row not yet given its value
            if (reached) {
                row = crossings.rows[at];
                std::sort(row.begin(), row.end());
                // Sorted crossings bound the inside in pairs. Crossings at 1.0 and 4.0 give from 1
                // and to 4, so rows 1, 2 and 3 get the inner value.
                for (size_t k = 0; k + 1 < row.size(); k += 2) {
                    const int from = std::clamp(RowAt(row[k]), 0, length);
                    const int to = std::clamp(RowAt(row[k + 1]), 0, length);
                    if (u_boOutside)
                        std::fill(pixels + std::min(next, from), pixels + from, outside);
                    std::fill(pixels + from, pixels + std::max(from, to), inner);
                    next = std::max(next, to);
                }
            }
            // Fills the rows after the last span; on a line the polygon does not reach, next is
            // still 0 and the whole line is filled.
            if (u_boOutside)
                std::fill(pixels + next, pixels + length, outside);
            // Must follow the fills, which changed the buffer in place. If a later line fails, the
            // lines written before it are not rolled back here.
            ThrowIfFailed(model->WriteLines(x, 1), model);
        }
    });
}

}  // namespace maskdraw
