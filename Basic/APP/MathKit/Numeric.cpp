// The overlay factor, linear table lookup, nice values and plane geometry.
#include <cmath>

#include "Basic/APP/MathKit/MathKitRepeat.h"
#include "Basic/APP/MathKit/detail/RepeatArith.h"
#include "Includes/CoordItf.h"
#include "Includes/OmbraException.h"

using namespace mathkit::detail;

namespace {

// Narrower segments are treated as vertical, so the slope division in the linear lookup never runs
// on a near-zero width.
constexpr double kFlatSegment = 1.1920928955078125e-07;  // 2^-23
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
constexpr double kPi = 3.14159265358979323846;

}  // namespace

float GetInterpolatedOverlayFactor(int value, const double* factors, int n)
{
    // An empty table has no factor to give.
    if (!factors || n <= 0)
        return 0.0f;
    if (value <= 0)
        return static_cast<float>(factors[0] * 0.01);
    // With one entry m and top are 0, but value is already above 0 here, so the next test returns
    // and the division by top is never reached.
    const int m = n - 1;
    const double top = m * 100.0;
    if (value >= top)
        return static_cast<float>(factors[m] * 0.01);
    // For n = 5 and value = 250, top is 400 and pos is 2.5, so entries 2 and 3 are blended with f
    // = 0.5.
    const float pos = static_cast<float>(value / top * m);
    // Floor and ceiling directly (no counting loop), kept inside the table.
    int lo = static_cast<int>(std::floor(pos));
    int hi = static_cast<int>(std::ceil(pos));
    // Rounding to float can lift pos onto m; the limits keep both indices valid for any table
    // length.
    lo = lo < 0 ? 0 : (lo > m ? m : lo);
    hi = hi < 0 ? 0 : (hi > m ? m : hi);
    float f = pos - static_cast<float>(lo);
    f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    const double a = factors[lo] * 0.01, b = factors[hi] * 0.01;
    return static_cast<float>((b - a) * f + a);
}

double GetLinearInterpoliertenWert(const double* xs, const double* ys, unsigned n, double x)
{
    // An empty table has no value to give.
    if (!xs || !ys || n == 0)
        return 0.0;
    if (n != 1) {
        for (unsigned i = 0; i + 1 < n; ++i) {
            const double x0 = xs[i], x1 = xs[i + 1];
            // Both orders are tested so that falling tables work too. The first matching segment
            // wins, so an x on a shared point is answered by the earlier segment.
            if ((x0 <= x && x <= x1) || (x1 <= x && x <= x0)) {
                const double dx = x1 - x0;
                if (std::fabs(dx) < kFlatSegment)
                    return ys[i];
                const double slope = (ys[i + 1] - ys[i]) / dx;
                return ys[i] - slope * x0 + slope * x;
            }
        }
    }
    // Reached for one point, for x outside the table and for a NaN x. The strict comparison keeps
    // the lower index on a tie, and NaN keeps index 0.
    unsigned best = 0;
    for (unsigned k = 1; k < n; ++k) {
        if (std::fabs(x - xs[k]) < std::fabs(x - xs[best]))
            best = k;
    }
    return ys[best];
}

namespace {

// One row serves all v under the exclusive limit below. The multiplier is the negated reciprocal
// of step, so truncation yields the negated count of steps.
struct NiceStep {
    double below;
    double multiplier;  // 0: the integer form
    double step;
};

// Ranges of v, each with the multiplier that truncation uses and the step of its decade.
constexpr NiceStep kNiceSteps[] = {
    {0.001, -10000, 0.0001},
    {0.01, -1000, 0.001},
    {0.1, -100, 0.01},
    {1, -10, 0.1},
    {10, 0, 1},
    {100, -0.1, 10},
    {1000, -0.01, 100},
    {10000, -0.001, 1000},
    {100000, -0.0001, 10000},
    {1000000, -1e-05, 99999.99999999999},
};
// Its below is never read: StepOf returns this row when no limit matched, which includes NaN.
constexpr NiceStep kNiceTop = {0, -1e-06, 1000000};

const NiceStep& StepOf(double v)
{
    // The first match wins, so the rows must stay in ascending order of below.
    for (const NiceStep& s : kNiceSteps) {
        if (v < s.below)
            return s;
    }
    return kNiceTop;
}

double Nice(double v, int direction)
{
    const NiceStep& s = StepOf(v);
    if (s.multiplier == 0)
        return static_cast<double>(int64_t{SatTrunc32(v)} + direction);
    // For v = 37 the multiplier -0.1 gives k = -3, hence (1 + 3) * 10 = 40 upwards and (-1 + 3) *
    // 10 = 20 downwards. The 64-bit k keeps direction - k from overflowing when the truncation
    // saturates.
    const int64_t k = SatTrunc32(v * s.multiplier);
    return static_cast<double>(direction - k) * s.step;
}

}  // namespace

double GetNiceGreaterValue(double v)
{
    return Nice(v, 1);
}

double GetNiceSmallerValue(double v)
{
    return Nice(v, -1);
}

void GetPosition(double length, double angle, double* x, double* y)
{
    const double a = angle * kDegToRad;
    // Either output may be null and is then skipped.
    if (x)
        *x = std::cos(a) * length;
    if (y)
        *y = std::sin(a) * length;
}

void GetPosition(double length, double angle, ICoordPair* pair)
{
    // A missing pair is a caller's fault, reported like every null argument, not a crash.
    if (!pair)
        throw new COmbraException(OMBRA_E_NULLPOINTER, StripSourcePath(__FILE__), __LINE__);
    double x = 0, y = 0;
    GetPosition(length, angle, &x, &y);
    ThrowIfFailed(pair->SetMM(x, y), pair);
}

double GetAngle(double x1, double y1, double x2, double y2)
{
    const double dx = x2 - x1, dy = y2 - y1;
    // A vertical direction is settled first because the quotient below would divide by zero.
    if (dx == 0)
        return dy >= 0 ? 90.0 : 270.0;
    // atan sees only the quotient and covers -90 to 90 degrees, so the signs of dx and dy restore
    // the quadrant: (-1, 1) gives -45 + 180 = 135, and (1, -1) gives -45 + 360 = 315.
    const double a = std::atan(dy / dx) * kRadToDeg;
    if (dx < 0)
        return a + 180.0;
    if (dy < 0)
        return a + 360.0;
    return a;
}

double GetAngleRad(double x1, double y1, double x2, double y2)
{
    const double dx = x2 - x1, dy = y2 - y1;
    if (dx == 0)
        return dy >= 0 ? kPi / 2 : 3 * kPi / 2;
    // Quadrants are restored as in GetAngle, with pi for 180 degrees: (1, -1) gives -pi/4 + 2 pi =
    // 7 pi/4.
    const double a = std::atan(dy / dx);
    if (dx < 0)
        return a + kPi;
    if (dy < 0)
        return a + 2 * kPi;
    return a;
}

double GetLength(double x1, double y1, double x2, double y2)
{
    const double dx = x2 - x1, dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}
