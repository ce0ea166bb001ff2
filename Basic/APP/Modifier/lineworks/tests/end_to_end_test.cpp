// The five classes the way the framework host uses them: created by ProgID with a 4-byte creation
// info, working on the three lines of one LineData object in turn, each result held to the plain
// reference model.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "Basic/APP/Modifier/lineworks/tests/LineWorksTestSupport.h"
#include "testing/lines/LineContent.h"
#include "testing/lines/LineModel.h"

using namespace lineworkstest;

namespace {

// Runs the operations as a chain in which each one reads the line the previous one wrote, so a
// wrong pixel early on can surface in later checks. ByProgId resolves the name, creates the object
// through IOmbraCreate, initialises it with the pixmap type and then asks for the working
// interface. It returns a null pointer if creation fails, and the test stops on that before using
// any operation. The expected lines are computed beforehand without the classes under test.
template <class Itf>
CComPtr<Itf> ByProgId(const char16_t* progId, int32_t type)
{
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
    CComPtr<Itf> out;
    CComPtr<IOmbraCreate> create;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOmbraCreate,
                               reinterpret_cast<void**>(&create)),
              S_OK);
    if (!create)
        return out;
    EXPECT_EQ(create->Create(reinterpret_cast<BYTE*>(&type), 4), S_OK);
    EXPECT_EQ(create->QueryInterface(com::IidOf<Itf>(), reinterpret_cast<void**>(&out)), S_OK);
    return out;
}

TEST(LineWorksEndToEnd, HostStyleChainOverOneLineData)
{
    LineWorksScope scope;
    ASSERT_TRUE(scope.Registered());
    constexpr uint32_t kLength = 4000;
    CComPtr<IQueryLine> object = MakeLineData(1, 3);
    CComPtr<ILineData> line0 = LineAt(object, 0);
    CComPtr<ILineData> line1 = LineAt(object, 1);
    CComPtr<ILineData> line2 = LineAt(object, 2);

    const std::vector<uint8_t> content = lines::MakeLineContent<uint8_t>(lines::LineContent::DesignLike, kLength, 31);
    Install<uint8_t>(line0, content, kLength, false);
    ASSERT_EQ(line1->InitLine(kLength, FALSE), S_OK);
    ASSERT_EQ(line2->InitLine(kLength, FALSE), S_OK);
    ASSERT_EQ(line2->FillLine(0), S_OK);

    CComPtr<ILineSetter> setter = ByProgId<ILineSetter>(u"LineWorks.LineSetter", PixmapType_L08Compressed);
    // This name carries a version suffix and the others do not, so both kinds of ProgID get
    // resolved.
    CComPtr<ILineCopier> copier = ByProgId<ILineCopier>(u"LineWorks.LineCopier.1", PixmapType_L08Expanded);
    CComPtr<ILineFlipper> flipper = ByProgId<ILineFlipper>(u"LineWorks.LineFlipper", PixmapType_L08Expanded);
    CComPtr<ILineStepper> stepper = ByProgId<ILineStepper>(u"LineWorks.LineStepper", PixmapType_L08Expanded);
    CComPtr<ILineShifter> shifter = ByProgId<ILineShifter>(u"LineWorks.LineShifter", PixmapType_L08Compressed);
    ASSERT_TRUE(setter && copier && flipper && stepper && shifter);

    // The reference: a wrapping range set, the line copied from 1000 on, 3000 pixels mirrored.
    lines::LineModel<uint8_t> model0(content);
    // Matches the setter's range -700..499, whose end is inclusive: 1200 pixels, at 3300..3999 and
    // then 0..499.
    for (int64_t p = kLength - 700; p < kLength + 500; ++p)
        model0.Set(size_t(p % kLength), 0x42);
    std::vector<uint8_t> model1(kLength);
    for (uint32_t i = 0; i < kLength; ++i)
        model1[i] = model0.Pixels()[(1000 + i) % kLength];
    std::vector<uint8_t> model2(kLength, 0);
    // model2[500] is model1[2999] and model2[3499] is model1[0].
    std::reverse_copy(model1.begin(), model1.begin() + 3000, model2.begin() + 500);

    ASSERT_EQ(setter->Do(line0, -700, 499, 0x42, TRUE), S_OK);
    EXPECT_TRUE(IsValidLine<uint8_t>(line0));
    EXPECT_EQ(PixelsOf<uint8_t>(line0), model0.Pixels());
    ASSERT_EQ(copier->Do(line0, 1000, line1, 0, int(kLength), OptimizeMode_Complete), S_OK);
    EXPECT_TRUE(SizesOf(line0).compressed);
    EXPECT_FALSE(SizesOf(line1).compressed);
    EXPECT_EQ(PixelsOf<uint8_t>(line1), model1);
    ASSERT_EQ(flipper->Do(line1, line2, 500, 3000, FALSE), S_OK);

    // The runs the stepper reports, against the model's runs.
    std::vector<std::pair<unsigned int, unsigned int>> runs;
    std::vector<std::pair<unsigned int, unsigned int>> modelRuns;
    for (uint32_t i = 0; i < kLength;) {
        uint32_t j = i;
        while (j < kLength && model2[j] == model2[i])
            ++j;
        modelRuns.emplace_back(model2[i], j - i);
        i = j;
    }
    ASSERT_EQ(stepper->SetLine(line2, 0), S_OK);
    for (unsigned int walked = 0; walked < kLength;) {
        unsigned int v = 0, n = 0;
        ASSERT_EQ(stepper->GetPixelIncEx(&n, 0, &v), S_OK);
        // A run of 0 would never advance walked, so the test must stop here instead of looping
        // forever.
        ASSERT_GT(n, 0u);
        runs.emplace_back(v, n);
        walked += n;
    }
    // Equality needs each run at full length: a stepper that reported one run in two parts would
    // fail although the pixels agree.
    EXPECT_EQ(runs, modelRuns);
    char flag = 0;
    // The shifter moves no line here; it is asked whether the type given at creation reached it.
    EXPECT_EQ(shifter->IsCompressed(&flag), S_OK);
    EXPECT_EQ(flag, TRUE);
}

}  // namespace
