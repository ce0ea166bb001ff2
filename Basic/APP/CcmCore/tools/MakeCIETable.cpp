// MakeCIETable [colord data folder] [output file]: writes the colour module's CIE table source
// from colord-data's CIE tables (default /usr/share/colord) to the output file (default: standard
// output). Run it from the repository root as
//   build/<dir>/Basic/APP/CcmCore/MakeCIETable /usr/share/colord Basic/APP/CcmCore/CIETable.cpp
#include <fstream>
#include <iostream>

#include "Basic/APP/CcmCore/tools/CIETableMaker.h"

int main(int argc, char** argv)
{
    std::filesystem::path root = argc > 1 ? argv[1] : cie_data::kColordRoot;
    std::string source, error;
    if (!cie_data::MakeCIETableSource(root, source, error)) {
        std::cerr << "MakeCIETable: " << error << "\n";
        return 1;
    }
    if (argc > 2) {
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out << source;
        out.close();
        if (!out) {
            std::cerr << "MakeCIETable: cannot write " << argv[2] << "\n";
            return 1;
        }
    } else {
        std::cout << source;
    }
    return 0;
}
