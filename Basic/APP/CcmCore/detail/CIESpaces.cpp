#include "Basic/APP/CcmCore/detail/CIESpaces.h"

#include <cmath>

#include "Basic/APP/CcmCore/detail/LabMath.h"

IColorSpace::~IColorSpace() = default;
ISpectralSpace::~ISpectralSpace() = default;

namespace ccm::detail {

namespace {

constexpr const char16_t* kUnknownChannel = u"?";
constexpr const char16_t* kXYZNames[3] = {u"X", u"Y", u"Z"};
constexpr const char16_t* kYxyNames[3] = {u"Y", u"x", u"y"};
constexpr const char16_t* kLabNames[3] = {u"L", u"a", u"b"};
constexpr const char16_t* kLChNames[3] = {u"L", u"C", u"h"};
constexpr const char16_t* kLuvNames[3] = {u"L", u"u", u"v"};

// Lab of normalised XYZ under the white, without clipping. Free functions of this file, so that
// the spaces call them directly rather than through the library's exported symbols.
inline void XYZToLab(const double* white, const double (&xyz)[3], double (&lab)[3])
{
    double fx = LabF(xyz[0] / white[0]);
    double fy = LabF(xyz[1] / white[1]);
    double fz = LabF(xyz[2] / white[2]);
    lab[0] = 116 * fy - 16;
    lab[1] = 500 * (fx - fy);
    lab[2] = 200 * (fy - fz);
}

// Normalised XYZ of Lab under the white, clipped to min ... white.
inline void LabToXYZ(const double* white, const double* min, double L, double a, double b, double (&xyz)[3])
{
    double fy = (L + 16) * (1.0 / 116);
    double y = fy > kLabInverseThreshold ? fy * fy * fy : L * kLabLinearY;
    xyz[0] = LabG(fy + a * 0.002) * white[0];
    xyz[1] = y * white[1];
    xyz[2] = LabG(fy - b * 0.005) * white[2];
    ClipXYZ(xyz, min, white);
}

}  // namespace

CIESpace::CIESpace(CIEFactory* factory, const IWhitePoint* whitePoint) : factory_(factory), whitePoint_(whitePoint)
{
    for (int k = 0; k < 3; ++k) {
        white_[k] = whitePoint->getXYZ()[k];
        min_[k] = whitePoint->getMinXYZ()[k];
    }
}

CIESpace::~CIESpace() = default;

const char16_t* CIESpace::channelName(int i, const char16_t* const (&names)[3]) const
{
    if (i < 0)
        return names[0];
    return i < 3 ? names[i] : kUnknownChannel;
}

// XYZ: white Y = 100 outside.

const char16_t* XYZSpace::getChannelName(int i) const
{
    return channelName(i, kXYZNames);
}

void XYZSpace::toXYZ(const double (&in)[3], double (&xyz)[3]) const
{
    for (int k = 0; k < 3; ++k)
        xyz[k] = in[k] * 0.01;
    clip(xyz);
}

void XYZSpace::fromXYZ(const double (&xyz)[3], double (&out)[3]) const
{
    for (int k = 0; k < 3; ++k)
        out[k] = xyz[k] * 100;
}

// Yxy: Y from 0 to 100 and the chromaticities.

const char16_t* YxySpace::getChannelName(int i) const
{
    return channelName(i, kYxyNames);
}

void YxySpace::toXYZ(const double (&in)[3], double (&xyz)[3]) const
{
    double Y = in[0] * 0.01;
    double x = in[1];
    double y = in[2];
    if (y == 0) {
        // No chromaticity to scale by: X and Z are 0 (then clipped) instead of a division by 0.
        xyz[0] = 0;
        xyz[2] = 0;
    } else {
        xyz[0] = Y * x / y;
        xyz[2] = (1 - x - y) / y * Y;
    }
    xyz[1] = Y;
    clip(xyz);
}

void YxySpace::fromXYZ(const double (&xyz)[3], double (&out)[3]) const
{
    double sum = xyz[0] + xyz[1] + xyz[2];
    out[0] = 100 * xyz[1];
    if (sum == 0) {
        // Black has no chromaticity of its own: it takes the white point's instead of 0 / 0.
        double whiteSum = white_[0] + white_[1] + white_[2];
        out[1] = white_[0] / whiteSum;
        out[2] = white_[1] / whiteSum;
    } else {
        out[1] = xyz[0] / sum;
        out[2] = xyz[1] / sum;
    }
}

// Lab.

const char16_t* LabSpace::getChannelName(int i) const
{
    return channelName(i, kLabNames);
}

void LabSpace::toXYZ(const double (&in)[3], double (&xyz)[3]) const
{
    LabToXYZ(white_, min_, in[0], in[1], in[2], xyz);
}

void LabSpace::fromXYZ(const double (&xyz)[3], double (&out)[3]) const
{
    XYZToLab(white_, xyz, out);
}

// LCh: hue in degrees 0 ... 360.

const char16_t* LChSpace::getChannelName(int i) const
{
    return channelName(i, kLChNames);
}

void LChSpace::toXYZ(const double (&in)[3], double (&xyz)[3]) const
{
    double h = in[2] * kRadiansPerDegree;
    LabToXYZ(white_, min_, in[0], in[1] * std::cos(h), in[1] * std::sin(h), xyz);
}

void LChSpace::fromXYZ(const double (&xyz)[3], double (&out)[3]) const
{
    double lab[3];
    XYZToLab(white_, xyz, lab);
    double h = std::atan2(lab[2], lab[1]) / kRadiansPerDegree;
    if (h < 0)
        h += 360;
    out[0] = lab[0];
    out[1] = std::sqrt(lab[1] * lab[1] + lab[2] * lab[2]);
    out[2] = h;
}

// Luv.

const char16_t* LuvSpace::getChannelName(int i) const
{
    return channelName(i, kLuvNames);
}

void LuvSpace::toXYZ(const double (&in)[3], double (&xyz)[3]) const
{
    double L = in[0];
    double dn = white_[0] + 15 * white_[1] + 3 * white_[2];
    xyz[1] = LabYFromL(L) * white_[1];
    xyz[1] = xyz[1] < min_[1] ? min_[1] : (xyz[1] > white_[1] ? white_[1] : xyz[1]);
    double Y = xyz[1];
    xyz[0] = 0;
    xyz[2] = 0;
    if (L > 0) {
        double vPrime = in[2] / (13 * L) + 9 * white_[1] / dn;
        double uPrime = in[1] / (13 * L) + 4 * white_[0] / dn;
        // A chromaticity v' of 0 or below has no colour: X and Z stay 0 (then clipped) instead
        // of a division by 0 or a negative colour.
        if (vPrime > 0) {
            xyz[0] = 2.25 * Y * uPrime / vPrime;
            xyz[2] = Y * (3 / vPrime - 5) - xyz[0] / 3;
        }
    }
    clip(xyz);
}

void LuvSpace::fromXYZ(const double (&xyz)[3], double (&out)[3]) const
{
    double d = xyz[0] + 15 * xyz[1] + 3 * xyz[2];
    double dn = white_[0] + 15 * white_[1] + 3 * white_[2];
    double L = 116 * LabF(xyz[1] / white_[1]) - 16;
    out[0] = L;
    if (d == 0) {
        // Black: no chromaticity, u = v = 0 instead of a division by 0.
        out[1] = 0;
        out[2] = 0;
    } else {
        out[1] = 52 * L * (xyz[0] / d - white_[0] / dn);
        out[2] = 117 * L * (xyz[1] / d - white_[1] / dn);
    }
}

// Spectra.

SpectralSpace::SpectralSpace(CIEFactory* factory, const CIEWhitePoint& whitePoint)
    : factory_(factory), whitePoint_(&whitePoint)
{
    for (int k = 0; k < 3; ++k) {
        white_[k] = whitePoint.getXYZ()[k];
        min_[k] = whitePoint.getMinXYZ()[k];
    }
    for (int j = 0; j < 16; ++j)
        for (int k = 0; k < 3; ++k)
            weights_[j][k] = whitePoint.getWeights()[j][k];
}

SpectralSpace::~SpectralSpace() = default;

void SpectralSpace::toXYZ(const double (&energy)[16], double (&xyz)[3]) const
{
    // Even and odd samples in separate sums: two short chains of additions instead of one long.
    double even[3] = {0, 0, 0}, odd[3] = {0, 0, 0};
    for (int j = 0; j < 16; j += 2) {
        for (int k = 0; k < 3; ++k) {
            even[k] += weights_[j][k] * energy[j];
            odd[k] += weights_[j + 1][k] * energy[j + 1];
        }
    }
    for (int k = 0; k < 3; ++k)
        xyz[k] = 0.01 * (even[k] + odd[k]);
    ClipXYZ(xyz, min_, white_);
}

void SpectralSpace::toXYZ(const CCMSpectrum& spectrum, double (&xyz)[3]) const
{
    toXYZ(spectrum.getEnergy(), xyz);
}

}  // namespace ccm::detail
