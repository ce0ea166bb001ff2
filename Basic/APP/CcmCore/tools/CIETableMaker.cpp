// The weights are those of ASTM E2022 for a 20 nm measurement interval, 360 to 780 nm, as ASTM
// E308 prints them for spectral data not corrected for bandpass:
//   1. On the 5 nm grid of the data, the reflectance between two measured wavelengths is taken
//      as the Lagrange polynomial through the neighbouring measured points: cubic inside,
//      quadratic in the first and the last interval. The weight of a measured wavelength is the
//      sum over the grid of illuminant x matching function x its Lagrange coefficient.
//   2. What lies beyond 780 nm (to 830 nm) is added to the 780 nm weight.
//   3. The factor k = 100 / sum(illuminant x y-bar) makes the white's Y 100.
//   4. The weights are combined with the bandpass correction of a triangular bandpass equal to
//      the interval (R'i = (1 + 2a) Ri - a (Ri-1 + Ri+1), ends (1 + a) R - a R-next, a = 0.083),
//      so that they apply to reflectances as the instrument delivers them.
//   5. Each weight is rounded to three decimals; sums and white point are those of the rounded
//      weights.
// An illuminant given on a shorter range than 360 to 830 nm counts as 0 outside it.
#include "Basic/APP/CcmCore/tools/CIETableMaker.h"

#include <cmath>
#include <cstdlib>

namespace cie_data {

namespace {

constexpr int kRows = 22;
constexpr int kFirstNm = 360;
constexpr int kLastRowNm = 780;
constexpr int kIntervalNm = 20;
constexpr int kLastDataNm = 830;
constexpr double kBandpass = 0.083;

// Lagrange coefficients of the measured rows for a grid wavelength below 780 nm.
void LagrangeCoefficients(int nm, double (&c)[kRows])
{
    for (double& v : c)
        v = 0;
    int i = (nm - kFirstNm) / kIntervalNm;
    double r = ((nm - kFirstNm) % kIntervalNm) / double(kIntervalNm);
    if (r == 0) {
        c[i] = 1;
    } else if (i == 0) {
        c[0] = (r - 1) * (r - 2) / 2;
        c[1] = -r * (r - 2);
        c[2] = r * (r - 1) / 2;
    } else if (i == kRows - 2) {
        double x = r + 1;  // positions 0, 1, 2 are rows 19, 20, 21
        c[i - 1] = (x - 1) * (x - 2) / 2;
        c[i] = -x * (x - 2);
        c[i + 1] = x * (x - 1) / 2;
    } else {
        c[i - 1] = -r * (r - 1) * (r - 2) / 6;
        c[i] = (r + 1) * (r - 1) * (r - 2) / 2;
        c[i + 1] = -(r + 1) * r * (r - 2) / 2;
        c[i + 2] = (r + 1) * r * (r - 1) / 6;
    }
}

void AppendMilli(std::string& out, long long milli)
{
    if (milli < 0)
        out += '-';
    long long magnitude = std::llabs(milli);
    out += std::to_string(magnitude / 1000);
    out += '.';
    std::string fraction = std::to_string(magnitude % 1000);
    out.append(3 - fraction.size(), '0');
    out += fraction;
}

void AppendTriple(std::string& out, const long long (&v)[3], const std::string& comment)
{
    out += "            ";
    for (int k = 0; k < 3; ++k) {
        AppendMilli(out, v[k]);
        out += ", ";
    }
    out += " // " + comment + "\n";
}

const char* const kHeader =
    "// The CIE table of the colour module, laid out as detail/CIETable.h says. Written by\n"
    "// tools/MakeCIETable from colord-data's 5 nm CIE tables (the CIE 1931 2-degree and 1964\n"
    "// 10-degree observers, the illuminant spectra, D75 from the CIE daylight components); do not\n"
    "// edit by hand, run the tool again. The weights are the ASTM E2022 20 nm weighting factors\n"
    "// for data not corrected for bandpass, as ASTM E308 prints them (Lagrange interpolation on\n"
    "// the 5 nm grid, the tail beyond 780 nm folded into the last row, bandpass correction built\n"
    "// in, white Y normalised to 100, rounded to three decimals); the sums and the white point are\n"
    "// those of the rounded weights.\n"
    "#include \"Basic/APP/CcmCore/detail/CIETable.h\"\n"
    "\n"
    "// clang-format off\n"
    "double CIETable[kCIEIlluminants][kCIEObservers][kCIEBlockSize] = {\n";

}  // namespace

WeightBlock ComputeWeights(const Spectrum& illuminant, const Spectrum (&observer)[3])
{
    double raw[kRows][3] = {};
    double ySum = 0;
    for (int nm = kFirstNm; nm <= kLastDataNm; nm += 5)
        ySum += illuminant.at(nm) * observer[1].at(nm);
    double k = 100 / ySum;
    for (int nm = kFirstNm; nm <= kLastDataNm; nm += 5) {
        double s = illuminant.at(nm) * k;
        double c[kRows];
        if (nm < kLastRowNm) {
            LagrangeCoefficients(nm, c);
        } else {
            for (double& v : c)
                v = 0;
            c[kRows - 1] = 1;  // 780 nm and the tail beyond it
        }
        for (int row = 0; row < kRows; ++row)
            for (int comp = 0; comp < 3; ++comp)
                raw[row][comp] += s * observer[comp].at(nm) * c[row];
    }
    WeightBlock block{};
    for (int comp = 0; comp < 3; ++comp) {
        for (int row = 0; row < kRows; ++row) {
            double w;
            if (row == 0)
                w = (1 + kBandpass) * raw[0][comp] - kBandpass * raw[1][comp];
            else if (row == kRows - 1)
                w = (1 + kBandpass) * raw[row][comp] - kBandpass * raw[row - 1][comp];
            else
                w = (1 + 2 * kBandpass) * raw[row][comp] - kBandpass * (raw[row - 1][comp] + raw[row + 1][comp]);
            block.weights[row][comp] = std::llround(w * 1000);
            block.sums[comp] += block.weights[row][comp];
        }
    }
    return block;
}

bool MakeCIETableSource(const std::filesystem::path& colordRoot, std::string& source, std::string& error)
{
    Spectrum observers[2][3];
    for (int o = 0; o < 2; ++o)
        if (!LoadObserver(colordRoot, o, observers[o], error))
            return false;
    source = kHeader;
    for (int i = 0; i < 9; ++i) {
        Spectrum illuminant;
        if (!LoadIlluminant(colordRoot, i, illuminant, error))
            return false;
        source += "    {  // " + std::string(kIlluminantNames[i]) + "\n";
        for (int o = 0; o < 2; ++o) {
            WeightBlock block = ComputeWeights(illuminant, observers[o]);
            source += std::string("        {  // ") + (o == 0 ? "2" : "10") + "-degree observer\n";
            AppendTriple(source, block.sums, "white point");
            for (int row = 0; row < kRows; ++row)
                AppendTriple(source, block.weights[row], std::to_string(kFirstNm + kIntervalNm * row) + " nm");
            AppendTriple(source, block.sums, "column sums");
            source += "        },\n";
        }
        source += "    },\n";
    }
    source += "};\n// clang-format on\n";
    return true;
}

}  // namespace cie_data
