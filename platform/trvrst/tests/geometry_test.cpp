// The engine's geometry as the exchange block reports it, and every refusal of a bad block.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "platform/trvrst/tests/EngineFixture.h"
#include "platform/win32/Path.h"

namespace trvrst_test {

namespace {

// One request and the geometry expected from it. The pitch in mm is 10 / ruling, and the x parts
// of u and v scale with resX, the y parts with resY, each rounded to whole pixels. At 20 p/mm,
// ruling 20 and 15 degrees the pitch is 10 pixels: 9.66 rounds to 10 and 2.59 to 3, so u is (10,
// 3) and v is (-3, 10).
struct GeometryCase {
    const char* name;
    double resX, resY, ruling, angle;
    WORD kind;
    long ux, uy, vx, vy;  // 0 0 0 0: not a lattice kind
    // For the lattice kinds the area is ux * vy - uy * vx, for example 10 * 10 + 3 * 3 = 109. At
    // 45 degrees it is 49 + 49 = 98, yet the pattern already repeats after 14 pixels in both
    // directions.
    DWORD cellArea, tileRows, tileColumns;
    DWORD outputLength;  // L'
};

class Geometry : public TrvRstEngine, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(Geometry, BlockAndTile)
{
    const GeometryCase& c = GetParam();
    tagSONFLYDATA block = CircleBlock();
    block.dbResX = c.resX;
    block.dbResY = c.resY;
    block.dbRuling = c.ruling;
    block.dbAngle = c.angle;
    block.wRasterKind = c.kind;
    const char* dot = "C:\\PATT\\DOT35.RDF";
    if (c.kind == trvrst::kDotFile) {
        // The file must exist before Open reads it. Three cells wide and five high give a tile of
        // 5 rows and 3 columns.
        WriteDotFile(dot, 3, 5, std::vector<BYTE>(15, 9));
        block.pszDotPath = dot;
    }
    // The request is copied before Open changes the block. A screen built from the adjusted length
    // and resolution would start from another request than the one the table describes.
    const tagSONFLYDATA original = block;
    block.dwReserved12 = 0xA5A5A5A5u;
    block.dbOffsetPerRepeat = 7.5;
    block.wCombinedRow = 3;
    ASSERT_EQ(TRVRST_OpenRasterEngine(&block), 1);
    EXPECT_EQ(block.dwOutputLength, c.outputLength);
    // Resolution Y changes in step with the output length, so the length in mm stays the same. For
    // circle15, 12753 pixels at 19.9265625 p/mm are still the 640 mm of 12800 pixels at 20 p/mm.
    EXPECT_DOUBLE_EQ(block.dbResY, c.resY * c.outputLength / 12800.0);
    EXPECT_DOUBLE_EQ(block.dbResX, c.resX);
    // Rows are the width times resolution X, rounded: 300 x 20 gives 6000, and 300 x 13.3333 =
    // 3999.99 gives 4000.
    EXPECT_EQ(block.dwRows, static_cast<DWORD>(std::floor(300.0 * c.resX + 0.5)));
    // Fields the engine does not own stay as the caller filled them.
    EXPECT_EQ(block.dwReserved12, 0xA5A5A5A5u);
    EXPECT_EQ(block.dbOffsetPerRepeat, 7.5);
    EXPECT_EQ(block.wCombinedRow, 3);
    EXPECT_EQ(block.dwInputLength, 6400u);

    // The block does not report the lattice or the tile, so a screen built directly from the same
    // request supplies them.
    const auto screen = ScreenOf(original);
    ASSERT_NE(screen, nullptr);
    if (c.ux != 0 || c.uy != 0 || c.vx != 0 || c.vy != 0) {
        EXPECT_EQ(screen->LatticeU(0), c.ux);
        EXPECT_EQ(screen->LatticeU(1), c.uy);
        EXPECT_EQ(screen->LatticeV(0), c.vx);
        EXPECT_EQ(screen->LatticeV(1), c.vy);
    }
    EXPECT_EQ(screen->CellArea(), c.cellArea);
    EXPECT_EQ(screen->TileRows(), c.tileRows);
    EXPECT_EQ(screen->TileColumns(), c.tileColumns);
    EXPECT_EQ(screen->OutputLength(), c.outputLength);
}

// Each expected output length is the multiple of the tile's columns nearest to 12800, so that the
// pattern closes on itself at the end of a row: 117 x 109 = 12753, 914 x 14 = 12796, 221 x 58 =
// 12818 and 4267 x 3 = 12801. Tiles of 1, 10 and 256 columns divide 12800 and leave it as it is.
INSTANTIATE_TEST_SUITE_P(
    TrvRst32, Geometry,
    ::testing::Values(GeometryCase{"circle15", 20, 20, 20, 15, trvrst::kCircle, 10, 3, -3, 10, 109, 109, 109, 12753},
                      GeometryCase{"circle0", 20, 20, 20, 0, trvrst::kCircle, 10, 0, 0, 10, 100, 10, 10, 12800},
                      GeometryCase{"circle45", 20, 20, 20, 45, trvrst::kCircle, 7, 7, -7, 7, 98, 14, 14, 12796},
                      GeometryCase{"unequal", 13.3333, 30, 27, 15, trvrst::kChessboard, 5, 3, -1, 11, 58, 58, 58,
                                   12818},
                      GeometryCase{"twoLevel", 20, 20, 20, 15, trvrst::kTwoLevel, 0, 0, 0, 0, 1, 1, 1, 12800},
                      GeometryCase{"random", 20, 20, 20, 15, trvrst::kRandom, 0, 0, 0, 0, 65536, 256, 256, 12800},
                      GeometryCase{"dot3x5", 20, 20, 20, 15, trvrst::kDotFile, 0, 0, 0, 0, 15, 5, 3, 12801}),
    [](const ::testing::TestParamInfo<GeometryCase>& info) { return std::string(info.param.name); });

// One way to spoil a good block, with the error code and the log text that must follow.
struct RefusalCase {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; the NaN and infinity
    // constants are at namespace scope.
    void (*change)(tagSONFLYDATA&);
    DWORD code;
    const char* line;  // a part of the log line
};

class Refusal : public TrvRstEngine, public ::testing::WithParamInterface<RefusalCase> {};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST_P(Refusal, ReturnsZeroWithCodeAndLine)
{
    const RefusalCase& c = GetParam();
    // An engine that is open before a refused Open is gone after it.
    tagSONFLYDATA good = CircleBlock();
    // This Open has to succeed, or the zero returns of the row calls at the end would not show
    // that the refused Open dropped the engine.
    ASSERT_EQ(TRVRST_OpenRasterEngine(&good), 1);
    tagSONFLYDATA block = CircleBlock();
    c.change(block);
    // Only lines logged after this point are searched, so that an earlier line cannot satisfy the
    // case.
    const size_t before = testing_support::LogLines().size();
    EXPECT_EQ(TRVRST_OpenRasterEngine(&block), 0);
    EXPECT_EQ(TRVERROR_GetLastError(), c.code);
    const auto lines = testing_support::LogLines();
    bool found = false;
    for (size_t i = before; i < lines.size(); ++i)
        found = found || lines[i].find(c.line) != std::string::npos;
    EXPECT_TRUE(found) << "no log line with \"" << c.line << "\"";
    // The row calls then refuse too.
    std::vector<BYTE> grey(6400, 128), out(128000);
    DWORD set = 7, bytes = 7;
    EXPECT_EQ(TRVRST_RasterOneRow(grey.data(), out.data(), 0, 0, &set), 0);
    EXPECT_EQ(TRVRST_RasterOneRowEx(grey.data(), out.data(), 0, 0, &set, &bytes), 0);
}

// The log text tells which check refused the block: 1000.5 p/mm must fail on resolution X, while
// tileLarge stays at 1000 p/mm and must fail on the tile. Bad values give 2109; a dot file that is
// not there, or has no path, gives 4504.
INSTANTIATE_TEST_SUITE_P(
    TrvRst32, Refusal,
    ::testing::Values(
        RefusalCase{"inputZero", [](tagSONFLYDATA& b) { b.dwInputLength = 0; }, 2109, "input length 0"},
        RefusalCase{"inputLong", [](tagSONFLYDATA& b) { b.dwInputLength = 1048577; }, 2109, "input length"},
        RefusalCase{"outputZero", [](tagSONFLYDATA& b) { b.dwOutputLength = 0; }, 2109, "output length 0"},
        RefusalCase{"outputLong", [](tagSONFLYDATA& b) { b.dwOutputLength = 1048577; }, 2109, "output length"},
        RefusalCase{"resXZero", [](tagSONFLYDATA& b) { b.dbResX = 0.0; }, 2109, "resolution X"},
        RefusalCase{"resXHigh", [](tagSONFLYDATA& b) { b.dbResX = 1000.5; }, 2109, "resolution X"},
        RefusalCase{"resYNaN", [](tagSONFLYDATA& b) { b.dbResY = kNaN; }, 2109, "resolution Y"},
        RefusalCase{"resYNegative", [](tagSONFLYDATA& b) { b.dbResY = -20.0; }, 2109, "resolution Y"},
        RefusalCase{"rulingZero", [](tagSONFLYDATA& b) { b.dbRuling = 0.0; }, 2109, "ruling"},
        RefusalCase{"rulingHigh", [](tagSONFLYDATA& b) { b.dbRuling = 1001.0; }, 2109, "ruling"},
        RefusalCase{"angleNaN", [](tagSONFLYDATA& b) { b.dbAngle = kNaN; }, 2109, "angle"},
        RefusalCase{"angleInfinite", [](tagSONFLYDATA& b) { b.dbAngle = kInf; }, 2109, "angle"},
        RefusalCase{"level", [](tagSONFLYDATA& b) { b.wLevel = 256; }, 2109, "level 256"},
        RefusalCase{"kind3", [](tagSONFLYDATA& b) { b.wRasterKind = 3; }, 2109, "raster kind 3"},
        RefusalCase{"kind8", [](tagSONFLYDATA& b) { b.wRasterKind = 8; }, 2109, "raster kind 8"},
        RefusalCase{"kind9", [](tagSONFLYDATA& b) { b.wRasterKind = 9; }, 2109, "raster kind 9"},
        RefusalCase{"widthNaN", [](tagSONFLYDATA& b) { b.dbWidth = kNaN; }, 2109, "width"},
        RefusalCase{"cellEmpty",
                    [](tagSONFLYDATA& b) {
                        // The pitch is 0.5 mm, or 0.0005 pixels in y, so both y parts become 0.
                        // That leaves u (10, 0) and v (-3, 0), whose area is 0.
                        b.dbResY = 0.001;  // both v and u round to nothing around the drum
                    },
                    2109, "cell area"},
        RefusalCase{"tileLarge",
                    [](tagSONFLYDATA& b) {
                        // The pitch is 20000 pixels, so the cell area comes to about 400 million
                        // pixels.
                        b.dbRuling = 0.5;  // 20 mm cells at 1000 p/mm
                        b.dbResX = b.dbResY = 1000.0;
                    },
                    2109, "tile"},
        RefusalCase{"dotMissing",
                    [](tagSONFLYDATA& b) {
                        b.wRasterKind = trvrst::kDotFile;
                        b.pszDotPath = "C:\\PATT\\NONE.RDF";
                    },
                    4504, "C:\\PATT\\NONE.RDF"},
        RefusalCase{"dotWithoutPath", [](tagSONFLYDATA& b) { b.wRasterKind = trvrst::kDotFile; }, 4504,
                    "raster dot"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(TrvRstEngine, NullBlockIsRefused)
{
    EXPECT_EQ(TRVRST_OpenRasterEngine(nullptr), 0);
    EXPECT_EQ(TRVERROR_GetLastError(), 2109u);
    EXPECT_EQ(testing_support::CountLines("TRVRST_OpenRasterEngine: no block "), 1u);
}

// Malformed dot files: refused with 1021 and the path.
TEST_F(TrvRstEngine, MalformedDotFilesAreRefused)
{
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
    };
    trvrst::CRasterDot dot;
    dot.width = 3;
    dot.height = 5;
    dot.cells.assign(15, 1);
    const std::vector<BYTE> whole = trvrst::WriteRasterDot(dot);
    // The valid file has 98 + 15 = 113 bytes. The first case stops one byte short of a full
    // header, the second one byte short of the last cell.
    std::vector<Case> cases = {
        {"short header", std::vector<BYTE>(whole.begin(), whole.begin() + 97)},
        {"short cells", std::vector<BYTE>(whole.begin(), whole.end() - 1)},
    };
    // Overwrites one little-endian word in a copy of the valid file, so that each case differs
    // from it in a single field; 4097 is stored as 0x01, 0x10.
    auto withWord = [&](size_t at, WORD value) {
        std::vector<BYTE> b = whole;
        b[at] = static_cast<BYTE>(value);
        b[at + 1] = static_cast<BYTE>(value >> 8);
        return b;
    };
    cases.push_back({"kind 2", withWord(0, 2)});
    cases.push_back({"width 0", withWord(4, 0)});
    cases.push_back({"height 0", withWord(6, 0)});
    cases.push_back({"width 4097", withWord(4, 4097)});
    cases.push_back({"height 4097", withWord(6, 4097)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path host = win32::ToHostPath("C:\\PATT\\BAD.RDF").path;
        std::filesystem::create_directories(host.parent_path());
        // The cases share one path, so each write has to replace the file of the case before.
        std::ofstream(host, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        tagSONFLYDATA block = CircleBlock();
        block.wRasterKind = trvrst::kDotFile;
        block.pszDotPath = "C:\\PATT\\BAD.RDF";
        // Without the clear, the 1021 left by the previous case could hide a missing error in this
        // one.
        TRVERROR_ClearError();
        EXPECT_EQ(TRVRST_OpenRasterEngine(&block), 0);
        EXPECT_EQ(TRVERROR_GetLastError(), 1021u);
    }
    size_t named = 0;
    for (const std::string& line : testing_support::LogLines())
        named += line.rfind("TRVRST_OpenRasterEngine: raster dot C:\\PATT\\BAD.RDF not valid", 0) == 0 ? 1 : 0;
    // Two shortened files and five changed words make seven refusals, with one log line each.
    EXPECT_EQ(named, 7u);
}

TEST_F(TrvRstEngine, OpenReplacesAndCloseTwiceIsHarmless)
{
    tagSONFLYDATA block = CircleBlock();
    ASSERT_EQ(TRVRST_OpenRasterEngine(&block), 1);
    tagSONFLYDATA twoLevel = CircleBlock();
    twoLevel.wRasterKind = trvrst::kTwoLevel;
    ASSERT_EQ(TRVRST_OpenRasterEngine(&twoLevel), 1);
    // The packed output of 12800 pixels takes 1600 bytes.
    std::vector<BYTE> grey(6400, 128), out(1600);
    DWORD set = 0;
    ASSERT_EQ(TRVRST_RasterOneRow(grey.data(), out.data(), 0, 0, &set), 1);
    // Grey 128 is above the block's level of 127, so the two-level screen sets every output pixel.
    EXPECT_EQ(set, 12800u);  // the two-level screen, not the circle
    // Null buffers are refused while the engine is open; the last call has good buffers and is
    // refused because the engine is closed.
    EXPECT_EQ(TRVRST_RasterOneRow(nullptr, out.data(), 0, 0, &set), 0);
    EXPECT_EQ(TRVRST_RasterOneRow(grey.data(), nullptr, 0, 0, &set), 0);
    TRVRST_CloseRasterEngine();
    TRVRST_CloseRasterEngine();
    EXPECT_EQ(TRVRST_RasterOneRow(grey.data(), out.data(), 0, 0, &set), 0);
}

}  // namespace
}  // namespace trvrst_test
