// Helpers of the raster engine's tests: a block filled as the engraving job fills it, and the
// engine's log and last error.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Station/trverr32/Trverr32.h"
#include "platform/trvrst/RasterScreen.h"
#include "platform/trvrst/TrvRst32.h"
#include "testing/ports/LogLines.h"

namespace trvrst_test {

// The circle screen of 20 p/mm at 20 lines/cm and 15 degrees, rows of 6400 grey pixels for
// 12800 output pixels.
inline tagSONFLYDATA CircleBlock()
{
    tagSONFLYDATA block{};
    block.dwInputLength = 6400;
    block.dwOutputLength = 12800;
    block.dbWidth = 300.0;
    block.dbResX = 20.0;
    block.dbResY = 20.0;
    block.dbAngle = 15.0;
    block.dbRuling = 20.0;
    block.wRasterKind = trvrst::kCircle;
    block.wLevel = 127;
    return block;
}

inline trvrst::ScreenParams ParamsOf(const tagSONFLYDATA& block)
{
    trvrst::ScreenParams p;
    p.inputLength = block.dwInputLength;
    p.outputLength = block.dwOutputLength;
    p.width = block.dbWidth;
    p.byteOutput = block.dwByteOutput != 0;
    p.runLength = block.dwRunLength != 0;
    p.resX = block.dbResX;
    p.resY = block.dbResY;
    p.angle = block.dbAngle;
    p.ruling = block.dbRuling;
    p.kind = block.wRasterKind;
    p.level = block.wLevel;
    if (block.pszDotPath != nullptr)
        p.dotPath = block.pszDotPath;
    return p;
}

inline std::unique_ptr<trvrst::CRasterScreen> ScreenOf(const tagSONFLYDATA& block)
{
    trvrst::ScreenError error;
    auto screen = trvrst::CRasterScreen::Create(ParamsOf(block), &error);
    EXPECT_NE(screen, nullptr) << error.line;
    return screen;
}

// Writes a dot file of the given cells at a drive path of the test's data root.
void WriteDotFile(const char* path, int width, int height, const std::vector<BYTE>& cells);

class TrvRstEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::SendLogToFile();
        TRVERROR_ClearError();
    }
    void TearDown() override { TRVRST_CloseRasterEngine(); }
};

}  // namespace trvrst_test
