/*
 * Builds the matrix that carries XYZ from one white to another, together with the general 3x3
 * inverse it needs. Both whites go through kBradford first; the ratios of the results then scale
 * the three channels between kBradford and its inverse.
 */
#include "Basic/APP/CcmCore/detail/Bradford.h"

namespace ccm::detail {

namespace {

constexpr double kBradford[3][3] = {
    {0.8951, 0.2664, -0.1614},
    {-0.7502, 1.7135, 0.0367},
    {0.0389, -0.0685, 1.0296},
};

// The published inverse, used only if the computed one cannot be had.
constexpr double kBradfordInverse[3][3] = {
    {0.9870, -0.1471, 0.1600},
    {0.4323, 0.5184, 0.0493},
    {-0.0085, 0.0400, 0.9685},
};

}  // namespace

bool Invert3x3(const double (&m)[3][3], double (&inverse)[3][3])
{
    double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    // A NaN determinant passes the first test, since NaN != 0 is true, so det != det catches it.
    // The test against zero is exact: a nearly singular matrix is still inverted.
    if (!(det != 0) || det != det)
        return false;
    double r = 1 / det;
    // The cofactors go in transposed, so c01 lands in [1][0]. The two arguments must be different
    // arrays, because m is still read after inverse has been partly written.
    inverse[0][0] = c00 * r;
    inverse[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * r;
    inverse[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * r;
    inverse[1][0] = c01 * r;
    inverse[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * r;
    inverse[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * r;
    inverse[2][0] = c02 * r;
    inverse[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * r;
    inverse[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * r;
    return true;
}

void BradfordAdaptation(const double (&source)[3], const double (&destination)[3], double (&m)[3][3])
{
    double s[3], d[3];
    Multiply3x3(kBradford, source, s);
    Multiply3x3(kBradford, destination, d);
    double inverse[3][3];
    if (!Invert3x3(kBradford, inverse)) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                inverse[r][c] = kBradfordInverse[r][c];
    }
    // m = B^-1 * diag(d / s) * B
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // No component of s may be 0. With equal whites each ratio is 1 and m is the identity
            // up to rounding.
            double sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += inverse[r][k] * (d[k] / s[k]) * kBradford[k][c];
            m[r][c] = sum;
        }
}

}  // namespace ccm::detail
