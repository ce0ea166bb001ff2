// The reference model; see ReferenceModel.h.
#include "Basic/APP/pxm/tests/reference/ReferenceModel.h"

#include <algorithm>
#include <cmath>

namespace pxmref {

// The model's XYZ runs from 0 to 100 and lcms2's from 0 to 1, hence the division here and the
// multiplication in LabToXYZ. Both use white_, so the two undo each other.
Vec3 Model::XYZToLab(const Vec3& xyz) const
{
    const cmsCIEXYZ in{xyz[0] / 100.0, xyz[1] / 100.0, xyz[2] / 100.0};
    cmsCIELab lab;
    cmsXYZ2Lab(&white_, &lab, &in);
    return {lab.L, lab.a, lab.b};
}

Vec3 Model::LabToXYZ(const Vec3& lab) const
{
    const cmsCIELab in{lab[0], lab[1], lab[2]};
    cmsCIEXYZ xyz;
    cmsLab2XYZ(&white_, &xyz, &in);
    return {xyz.X * 100.0, xyz.Y * 100.0, xyz.Z * 100.0};
}

// Gives the Lab colour of a tint. Lightness falls linearly from paper to ink while a and b rise as
// 1 - exp(-5k), so half tone already has about 92 percent of the ink's chroma.
Vec3 Model::RampLab(const Vec3& inkXyz, int density) const
{
    const Vec3 ink = XYZToLab(inkXyz);
    if (ink[0] >= 100.0)
        return {100.0, 0.0, 0.0};
    const double d = density < 0 || density > 255 ? 255.0 : density;
    const double k = d / 255.0;
    const double h = std::clamp(1.0 - std::exp(-5.0 * k), 0.0, 1.0);
    return {ink[0] + (1.0 - k) * (100.0 - ink[0]), h * ink[1], h * ink[2]};
}

// The Kubelka-Munk function (1 - r)² / 2r. The lower clamp keeps r from reaching zero and limits
// the result to about 32766.5; full reflection gives 0.
double Model::Remission(double reflection)
{
    const double r = std::clamp(reflection, 1.0 / 65535.0, 1.0);
    return (1.0 - r) * (1.0 - r) / (2.0 * r);
}

// Inverse of Remission: r = 0.5 gives 0.25, and 1.25 - sqrt(0.0625 + 0.5) = 0.5 again. Negative
// input counts as 0, that is full reflection.
double Model::Reflection(double remission)
{
    const double k = std::max(remission, 0.0);
    return 1.0 + k - std::sqrt(k * k + 2.0 * k);
}

Triple Model::Encode(const Vec3& remission)
{
    // Reflection 1 is the paper white, so a remission of 0 encodes as 31067, 32768, 27469.
    const double scales[3] = {94.81 * 327.68, 100.0 * 327.68, 107.3 * 256.0};
    Triple out;
    for (int c = 0; c < 3; ++c)
        out[c] = static_cast<int>(std::clamp(std::floor(Reflection(remission[c]) * scales[c] + 0.5), 0.0, 65535.0));
    return out;
}

std::vector<Vec3> Model::EnergyRows(const Vec3& inkXyz, int rows) const
{
    std::vector<Vec3> out(rows);
    for (int i = 0; i < rows; ++i) {
        const Vec3 xyz = LabToXYZ(RampLab(inkXyz, i));
        out[i] = {Remission(xyz[0] / 94.81), Remission(xyz[1] / 100.0), Remission(xyz[2] / 107.3)};
    }
    return out;
}

Triple Model::RampTriple(const Vec3& inkXyz, int density) const
{
    // The density is used as a row index, so it must not be negative. Values above 255 give the
    // full tone.
    return Encode(EnergyRows(inkXyz, density + 1)[density]);
}

double Model::Factor(int i, const std::vector<double>& factors)
{
    // The cut to whole percent is part of the result: 200 is 78.125 percent and counts as 78.
    const int percent = static_cast<int>(i * 100.0 / 256.0);
    const int n = static_cast<int>(factors.size());
    if (n == 0)
        return 0.0;
    // Holds the last factor for larger sums, and also guarantees that factors[k + 1] exists below.
    if (percent >= (n - 1) * 100)
        return factors[n - 1] / 100.0;
    const int k = percent / 100;
    const double t = (percent - 100.0 * k) / 100.0;
    return (factors[k] + t * (factors[k + 1] - factors[k])) / 100.0;
}

Vec3 Model::Sum(const std::vector<const Layer*>& layers, const std::vector<int>& densities, const Vec3& ground,
                const std::vector<double>& factors, bool propertyAware, int* whiteDensity, bool* whiteLast)
{
    Vec3 s{0, 0, 0};
    int under = 0;
    int white = 0;
    bool last = false;
    const int n = static_cast<int>(layers.size());
    for (int i = 0; i < n; ++i) {
        const int d = densities[i];
        const Vec3& e = layers[i]->energy[d];
        // The factor depends on the density printed before this layer, so the first layer is
        // weighted at 0. With densities 200 and 100 the second is weighted at 200, or 0.532 with
        // the default settings.
        const double f = Factor(under, factors);
        const int p = layers[i]->property;
        // An opaque layer that carries ink replaces the sum collected so far; with density 0 it
        // goes through the normal branch.
        if (propertyAware && p == 100 && d != 0) {
            for (int c = 0; c < 3; ++c)
                s[c] = ground[c] + e[c];
        } else {
            for (int c = 0; c < 3; ++c)
                s[c] += f * e[c];
            // Keeps the strongest white layer. On equal densities the earlier one stays, and last
            // is true only if the strongest is also the topmost layer.
            if (propertyAware && p != 0 && p != 100 && d > white) {
                white = d;
                last = i == n - 1;
            }
        }
        under += d;
    }
    for (int c = 0; c < 3; ++c)
        s[c] = std::max(0.0, s[c] + ground[c]);
    if (whiteDensity)
        *whiteDensity = white;
    if (whiteLast)
        *whiteLast = last;
    return s;
}

std::array<double, 2> Model::CorrectLC(double L, double C, const WhiteSet& set, int whiteDensity)
{
    // The lightness gain never goes below 1, so white cannot darken a colour.
    const double k = std::max(1.0, set.lCorr0 + set.lCorr1 / (set.lCorr2 * L + 1.0));
    if (L > 94.0) {
        C /= set.lCorrWhite;
    } else {
        // Guards the division: once q reaches zero or turns negative, chroma is set to 0.
        const double q = set.cCorrWhite2 * L + 1.0;
        C = q < 0.00001 ? 0.0 : C / (set.cCorrWhite0 + set.cCorrWhite1 / q);
    }
    // Only lightness is mixed by the white density. Chroma gets the full correction even for a
    // small one.
    const double w = whiteDensity / 255.0;
    return {(1.0 - w) * L + w * L * k, C};
}

Triple Model::WhiteCorrect(const Triple& xyz, const WhiteSet& set, int whiteDensity) const
{
    const Vec3 lab = XYZToLab({xyz[0] / 327.68, xyz[1] / 327.68, xyz[2] / 256.0});
    const cmsCIELab in{lab[0], lab[1], lab[2]};
    cmsCIELCh lch;
    cmsLab2LCh(&lch, &in);
    const std::array<double, 2> lc = CorrectLC(lch.L, lch.C, set, whiteDensity);
    const cmsCIELCh corrected{lc[0], lc[1], lch.h};
    cmsCIELab back;
    cmsLCh2Lab(&back, &corrected);
    const Vec3 out = LabToXYZ({back.L, back.a, back.b});
    // Codes are cut off here, not rounded as in Encode, so a value can be one lower than rounding
    // would give.
    auto code = [](double v) { return static_cast<int>(std::clamp(std::trunc(v), 0.0, 65535.0)); };
    return {code(out[0] * 327.68), code(out[1] * 327.68), code(out[2] * 256.0)};
}

MonitorTransform::MonitorTransform(const std::string& profileFile, cmsUInt32Number outFormat, cmsUInt32Number flags)
{
    Make(cmsOpenProfileFromFile(profileFile.c_str(), "r"), outFormat, flags);
}

MonitorTransform::MonitorTransform(cmsUInt32Number outFormat, cmsUInt32Number flags)
{
    Make(cmsCreate_sRGBProfile(), outFormat, flags);
}

// Takes over the monitor profile and closes it. The transform stays usable, as lcms2 does not need
// the profiles once it is made. Without a profile no transform is created.
void MonitorTransform::Make(cmsHPROFILE monitor, cmsUInt32Number outFormat, cmsUInt32Number flags)
{
    if (!monitor)
        return;
    cmsHPROFILE xyz = cmsCreateXYZProfile();
    transform_ = cmsCreateTransform(xyz, TYPE_XYZ_16, monitor, outFormat, INTENT_PERCEPTUAL, flags);
    cmsCloseProfile(xyz);
    cmsCloseProfile(monitor);
}

MonitorTransform::~MonitorTransform()
{
    if (transform_)
        cmsDeleteTransform(transform_);
}

void MonitorTransform::Run(const unsigned short* xyz, void* out, unsigned count) const
{
    cmsDoTransform(transform_, xyz, out, count);
}

// Fits only a transform made for three 8-bit channels, since out holds three bytes. The blue-first
// order comes from TYPE_BGR_8, not from this code.
std::array<int, 3> MonitorTransform::Bgr(const Triple& xyz) const
{
    const unsigned short in[3] = {static_cast<unsigned short>(xyz[0]), static_cast<unsigned short>(xyz[1]),
                                  static_cast<unsigned short>(xyz[2])};
    unsigned char out[3] = {};
    Run(in, out, 1);
    return {out[0], out[1], out[2]};
}

}  // namespace pxmref
