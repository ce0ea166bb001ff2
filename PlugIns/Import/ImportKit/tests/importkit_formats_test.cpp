// The older design file, archive and publication filters, driven as the host drives them over
// the FakePatternProxy: golden files built field by field by the writers of testing/designfiles,
// the pattern settings each gives, the lines' pixels, and malformed files, which must be refused
// in ReadImportHeader before the proxy has seen a call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Basic/APP/ccmbridge/CcmBridge.h"
#include "PlugIns/Import/ImportKit/ArchiveLineDecoder.h"
#include "PlugIns/Import/ImportKit/ImportFilter7000.h"
#include "PlugIns/Import/ImportKit/tests/FormatGoldens.h"
#include "testing/import/ImportTestHost.h"

namespace importkit_formats_test {

using namespace import_testing;
using namespace import_goldens;

// Holds what one run through the filter produced. A failed step ends the run, so fields of later
// steps keep their defaults: after a refused header, width is 0 and lines is empty.
struct Imported {
    std::string failedStep;  // empty when every step succeeded
    Record record;
    // Indexed by the line number x whatever order the lines were asked in, with each pixel widened
    // to 32 bits. A line that was not asked for stays empty.
    std::vector<std::vector<uint32_t>> lines;
    std::vector<uint32_t> overview;
    unsigned int width = 0, height = 0;
    double resX = 0, resY = 0, drop = 0;
    _EColorMode mode = ColorMode_None;
    size_t callsAtHeader = 0;  // proxy calls during ReadImportHeader
};

// The host's sequence: SetPattern, ReadImportHeader, PreImportLines, every line (in the order
// given, else 0, 1, 2 ...), PostImportLines.
Imported Import(ImportScope& scope, const std::string& name, const std::vector<uint8_t>& bytes,
                int32_t offset = 0, std::vector<unsigned int> order = {})
{
    WriteDesignFile(name, bytes);
    // A nonzero offset also switches on the flag in front of it, so offset 0 is a plain import and
    // 3 is a file combined behind existing screens.
    CComPtr<IOmbraCreate> filter = MakeImportFilter(name, 0, 0, offset != 0, offset);
    Imported result;
    CComPtr<IImportFilter> inner = InnerOf(filter);
    CComPtr<IImportFilterOmbra> ombra;
    // The result is not looked at here because a failed query leaves ombra null, which the test
    // below catches together with a missing inner filter.
    filter->QueryInterface(IID_IImportFilterOmbra, reinterpret_cast<void**>(&ombra));
    if (!inner || !ombra) {
        result.failedStep = "Create";
        return result;
    }
    ombra->SetPattern(reinterpret_cast<IPattern*>(scope.registrar->GetUnknown()));
    scope.proxy->pattern.Release();
    // The proxy belongs to the scope and outlives this import. Clearing its calls here means that
    // CallsOf after Import shows the latest import alone, and that callsAtHeader counts from zero.
    scope.proxy->calls.clear();
    // Reads the error record while the filter is still alive, then returns a copy of the result
    // filled so far. On success the record is not read, so it keeps its default.
    auto fail = [&](const char* step) {
        result.failedStep = step;
        result.record = RecordOf(filter);
        return result;
    };
    const HRESULT header = inner->ReadImportHeader();
    // Counted before the result is tested, so that refused files carry the number too; the
    // malformed file tests need it to be 0.
    result.callsAtHeader = scope.proxy->calls.size();
    if (FAILED(header))
        return fail("ReadImportHeader");
    inner->GetWidthPixel(&result.width);
    inner->GetHeightPixel(&result.height);
    inner->GetResX(&result.resX);
    inner->GetResY(&result.resY);
    inner->GetDropMM(&result.drop);
    inner->GetColorMode(&result.mode);
    // The overview comes back in memory the caller has to release with CoTaskMemFree, hence the
    // copy into the vector first. A failing call only leaves result.overview empty and does not
    // end the import. Widening ow to size_t keeps the product out of 32-bit arithmetic.
    unsigned int ow = 0, oh = 0;
    unsigned int* view = nullptr;
    if (SUCCEEDED(inner->GetTrcOverview(&ow, &oh, &view)) && view) {
        result.overview.assign(view, view + size_t{ow} * oh);
        CoTaskMemFree(view);
    }
    if (FAILED(inner->PreImportLines()))
        return fail("PreImportLines");
    // Grey and bilevel files deliver one byte per pixel, the other modes four. The line object
    // must be made to match, since a line of another size is refused by ImportLine.
    const bool narrow = result.mode == ColorMode_GreyShade || result.mode == ColorMode_BiLevel;
    if (order.empty()) {
        for (unsigned int x = 0; x < result.width; ++x)
            order.push_back(x);
    }
    // Lines run along the height: there are width of them, each height pixels long. An entry of
    // order at or above the width is therefore meant only for imports whose ImportLine must fail,
    // because an accepted one would be stored outside this vector.
    result.lines.resize(result.width);
    for (unsigned int x : order) {
        CComPtr<ILineData> line = MakeLine(narrow ? 1 : 4, result.height);
        if (FAILED(inner->ImportLine(x, line, 0, 0, 1)))
            return fail("ImportLine");
        // Archive screens are added in compressed mode, so the line is expanded before its pixels
        // are read directly.
        line->Uncompress();
        if (narrow) {
            // Narrow pixels are appended while wide ones replace the whole vector. An order that
            // names a line twice is thus only usable with a wide mode; in a narrow one the line
            // would come out at double length.
            for (uint8_t v : PixelsOf<uint8_t>(line))
                result.lines[x].push_back(v);
        } else {
            result.lines[x] = PixelsOf<uint32_t>(line);
        }
    }
    inner->PostImportLines();
    return result;
}

// Keeps the order of the calls, which CallsOf for a single method cannot show, so a test can check
// which method came first.
std::vector<std::string> NamesOf(const FakePatternProxy& proxy)
{
    std::vector<std::string> names;
    for (const auto& call : proxy.calls)
        names.push_back(call.method);
    return names;
}

class ArchiveScope : public ImportScope {
public:
    // Tests that decode archive lines need this server registered. Those that expect an archive to
    // be refused in the header get by with a plain ImportScope. EXPECT is used because the ASSERT
    // macros return from the function, which a constructor does not allow.
    ArchiveScope() { EXPECT_EQ(com::RegisterServerModule(TARVO_LINEWORKS_SERVER), S_OK); }
};

// ---- .grt -------------------------------------------------------------------------------------

TEST(ImportFilter7000, GreyFilesOfBothLayoutsGiveInvertedLinesAndOneScreen)
{
    ImportScope scope;
    for (bool layout : {false, true}) {
        SCOPED_TRACE(layout);
        const Col7000Fixture f = GrtFixture(layout);
        // The comment holds both special characters: '#' must come back as a line break and '$'
        // must not appear in the remarks, so "x#y$" gives "x\ny".
        const Imported got = Import(scope, "C:\\IMPORT\\G.GRT", WithComment(f, "x#y$"));
        ASSERT_EQ(got.failedStep, "") << got.record.error;
        EXPECT_EQ(got.width, 4u);
        EXPECT_EQ(got.height, 8u);
        EXPECT_DOUBLE_EQ(got.resY, 20.0);
        EXPECT_DOUBLE_EQ(got.drop, 1.0);
        // Grey values are stored the other way round from the line's pixels: a stored 0 must give
        // 255 and a stored 255 must give 0.
        for (uint32_t r = 0; r < 4; ++r) {
            for (uint32_t i = 0; i < 8; ++i)
                EXPECT_EQ(got.lines[r][i], 255u - f.rowData[r][i]);
        }
        // Source row r is overview row 149 - r, grey; the remarks come from the layout's block.
        EXPECT_EQ(got.overview[149 * 150 + 3], f.overview[3] * 0x010101u);
        // Byte 300 of the source is row 2, column 0, as 300 = 2 * 150, and lands in row 147. The
        // factor 0x010101 repeats the byte in all three channels: 0x2A becomes 0x2A2A2A.
        EXPECT_EQ(got.overview[(149 - 2) * 150], f.overview[300] * 0x010101u);
        ASSERT_EQ(scope.proxy->CallsOf("SetRemarks").size(), 1u);
        EXPECT_EQ(scope.proxy->CallsOf("SetRemarks")[0].text, "x\ny");
        const auto colours = scope.proxy->CallsOf("SetColor");
        ASSERT_EQ(colours.size(), 1u);
        const auto added = scope.proxy->CallsOf("AddScreen");
        ASSERT_EQ(added.size(), 1u);
        EXPECT_EQ(added[0].args[0], HalftoneMode_256);
        // The opacity has to be set before any other call on the proxy, which makes the order part
        // of what is tested here.
        EXPECT_EQ(NamesOf(*scope.proxy).front(), "SetPatternOpacity");
    }
}

TEST(ImportFilter7000, GreyRecordsGiveTheEngraverAndRasterSettings)
{
    ImportScope scope;
    const Imported got = Import(scope, "C:\\IMPORT\\R.GRT", GrtWithRecords());
    ASSERT_EQ(got.failedStep, "") << got.record.error;
    const FakePatternProxy& p = *scope.proxy;
    ASSERT_EQ(p.CallsOf("SetDevice").size(), 1u);
    // The first argument is the screen number, the offset plus one, so a plain import writes to
    // screen 1.
    EXPECT_EQ(p.CallsOf("SetDevice")[0].args, (std::vector<long long>{1, DeviceEngraver}));
    EXPECT_EQ(p.CallsOf("SetOutputRepeatsInCircumference")[0].args[1], 3);
    EXPECT_EQ(p.CallsOf("SetOutputCircumference")[0].values[0], 640.0);
    EXPECT_EQ(p.CallsOf("SetOutputHeight")[0].values[0], 640.0);  // the circumference
    EXPECT_EQ(p.CallsOf("SetOutputWidth")[0].values[0], 1600.0);
    EXPECT_EQ(p.CallsOf("SetOutputPulseLength")[0].values[0], 2.5);
    EXPECT_EQ(p.CallsOf("SetOutputDrop")[0].values[0], 3.0);
    EXPECT_EQ(p.CallsOf("SetEngraverOutputMode")[0].args[1], 2);  // 9 is no mode
    EXPECT_TRUE(p.CallsOf("SetPlotterOutputMode").empty());
    const auto raster = p.CallsOf("SetRasterParameter");
    ASSERT_EQ(raster.size(), 1u);
    EXPECT_EQ(raster[0].args, (std::vector<long long>{1, 0, RasterCorrNone}));
    EXPECT_EQ(raster[0].values, (std::vector<double>{45.0, 60.0, 51.0}));
    const auto hres = p.CallsOf("SetOutputHRes");
    // The horizontal resolution is written twice in one import. The later call is the one that
    // stays in effect, so hres[1] is compared and not hres[0].
    ASSERT_EQ(hres.size(), 2u);
    EXPECT_EQ(hres[1].values[0], 12.5);
    EXPECT_EQ(p.CallsOf("SetOutputVRes")[0].values[0], 25.0);
    const auto graph = p.CallsOf("SetRasterGraph");
    ASSERT_EQ(graph.size(), 1u);
    ASSERT_EQ(graph[0].table.size(), 256u);
    EXPECT_EQ(graph[0].table[127], 2047);
    EXPECT_EQ(graph[0].table[0], 0);
    EXPECT_EQ(p.CallsOf("SetOutputable")[0].args, (std::vector<long long>{1, 1}));
    EXPECT_EQ(p.CallsOf("SetRemarks")[0].text, "ab\ncd");
}

TEST(ImportFilter7000, RasterLevelsAndDevicesMapThroughTheirTables)
{
    struct Case {
        // The code goes to offset 12 of the raster record and the level to offset 14. The other
        // three are compared with args[1], args[2] and values[2] of SetRasterParameter. The last
        // row, for example, writes code 0 and level 127 and must give mode 0, no correction and
        // 51.
        int16_t code, level;
        long long mode, corr;
        double expectLevel;
    } cases[] = {{0, 255, 0, RasterCorrNone, 0}, {3, -1, 4, RasterCorrNone, 50}, {5, -2, 6, RasterCorrRaster, 50},
                 {9, -3, 1, RasterCorrRaster, 50}, {0, 127, 0, RasterCorrNone, 51}};
    ImportScope scope;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        std::vector<uint8_t> b = GrtWithRecords();
        // The header word at 108 holds the position of the raster record, and the one at 112 that
        // of the output record. Taking the position from the file keeps the patch right if the
        // golden file's layout moves.
        const uint32_t raster = GetU32(b, 108);
        PutU16(b, raster + 12, static_cast<uint16_t>(c.code));
        // Negative levels go in as their 16-bit pattern, -1 as 0xFFFF. They stand for special
        // cases: -1, -2 and -3 all give 50, whereas 255 gives 0.
        PutU16(b, raster + 14, static_cast<uint16_t>(c.level));
        ASSERT_EQ(Import(scope, "C:\\IMPORT\\L.GRT", b).failedStep, "");
        // With at(0) a missing call throws and fails this test, where plain indexing into an empty
        // vector would be undefined.
        const auto call = scope.proxy->CallsOf("SetRasterParameter").at(0);
        EXPECT_EQ(call.args[1], c.mode);
        EXPECT_EQ(call.args[2], c.corr);
        EXPECT_EQ(call.values[2], c.expectLevel);
    }
    // The plotter (80 = 0, 82 != 0), mode 7 giving 0; with both 0 nothing is written.
    for (int plotter : {1, 0}) {
        std::vector<uint8_t> b = GrtWithRecords();
        const uint32_t output = GetU32(b, 112);
        PutU16(b, output + 80, 0);
        PutU16(b, output + 82, static_cast<uint16_t>(plotter));
        PutU16(b, output + 164, 7);
        ASSERT_EQ(Import(scope, "C:\\IMPORT\\P.GRT", b).failedStep, "");
        // The three branches exclude each other: the unpatched file selects the engraver, a zero
        // at 80 with a nonzero word at 82 the plotter, and two zeros no device, in which case
        // SetDevice must not be called at all.
        EXPECT_EQ(scope.proxy->CallsOf("SetDevice").size(), plotter ? 1u : 0u);
        EXPECT_EQ(scope.proxy->CallsOf("SetPlotterOutputMode").size(), plotter ? 1u : 0u);
        if (plotter) {
            EXPECT_EQ(scope.proxy->CallsOf("SetPlotterOutputMode")[0].args[1], 0);
        }
        // The repeat count, which the engraver file does set, must be missing for the plotter as
        // well as for no device.
        EXPECT_TRUE(scope.proxy->CallsOf("SetOutputRepeatsInCircumference").empty());
    }
}

TEST(ImportFilter7000, ACombinedFileSetsScreenOffsetPlusOneWithoutOpacityOrComments)
{
    ImportScope scope;
    // Five screens leave room for the target: offset 3 addresses screen 4.
    scope.proxy->screens = 5;
    ASSERT_EQ(Import(scope, "C:\\IMPORT\\C.GRT", GrtWithRecords(), 3).failedStep, "");
    EXPECT_TRUE(scope.proxy->CallsOf("SetPatternOpacity").empty());
    EXPECT_TRUE(scope.proxy->CallsOf("SetRemarks").empty());
    EXPECT_EQ(scope.proxy->CallsOf("SetDevice")[0].args[0], 4);
    // Here the screen number is the second argument. With a plain import both arguments are 1, so
    // only an offset tells them apart.
    EXPECT_EQ(scope.proxy->CallsOf("SetOutputable")[0].args[1], 4);
    EXPECT_EQ(scope.proxy->CallsOf("SetColor")[0].args[0], 4);
}

// ---- overviews, palettes and line decoding ----------------------------------------------------

TEST(ImportFilter7000, ColourFilesDecodeTheirPixelForms)
{
    ImportScope scope;
    {  // .c15: the 15-bit formula
        Col7000Fixture f;
        f.extension = ".C15";
        f.rows = 1;
        f.pixels = 4;
        std::vector<uint8_t> row(8);
        // Each word holds three 5-bit channels. A channel of 31 comes out as 0xFC and one of 0 as
        // 0x04, which fits 8 * v + 4. The lowest five bits end in bits 16 to 23 of the pixel, so
        // 0x001F gives 0xFC0404 and 0x7C00 gives 0x0404FC.
        const uint16_t words[] = {0x7FFF, 0x001F, 0x7C00, 0};
        for (int i = 0; i < 4; ++i) {
            // The file stores words with the low byte first: 0x7C00 is written as 00 7C.
            row[2 * i] = static_cast<uint8_t>(words[i]);
            row[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
        }
        f.rowData = {row};
        const Imported got = Import(scope, "C:\\IMPORT\\A.C15", f.Bytes());
        ASSERT_EQ(got.failedStep, "");
        EXPECT_EQ(got.lines[0], (std::vector<uint32_t>{0xFCFCFC, 0xFC0404, 0x0404FC, 0x040404}));
        EXPECT_EQ(got.overview[0], 0xFFFFFFu * 0);  // overview bytes 0 stay 0
    }
    {  // .c24 swaps bytes 0 and 2; the overview is 90000 bytes
        Col7000Fixture f;
        f.extension = ".C24";
        f.rows = 1;
        f.pixels = 2;
        f.rowData = {{1, 2, 3, 4, 5, 6, 7, 8}};
        // Four bytes for each of the 150 * 150 overview pixels make 90000. Pixel 1 of source row 0
        // starts at byte 4 and must give 0x040506, in the bottom row of the result.
        f.overview = Ramp(90000, 1);
        const Imported got = Import(scope, "C:\\IMPORT\\A.C24", f.Bytes());
        ASSERT_EQ(got.failedStep, "");
        // Each pixel takes four file bytes, and the fourth, here 4, is no colour. The mask leaves
        // the top byte of the result out of the comparison.
        EXPECT_EQ(got.lines[0][0] & 0xFFFFFF, 0x010203u);
        EXPECT_EQ(got.lines[0][1] & 0xFFFFFF, 0x050607u);
        EXPECT_EQ(got.overview[149 * 150 + 1], 0x040506u);
    }
    {  // .x24: the float XYZToRGB of the scaled bytes
        Col7000Fixture f;
        f.extension = ".X24";
        f.rows = 1;
        f.pixels = 2;
        f.rowData = {{100, 120, 90, 0, 255, 255, 255, 0}};
        const Imported got = Import(scope, "C:\\IMPORT\\A.X24", f.Bytes());
        ASSERT_EQ(got.failedStep, "");
        for (int i = 0; i < 2; ++i) {
            const uint8_t* p = f.rowData[0].data() + 4 * i;
            // A byte of 255 stands for 100, so 100 gives about 39.2. The scaling is done in float,
            // as the converted channels are then cut to bytes and not rounded: a small difference
            // before the cut could change the result by one.
            const float xyz[3] = {p[0] * 100.0f / 255.0f, p[1] * 100.0f / 255.0f, p[2] * 100.0f / 255.0f};
            float rgb[3];
            XYZToRGB(xyz, rgb);
            const uint32_t want = (uint32_t(uint8_t(rgb[0])) << 16) | (uint32_t(uint8_t(rgb[1])) << 8) | uint8_t(rgb[2]);
            EXPECT_EQ(got.lines[0][i] & 0xFFFFFF, want);
        }
    }
}

TEST(ImportFilter7000, PaletteFilesIndexTheirPaletteOrKeepWideIndices)
{
    ImportScope scope;
    Col7000Fixture f;
    f.extension = ".C08";
    f.rows = 1;
    f.pixels = 3;
    f.palette = GreyPalette();
    f.rowData = {{0, 7, 255}};
    // The three counts cover the full palette, a count too small to limit anything, and a short
    // palette.
    for (uint16_t count : {256, 1, 5}) {
        SCOPED_TRACE(count);
        f.colours = count;
        const Imported got = Import(scope, "C:\\IMPORT\\P.C08", f.Bytes());
        ASSERT_EQ(got.failedStep, "");
        EXPECT_EQ(got.mode, ColorMode_IndexColor);
        // From a count of 2 upwards indices are limited to count - 1; a count of 1 limits nothing.
        // With 5 colours index 255 becomes 4, and palette entry i being (i, 255 - i, i / 2), the
        // pixel must be 0x04FB02. Index 7 becomes 4 as well.
        const uint32_t clamp = count >= 2 ? std::min<uint32_t>(255, count - 1u) : 255u;
        const uint32_t want = (clamp << 16) | ((255 - clamp) << 8) | (clamp / 2);
        EXPECT_EQ(got.lines[0][2], want);
        const uint32_t seven = count >= 2 ? std::min<uint32_t>(7, count - 1u) : 7u;
        EXPECT_EQ(got.lines[0][1], (seven << 16) | ((255 - seven) << 8) | (seven / 2));
        // The palette is the overview's: entry 0 keeps its colour in a palette file.
        EXPECT_EQ(got.overview[0], 0x00FF00u);
    }
    // The colour modes without a palette count: none, and defined colours that define nothing.
    f.colours = 0;
    EXPECT_EQ(Import(scope, "C:\\IMPORT\\N.C08", f.Bytes()).mode, ColorMode_None);
    std::vector<uint8_t> empty = f.Bytes();
    AppendColourRecord(empty, ColourRecordFixture{});
    EXPECT_EQ(Import(scope, "C:\\IMPORT\\E.C08", empty).mode, ColorMode_IndexColor);
    // 300 defined indices: 16-bit words, each an index clamped to 299.
    std::vector<uint8_t> b = f.Bytes();
    // Drops the 8-bit rows, so that the three 16-bit words pushed below take their place at the
    // start of the line data.
    b.resize(f.DataStart());
    for (uint16_t w : {uint16_t{299}, uint16_t{400}, uint16_t{3}}) {
        b.push_back(static_cast<uint8_t>(w));
        b.push_back(static_cast<uint8_t>(w >> 8));
    }
    // Three colours of 100 shades give 300 indices, more than a byte can hold, which is why the
    // pixels are words in this file.
    ColourRecordFixture record;
    record.first = 0;
    record.count = 3;
    record.shades = 100;
    AppendColourRecord(b, record);
    const Imported got = Import(scope, "C:\\IMPORT\\W.C08", b);
    ASSERT_EQ(got.failedStep, "") << got.record.error;
    EXPECT_EQ(got.mode, ColorMode_DefinedColor);
    // The indices themselves are delivered, not palette colours: 299 is 0x12B, 400 is limited to
    // the same value, and 3 stays 3.
    EXPECT_EQ(got.lines[0], (std::vector<uint32_t>{0x12B, 0x12B, 3}));
}

TEST(ImportFilter7000, SeparationLinesOfBothFormsAndTheirTexts)
{
    ImportScope scope;
    {
        const Imported got = Import(scope, "C:\\IMPORT\\B.SEP", SepFile(false));
        ASSERT_EQ(got.failedStep, "") << got.record.error;
        EXPECT_EQ(got.mode, ColorMode_BiLevel);
        EXPECT_EQ(got.lines[0], (std::vector<uint32_t>{255, 0, 255, 0, 0, 0, 0, 0, 0, 255}));
        EXPECT_EQ(got.lines[2], std::vector<uint32_t>(10, 0));
        EXPECT_EQ(got.overview[149 * 150 + 1], 0xFFFFFFu);
        EXPECT_EQ(got.overview[149 * 150], 0u);
        const FakePatternProxy& p = *scope.proxy;
        // The proxy receives UTF-8: the accented letter is C3 A9 and the euro sign E2 82 AC.
        EXPECT_EQ(p.CallsOf("SetCustomer")[0].text, "Caf\xC3\xA9 \xE2\x82\xAC");
        EXPECT_EQ(p.CallsOf("SetChartRemarks")[0].text, "chart \xC3\xA9");
        EXPECT_EQ(p.CallsOf("SetDate")[0].text, "2026-12-18");
        const auto raster = p.CallsOf("SetRasterParameter");
        ASSERT_EQ(raster.size(), 1u);
        EXPECT_EQ(raster[0].args, (std::vector<long long>{1, 0, RasterCorrRaster}));
        EXPECT_EQ(raster[0].values, (std::vector<double>{45.0, 60.0, 0.0}));
        // 5 / 40 is 0.125, which a double holds exactly, so an exact comparison is possible.
        EXPECT_EQ(p.CallsOf("SetOutputDrop")[0].values[0], 5.0 / 40.0);
        EXPECT_EQ(p.CallsOf("SetEngraverOutputMode")[0].args[1], 4);
        EXPECT_EQ(p.CallsOf("SetOutputVRes").size(), 2u);
        EXPECT_TRUE(p.CallsOf("SetOutputPulseLength").empty());
        EXPECT_EQ(p.CallsOf("SetRemarks")[0].text, "");
        EXPECT_EQ(p.CallsOf("AddScreen")[0].args[0], HalftoneMode_2);
    }
    {
        // Runs: the tail of a short line keeps what the line held (a new line's zeros here).
        const Imported got = Import(scope, "C:\\IMPORT\\R.SEP", SepFile(true));
        ASSERT_EQ(got.failedStep, "") << got.record.error;
        EXPECT_EQ(got.lines[0], (std::vector<uint32_t>{255, 255, 255, 0, 0, 255, 255, 255, 255, 255}));
        EXPECT_EQ(got.lines[1], std::vector<uint32_t>(10, 255));
        EXPECT_EQ(got.lines[2], (std::vector<uint32_t>{0, 0, 0, 0, 0, 255, 255, 255, 255, 255}));
        // Coded lines differ in length, so where a line starts follows from the sizes of the lines
        // before it. Asking from the last line back shows that the position is not simply where
        // the previous read stopped.
        const Imported reverse = Import(scope, "C:\\IMPORT\\R.SEP", SepFile(true), 0, {3, 2, 1, 0});
        EXPECT_EQ(reverse.lines, got.lines);
    }
    {
        // Without the overview flag the overview is all black, still 150 x 150.
        std::vector<uint8_t> b = SepFile(false);
        // The word at 72 holds the file's flags; writing 0 takes the overview away while its bytes
        // remain in the file.
        PutU16(b, 72, 0);
        const Imported got = Import(scope, "C:\\IMPORT\\N.SEP", b);
        ASSERT_EQ(got.failedStep, "");
        EXPECT_EQ(got.overview, std::vector<uint32_t>(22500, 0));
    }
}

TEST(ImportFilter7000, LinesAskedInAnyOrderEqualLinesAskedInOrder)
{
    ImportScope scope;
    const std::vector<uint8_t> b = GrtWithRecords();
    const Imported ordered = Import(scope, "C:\\IMPORT\\O.GRT", b);
    const Imported reverse = Import(scope, "C:\\IMPORT\\O.GRT", b, 0, {3, 1, 2, 0});
    ASSERT_EQ(reverse.failedStep, "");
    EXPECT_EQ(reverse.lines, ordered.lines);
}

TEST(ImportFilter7000, LabAndDefinedColoursFillTheBaseColour)
{
    ImportScope scope;
    // This test builds the filter directly instead of through the host's factory, so it has to
    // supply the identity and the error receiver itself. The owner is declared before the filters
    // and is therefore destroyed after them.
    CComPtr<FakePatternProxy> owner = FakePatternProxy::Make();
    importkit::ImportOwner o;
    o.identity = owner->GetUnknown();
    o.errors = owner;
    Col7000Fixture f = GrtFixture(true);
    // With a palette count of 0 the colours come from the colour record appended below.
    f.colours = 0;
    std::vector<uint8_t> b = f.Bytes();
    ColourRecordFixture record;
    record.first = 2;
    record.count = 1;
    record.shades = 4;
    record.entries = {{200, 100, 50, 0, 128, 0}};
    AppendColourRecord(b, record, {{50, 10, 20}, {70, -5, 30}});
    WriteDesignFile("C:\\IMPORT\\LAB.GRT", b);
    CComPtr<IBaseColor> colour;
    ASSERT_EQ(CoCreateInstance(CLSID_BaseColor, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseColor,
                               reinterpret_cast<void**>(&colour)),
              S_OK);
    {
        // The inner block ends this filter before the same file is written again with other flags.
        // The lower-case path names the file written in upper case.
        importkit::CImportFilter7000 filter(o, "c:\\import\\lab.grt");
        ASSERT_EQ(filter.ReadImportHeader(), S_OK);
        filter.FillBaseColor(5, colour, 0);
        float xyz[3], want[3];
        colour->GetXYZ(&xyz[0], &xyz[1], &xyz[2]);
        // Index 5 must take the second Lab row, 70, -5, 30. The expected value goes through the
        // same LabToXYZ, so the test pins which row is chosen and not the conversion itself.
        const float lab[3] = {70, -5, 30};
        LabToXYZ(lab, want);
        EXPECT_FLOAT_EQ(xyz[0], want[0]);
        EXPECT_FLOAT_EQ(xyz[2], want[2]);
    }
    // Without the table: the defined colour's shade / 255 replaces the third LCh component.
    PutU16(b, 30, static_cast<uint16_t>(GetU16(b, 30) & ~8));
    // Only the bit of value 8 in the word at 30 has been cleared. It alone marks the Lab table as
    // present; the table's bytes are still in the file and must be ignored.
    WriteDesignFile("C:\\IMPORT\\LAB.GRT", b);
    importkit::CImportFilter7000 filter(o, "c:\\import\\lab.grt");
    ASSERT_EQ(filter.ReadImportHeader(), S_OK);
    filter.FillBaseColor(2, colour, 0);
    // The expected colour is computed step by step from the entry's 200, 100, 50: to XYZ, to LCh,
    // third component set to 128 / 255 = 0.502, and back to XYZ.
    const float rgb[3] = {200, 100, 50};
    float xyz[3], lch[3];
    RGBToXYZ(rgb, xyz);
    XYZToLch(xyz, lch);
    lch[2] = static_cast<float>(128 / 255.0);
    LchToXYZ(lch, xyz);
    float got[3];
    colour->GetXYZ(&got[0], &got[1], &got[2]);
    EXPECT_FLOAT_EQ(got[1], xyz[1]);
}

// ---- archives ---------------------------------------------------------------------------------

TEST(ImportFilter7000Archive, DecoderCodesAndTables)
{
    importkit::CArchiveLineDecoder8 d;
    d.Init(6, 64, false);
    std::vector<uint8_t> out(6, 0xEE);
    // The code 254 is followed by a value and a one-byte count, so 254 3 2 writes 3 twice. Then
    // 250 7 fills the four pixels still open with 7.
    const std::vector<uint8_t> codes = {254, 3, 2, 250, 7};
    d.DecodeBytes(codes.data(), 5, out.data(), 6, 6, nullptr, false);
    EXPECT_EQ(out, (std::vector<uint8_t>{3, 3, 7, 7, 7, 7}));
    std::vector<uint8_t> long9(9, 0);
    // The code 253 takes a value and a 16-bit count, low byte first: 9, then 5 0, gives five
    // nines. The next run asks for 200 ones where only four pixels are left, and must stop at the
    // line's end.
    const std::vector<uint8_t> run = {253, 9, 5, 0, 254, 1, 200};
    d.DecodeBytes(run.data(), static_cast<uint32_t>(run.size()), long9.data(), 9, 9, nullptr, false);
    EXPECT_EQ(long9, (std::vector<uint8_t>{9, 9, 9, 9, 9, 1, 1, 1, 1}));
    // The table maps the pixels the codes wrote; the tail of a short line stays as it was.
    const std::vector<uint16_t> table(256, 77);
    std::vector<uint8_t> tail(4, 3);
    // Two pixels are coded for a line of four. Both are mapped to 77, while the last two keep
    // their 3 even though the table would map that value too.
    const std::vector<uint8_t> two = {254, 1, 2};
    d.DecodeBytes(two.data(), 3, tail.data(), 4, 4, table.data(), false);
    EXPECT_EQ(tail, (std::vector<uint8_t>{77, 77, 3, 3}));
    // Operands beyond the coded bytes end the line; the rest keeps its values.
    std::vector<uint8_t> cut(4, 0xEE);
    // The 1 is a plain pixel. The 254 after it has its value, 9, but no count, so nothing of that
    // run may be written.
    const std::vector<uint8_t> shortCodes = {1, 254, 9};
    d.DecodeBytes(shortCodes.data(), 3, cut.data(), 4, 4, nullptr, false);
    EXPECT_EQ(cut, (std::vector<uint8_t>{1, 0xEE, 0xEE, 0xEE}));
    // A separation run of 0xFF is cut at the bit buffer.
    importkit::CArchiveLineDecoder8 s;
    s.Init(10, 64, true);
    // Filled with a value that the codes do not produce, so a pixel the decoder failed to write
    // would show.
    std::vector<uint8_t> bits(10, 0xEE);
    const std::vector<uint8_t> ones = {255, 200};
    s.DecodeBytes(ones.data(), 2, bits.data(), 10, 10, nullptr, true);
    EXPECT_EQ(bits, std::vector<uint8_t>(10, 0xFF));
}

TEST(ImportFilter7000Archive, GreyArchiveMapsThroughItsTableAndFlipsLines)
{
    ArchiveScope scope;
    const ArvFixture f = ArvGrey();
    const Imported got = Import(scope, "C:\\IMPORT\\G.ARV", f.Bytes());
    ASSERT_EQ(got.failedStep, "") << got.record.error;
    // Line 3 holds 1, 2, 238, 239, 240, 0, then 5 x 5 and 9, mirrored by the flipper.
    // The grey table: 1, 2, 238, 239, 240 and 0 give 255, 254, 2, 0, 0 and 0.
    const auto grey = [](int i) { return i == 0 || i >= 240 ? 0 : 255 - int((i - 1) * 255 * 0.004201680672268907); };
    // Checks the helper itself before it is used for expected values. The factor is 1 / 238, so 1
    // to 239 spread over 255 down to 0: for 100, 99 * 255 / 238 is 106.07, cut to 106, and 255 -
    // 106 = 149.
    EXPECT_EQ(grey(100), 149);
    std::vector<uint32_t> want = {255, 254, 2, 0, 0, 0};
    // Growing from 6 to 11 entries adds the five pixels of value 5; the 9 after them completes the
    // line of 12.
    want.resize(11, static_cast<uint32_t>(grey(5)));
    want.push_back(static_cast<uint32_t>(grey(9)));
    // The list above is in the order of the codes, but the filter delivers archive lines with
    // their ends swapped, so the expected line is turned round too.
    std::reverse(want.begin(), want.end());
    EXPECT_EQ(got.lines[3], want);
    std::vector<uint32_t> line2 = {uint32_t(grey(3)), uint32_t(grey(3))};
    line2.resize(12, static_cast<uint32_t>(grey(7)));
    std::reverse(line2.begin(), line2.end());
    EXPECT_EQ(got.lines[2], line2);
    for (const auto& call : scope.proxy->CallsOf("AddScreen"))
        EXPECT_EQ(call.args[1], CompressMode_Compressed);
    EXPECT_EQ(scope.proxy->CallsOf("SetRemarks")[0].text, "arch\nive");
    // Overview: palette entries of the bytes, upside down.
    const auto pal = GreyPalette();
    // Byte 1 is row 0, column 1 of the stored overview and is expected in the bottom row. Unlike
    // the lines, the overview takes its colour from the palette and not from the grey table.
    const uint8_t b = f.overview[1];
    EXPECT_EQ(got.overview[149 * 150 + 1], (uint32_t(pal[3 * b]) << 16) | (uint32_t(pal[3 * b + 1]) << 8) | pal[3 * b + 2]);
    // Lines are asked for out of order to show that each one is found through the archive's entry
    // table, whichever was decoded before.
    const Imported reverse = Import(scope, "C:\\IMPORT\\G.ARV", f.Bytes(), 0, {2, 0, 3, 1});
    EXPECT_EQ(reverse.lines, got.lines);
}

TEST(ImportFilter7000Archive, SeparationAndColourArchives)
{
    ArchiveScope scope;
    {
        const Imported got = Import(scope, "C:\\IMPORT\\S.ARV", ArvSep().Bytes());
        ASSERT_EQ(got.failedStep, "") << got.record.error;
        // Twenty pixels are two and a half bytes of bits, so pixels 16 to 19 test a last byte that
        // is only partly used.
        std::vector<uint32_t> first(20, 0);
        for (int i = 0; i < 8; ++i)
            first[i] = 255;
        first[16] = first[18] = 255;
        EXPECT_EQ(got.lines[0], first);
        EXPECT_EQ(got.lines[1], std::vector<uint32_t>(20, 255));
        // A byte of 0 in the overview is white, the reverse of the separation files.
        EXPECT_EQ(got.overview[0], 0xFFFFFFu);
    }
    {
        ArvFixture f = ArvColour();
        f.imageKind = 0x100;  // only the low byte counts
        const Imported got = Import(scope, "C:\\IMPORT\\C.ARV", f.Bytes());
        ASSERT_EQ(got.failedStep, "") << got.record.error;
        const auto pal = GreyPalette();
        // Packs palette entry i as the filter does, first byte in bits 16 to 23. The lines are
        // mirrored here too, which is why the expected indices run from 5 down to 0.
        auto value = [&](int i) { return (uint32_t(pal[3 * i]) << 16) | (uint32_t(pal[3 * i + 1]) << 8) | pal[3 * i + 2]; };
        EXPECT_EQ(got.lines[0], (std::vector<uint32_t>{value(5), value(4), value(3), value(2), value(1), value(0)}));
        EXPECT_EQ(got.lines[2], std::vector<uint32_t>(6, value(9)));
    }
    {
        ArvFixture f = ArvGrey();
        f.imageKind = 0x102;  // grey
        f.colours.entries.resize(3);
        // The entry holds hundredths: 4000, 5000, 6000 stand for the XYZ values 40, 50, 60 used
        // below.
        f.colours.entries[1] = {4000, 5000, 6000, 0, 0, 0};
        f.colours.entries[2][5] = 253;
        const Imported got = Import(scope, "C:\\IMPORT\\L.ARV", f.Bytes());
        ASSERT_EQ(got.failedStep, "") << got.record.error;
        EXPECT_EQ(got.mode, ColorMode_GreyShade);
        const float xyz[3] = {40.0f, 50.0f, 60.0f};
        float lab[3], want[3];
        XYZToLab(xyz, lab);
        // The expected colour makes the trip to Lab and back, since that is how the filter arrives
        // at it. Float rounding on the way is why the comparison allows 1e-3.
        LabToXYZ(lab, want);
        const auto added = scope.proxy->CallsOf("AddScreen");
        ASSERT_EQ(added.size(), 1u);
        EXPECT_NEAR(added[0].xyz[1], want[1], 1e-3);
    }
}

// ---- publication files ------------------------------------------------------------------------

TEST(ImportFilterPUB, EveryTypeDecodesItsLines)
{
    ImportScope scope;
    {
        PubFixture f = Pub(1);
        // Type 1 is grey and inverted like the .grt files: 0x10 is 16, and 255 - 16 = 239, which
        // is 0xEF.
        f.rowData[0][0] = 0x10;
        const Imported got = Import(scope, "C:\\IMPORT\\G.PUB", f.Bytes());
        ASSERT_EQ(got.failedStep, "") << got.record.error;
        EXPECT_EQ(got.lines[0][0], 0xEFu);
        EXPECT_EQ(got.lines[1][2], 255u - f.rowData[1][2]);
        EXPECT_EQ(scope.proxy->CallsOf("SetPatternOpacity")[0].args[0], 10);
        EXPECT_EQ(scope.proxy->CallsOf("AddScreen")[0].xyz[1], 0.0f);
        EXPECT_EQ(got.mode, ColorMode_GreyShade);
    }
    {
        PubFixture f = Pub(3);
        // Bits are read from the highest down, so 0x80 in the second byte sets pixel 8 and nothing
        // before it. A set bit gives 255, without the inversion of the grey type.
        f.rowData[0] = {0x00, 0x80};
        const Imported got = Import(scope, "C:\\IMPORT\\B.PUB", f.Bytes());
        ASSERT_EQ(got.failedStep, "");
        EXPECT_EQ(got.lines[0][8], 255u);
        EXPECT_EQ(got.lines[0][7], 0u);
        EXPECT_EQ(scope.proxy->CallsOf("AddScreen")[0].args[0], HalftoneMode_2);
    }
    {
        PubFixture f = Pub(2);
        const Imported got = Import(scope, "C:\\IMPORT\\P.PUB", f.Bytes());
        ASSERT_EQ(got.failedStep, "");
        const auto pal = GreyPalette();
        const uint8_t b = f.rowData[0][0];
        EXPECT_EQ(got.lines[0][0] & 0xFFFFFF, (uint32_t(pal[3 * b]) << 16) | (uint32_t(pal[3 * b + 1]) << 8) | pal[3 * b + 2]);
        // The opacity depends on the type: 10 for the grey file above, 0 for this palette file.
        EXPECT_EQ(scope.proxy->CallsOf("SetPatternOpacity")[0].args[0], 0);
        EXPECT_EQ(got.mode, ColorMode_IndexColor);
    }
    {
        PubFixture f = Pub(0, 1, 4);
        // The same four words as in the .c15 test, low byte first, must give the same four
        // colours.
        f.rowData[0] = {0xFF, 0x7F, 0x1F, 0x00, 0x00, 0x7C, 0, 0};
        Imported got = Import(scope, "C:\\IMPORT\\H.PUB", f.Bytes());
        ASSERT_EQ(got.failedStep, "");
        for (auto& v : got.lines[0])
            v &= 0xFFFFFF;
        EXPECT_EQ(got.lines[0], (std::vector<uint32_t>{0xFCFCFC, 0xFC0404, 0x0404FC, 0x040404}));
        PubFixture t = Pub(4, 1, 2);
        t.rowData[0] = {1, 2, 3, 4, 5, 6, 7, 8};
        const Imported tc = Import(scope, "C:\\IMPORT\\T.PUB", t.Bytes(), 0, {0, 0});
        ASSERT_EQ(tc.failedStep, "");
        EXPECT_EQ(tc.lines[0][1] & 0xFFFFFF, 0x050607u);
    }
}

// A framework error of a reading step carries the added value 4098; the file object's own errors
// and the failures of PreImportLines keep their number alone.
TEST(ImportFilterPUB, FrameworkErrorsOfTheReadingStepsCarryTheAddedValue)
{
    ImportScope scope;
    const std::vector<uint8_t> pub = Pub(1).Bytes();
    std::vector<uint8_t> type5 = pub;
    PutU16(type5, 32, 5);
    std::vector<uint8_t> noWidth = pub;
    // Offset 4 holds the width and offset 32 the type, the same places the malformed file table
    // patches.
    PutU32(noWidth, 4, 0);
    std::vector<uint8_t> cut = pub;
    cut.resize(99);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        // Empty for the natural order. The file has three lines, so {0, 3} reads one good line and
        // then the first number beyond the width.
        std::vector<unsigned int> order;
        const char* failOn;  // the proxy method scripted to fail, or null
        const char* step;
        // The number the record must end with. A failure scripted into the proxy has to come
        // through unchanged, which 4711 shows.
        int error;
        std::vector<int> additional;
    } cases[] = {
        {"type above 4", type5, {}, nullptr, "ReadImportHeader", 6, {4098}},
        {"width 0", noWidth, {}, nullptr, "ReadImportHeader", 6, {4098}},
        {"line beyond the width", pub, {0, 3}, nullptr, "ImportLine", 5, {4098}},
        {"file cut in the header", cut, {}, nullptr, "ReadImportHeader", 3, {}},
        {"opacity refused", pub, {}, "SetPatternOpacity", "PreImportLines", 4711, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The proxy is shared by all cases, so a failure scripted for one would otherwise spoil
        // the next.
        scope.proxy->failures.clear();
        if (c.failOn)
            scope.proxy->failures[c.failOn] = 4711;
        const Imported got = Import(scope, "C:\\IMPORT\\E.PUB", c.bytes, 0, c.order);
        EXPECT_EQ(got.failedStep, c.step);
        EXPECT_EQ(got.record.error, c.error);
        EXPECT_EQ(got.record.additional, c.additional);
    }
    scope.proxy->failures.clear();

    // A line object of another size is refused in ImportLine with 6 and the added value.
    WriteDesignFile("C:\\IMPORT\\S.PUB", pub);
    CComPtr<IOmbraCreate> filter = MakeImportFilter("C:\\IMPORT\\S.PUB");
    CComPtr<IImportFilter> inner = InnerOf(filter);
    ASSERT_TRUE(inner);
    ASSERT_EQ(inner->ReadImportHeader(), S_OK);
    // The file's lines are 9 pixels long and this one has 2. Neither SetPattern nor PreImportLines
    // has been called, so the refusal comes from the size check alone.
    CComPtr<ILineData> wrong = MakeLine(1, 2);
    EXPECT_EQ(inner->ImportLine(0, wrong, 0, 0, 1), E_FAIL);
    const Record record = RecordOf(filter);
    EXPECT_EQ(record.error, 6);
    EXPECT_EQ(record.additional, std::vector<int>{4098});
}

// ---- malformed files --------------------------------------------------------------------------

struct Bad {
    const char* what;
    const char* name;
    std::vector<uint8_t> bytes;
    // In the table below 0x1044 goes with data that would lie beyond the file's end, 3 with the
    // same in a publication file, 6 with a value out of range, and 5220 with an archive of unknown
    // kind.
    int error;
};

// Works on its own copy, so the golden bytes stay intact for the other rows and calls can be
// nested. Size 2 is needed for 16-bit fields, as writing four bytes would also change the field
// behind them.
std::vector<uint8_t> Patched(std::vector<uint8_t> b, size_t at, uint32_t value, int size = 4)
{
    if (size == 2)
        PutU16(b, at, static_cast<uint16_t>(value));
    else
        PutU32(b, at, value);
    return b;
}

std::vector<uint8_t> Cut(std::vector<uint8_t> b, size_t size)
{
    // The minimum keeps a cut from ever growing the file: a plain resize to a larger size would
    // append zeros.
    b.resize(std::min(b.size(), size));
    return b;
}

std::vector<Bad> BadFiles()
{
    const std::vector<uint8_t> grt = GrtWithRecords();
    const std::vector<uint8_t> old = WithComment(GrtFixture(false), "");
    const std::vector<uint8_t> sep = SepFile(false);
    const std::vector<uint8_t> rle = SepFile(true);
    const std::vector<uint8_t> arv = ArvGrey().Bytes();
    const std::vector<uint8_t> pub = Pub(1).Bytes();
    // Where the line data starts. Cutting ten bytes behind it leaves less than the 4 * 8 bytes of
    // the four lines.
    const uint32_t rows = Col7000Fixture(GrtFixture(true)).DataStart();
    std::vector<uint8_t> withRecord = grt;
    ColourRecordFixture record;
    // One above the limit of 32 defined colours. The same record is reused afterwards with a valid
    // count but no shades.
    record.count = 33;
    AppendColourRecord(withRecord, record);
    std::vector<uint8_t> shadeless = grt;
    record.count = 1;
    record.shades = 0;
    AppendColourRecord(shadeless, record);
    // Many values sit right at a limit: 99, 255 and 45903 are one byte short of headers of 100,
    // 256 and 45904 bytes, and 1000001 is one above the greatest height. 0xFFFFFF00 is -256 as a
    // signed number, and 0x7F800000 is infinity as a float. The palette row keeps the 100-byte
    // header, 27 bytes of lines and 700 of the palette's 768 bytes.
    return {
        {"grt header cut", "C:\\IMPORT\\X.GRT", Cut(grt, 99), 0x1044},
        {"grt layout header cut", "C:\\IMPORT\\X.GRT", Cut(grt, 200), 0x1044},
        {"older header cut", "C:\\IMPORT\\X.GRT", Cut(old, 60), 0x1044},
        {"width 0", "C:\\IMPORT\\X.GRT", Patched(grt, 4, 0), 6},
        {"height above the limit", "C:\\IMPORT\\X.GRT", Patched(grt, 8, 1000001), 6},
        {"resolution 0", "C:\\IMPORT\\X.GRT", Patched(grt, 20, 0), 6},
        {"line offset negative", "C:\\IMPORT\\X.GRT", Patched(grt, 0, 0xFFFFFF00u), 6},
        {"line area beyond the end", "C:\\IMPORT\\X.GRT", Cut(grt, rows + 10), 0x1044},
        {"older lines beyond the end", "C:\\IMPORT\\X.GRT", Cut(old, old.size() - 1), 0x1044},
        {"raster record beyond", "C:\\IMPORT\\X.GRT", Patched(grt, 108, 0x7FFFFFF0u), 0x1044},
        {"output record beyond", "C:\\IMPORT\\X.GRT", Patched(grt, 112, static_cast<uint32_t>(grt.size() - 100)), 0x1044},
        {"colour record beyond", "C:\\IMPORT\\X.GRT", Patched(withRecord, 116, 0x10000000u), 0x1044},
        {"defined colours above 32", "C:\\IMPORT\\X.GRT", withRecord, 6},
        {"defined colours without shades", "C:\\IMPORT\\X.GRT", shadeless, 6},
        {"overview beyond", "C:\\IMPORT\\X.GRT", Cut(grt, 20000), 0x1044},
        {"output record resolution 0", "C:\\IMPORT\\X.GRT", Patched(grt, GetU32(grt, 112) + 64, 0), 6},
        {"sep header cut", "C:\\IMPORT\\X.SEP", Cut(sep, 255), 0x1044},
        {"sep size table cut", "C:\\IMPORT\\X.SEP", Patched(sep, 48, 100000), 0x1044},
        {"sep bitmap line too short", "C:\\IMPORT\\X.SEP", Patched(sep, 256, 1, 2), 6},
        {"sep run line too long", "C:\\IMPORT\\X.SEP", Patched(rle, 256, 32000, 2), 6},
        {"sep sum beyond", "C:\\IMPORT\\X.SEP", Cut(sep, sep.size() - 1), 0x1044},
        {"sep overview beyond", "C:\\IMPORT\\X.SEP", Patched(sep, 196, static_cast<uint32_t>(sep.size())), 0x1044},
        {"sep comment beyond", "C:\\IMPORT\\X.SEP", Patched(Patched(sep, 72, 0x12, 2), 216, 0xFFFFFF), 0x1044},
        {"sep resolution not finite", "C:\\IMPORT\\X.SEP", Patched(sep, 64, 0x7F800000u), 6},
        {"arv too short", "C:\\IMPORT\\X.ARV", Cut(arv, 45903), 0x1044},
        {"arv table beyond", "C:\\IMPORT\\X.ARV", Patched(arv, 45836 + 12, static_cast<uint32_t>(arv.size() - 8)), 0x1044},
        {"arv entries decrease", "C:\\IMPORT\\X.ARV", Patched(arv, 45904 + 4, 45904), 6},
        {"arv entry beyond", "C:\\IMPORT\\X.ARV", Patched(arv, 45904 + 8, 0x7FFFFFFF), 0x1044},
        {"arv line oversized", "C:\\IMPORT\\X.ARV", Patched(arv, 45836 + 4, 5000), 0x1044},
        {"arv unknown kind", "C:\\IMPORT\\X.ARV", Patched(arv, 45836 + 8, 7), 5220},
        {"arv resolution 0", "C:\\IMPORT\\X.ARV", Patched(arv, 16, 0), 6},
        {"pub too short", "C:\\IMPORT\\X.PUB", Cut(pub, 99), 3},
        {"pub lines beyond", "C:\\IMPORT\\X.PUB", Cut(pub, pub.size() - 1), 3},
        {"pub palette beyond", "C:\\IMPORT\\X.PUB", Cut(Pub(2).Bytes(), 100 + 27 + 700), 3},
        {"pub type 5", "C:\\IMPORT\\X.PUB", Patched(pub, 32, 5, 2), 6},
        {"pub width 0", "C:\\IMPORT\\X.PUB", Patched(pub, 4, 0), 6},
    };
}

TEST(ImportFilterFormats, MalformedFilesAreRefusedBeforeTheProxySeesACall)
{
    ImportScope scope;
    for (const Bad& bad : BadFiles()) {
        SCOPED_TRACE(bad.what);
        const Imported got = Import(scope, bad.name, bad.bytes);
        // EXPECT and not ASSERT, so one file that slips through does not hide the rows after it.
        EXPECT_EQ(got.failedStep, "ReadImportHeader");
        EXPECT_EQ(got.record.error, bad.error);
        EXPECT_EQ(got.callsAtHeader, 0u);
    }
}

TEST(ImportFilterFormats, ACodedLineLongerThanAnyEncoderWritesIsRefused)
{
    ImportScope scope;
    ArvFixture f = ArvGrey();
    // Gives 65 bytes of code to a line of 12 pixels, one more than 4 * 12 + 16 = 64. All the bytes
    // are present in the file, so the error is 6 for a bad value and not 0x1044 for missing data.
    f.coded[1] = std::vector<uint8_t>(4 * 12 + 17, 1);
    const Imported got = Import(scope, "C:\\IMPORT\\O.ARV", f.Bytes());
    EXPECT_EQ(got.failedStep, "ReadImportHeader");
    EXPECT_EQ(got.record.error, 6);
}

TEST(ImportFilterFormats, EveryCutOfAGoldenFileIsRefusedOrImportedWhole)
{
    // Cut at every record boundary and a byte on either side: each is refused in the header
    // with a reading error, or (beyond everything the import reads) imported whole.
    ArchiveScope scope;
    struct Golden {
        const char* name;
        std::vector<uint8_t> bytes;
        // Offsets at which one part of the file ends and the next begins. In the .pub file the
        // header ends at 100 and the lines of 9 bytes at 109 and 118. Only offsets within data the
        // import needs belong here, because the loop expects every shortened file to be refused.
        std::vector<size_t> bounds;
        int error;
    } goldens[] = {
        {"C:\\IMPORT\\K.GRT", GrtWithRecords(), {100, 256, 22756, 23524, 24548}, 0x1044},
        {"C:\\IMPORT\\K.SEP", SepFile(true), {256, 264, 22764}, 0x1044},
        {"C:\\IMPORT\\K.ARV", ArvGrey().Bytes(), {256, 22756, 26624, 37888, 40964, 45836, 45904, 45920}, 0x1044},
        {"C:\\IMPORT\\K.PUB", Pub(1).Bytes(), {100, 109, 118}, 3},
    };
    for (const Golden& g : goldens) {
        SCOPED_TRACE(g.name);
        for (size_t bound : g.bounds) {
            for (size_t size : {bound - 1, bound, bound + 1}) {
                // A size that reaches the file's end cuts nothing, and such a file would import
                // and not fail.
                if (size >= g.bytes.size())
                    continue;
                const Imported got = Import(scope, g.name, Cut(g.bytes, size));
                EXPECT_EQ(got.failedStep, "ReadImportHeader") << size;
                EXPECT_EQ(got.record.error, g.error) << size;
                EXPECT_EQ(got.callsAtHeader, 0u);
            }
        }
        // The uncut file must still import, which shows that the refusals above come from the cuts
        // and not from the golden file.
        EXPECT_EQ(Import(scope, g.name, g.bytes).failedStep, "");
    }
}

TEST(ImportFilterFormats, LinesBeyondTheWidthOrOfAnotherSizeAreRefused)
{
    ImportScope scope;
    WriteDesignFile("C:\\IMPORT\\W.GRT", GrtWithRecords());
    CComPtr<IOmbraCreate> filter = MakeImportFilter("C:\\IMPORT\\W.GRT");
    CComPtr<IImportFilter> inner = InnerOf(filter);
    CComPtr<IImportFilterOmbra> ombra;
    filter->QueryInterface(IID_IImportFilterOmbra, reinterpret_cast<void**>(&ombra));
    ombra->SetPattern(reinterpret_cast<IPattern*>(scope.registrar->GetUnknown()));
    scope.proxy->pattern.Release();
    ASSERT_EQ(inner->ReadImportHeader(), S_OK);
    ASSERT_EQ(inner->PreImportLines(), S_OK);
    // This line has the right length, 8, so only its number is wrong: four lines are numbered 0 to
    // 3, and 4 is the first beyond them.
    CComPtr<ILineData> line = MakeLine(1, 8);
    EXPECT_EQ(inner->ImportLine(4, line, 0, 0, 1), E_FAIL);
    EXPECT_EQ(RecordOf(filter).error, 5);
    CComPtr<ILineData> wrong = MakeLine(1, 7);
    // A known filling for the check at the end: the filter must refuse the line of 7 pixels before
    // it writes any of them.
    wrong->FillLine(9);
    EXPECT_EQ(inner->ImportLine(0, wrong, 0, 0, 1), E_FAIL);
    // The same filter has just recorded 5; the newer failure must replace that number.
    EXPECT_EQ(RecordOf(filter).error, 6);
    EXPECT_EQ(PixelsOf<uint8_t>(wrong), std::vector<uint8_t>(7, 9));
}

}  // namespace importkit_formats_test
