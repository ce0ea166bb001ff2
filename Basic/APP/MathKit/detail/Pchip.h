// The shape-preserving piecewise cubic Hermite interpolant (PCHIP) behind MathKitInterpolate
// and CurveInterpolation: built once from the control points, then evaluated at many x.
#pragma once

#include <vector>

namespace mathkit::detail {

class Pchip {
public:
    // Takes the points in the order given, skipping a point whose x is not above the last kept
    // point's x, or whose x or y is not a number.
    Pchip(const double* xs, const double* ys, int n);

    // The value at x: the control point's y at each control x, the end values outside.
    // 0 without points.
    double operator()(double x) const;

    int Size() const { return static_cast<int>(x_.size()); }

private:
    double Segment(size_t k, double x) const;

    std::vector<double> x_, y_, d_;  // knots, values, slopes
};

}  // namespace mathkit::detail
