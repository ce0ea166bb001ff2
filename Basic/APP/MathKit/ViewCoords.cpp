// Conversions between view, file and screen positions of a zoomed, repeated display, and the
// aspect fitting of the view.
#include <cmath>

#include "Basic/APP/MathKit/MathKitRepeat.h"
#include "Basic/APP/MathKit/detail/RepeatArith.h"

using namespace mathkit::detail;

namespace {

bool KnownKind(_EDropKind kind)
{
    return kind == DropKind_None || kind == DropKind_Side || kind == DropKind_Head;
}

// One view axis: the repeat size R in view pixels, the repeat index of v and the file position
// inside the repeat. Not usable when the zoom is <= 0 or not finite, or R is 0; the coordinate
// is then 0 and the index 0, so no division by 0 happens.
struct ViewAxis {
    bool usable = false;
    int64_t index = 0;
    int64_t inner = 0;

    ViewAxis(int v, unsigned size, double zoom)
    {
        if (!ZoomUsable(zoom))
            return;
        const int64_t r = SatTrunc32(size * zoom);
        if (r <= 0)
            return;
        usable = true;
        index = FloorDiv(v, r);
        inner = SatTrunc32(static_cast<double>(FloorMod(v, r)) / zoom);
    }
};

// One file axis: index and remainder of f in the repeat (f itself and 0 for a size of 0), the
// repeat size R in view pixels.
struct FileAxis {
    bool usable = false;
    int64_t index = 0;
    int64_t inner = 0;
    int64_t viewSize = 0;

    FileAxis(int f, unsigned size, double zoom)
    {
        usable = ZoomUsable(zoom);
        if (size > 0) {
            index = FloorDiv(f, size);
            inner = FloorMod(f, size);
        } else {
            inner = f;
        }
        if (usable)
            viewSize = SatTrunc32(size * zoom);
    }
    // index * R + inner * zoom, evaluated in double.
    double View(double zoom) const { return static_cast<double>(index * viewSize) + inner * zoom; }
};

// mod(a, m), or a itself for a size of 0.
int64_t Fold(int64_t a, int64_t m)
{
    return m > 0 ? FloorMod(a, m) : a;
}

// File positions from view axes; shiftX / shiftY give the drop term of a folded coordinate.
template <class ShiftX, class ShiftY>
void ToFile(const ViewAxis& ax, const ViewAxis& ay, unsigned W, unsigned H, _EDropKind kind, bool inRepeat,
            ShiftX shiftX, ShiftY shiftY, int* fx, int* fy)
{
    int64_t x = 0, y = 0;
    if (!inRepeat) {
        x = ax.inner + ax.index * W;
        y = ay.inner + ay.index * H;
    } else if (kind == DropKind_Head) {
        x = Fold(ax.inner - shiftX(ay.index), W);
        y = ay.inner;
    } else {
        x = ax.inner;
        y = Fold(ay.inner - shiftY(ax.index), H);
    }
    *fx = ax.usable ? Clamp32(x) : 0;
    *fy = ay.usable ? Clamp32(y) : 0;
}

}  // namespace

void VPToFP(int vx, int vy, int* fx, int* fy, unsigned W, unsigned H, unsigned drop, _EDropKind kind, double zoomX,
            double zoomY, bool inRepeat)
{
    if (!fx || !fy)
        return;
    if (!KnownKind(kind)) {
        *fx = *fy = 0;
        return;
    }
    // A repeat without drop converts as one with drop 0, not to (0, 0).
    const uint64_t d = kind == DropKind_None ? 0 : drop;
    // The drop term reduced modulo the repeat, so index * drop cannot overflow.
    auto shiftX = [&](int64_t j) { return W > 0 ? static_cast<int64_t>((uint64_t(FloorMod(j, W)) * (d % W)) % W) : 0; };
    auto shiftY = [&](int64_t i) { return H > 0 ? static_cast<int64_t>((uint64_t(FloorMod(i, H)) * (d % H)) % H) : 0; };
    ToFile(ViewAxis(vx, W, zoomX), ViewAxis(vy, H, zoomY), W, H, kind, inRepeat, shiftX, shiftY, fx, fy);
}

void VPToFPDb(int vx, int vy, int* fx, int* fy, unsigned W, unsigned H, double drop, double resX, double resY,
              _EDropKind kind, double zoomX, double zoomY, bool inRepeat)
{
    if (!fx || !fy)
        return;
    if (!KnownKind(kind)) {
        *fx = *fy = 0;
        return;
    }
    // A repeat without drop converts as one with drop 0.
    const double d = kind == DropKind_None ? 0.0 : drop;
    auto nearest = [](double s) { return SatTrunc62(s >= 0 ? s + 0.5 : s - 0.5); };
    auto shiftX = [&](int64_t j) { return nearest(static_cast<double>(j) * d * resX); };
    auto shiftY = [&](int64_t i) { return nearest(static_cast<double>(i) * d * resY); };
    ToFile(ViewAxis(vx, W, zoomX), ViewAxis(vy, H, zoomY), W, H, kind, inRepeat, shiftX, shiftY, fx, fy);
}

void FPToVP(int fx, int fy, int* vx, int* vy, unsigned W, unsigned H, unsigned drop, _EDropKind kind, double zoomX,
            double zoomY, bool inRepeat)
{
    if (!vx || !vy)
        return;
    if (!KnownKind(kind)) {
        *vx = *vy = 0;
        return;
    }
    // A repeat without drop converts as one with drop 0.
    const double d = kind == DropKind_None ? 0.0 : drop;
    const FileAxis ax(fx, W, zoomX), ay(fy, H, zoomY);
    int64_t x = 0, y = 0;
    bool xOk = ax.usable, yOk = ay.usable;
    if (!inRepeat) {
        x = SatTrunc62(ax.View(zoomX));
        y = SatTrunc62(ay.View(zoomY));
    } else if (kind == DropKind_Head) {
        // Folding needs a repeat of at least one view pixel.
        xOk = xOk && ax.viewSize > 0;
        if (xOk)
            x = FloorMod(SatTrunc62(ax.View(zoomX) - d * zoomX * static_cast<double>(ay.index)), ax.viewSize);
        y = SatTrunc62(ay.inner * zoomY);
    } else {
        x = SatTrunc62(ax.inner * zoomX);
        yOk = yOk && ay.viewSize > 0;
        if (yOk)
            y = FloorMod(SatTrunc62(ay.View(zoomY) - d * zoomY * static_cast<double>(ax.index)), ay.viewSize);
    }
    *vx = xOk ? Clamp32(x) : 0;
    *vy = yOk ? Clamp32(y) : 0;
}

namespace {

// What the screen conversion keeps for all points of one call.
struct ScreenMap {
    unsigned W, H;
    double zoomX, zoomY;
    int64_t rw = 0, rh = 0;
    bool xOk, yOk;
    double originX, originY, top;
    int64_t shiftX = 0, shiftY = 0;
    bool flipY;

    ScreenMap(int ox, int oy, unsigned height, unsigned w, unsigned h, double zx, double zy, unsigned char centre,
              bool flip)
        : W(w), H(h), zoomX(zx), zoomY(zy), xOk(ZoomUsable(zx)), yOk(ZoomUsable(zy)), originX(ox), originY(oy),
          top(static_cast<double>(height) - 1), flipY(flip)
    {
        if (xOk) {
            rw = SatTrunc32(W * zoomX);
            if (zoomX > 1 && centre)
                shiftX = SatTrunc32((zoomX + 1) / 2);
        }
        if (yOk) {
            rh = SatTrunc32(H * zoomY);
            if (zoomY > 1 && centre)
                shiftY = SatTrunc32(zoomY * 0.5 - 0.5);
        }
    }

    static double View(int f, unsigned size, int64_t r, double zoom)
    {
        if (size == 0)
            return f * zoom;
        const int64_t i = FloorDiv(f, size), m = f - i * static_cast<int64_t>(size);
        return static_cast<double>(i * r) + static_cast<double>(m) * zoom;
    }

    void Map(int fx, int fy, int* sx, int* sy) const
    {
        *sx = xOk ? Clamp32(SatTrunc62(View(fx, W, rw, zoomX) - originX) + shiftX) : 0;
        if (!yOk) {
            *sy = 0;
            return;
        }
        const double v = View(fy, H, rh, zoomY) - originY;
        *sy = Clamp32(SatTrunc62(flipY ? top - v : v) - shiftY);
    }
};

}  // namespace

void FPToSnappedSP(int fx, int fy, int* sx, int* sy, int originX, int originY, unsigned height, unsigned W,
                   unsigned H, unsigned drop, _EDropKind kind, double zoomX, double zoomY, unsigned char centre,
                   bool flipY)
{
    (void)drop;  // the screen shows the repeats side by side; the drop does not move them
    // A repeat without drop maps as the drop kinds do; unknown kinds write nothing.
    if (!sx || !sy || !KnownKind(kind))
        return;
    ScreenMap(originX, originY, height, W, H, zoomX, zoomY, centre, flipY).Map(fx, fy, sx, sy);
}

void FPToSnappedSP(const int* fxs, const int* fys, int n, int** sxs, int** sys, int originX, int originY,
                   unsigned height, unsigned W, unsigned H, unsigned drop, _EDropKind kind, double zoomX, double zoomY,
                   unsigned char centre, bool flipY)
{
    (void)drop;
    if (n < 1 || !fxs || !fys || !sxs || !sys || !*sxs || !*sys || !KnownKind(kind))
        return;
    const ScreenMap map(originX, originY, height, W, H, zoomX, zoomY, centre, flipY);
    int* outX = *sxs;
    int* outY = *sys;
    for (int k = 0; k < n; ++k)
        map.Map(fxs[k], fys[k], &outX[k], &outY[k]);
}

namespace {

unsigned SatTruncU32(double v)
{
    return static_cast<unsigned>(SatTrunc(v, 0, 0xFFFFFFFFll));
}

bool Divisor(double v)
{
    return std::isfinite(v) && v != 0;
}

}  // namespace

void AdaptFileSizeToViewSizeForViewSize(unsigned fileW, unsigned fileH, unsigned viewW, unsigned viewH,
                                        double factorX, double factorY, unsigned* outW, unsigned* outH)
{
    if (!outW || !outH)
        return;
    *outW = *outH = 0;
    // Zero divisors have no aspect to fit.
    if (!Divisor(factorX) || !Divisor(factorY))
        return;
    const double a = fileW / factorX, b = fileH / factorY;
    if (!Divisor(a) || !Divisor(b))
        return;
    if (viewH / b > viewW / a) {
        *outW = viewW;
        *outH = SatTruncU32(viewW * b / a);
    } else {
        *outW = SatTruncU32(viewH * a / b);
        *outH = viewH;
    }
}

void AdaptFileSizeToFileSizeForViewSize(unsigned fileW, unsigned fileH, unsigned viewW, unsigned viewH,
                                        double factorX, double factorY, unsigned* outW, unsigned* outH)
{
    if (!outW || !outH)
        return;
    *outW = *outH = 0;
    // Zero divisors have no aspect to fit.
    if (!Divisor(factorX) || !Divisor(factorY) || viewW == 0 || viewH == 0)
        return;
    const double a = fileW / factorX, b = fileH / factorY;
    if (!Divisor(a) || !Divisor(b))
        return;
    const double p = viewW / a, q = viewH / b;
    if (q > p) {
        *outW = fileW;
        *outH = SatTruncU32(fileW * factorY / factorX * viewH / viewW);
    } else {
        *outH = fileH;
        *outW = SatTruncU32(fileH * factorX / factorY * viewW / viewH);
    }
}
