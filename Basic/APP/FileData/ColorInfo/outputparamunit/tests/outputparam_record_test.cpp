// The parameter sets' records: sizes and headers of both layouts, the older layout's codes, a
// graph size that is not the screen's, and a design saved and reloaded whole.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Basic/APP/FileData/ColorInfo/outputparamunit/tests/OutputParamTestSupport.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Basic/APP/coreio/HeaderBinFileArchiver.h"

namespace {

using namespace outputparamtest;

// Drives OutputParam objects through save and load and checks either raw bytes at fixed offsets or
// Snapshot vectors taken before and after. A test creates a set through Design, reaches its tag
// interface with TagOf and hands over an archive through Arch, which turns it into the base
// pointer that saving and loading take. UpdateMainID_COM(0) switches a set to the older layout, so
// the writing and the reading set both need it. Sets are ended with EndSet while their Design and
// DesignHost still live.
CBinFileArchiver* Arch(CBinFileArchiver& archive)
{
    return &archive;
}

// Every value a set hands out, doubles as bit patterns.
std::vector<uint64_t> Snapshot(IOutputParam* set)
{
    std::vector<uint64_t> out;
    // Comparing bit patterns makes the test exact: two NaNs with the same bits match, while 0.0
    // and -0.0 differ, the reverse of what == on doubles gives.
    auto d = [&](HRESULT (STDMETHODCALLTYPE IOutputParam::*get)(double*)) {
        double v = 0;
        EXPECT_EQ((set->*get)(&v), S_OK);
        uint64_t bits = 0;
        std::memcpy(&bits, &v, 8);
        out.push_back(bits);
    };
    auto u = [&](HRESULT (STDMETHODCALLTYPE IOutputParam::*get)(unsigned int*)) {
        unsigned v = 0;
        EXPECT_EQ((set->*get)(&v), S_OK);
        out.push_back(v);
    };
    d(&IOutputParam::GetRasterAngle);
    d(&IOutputParam::GetRasterSize);
    d(&IOutputParam::GetRasterLevel);
    d(&IOutputParam::GetOpenArea);
    d(&IOutputParam::GetCircumference);
    d(&IOutputParam::GetRepeatWidth);
    d(&IOutputParam::GetRepeatHeight);
    d(&IOutputParam::GetDrop);
    d(&IOutputParam::GetHRes);
    d(&IOutputParam::GetVRes);
    d(&IOutputParam::GetWidth);
    d(&IOutputParam::GetHeight);
    d(&IOutputParam::GetStart);
    d(&IOutputParam::GetSpeed);
    d(&IOutputParam::GetFocus);
    d(&IOutputParam::GetPower);
    d(&IOutputParam::GetPulsLength);
    u(&IOutputParam::GetNrOfOutputs);
    u(&IOutputParam::GetRepeatsInCircumference);
    u(&IOutputParam::GetTime);
    _RasterMode mode{};
    _RasterCorr corr{};
    _ERasterGraphMode graphMode{};
    _EDropKind kind{};
    set->GetRasterMode(&mode);
    set->GetRasterCorrection(&corr);
    set->GetRasterGraphMode(&graphMode);
    set->GetDropKind(&kind);
    out.insert(out.end(), {uint64_t(mode), uint64_t(corr), uint64_t(graphMode), uint64_t(kind)});
    for (uint16_t value : GraphOf(set))
        out.push_back(value);
    USHORT count = 0;
    USHORT* points = nullptr;
    set->GetSplinePointsForRaster(&count, &points);
    for (int i = 0; i < 2 * count; ++i)
        out.push_back(points[i]);
    CoTaskMemFree(points);
    return out;
}

TEST(OutputParamCopy, CopyToGivesTheOtherSetEveryValue)
{
    DesignHost host;
    Design design(5);
    CComPtr<IOutputParam> source = design.Create(20);
    CComPtr<IOutputParam> target = design.Create(20);
    source->SetDefaultFromRawData();
    source->SetRasterParameter(30, 40, RST_TYPE_RANDOM, RasterCorrNone, 33);
    // Three entries against the 256 the target was created with: the copy has to bring the graph's
    // size along with its values.
    USHORT graph[3] = {0, 100, 4095};
    source->SetRasterGraph(3, graph);
    USHORT points[2] = {7, 8};
    source->SetSplinePointsForRaster(1, points);
    source->SetRasterGraphMode(RasterGraphMode_Spline);
    source->SetStart(12.5);
    source->SetPulsLength(0.25);
    ASSERT_EQ(source->CopyTo(target), S_OK);
    EXPECT_EQ(Snapshot(target), Snapshot(source));
    EXPECT_EQ(source->CopyTo(nullptr), E_FAIL);
    EndSet(target);
    EndSet(source);
}

// The header takes 14 bytes in the current layout and 10 in the older one, because the length
// field shrinks from eight bytes to four. Mode 10 has a body four bytes longer than mode 20 in
// both.
TEST(OutputParamRecord, SizesAndHeadersOfBothLayouts)
{
    DesignHost host;
    Design design;
    struct Case {
        uint16_t mode;
        bool lengthFlag;
        size_t body;
        Bytes header;
    };
    // Header fields are low byte first: 0x84 0x43 is the main ID 0x4384, 0x14 0x00 the mode 20,
    // 0x9E 0x02 the length 670. The older layout has 0x0384 instead, without the bit 0x4000.
    const Case cases[] = {
        {20, true, 670, {0x84, 0x43, 0x14, 0x00, 0x65, 0x00, 0x9E, 0x02, 0, 0, 0, 0, 0, 0}},
        {10, true, 674, {0x84, 0x43, 0x0A, 0x00, 0x65, 0x00, 0xA2, 0x02, 0, 0, 0, 0, 0, 0}},
        {30, true, 670, {0x84, 0x43, 0x1E, 0x00, 0x65, 0x00, 0x9E, 0x02, 0, 0, 0, 0, 0, 0}},
        {20, false, 666, {0x84, 0x03, 0x14, 0x00, 0x65, 0x00, 0x9A, 0x02, 0, 0}},
        {10, false, 670, {0x84, 0x03, 0x0A, 0x00, 0x65, 0x00, 0x9E, 0x02, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << (c.lengthFlag ? " current" : " older"));
        CComPtr<IOutputParam> set = design.Create(c.mode);
        ASSERT_TRUE(set);
        CComPtr<ITagObject> tag = TagOf(set.p);
        if (!c.lengthFlag)
            tag->UpdateMainID_COM(0);
        MemoryArchive archive;
        ASSERT_EQ(tag->SaveTagObj_COM(Arch(archive)), S_OK);
        const Bytes bytes = ReadAll(archive);
        EXPECT_EQ(bytes.size(), c.header.size() + c.body);
        EXPECT_EQ(Slice(bytes, 0, c.header.size()), c.header);
        EndSet(set);
    }
}

// Checks three fields in the saved bytes, then loads them into a second set. RST_TYPE_ROUND_CHESS
// is written as 0, the same code as RST_TYPE_LAST, and so comes back as RST_TYPE_LAST, while
// RST_TYPE_CROSSLINE survives as code 2.
TEST(OutputParamRecord, OlderLayoutCodesComeBackOnTheirGrid)
{
    DesignHost host;
    Design design;
    struct Case {
        _RasterMode mode;
        int32_t code;
        _RasterMode back;
    };
    const Case cases[] = {{RST_TYPE_TWOLEVEL, 5, RST_TYPE_TWOLEVEL},
                          {RST_TYPE_USERDEF, 8, RST_TYPE_USERDEF},
                          {RST_TYPE_ROUND_CHESS, 0, RST_TYPE_LAST},
                          {RST_TYPE_LAST, 0, RST_TYPE_LAST},
                          {RST_TYPE_CROSSLINE, 2, RST_TYPE_CROSSLINE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CComPtr<IOutputParam> set = design.Create(20);
        set->SetRasterParameter(15, 27, c.mode, RasterCorrRaster, 49.80392156862745);
        CComPtr<ITagObject> tag = TagOf(set.p);
        tag->UpdateMainID_COM(0);
        MemoryArchive archive;
        ASSERT_EQ(tag->SaveTagObj_COM(Arch(archive)), S_OK);
        const Bytes bytes = ReadAll(archive);
        int32_t code = -1, correction = -1;
        uint16_t level = 0;
        // The 10 skips the older header; 130, 134 and 138 are the offsets in the body of the
        // raster code, the correction and the level.
        std::memcpy(&code, bytes.data() + 10 + 130, 4);
        std::memcpy(&correction, bytes.data() + 10 + 134, 4);
        std::memcpy(&level, bytes.data() + 10 + 138, 2);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(correction, 2);
        EXPECT_EQ(level, 321);

        CComPtr<IOutputParam> loaded = design.Create(20);
        CComPtr<ITagObject> loadedTag = TagOf(loaded.p);
        // The loading set needs the same switch as the saving one, or it would not read the record
        // by the older layout.
        loadedTag->UpdateMainID_COM(0);
        ASSERT_EQ(loadedTag->LoadTagObjFrom_COM(Arch(archive), 0), S_OK);
        _RasterMode mode{};
        _RasterCorr corr{};
        double value = 0;
        loaded->GetRasterMode(&mode);
        loaded->GetRasterCorrection(&corr);
        loaded->GetRasterLevel(&value);
        EXPECT_EQ(mode, c.back);
        EXPECT_EQ(corr, RasterCorrRaster);
        // The level is kept as a 16-bit whole number. On the scale where 321 means 49.7551, the
        // 49.8039 given is about 321.3, so the fraction is lost on the way.
        EXPECT_EQ(value, 49.755099510199024);
        const std::vector<uint16_t> graph = GraphOf(loaded);
        ASSERT_EQ(graph.size(), 256u);
        EXPECT_EQ(graph[0], 0);
        EXPECT_EQ(graph[255], 4095);
        // A new set's default ramp holds 2055 at 128 and 4078 at 254, so 2031 and 4079 show that
        // the load replaced the graph.
        EXPECT_EQ(graph[128], 2031);
        EXPECT_EQ(graph[254], 4079);
        EndSet(loaded);
        EndSet(set);
    }
}

// Besides the error number, each refused load is checked for side effects: a load that assigned
// fields while still reading would fail the snapshot comparison.
TEST(OutputParamRecord, ARefusedSetRecordLeavesTheSet)
{
    DesignHost host;
    Design design;
    CComPtr<IOutputParam> source = design.Create(20);
    source->SetPower(123);
    USHORT points[4] = {1, 2, 3, 4};
    source->SetSplinePointsForRaster(2, points);
    MemoryArchive good;
    TagOf(source.p)->SaveTagObjAt_COM(Arch(good), 0);
    const Bytes record = ReadAll(good);
    // 14 header bytes, a 670-byte body without points, and two points of two USHORTs each, 2 * 2 *
    // 2 = 8 bytes: 692 in total.
    ASSERT_EQ(record.size(), 14u + 670 + 8);

    Bytes manyPoints = record;
    // The points take the last 8 bytes and their count the 2 before, so the count's low byte is at
    // 692 - 10 = 682. It now claims 255 points, or 1020 bytes, where 8 follow.
    manyPoints[manyPoints.size() - 10] = 0xFF;  // the point count, low byte
    Bytes cut(record.begin(), record.end() - 10);
    Bytes shortLength = record;
    // Bytes 6 and 7 are the low end of the length, after three two-byte fields; 100 is less than
    // the 670 the layout needs even without points.
    shortLength[6] = 100;
    shortLength[7] = 0;
    struct Case {
        const char* name;
        Bytes bytes;
        USHORT shades;
        int error;
    };
    const Case cases[] = {
        {"screen of 4096 shades", record, 4096, OUTPUTPARAM_E_SHADES},
        {"screen of 3 shades", record, 3, OUTPUTPARAM_E_SHADES},
        {"points beyond the body", manyPoints, 256, 0x1044},
        {"cut off", cut, 256, 0x1044},
        {"a length below the layout", shortLength, 256, 0x1044},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Create still builds a set of 256 entries, because the graph size comes from the creation
        // info; the changed shade count shows when the record is loaded. Index 1 is the screen
        // number Info uses by default.
        design.pattern->screenInfo->shades[1] = c.shades;
        CComPtr<IOutputParam> set = design.Create(20);
        const std::vector<uint64_t> before = Snapshot(set);
        MemoryArchive archive;
        archive.SaveBuffer(reinterpret_cast<const char*>(c.bytes.data()), static_cast<UINT>(c.bytes.size()));
        EXPECT_EQ(TagOf(set.p)->LoadTagObjFrom_COM(Arch(archive), 0), E_FAIL);
        EXPECT_EQ(ErrorOf(set), c.error);
        EXPECT_EQ(Snapshot(set), before);
        EndSet(set);
    }
    design.pattern->screenInfo->shades.clear();
    EndSet(source);
}

// Writes the raw data and three sets to one file and reads them into a second Design in the same
// order, since the records follow one another.
TEST(OutputParamRecord, ADesignSavedInMotorolaOrderReloadsWhole)
{
    DesignHost host;
    Design design(5);
    const uint16_t modes[] = {20, 10, 30};
    std::vector<CComPtr<IOutputParam>> sets;
    for (uint16_t mode : modes) {
        CComPtr<IOutputParam> set = design.Create(mode);
        ASSERT_TRUE(set);
        ASSERT_EQ(set->SetDefault(), S_OK);
        sets.push_back(set);
    }
    sets[0]->SetPower(321.5);
    // A level on the record's 255-step grid, as every level of a loaded or default set is.
    sets[0]->SetRasterParameter(37.5, 0.1, RST_TYPE_CIRCLE, RasterCorrNone, 64 * 100.0 / 255);
    USHORT points[6] = {10, 20, 30, 40, 50, 60};
    sets[1]->SetSplinePointsForRaster(3, points);
    sets[1]->SetStartPositionX(1.25);
    sets[2]->SetOpenArea(0.3);
    sets[2]->SetNrOfOutputs(4);

    {
        // The byte order is chosen before Open, and the archive goes out of scope with this block,
        // before the same file is opened for reading.
        CHeaderBinFileArchiver archive;
        archive.SetIntel(false);
        archive.Open("design.lyr", FileService_File64, 0x1012);
        ASSERT_EQ(TagOf(design.pattern->rawData.p)->SaveTagObj_COM(Arch(archive)), S_OK);
        for (auto& set : sets)
            ASSERT_EQ(TagOf(set.p)->SaveTagObj_COM(Arch(archive)), S_OK);
    }

    Design fresh;
    CHeaderBinFileArchiver archive;
    // No SetIntel on this side: the reader has to learn the byte order from the file itself.
    archive.Open("design.lyr", FileService_File64, 0x20);
    archive.Seek(archive.GetOffsetToFirstTag(), 0, false);
    const HRESULT loadedRaw = TagOf(fresh.pattern->rawData.p)->LoadTagObj_COM(Arch(archive));
    ASSERT_EQ(loadedRaw, S_OK) << ErrorOf(fresh.pattern->rawData);
    double drop = 0;
    fresh.pattern->rawData->GetDropmm(&drop);
    EXPECT_EQ(drop, 5.0);
    for (size_t i = 0; i < sets.size(); ++i) {
        SCOPED_TRACE(modes[i]);
        // Created after the raw data is loaded, because a new set takes its drop from the design
        // and the snapshot includes it.
        CComPtr<IOutputParam> loaded = fresh.Create(modes[i]);
        ASSERT_EQ(TagOf(loaded.p)->LoadTagObj_COM(Arch(archive)), S_OK);
        EXPECT_EQ(Snapshot(loaded), Snapshot(sets[i]));
        EndSet(loaded);
    }

    // The first design is still alive: a change on its raw data has to reach the three sets
    // without a call on them.
    ASSERT_EQ(design.pattern->rawData->SetDropmm(7), S_OK);
    for (auto& set : sets) {
        set->GetDrop(&drop);
        EXPECT_EQ(drop, 7.0);
        EndSet(set);
    }
}

}  // namespace

namespace {

using namespace outputparamtest;

// The fuzz seeds are golden records written by hand from the layouts: each loads, but for the
// one whose graph is not the screen's.
TEST(OutputParamRecord, TheGoldenSeedsLoad)
{
    DesignHost host;
    Design design;
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TARVO_RECORD_SEEDS)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GE(bytes.size(), 2u);
        // The first byte of a seed steers the test and the record starts after it: bit 0 picks the
        // byte order, bits 2 and 3 the object, bits 4 and 5 the shade count, bit 6 the older
        // layout. For example, 0x54 means mode 10, 256 shades and the older layout.
        const uint8_t flags = bytes[0];
        ASSERT_EQ(flags & 2, 0) << "seeds without the file header";
        const uint16_t shades[] = {2, 256, 4096, 256};
        design.pattern->screenInfo->shades[1] = shades[(flags >> 4) & 3];
        MemoryArchive archive((flags & 1) == 0);
        archive.SaveBuffer(reinterpret_cast<const char*>(bytes.data() + 1), static_cast<UINT>(bytes.size() - 1));
        const int object = (flags >> 2) & 3;
        const uint16_t modes[] = {0, 10, 20, 30};
        CComPtr<IRawData> raw;
        CComPtr<IOutputParam> set;
        CComPtr<ITagObject> tag;
        if (object == 0) {
            raw = MakeRawData();
            tag = TagOf(raw.p);
        } else {
            set = design.Create(modes[object], shades[(flags >> 4) & 3]);
            ASSERT_TRUE(set);
            tag = TagOf(set.p);
        }
        if (flags & 0x40)
            tag->UpdateMainID_COM(0);
        const bool refused = entry.path().filename().string().find("mismatch") != std::string::npos;
        EXPECT_EQ(tag->LoadTagObjFrom_COM(static_cast<CBinFileArchiver*>(&archive), 0), refused ? E_FAIL : S_OK);
        // A seed that loads must be used up to its last byte; for a refused one the position is
        // left open.
        EXPECT_EQ(archive.GetPosition(), refused ? archive.GetPosition() : archive.GetLength());
        if (raw)
            End(raw);
        EndSet(set);
        ++seen;
    }
    // An empty seed directory would otherwise pass without testing anything.
    EXPECT_GT(seen, 0);
    design.pattern->screenInfo->shades.clear();
}

}  // namespace
