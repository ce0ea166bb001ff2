// The parameter computations of CFileIO: the reactions to one changed parameter, the default
// computations, the error and warning marking and the shared time, focus and rounding formulas.
//
// A computation whose divisor is 0 (or whose result is otherwise not finite) stores nothing:
// the parameter it would have set gets its error flag and one log line, so the block never
// holds NaN or an infinity.
#include <cmath>
#include <cstdint>
#include <limits>

#include "Station/TrvFle32/FileIO.h"
#include "Station/TrvFle32/KGVParameter.h"
#include "Station/TrvFle32/detail/Library.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/trverr32/Trverr32.h"

namespace {

// Handing this to Store is how a formula reports that it has no result: the parameter is flagged
// instead of set.
constexpr double kNotFinite = std::numeric_limits<double>::quiet_NaN();

// The whole number toward zero; NaN for a value that is not finite (so it never reaches an
// integer cast).
double CutWhole(double value)
{
    // Every later step can then test one condition, since infinity has become NaN as well.
    return std::isfinite(value) ? std::trunc(value) : kNotFinite;
}

// The whole number cut to 16 bits, as the unsigned 16-bit fields of the formulas keep it.
double Cut16(double value)
{
    // Wraps like a cast to an unsigned 16-bit integer: 70000.9 becomes 4464 and -1 becomes 65535.
    // fmod keeps the sign of its first operand, hence the correction for negative values.
    const double whole = CutWhole(value);
    if (!std::isfinite(whole))
        return kNotFinite;
    const double wrapped = std::fmod(whole, 65536.0);
    return wrapped < 0 ? wrapped + 65536.0 : wrapped;
}

// For these two file types the resolutions KGV 20, 21, 37 and 38 are derived from pixels and size;
// for others the reactions leave them alone.
bool IsSeparationOrPattern(FILETYPE type) { return type == 0 || type == 5; }

}  // namespace

namespace {

// Stores a computed value with valid flag 1, or refuses one that is not finite.
bool Store(CFileIO& file, KGVINDEX index, double value)
{
    // On refusal no value is written, and the false result lets callers avoid computing further
    // values from a number that is out of date.
    if (std::isfinite(value)) {
        file.SetKGV(index, value);
        return true;
    }
    if (CKGVParameter* block = file.Parameters())
        block->SetFehlerFlag(index);
    TRVERROR_WriteToLOGFile("KGV %d not computed: divisor 0 or not finite\n", index);
    return false;
}

}  // namespace

// Gives callers outside this source, such as the .PUB header and block code, the same refusal of
// values that are not finite.
bool CFileIO::StoreComputed(KGVINDEX index, double value) { return Store(*this, index, value); }

double CFileIO::EngravingFocus(double resolution) const
{
    // Adding 0.5 before the cut rounds: a resolution of 25 gives 50. The wrap to 16 bits comes
    // before the limits, so 0.019 gives 65789, which wraps to 253 and passes. A resolution of 0
    // gives infinity and ends as NaN.
    const double q = Cut16(1250.0 / resolution + 0.5);
    if (!std::isfinite(q))
        return kNotFinite;
    return q <= 10 ? 10 : (q >= 500 ? 500 : q);
}

double CFileIO::PlottingFocus(double resolution) const
{
    // Same formula as EngravingFocus with narrower limits: a resolution of 100 gives 13, raised to
    // 15, and 1 gives 1250, lowered to 250.
    const double q = Cut16(1250.0 / resolution + 0.5);
    if (!std::isfinite(q))
        return kNotFinite;
    return q <= 15 ? 15 : (q >= 250 ? 250 : q);
}

double CFileIO::RoundTo(double x, int decimals)
{
    // Rounded on the signed value: a negative value keeps its sign instead of wrapping.
    const double p = std::pow(10.0, decimals);
    if (!std::isfinite(x))
        return kNotFinite;
    // Halves go upward for both signs: with no decimals 2.5 becomes 3 and -2.5 becomes -2.
    return std::floor(x * p + 0.5) / p;
}

// Rounds to whole minutes and never reports 0 for a short job: anything up to 30 seconds counts as
// 30, and 30 / 60 + 0.5 = 1. So 89 seconds give 1 and 90 give 2.
double CFileIO::Minutes(double seconds)
{
    if (!std::isfinite(seconds))
        return kNotFinite;
    if (seconds <= 30)
        seconds = 30;
    return Cut16(seconds / 60.0 + 0.5);
}

// Outside groups 4 and 5 this is seconds per turn times the number of turns. A circumference of
// 800 mm at 6.4 m/s takes 0.125 s, so 2000 turns take 250 s, shown as 4 minutes; modes 0 and 3
// make that 625 s, shown as 10.
double CFileIO::EngravingTime(double a, double b, double c, int d) const
{
    const int g = m_nMachineGroup;
    if (g != 4 && g != 5) {
        double t = b / (a * 1000.0) * c;
        if (d == 0 || d == 3)
            t *= 2.5;
        return Minutes(t);
    }
    // Groups 4 and 5 work from KGV 23 and do not use the argument c, so KGV 23 must be set before
    // the call. Example for group 4, mode 2, with T = 0.125 and KGV 23 = 100: X = 4000, t = 4000 x
    // 0.125 / 3 + 0.125 x 80 = 176.7 s, giving 3 minutes.
    const double P = g == 4 ? 3 : 160, Q = g == 4 ? 2 : 0.4733, R = g == 4 ? 80 : 17, S = g == 4 ? 1 : 6,
                 F = g == 4 ? 1 : 1.25;
    const double T = b / a * 0.001;
    const double X = R / Q * KGV(23);
    double t;
    if (d == 0 || d == 3)
        t = ((T + S) * X / (R * P) + X * T / P) * F;
    else if (d == 1 || d == 4)
        t = 2 * (X * T / P + T * R) * F;
    else if (d == 2 || d == 5)
        t = (X * T / P + T * R) * F;
    else
        t = b * F;
    return Minutes(t);
}

// Needs nothing but its arguments, whatever the machine group. Only mode 0 takes longer, by half.
// A speed of 0 gives no finite time, and Store then flags the parameter.
double CFileIO::PlottingTime(double a, double b, double c, int d)
{
    double t = b / (a * 1000.0) * c;
    if (d == 0)
        t *= 1.5;
    return Minutes(t);
}

double CFileIO::ScanningTime(double a, double b, double c)
{
    // The lower limit keeps a speed of 0 from becoming a divisor.
    if (a < 0.1)
        a = 0.1;
    return Minutes(b / (a * 1000.0) * c * 2);
}

// Call it after parameter n has been changed. The switch adjusts the values that depend on n; the
// steps behind it (speed limits, time, rounding) run for any n, except for machine group 6, which
// returns early.
int CFileIO::CalcEngravingParameterReaktion(KGVINDEX n)
{
    if (!m_pKGV)
        return 1;
    // These copies are taken before anything is stored, so they do not follow the changes made
    // below; code that needs a new value calls KGV again.
    const double Px = KGV(2), Py = KGV(3), Rx = KGV(5), Ry = KGV(6), D = KGV(4);
    const double U = KGV(79), Vmin = KGV(82), Vmax = KGV(83);
    const double k = D / Py;
    const bool own = IsSeparationOrPattern(GetFiletype());
    if (m_nMachineGroup == 6) {
        if (n == 19)
            Store(*this, 19, KGV(19));
        else if (n == 79)
            Store(*this, 79, m_pKGV->GetDefault(79));
        return 1;
    }
    // Fits a whole number of repeats onto the circumference and adjusts the height to match: 800
    // mm with a height of 300 gives 2.67 + 0.5, cut to 3 repeats of 266.67 mm. A height of 0 makes
    // m NaN, which passes the m < 1 test unchanged and lets the stores below flag the results.
    auto repeatHeight = [&](double circumference) {
        double m = CutWhole(circumference / KGV(17) + 0.5);
        if (m < 1)
            m = 1;
        const double h = circumference / m;
        Store(*this, 19, m);
        Store(*this, 17, h);
        Store(*this, 18, h * k);
        if (own)
            Store(*this, 21, Py / h);
    };
    switch (n) {
    case 16:
        // The focus follows only if the new resolution could be stored; otherwise it would be
        // computed from the old one.
        if (own && Store(*this, 20, Px / KGV(16)))
            Store(*this, 26, EngravingFocus(KGV(20)));
        break;
    case 19: {
        const double m = KGV(19);
        const double h = U / m;
        // Keeps the proportions of the picture: for an original 200 mm high and 100 mm wide, a new
        // height of 400 gives a width of 200.
        const double w = h / (Py / Ry) * (Px / Rx);
        Store(*this, 19, m);
        Store(*this, 16, w);
        Store(*this, 17, h);
        Store(*this, 18, h * k);
        if (own) {
            const bool resolved = Store(*this, 20, Px / w);
            Store(*this, 21, Py / h);
            // Passing NaN flags the focus together with the resolution it depends on.
            Store(*this, 26, resolved ? EngravingFocus(KGV(20)) : kNotFinite);
        }
        break;
    }
    case 20:
        Store(*this, 26, EngravingFocus(KGV(20)));
        break;
    case 79:
        // A change of KGV 79 is answered by its default, so the repeats must be fitted with the
        // value read back here and not with U, which still holds the earlier one.
        Store(*this, 79, m_pKGV->GetDefault(79));
        repeatHeight(KGV(79));
        break;
    case 17:
        repeatHeight(U);
        break;
    default:
        break;
    }
    // Read again because the switch may have replaced it. KGV 82 and 83 are turned into speeds:
    // 800 mm x 0.001 x 480 / 60 = 6.4.
    const double circumference = KGV(79);
    const double lowest = circumference * 0.001 * Vmin / 60.0;
    const double highest = circumference * 0.001 * Vmax / 60.0;
    if (KGV(25) <= lowest)
        Store(*this, 25, lowest);
    else if (KGV(25) >= highest)
        Store(*this, 25, highest);
    // Placed between the limits and the rounding, so the time uses the permitted speed in full
    // precision.
    Store(*this, 29, EngravingTime(KGV(25), circumference, CutWhole(KGV(23) * KGV(20) + 0.5),
                                   static_cast<int>(CutWhole(KGV(24)))));
    Store(*this, 25, RoundTo(KGV(25), 3));
    Store(*this, 26, RoundTo(KGV(26), 0));
    // Only machine type 40 has this upper limit of 100; the parameter is read first, so the
    // machine type is asked only when it matters.
    if (KGV(27) >= 100 && trvfle::MachineType() == 40)
        Store(*this, 27, 100);
    Store(*this, 27, RoundTo(KGV(27), 0));
    Store(*this, 28, RoundTo(KGV(28), 1));
    return 1;
}

// The plotter counterpart of the engraving reaction, with the same order: dependent values, speed
// limits, time, then rounding.
int CFileIO::CalcPlottingParameterReaktion(KGVINDEX n)
{
    if (!m_pKGV)
        return 1;
    const double Px = KGV(2), Py = KGV(3), D = KGV(4);
    const bool own = IsSeparationOrPattern(GetFiletype());
    switch (n) {
    case 34:
        if (own && Store(*this, 37, Px / KGV(34)))
            Store(*this, 47, PlottingFocus(KGV(37)));
        break;
    case 35:
        // The drop keeps its share of the height: a drop of 100 in 1000 pixels at a height of 300
        // gives 30.
        Store(*this, 36, D / Py * KGV(35));
        if (own) {
            const bool resolved = Store(*this, 37, Px / KGV(34));
            Store(*this, 38, Py / KGV(35));
            Store(*this, 47, resolved ? PlottingFocus(KGV(37)) : kNotFinite);
        }
        break;
    case 37:
        Store(*this, 47, PlottingFocus(KGV(37)));
        break;
    default:
        break;
    }
    const double drum = KGV(80);
    const double lowest = drum * 0.001 * KGV(82) / 60.0;
    const double highest = drum * 0.001 * KGV(83) / 60.0;
    if (KGV(46) <= lowest)
        Store(*this, 46, lowest);
    else if (KGV(46) >= highest)
        Store(*this, 46, highest);
    // As in the engraving reaction, the time comes before the speed is rounded. The third argument
    // is KGV 39 times the resolution, rounded to a whole count.
    Store(*this, 48, PlottingTime(KGV(46), drum, CutWhole(KGV(37) * KGV(39) + 0.5),
                                  static_cast<int>(CutWhole(KGV(42)))));
    // Limits the distance to 16000 pixels and converts it back: at a resolution of 25 it can be at
    // most 640. A resolution of 0 makes this 0 / 0, and the parameter is flagged.
    Store(*this, 44, std::fmin(KGV(44) * KGV(38), 16000.0) / KGV(38));
    Store(*this, 46, RoundTo(KGV(46), 1));
    Store(*this, 47, RoundTo(KGV(47), 0));
    Store(*this, 45, RoundTo(KGV(45), 0));
    return 1;
}

// The index is ignored: every dependent value is formed anew whichever parameter changed.
int CFileIO::CalcScanningParameterReaktion(KGVINDEX)
{
    if (!m_pKGV)
        return 1;
    // The picture sizes follow from the scan sizes and resolutions: 100.02 at 20 per mm is 2000.4,
    // stored as 2000.
    Store(*this, 2, CutWhole(KGV(54) * KGV(57) + 0.5));
    Store(*this, 5, KGV(57));
    Store(*this, 3, CutWhole(KGV(55) * KGV(58) + 0.5));
    Store(*this, 6, KGV(58));
    Store(*this, 4, CutWhole(KGV(56) * KGV(58) + 0.5));
    // The value 1200 is exempt from the limits in KGV 82 and 83.
    if (KGV(66) != 1200) {
        if (KGV(66) <= KGV(82))
            Store(*this, 66, KGV(82));
        else if (KGV(66) >= KGV(83))
            Store(*this, 66, KGV(83));
    }
    // Has to come before the width is chosen, because switching KGV 61 off makes the time use KGV
    // 54 instead of KGV 62.
    if (KGV(53) > 4)
        Store(*this, 61, 0);
    const double width = KGV(61) != 0 ? KGV(62) : KGV(54);
    Store(*this, 68, ScanningTime(KGV(80) * KGV(66) / 60.0, KGV(80), CutWhole(width * KGV(57) + 0.5)));
    Store(*this, 65, RoundTo(KGV(65), 0));
    Store(*this, 66, RoundTo(KGV(66), 0));
    return 1;
}

namespace {

// Covers every parameter, not just those of the calling check, so the marks afterwards describe
// only what that check found; flags left by Store are removed as well.
void ClearMarks(CKGVParameter& block)
{
    for (int i = 0; i < CKGVParameter::kCount; ++i) {
        block.ClearFehlerFlag(i);
        block.ClearWarningFlag(i);
    }
}

}  // namespace

// Sets marks only and changes no value. A finding does not alter the return value, which is 1
// throughout; callers look at the flags.
int CFileIO::EngravingParameterFehlermarkierung()
{
    if (!m_pKGV)
        return 1;
    CKGVParameter& b = *m_pKGV;
    ClearMarks(b);
    // The circumference in pixels, rounded: 800 mm at 25 per mm is 20000.
    const double C = std::trunc(KGV(79) * KGV(21) + 0.5);
    // Group 6 has its own short set of rules and leaves before the general ones.
    if (m_nMachineGroup == 6) {
        if (KGV(23) == 0)
            b.SetFehlerFlag(23);
        if (KGV(19) != 1)
            b.SetWarningFlag(19);
        // The small tolerance keeps rounding noise from being marked when repeats and margins fill
        // the circumference exactly.
        if (KGV(19) * KGV(17) + KGV(89) + KGV(87) - KGV(79) > 0.0001) {
            TRVERROR_WriteToLOGFile("dStartY %.2lf,  dRepeatHeight %.2lf,  dTopMargin %.2lf,  dCircumference %.2lf \n",
                                    KGV(87), KGV(17), KGV(89), KGV(79));
            b.SetFehlerFlag(87);
            b.SetFehlerFlag(17);
            b.SetFehlerFlag(19);
        }
        if (C > 128000 || C < 2500)
            b.SetFehlerFlag(21);
        return 1;
    }
    const double L = m_nMachineGroup == 4 ? 128000 : 64000;
    if (C > L || C < 2500)
        b.SetFehlerFlag(21);
    // Warns within the last 80 pixels before the limit: with 64000 allowed, 63950 is no error but
    // is warned about.
    if (C + 80 > L || C < 2500)
        b.SetWarningFlag(21);
    if (KGV(20) < 5 || KGV(20) > 100)
        b.SetFehlerFlag(20);
    if (KGV(22) >= KGV(16))
        b.SetFehlerFlag(22);
    const double Px = KGV(2), Py = KGV(3), Rx = KGV(5), Ry = KGV(6);
    // Written as a negated comparison so that NaN, as from 0 / 0 with a missing resolution, also
    // gives a warning; a plain greater-than would be false for it.
    if (!(std::fabs(KGV(16) - Px / Rx) <= 0.001))
        b.SetWarningFlag(16);
    if (!(std::fabs(KGV(17) - Py / Ry) <= 0.001))
        b.SetWarningFlag(17);
    if (std::fabs(KGV(18) - KGV(9)) > 0.001)
        b.SetWarningFlag(18);
    if (KGV(22) > 0.001)
        b.SetWarningFlag(22);
    if (Py * KGV(19) > 128000)
        b.SetFehlerFlag(19);
    if (trvfle::MachineIsKOR93xxEL8000() && KGV(25) > trvfle::MaxCutSpeed())
        b.SetFehlerFlag(25);
    return 1;
}

int CFileIO::PlottingParameterFehlermarkierung()
{
    if (!m_pKGV)
        return 1;
    CKGVParameter& b = *m_pKGV;
    ClearMarks(b);
    const double plotted = std::trunc(KGV(40) * KGV(38) + 0.5);
    // Both factors are marked, since either one can bring the product back into range.
    if (plotted > 64000 || plotted < 1) {
        b.SetFehlerFlag(38);
        b.SetFehlerFlag(40);
    }
    if (KGV(37) < 5 || KGV(37) > 100)
        b.SetFehlerFlag(37);
    if (std::trunc(KGV(35) * KGV(38) + 0.5) > 64000 || KGV(38) < 5 || KGV(38) > 100)
        b.SetFehlerFlag(38);
    if (KGV(41) >= KGV(34))
        b.SetFehlerFlag(41);
    const double Px = KGV(2), Py = KGV(3), Rx = KGV(5), Ry = KGV(6), D = KGV(4);
    if (!(std::fabs(KGV(34) - Px / Rx) <= 0.001))
        b.SetWarningFlag(34);
    if (!(std::fabs(KGV(35) - Py / Ry) <= 0.001))
        b.SetWarningFlag(35);
    if (!(std::fabs(KGV(36) - D / Ry) <= 0.001))
        b.SetWarningFlag(36);
    if (KGV(41) > 0.001)
        b.SetWarningFlag(41);
    if (KGV(44) > 0.001)
        b.SetWarningFlag(44);
    if (KGV(44) >= KGV(80))
        b.SetFehlerFlag(44);
    // Start and height together must end before the full circumference, so reaching it exactly is
    // already an error.
    if (KGV(44) + KGV(40) >= KGV(80)) {
        b.SetFehlerFlag(40);
        b.SetFehlerFlag(44);
    }
    return 1;
}

int CFileIO::ScanningParameterFehlermarkierung()
{
    if (!m_pKGV)
        return 1;
    CKGVParameter& b = *m_pKGV;
    ClearMarks(b);
    if (KGV(59) + KGV(54) >= KGV(81))
        b.SetFehlerFlag(54);
    if (KGV(60) + KGV(55) >= KGV(80))
        b.SetFehlerFlag(55);
    if (KGV(56) >= KGV(55))
        b.SetFehlerFlag(56);
    const double around = std::trunc(KGV(80) * KGV(58) + 0.5);
    if (around > 99999 || around < 2500)
        b.SetFehlerFlag(58);
    const double mode = std::trunc(KGV(53));
    // These stay 0 for a negative mode, so any positive pixel count or resolution is then marked.
    double L = 0, Q = 0;
    if (mode == 0) {
        L = 64000;
        Q = 80;
    } else if (mode >= 1 && mode <= 6) {
        L = 64000;
        Q = 25;
    } else if (mode == 7) {
        L = 32000;
        Q = 25;
    } else if (mode == 8 || mode == 9) {
        L = 16000;
        Q = 25;
    }
    if (mode > 9) {
        TRVERROR_WriteToLOGFile("Illegal Scanmode in ScanningParameterErrorMarking()\n");
    } else {
        // The resolution is marked rather than KGV 3, because KGV 3 is computed from KGV 55 and
        // 58. In mode 7 a count of 40000 exceeds 32000 and marks it.
        if (KGV(3) > L)
            b.SetFehlerFlag(58);
        if (KGV(58) > Q)
            b.SetFehlerFlag(58);
    }
    if (KGV(59) >= KGV(81))
        b.SetFehlerFlag(59);
    if (KGV(60) >= KGV(80))
        b.SetFehlerFlag(60);
    // The enlarged sizes count only while KGV 61 is on. Each must be at least the plain size, less
    // than twice it, and still fit behind its start position.
    if (KGV(61) != 0) {
        if (KGV(62) < KGV(54) || KGV(62) >= 2 * KGV(54) || KGV(59) + KGV(62) >= KGV(81))
            b.SetFehlerFlag(62);
        if (KGV(63) < KGV(55) || KGV(63) >= 2 * KGV(55) || KGV(60) + KGV(63) >= KGV(80))
            b.SetFehlerFlag(63);
        // The overlap must cover the added width without exceeding the plain one: for 100 enlarged
        // to 130 it may lie between 30 and 100.
        if (KGV(62) - KGV(54) > KGV(64) || KGV(64) > KGV(54))
            b.SetFehlerFlag(64);
    }
    return 1;
}

// Needs KGV 2 to 6 already set, as HeaderToKGV does before calling it.
int CFileIO::CalcDefaultEngravingParameter()
{
    if (!m_pKGV)
        return 1;
    // Stored first because U below reads it back for the number of repeats.
    Store(*this, 79, HDWSETUP_GetSetupValue(71));
    Store(*this, 82, m_pKGV->GetDefault(82));
    Store(*this, 83, m_pKGV->GetDefault(83));
    const double Px = KGV(2), Py = KGV(3), Rx = KGV(5), Ry = KGV(6), D = KGV(4), U = KGV(79);
    const double w = Px / Rx, h = Py / Ry;
    double m, repeatHeight;
    if (m_nMachineGroup == 6) {
        m = 1;
        repeatHeight = h;
    } else {
        // At least one repeat: a picture 200 mm high on 800 mm gives 4, and one of 2000 mm would
        // round to 0 and is raised to 1.
        m = CutWhole(U / h + 0.5);
        if (m < 1)
            m = 1;
        repeatHeight = U / m;
    }
    m_pKGV->SetText(12, "No Remark", 1, 0);
    Store(*this, 16, w);
    Store(*this, 17, repeatHeight);
    Store(*this, 18, D / Py * repeatHeight);
    Store(*this, 19, m);
    bool resolved = true;
    // Other file types get fixed resolutions, which cannot fail, so resolved stays true for them.
    if (IsSeparationOrPattern(GetFiletype())) {
        resolved = Store(*this, 20, Px / w);
        Store(*this, 21, Py / repeatHeight);
    } else {
        Store(*this, 20, 13.33333333);
        Store(*this, 21, 30);
    }
    Store(*this, 22, 0);
    Store(*this, 25, 6.4);
    if (m_nMachineGroup == 6) {
        Store(*this, 23, w);
        Store(*this, 24, 1);
    } else {
        Store(*this, 23, 1600);
        Store(*this, 24, 2);
    }
    Store(*this, 26, resolved ? EngravingFocus(KGV(20)) : kNotFinite);
    Store(*this, 27, 500);
    Store(*this, 28, 0);
    Store(*this, 29, EngravingTime(6.4, KGV(79), CutWhole(KGV(20) * 1600), 2));
    Store(*this, 30, 0);
    Store(*this, 31, 0);
    return 1;
}

// Needs KGV 5 to 9 as well as the pixel counts; a size that could not be computed must already be
// flagged there.
int CFileIO::CalcDefaultPlottingParameter()
{
    if (!m_pKGV)
        return 1;
    for (int i : {80, 82, 83})
        Store(*this, i, m_pKGV->GetDefault(i));
    m_pKGV->SetText(12, "No Remark", 1, 0);
    Store(*this, 34, KGV(7));
    Store(*this, 35, KGV(8));
    Store(*this, 36, KGV(9));
    bool resolved = true;
    if (IsSeparationOrPattern(GetFiletype())) {
        // Pixels divided by size lead back to the resolution: 1000 / 200 mm gives 5.
        resolved = Store(*this, 37, KGV(2) / KGV(7));
        Store(*this, 38, KGV(3) / KGV(8));
    } else {
        Store(*this, 37, KGV(5));
        Store(*this, 38, KGV(6));
    }
    Store(*this, 39, KGV(7));
    Store(*this, 40, KGV(8));
    for (int i : {41, 43, 44})
        Store(*this, i, 0);
    Store(*this, 42, 1);
    Store(*this, 45, m_pKGV->GetDefault(45));
    Store(*this, 46, m_pKGV->GetDefault(46));
    Store(*this, 47, resolved ? PlottingFocus(KGV(37)) : kNotFinite);
    Store(*this, 48,
          PlottingTime(m_pKGV->GetDefault(46), m_pKGV->GetDefault(80), CutWhole(KGV(37) * KGV(7)), 1));
    Store(*this, 49, 0);
    Store(*this, 50, 0);
    return 1;
}

int CFileIO::CalcDefaultScanningParameter()
{
    if (!m_pKGV)
        return 1;
    Store(*this, 82, m_pKGV->GetDefault(82));
    Store(*this, 83, m_pKGV->GetDefault(83));
    // The range runs through the scanning time in KGV 68, which therefore starts as a default and
    // is calculated only by the reaction.
    for (int i = 53; i <= 68; ++i)
        Store(*this, i, m_pKGV->GetDefault(i));
    return 1;
}

int CFileIO::CalcDefaultRasterParameter()
{
    if (!m_pKGV)
        return 1;
    Store(*this, 71, 1);
    Store(*this, 72, 127);
    Store(*this, 73, 27.0);
    Store(*this, 74, 15.0);
    Store(*this, 75, 256);
    // The starting graph falls evenly: point 0 gets 255 and point 255 gets 0.
    for (int i = 0; i < CKGVParameter::kGraphEntries; ++i)
        m_pKGV->SetRastergraph(i, static_cast<WORD>(255 - i), 1);
    return 1;
}

void CFileIO::CalcDefaultMaschineParameter()
{
    if (!m_pKGV)
        return;
    // The range includes KGV 79, so running this after CalcDefaultEngravingParameter, as
    // HeaderToKGV does, replaces the value taken from the setup there.
    for (int i = 79; i <= 83; ++i)
        Store(*this, i, m_pKGV->GetDefault(i));
}
