// The interpolator of gradation curves (see INTERPOLATION.md) and the 16-bit curve table.
#include <algorithm>
#include <cmath>

#include "Basic/APP/MathKit/MathKitRepeat.h"
#include "Basic/APP/MathKit/detail/Pchip.h"

namespace mathkit::detail {

namespace {

// The end slope by the one-sided three-point formula, limited so the curve neither overshoots
// nor turns back in the end interval.
int Sign(double v)
{
    return (v > 0) - (v < 0);
}

double EndSlope(double h0, double h1, double s0, double s1)
{
    const double d = ((2 * h0 + h1) * s0 - h0 * s1) / (h0 + h1);
    if (Sign(d) != Sign(s0))
        return 0.0;
    if (Sign(s0) != Sign(s1) && std::fabs(d) > std::fabs(3 * s0))
        return 3 * s0;
    return d;
}

}  // namespace

Pchip::Pchip(const double* xs, const double* ys, int n)
{
    if (!xs || !ys || n <= 0)
        return;
    x_.reserve(static_cast<size_t>(n));
    y_.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        if (std::isnan(xs[i]) || std::isnan(ys[i]) || (!x_.empty() && !(xs[i] > x_.back())))
            continue;
        x_.push_back(xs[i]);
        y_.push_back(ys[i]);
    }
    const size_t m = x_.size();
    d_.assign(m, 0.0);
    if (m < 2)
        return;
    std::vector<double> h(m - 1), s(m - 1);
    for (size_t k = 0; k + 1 < m; ++k) {
        h[k] = x_[k + 1] - x_[k];
        s[k] = (y_[k + 1] - y_[k]) / h[k];
    }
    if (m == 2) {
        d_[0] = d_[1] = s[0];
        return;
    }
    for (size_t k = 1; k + 1 < m; ++k) {
        const double a = s[k - 1], b = s[k];
        if (a == 0 || b == 0 || Sign(a) != Sign(b)) {
            d_[k] = 0.0;
            continue;
        }
        const double w1 = 2 * h[k] + h[k - 1], w2 = h[k] + 2 * h[k - 1];
        d_[k] = (w1 + w2) / (w1 / a + w2 / b);
    }
    d_[0] = EndSlope(h[0], h[1], s[0], s[1]);
    d_[m - 1] = EndSlope(h[m - 2], h[m - 3], s[m - 2], s[m - 3]);
}

double Pchip::Segment(size_t k, double x) const
{
    // The cubic in powers of the distance from the left knot: exact for straight pieces.
    const double h = x_[k + 1] - x_[k];
    const double s = (y_[k + 1] - y_[k]) / h;
    const double c2 = (3 * s - 2 * d_[k] - d_[k + 1]) / h;
    const double c3 = (d_[k] + d_[k + 1] - 2 * s) / (h * h);
    const double dx = x - x_[k];
    return ((c3 * dx + c2) * dx + d_[k]) * dx + y_[k];
}

double Pchip::operator()(double x) const
{
    const size_t m = x_.size();
    if (m == 0)
        return 0.0;
    if (std::isnan(x))
        return y_[0];
    if (x <= x_[0])
        return y_[0];
    if (x >= x_[m - 1])
        return y_[m - 1];
    // The interval whose left knot is the last one not above x, so a control x gives its y.
    const size_t k = static_cast<size_t>(std::upper_bound(x_.begin(), x_.end(), x) - x_.begin()) - 1;
    if (x == x_[k])
        return y_[k];
    return Segment(k, x);
}

}  // namespace mathkit::detail

double MathKitInterpolate(const double* xs, const double* ys, int n, double x)
{
    return mathkit::detail::Pchip(xs, ys, n)(x);
}

void CurveInterpolation(int n, const uint16_t* points, int count, int maxValue, uint16_t* table)
{
    if (!table || count <= 0)
        return;
    // Whole points only: an odd n's last value has no partner and is left out.
    const int pairs = points && n > 0 ? n / 2 : 0;
    // The table holds 16-bit values.
    const int top = std::clamp(maxValue, 0, 65535);
    auto put = [table](int x, int y) {
        table[2 * x] = static_cast<uint16_t>(x);
        table[2 * x + 1] = static_cast<uint16_t>(y);
    };
    if (pairs == 0) {
        for (int x = 0; x < count; ++x)
            put(x, 0);
        return;
    }
    // Any number of control points; the curve object holds its own copies.
    std::vector<double> xs(static_cast<size_t>(pairs)), ys(static_cast<size_t>(pairs));
    for (int k = 0; k < pairs; ++k) {
        xs[static_cast<size_t>(k)] = points[2 * k];
        ys[static_cast<size_t>(k)] = points[2 * k + 1];
    }
    const int x0 = points[0], y0 = points[1];
    const int xL = points[2 * pairs - 2], yL = points[2 * pairs - 1];
    const mathkit::detail::Pchip curve(xs.data(), ys.data(), pairs);
    // Every loop stops at count, wherever the control points lie.
    int x = 0;
    for (; x < x0 && x < count; ++x)
        put(x, y0);
    for (; x < xL && x < count; ++x) {
        const double v = curve(x);
        const int y = std::isnan(v) ? 0 : static_cast<int>(std::clamp(std::trunc(v), 0.0, static_cast<double>(top)));
        put(x, y);
    }
    for (; x < count; ++x)
        put(x, yL);
}
