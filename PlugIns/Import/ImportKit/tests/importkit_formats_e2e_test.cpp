// Older design files and framework pattern files imported end to end into a real Pattern, as a
// new user's import runs: the host's whole sequence (the filter by its ProgID, the header, the
// pattern sized through the proxy, every line of every screen read, imported and written back
// through ImportKit's pattern proxy), and then what the pattern holds, read back through a proxy.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "Defines/AtlExt.h"
#include "platform/com/TaskMem.h"
#include "platform/win32/Messages.h"
#include "Includes/PatternItf.h"
#include "Includes/PatternProxyItf.h"
#include "PlugIns/Import/ImportKit/tests/Goldens8000.h"
#include "PlugIns/Import/ImportKit/tests/PatternImportScope.h"
#include "testing/designfiles/SepFixture.h"
#include "testing/fwhost/LiveObjects.h"
#include "testing/import/ImportTestHost.h"
#include "testing/import/PatternImportHost.h"

namespace importkit_formats_e2e_test {
namespace {

using namespace import_testing;
using namespace import_goldens;
using testing_support::PutU16;
using testing_support::PutU32;
using testing_support::SepFixture;
using testing_support::WriteDesignFile;

// What one import leaves for the test to check. `record` is filled only for failures after the
// filter was created and opened; a failed \"Create\" step leaves it empty.
struct Target {
    std::string failedStep;  // empty when every step succeeded
    Record record;
    unsigned int width = 0, height = 0;
    std::vector<uint32_t> overview;
};

// Takes ownership of the string: it is freed here once converted, so a caller can pass the same
// BSTR variable to the next getter without leaking the previous text.
std::string TextOf(BSTR text)
{
    std::string utf8 = com::BstrToUtf8(text);
    SysFreeString(text);
    return utf8;
}

// A new design of the file's size and resolution, with its white background screen only, as
// the host makes it once the header is read.
CComPtr<IPattern> NewTarget(const std::string& name, unsigned int width, unsigned int height, double drop,
                            double resX, double resY)
{
    CComPtr<IPattern> pattern;
    // The steps run left to right and stop at the first failure; the smart pointer then releases a
    // half-made pattern. ImportInto reports any of the three failures as \"NewFile\".
    if (FAILED(CoCreateInstance(CLSID_Pattern, nullptr, CLSCTX_INPROC_SERVER, IID_IPattern,
                                reinterpret_cast<void**>(&pattern))) ||
        FAILED(pattern->SetName(COmbraBSTR(name.c_str()))) ||
        FAILED(pattern->NewFile(width, height, drop, DropKind_None, resX, resY, 0xFFFFFF, HalftoneMode_0,
                                CompressMode_Default)))
        return nullptr;
    return pattern;
}

// The host's sequence for `fileName` into a new design `pattern` named `designName`; after
// PreImportLines every line is asked for each screen of the pattern but the background, line by
// line.
Target ImportInto(CComPtr<IPattern>& pattern, const std::string& fileName, const std::string& designName)
{
    Target result;
    CLSID byProgId{};
    CComPtr<IOmbraCreate> filter;
    if (FAILED(CLSIDFromProgID(u"ImportKit.ImportFilter", &byProgId)) ||
        FAILED(CoCreateInstance(byProgId, nullptr, CLSCTX_INPROC_SERVER, IID_IOmbraCreate,
                                reinterpret_cast<void**>(&filter)))) {
        // No filter has been opened yet, so there is no record to fetch and the step name is all
        // that is returned.
        result.failedStep = "Create";
        return result;
    }
    ImportCreateInfo info{fileName.c_str(), false, 0, 0, 0};
    CComPtr<IImportFilter> inner;
    CComPtr<IImportFilterOmbra> ombra;
    // The order within the condition matters: the inner filter is fetched only after Create has
    // succeeded, and the ombra interface is asked for last.
    if (FAILED(filter->Create(reinterpret_cast<BYTE*>(&info), sizeof(info))) || !(inner = InnerOf(filter)) ||
        FAILED(filter->QueryInterface(IID_IImportFilterOmbra, reinterpret_cast<void**>(&ombra)))) {
        result.failedStep = "Create";
        return result;
    }
    // Notes the step and the filter's record, then returns a copy of the result, so that each
    // later step can end the import with a single return. It captures by reference and therefore
    // carries along whatever sizes and overview have been read so far.
    auto fail = [&](const std::string& step) {
        result.failedStep = step;
        result.record = RecordOf(filter);
        return result;
    };
    if (FAILED(inner->ReadImportHeader()))
        return fail("ReadImportHeader");
    double resX = 0, resY = 0, drop = 0;
    inner->GetWidthPixel(&result.width);
    inner->GetHeightPixel(&result.height);
    inner->GetResX(&resX);
    inner->GetResY(&resY);
    inner->GetDropMM(&drop);
    unsigned int ow = 0, oh = 0;
    unsigned int* view = nullptr;
    // The overview is available from the header alone, before any pattern exists. The filter
    // allocates it as task memory and the caller owns it, so it is copied and then freed with
    // CoTaskMemFree. The size is multiplied as size_t, not as 32-bit values.
    if (FAILED(inner->GetTrcOverview(&ow, &oh, &view)) || !view)
        return fail("GetTrcOverview");
    result.overview.assign(view, view + size_t{ow} * oh);
    CoTaskMemFree(view);
    // Goes into the caller's pointer, so the test can read the pattern back after the import and
    // has to end it itself. The size, drop and resolution are the header's, which is why the
    // header must be read first.
    pattern = NewTarget(designName, result.width, result.height, drop, resX, resY);
    if (!pattern)
        return fail("NewFile");
    if (FAILED(ombra->SetPattern(pattern)))
        return fail("SetPattern");
    if (FAILED(inner->PreImportLines()))
        return fail("PreImportLines");
    // The screens are counted only after PreImportLines, since the new pattern starts with its
    // background alone: a separation file ends up with 2 screens, the framework pattern file with
    // 3.
    CComPtr<IPatternProxy> lines = ProxyOn(pattern);
    unsigned short screens = 0;
    if (!lines || FAILED(lines->GetNrOfScreens(&screens)))
        return fail("GetNrOfScreens");
    for (unsigned int x = 0; x < result.width; ++x) {
        // Starts at 1 to leave out the background. All screens of line x are handled before line x
        // + 1, so the filter gets the same x several times in a row when a file has several
        // screens.
        for (unsigned short s = 1; s < screens; ++s) {
            CComPtr<ILineData> line;
            const std::string at = " of line " + std::to_string(x) + " screen " + std::to_string(s);
            if (FAILED(lines->ReadLines(static_cast<int>(x), 1, s, &line)) || !line)
                return fail("ReadLines" + at);
            if (FAILED(inner->ImportLine(x, line, 0, 0, static_cast<short>(s)))) {
                unsigned int n = 0;
                short b = 0;
                line->GetUncompressedSize(&n);
                line->GetBytesPerPixel(&b);
                return fail("ImportLine" + at + " (" + std::to_string(n) + " x " + std::to_string(b) + ")");
            }
            // The call names no screen, so it follows each screen's line directly, before the next
            // screen's line at the same x is read.
            if (FAILED(lines->WriteLines(static_cast<int>(x), 1)))
                return fail("WriteLines" + at);
        }
    }
    if (FAILED(inner->PostImportLines()))
        return fail("PostImportLines");
    inner->CleanUp();
    return result;
}

// Every line of a screen's model, uncompressed, as bytes.
std::vector<std::vector<uint8_t>> LinesOf(IPattern* pattern, USHORT screen, unsigned int width)
{
    // On a failed read the list comes back short instead of raising an error, so callers must
    // compare its length as well as its contents.
    std::vector<std::vector<uint8_t>> all;
    CComPtr<IImageModel> model = ScreenModel(pattern, screen);
    if (!model)
        return all;
    for (unsigned int x = 0; x < width; ++x) {
        ILineData* line = nullptr;
        if (FAILED(model->ReadLines(static_cast<int>(x), 1, &line)) || !line)
            return all;
        // The model may hand out a compressed line; it has to be expanded before its bytes can be
        // compared pixel by pixel.
        line->Uncompress();
        all.push_back(PixelsOf<uint8_t>(line));
        line->Release();
        model->DiscardLines(static_cast<int>(x), 1);
    }
    return all;
}

// The process's framework host keeps its own test objects; none of the import's may stay.
class FormatsIntoAPattern : public ::testing::Test {
protected:
    void SetUp() override
    {
        ImportHostEnvironment::Host();
        // Taken after Host() so that the host's own objects are part of the baseline and not
        // counted against the import.
        hostObjects = FwLiveObjects();
    }
    void TearDown() override
    {
        // gtest calls this after the test body has returned, so the body's scope, pattern and
        // proxies are already destroyed, also when an ASSERT ended it early.
        EXPECT_EQ(LiveObjectsSettledAt(hostObjects) - hostObjects, 0);
    }
    int hostObjects = 0;
};

// ---- separation file ----------------------------------------------------------------------------

// A 400-line separation of 1000 pixels a line in runs, with engraver values, texts and comments;
// `pixels` gets the lines the runs describe.
std::vector<uint8_t> SeparationFile(std::vector<std::vector<uint8_t>>& pixels)
{
    SepFixture f;
    f.pixelX = 400;
    f.pixelY = 1000;
    f.drop = 30;
    f.resX = 20.0f;
    f.resY = 25.0f;
    f.customer = "Caf\xE9 Rosa";
    f.date = "2026-12-18";
    f.remark = "chart \x80";
    f.flags = 3;  // runs and an overview
    f.engraverValid = 1;
    f.repeats = 3;
    f.circumference = 640.0f;
    f.engravedWidth = 50.0f;
    f.engravedHeight = 40.0f;
    f.engravingResolution = 60.0f;
    f.printWidth = 1650.0f;
    f.engravingStart = 12.5f;
    f.cutSpeed = 7.0f;
    f.engravingFocus = 0.25f;
    f.laserPower = 80.0f;
    f.engravingMode = 3;
    f.pulseLengthening = 9.0f;
    // Row and column enter with different weights, so an overview that is transposed or not turned
    // upside down does not match. Byte 0 is zero, byte 1 is 1 and byte 150, the start of row 1, is
    // 150; only zero or non-zero matters to the check later.
    for (size_t i = 0; i < f.overview.size(); ++i)
        f.overview[i] = static_cast<uint8_t>((i / 150 + 2 * (i % 150)) % 5 == 0 ? 0 : i % 251);
    pixels.assign(f.pixelX, std::vector<uint8_t>(f.pixelY, 0));
    for (uint32_t x = 0; x < f.pixelX; ++x) {
        std::vector<uint8_t> runs;
        uint32_t y = 0;
        for (uint32_t k = 0; y < f.pixelY; ++k) {
            // A run is 1 to 127 pixels long, so it fits in the low seven bits, and it is cut at
            // the end of the line so that the runs add up to exactly 1000.
            const uint32_t length = std::min<uint32_t>(1 + (x * 7 + k * 13) % 127, f.pixelY - y);
            const bool ink = (x + k) % 2 == 1;
            runs.push_back(static_cast<uint8_t>((ink ? 0x80 : 0) | length));
            for (uint32_t i = 0; i < length; ++i)
                pixels[x][y + i] = ink ? 0xFF : 0;
            y += length;
        }
        f.rows.push_back(runs);
    }
    // The comment block, placed behind the lines.
    std::vector<uint8_t> bytes = f.Bytes();
    // The fixture writes no comment block, so the finished bytes are patched: the flags at offset
    // 72 become 3 | 0x10 = 0x13.
    PutU16(bytes, 72, static_cast<uint16_t>(f.flags | 0x10));
    // The block's offset is the file size at this moment, so it must be stored before the block is
    // appended.
    PutU32(bytes, 216, static_cast<uint32_t>(bytes.size()));
    // The test expects \"first\" and \"second\" on two lines: # stands for a line break and $ ends
    // the text, so what follows it must not show up. The block is padded with zeros to 1024 bytes.
    std::string comment = "first#second$not this";
    comment.resize(1024, 0);
    bytes.insert(bytes.end(), comment.begin(), comment.end());
    return bytes;
}

TEST_F(FormatsIntoAPattern, ASeparationFileGivesABilevelScreenWithItsOutputValuesAndTexts)
{
    PatternImportScope scope;
    std::vector<std::vector<uint8_t>> pixels;
    const std::vector<uint8_t> bytes = SeparationFile(pixels);
    // Cut out of the file itself: 150 x 150 = 22500 bytes beginning at offset 256 + 2 * 400 =
    // 1056.
    std::vector<uint8_t> overview(bytes.begin() + 256 + 2 * 400, bytes.begin() + 256 + 2 * 400 + 22500);
    WriteDesignFile("C:\\IMPORT\\S.SEP", bytes);

    CComPtr<IPattern> pattern;
    const Target got = ImportInto(pattern, "C:\\IMPORT\\S.SEP", "C:\\IMPORT\\S.lyr");
    ASSERT_EQ(got.failedStep, "") << got.record.error << " " << got.record.text;
    EXPECT_EQ(got.width, 400u);
    EXPECT_EQ(got.height, 1000u);

    // Source row r of the overview is row 149 - r of the filter's, ink white.
    ASSERT_EQ(got.overview.size(), 22500u);
    std::vector<uint32_t> upsideDown(22500);
    // Source row 0 lands in row 149, which starts at index 22350. Any non-zero byte becomes
    // 0xFFFFFF.
    for (size_t r = 0; r < 150; ++r) {
        for (size_t c = 0; c < 150; ++c)
            upsideDown[(149 - r) * 150 + c] = overview[r * 150 + c] ? 0xFFFFFFu : 0u;
    }
    EXPECT_EQ(got.overview, upsideDown);

    {
        CComPtr<IPatternProxy> proxy = ProxyOn(pattern);
        ASSERT_TRUE(proxy);
        unsigned short screens = 0, shades = 0;
        ASSERT_EQ(proxy->GetNrOfScreens(&screens), S_OK);
        EXPECT_EQ(screens, 2u);
        ASSERT_EQ(proxy->GetNrOfShades(1, &shades), S_OK);
        EXPECT_EQ(shades, 2u);
        // Its raster re-set as two-level at level 0.
        _RasterMode raster{};
        double level = -1;
        ASSERT_EQ(proxy->GetRasterMode(1, &raster), S_OK);
        EXPECT_EQ(raster, RST_TYPE_TWOLEVEL);
        ASSERT_EQ(proxy->GetRasterLevel(1, &level), S_OK);
        EXPECT_EQ(level, 0.0);

        // The file's texts are single bytes and come back as Unicode: 0xE9 is é, and 0x80 is the
        // euro sign as in Windows-1252, E2 82 AC in UTF-8.
        BSTR text = nullptr;
        ASSERT_EQ(proxy->GetCustomer(&text), S_OK);
        EXPECT_EQ(TextOf(text), "Caf\xC3\xA9 Rosa");
        ASSERT_EQ(proxy->GetDate(&text), S_OK);
        EXPECT_EQ(TextOf(text), "2026-12-18");
        ASSERT_EQ(proxy->GetChartRemarks(&text), S_OK);
        EXPECT_EQ(TextOf(text), "chart \xE2\x82\xAC");
        ASSERT_EQ(proxy->GetRemarks(&text), S_OK);
        EXPECT_EQ(TextOf(text), "first\nsecond");

        // The engraver column for device 1: each value from its offset, the height the
        // circumference, the vertical resolution the file's, no pulse length or drop of its own.
        _OutputDevice device{};
        ASSERT_EQ(proxy->GetDevice(1, &device), S_OK);
        EXPECT_EQ(device, DeviceEngraver);
        unsigned int repeats = 0;
        ASSERT_EQ(proxy->GetOutputRepeatsInCircumference(1, &repeats), S_OK);
        EXPECT_EQ(repeats, 3u);
        using Getter = HRESULT (STDMETHODCALLTYPE IPatternProxy::*)(unsigned short, double*);
        // A table of member function pointers, as these getters share one signature. The drop is
        // given in pixels in the file and expected as a length: 30 pixels / 25 per millimetre =
        // 1.2.
        const struct {
            const char* name;
            Getter get;
            double want;
        } values[] = {{"circumference", &IPatternProxy::GetOutputCircumference, 640.0},
                      {"repeat width", &IPatternProxy::GetOutputRepeatWidth, 50.0},
                      {"repeat height", &IPatternProxy::GetOutputRepeatHeight, 40.0},
                      {"horizontal resolution", &IPatternProxy::GetOutputHRes, 60.0},
                      {"vertical resolution", &IPatternProxy::GetOutputVRes, 25.0},
                      {"width", &IPatternProxy::GetOutputWidth, 1650.0},
                      {"height", &IPatternProxy::GetOutputHeight, 640.0},
                      {"start", &IPatternProxy::GetOutputStart, 12.5},
                      {"speed", &IPatternProxy::GetOutputSpeed, 7.0},
                      {"focus", &IPatternProxy::GetOutputFocus, 0.25},
                      {"power", &IPatternProxy::GetOutputPower, 80.0},
                      {"drop", &IPatternProxy::GetOutputDrop, 30.0 / 25.0}};
        for (const auto& v : values) {
            double value = -1;
            // A member pointer needs the raw interface pointer on its left, hence proxy.p. The
            // value starts at -1, which none of the wanted values equals.
            ASSERT_EQ((proxy.p->*v.get)(1, &value), S_OK) << v.name;
            EXPECT_NEAR(value, v.want, 1e-9) << v.name;
        }
        // The engraver of these files has no pulse length: the file's value stays unread.
        double pulse = -1;
        ASSERT_EQ(proxy->GetOutputPulseLength(1, &pulse), S_OK);
        EXPECT_NE(pulse, 9.0);
        _EngraverMode mode{};
        ASSERT_EQ(proxy->GetEngraverOutputMode(1, &mode), S_OK);
        EXPECT_EQ(mode, static_cast<_EngraverMode>(3));
        unsigned short outputable = 0;
        ASSERT_EQ(proxy->GetOutputable(1, &outputable), S_OK);
        EXPECT_NE(outputable, 0u);
    }

    const std::vector<std::vector<uint8_t>> lines = LinesOf(pattern, 1, 400);
    // Must stop the test here: LinesOf returns a short list after a failed read, and the loop
    // below runs only over the lines it got, so missing ones would go unnoticed.
    ASSERT_EQ(lines.size(), 400u);
    int wrong = 0;
    for (size_t x = 0; x < lines.size(); ++x) {
        if (lines[x] != pixels[x] && ++wrong <= 3)
            ADD_FAILURE() << "line " << x << " differs";
    }
    EXPECT_EQ(wrong, 0);

    // The proxy's block has closed by now, so no proxy of this test still refers to the pattern
    // when it is ended; the unload check comes last for the same reason.
    EndPattern(pattern);
    EXPECT_EQ(ImportKitCanUnloadNow(), S_OK);
}

// ---- framework pattern file ----------------------------------------------------------------------

TEST_F(FormatsIntoAPattern, AFrameworkPatternFileOfEitherByteOrderGivesTheSameTarget)
{
    PatternImportScope scope;
    EXPECT_EQ(com::RegisterServerModule(TARVO_LINEWORKS_SERVER), S_OK);
    const struct {
        const char* file;
        bool bigEndian;
    } cases[] = {{"C:\\IMPORT\\D.D08", false}, {"C:\\IMPORT\\MM.D08", true}};
    // Both byte orders are held against the same literal sizes, screen names and colourway names,
    // which is what makes the two targets equal. Each round has its own pattern.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const TaggedFixture f = D08Fixture(".D08", c.bigEndian);
        WriteDesignFile(c.file, f.Bytes());
        CComPtr<IPattern> pattern;
        const Target got = ImportInto(pattern, c.file, std::string(c.file) + ".lyr");
        ASSERT_EQ(got.failedStep, "") << got.record.error << " " << got.record.text;
        ASSERT_EQ(got.width, 4u);
        ASSERT_EQ(got.height, 6u);
        {
            CComPtr<IPatternProxy> proxy = ProxyOn(pattern);
            ASSERT_TRUE(proxy);
            unsigned short screens = 0, colourways = 0;
            ASSERT_EQ(proxy->GetNrOfScreens(&screens), S_OK);
            EXPECT_EQ(screens, 3u);
            std::vector<std::string> names, ways;
            // Starts at 1, so the background's name is left out and three screens give two names.
            // The colourways below are counted from 0.
            for (unsigned short s = 1; s < screens; ++s) {
                BSTR name = nullptr;
                ASSERT_EQ(proxy->GetScreenName(s, &name), S_OK);
                names.push_back(TextOf(name));
            }
            EXPECT_EQ(names, (std::vector<std::string>{"RED", "BLUE"}));
            ASSERT_EQ(proxy->GetNrOfColorways(&colourways), S_OK);
            for (unsigned short w = 0; w < colourways; ++w) {
                BSTR name = nullptr;
                ASSERT_EQ(proxy->GetNameOfColorway(w, &name), S_OK);
                ways.push_back(TextOf(name));
            }
            EXPECT_EQ(ways, (std::vector<std::string>{"FIRST", "SECOND"}));
        }
        for (USHORT screen : {1, 2}) {
            // Both screens are made from the same rows: each source value is looked up in a table
            // of the screen's own.
            const std::vector<uint8_t> table = ExpectedTable(f, screen);
            std::vector<std::vector<uint8_t>> want;
            // One source row is one pattern line, so the 4 x 6 target needs 4 rows of 6 values.
            // The mask drops the top two bits before the lookup: 0xC005 would use entry 5.
            for (const std::vector<uint16_t>& row : f.rows) {
                want.emplace_back();
                for (uint16_t v : row)
                    want.back().push_back(table[v & 0x3FFF]);
            }
            EXPECT_EQ(LinesOf(pattern, screen, 4), want) << "screen " << screen;
        }
        // Ended inside the loop, so the first pattern is gone before the second file is imported.
        EndPattern(pattern);
    }
    EXPECT_EQ(ImportKitCanUnloadNow(), S_OK);
}

}  // namespace
}  // namespace importkit_formats_e2e_test
