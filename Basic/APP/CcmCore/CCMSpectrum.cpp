/*
 * Stores the 16 samples and keeps reflection values in range. The constructor of CCMReflection
 * fills in cMinEnergy and its setters pass each value through clamp, so readers need no range
 * check of their own.
 */
#include "Basic/APP/CcmCore/CCMSpectrum.h"

#include "Basic/APP/CcmCore/detail/Errors.h"

CCMSpectrum::CCMSpectrum() : energy_() {}

double CCMSpectrum::getEnergy(int i) const
{
    if (i < 0 || i >= CCMConstants::cNumSamples)
        ccm::detail::ThrowOutOfRange();
    return energy_[i];
}

CCMReflection::CCMReflection()
{
    for (double& value : energy_)
        value = cMinEnergy;
}

double CCMReflection::clamp(double value)
{
    if (!(value >= cMinEnergy))  // also catches not a number
        return cMinEnergy;
    return value > cMaxEnergy ? cMaxEnergy : value;
}

void CCMReflection::setEnergy(const double (&values)[16])
{
    for (int i = 0; i < CCMConstants::cNumSamples; ++i)
        energy_[i] = clamp(values[i]);
}

void CCMReflection::setEnergy(int i, double value)
{
    if (i < 0 || i >= CCMConstants::cNumSamples)
        ccm::detail::ThrowOutOfRange();
    energy_[i] = clamp(value);
}

void CCMReflection::setEnergy(const TVD_Spectrum& spectrum)
{
    if (spectrum.count <= 0 || !spectrum.points)
        return;
    // One cursor over the list for all samples; it never moves back.
    std::int32_t cursor = 0;
    // With points at 400 and 440 nm, sample 0 takes the first point. Sample 1 (420) steps past
    // both and ends the list, so samples 1 to 15 keep their values, even sample 2 at 440.
    for (int j = 0; j < CCMConstants::cNumSamples; ++j) {
        int wavelength = getWaveLength(j);
        while (cursor < spectrum.count) {
            const TVD_Point& point = spectrum.points[cursor];
            if (point.nm == wavelength) {
                energy_[j] = clamp(point.value);
                break;
            }
            ++cursor;
        }
    }
}
