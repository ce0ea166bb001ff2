// End to end, as a host does: a new design of 2,000 x 1,500 with a second screen and a mask,
// lines written through its models and three commands in the undo list, saved (which asks the
// host's plug-in manager about each command and empties the list) and closed; then a pattern
// in another apartment opens the file and finds every line and the colour info's record as they
// were, with an empty command list that takes new commands.
#include <gtest/gtest.h>

#include "Basic/APP/FileData/Pattern/tests/SaveCrashDesign.h"
#include "Includes/OmbraGlobals.h"
#include "testing/fwhost/FakePlugInMgr.h"
#include "testing/fwhost/FakeProgress.h"

using namespace filestest;

namespace {

constexpr UINT kLines = 2000;
constexpr UINT kPixels = 1500;
constexpr const char* kName = "C:\\d\\e2e.lyr";

TEST(DesignDocEndToEnd, ASavedDesignOpensElsewhereAsItWasWithAnEmptyCommandList)
{
    FilesHost host;
    CComPtr<FakePlugInMgr> plugIns = FakePlugInMgr::Make();
    CComPtr<FakeModuleMgr> moduleMgr = FakeModuleMgr::Make(std::make_shared<FwSlotLog>(), 0);
    moduleMgr->plugInMgr = plugIns;
    DllSetModuleMgr(moduleMgr);

    savecrash::State saved;
    {
        // A host's design: it lives in the pattern apartment and is called through its proxies.
        CComPtr<IPattern> pattern = MakePattern(CLSID_Pattern);
        ASSERT_TRUE(pattern);
        ASSERT_EQ(pattern->SetName(Bstr(kName)), S_OK);
        ASSERT_EQ(pattern->NewFile(kLines, kPixels, 0.0, DropKind_None, 10.0, 10.0, 0x00FFFFFF, HalftoneMode_256,
                                   CompressMode_Expanded),
                  S_OK)
            << ErrorOf(pattern);
        {
            CComPtr<IColorInfo> colorInfo;
            ASSERT_EQ(pattern->GetColorInfo(&colorInfo), S_OK);
            CComPtr<IBaseColor> colour;
            ASSERT_EQ(CoCreateInstance(CLSID_BaseColor, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseColor,
                                       reinterpret_cast<void**>(&colour)),
                      S_OK);
            colour->SetRGBColor(0x336699);
            ASSERT_EQ(colorInfo->AddScreen(HalftoneMode_256, colour, 0, 0, TRUE, 0, -1, TRUE, FALSE), S_OK);
            ASSERT_EQ(colorInfo->AddMask(TRUE, ModelType_Mask, 0, -1), S_OK);
        }
        std::vector<CComPtr<IImageModel>> models = savecrash::Models(pattern);
        ASSERT_GE(models.size(), 3u);
        for (size_t m = 0; m < models.size(); ++m) {
            for (UINT x = 0; x < kLines; ++x) {
                ILineData* line = nullptr;
                ASSERT_EQ(models[m]->ReadLines(static_cast<int>(x), 1, &line), S_OK);
                line->SetPixel((x * 7 + static_cast<UINT>(m)) % kPixels, (x + static_cast<UINT>(m) * 50) & 0xFF);
                line->SetPixel(x % kPixels, 0x80 + static_cast<UINT>(m));
                line->Release();
                ASSERT_EQ(models[m]->WriteLines(static_cast<int>(x), 1), S_OK);
            }
        }
        models.clear();
        CComPtr<IPatternCmds> cmds;
        ASSERT_EQ(pattern->QueryInterface(IID_IPatternCmds, reinterpret_cast<void**>(&cmds)), S_OK);
        for (UINT id = 1; id <= 3; ++id)
            ASSERT_EQ(cmds->AddCmdEntry(Bstr("Edit"), id), S_OK);
        saved = savecrash::StateOf(pattern, kLines, kPixels);

        ASSERT_EQ(pattern->SaveFile(Bstr(kName)), S_OK) << ErrorOf(pattern);
        EXPECT_EQ(plugIns->asked, (std::vector<UINT>{1, 2, 3}));
        UINT done = 9, undone = 9;
        EXPECT_EQ(cmds->GetNrOfDoneEntries(&done), S_OK);
        EXPECT_EQ(cmds->GetNrOfUnDoneEntries(&undone), S_OK);
        EXPECT_EQ(done + undone, 0u);
        ASSERT_EQ(pattern->CloseFile(TRUE), S_OK) << ErrorOf(pattern);
        cmds.Release();
        EndPattern(pattern);
    }
    ASSERT_FALSE(saved.colorInfo.empty());

    host.host.RunInOtherApartment([&] {
        CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA);
        ASSERT_TRUE(pattern);
        ASSERT_EQ(pattern->SetName(Bstr(kName)), S_OK);
        ASSERT_EQ(pattern->OpenFile(PatternAccess_ReadWrite), S_OK) << ErrorOf(pattern);
        const savecrash::State opened = savecrash::StateOf(pattern, kLines, kPixels);
        EXPECT_TRUE(opened.lines == saved.lines);
        EXPECT_TRUE(opened.colorInfo == saved.colorInfo);

        CComPtr<IPatternCmds> cmds;
        ASSERT_EQ(pattern->QueryInterface(IID_IPatternCmds, reinterpret_cast<void**>(&cmds)), S_OK);
        EXPECT_EQ(cmds->SetLastDoneToUndone(1), E_FAIL);
        EXPECT_EQ(ErrorOf(cmds), 4553);
        EXPECT_EQ(cmds->SetLastUndoneToDone(1), E_FAIL);
        EXPECT_EQ(ErrorOf(cmds), 4554);
        ASSERT_EQ(cmds->AddCmdEntry(Bstr("Next"), 7), S_OK);
        EXPECT_EQ(cmds->SetLastDoneToUndone(7), S_OK);
        EXPECT_EQ(cmds->SetLastUndoneToDone(7), S_OK);
        UINT id = 0;
        EXPECT_EQ(cmds->GetLastDoneCmdID(0, &id), S_OK);
        EXPECT_EQ(id, 7u);
        cmds.Release();
        pattern->CloseFile(FALSE);
        EndPattern(pattern);
    });

    DllReleaseModuleMgr();
    moduleMgr.Release();
    plugIns.Release();
}

}  // namespace
