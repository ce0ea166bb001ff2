// Fuzz target of the pattern reader: the input starts with two 16-bit lengths (least
// significant byte first) that cut the rest into the .HD2 header, the .HD1 run table and the
// .MST rows; the three are opened through the exports (header, run table, parameters, every
// row into a fixed 8000-byte buffer, the overview). Any bytes must be refused or read without
// reading or writing outside a buffer, and without a hang.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>

#include "Station/TrvFle32/TrvFle32.h"
#include "platform/win32/Path.h"
#include "testing/TestHome.h"

namespace {

void WriteFile(const char* name, const uint8_t* data, size_t size)
{
    std::ofstream out(win32::ToHostPath(name).path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A data root of the target's own, made once, so no input touches the user's.
    static const auto home = std::make_unique<testing_support::TestHome>();
    if (size < 4)
        return 0;
    size_t hd2 = std::min<size_t>(data[0] | (data[1] << 8), size - 4);
    size_t hd1 = std::min<size_t>(data[2] | (data[3] << 8), size - 4 - hd2);
    WriteFile("C:\\FUZZ.HD2", data + 4, hd2);
    WriteFile("C:\\FUZZ.HD1", data + 4 + hd2, hd1);
    WriteFile("C:\\FUZZ.MST", data + 4 + hd2 + hd1, size - 4 - hd2 - hd1);
    HTRV h = TRVFILE_GetHandle("C:\\FUZZ.MST");
    static CBuffer row(8000);
    if (TRVFILE_OpenTRVEx(h, 1, 0)) {
        DWORD rows = 0, pixels = 0;
        TRVFILE_GetOverviewBufferEx(h, &rows, &pixels);
        for (DWORD i = 0; i <= rows; ++i) {
            DWORD length = 0;
            TRVFILE_ReadRow(h, i, row, length);
        }
        TRVFILE_GenerateOverview(h);
    }
    TRVFILE_DeleteHandle(h);
    return 0;
}
