// Fuzz target of the separation reader: the input is written as a .SEP file and opened through
// the exports (header with both parameter sets, row tables, a read cache, every row into a
// fixed 64 KiB buffer, the overview). Any bytes must be refused or read without reading or
// writing outside a buffer, and without a hang.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>

#include "Station/TrvFle32/TrvFle32.h"
#include "platform/win32/Path.h"
#include "testing/TestHome.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A data root of the target's own, made once, so no input touches the user's.
    static const auto home = std::make_unique<testing_support::TestHome>();
    {
        std::ofstream out(win32::ToHostPath("C:\\FUZZ.SEP").path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    HTRV h = TRVFILE_GetHandle("C:\\FUZZ.SEP");
    static CBuffer row(64 * 1024);
    for (PARAMETERSET set : {0, 2}) {
        if (!TRVFILE_OpenTRVEx(h, 1, set))
            continue;
        TRVFILE_EnableReadCache(h, 1 << 16, 0);
        DWORD rows = 0;
        TRVFILE_GetParameter(h, 2, rows);
        for (DWORD i = 0; i < rows; ++i) {
            DWORD length = 0;
            TRVFILE_ReadRow(h, i, row, length);
        }
        TRVFILE_GenerateOverview(h);
        TRVFILE_CloseTRV(h);
    }
    TRVFILE_DeleteHandle(h);
    return 0;
}
