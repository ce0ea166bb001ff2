// A design written directly into its main file, as a host makes one: write-directly set before
// the name and the new file, a second screen added, lines written through the models between
// the header's and the package's brackets (a line written outside them is refused), saved (by
// SaveFile, or by CloseFile with its save flag), then opened by another pattern read-only and
// read-write, which finds every line and the colour info's record as they were written. A
// write-directly design saved without any bracket still gives a file that opens; one whose
// main file cannot be made goes on with its companions.
#include <gtest/gtest.h>

#include <filesystem>

#include "Basic/APP/FileData/Pattern/tests/SaveCrashDesign.h"

using namespace filestest;

namespace {

constexpr UINT kLines = 40;
constexpr UINT kPixels = 24;

UINT PixelAt(size_t model, UINT x, UINT i) { return static_cast<UINT>((model * 71 + x * 13 + i * 5 + 7) & 0xFF); }

// A new write-directly design at `name` with two screens, every line of every model written.
// `direct`: whether the main file could be made (else the design went on without it).
void MakeDirectDesign(IPattern* pattern, const char* name, bool direct = true)
{
    ASSERT_EQ(pattern->SetWriteDirectlyIntoFile(TRUE), S_OK) << FailureOf(pattern);
    ASSERT_EQ(pattern->SetName(Bstr(name)), S_OK);
    ASSERT_EQ(pattern->NewFile(kLines, kPixels, 0.0, DropKind_None, 4.0, 4.0, 0x00FFFFFF, HalftoneMode_256,
                               CompressMode_Expanded),
              S_OK)
        << FailureOf(pattern);
    {
        CComPtr<IColorInfo> colorInfo;
        ASSERT_EQ(pattern->GetColorInfo(&colorInfo), S_OK);
        CComPtr<IBaseColor> colour;
        ASSERT_EQ(CoCreateInstance(CLSID_BaseColor, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseColor,
                                   reinterpret_cast<void**>(&colour)),
                  S_OK);
        ASSERT_EQ(colour->SetRGBColor(0x336699), S_OK);
        ASSERT_EQ(colorInfo->AddScreen(HalftoneMode_256, colour, 0, 0, TRUE, 0, -1, TRUE, FALSE), S_OK)
            << FailureOf(colorInfo);
    }
    // The header and then the package bracket the lines written straight into the main file.
    CComPtr<IImageModelContainerHeader> header;
    ASSERT_EQ(pattern->GetImageModelContainerHeader(&header), S_OK);
    CComPtr<IImageModelContainer> package;
    ASSERT_EQ(pattern->GetImageModelContainer(0, &package), S_OK);
    // Outside the package's record a line cannot be written into the file: it is refused.
    const HRESULT outside = direct ? E_FAIL : S_OK;
    EXPECT_EQ(PaintPixel(pattern, 1, 3, 2, 99), outside);
    if (direct) {
        EXPECT_EQ(ErrorOf(ModelOf(pattern, 1)), 4338);
    }
    ASSERT_EQ(header->StartProcessingAllPackages(), S_OK) << FailureOf(header);
    EXPECT_EQ(PaintPixel(pattern, 1, 3, 2, 99), outside);
    ASSERT_EQ(package->StartProcessingPackage(), S_OK) << FailureOf(package);
    std::vector<CComPtr<IImageModel>> models = savecrash::Models(pattern);
    ASSERT_EQ(models.size(), 2u);
    for (size_t m = 0; m < models.size(); ++m)
        for (UINT x = 0; x < kLines; ++x) {
            ILineData* line = nullptr;
            ASSERT_EQ(models[m]->ReadLines(static_cast<int>(x), 1, &line), S_OK) << FailureOf(models[m]);
            for (UINT i = 0; i < kPixels; ++i)
                line->SetPixel(i, PixelAt(m, x, i));
            line->Release();
            ASSERT_EQ(models[m]->WriteLines(static_cast<int>(x), 1), S_OK) << FailureOf(models[m]);
        }
    ASSERT_EQ(package->EndProcessingPackage(), S_OK) << FailureOf(package);
    EXPECT_EQ(PaintPixel(pattern, 1, 3, 2, PixelAt(1, 3, 2)), outside);
    ASSERT_EQ(header->EndProcessingAllPackages(), S_OK) << FailureOf(header);
}

std::vector<uint8_t> ExpectedLines()
{
    std::vector<uint8_t> lines;
    for (size_t m = 0; m < 2; ++m)
        for (UINT x = 0; x < kLines; ++x)
            for (UINT i = 0; i < kPixels; ++i)
                lines.push_back(static_cast<uint8_t>(PixelAt(m, x, i)));
    return lines;
}

TEST(DesignDocDirectWrite, ASavedDesignOpensAgainWithEveryLineAndItsColourInfo)
{
    FilesHost host;
    struct Case {
        const char* how;
        bool byClose;
        _EPatternAccess access;
    };
    const Case cases[] = {
        {"SaveFile, opened read-only", false, PatternAccess_Read},
        {"SaveFile, opened read-write", false, PatternAccess_ReadWrite},
        {"CloseFile(TRUE), opened read-only", true, PatternAccess_Read},
        {"CloseFile(TRUE), opened read-write", true, PatternAccess_ReadWrite},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const std::string name = "C:\\w\\direct" + std::to_string(n++) + ".lyr";
        savecrash::State written;
        {
            CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA);
            ASSERT_TRUE(pattern);
            MakeDirectDesign(pattern, name.c_str());
            if (HasFatalFailure())
                return;
            // The image data goes straight into the main file.
            EXPECT_TRUE(Exists(name));
            written = savecrash::StateOf(pattern, kLines, kPixels);
            ASSERT_EQ(written.lines, ExpectedLines());
            ASSERT_FALSE(written.colorInfo.empty());
            if (!c.byClose) {
                ASSERT_EQ(pattern->SaveFile(Bstr(name.c_str())), S_OK) << FailureOf(pattern);
                EXPECT_EQ(AccessOf(pattern), PatternAccess_ReadWrite);
                EXPECT_FALSE(ModifiedOf(pattern));
                // What the saved pattern holds is still what was written.
                EXPECT_TRUE(savecrash::StateOf(pattern, kLines, kPixels) == written);
                ASSERT_EQ(pattern->CloseFile(FALSE), S_OK) << FailureOf(pattern);
            } else {
                ASSERT_EQ(pattern->CloseFile(TRUE), S_OK) << FailureOf(pattern);
            }
            EndPattern(pattern);
        }
        // One file is left: the main file, a whole chain of records ending with the profile.
        EXPECT_FALSE(Exists(name + ".tmp"));
        EXPECT_FALSE(Exists(name + ".tag"));
        const std::vector<uint8_t> bytes = Bytes(name).value_or(std::vector<uint8_t>());
        const std::vector<Record> records = RecordsOf(bytes);
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.front().mainId, 0x4208);
        EXPECT_EQ(records.back().mainId, 0x5B58);
        EXPECT_EQ(records.back().end, bytes.size());

        CComPtr<IPattern> reader = MakePattern(CLSID_PatternInAnySTA);
        ASSERT_TRUE(reader);
        ASSERT_EQ(reader->SetName(Bstr(name.c_str())), S_OK);
        ASSERT_EQ(reader->OpenFile(c.access), S_OK) << FailureOf(reader);
        EXPECT_EQ(CreationOf(reader), CreationMode_Open);
        EXPECT_EQ(AccessOf(reader), c.access);
        EXPECT_FALSE(ModifiedOf(reader));
        const savecrash::State opened = savecrash::StateOf(reader, kLines, kPixels);
        EXPECT_EQ(opened.lines, written.lines);
        EXPECT_EQ(opened.colorInfo, written.colorInfo);
        ASSERT_EQ(reader->CloseFile(FALSE), S_OK) << FailureOf(reader);
        EndPattern(reader);
    }
}

TEST(DesignDocDirectWrite, AMainFileThatCannotBeMadeLeavesADesignOfCompanions)
{
    FilesHost host;
    // A read-only file of the same name: the platform refuses to open it for writing, whoever
    // runs the test.
    const std::string name = "C:\\ro\\direct.lyr";
    const std::vector<uint8_t> old = {'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'};
    WriteFile(name, old);
    std::filesystem::permissions(HostPath(name), std::filesystem::perms::owner_read | std::filesystem::perms::group_read);

    CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(pattern);
    MakeDirectDesign(pattern, name.c_str(), false);
    if (!HasFatalFailure()) {
        // The design goes on in its companions; the read-only file is left as it was.
        EXPECT_EQ(AccessOf(pattern), PatternAccess_Create);
        EXPECT_TRUE(Exists(name + ".tmp"));
        EXPECT_EQ(savecrash::StateOf(pattern, kLines, kPixels).lines, ExpectedLines());
        EXPECT_EQ(Bytes(name).value_or(std::vector<uint8_t>()), old);
        ASSERT_EQ(pattern->CloseFile(FALSE), S_OK) << FailureOf(pattern);
        EXPECT_EQ(Bytes(name).value_or(std::vector<uint8_t>()), old);
        EXPECT_FALSE(Exists(name + ".tmp"));
    }
    EndPattern(pattern);
}

TEST(DesignDocDirectWrite, AHeaderThatNeverWroteItsRecordWritesItWhenTheDesignIsSaved)
{
    FilesHost host;
    for (bool byClose : {false, true}) {
        SCOPED_TRACE(byClose ? "CloseFile(TRUE)" : "SaveFile");
        const std::string name = byClose ? "C:\\w\\closed.lyr" : "C:\\w\\saved.lyr";
        {
            CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA);
            ASSERT_TRUE(pattern);
            ASSERT_EQ(pattern->SetWriteDirectlyIntoFile(TRUE), S_OK);
            ASSERT_EQ(pattern->SetName(Bstr(name.c_str())), S_OK);
            ASSERT_EQ(NewDesign(pattern, kLines, kPixels), S_OK) << FailureOf(pattern);
            if (byClose)
                ASSERT_EQ(pattern->CloseFile(TRUE), S_OK) << FailureOf(pattern);
            else
                ASSERT_EQ(pattern->SaveFile(Bstr(name.c_str())), S_OK) << FailureOf(pattern);
            EndPattern(pattern);
        }
        const std::vector<uint8_t> bytes = Bytes(name).value_or(std::vector<uint8_t>());
        const std::vector<Record> records = RecordsOf(bytes);
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.front().mainId, 0x4208);
        EXPECT_EQ(records.back().end, bytes.size());
        CComPtr<IPattern> reader = MakePattern(CLSID_PatternInAnySTA);
        ASSERT_TRUE(reader);
        ASSERT_EQ(reader->SetName(Bstr(name.c_str())), S_OK);
        ASSERT_EQ(reader->OpenFile(PatternAccess_Read), S_OK) << FailureOf(reader);
        EXPECT_EQ(ModelsOf(reader).size(), 1u);
        EXPECT_EQ(PixelOf(reader, 0, 5, 2), 0u);
        ASSERT_EQ(reader->CloseFile(FALSE), S_OK);
        EndPattern(reader);
    }
}

}  // namespace
