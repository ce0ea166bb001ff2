// What a model tells its pattern and header, through their GIT cookies and with no lock held:
// the modified flag when lines are written, the variable tags when there is no table to update,
// the calls of an opacity change, and the check-lines setting read from the settings store.
#include <gtest/gtest.h>

#include "Basic/APP/FileData/model/tests/ModelTestSupport.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/PatternItf.h"
#include "testing/fwhost/DesignDoubles.h"
#include "testing/fwhost/FakeGeneralSettings.h"
#include "testing/fwhost/FakePattern.h"
#include "testing/fwhost/FwSettingsStore.h"

namespace modeltest {
namespace {

class ModelPattern : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        pattern = FakePattern::Make();
        header = FakeImageModelContainerHeader::Make();
        ASSERT_EQ(GetGITNoAddRef()->RegisterInterfaceInGlobal(static_cast<IPattern*>(pattern), IID_IPattern,
                                                              &patternCookie),
                  S_OK);
    }
    void TearDown() override
    {
        model.reset();
        GetGITNoAddRef()->RevokeInterfaceFromGlobal(patternCookie);
        header->RevokeFromGit();
    }

    // A package zero of 100 lines of 4 pixels in 10 blocks, its cookies set, with the tag file.
    void MakeModel(const std::vector<uint8_t>& tag, uint64_t tableOffset)
    {
        package = std::make_unique<TestModelContainerRoot>(100, 4, PixmapType_L08Expanded);
        package->m_gitPattern.m_dwCookie = patternCookie;
        package->m_gitHeader.m_dwCookie = header->RegisterInGit();
        package->m_vui64LineInfoOffsets[0] = tableOffset;
        package->OpenFiles({0xAA}, {}, tag);
        model = std::make_unique<CImageModel<uint8_t>>(package.get(), 10, 2, 0, 0);
    }

    CComPtr<FakePattern> pattern;
    CComPtr<FakeImageModelContainerHeader> header;
    DWORD patternCookie = 0;
    std::unique_ptr<CImageModel<uint8_t>> model;
};

TEST_F(ModelPattern, WrittenLinesMarkThePatternModifiedUnlessTheBitmapIsMarkedOrWrittenDirectly)
{
    MakeModel(std::vector<uint8_t>(8 + 1200, 0), 8);
    PutPixel<uint8_t>(model.get(), 3, 0, 1);
    EXPECT_EQ(pattern->modifiedFlags, std::vector<char>{1});
    package->m_uiBitmapModified = 1;
    PutPixel<uint8_t>(model.get(), 4, 0, 1);
    package->m_uiBitmapModified = 0;
    package->m_boWriteDirectly = 1;
    package->mainFile.Seek(0, 2);  // a direct write goes where the main archiver stands
    // Outside the package's record the write is refused: nothing goes into the file and the
    // line is no longer held.
    const uint64_t length = package->mainFile.GetLength();
    ILineData* line = nullptr;
    ASSERT_EQ(model->ReadLines(5, 1, &line), S_OK);
    line->SetPixel(0, 1);
    line->Release();
    EXPECT_EQ(model->WriteLines(5, 1), E_FAIL);
    EXPECT_EQ(package->mainFile.GetLength(), length);
    EXPECT_TRUE(model->FlushDirtyLines());  // nothing left held
    package->m_boDirectRecordOpen = true;
    PutPixel<uint8_t>(model.get(), 5, 0, 1);
    EXPECT_EQ(pattern->modifiedFlags, std::vector<char>{1});
    EXPECT_EQ(model->GetLineInfo(5).boInTmpFile, 0);  // written into the main file
    EXPECT_EQ(model->GetLineInfo(5).ui64Offset, 1u);
    EXPECT_EQ(model->GetLineInfo(5).ui64StoredSize, 4u);
}

TEST_F(ModelPattern, WithoutATableToUpdateTheVariableTagsAreSavedOnce)
{
    for (bool emptyTag : {true, false}) {
        pattern->savedVariableTags.clear();
        MakeModel(emptyTag ? std::vector<uint8_t>{} : std::vector<uint8_t>(16, 0x77), emptyTag ? 8 : 0);
        PutPixel<uint8_t>(model.get(), 0, 0, 1);
        GetPixel<uint8_t>(model.get(), 99, 0);  // pushes line 0 out
        EXPECT_EQ(pattern->savedVariableTags, std::vector<char>{1}) << emptyTag;
        EXPECT_EQ(package->FileBytes("tag.bin"), emptyTag ? std::vector<uint8_t>{} : std::vector<uint8_t>(16, 0x77));
        model.reset();
        header->RevokeFromGit();
    }
}

TEST_F(ModelPattern, AnOpacityChangeIsAnnouncedAndRecorded)
{
    MakeModel(std::vector<uint8_t>(8, 0), 0);
    EXPECT_EQ(model->SetModelOpacity(100), S_OK);  // unchanged: nothing is told
    EXPECT_TRUE(pattern->calls.empty());
    EXPECT_EQ(model->SetModelOpacity(40), S_OK);
    unsigned short opacity = 0;
    EXPECT_EQ(model->GetModelOpacity(&opacity), S_OK);
    EXPECT_EQ(opacity, 40);
    EXPECT_EQ(pattern->calls, (std::vector<std::string>{"event 62", "UpdateStructForOverlayCalc", "SaveVariableTags"}));
    EXPECT_EQ(header->modifiedExceptBitmap, std::vector<char>{1});
}

TEST_F(ModelTest, TheConstructorReadsTheCheckLineSetting)
{
    FwSettingsStore store;
    ASSERT_EQ(store.created, S_OK);
    DllSetOmbraRegistry(store.settings);
    for (char checkLine : {1, 0}) {
        ASSERT_EQ(store.settings->SetCheckLine(checkLine), S_OK);
        auto model = Make<uint8_t>(10, 4, PixmapType_L08Compressed, 10);
        EXPECT_EQ(model->GetCheckLines(), checkLine != 0) << int{checkLine};
        PutPixel<uint8_t>(model.get(), 3, 1, 9);
        EXPECT_TRUE(model->FlushDirtyLines());  // the check runs beside the store
        EXPECT_EQ(GetPixel<uint8_t>(model.get(), 3, 1), 9);
    }
    DllReleaseOmbraRegistry();
    auto model = Make<uint8_t>(10, 4, PixmapType_L08Compressed, 10);
    EXPECT_FALSE(model->GetCheckLines());  // no store at all
}

// A settings store whose read of the check-lines setting fails.
class FailingCheckLineSettings : public FakeGeneralSettings {
public:
    HRESULT STDMETHODCALLTYPE GetCheckLine(char*) override { return E_FAIL; }
};

TEST_F(ModelTest, AFailedReadOfTheCheckLineSettingLeavesItOff)
{
    CComObject<FailingCheckLineSettings>* made = nullptr;
    ASSERT_EQ(CComObject<FailingCheckLineSettings>::CreateInstance(&made), S_OK);
    CComPtr<FailingCheckLineSettings> settings(made);
    DllSetOmbraRegistry(settings);
    auto model = Make<uint8_t>(10, 4, PixmapType_L08Compressed, 10);
    EXPECT_FALSE(model->GetCheckLines());
    PutPixel<uint8_t>(model.get(), 3, 1, 9);
    EXPECT_TRUE(model->FlushDirtyLines());
    EXPECT_EQ(GetPixel<uint8_t>(model.get(), 3, 1), 9);
    DllReleaseOmbraRegistry();
}

}  // namespace
}  // namespace modeltest
