// Packages, selection and model values on a new design with the real colour info, screen and mask
// info, colourways, container header and image models, as a view works on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Basic/APP/FileData/Pattern/tests/FilesTesting.h"

namespace packagesdesigntest {
namespace {

using filestest::Bstr;
using filestest::EndPattern;
using filestest::ErrorOf;
using filestest::EventSink;
using filestest::FailureOf;
using filestest::FilesHost;
using filestest::MakePattern;
using filestest::NewDesign;

std::pair<int, int> Counts(IPattern* pattern)
{
    USHORT ours = 0, theirs = 0;
    CComPtr<IImageModelContainerHeader> header;
    pattern->GetNrOfPackages(&ours);
    if (SUCCEEDED(pattern->GetImageModelContainerHeader(&header)) && header)
        header->GetNrOfPackages(&theirs);
    return {ours, theirs};
}

int Count(const std::vector<EventSink::Event>& events, const EventSink::Event& wanted)
{
    return static_cast<int>(std::count(events.begin(), events.end(), wanted));
}

// The index of the first model of that type in the package (-1 for none).
int FirstModel(IPattern* pattern, USHORT package, _EModelType wanted)
{
    USHORT count = 0;
    _EModelType* types = nullptr;
    if (FAILED(pattern->GetModelTypes(package, &count, &types)))
        return -1;
    int found = -1;
    for (USHORT i = 0; i < count && found < 0; ++i)
        if (types[i] == wanted)
            found = i;
    CoTaskMemFree(types);
    return found;
}

TEST(DesignDocPackagesInADesign, AViewAddsAPackageSetsItsValuesSelectsAndRemovesIt)
{
    FilesHost host;
    CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(pattern);
    ASSERT_EQ(pattern->SetName(Bstr("C:\\p\\packages.lyr")), S_OK);
    ASSERT_EQ(NewDesign(pattern, 320, 200), S_OK) << FailureOf(pattern);
    ASSERT_EQ(Counts(pattern), (std::pair<int, int>(1, 1)));
    CComPtr<EventSink> sink = EventSink::Make();
    sink->Watch(pattern);
    // What the overlay's rebuild answers in this state is what adding and removing answer.
    const HRESULT rebuilt = pattern->OverlayInitialize(FALSE);
    sink->events.clear();

    // A picture package: the header raises the count, the colour info gives it an alpha mask.
    ASSERT_EQ(pattern->AddPackage(Bstr("Second"), Bstr("Flowers")), rebuilt) << FailureOf(pattern);
    EXPECT_EQ(Counts(pattern), (std::pair<int, int>(2, 2)));
    ASSERT_FALSE(sink->events.empty());
    EXPECT_EQ(sink->events[0].reason, ObserverEvent_BeforeDocChanged);
    EXPECT_EQ(Count(sink->events, {ObserverEvent_AddPackage, {}}), 1);
    CComPtr<IMaskInfoHeader> masks;
    ASSERT_EQ(pattern->GetMaskInfoHeader(&masks), S_OK);
    short alphaMask = -1;
    ASSERT_EQ(masks->GetAlphaMaskNrForPackage(1, &alphaMask), S_OK);
    EXPECT_GE(alphaMask, 0);
    masks.Release();

    // The new package's picture: its colour in both forms and its opacity.
    const int picture = FirstModel(pattern, 1, ModelType_Picture);
    ASSERT_GE(picture, 0);
    const auto pictureNr = static_cast<USHORT>(picture);
    ASSERT_EQ(pattern->SetModelTRCColor(1, pictureNr, 0x00332211u), S_OK) << FailureOf(pattern);
    UINT color = 0;
    ASSERT_EQ(pattern->GetModelRGBColor(1, pictureNr, &color), S_OK);
    EXPECT_EQ(color, 0x00112233u);
    ASSERT_EQ(pattern->GetPictureTRCColor(1, &color), S_OK);
    EXPECT_EQ(color, 0x00112233u);
    ASSERT_EQ(pattern->SetModelOpacity(1, ModelType_Picture, 0, 40), S_OK) << FailureOf(pattern);
    USHORT opacity = 0;
    ASSERT_EQ(pattern->GetModelOpacity(1, ModelType_Picture, 0, &opacity), S_OK);
    EXPECT_EQ(opacity, 40);

    // Package 0's screen: always opaque; selected through the colourways and the view's lists.
    const int screenModel = FirstModel(pattern, 0, ModelType_Screen);
    ASSERT_GE(screenModel, 0);
    _EModelType type = ModelType_QuickMask;
    USHORT screen = 0;
    ASSERT_EQ(pattern->GetControlNrFromPosition(0, static_cast<USHORT>(screenModel), &type, &screen), S_OK)
        << FailureOf(pattern);
    EXPECT_EQ(type, ModelType_Screen);
    ASSERT_EQ(pattern->SetModelOpacity(0, ModelType_Screen, screen, 40), S_OK) << FailureOf(pattern);
    ASSERT_EQ(pattern->GetModelOpacity(0, ModelType_Screen, screen, &opacity), S_OK);
    EXPECT_EQ(opacity, 100);
    for (_ESelectStatus wanted : {SelectStatus_On, SelectStatus_Off}) {
        ASSERT_EQ(pattern->SelectScreen(0, screen, wanted, 1), S_OK) << FailureOf(pattern);
        _ESelectStatus status = SelectStatus_Ignore;
        ASSERT_EQ(pattern->IsModelSelected(0, static_cast<USHORT>(screenModel), &status), S_OK) << FailureOf(pattern);
        EXPECT_EQ(status, wanted);
        USHORT count = 0;
        _EditProperties* records = nullptr;
        ASSERT_EQ(pattern->GetEditProperties(0, &count, &records), S_OK) << FailureOf(pattern);
        ASSERT_GT(count, screenModel);
        EXPECT_EQ(records[screenModel].eModelType, ModelType_Screen);
        EXPECT_EQ(records[screenModel].usControlNr, screen);
        EXPECT_EQ(records[screenModel].boSelected, wanted == SelectStatus_On ? 1 : 0);
        CoTaskMemFree(records);
    }

    // Removing the package again: both counts go back, with its event.
    sink->events.clear();
    ASSERT_EQ(pattern->RemovePackage(1), rebuilt) << FailureOf(pattern);
    EXPECT_EQ(Counts(pattern), (std::pair<int, int>(1, 1)));
    ASSERT_FALSE(sink->events.empty());
    EXPECT_EQ(sink->events[0].reason, ObserverEvent_BeforeDocChanged);
    EXPECT_EQ(Count(sink->events, {ObserverEvent_RemovePackage, {1, 0}}), 1);
    EXPECT_EQ(pattern->RemovePackage(1), E_FAIL);
    EXPECT_EQ(ErrorOf(pattern), 4334);

    sink.Release();
    EndPattern(pattern);
}

}  // namespace
}  // namespace packagesdesigntest
