// The C exports of the raster engine: one screen per process, built by Open.
#include "platform/trvrst/TrvRst32.h"

#include <memory>

#include "Station/trverr32/Trverr32.h"
#include "platform/trvrst/RasterScreen.h"

namespace {

// The process-wide state behind the exports. It has no lock, so calls that use it must not
// overlap.
struct Engine {
    std::unique_ptr<trvrst::CRasterScreen> screen;
    DWORD ditherCalls = 0;  // dither calls since the last Open
};

Engine& TheEngine()
{
    static Engine engine;
    return engine;
}

// The line goes through "%s" because it may contain a file path, whose percent signs must not be
// read as format codes. An empty text is passed on as null.
void Refuse(const trvrst::ScreenError& error)
{
    TRVERROR_WriteToLOGFile("%s", error.line.c_str());
    TRVERROR_SetLastDebugError(error.code, error.text.empty() ? nullptr : error.text.c_str(), __FILE__, __LINE__);
}

// Shared by both row exports. On a 0 return neither setPixels nor outBytes is written.
int RasterRow(const BYTE* grey, BYTE* out, DWORD outRow, DWORD* setPixels, DWORD* outBytes)
{
    const trvrst::CRasterScreen* screen = TheEngine().screen.get();
    if (screen == nullptr || grey == nullptr || out == nullptr)
        return 0;
    DWORD set = 0;
    const size_t bytes = screen->ScreenRow(grey, outRow, out, &set);
    if (setPixels != nullptr)
        *setPixels = set;
    if (outBytes != nullptr)
        *outBytes = static_cast<DWORD>(bytes);
    return 1;
}

}  // namespace

extern "C" {

int TRVRST_OpenRasterEngine(tagSONFLYDATA* block)
{
    Engine& engine = TheEngine();
    // The old screen goes before anything is checked, so a refused Open leaves no engine rather
    // than the previous one. Resetting the counter makes the dither noise repeat from each Open.
    engine.screen.reset();
    engine.ditherCalls = 0;
    if (block == nullptr) {
        Refuse(trvrst::ScreenError{2109, "TRVRST_OpenRasterEngine: no block \n", {}});
        return 0;
    }
    trvrst::ScreenParams params;
    params.inputLength = block->dwInputLength;
    params.outputLength = block->dwOutputLength;
    params.width = block->dbWidth;
    params.byteOutput = block->dwByteOutput != 0;
    params.runLength = block->dwRunLength != 0;
    params.resX = block->dbResX;
    params.resY = block->dbResY;
    params.angle = block->dbAngle;
    params.ruling = block->dbRuling;
    params.kind = block->wRasterKind;
    params.level = block->wLevel;
    // The null test is needed because building a std::string from a null pointer is undefined.
    if (block->wRasterKind == trvrst::kDotFile && block->pszDotPath != nullptr)
        params.dotPath = block->pszDotPath;
    trvrst::ScreenError error;
    engine.screen = trvrst::CRasterScreen::Create(params, &error);
    if (engine.screen == nullptr) {
        Refuse(error);
        return 0;
    }
    // Written only after success, so a refused block keeps its input values. Callers must size
    // their output rows from the length returned here.
    block->dwOutputLength = engine.screen->OutputLength();
    block->dbResY = engine.screen->ResY();
    block->dwRows = engine.screen->Rows();
    return 1;
}

// Works without an open engine. The counter moves on with every call, even one with null rows, so
// the first call after Open uses noise row 0, the next row 1.
void TRVRST_DitherRowRandom(const BYTE* src, BYTE* dst, DWORD length, DWORD level)
{
    trvrst::DitherRow(src, dst, length, level, TheEngine().ditherCalls++);
}

int TRVRST_RasterOneRow(const BYTE* grey, BYTE* out, DWORD fileRow, DWORD outRow, DWORD* setPixels)
{
    (void)fileRow;  // the screen depends on the output row only
    return RasterRow(grey, out, outRow, setPixels, nullptr);
}

int TRVRST_RasterOneRowEx(const BYTE* grey, BYTE* out, DWORD fileRow, DWORD outRow, DWORD* setPixels,
                          DWORD* outBytes)
{
    (void)fileRow;
    return RasterRow(grey, out, outRow, setPixels, outBytes);
}

// Leaves the dither counter alone; the next Open resets it.
void TRVRST_CloseRasterEngine()
{
    TheEngine().screen.reset();
}

}  // extern "C"
