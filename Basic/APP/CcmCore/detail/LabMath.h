// The CIE 1976 lightness function and its inverse, with the module's own constants.
#pragma once

#include <cmath>

namespace ccm::detail {

constexpr double kLabEpsilon = 0.008856;
constexpr double kLabSlope = 7.787;
constexpr double kLabOffset = 16.0 / 116.0;
constexpr double kLabInverseSlope = 0.1284191601386927;      // 1 / 7.787
constexpr double kLabLinearY = 0.0011070617253335577;        // 1 / (116 * 7.787)
constexpr double kRadiansPerDegree = 0.017453292;

// The cube root of kLabEpsilon, where the inverse switches from the cube to the line; computed
// once, by the compiler (Newton's iteration converges to the last bit well within 60 steps).
constexpr double CubeRoot(double a)
{
    double x = 0.2;
    for (int i = 0; i < 60; ++i)
        x = (2 * x + a / (x * x)) / 3;
    return x;
}
constexpr double kLabInverseThreshold = CubeRoot(kLabEpsilon);

inline double LabF(double t)
{
    return t > kLabEpsilon ? std::cbrt(t) : kLabSlope * t + kLabOffset;
}

inline double LabG(double u)
{
    return u > kLabInverseThreshold ? u * u * u : (u - kLabOffset) * kLabInverseSlope;
}

// Y / Yn from L.
inline double LabYFromL(double L)
{
    double fy = (L + 16) / 116;
    return fy > kLabInverseThreshold ? fy * fy * fy : L * kLabLinearY;
}

}  // namespace ccm::detail
