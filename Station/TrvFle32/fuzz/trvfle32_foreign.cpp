// Fuzz target of the foreign pictures: the input's first byte picks the extension (.TIF, .PNG,
// .JPG, .GIF or .BMP), the rest is written as that picture and read through the exports as a
// station reads a foreign design: ReadHeader, HeaderToKGV, LoadImage with grey off and on,
// every row into a fixed buffer, KGVToHeader and WriteHeader with "AutoSaveExternalFiles" at 1
// (the kit's same-file save). The kit's picture limit is lowered to 64 MiB. Any bytes must be
// refused or read without reading or writing outside a buffer, and without a hang.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>

#include "Station/TrvFle32/TrvFle32.h"
#include "Station/TrvFle32/buffer/Buffer.h"
#include "Station/hwconf32/Hwconf32.h"
#include "platform/imaging/ImagingKit.h"
#include "platform/win32/Path.h"
#include "testing/TestHome.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const auto home = std::make_unique<testing_support::TestHome>();
    static const bool prepared = [] {
        imagingkit::SetPictureLimitForTesting(uint64_t{64} << 20);
        HDWSETUP_SetSetupValue(29, 1);
        return true;
    }();
    (void)prepared;
    if (size == 0)
        return 0;
    static const char* const kNames[] = {"C:\\FUZZ.TIF", "C:\\FUZZ.PNG", "C:\\FUZZ.JPG", "C:\\FUZZ.GIF", "C:\\FUZZ.BMP"};
    const char* name = kNames[data[0] % 5];
    {
        std::ofstream out(win32::ToHostPath(name).path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    static CBuffer row(1 << 20);
    for (bool grey : {false, true}) {
        HTRV h = TRVFILE_GetHandle(name);
        if (TRVFILE_OpenTRV(h, 0) && TRVFILE_ReadHeader(h, 0)) {
            TRVFILE_HeaderToKGV(h, 0);
            if (TRVFILE_LoadImage(h, 0, grey, false)) {
                DWORD rows = 0;
                TRVFILE_GetParameter(h, 3, rows);
                for (DWORD r = 0; r <= rows && r < 70000; ++r) {
                    DWORD length = 0;
                    TRVFILE_ReadRowEx(h, r, row, length, grey ? 0 : 1);
                }
            }
            TRVFILE_KGVToHeader(h, 0);
            TRVFILE_WriteHeader(h);
        }
        TRVFILE_DeleteHandle(h);
    }
    return 0;
}
