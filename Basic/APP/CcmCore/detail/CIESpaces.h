// The five CIE colour spaces and the spectral space of one factory.
#pragma once

#include "Basic/APP/CcmCore/CIEFactory.h"
#include "Basic/APP/CcmCore/detail/WhitePoint.h"

namespace ccm::detail {

// Shared base of the five tristimulus spaces. Normalised XYZ, with white Y near 1, is the common
// form, so converting between two spaces means toXYZ of one followed by fromXYZ of the other.
class CIESpace : public IColorSpace {
public:
    // Copies the white and minimum values but keeps the whitePoint pointer for getWhitePoint, so
    // the white point must be non-null and outlive the space.
    CIESpace(CIEFactory* factory, const IWhitePoint* whitePoint);
    ~CIESpace() override;

    int getNumChannels() const override { return 3; }
    const IWhitePoint* getWhitePoint() const override { return whitePoint_; }

protected:
    // The channel names of the space, three one-letter texts.
    const char16_t* channelName(int i, const char16_t* const (&names)[3]) const;
    // The toXYZ methods limit their result with this or the same ClipXYZ call; fromXYZ does not
    // clip its input.
    void clip(double (&xyz)[3]) const { ClipXYZ(xyz, min_, white_); }

    CIEFactory* factory_;
    const IWhitePoint* whitePoint_;
    double white_[3];
    double min_[3];
};

// Only a factor of 100 separates the two sides: an outside Y of 50 is 0.5 inside.
class XYZSpace final : public CIESpace {
public:
    using CIESpace::CIESpace;
    int getType() const override { return 0; }
    const char16_t* getChannelName(int i) const override;
    void toXYZ(const double (&in)[3], double (&xyz)[3]) const override;
    void fromXYZ(const double (&xyz)[3], double (&out)[3]) const override;
};

// Example: Y = 50, x = 0.25, y = 0.5 gives X = 0.5 * 0.25 / 0.5 = 0.25 and Z = 0.25 / 0.5 * 0.5 =
// 0.25.
class YxySpace final : public CIESpace {
public:
    using CIESpace::CIESpace;
    int getType() const override { return 4; }
    const char16_t* getChannelName(int i) const override;
    void toXYZ(const double (&in)[3], double (&xyz)[3]) const override;
    void fromXYZ(const double (&xyz)[3], double (&out)[3]) const override;
};

class LabSpace final : public CIESpace {
public:
    using CIESpace::CIESpace;
    int getType() const override { return 1; }
    const char16_t* getChannelName(int i) const override;
    void toXYZ(const double (&in)[3], double (&xyz)[3]) const override;
    void fromXYZ(const double (&xyz)[3], double (&out)[3]) const override;
};

// Polar form of Lab that reports the same type 1, so getType does not tell the two apart. fromXYZ
// adds 360 to a negative angle: -90 becomes 270.
class LChSpace final : public CIESpace {
public:
    using CIESpace::CIESpace;
    int getType() const override { return 1; }
    const char16_t* getChannelName(int i) const override;
    void toXYZ(const double (&in)[3], double (&xyz)[3]) const override;
    void fromXYZ(const double (&xyz)[3], double (&out)[3]) const override;
};

// toXYZ clips Y before deriving X and Z from it, so the chromaticity is applied to the limited Y.
// With L of 0 or below, X and Z start from 0.
class LuvSpace final : public CIESpace {
public:
    using CIESpace::CIESpace;
    int getType() const override { return 2; }
    const char16_t* getChannelName(int i) const override;
    void toXYZ(const double (&in)[3], double (&xyz)[3]) const override;
    void fromXYZ(const double (&xyz)[3], double (&out)[3]) const override;
};

// Turns 16 energy samples into clipped XYZ by a weighted sum per component, scaled by 0.01. There
// is no way back to a spectrum.
class SpectralSpace final : public ISpectralSpace {
public:
    SpectralSpace(CIEFactory* factory, const CIEWhitePoint& whitePoint);
    ~SpectralSpace() override;

    const IWhitePoint* getWhitePoint() const override { return whitePoint_; }
    void toXYZ(const double (&energy)[16], double (&xyz)[3]) const override;
    // Hands the spectrum's energy array to the overload above, so both give the same result.
    void toXYZ(const CCMSpectrum& spectrum, double (&xyz)[3]) const override;

private:
    [[maybe_unused]] CIEFactory* factory_;
    const IWhitePoint* whitePoint_;
    double white_[3];
    double min_[3];
    // Copied from the white point at construction, one row per sample and one column each for X, Y
    // and Z.
    double weights_[16][3];
};

}  // namespace ccm::detail
