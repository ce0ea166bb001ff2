// Reads colord-data's CIE tables (CGATS-like text files under /usr/share/colord): the 5 nm
// colour matching functions of the 1931 2-degree and 1964 10-degree observers
// ("cmf/CIE1931-2deg-XYZ.cmf", "cmf/CIE1964-10deg-XYZ.cmf"), the illuminant spectra
// ("illuminant/CIE-*.sp") and the CIE daylight components ("ref/CIE-1986-daylight-SPD.cmf"),
// from which D75 is made. Used by the table generator and by the tests that check the table.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace cie_data {

constexpr const char* kColordRoot = "/usr/share/colord";

// Values on the 5 nm grid from firstNm on; zero outside the data.
struct Spectrum {
    int firstNm = 0;
    std::vector<double> values;

    double at(int nm) const;
    int lastNm() const { return firstNm + 5 * (static_cast<int>(values.size()) - 1); }
};

// Every data set of a file, kept on the 5 nm grid (files at 1 nm steps are thinned). False with
// a message for a file that cannot be read or does not hold whole sets on such a grid.
bool ReadSpectra(const std::filesystem::path& file, std::vector<Spectrum>& sets, std::string& error);

// The X, Y and Z matching functions of observer 0 (2 degree) or 1 (10 degree).
bool LoadObserver(const std::filesystem::path& root, int observer, Spectrum (&xyz)[3], std::string& error);

// The illuminant of the table's order: 0 A, 1 C, 2 D50, 3 D55, 4 D65, 5 D75, 6 F2, 7 F7, 8 F11.
// D75 is the CIE daylight at 7500 K (nominal, 7504 K by today's radiation constant) from the
// components S0, S1, S2, with M1 and M2 rounded to three decimals.
bool LoadIlluminant(const std::filesystem::path& root, int illuminant, Spectrum& spectrum, std::string& error);

// The CIE daylight spectrum of a correlated colour temperature (4000 ... 25000 K).
bool DaylightSpectrum(const std::filesystem::path& root, double kelvin, Spectrum& spectrum, std::string& error);

extern const char* const kIlluminantNames[9];

}  // namespace cie_data
