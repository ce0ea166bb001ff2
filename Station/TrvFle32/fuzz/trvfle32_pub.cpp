// Fuzz target of the publication reader: the input is written as a .PUB file and opened
// read/write through the exports (header, palette and block, parameters, the first 4096 rows
// into a fixed 480000-byte buffer, every palette entry, the block and header written back).
// Any bytes must be refused or read without reading or writing outside a buffer, and without
// a hang.
#include <algorithm>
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
        std::ofstream out(win32::ToHostPath("C:\\FUZZ.PUB").path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    HTRV h = TRVFILE_GetHandle("C:\\FUZZ.PUB");
    static CBuffer row(4 * 120000);
    if (TRVFILE_OpenTRVEx(h, 0, 0)) {
        DWORD rows = 0;
        TRVFILE_GetParameter(h, 2, rows);
        for (DWORD i = 0; i <= std::min<DWORD>(rows, 4096); ++i) {
            DWORD length = 0;
            TRVFILE_ReadRow(h, i, row, length);
        }
        for (WORD i = 0; i < 256; ++i)
            TRVFILE_GetPalettenEintrag(h, i);
        TRVFILE_KGVToHeader(h, 1);
        TRVFILE_WriteHeader(h);
    }
    TRVFILE_DeleteHandle(h);
    return 0;
}
