// Spectra of the colour module: 16 samples from 400 to 700 nm in 20 nm steps (sample i lies at
// 400 + 20 i nm). CCMSpectrum holds the values; CCMReflection is a reflectance spectrum in
// percent whose every value lies in 0.005 ... 100.0. TVD_Spectrum is the point list that the
// maker's imaging software hands over. Plain values: a spectrum belongs to its user, and one
// object is used by one thread at a time.
#pragma once

#include <cstdint>

struct CCMConstants {
    static constexpr int cNumSamples = 16;
    static constexpr int cMinWaveLength = 400;  // nm
    static constexpr int cMaxWaveLength = 700;  // nm
};

// One point of an outside spectrum: wavelength in nm and value, 8 bytes.
struct TVD_Point {
    std::int32_t nm;
    float value;
};
static_assert(sizeof(TVD_Point) == 8, "TVD_Point is 8 bytes");

// An outside spectrum: a count of points and the points, sorted by rising wavelength.
struct TVD_Spectrum {
    std::int32_t count;
    const TVD_Point* points;
};

class CCMSpectrum {
public:
    // Zero-filled, so that no undefined value is ever read.
    CCMSpectrum();
    CCMSpectrum(const CCMSpectrum&) = default;
    CCMSpectrum& operator=(const CCMSpectrum&) = default;

    virtual void setEnergy(const double (&values)[16]) = 0;
    // Throws ZOCException 22 for an index outside 0 ... 15.
    virtual void setEnergy(int i, double value) = 0;

    int getNumSamples() const { return CCMConstants::cNumSamples; }
    const double (&getEnergy() const)[16] { return energy_; }
    // Value i; throws ZOCException 22 for an index outside 0 ... 15.
    double getEnergy(int i) const;
    // 400 + 20 i nm, for any i.
    int getWaveLength(int i) const { return CCMConstants::cMinWaveLength + 20 * i; }

protected:
    // Not virtual: spectra are never deleted through this base.
    ~CCMSpectrum() = default;

    double energy_[16];
};

class CCMReflection final : public CCMSpectrum {
public:
    static constexpr double cMinEnergy = 0.005;
    static constexpr double cMaxEnergy = 100.0;

    // Every value cMinEnergy.
    CCMReflection();
    CCMReflection(const CCMReflection&) = default;
    CCMReflection& operator=(const CCMReflection&) = default;
    ~CCMReflection() = default;

    // Each value is clamped to cMinEnergy ... cMaxEnergy; not a number becomes cMinEnergy.
    void setEnergy(const double (&values)[16]) override;
    void setEnergy(int i, double value) override;
    // Takes the values of a sorted point list at the sample wavelengths. The list is walked once:
    // a sample whose wavelength the rest of the list lacks, and every later sample, keep their
    // values. A list with no points (count 0 or below, or null points) changes nothing.
    void setEnergy(const TVD_Spectrum& spectrum);

    static double clamp(double value);
};
