// The pattern's export of its first model as a single-model file in Motorola order: the records
// and their IDs, read back byte for byte; what is left of the file set afterwards; the IDs the
// sub-objects keep for later saves; and a refused export that leaves every file as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Basic/APP/FileData/Pattern/tests/FilesTesting.h"
#include "Includes/DesignInfoItf.h"
#include "platform/win32/File.h"

using namespace filestest;

namespace {

struct ExportRecordId {
    uint16_t mainID;
    uint16_t subID;
    uint16_t version;
    bool operator==(const ExportRecordId&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ExportRecordId& id)
{
    return out << "(" << id.mainID << "," << id.subID << "," << id.version << ")";
}

// The records of a file with the framework's 112-byte header, in their order, with where each
// body starts and its length when asked for; none when the header's order mark is missing or a
// record runs past the end.
std::optional<std::vector<ExportRecordId>> ExportRecordsOf(const std::vector<uint8_t>& file,
                                                           std::vector<std::pair<size_t, uint64_t>>* bodies = nullptr)
{
    if (file.size() < 112 || !((file[0] == 'M' && file[1] == 'M') || (file[0] == 'I' && file[1] == 'I')))
        return std::nullopt;
    const bool motorola = file[0] == 'M';
    size_t at = 112;
    auto read = [&](int bytes) {
        uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            const uint64_t byte = file[at + i];
            value |= motorola ? byte << (8 * (bytes - 1 - i)) : byte << (8 * i);
        }
        at += bytes;
        return value;
    };
    std::vector<ExportRecordId> records;
    while (at < file.size()) {
        if (file.size() - at < 10)
            return std::nullopt;
        ExportRecordId id;
        id.mainID = static_cast<uint16_t>(read(2));
        id.subID = static_cast<uint16_t>(read(2));
        id.version = static_cast<uint16_t>(read(2));
        const bool wide = (id.mainID & 0x4000) != 0;
        if (wide && file.size() - at < 8)
            return std::nullopt;
        const uint64_t length = read(wide ? 8 : 4);
        if (length > file.size() - at)
            return std::nullopt;
        if (bodies)
            bodies->emplace_back(at, length);
        at += length;
        records.push_back(id);
    }
    return records;
}

// The IDs a sub-object's record has now.
ExportRecordId ExportIdsOf(IUnknown* object)
{
    CComPtr<ITagObject> tag;
    EXPECT_EQ(object->QueryInterface(IID_ITagObject, reinterpret_cast<void**>(&tag)), S_OK);
    short mainID = 0, subID = 0, version = 0;
    if (tag) {
        tag->GetMainID_COM(&mainID);
        tag->GetSubID_COM(&subID);
        tag->GetVersion_COM(&version);
    }
    return {static_cast<uint16_t>(mainID), static_cast<uint16_t>(subID), static_cast<uint16_t>(version)};
}

// The IDs of the five records the export writes, in its order.
std::vector<ExportRecordId> ExportSubObjectIds(IPattern* pattern)
{
    CComPtr<IRawData> rawData;
    CComPtr<IImageModelContainer> package;
    CComPtr<IOverview> overview;
    CComPtr<IComments> comments;
    CComPtr<IColorInfo> colorInfo;
    EXPECT_EQ(pattern->GetRawData(&rawData), S_OK);
    EXPECT_EQ(pattern->GetImageModelContainer(0, &package), S_OK);
    EXPECT_EQ(pattern->GetOverview(&overview), S_OK);
    EXPECT_EQ(pattern->GetComments(&comments), S_OK);
    EXPECT_EQ(pattern->GetColorInfo(&colorInfo), S_OK);
    if (!rawData || !package || !overview || !comments || !colorInfo)
        return {};
    return {ExportIdsOf(rawData), ExportIdsOf(package), ExportIdsOf(overview), ExportIdsOf(comments), ExportIdsOf(colorInfo)};
}

// The overview's pixels.
std::vector<unsigned int> ExportOverviewPixels(IPattern* pattern)
{
    CComPtr<IOverview> overview;
    EXPECT_EQ(pattern->GetOverview(&overview), S_OK);
    unsigned int count = 0;
    unsigned int* pixels = nullptr;
    if (!overview || FAILED(overview->GetOverviewTRC(&count, &pixels)))
        return {};
    std::vector<unsigned int> copy(pixels, pixels + count);
    CoTaskMemFree(pixels);
    return copy;
}

constexpr char kExportMain[] = "C:\\d\\export.lyr";

class DesignDocExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A picture's lines go out shifted, through the line operations' module.
        ASSERT_EQ(com::RegisterServerModule(TARVO_LINEWORKS_SERVER), S_OK) << com::ModuleLoadErrorText();
        pattern = MakePattern(CLSID_PatternInAnySTA);
        ASSERT_TRUE(pattern);
        ASSERT_EQ(pattern->SetName(Bstr(kExportMain)), S_OK);
    }
    void TearDown() override
    {
        if (pattern)
            EndPattern(pattern);
    }
    HRESULT New(_EHalftoneMode halftone, _ECompressMode compress)
    {
        return pattern->NewFile(40, 30, 0.0, DropKind_None, 100.0, 100.0, 0x00AABBCC, halftone, compress);
    }
    // The save-bitmap flag the header handed to the pattern.
    std::optional<LONG> SaveBitmapFlag()
    {
        LONG* flag = nullptr;
        if (FAILED(pattern->GetPointerOfBitmapFlag(&flag)) || !flag)
            return std::nullopt;
        return *flag;
    }

    FilesHost host;
    CComPtr<IPattern> pattern;
};

TEST_F(DesignDocExport, TheFirstModelGoesOutInMotorolaOrderAndTheFileSetCloses)
{
    struct Case {
        const char* name;
        _EHalftoneMode halftone;
        _ECompressMode compress;
        ExportRecordId model;
        ExportRecordId colorInfo;
    };
    const Case cases[] = {
        {"12-bit expanded screen", HalftoneMode_4096, CompressMode_Expanded, {500, 20, 100}, {200, 10, 101}},
        {"12-bit compressed screen", HalftoneMode_4096, CompressMode_Compressed, {500, 30, 100}, {200, 10, 101}},
        {"8-bit compressed screen", HalftoneMode_256, CompressMode_Compressed, {500, 10, 100}, {200, 10, 101}},
        {"8-bit expanded screen", HalftoneMode_256, CompressMode_Expanded, {500, 0, 100}, {200, 10, 101}},
        {"picture", HalftoneMode_0, CompressMode_Expanded, {500, 40, 100}, {200, 20, 100}},
        {"compressed picture", HalftoneMode_0, CompressMode_Compressed, {500, 50, 100}, {200, 20, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(New(c.halftone, c.compress), S_OK) << ErrorOf(pattern);
        const std::vector<ExportRecordId> before = ExportSubObjectIds(pattern);
        ASSERT_EQ(pattern->SaveAndCloseExportFile(), S_OK) << ErrorOf(pattern);

        std::optional<std::vector<uint8_t>> file = Bytes(kExportMain);
        ASSERT_TRUE(file);
        ASSERT_GE(file->size(), 2u);
        EXPECT_EQ(std::string(file->begin(), file->begin() + 2), "MM");
        // The colour info's own records follow its record.
        std::optional<std::vector<ExportRecordId>> records = ExportRecordsOf(*file);
        ASSERT_TRUE(records);
        ASSERT_GE(records->size(), 5u);
        records->resize(5);
        EXPECT_EQ(*records,
                  (std::vector<ExportRecordId>{{600, 0, 100}, c.model, {1400, 0, 100}, {600, 20, 101}, c.colorInfo}));
        for (const char* gone : {"C:\\d\\export.lyr.tmp", "C:\\d\\export.lyr.tag", "C:\\d\\~$export.lyr"})
            EXPECT_FALSE(Exists(gone)) << gone;
        char open = 1;
        EXPECT_EQ(pattern->IsArchiverOpen(&open), S_OK);
        EXPECT_EQ(open, 0);
        _EPatternAccess access = PatternAccess_Create;
        EXPECT_EQ(pattern->GetPatternAccess(&access), S_OK);
        EXPECT_EQ(access, PatternAccess_ReadWrite);
        EXPECT_EQ(SaveBitmapFlag(), std::optional<LONG>(0));
        // Every record has its own IDs back for the saves that follow.
        EXPECT_EQ(ExportSubObjectIds(pattern), before);
    }
}

// A picture's overview goes out in the older pixel form and is drawn anew afterwards.
TEST_F(DesignDocExport, APicturesOverviewComesBackInItsOwnForm)
{
    ASSERT_EQ(New(HalftoneMode_0, CompressMode_Expanded), S_OK) << ErrorOf(pattern);
    CComPtr<IOverview> overview;
    ASSERT_EQ(pattern->GetOverview(&overview), S_OK);
    ASSERT_EQ(overview->SetOverviewTRC(pattern), S_OK);
    const std::vector<unsigned int> drawn = ExportOverviewPixels(pattern);
    ASSERT_FALSE(drawn.empty());
    ASSERT_EQ(pattern->SaveAndCloseExportFile(), S_OK) << ErrorOf(pattern);
    EXPECT_EQ(ExportOverviewPixels(pattern), drawn);
}

// After an export the pattern saves its own records again: a new design saved under the name
// holds the raw data and overview records an open looks for, and it opens.
TEST_F(DesignDocExport, ALaterSaveWritesTheDesignsOwnRecords)
{
    ASSERT_EQ(New(HalftoneMode_4096, CompressMode_Expanded), S_OK) << ErrorOf(pattern);
    ASSERT_EQ(pattern->SaveAndCloseExportFile(), S_OK) << ErrorOf(pattern);
    ASSERT_EQ(New(HalftoneMode_4096, CompressMode_Expanded), S_OK) << ErrorOf(pattern);
    ASSERT_EQ(pattern->SaveFile(Bstr(kExportMain)), S_OK) << ErrorOf(pattern);
    ASSERT_EQ(pattern->CloseFile(0), S_OK) << ErrorOf(pattern);

    std::optional<std::vector<uint8_t>> file = Bytes(kExportMain);
    ASSERT_TRUE(file);
    std::optional<std::vector<ExportRecordId>> records = ExportRecordsOf(*file);
    ASSERT_TRUE(records);
    auto holds = [&](uint16_t mainID, uint16_t subID) {
        for (const ExportRecordId& id : *records)
            if (id.mainID == mainID && id.subID == subID)
                return true;
        return false;
    };
    EXPECT_TRUE(holds(0x4258, 0));
    EXPECT_TRUE(holds(0x4578, 0));
    EXPECT_FALSE(holds(600, 0));
    EXPECT_FALSE(holds(1400, 0));

    CComPtr<IPattern> reader = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(reader);
    ASSERT_EQ(reader->SetName(Bstr(kExportMain)), S_OK);
    EXPECT_EQ(reader->OpenFile(PatternAccess_Read), S_OK) << ErrorOf(reader);
    EndPattern(reader);
}

// A reopened design's lines live in its main file: the export reads them from there, in the
// file's byte order, while the export file is written beside it.
TEST_F(DesignDocExport, AReopenedDesignExportsTheLinesOfItsMainFile)
{
    ASSERT_EQ(New(HalftoneMode_4096, CompressMode_Expanded), S_OK) << ErrorOf(pattern);
    ASSERT_EQ(PaintPixel(pattern, 0, 3, 5, 0xAB), S_OK);
    ASSERT_EQ(pattern->SaveFile(Bstr(kExportMain)), S_OK) << ErrorOf(pattern);
    ASSERT_EQ(pattern->CloseFile(0), S_OK) << ErrorOf(pattern);
    ASSERT_EQ(pattern->OpenFile(PatternAccess_ReadWrite), S_OK) << ErrorOf(pattern);
    ASSERT_EQ(pattern->SaveAndCloseExportFile(), S_OK) << ErrorOf(pattern);

    std::optional<std::vector<uint8_t>> file = Bytes(kExportMain);
    ASSERT_TRUE(file);
    std::vector<std::pair<size_t, uint64_t>> bodies;
    ASSERT_TRUE(ExportRecordsOf(*file, &bodies));
    ASSERT_GE(bodies.size(), 2u);
    // 40 lines of 30 12-bit pixels, two bytes each, most significant first.
    const auto [start, length] = bodies[1];
    ASSERT_EQ(length, 40u * 30u * 2u);
    const size_t at = start + (3 * 30 + 5) * 2;
    EXPECT_EQ((*file)[at], 0x00);
    EXPECT_EQ((*file)[at + 1], 0xAB);
    size_t painted = 0;
    for (size_t i = start; i < start + length; ++i)
        painted += (*file)[i] != 0;
    EXPECT_EQ(painted, 1u);
}

// A main file that another party holds cannot be replaced: the export fails, the old main file
// and its companions stay byte for byte, no work file is left, and the records have their IDs.
TEST_F(DesignDocExport, ARefusedReplaceLeavesTheFilesAsTheyWere)
{
    ASSERT_EQ(New(HalftoneMode_4096, CompressMode_Expanded), S_OK) << ErrorOf(pattern);
    ASSERT_EQ(pattern->SaveFile(Bstr(kExportMain)), S_OK) << ErrorOf(pattern);
    const std::optional<std::vector<uint8_t>> main = Bytes(kExportMain);
    const std::optional<std::vector<uint8_t>> tmp = Bytes("C:\\d\\export.lyr.tmp");
    const std::optional<std::vector<uint8_t>> tag = Bytes("C:\\d\\export.lyr.tag");
    ASSERT_TRUE(main && tmp && tag);
    const std::vector<ExportRecordId> before = ExportSubObjectIds(pattern);

    // A reader that allows no rename or delete of the file.
    HANDLE held = CreateFile(kExportMain, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(pattern->SaveAndCloseExportFile(), E_FAIL);
    CloseHandle(held);

    EXPECT_EQ(Bytes(kExportMain), main);
    EXPECT_EQ(Bytes("C:\\d\\export.lyr.tmp"), tmp);
    EXPECT_EQ(Bytes("C:\\d\\export.lyr.tag"), tag);
    EXPECT_FALSE(Exists("C:\\d\\~$export.lyr"));
    EXPECT_EQ(ExportSubObjectIds(pattern), before);
    EXPECT_EQ(SaveBitmapFlag(), std::optional<LONG>(0));
    char open = 1;
    EXPECT_EQ(pattern->IsArchiverOpen(&open), S_OK);
    EXPECT_EQ(open, 0);
}

}  // namespace
