// Packages, selection and model properties of a PatternInAnySTA over the doubles of its
// sub-objects: a colour info with its colourways, screen info and mask info, and a container
// header with two packages of state-only models. The events are checked byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include "platform/com/TaskMem.h"
#include "testing/fwhost/DesignDoubles.h"
#include "testing/fwhost/PatternTesting.h"

namespace packagestest {
namespace {

using patterntest::EndPattern;
using patterntest::EventSink;
using patterntest::MakePattern;
using patterntest::PatternHost;
using Event = EventSink::Event;
using Bytes = std::vector<uint8_t>;

// The error number the object holds, read through ITDError. An object without that interface gives
// 0, and GetError's own result is not looked at, so an expectation such as 4334 then fails on the
// number 0.
int PatternError(IUnknown* object)
{
    CComPtr<ITDError> error;
    int number = 0;
    if (SUCCEEDED(object->QueryInterface(IID_ITDError, reinterpret_cast<void**>(&error))))
        error->GetError(&number);
    return number;
}

// Little-endian bytes of a value of `size` bytes.
Bytes Le(uint64_t value, int size)
{
    // The lowest byte comes first: Le(256, 4) gives 00 01 00 00. The value is widened to 64 bits
    // before the shift, so a size up to 8 works; beyond that the shift would be undefined.
    Bytes bytes;
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return bytes;
}

// Joins the fields of an event in the order given. Nothing is aligned here, so a payload with
// padding has to list its padding bytes as a part of their own.
Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The 16-byte selection event: package, padding, model type, status, number, update, padding.
Bytes SelectPayload(USHORT package, int type, int status, USHORT number, uint8_t update)
{
    // The braces around update make a list of two bytes, not a vector of that length. Package 1,
    // type 0, status 0, number 4, update 1 gives 01 00, 00 00, four zeros, four zeros, 04 00, 01
    // 00.
    return Concat({Le(package, 2), Le(0, 2), Le(type, 4), Le(status, 4), Le(number, 2), {update, 0}});
}

// A real pattern over doubles whose state the tests set directly: three colourways and two
// packages without models. A test adds models, fills the maps that tie them to screens or masks,
// calls the pattern, then looks at the doubles' state, their recorded calls and the events in the
// sink.
class DesignDocPackages : public ::testing::Test {
protected:
    void SetUp() override
    {
        pattern = MakePattern(CLSID_PatternInAnySTA);
        ASSERT_TRUE(pattern);
        colorInfo = FakeColorInfo::Make(3);
        // Mode 0 is the plain case: selecting a screen then neither toggles it nor touches the
        // picture. The edit mode test sets its own modes.
        colorInfo->mode = 0;
        colorInfo->screenInfoHeader = static_cast<IScreenInfoHeader*>(screenInfo.p);
        colorInfo->maskInfoHeader = static_cast<IMaskInfoHeader*>(maskInfo.p);
        ASSERT_EQ(pattern->SetColorInfo(colorInfo), S_OK);
        // The header double points back at the pattern. The header is a fixture member that is
        // still there after EndPattern, so TearDown has to clear this pointer.
        header->pattern = pattern;
        for (const char* name : {"1", "2"}) {
            CComObject<FakeImageModelContainer>* package = nullptr;
            ASSERT_EQ(CComObject<FakeImageModelContainer>::CreateInstance(&package), S_OK);
            // CreateInstance hands out an object with a reference count of zero; this CComPtr
            // takes its first reference.
            header->containers.push_back(CComPtr<IImageModelContainer>(package));
            header->names.push_back(name);
        }
        ASSERT_EQ(pattern->SetImageModelContainerHeader(header), S_OK);
        // The pattern's count is set by hand and has to match the containers pushed above. Package
        // numbers 0 and 1 are then valid, and 2 is the first one refused.
        ASSERT_EQ(pattern->SetNrOfPackages(2), S_OK);
        // Watching starts last, so the events of the set-up calls above do not reach the tests.
        sink = EventSink::Make();
        sink->Watch(pattern);
    }
    void TearDown() override
    {
        // The sink goes before the pattern it watches is ended; the back pointers of the doubles
        // are cleared after that.
        sink.Release();
        if (pattern)
            EndPattern(pattern);
        header->pattern = nullptr;
        colorInfo->screenInfoHeader = nullptr;
        colorInfo->maskInfoHeader = nullptr;
    }

    // The number is not checked, so it must be one of the header's containers. The cast holds
    // because SetUp fills the list with this double.
    FakeImageModelContainer* Package(USHORT p) { return static_cast<FakeImageModelContainer*>(header->containers[p].p); }
    // Valid for 0 to 2, the three colourways made in SetUp. The reference lets a test set statuses
    // and read the recorded calls in place.
    FakeColorwayHeader& Colorway(USHORT w) { return *colorInfo->colorways[w]; }
    // Appends a state-only model to the package and returns it.
    CComPtr<FakeImageModel> AddModel(USHORT p, _EModelType type, _EPixmapType pixmap = PixmapType_L08Expanded)
    {
        CComPtr<FakeImageModel> model = FakeImageModel::MakeState(type, pixmap);
        // The place in this list is the model's index: the first model added to a package is 0.
        // The maps of the screen and mask doubles name models by this index, so the order of the
        // AddModel calls in a test matters.
        Package(p)->models.push_back(CComPtr<IImageModel>(model));
        return model;
    }
    // The events since the last call.
    std::vector<Event> Take() { return std::exchange(sink->events, {}); }
    std::vector<_EObserverEvent> Reasons()
    {
        // Goes through Take, so the sink is empty afterwards and the payloads are gone. A test
        // that needs the payloads has to call Take itself.
        std::vector<_EObserverEvent> reasons;
        for (const Event& event : Take())
            reasons.push_back(event.reason);
        return reasons;
    }

    // Declared first, so it is built before the pattern and the doubles and destroyed after them.
    PatternHost host;
    CComPtr<IPattern> pattern;
    CComPtr<EventSink> sink;
    CComPtr<FakeColorInfo> colorInfo;
    // These doubles are made with the fixture object, before SetUp runs, which can therefore hand
    // them to the colour info and the pattern.
    CComPtr<FakeScreenInfo> screenInfo = FakeScreenInfo::Make();
    CComPtr<FakeMaskInfoHeader> maskInfo = FakeMaskInfoHeader::Make();
    CComPtr<FakeImageModelContainerHeader> header = FakeImageModelContainerHeader::Make();
};

// ---- packages -------------------------------------------------------------------------------------

TEST_F(DesignDocPackages, RemovingRefusesPackageZeroAndNumbersBeyondTheCount)
{
    // With two packages, 1 is the one number that can be removed: 0 is refused although it exists,
    // 2 is the first beyond the count, 7 lies well beyond it.
    for (USHORT p : {USHORT(0), USHORT(2), USHORT(7)}) {
        EXPECT_EQ(pattern->RemovePackage(p), E_FAIL) << p;
        EXPECT_EQ(PatternError(pattern), 4334) << p;
    }
    // The number is checked before anything is announced and before the header is asked, so a
    // refusal leaves no trace in either.
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(header->packageCalls.empty());
    USHORT count = 0;
    pattern->GetNrOfPackages(&count);
    EXPECT_EQ(count, 2);

    // What the overlay's rebuild answers in this state is what the removal answers.
    const HRESULT rebuilt = pattern->OverlayInitialize(FALSE);
    // Drops the events of the rebuild just made, so that the list below holds those of the
    // removal.
    Take();
    // Compared with the rebuild's answer and not with S_OK: the package is gone afterwards, as the
    // count and the header's call show, even if that answer is a failure.
    EXPECT_EQ(pattern->RemovePackage(1), rebuilt);
    pattern->GetNrOfPackages(&count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(header->packageCalls, (std::vector<std::string>{"remove 1"}));
    const std::vector<Event> events = Take();
    // The first two events are fixed in kind and order. What the overlay's rebuild may add after
    // them is left open, hence a minimum and not an exact size; the assertion also guards the two
    // index accesses.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0], (Event{ObserverEvent_BeforeDocChanged, {}}));
    // The payload is the removed package's number in two bytes, low byte first.
    EXPECT_EQ(events[1], (Event{ObserverEvent_RemovePackage, {1, 0}}));
}

// The pattern hands the add to the header and then rebuilds the overlay, so its answer is again
// the rebuild's. The header double writes each call down as text, which shows the arguments it was
// given.
TEST_F(DesignDocPackages, AddingGoesThroughTheHeaderWithTheWholeDesignAsShape)
{
    const HRESULT rebuilt = pattern->OverlayInitialize(FALSE);
    Take();
    CComBSTR name("Second"), picture("Flowers");
    EXPECT_EQ(pattern->AddPackage(name, picture), rebuilt);
    EXPECT_EQ(header->packageCalls, (std::vector<std::string>{"add Second Flowers 0 0 0 0 255"}));
    USHORT count = 0;
    pattern->GetNrOfPackages(&count);
    // Two packages from SetUp and the new one.
    EXPECT_EQ(count, 3);
    const std::vector<_EObserverEvent> reasons = Reasons();
    ASSERT_GE(reasons.size(), 2u);
    EXPECT_EQ(reasons[0], ObserverEvent_BeforeDocChanged);
    EXPECT_EQ(reasons[1], ObserverEvent_AddPackage);

    // A refused add: the header's error, no package event.
    header->packageFails = 4308;
    EXPECT_EQ(pattern->AddPackage(name, picture), E_FAIL);
    EXPECT_EQ(PatternError(pattern), 4308);
    // The change is announced before the header is asked, so this event appears even when the add
    // is refused. The package event follows a successful add.
    EXPECT_EQ(Reasons(), (std::vector<_EObserverEvent>{ObserverEvent_BeforeDocChanged}));
    // packageFails is still set and refuses the removal too. Package 1 is a valid number, so the
    // error is the header's 4308 and not 4334.
    EXPECT_EQ(pattern->RemovePackage(1), E_FAIL);
    EXPECT_EQ(PatternError(pattern), 4308);
    pattern->GetNrOfPackages(&count);
    EXPECT_EQ(count, 3);
}

// Error 7 stands for the missing header in these calls. Package 1 is within the pattern's own
// count of two, so it is not the number that makes the removal fail.
TEST_F(DesignDocPackages, WithoutAHeaderPackagesCannotChange)
{
    ASSERT_EQ(pattern->SetImageModelContainerHeader(nullptr), S_OK);
    CComBSTR name("Second");
    EXPECT_EQ(pattern->AddPackage(name, name), E_FAIL);
    EXPECT_EQ(PatternError(pattern), 7);
    EXPECT_EQ(pattern->RemovePackage(1), E_FAIL);
    EXPECT_EQ(PatternError(pattern), 7);
    EXPECT_EQ(pattern->SetMinRequiredNrOfFileLines(64), E_FAIL);
    EXPECT_EQ(PatternError(pattern), 7);
    // Unlike an add the header refuses, a missing header is noticed before the change is
    // announced, so there is no BeforeDocChanged either.
    EXPECT_TRUE(Take().empty());
}

TEST_F(DesignDocPackages, TheCurrentPackageIsStoredUncheckedAndAnnouncedOnChange)
{
    // 0 is already the current package, so setting it is no change and gives no event.
    EXPECT_EQ(pattern->SetCurrentPackage(0), S_OK);
    EXPECT_TRUE(Take().empty());
    // The pattern has two packages, yet 9 is accepted. Calls that use the current package later
    // have to cope with a number that does not exist.
    EXPECT_EQ(pattern->SetCurrentPackage(9), S_OK);
    USHORT current = 0;
    pattern->GetCurrentPackage(&current);
    EXPECT_EQ(current, 9);
    EXPECT_EQ(Take(), (std::vector<Event>{{ObserverEvent_CurrentPackageChanged, {9, 0}}}));
}

// ---- model values ---------------------------------------------------------------------------------

TEST_F(DesignDocPackages, PackageZeroIsAlwaysOpaqueAndOtherPackagesTakeTheOpacity)
{
    CComPtr<FakeImageModel> zero = AddModel(0, ModelType_Screen);
    // Starts at 60, so that the forced 100 shows as a change.
    zero->opacity = 60;
    // The key is screen and package, the value the model's index: screen 3 in package 0 is model
    // 0.
    screenInfo->positions[{3, 0}] = 0;
    EXPECT_EQ(pattern->SetModelOpacity(0, ModelType_Screen, 3, 40), S_OK);
    EXPECT_EQ(zero->opacity, 100);
    // Twelve bytes: package, two zero bytes, model type, opacity, control number. The opacity is
    // the 100 that was stored, not the 40 that was asked for.
    EXPECT_EQ(Take(), (std::vector<Event>{
                          {ObserverEvent_ModelOpacityChanged, Concat({Le(0, 2), Le(0, 2), Le(0, 4), Le(100, 2), Le(3, 2)})}}));
    // 25 becomes 100 again, which the model already has. So there is no event and no second call
    // on the model, as opacitySets with its single entry shows.
    EXPECT_EQ(pattern->SetModelOpacity(0, ModelType_Screen, 3, 25), S_OK);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(zero->opacitySets, (std::vector<unsigned short>{100}));

    CComPtr<FakeImageModel> mask = AddModel(1, ModelType_Mask);
    // A mask is found through the mask info: mask 2 is model 0 of package 1.
    maskInfo->modelOfMask[2] = 0;
    EXPECT_EQ(pattern->SetModelOpacity(1, ModelType_Mask, 2, 40), S_OK);
    EXPECT_EQ(mask->opacity, 40);
    EXPECT_EQ(Take(), (std::vector<Event>{
                          {ObserverEvent_ModelOpacityChanged, Concat({Le(1, 2), Le(0, 2), Le(1, 4), Le(40, 2), Le(2, 2)})}}));
    USHORT opacity = 0;
    EXPECT_EQ(pattern->GetModelOpacity(1, ModelType_Mask, 2, &opacity), S_OK);
    EXPECT_EQ(opacity, 40);

    CComPtr<FakeImageModel> picture = AddModel(1, ModelType_Picture, PixmapType_TrCExpanded);
    // The picture is the second model added to package 1, after the mask. It is found by this
    // position, and the tests pass 0 as its control number.
    Package(1)->picturePosition = 1;
    EXPECT_EQ(pattern->GetModelOpacity(1, ModelType_Picture, 0, &opacity), S_OK);
    EXPECT_EQ(opacity, 100);
    EXPECT_EQ(pattern->SetModelOpacity(1, ModelType_Picture, 0, 55), S_OK);
    EXPECT_EQ(picture->opacity, 55);
}

TEST_F(DesignDocPackages, FindingAModelRefusesOtherTypes)
{
    // Package 1 does hold an alpha mask, so it is the type that is refused and not a model that is
    // missing. Screens, masks and pictures are the types the lookup takes.
    AddModel(1, ModelType_AlphaMask);
    char compressed = 0;
    USHORT opacity = 0;
    for (_EModelType type : {ModelType_AlphaMask, ModelType_QuickMask, ModelType_TemporaryScreen}) {
        EXPECT_EQ(pattern->IsModelCompressed(1, type, 0, &compressed), E_FAIL);
        EXPECT_EQ(PatternError(pattern), 4338);
        EXPECT_EQ(pattern->GetModelOpacity(1, type, 0, &opacity), E_FAIL);
        EXPECT_EQ(PatternError(pattern), 4338);
        EXPECT_EQ(pattern->SetModelOpacity(1, type, 0, 50), E_FAIL);
        EXPECT_EQ(PatternError(pattern), 4338);
    }
    EXPECT_TRUE(Take().empty());
}

TEST_F(DesignDocPackages, OnlyTheCompressedPixmapTypesAreCompressed)
{
    CComPtr<FakeImageModel> model = AddModel(1, ModelType_Screen);
    // Ties screen 5 in package 1 to model 0, the model whose pixmap type the loop changes.
    screenInfo->positions[{5, 1}] = 0;
    const struct {
        _EPixmapType type;
        char compressed;
    } cases[] = {{PixmapType_None, 0},         {PixmapType_L08Compressed, 1}, {PixmapType_L08Expanded, 0},
                 {PixmapType_L12Compressed, 1}, {PixmapType_L12Expanded, 0},   {PixmapType_TrCCompressed, 1},
                 {PixmapType_TrCExpanded, 0}};
    for (const auto& c : cases) {
        model->pixmapType = c.type;
        // 7 is neither answer, so an output left unwritten fails the comparison.
        char compressed = 7;
        EXPECT_EQ(pattern->IsModelCompressed(1, ModelType_Screen, 5, &compressed), S_OK);
        EXPECT_EQ(compressed, c.compressed) << c.type;
    }
}

TEST_F(DesignDocPackages, ColourValuesInTheirForms)
{
    CComPtr<FakeImageModel> model = AddModel(1, ModelType_Picture, PixmapType_TrCExpanded);
    UINT value = 0;
    // TRC form: bytes 0 and 2 exchanged, byte 3 cleared, both ways.
    EXPECT_EQ(pattern->SetModelTRCColor(1, 0, 0xAA332211u), S_OK);
    // 0xAA332211 has the low bytes 11, 22, 33. Exchanging bytes 0 and 2 and clearing byte 3 gives
    // 0x00112233, so the AA is lost.
    EXPECT_EQ(model->color, 0x00112233u);
    EXPECT_EQ(pattern->GetModelRGBColor(1, 0, &value), S_OK);
    EXPECT_EQ(value, 0x00112233u);
    EXPECT_EQ(pattern->GetModelTRCColor(1, 0, &value), S_OK);
    EXPECT_EQ(value, 0x00332211u);
    EXPECT_EQ(pattern->SetModelRGBColor(1, 0, 0xFF445566u), S_OK);
    // The RGB form is stored as it comes, its top byte included. The FF disappears when the value
    // is read in TRC form below.
    EXPECT_EQ(model->color, 0xFF445566u);
    EXPECT_EQ(pattern->GetModelTRCColor(1, 0, &value), S_OK);
    EXPECT_EQ(value, 0x00665544u);

    // 8-bit values: the low byte, zero-extended when set.
    BYTE byte = 0;
    model->color = 0x1234;
    EXPECT_EQ(pattern->GetModelL08Value(1, 0, &byte), S_OK);
    EXPECT_EQ(byte, 0x34);
    EXPECT_EQ(pattern->SetModelL08Value(1, 0, 0x7F), S_OK);
    // The set replaces the whole colour: 0x1234 becomes 0x7F, not 0x127F.
    EXPECT_EQ(model->color, 0x7Fu);

    // The package's picture model, stored unchanged.
    CComPtr<FakeImageModel> picture = AddModel(1, ModelType_Picture, PixmapType_TrCExpanded);
    // The picture is model 1, behind the model used above, and the picture calls find it through
    // this position.
    Package(1)->picturePosition = 1;
    // Despite the TRC in its name this call exchanges no bytes: 0xAB123456 goes in and comes out
    // whole, where SetModelTRCColor would store 0x00563412.
    EXPECT_EQ(pattern->SetPictureTRCColor(1, 0xAB123456u, 0), S_OK);
    EXPECT_EQ(picture->color, 0xAB123456u);
    EXPECT_EQ(pattern->GetPictureTRCColor(1, &value), S_OK);
    EXPECT_EQ(value, 0xAB123456u);
    EXPECT_TRUE(Take().empty());

    // A model index the package does not have.
    EXPECT_EQ(pattern->GetModelRGBColor(1, 9, &value), E_FAIL);
    EXPECT_EQ(pattern->SetModelL08Value(1, 9, 1), E_FAIL);

    USHORT wide = 0;
    // Model 0 exists, so E_NOTIMPL is the answer of the 12-bit calls themselves and not of a
    // failed lookup.
    EXPECT_EQ(pattern->SetModelL12Value(1, 0, 1), E_NOTIMPL);
    EXPECT_EQ(pattern->GetModelL12Value(1, 0, &wide), E_NOTIMPL);
    EXPECT_EQ(pattern->SetScreenL12Value(1, 0, 1, 1), E_NOTIMPL);
    EXPECT_EQ(pattern->GetScreenL12Value(1, 0, &wide), E_NOTIMPL);
}

TEST_F(DesignDocPackages, ScreenValuesFollowTheNumberOfShades)
{
    CComPtr<FakeImageModel> model = AddModel(1, ModelType_Screen);
    screenInfo->positions[{4, 1}] = 0;
    // With 2 shades a screen is either off or full: 1 and 200 both become 255 and 0 stays 0. With
    // 256 shades the value is stored as given.
    const struct {
        USHORT shades;
        BYTE value;
        unsigned stored;
    } cases[] = {{2, 1, 255}, {2, 200, 255}, {2, 0, 0}, {256, 77, 77}, {4096, 0, 0}};
    for (const auto& c : cases) {
        screenInfo->shades[4] = c.shades;
        EXPECT_EQ(pattern->SetScreenL08Value(1, 4, c.value, 0), S_OK);
        EXPECT_EQ(model->color, c.stored) << c.shades << " " << int(c.value);
        // 1 is none of the stored values in the table, so the read has to write its output.
        BYTE read = 1;
        EXPECT_EQ(pattern->GetScreenL08Value(1, 4, &read), S_OK);
        EXPECT_EQ(read, c.stored);
    }
    EXPECT_TRUE(Take().empty());
    // The last case left 4096 shades; 256 is set again because the event carries this number.
    screenInfo->shades[4] = 256;
    EXPECT_EQ(pattern->SetScreenL08Value(1, 4, 77, 1), S_OK);
    // Twelve bytes: package 1, screen 4, value 77, two zero bytes, then 256 shades in four bytes,
    // which come out as 00 01 00 00.
    EXPECT_EQ(Take(), (std::vector<Event>{{ObserverEvent_ScreenShadingChanged,
                                           Concat({Le(1, 2), Le(4, 2), Le(77, 2), Le(0, 2), Le(256, 4)})}}));
}

TEST_F(DesignDocPackages, MaskValuesLiveInPackageZero)
{
    // The mask calls take no package number: mask 2 is looked up as model 0, and that index is
    // used in package 0.
    CComPtr<FakeImageModel> mask = AddModel(0, ModelType_Mask);
    maskInfo->modelOfMask[2] = 0;
    EXPECT_EQ(pattern->SetMaskL08Value(2, 0x40, 0), S_OK);
    EXPECT_EQ(mask->color, 0x40u);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(pattern->SetMaskL08Value(2, 0x41, 1), S_OK);
    // The payload is the mask's number and its new value, two bytes each, without a package.
    EXPECT_EQ(Take(), (std::vector<Event>{{ObserverEvent_PatternChanged, {2, 0, 0x41, 0}}}));
    mask->color = 0x2FF;
    BYTE value = 0;
    // The read gives the low byte of the model's colour, so 0x2FF comes out as 0xFF.
    EXPECT_EQ(pattern->GetMaskL08Value(2, &value), S_OK);
    EXPECT_EQ(value, 0xFF);
}

// ---- selection ------------------------------------------------------------------------------------

TEST_F(DesignDocPackages, SelectingAScreenTellsEveryColourwayOnceItChanges)
{
    // Not in colourway 0, or already so selected: nothing at all.
    EXPECT_EQ(pattern->SelectScreen(1, 4, SelectStatus_On, 1), S_OK);
    // The key is screen and package, as in positions. The status of colourway 0 decides for the
    // whole call: equal to the wanted one, nothing is sent to colourways 1 and 2 either.
    Colorway(0).selectedStatus[{4, 1}] = SelectStatus_On;
    EXPECT_EQ(pattern->SelectScreen(1, 4, SelectStatus_On, 1), S_OK);
    EXPECT_TRUE(Take().empty());
    for (USHORT w = 0; w < 3; ++w)
        EXPECT_TRUE(Colorway(w).calls.empty()) << w;

    // On to Off is a change, so each of the three colourways gets the same call, and one event
    // covers them together.
    EXPECT_EQ(pattern->SelectScreen(1, 4, SelectStatus_Off, 1), S_OK);
    for (USHORT w = 0; w < 3; ++w)
        EXPECT_EQ(Colorway(w).calls, (std::vector<std::string>{"select 4 1 0"})) << w;
    EXPECT_EQ(Take(), (std::vector<Event>{{ObserverEvent_SelectModel, SelectPayload(1, 0, SelectStatus_Off, 4, 1)}}));
    // Without update: no event.
    EXPECT_EQ(pattern->SelectScreen(1, 4, SelectStatus_On, 0), S_OK);
    EXPECT_TRUE(Take().empty());
    // In mode 0 the picture's selection is left alone, so the colour info itself was not called.
    EXPECT_TRUE(colorInfo->calls.empty());

    EXPECT_EQ(pattern->SelectScreen(2, 4, SelectStatus_On, 1), E_FAIL);
    EXPECT_EQ(PatternError(pattern), 4334);
}

TEST_F(DesignDocPackages, InEditModeSelectingAScreenShowsItAndDeselectsThePicture)
{
    // Each row is one SelectScreen on screen 4 of package 1. In the edit modes selecting deselects
    // the picture, and in the first row it also shows the hidden screen. The second row has the
    // screen shown already and needs no toggle. Deselecting in edit mode leaves the screen shown,
    // while mode 0x20000 hides it. With both bits set the two steps run one after the other, hence
    // the same toggle twice.
    const struct {
        int mode;
        _ESelectStatus from, to, toggleBefore;
        std::vector<std::string> pictureCalls, lastColorwayToggles;
    } cases[] = {
        {ColorInfoMode_Edit, SelectStatus_Off, SelectStatus_On, SelectStatus_Off, {"picture select 1 0 1"}, {"toggle 4 1 1 1"}},
        {ColorInfoMode_EditEdgeToEdge, SelectStatus_Off, SelectStatus_On, SelectStatus_On, {"picture select 1 0 1"}, {}},
        {ColorInfoMode_Edit, SelectStatus_On, SelectStatus_Off, SelectStatus_On, {}, {}},
        {0x20000, SelectStatus_On, SelectStatus_Off, SelectStatus_On, {}, {"toggle 4 1 0 1"}},
        {0x20000 | ColorInfoMode_Edit, SelectStatus_Off, SelectStatus_On, SelectStatus_Off, {"picture select 1 0 1"},
         {"toggle 4 1 1 1", "toggle 4 1 1 1"}},
    };
    for (const auto& c : cases) {
        colorInfo->mode = c.mode;
        colorInfo->calls.clear();
        // The cases share the fixture, so calls, selection and toggle state are set anew in each
        // colourway; otherwise a case would start from what the one before left.
        for (USHORT w = 0; w < 3; ++w) {
            Colorway(w).calls.clear();
            Colorway(w).selectedStatus[{4, 1}] = c.from;
            Colorway(w).toggleStatus[{4, 1}] = c.toggleBefore;
        }
        EXPECT_EQ(pattern->SelectScreen(1, 4, c.to, 1), S_OK);
        EXPECT_EQ(colorInfo->calls, c.pictureCalls) << c.mode;
        // Colourway 2 also records the select that every colourway gets, so its toggles are picked
        // out before they are compared.
        std::vector<std::string> toggles;
        for (const std::string& call : Colorway(2).calls)
            if (call.rfind("toggle", 0) == 0)
                toggles.push_back(call);
        EXPECT_EQ(toggles, c.lastColorwayToggles) << c.mode;
        // The toggles go to the last colourway only.
        EXPECT_EQ(Colorway(0).calls, (std::vector<std::string>{"select 4 1 " + std::to_string(c.to)})) << c.mode;
    }
}

TEST_F(DesignDocPackages, SelectingAMaskGoesToTheMaskInfo)
{
    // Without update the mask info still gets the selection; just the event is left out, as the
    // two recorded calls below show.
    EXPECT_EQ(pattern->SelectMask(3, SelectStatus_On, 0), S_OK);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(pattern->SelectMask(3, SelectStatus_Off, 1), S_OK);
    EXPECT_EQ(maskInfo->calls, (std::vector<std::string>{"SetSelectedStatusForMask 3 1", "SetSelectedStatusForMask 3 0"}));
    // A mask belongs to no particular package here: the event names package 0, with model type 1.
    EXPECT_EQ(Take(), (std::vector<Event>{{ObserverEvent_SelectModel, SelectPayload(0, 1, SelectStatus_Off, 3, 1)}}));
}

TEST_F(DesignDocPackages, WhetherAModelIsSelectedDependsOnItsType)
{
    // Package 1: a screen, a mask, an alpha mask, a picture, a temporary screen, a quick mask,
    // and an empty entry.
    AddModel(1, ModelType_Screen);
    AddModel(1, ModelType_Mask);
    AddModel(1, ModelType_AlphaMask);
    AddModel(1, ModelType_Picture);
    // This temporary screen is model 4. Its screen 7 is selected in the current colourway below,
    // and the model must still come out as Off.
    AddModel(1, ModelType_Screen)->temporary = 1;
    AddModel(1, ModelType_QuickMask);
    Package(1)->models.push_back(nullptr);
    // The reverse of positions: model index and package lead to the screen, so model 0 is screen 6
    // and model 4 is screen 7.
    screenInfo->screenOfModel = {{{0, 1}, 6}, {{4, 1}, 7}};
    // The current colourway decides, not colourway 0, which is told below that screen 6 is Off. An
    // answer taken from colourway 0 would fail for model 0.
    colorInfo->currentColorway = 1;
    Colorway(1).selectedStatus = {{{6, 1}, SelectStatus_On}, {{7, 1}, SelectStatus_On}};
    // The first key is the model's index, the second is 1 for an alpha mask and 0 for a mask. So
    // model 1 is mask 2 and the alpha mask, model 2, is mask 5.
    maskInfo->maskOfModel = {{{1, 0}, 2}, {{2, 1}, 5}};
    maskInfo->maskSelected = {{2, SelectStatus_On}, {5, SelectStatus_On}};
    colorInfo->pictureSelected = {{1, SelectStatus_On}};
    Colorway(0).selectedStatus = {{{6, 1}, SelectStatus_Off}};

    // The first four models get their status from the colourway, the mask info or the colour info.
    // The temporary screen, the quick mask and the empty entry are Off and no error.
    const _ESelectStatus expected[] = {SelectStatus_On,  SelectStatus_On,  SelectStatus_On, SelectStatus_On,
                                       SelectStatus_Off, SelectStatus_Off, SelectStatus_Off};
    for (USHORT m = 0; m < 7; ++m) {
        _ESelectStatus status = SelectStatus_Ignore;
        EXPECT_EQ(pattern->IsModelSelected(1, m, &status), S_OK) << m;
        EXPECT_EQ(status, expected[m]) << m;
    }
    // The counterpart for the picture and the alpha mask: with their statuses turned Off, models 3
    // and 2 have to follow, which shows that On was not a fixed answer.
    colorInfo->pictureSelected = {{1, SelectStatus_Off}};
    maskInfo->maskSelected[5] = SelectStatus_Off;
    _ESelectStatus status = SelectStatus_Ignore;
    EXPECT_EQ(pattern->IsModelSelected(1, 3, &status), S_OK);
    EXPECT_EQ(status, SelectStatus_Off);
    EXPECT_EQ(pattern->IsModelSelected(1, 2, &status), S_OK);
    EXPECT_EQ(status, SelectStatus_Off);
    EXPECT_EQ(pattern->IsModelSelected(2, 0, &status), E_FAIL);
    EXPECT_EQ(PatternError(pattern), 4334);
}

TEST_F(DesignDocPackages, AMaskModelTheMaskInfoDoesNotKnowIsOffAndStaysAsItIs)
{
    // maskOfModel stays empty, so the mask info has no mask for model 0.
    CComPtr<FakeImageModel> mask = AddModel(0, ModelType_Mask);
    host.host.logger->Clear();
    // Starts as On, so that the Off has to come from the call.
    _ESelectStatus status = SelectStatus_On;
    EXPECT_EQ(pattern->IsModelSelected(0, 0, &status), S_OK);
    EXPECT_EQ(status, SelectStatus_Off);
    EXPECT_FALSE(mask->temporary);
    // Besides the flag itself the recorded sets are checked, as a set to the same value would
    // leave the flag unchanged.
    EXPECT_TRUE(Package(0)->temporarySets.empty());
    EXPECT_EQ(host.host.logger->Lines().size(), 1u);
}

TEST_F(DesignDocPackages, UIStatesAndEditPropertiesOfAPackage)
{
    AddModel(1, ModelType_Screen);                    // 0: screen 6, shown and selected
    AddModel(1, ModelType_Screen)->temporary = 1;     // 1: temporary screen
    AddModel(1, ModelType_Mask);                      // 2: mask 2, shown, not selected
    AddModel(1, ModelType_Picture);                   // 3: the picture, shown and selected
    AddModel(1, ModelType_AlphaMask);                 // 4: alpha mask
    AddModel(1, ModelType_Screen);                    // 5: a screen the screen info does not know
    screenInfo->screenOfModel = {{{0, 1}, 6}, {{1, 1}, 7}};
    // Screen 7 is shown in the colourway, but its model 1 is temporary and still gets the state 0.
    Colorway(0).toggleStatus = {{{6, 1}, SelectStatus_On}, {{7, 1}, SelectStatus_On}};
    Colorway(0).selectedStatus = {{{6, 1}, SelectStatus_On}};
    maskInfo->maskOfModel = {{{2, 0}, 2}};
    maskInfo->maskToggle = {{2, SelectStatus_On}};
    colorInfo->pictureToggle = {{1, SelectStatus_On}};
    colorInfo->pictureSelected = {{1, SelectStatus_On}};

    USHORT count = 0;
    char* states = nullptr;
    ASSERT_EQ(pattern->GetUIStates(1, &count, &states), S_OK);
    ASSERT_EQ(count, 6);
    // One byte per model in model order: the screen, the mask and the picture are shown; the
    // temporary screen, the alpha mask and the unknown screen are 0.
    EXPECT_EQ(std::vector<char>(states, states + count), (std::vector<char>{1, 0, 1, 1, 0, 0}));
    CoTaskMemFree(states);

    _EditProperties* records = nullptr;
    ASSERT_EQ(pattern->GetEditProperties(1, &count, &records), S_OK);
    ASSERT_EQ(count, 6);
    // The expected records are zeroed in place, so that their padding is zero too.
    _EditProperties expected[6];
    std::memset(static_cast<void*>(expected), 0, sizeof expected);
    // A temporary screen gets control number 0, not its screen 7, and a screen without a number
    // gets 0xFFFF. The alpha mask's record is zero throughout, so its type reads as
    // ModelType_Screen, whose value is 0.
    const struct {
        _EModelType type;
        USHORT control;
        char ui, selected, temporary;
    } fields[] = {{ModelType_Screen, 6, 1, 1, 0}, {ModelType_Screen, 0, 0, 0, 1}, {ModelType_Mask, 2, 1, 0, 0},
                  {ModelType_Picture, 0, 1, 1, 0}, {ModelType_Screen, 0, 0, 0, 0}, {ModelType_Screen, 0xFFFF, 0, 0, 0}};
    for (int i = 0; i < 6; ++i) {
        expected[i].eModelType = fields[i].type;
        expected[i].usControlNr = fields[i].control;
        expected[i].boUIState = fields[i].ui;
        expected[i].boSelected = fields[i].selected;
        expected[i].boTemporary = fields[i].temporary;
    }
    // Whole records are compared, padding included, so the pattern has to zero its records before
    // it fills them.
    for (USHORT i = 0; i < count; ++i)
        EXPECT_EQ(std::memcmp(&records[i], &expected[i], sizeof(_EditProperties)), 0) << i;
    CoTaskMemFree(records);

    _EModelType* types = nullptr;
    ASSERT_EQ(pattern->GetModelTypes(1, &count, &types), S_OK);
    ASSERT_EQ(count, 6);
    // Here the alpha mask appears with its real type, unlike in its edit record. A caller that has
    // to tell it from a screen needs this list.
    EXPECT_EQ(std::vector<_EModelType>(types, types + count),
              (std::vector<_EModelType>{ModelType_Screen, ModelType_Screen, ModelType_Mask, ModelType_Picture,
                                        ModelType_AlphaMask, ModelType_Screen}));
    CoTaskMemFree(types);

    // An empty package hands out no lists.
    states = reinterpret_cast<char*>(0x1);
    ASSERT_EQ(pattern->GetUIStates(0, &count, &states), S_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(states, nullptr);
    // A marker that is not null and is never dereferenced: the call has to overwrite it with null
    // for the empty package.
    records = reinterpret_cast<_EditProperties*>(0x1);
    ASSERT_EQ(pattern->GetEditProperties(0, &count, &records), S_OK);
    EXPECT_EQ(records, nullptr);
    // A package the header does not have.
    EXPECT_EQ(pattern->GetUIStates(2, &count, &states), E_FAIL);
    EXPECT_EQ(PatternError(pattern), 4334);
}

TEST_F(DesignDocPackages, ModelPropertiesAndControlNumbers)
{
    AddModel(1, ModelType_Screen, PixmapType_L08Compressed);
    AddModel(1, ModelType_Mask, PixmapType_L08Expanded);
    AddModel(1, ModelType_Picture, PixmapType_TrCExpanded);
    // A model that is not loaded counts as deleted, while its type and pixmap type can still be
    // read.
    AddModel(1, ModelType_AlphaMask, PixmapType_L08Expanded)->loaded = 0;
    screenInfo->screenOfModel = {{{0, 1}, 6}};
    maskInfo->maskOfModel = {{{1, 0}, 2}};

    // The control column is the result expected of GetControlNrFromPosition. An alpha mask has no
    // control number, so the call fails with 4338 although the model exists.
    const struct {
        USHORT model;
        _EModelType type;
        _EPixmapType pixmap;
        HRESULT control;
        USHORT number;
    } cases[] = {{0, ModelType_Screen, PixmapType_L08Compressed, S_OK, 6},
                 {1, ModelType_Mask, PixmapType_L08Expanded, S_OK, 2},
                 {2, ModelType_Picture, PixmapType_TrCExpanded, S_OK, 0},
                 {3, ModelType_AlphaMask, PixmapType_L08Expanded, E_FAIL, 0}};
    for (const auto& c : cases) {
        _EModelType type = ModelType_QuickMask;
        _EPixmapType pixmap = PixmapType_None;
        EXPECT_EQ(pattern->GetModelProperties(1, c.model, &type, &pixmap), S_OK);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(pixmap, c.pixmap);
        USHORT number = 0xABCD;
        EXPECT_EQ(pattern->GetControlNrFromPosition(1, c.model, &type, &number), c.control) << c.model;
        if (c.control == S_OK)
            EXPECT_EQ(number, c.number) << c.model;
        else
            EXPECT_EQ(PatternError(pattern), 4338);
        char deleted = 7;
        EXPECT_EQ(pattern->IsModelDeleted(1, c.model, &deleted), S_OK);
        EXPECT_EQ(deleted, c.model == 3 ? 1 : 0);
    }
    _EModelType type;
    _EPixmapType pixmap;
    USHORT number;
    char deleted;
    // Model 4 is the first index past the four models and gives 4338; a package past the last
    // gives 4334. The two numbers tell a caller which of its arguments was wrong.
    EXPECT_EQ(pattern->GetModelProperties(1, 4, &type, &pixmap), E_FAIL);
    EXPECT_EQ(PatternError(pattern), 4338);
    EXPECT_EQ(pattern->GetModelProperties(2, 0, &type, &pixmap), E_FAIL);
    EXPECT_EQ(PatternError(pattern), 4334);
    EXPECT_EQ(pattern->GetControlNrFromPosition(1, 4, &type, &number), E_FAIL);
    EXPECT_EQ(PatternError(pattern), 4338);
    EXPECT_EQ(pattern->IsModelDeleted(1, 4, &deleted), E_FAIL);
    EXPECT_EQ(PatternError(pattern), 4338);
}

TEST_F(DesignDocPackages, TheSelectedModelsOfTheCurrentPackage)
{
    ASSERT_EQ(pattern->SetCurrentPackage(1), S_OK);
    AddModel(1, ModelType_Screen, PixmapType_L08Compressed)->color = 0x11;  // selected
    AddModel(1, ModelType_Screen)->temporary = 1;                          // selected, temporary
    AddModel(1, ModelType_Picture, PixmapType_TrCExpanded)->color = 0x332211;  // selected
    AddModel(1, ModelType_AlphaMask);                                      // never a selection
    AddModel(1, ModelType_Mask);                                           // not selected
    screenInfo->screenOfModel = {{{0, 1}, 6}, {{1, 1}, 7}};
    Colorway(0).selectedStatus = {{{6, 1}, SelectStatus_On}, {{7, 1}, SelectStatus_On}};
    colorInfo->pictureSelected = {{1, SelectStatus_On}};
    // Model 3 is the alpha mask with mask number 5, model 4 the ordinary mask 2. Mask 5 is
    // selected on the next line, yet model 3 must stay out of the list.
    maskInfo->maskOfModel = {{{3, 1}, 5}, {{4, 0}, 2}};
    maskInfo->maskSelected = {{5, SelectStatus_On}};
    // Two steps lead to the alpha mask's model: package 1 has alpha mask 5, and mask 5 is model 3.
    // The call hands out the model index 3, not the mask number.
    maskInfo->alphaMaskOfPackage = {{1, 5}};
    maskInfo->modelOfMask = {{5, 3}};

    USHORT package = 0, nonTemporary = 0;
    USHORT* numbers = nullptr;
    UINT* values = nullptr;
    _EPixmapType* pixmaps = nullptr;
    UINT selected = 0;
    short alphaMask = 0;
    ASSERT_EQ(pattern->GetSelectedModelProperties(&package, &numbers, &values, &pixmaps, &selected, &alphaMask,
                                                  &nonTemporary),
              S_OK);
    EXPECT_EQ(package, 1);
    // Models 0 and 2. Model 1 is selected as well but temporary, so it is left out.
    ASSERT_EQ(selected, 2u);
    EXPECT_EQ(std::vector<USHORT>(numbers, numbers + 2), (std::vector<USHORT>{0, 2}));
    // The three lists run in parallel: entry i of each belongs to the model in numbers[i]. The
    // values are the stored colours, without an exchange of bytes.
    EXPECT_EQ(std::vector<UINT>(values, values + 2), (std::vector<UINT>{0x11, 0x332211}));
    EXPECT_EQ(std::vector<_EPixmapType>(pixmaps, pixmaps + 2),
              (std::vector<_EPixmapType>{PixmapType_L08Compressed, PixmapType_TrCExpanded}));
    EXPECT_EQ(alphaMask, 3);
    // Five models less the temporary one; this count does not depend on the selection.
    EXPECT_EQ(nonTemporary, 4);
    // The three lists are separate allocations that belong to the caller, so each is freed on its
    // own.
    CoTaskMemFree(numbers);
    CoTaskMemFree(values);
    CoTaskMemFree(pixmaps);

    // Nothing selected and no alpha mask: no lists, -1.
    Colorway(0).selectedStatus.clear();
    colorInfo->pictureSelected.clear();
    maskInfo->alphaMaskOfPackage.clear();
    ASSERT_EQ(pattern->GetSelectedModelProperties(&package, &numbers, &values, &pixmaps, &selected, &alphaMask,
                                                  &nonTemporary),
              S_OK);
    EXPECT_EQ(selected, 0u);
    // The pointers still hold the addresses freed above, so null here proves that the call wrote
    // them.
    EXPECT_EQ(numbers, nullptr);
    EXPECT_EQ(values, nullptr);
    EXPECT_EQ(pixmaps, nullptr);
    EXPECT_EQ(alphaMask, -1);

    // A current package beyond the header's: its error.
    ASSERT_EQ(pattern->SetCurrentPackage(4), S_OK);
    // SetCurrentPackage took 4 without a check; the number is refused here, where the package is
    // needed.
    EXPECT_EQ(pattern->GetSelectedModelProperties(&package, &numbers, &values, &pixmaps, &selected, &alphaMask,
                                                  &nonTemporary),
              E_FAIL);
    EXPECT_EQ(PatternError(pattern), 4334);
}

// ---- switches -------------------------------------------------------------------------------------

TEST_F(DesignDocPackages, TheQuickMaskDisplayModeAnnouncesThePatternsDisplayMode)
{
    // Gives the pattern's own display mode a known value, which the event further down has to
    // carry.
    ASSERT_EQ(pattern->SetDisplayMode(DisplayMode_Density, 0), S_OK);
    EXPECT_EQ(pattern->SetQuickMaskDisplayMode(QuickMaskDisplayMode_Bitmap, 0), S_OK);
    EXPECT_TRUE(Take().empty());
    // Starts as the other mode, so the read has to write Bitmap.
    _EQuickMaskDisplayMode mode = QuickMaskDisplayMode_Contour;
    EXPECT_EQ(pattern->GetQuickMaskDisplayMode(&mode), S_OK);
    EXPECT_EQ(mode, QuickMaskDisplayMode_Bitmap);
    EXPECT_EQ(pattern->SetQuickMaskDisplayMode(QuickMaskDisplayMode_Contour, 1), S_OK);
    // The middle event carries the pattern's display mode in four bytes, not the quick mask's new
    // one. A listener that wants the latter has to ask for it.
    EXPECT_EQ(Take(), (std::vector<Event>{{ObserverEvent_BeforeDocChanged, {}},
                                          {ObserverEvent_DisplayModeChanged, Le(DisplayMode_Density, 4)},
                                          {ObserverEvent_DocChanged, {}}}));
    EXPECT_EQ(pattern->GetQuickMaskDisplayMode(&mode), S_OK);
    EXPECT_EQ(mode, QuickMaskDisplayMode_Contour);
}

TEST_F(DesignDocPackages, SwitchesThatReachTheHeader)
{
    EXPECT_EQ(pattern->SetMinRequiredNrOfFileLines(128), S_OK);
    EXPECT_EQ(pattern->SetMinRequiredNrOfFileLines(-1), S_OK);
    // Both values reach the header unchanged and in order, -1 included; the pattern does not limit
    // the range.
    EXPECT_EQ(header->minLines, (std::vector<int>{128, -1}));
    // The protected screens: only a change rebuilds the overlay.
    EXPECT_EQ(pattern->ActivateProtectedScreens(0), S_OK);
    EXPECT_TRUE(Take().empty());
    // The first real change. Its events are dropped, and the same value again must then be no
    // change and give none.
    pattern->ActivateProtectedScreens(1);
    Take();
    EXPECT_EQ(pattern->ActivateProtectedScreens(1), S_OK);
    EXPECT_TRUE(Take().empty());
}

}  // namespace
}  // namespace packagestest
