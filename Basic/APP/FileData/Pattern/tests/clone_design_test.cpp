// Previews and clones of new designs, with the real modules of a file set: the preview's models
// come from the header zoomed by the region's width and height, the clone's packages from the
// header's clone with empty models, and a clone made from another apartment carries the state it
// was asked for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Basic/APP/FileData/Pattern/tests/CloneTesting.h"
#include "Basic/APP/FileData/Pattern/tests/FilesTesting.h"
#include "platform/win32/Thread.h"

namespace clonetest {

using DesignHost = CloneHostOf<filestest::FilesHost>;

TEST(DesignDocClone, ACloneMadeFromAnotherApartmentHasTheStateItWasAskedFor)
{
    DesignHost host;
    host.host.RunInOtherApartment([&] {
        for (char direct : {0, 1}) {
            SCOPED_TRACE(int(direct));
            CComPtr<IPattern> source = MakePattern(CLSID_PatternInAnySTA);
            ASSERT_TRUE(source);
            GiveSize(source, 100, 100);
            CComPtr<IPattern> clone;
            const std::string name = direct ? "C:\\w\\direct.lyr" : "C:\\w\\companions.lyr";
            ASSERT_EQ(source->CloneWithoutModels(&clone, nullptr, Bstr(name.c_str()), direct), S_OK) << Why(source);
            // The clone lives in the pattern apartment, not here.
            CComPtr<IFwThreadProbe> probe = patterntest::ProbeIn(clone);
            ASSERT_TRUE(probe);
            DWORD thread = 0;
            EXPECT_EQ(probe->GetCreationThread(&thread), S_OK);
            EXPECT_NE(thread, GetCurrentThreadId());
            probe.Release();
            EXPECT_EQ(CreationModeOf(clone), CreationMode_Clone);
            EXPECT_EQ(AccessOf(clone), PatternAccess_ReadWrite);
            EXPECT_EQ(NameOf(clone), name);
            // The write-directly flag shows in a new design: only with it is the main file made.
            ASSERT_EQ(clone->SetPatternAccess(PatternAccess_Create), S_OK);
            ASSERT_EQ(clone->NewFile(64, 32, 0.0, DropKind_None, 10.0, 10.0, 0x00336699, HalftoneMode_0,
                                     CompressMode_Default),
                      S_OK)
                << Why(clone);
            EXPECT_EQ(Archiver(clone, &IPattern::GetArchiver)->IsOpen(), direct != 0);
            EndPattern(clone);
            EndPattern(source);
        }
    });
}

TEST(DesignDocClone, ANewDesignsPreviewAndCloneComeFromItsHeader)
{
    DesignHost host;
    CComPtr<IPattern> source = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(source);
    ASSERT_EQ(source->SetName(Bstr("C:\\r\\design.lyr")), S_OK);
    ASSERT_EQ(source->NewFile(1000, 600, 0.0, DropKind_None, 10.0, 10.0, 0x00336699, HalftoneMode_0,
                              CompressMode_Default),
              S_OK)
        << Why(source);
    USHORT packages = 0;
    ASSERT_EQ(source->GetNrOfPackages(&packages), S_OK);

    // A region of 800 x 300 into 100 x 60: the models are zoomed by the region's width along x
    // and its height along y.
    CComPtr<IPattern> preview;
    ASSERT_EQ(source->CreatePreview(&preview, 10, 20, 800, 300, 100, 60), S_OK) << Why(source);
    ASSERT_FALSE(FakeRepeater::Created().empty());
    const std::vector<FakeRepeater::LineCall>& calls = FakeRepeater::Created().back().made->lineCalls;
    ASSERT_FALSE(calls.empty());
    for (const FakeRepeater::LineCall& call : calls) {
        EXPECT_EQ(call.fileStartX, 10);
        EXPECT_EQ(call.fileStartY, 20);
        EXPECT_DOUBLE_EQ(call.zoomX, 100.0 / 800);
        EXPECT_DOUBLE_EQ(call.zoomY, 60.0 / 300);
    }
    EXPECT_EQ(WidthOf(preview), 100u);
    EXPECT_EQ(OpenArchivers(preview), (std::vector<bool>{false, true, true}));

    // The clone has the same packages over empty models, and a file set of its own.
    CComPtr<IPattern> clone;
    ASSERT_EQ(source->CloneWithEmptyModels(&clone, nullptr, Bstr("C:\\r\\copy.lyr"), -1, 0), S_OK) << Why(source);
    for (IPattern* made : {preview.p, clone.p}) {
        CComPtr<IImageModelContainerHeader> header;
        ASSERT_EQ(made->GetImageModelContainerHeader(&header), S_OK);
        ASSERT_TRUE(header);
        USHORT madePackages = 0;
        EXPECT_EQ(header->GetNrOfPackages(&madePackages), S_OK);
        EXPECT_EQ(madePackages, packages);
        CComPtr<IColorInfo> colorInfo;
        ASSERT_EQ(made->GetColorInfo(&colorInfo), S_OK);
        EXPECT_TRUE(colorInfo);
    }
    EXPECT_EQ(OpenArchivers(clone), (std::vector<bool>{true, true, true}));
    EndPattern(clone);
    EndPattern(preview);
    EndPattern(source);
}

}  // namespace clonetest
