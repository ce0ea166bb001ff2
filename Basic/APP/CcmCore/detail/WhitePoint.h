// The shared white points, one per illuminant and observer, made on first use and never freed.
#pragma once

#include "Basic/APP/CcmCore/CIEFactory.h"

namespace ccm::detail {

class CIEWhitePoint final : public IWhitePoint {
public:
    // Builds from the pair's block of the CIE table; throws 514 when its checksum fails.
    CIEWhitePoint(int illuminant, int observer);
    ~CIEWhitePoint() override;

    CIEIlluminant getIlluminant() const override { return illuminant_; }
    CIEObserver getObserver() const override { return observer_; }
    const double* getXYZ() const override { return white_; }
    const double* getMinXYZ() const override { return min_; }
    void clip(double (&xyz)[3]) const override;

    // Weights of the 16 samples (400 ... 700 nm), X, Y, Z each, already times 0.01.
    const double (&getWeights() const)[16][3] { return weights_; }

private:
    CIEIlluminant illuminant_;
    CIEObserver observer_;
    double white_[3];
    double min_[3];
    double weights_[16][3];
};

// The white point of the pair, made on first use. Throws 22 for values out of range, 30, 514.
const CIEWhitePoint& SharedWhitePoint(int illuminant, int observer);

// Clamps each component to min ... white.
// (Two selects rather than branches, so that the compiler can use min and max instructions.)
inline void ClipXYZ(double (&xyz)[3], const double* min, const double* white)
{
    for (int k = 0; k < 3; ++k) {
        if (xyz[k] < min[k])
            xyz[k] = min[k];
        else if (xyz[k] > white[k])
            xyz[k] = white[k];
    }
}

}  // namespace ccm::detail
