// Computes the CIE table of the colour module from colord-data's 5 nm CIE tables and writes it
// as C++ source (the committed CIETable.cpp). See CIETableMaker.cpp for the method.
#pragma once

#include <filesystem>
#include <string>

#include "Basic/APP/CcmCore/tools/CIEData.h"

namespace cie_data {

// One block: 22 rows of X, Y, Z weights (360 ... 780 nm) and their column sums, in thousandths.
struct WeightBlock {
    long long weights[22][3];
    long long sums[3];
};

// The 20 nm weights of one illuminant and observer, normalised to a white Y of 100 and rounded
// to three decimals.
WeightBlock ComputeWeights(const Spectrum& illuminant, const Spectrum (&observer)[3]);

// The whole source file; false with a message when a data file is missing or malformed.
bool MakeCIETableSource(const std::filesystem::path& colordRoot, std::string& source, std::string& error);

}  // namespace cie_data
