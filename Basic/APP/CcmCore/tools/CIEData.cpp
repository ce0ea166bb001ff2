/*
 * Turns text tables of spectra into values on a 5 nm grid and computes daylight spectra from their
 * components. ReadSpectra does all the parsing; the loaders pick a file below the given root, call
 * it and check that it held the number of sets they need. LoadIlluminant hands one index on to
 * DaylightSpectrum instead of reading a finished spectrum. A failure travels up as false with the
 * text in error, and the loaders touch their output spectrum only once their checks have passed.
 */
#include "Basic/APP/CcmCore/tools/CIEData.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace cie_data {

// The position is the illuminant index, and LoadIlluminant builds file names from these strings,
// so order and spelling both matter.
const char* const kIlluminantNames[9] = {"A", "C", "D50", "D55", "D65", "D75", "F2", "F7", "F11"};

// Nothing is interpolated: a wavelength between grid points gives 0. With firstNm 380, 390 reads
// index 2 while 392 gives 0. Testing the lower end first keeps the index from going negative
// before the cast.
double Spectrum::at(int nm) const
{
    if (nm < firstNm || (nm - firstNm) % 5 != 0)
        return 0;
    size_t index = static_cast<size_t>((nm - firstNm) / 5);
    return index < values.size() ? values[index] : 0;
}

namespace {

// The whole token has to be used up: "1.5x" parses as 1.5 but stops before the end and is refused.
// from_chars ignores the locale, and it does not accept a leading plus sign.
bool ParseNumber(const std::string& token, double& value)
{
    const char* end = token.data() + token.size();
    auto result = std::from_chars(token.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}

}  // namespace

bool ReadSpectra(const std::filesystem::path& file, std::vector<Spectrum>& sets, std::string& error)
{
    std::ifstream in(file);
    if (!in) {
        error = file.string() + ": cannot be read (install the Debian package colord-data)";
        return false;
    }
    // -1 means that the header line has not been seen; the check after the loop relies on it.
    double start = -1, end = -1, bands = -1;
    bool inData = false;
    std::vector<std::vector<double>> rows;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        if (!(words >> key))
            continue;
        if (inData) {
            if (key == "END_DATA") {
                inData = false;
                continue;
            }
            std::vector<double> row;
            // The first word was already taken from the line as key, so the row starts with it.
            std::string token = key;
            do {
                double value;
                if (!ParseNumber(token, value)) {
                    error = file.string() + ": bad number \"" + token + "\"";
                    return false;
                }
                row.push_back(value);
            } while (words >> token);
            rows.push_back(std::move(row));
        } else if (key == "BEGIN_DATA") {
            inData = true;
        } else if (key == "SPECTRAL_START_NM" || key == "SPECTRAL_END_NM" || key == "SPECTRAL_BANDS") {
            std::string token;
            double value;
            if (!(words >> token) || !ParseNumber(token, value)) {
                error = file.string() + ": bad " + key;
                return false;
            }
            (key == "SPECTRAL_START_NM" ? start : key == "SPECTRAL_END_NM" ? end : bands) = value;
        }
    }
    // Also protects the division below: with at least two bands the divisor is 1 or more.
    if (start < 0 || end <= start || bands < 2 || rows.empty()) {
        error = file.string() + ": no spectral data";
        return false;
    }
    // bands counts points, not gaps: 400 to 700 nm in 61 bands gives 300 / 60 = 5 nm.
    double step = (end - start) / (bands - 1);
    int stepNm = static_cast<int>(std::lround(step));
    int startNm = static_cast<int>(std::lround(start));
    // Only steps of 1 and 5 nm pass, since the step must divide 5. stepNm < 1 is tested before the
    // modulo, which would otherwise divide by zero.
    if (std::fabs(step - stepNm) > 1e-9 || stepNm < 1 || 5 % stepNm != 0 || startNm % 5 != 0 ||
        std::fabs(start - startNm) > 1e-9) {
        error = file.string() + ": not on a 5 nm grid";
        return false;
    }
    // Earlier failures leave sets as it was; a row of the wrong length found below leaves the rows
    // converted before it.
    sets.clear();
    for (const auto& row : rows) {
        if (row.size() != static_cast<size_t>(bands)) {
            error = file.string() + ": a data set has the wrong number of values";
            return false;
        }
        Spectrum spectrum;
        spectrum.firstNm = startNm;
        // At 1 nm steps every fifth value is kept, at 5 nm steps each one.
        for (size_t i = 0; i < row.size(); i += static_cast<size_t>(5 / stepNm))
            spectrum.values.push_back(row[i]);
        sets.push_back(std::move(spectrum));
    }
    return true;
}

// Any observer other than 0 selects the 10-degree file. The sets are taken as X, Y and Z in file
// order.
bool LoadObserver(const std::filesystem::path& root, int observer, Spectrum (&xyz)[3], std::string& error)
{
    std::vector<Spectrum> sets;
    const char* name = observer == 0 ? "cmf/CIE1931-2deg-XYZ.cmf" : "cmf/CIE1964-10deg-XYZ.cmf";
    if (!ReadSpectra(root / name, sets, error))
        return false;
    if (sets.size() != 3) {
        error = (root / name).string() + ": expected X, Y and Z";
        return false;
    }
    for (int k = 0; k < 3; ++k)
        xyz[k] = sets[k];
    return true;
}

bool DaylightSpectrum(const std::filesystem::path& root, double kelvin, Spectrum& spectrum, std::string& error)
{
    std::vector<Spectrum> components;
    std::filesystem::path file = root / "ref/CIE-1986-daylight-SPD.cmf";
    if (!ReadSpectra(file, components, error))
        return false;
    if (components.size() != 3) {
        error = file.string() + ": expected S0, S1 and S2";
        return false;
    }
    // x and y are the chromaticity on the CIE daylight locus, with separate polynomials up to and
    // above 7000 K. For 6504 K, x is about 0.3127 and y about 0.3291.
    double t = kelvin;
    double x = t <= 7000 ? -4.6070e9 / (t * t * t) + 2.9678e6 / (t * t) + 0.09911e3 / t + 0.244063
                         : -2.0064e9 / (t * t * t) + 1.9018e6 / (t * t) + 0.24748e3 / t + 0.237040;
    double y = -3.000 * x * x + 2.870 * x - 0.275;
    double m = 0.0241 + 0.2562 * x - 0.7341 * y;
    double m1 = std::round((-1.3515 - 1.7703 * x + 5.9114 * y) / m * 1000) / 1000;
    double m2 = std::round((0.0300 - 31.4424 * x + 30.0717 * y) / m * 1000) / 1000;
    // All three components come from one file, where ReadSpectra enforced one start and one row
    // length, so a single index fits them all.
    spectrum.firstNm = components[0].firstNm;
    spectrum.values.clear();
    for (size_t i = 0; i < components[0].values.size(); ++i)
        spectrum.values.push_back(components[0].values[i] + m1 * components[1].values[i] +
                                  m2 * components[2].values[i]);
    return true;
}

bool LoadIlluminant(const std::filesystem::path& root, int illuminant, Spectrum& spectrum, std::string& error)
{
    // Must come before the name lookup, which has nine entries.
    if (illuminant < 0 || illuminant > 8) {
        error = "no such illuminant";
        return false;
    }
    // Works out to about 7504.17 K, so DaylightSpectrum takes its branch above 7000 K.
    if (illuminant == 5)
        return DaylightSpectrum(root, 7500 * 1.4388 / 1.4380, spectrum, error);
    std::vector<Spectrum> sets;
    std::filesystem::path file = root / "illuminant" / (std::string("CIE-") + kIlluminantNames[illuminant] + ".sp");
    if (!ReadSpectra(file, sets, error))
        return false;
    if (sets.size() != 1) {
        error = file.string() + ": expected one spectrum";
        return false;
    }
    spectrum = sets[0];
    return true;
}

}  // namespace cie_data
