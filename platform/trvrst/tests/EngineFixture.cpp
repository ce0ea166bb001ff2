/*
 * Serializes the given cells as a raster dot file and stores it where the drive path maps on the
 * host, so that a test can open it by that drive path.
 */
#include "platform/trvrst/tests/EngineFixture.h"

#include <filesystem>
#include <fstream>

#include "platform/win32/Path.h"

namespace trvrst_test {

void WriteDotFile(const char* path, int width, int height, const std::vector<BYTE>& cells)
{
    trvrst::CRasterDot dot;
    dot.width = static_cast<WORD>(width);
    dot.height = static_cast<WORD>(height);
    dot.ruling = 20.0;
    dot.cells = cells;
    const std::vector<BYTE> bytes = trvrst::WriteRasterDot(dot);
    const std::filesystem::path host = win32::ToHostPath(path).path;
    // An output stream does not create missing directories.
    std::filesystem::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
}

}  // namespace trvrst_test
