// Fuzz target of the grey and colour file reader: the first input byte picks the kind (.GRT,
// .C08, .C15, .C24, .X24), the rest is written as the file and opened through the exports
// (header with both parameter sets, a read cache, every row into a fixed 64 KiB buffer with row
// types 0 and 1, both overview exports, the overview computed, the header converted and written
// back), then the rewritten file is read again. Any bytes must be refused or read without
// reading or writing outside a buffer, and without a hang.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "Station/TrvFle32/TrvFle32.h"
#include "platform/win32/Path.h"
#include "testing/TestHome.h"

namespace {

const char* const kNames[] = {"C:\\FUZZ.GRT", "C:\\FUZZ.C08", "C:\\FUZZ.C15", "C:\\FUZZ.C24", "C:\\FUZZ.X24"};

// Every row while they read; a row past the end of the file ends the pass (the rows behind it
// would fail alike).
void ReadRows(HTRV h, CBuffer& row)
{
    DWORD rows = 0;
    TRVFILE_GetParameter(h, 2, rows);
    for (DWORD i = 0; i < rows; ++i) {
        DWORD length = 0;
        if (!TRVFILE_ReadRowEx(h, i, row, length, static_cast<ROWTYPE>(i & 1)))
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A data root of the target's own, made once, so no input touches the user's.
    static const auto home = std::make_unique<testing_support::TestHome>();
    if (size == 0)
        return 0;
    const char* name = kNames[data[0] % 5];
    {
        std::ofstream out(win32::ToHostPath(name).path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    static CBuffer row(64 * 1024);
    HTRV h = TRVFILE_GetHandle(name);
    for (PARAMETERSET set : {0, 2}) {
        if (!TRVFILE_OpenTRVEx(h, 0, set) || !TRVFILE_ReadHeaderEx(h, set))
            continue;
        TRVFILE_EnableReadCache(h, 1 << 16, 0);
        ReadRows(h, row);
        DWORD rows = 0, pixels = 0;
        TRVFILE_GetOverviewBuffer(h);
        TRVFILE_GetOverviewBufferEx(h, &rows, &pixels);
        TRVFILE_GenerateOverview(h);
        if (TRVFILE_KGVToHeader(h, set))
            TRVFILE_WriteHeader(h);
        TRVFILE_CloseTRV(h);
    }
    TRVFILE_DeleteHandle(h);
    h = TRVFILE_GetHandle(name);
    if (TRVFILE_OpenTRVEx(h, 1, 0))
        ReadRows(h, row);
    TRVFILE_DeleteHandle(h);
    return 0;
}
