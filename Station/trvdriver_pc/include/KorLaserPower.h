// The laser power of the KOR laser engravers: the pulse voltage and the engraving power, as
// pure functions over values the caller has read (setup values, the power-reduction button,
// the design file's laser power). Nothing else computes laser power.
//
// A value that cannot be right is refused, never taken as full power: the refusal names what
// the operator must correct, and the caller switches nothing then. A percentage above 100
// (the file power, the ramp) is limited to 100: never more than asked, never above full power.
// Values that are not finite count as 0. Header-only; safe from any thread.
#pragma once

#include <algorithm>
#include <cmath>

namespace kor_laser_power {

// What a refusal names.
enum class Refusal {
    kNone,
    kMaximum,    // setup entry 111, the maximum power in percent
    kRated,      // setup entry 113, the rated power in percent
    kDays,       // setup entry 115: the ramp of the days in operation is not above 0
    kFilePower,  // the design file's laser power
};

// The setup entry a refusal names; 0 for none and for the file power.
constexpr int RefusalEntry(Refusal refusal)
{
    switch (refusal) {
    case Refusal::kMaximum:
        return 111;
    case Refusal::kRated:
        return 113;
    case Refusal::kDays:
        return 115;
    default:
        return 0;
    }
}

struct Result {
    Refusal refusal = Refusal::kNone;
    // Volts for the plot power voltage, or the eco duty cycle on KOR93xx; 0 when refused.
    double output = 0.0;
    // The full-power days were 0 (unset): 300 is used and must be written back.
    bool writeBackFullPowerDays = false;

    bool Refused() const { return refusal != Refusal::kNone; }
};

constexpr double kDefaultFullPowerDays = 300.0;
constexpr double kFullScaleVolts = 10.0;

namespace detail {

inline double Finite(double value) { return std::isfinite(value) ? value : 0.0; }
inline bool IsPercent(double value) { return value > 0.0 && value <= 100.0; }

// The KOR93xx eco duty cycle of a power in percent.
inline double DutyOfPower(double power)
{
    static constexpr double kPower[] = {0.0, 11.4, 42.6, 68.8, 82.9, 91.4, 100.0};
    static constexpr double kDuty[] = {0.0, 10.0, 20.0, 30.0, 40.0, 50.0, 60.0};
    if (power <= kPower[0])
        return kDuty[0];
    for (int i = 1; i < 7; ++i) {
        if (power <= kPower[i])
            return kDuty[i - 1] + (power - kPower[i - 1]) * (kDuty[i] - kDuty[i - 1]) / (kPower[i] - kPower[i - 1]);
    }
    return kDuty[6];
}

// Maximum and rated power must be percentages; the refusal of the first that is not.
inline Refusal CheckPercentages(double maximum, double rated)
{
    if (!IsPercent(maximum))
        return Refusal::kMaximum;
    if (!IsPercent(rated))
        return Refusal::kRated;
    return Refusal::kNone;
}

}  // namespace detail

// The voltage of a laser pulse with the power limit: maximum and rated power in (0, 100].
inline Result KorPulseVoltage(double maximum, double rated)
{
    Result result;
    maximum = detail::Finite(maximum);
    rated = detail::Finite(rated);
    result.refusal = detail::CheckPercentages(maximum, rated);
    if (result.Refused())
        return result;
    const double full = std::min(kFullScaleVolts, maximum * 0.01 * kFullScaleVolts);
    const double limited = std::min(kFullScaleVolts, rated * 0.01 * full);
    const double volts = std::min(limited, full);
    result.output = volts > 0.0 ? volts : 0.0;
    return result;
}

// The engraving power: the rated power ramps up to 100 % over the full-power days; the
// reduction button takes the reduction off the ramp; the file power scales it and the maximum
// limits it. The output is volts (power × 0.1), or the eco duty cycle on KOR93xx.
inline Result KorLaserPower(double maximum, double rated, double days, double fullPowerDays, bool reductionButton,
                            double reduction, double filePower, bool isKor93xx)
{
    Result result;
    maximum = detail::Finite(maximum);
    rated = detail::Finite(rated);
    days = detail::Finite(days);
    fullPowerDays = detail::Finite(fullPowerDays);
    reduction = detail::Finite(reduction);
    filePower = detail::Finite(filePower);
    result.refusal = detail::CheckPercentages(maximum, rated);
    if (result.Refused())
        return result;
    if (fullPowerDays == 0.0) {
        fullPowerDays = kDefaultFullPowerDays;
        result.writeBackFullPowerDays = true;
    }
    double ramp = rated + (100.0 - rated) * days / fullPowerDays;
    if (!std::isfinite(ramp) || ramp <= 0.0) {
        result.refusal = Refusal::kDays;
        return result;
    }
    ramp = std::min(ramp, 100.0);
    if (filePower <= 0.0) {
        result.refusal = Refusal::kFilePower;
        return result;
    }
    filePower = std::min(filePower, 100.0);
    double base = ramp;
    if (reductionButton && detail::IsPercent(reduction) && reduction < ramp)
        base = ramp - reduction;
    const double power = std::clamp(base * filePower * 0.01, 0.0, 100.0) * maximum * 0.01;
    result.output = isKor93xx ? detail::DutyOfPower(power) : power * 0.1;
    return result;
}

}  // namespace kor_laser_power
