// An independent model of the colour simulation for its tests, in plain double-precision loops
// that share no code with the module: the Lab ramp of one ink, Kubelka–Munk, the overlay-factor
// table, the plain and the property-aware energy sums, the white correction, and the screen
// pixels of 16-bit XYZ triples through lcms2's own transform. Lab and LCh come from lcms2 with
// the white it is given (CcmBridge's D65 / 10° white). Stateless but for the transforms it holds.
#pragma once

#include <lcms2.h>

#include <array>
#include <string>
#include <vector>

namespace pxmref {

using Triple = std::array<int, 3>;
using Vec3 = std::array<double, 3>;

struct Layer {
    std::vector<Vec3> energy;  // one row per density
    int property = 0;          // 0 none, 1 … 9 white pigment, 100 opaque
};

struct WhiteSet {
    double lCorr0, lCorr1, lCorr2, cCorrWhite0, cCorrWhite1, cCorrWhite2, lCorrWhite;
};

inline constexpr WhiteSet kUpper = {0.52, 25.8, 0.6, 1.55, 0.106, -0.008, 2.0};
inline constexpr WhiteSet kLower = {0.62, 23.6, 0.6, 1.38, 1.102, -0.01, 2.66};

class Model {
public:
    // `white` on the 0 … 1 scale.
    explicit Model(cmsCIEXYZ white) : white_(white) {}

    Vec3 XYZToLab(const Vec3& xyz) const;
    Vec3 LabToXYZ(const Vec3& lab) const;

    // The Lab colour of an ink (XYZ 0 … 100) at a density.
    Vec3 RampLab(const Vec3& inkXyz, int density) const;
    // The energy rows 0 … rows - 1 of an ink.
    std::vector<Vec3> EnergyRows(const Vec3& inkXyz, int rows = 256) const;
    // The 16-bit triple of an ink's density.
    Triple RampTriple(const Vec3& inkXyz, int density) const;

    static double Remission(double reflection);
    static double Reflection(double remission);
    static Triple Encode(const Vec3& remission);

    // Entry i of the overlay-factor table from factors in percent.
    static double Factor(int i, const std::vector<double>& factors);

    // The final energy of a pixel (S + B, negatives 0) over layers in print order, with the
    // ground's energy at full tone; `propertyAware` picks the sum. `whiteDensity` and
    // `whiteLast` tell the pixel's white.
    static Vec3 Sum(const std::vector<const Layer*>& layers, const std::vector<int>& densities, const Vec3& ground,
                    const std::vector<double>& factors, bool propertyAware, int* whiteDensity, bool* whiteLast);

    // The white correction of a 16-bit triple.
    Triple WhiteCorrect(const Triple& xyz, const WhiteSet& set, int whiteDensity) const;
    // L, C after the correction of (L, C, h) — for checking the arithmetic alone.
    static std::array<double, 2> CorrectLC(double L, double C, const WhiteSet& set, int whiteDensity);

private:
    cmsCIEXYZ white_;
};

// lcms2's transform from TYPE_XYZ_16 to `outFormat` with lcms2's XYZ profile and a profile file,
// intent 0 and the given flags (CcmBridge's XYZ-to-monitor transform has no precalculation).
class MonitorTransform {
public:
    MonitorTransform(const std::string& profileFile, cmsUInt32Number outFormat,
                     cmsUInt32Number flags = cmsFLAGS_NOOPTIMIZE);
    // The same with lcms2's own built-in sRGB.
    explicit MonitorTransform(cmsUInt32Number outFormat, cmsUInt32Number flags = cmsFLAGS_NOOPTIMIZE);
    ~MonitorTransform();
    MonitorTransform(const MonitorTransform&) = delete;
    MonitorTransform& operator=(const MonitorTransform&) = delete;

    bool Valid() const { return transform_ != nullptr; }
    void Run(const unsigned short* xyz, void* out, unsigned count) const;
    // Blue, green, red of one triple (for TYPE_BGR_8 transforms).
    std::array<int, 3> Bgr(const Triple& xyz) const;

private:
    void Make(cmsHPROFILE monitor, cmsUInt32Number outFormat, cmsUInt32Number flags);
    cmsHTRANSFORM transform_ = nullptr;
};

}  // namespace pxmref
