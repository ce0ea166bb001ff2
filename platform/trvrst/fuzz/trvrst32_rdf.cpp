// Fuzz target: raster dot files, parsed and, when taken, screened with.
#include <cstddef>
#include <cstdint>

#include "platform/trvrst/RasterDotFile.h"
#include "platform/trvrst/RasterScreen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    trvrst::CRasterDot dot;
    if (trvrst::ParseRasterDot(data, size, dot).status != trvrst::RasterDotStatus::Ok)
        return 0;
    // A file that parses must hold exactly width times height cells; the trap makes a mismatch a
    // crash that the fuzzer reports.
    if (dot.cells.size() != size_t{dot.width} * dot.height)
        __builtin_trap();
    trvrst::ScreenParams params;
    params.inputLength = 300;
    params.outputLength = 1000;
    params.width = 1.0;
    params.resX = params.resY = 20.0;
    params.kind = trvrst::kDotFile;
    params.dot = &dot;
    trvrst::ScreenError error;
    const auto screen = trvrst::CRasterScreen::Create(params, &error);
    if (screen == nullptr)
        return 0;
    uint8_t grey[300];
    // The ramp starts again after 255, so the 300 pixels cover every grey value.
    for (size_t i = 0; i < sizeof grey; ++i)
        grey[i] = static_cast<uint8_t>(i);
    static uint8_t out[1u << 20];
    // Screens whose rows need more than the 1 MiB buffer are only opened. The row index lies past
    // the dot's height, so it has to wrap.
    if (screen->MaxOutputBytes() <= sizeof out)
        screen->ScreenRow(grey, dot.height + 1, out, nullptr);
    return 0;
}
