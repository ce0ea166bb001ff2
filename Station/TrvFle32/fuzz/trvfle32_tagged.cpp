// Fuzz target of the tagged design file reader: the first input byte picks the kind (.D08,
// .G08, .D16, .G16), the rest is written as the file and opened through the exports (header,
// parameters with sets 0 and 2, screen masks 0, 1, 2 and all, every row into a fixed 64 KiB
// buffer with row types 0, 1 and 2, the design mask, both overview exports, the two-level
// table, the header converted and written back), then the rewritten file is read again. Any
// bytes must be refused or read without reading or writing outside a buffer, and without a
// hang.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "Station/TrvFle32/TrvFle32.h"
#include "platform/win32/Path.h"
#include "testing/TestHome.h"

namespace {

const char* const kNames[] = {"C:\\FUZZ.D08", "C:\\FUZZ.G08", "C:\\FUZZ.D16", "C:\\FUZZ.G16"};

void ReadRows(HTRV h, CBuffer& row)
{
    DWORD rows = 0;
    TRVFILE_GetParameter(h, 2, rows);
    static char masked[4096];
    for (DWORD i = 0; i < rows && i < 4096; ++i) {
        DWORD length = 0;
        if (!TRVFILE_ReadRowEx(h, i, row, length, static_cast<ROWTYPE>(i % 3)))
            break;
        TRVFILE_MaskRow(h, masked, sizeof masked, i);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const auto home = std::make_unique<testing_support::TestHome>();
    if (size == 0)
        return 0;
    const char* name = kNames[data[0] % 4];
    {
        std::ofstream out(win32::ToHostPath(name).path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    static CBuffer row(64 * 1024);
    HTRV h = TRVFILE_GetHandle(name);
    if (TRVFILE_OpenTRV(h, 0) && TRVFILE_ReadHeader(h, 0)) {
        for (PARAMETERSET set : {0, 2}) {
            TRVFILE_HeaderToKGV(h, set);
            for (DWORD mask : {0u, 1u, 2u, 0xFFFFFFFFu}) {
                TRVFILE_SetSchablonenindexEx(h, mask);
                TRVFILE_EnableReadCache(h, 1 << 16, 0);
                ReadRows(h, row);
            }
        }
        DWORD rows = 0, pixels = 0;
        TRVFILE_GetOverviewBuffer(h);
        TRVFILE_GetOverviewBufferEx(h, &rows, &pixels);
        unsigned char table[256];
        TRVFILE_Recalculate2LVGraph(h, 100, table);
        if (TRVFILE_KGVToHeader(h, 0))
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
