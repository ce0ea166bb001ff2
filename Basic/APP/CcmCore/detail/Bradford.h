// Chromatic adaptation between two whites by the Bradford method.
#pragma once

namespace ccm::detail {

// The inverse of m; false (and m untouched) when m is singular.
bool Invert3x3(const double (&m)[3][3], double (&inverse)[3][3]);

// The matrix that adapts XYZ seen under the source white to the destination white:
// B^-1 * diag(B D / B S) * B. B^-1 is computed, with the published inverse as fallback.
void BradfordAdaptation(const double (&source)[3], const double (&destination)[3], double (&m)[3][3]);

// out = m * v
inline void Multiply3x3(const double (&m)[3][3], const double (&v)[3], double (&out)[3])
{
    for (int r = 0; r < 3; ++r)
        out[r] = m[r][0] * v[0] + m[r][1] * v[1] + m[r][2] * v[2];
}

}  // namespace ccm::detail
