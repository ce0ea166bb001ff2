// The colourway header: a new colourway, the sequence table, the events it sends through the
// pattern, the lock, copy and clone, and the colour index checks.
#include <gtest/gtest.h>

#include "Basic/APP/FileData/ColorInfo/colorwayunit/tests/ColorwayTestSupport.h"

namespace {

using namespace colorwaytest;
using Seq = std::vector<uint16_t>;
// Stands in a package's sequence for the places left over when the package has fewer screens than
// the table has entries.
constexpr uint16_t X = 0xFFFF;

// A colourway of `screens` screens, each with a grey base colour of its own.
CComPtr<IColorwayHeader> WithScreens(Design& design, int screens, uint16_t number = 0)
{
    CComPtr<IColorwayHeader> header = design.Make(number);
    for (int i = 0; i < screens; ++i) {
        CComPtr<IBaseColor> color = MakeBaseColor();
        // The x value identifies a colour in later checks: colour i has 10 * (i + 1), so 20
        // belongs to colour 1 wherever it has moved.
        color->SetXYZ(10.0f * (i + 1), 20.0f, 30.0f);
        EXPECT_EQ(header->AddScreen(color), S_OK);
    }
    return header;
}

std::u16string NameOf(IColorwayHeader* header)
{
    BSTR name = nullptr;
    EXPECT_EQ(header->GetName(&name), S_OK);
    return TextOf(name);
}

// A new colourway has no screens but one colour, the blotch at index 0. Its default texts come
// from the text manager: number 56 for the name and number 62 for all three kitchen fields.
TEST(ColorwayHeader, NewColourwayHoldsTheBlotchAlone)
{
    Design design;
    design.scope.Host().textManager->texts[56] = "Colourway";
    design.scope.Host().textManager->texts[62] = "Cotton";
    CComPtr<IColorwayHeader> header = design.Make(3);
    // The outputs start with values other than the expected ones, so a getter that writes nothing
    // is noticed.
    char blotch = 1;
    USHORT screens = 9;
    ASSERT_EQ(header->GetNrOfScreens(&screens, &blotch), S_OK);
    EXPECT_EQ(screens, 0);
    EXPECT_EQ(blotch, 0);
    EXPECT_EQ(Sequence(header), Seq{0});
    // The text is cut to eight characters to leave room for " 1", which makes ten in all. The
    // colourway number 3 plays no part in the name.
    EXPECT_EQ(NameOf(header), u"Colourwa 1");
    _KitchenKey kitchen{};
    ASSERT_EQ(header->GetKitchen(&kitchen), S_OK);
    EXPECT_EQ(TextOf(kitchen.bstrSubstrate), u"Cotton");
    EXPECT_EQ(TextOf(kitchen.bstrProcess), u"Cotton");
    EXPECT_EQ(TextOf(kitchen.bstrGroup), u"Cotton");
    _EColorwayProperty property = CWP_None;
    header->GetProperty(&property);
    EXPECT_EQ(property, CWP_Prepainted);
    USHORT number = 0;
    header->GetColorwayNr(&number);
    EXPECT_EQ(number, 3);
    // The texts hang on the host's text manager, so they are cleared here and not left for
    // whatever runs next.
    design.scope.Host().textManager->texts.clear();
}

// The texts are fetched while the colourway is made. It is therefore enough to take the hub away
// around Make, and it is put back before the checks, so that a failed one cannot leave it missing.
TEST(ColorwayHeader, WithoutTextManagerTheNameIsOnlyTheNumber)
{
    Design design;
    DllReleaseTextHub();
    CComPtr<IColorwayHeader> header = design.Make();
    DllSetTextHub(design.scope.Host().textManager);
    EXPECT_EQ(NameOf(header), u" 1");
    _KitchenKey kitchen{};
    ASSERT_EQ(header->GetKitchen(&kitchen), S_OK);
    EXPECT_EQ(TextOf(kitchen.bstrSubstrate), u"");
    TextOf(kitchen.bstrProcess);
    TextOf(kitchen.bstrGroup);
}

// Create is called directly on the bare object, and each case spoils one thing. A wrong size is
// reported as 6 and a missing pointer as 7.
TEST(ColorwayHeader, CreateRefusesAWrongInfo)
{
    Design design;
    ColorwayHeaderCreateInfo info{design.pattern, nullptr, 0};
    struct Case {
        const char* name;
        ColorwayHeaderCreateInfo info;
        unsigned size;
        int error;
    };
    // The first case has both pointers set, so only the size of 12 can be the reason for its
    // error.
    const Case cases[] = {{"size", {design.pattern, design.colorInfo, 0}, 12, 6},
                          {"no colour info", info, sizeof(info), 7},
                          {"no pattern", {nullptr, design.colorInfo, 0}, sizeof(info), 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CComPtr<IOmbraCreate> create;
        ASSERT_EQ(CoCreateInstance(CLSID_ColorwayHeader, nullptr, CLSCTX_INPROC_SERVER, IID_IOmbraCreate,
                                   reinterpret_cast<void**>(&create)),
                  S_OK);
        // Create takes a pointer to writable bytes while the cases are const, hence the copy.
        ColorwayHeaderCreateInfo copy = c.info;
        EXPECT_EQ(create->Create(reinterpret_cast<BYTE*>(&copy), c.size), E_FAIL);
        EXPECT_EQ(ErrorOf(create), c.error);
        // The interface for ending the object is fetched while `create` still holds it.
        // FinalDestroy is then called through the one remaining pointer, since an object has to be
        // ended even if its Create failed.
        CComPtr<IFinalDestroy> end;
        create->QueryInterface(IID_IFinalDestroy, reinterpret_cast<void**>(&end));
        create.Release();
        end->FinalDestroy();
    }
}

// The blotch always has the highest colour index, so adding a screen renumbers it. Its place in
// the printing order must not change through that, whether it is printed last or first.
TEST(ColorwayHeader, AddScreenKeepsTheBlotchWhereItIsPrinted)
{
    Design design;
    CComPtr<IColorwayHeader> header = WithScreens(design, 3);
    EXPECT_EQ(Sequence(header), (Seq{0, 1, 2, 3}));
    USHORT blotchSeq = 0;
    CComPtr<IColorwayColor> colours = Design::ColoursOf(header);
    colours->GetSequenceNr(3, &blotchSeq);
    EXPECT_EQ(blotchSeq, 3) << "the blotch stays last";

    USHORT first[4] = {3, 0, 1, 2};
    ASSERT_EQ(header->SetSequence(4, first), S_OK);
    CComPtr<IBaseColor> color = MakeBaseColor();
    ASSERT_EQ(header->AddScreen(color), S_OK);
    // The blotch goes from index 3 to 4 and stays in front. The new screen takes index 3 and is
    // printed at the end.
    EXPECT_EQ(Sequence(header), (Seq{4, 0, 1, 2, 3}));
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(colours->GetXYZColor(2, &x, &y, &z), S_OK);
    EXPECT_EQ(x, 30.0f) << "screen colours copy the given base colour";
}

// The last argument says whether the blotch, colour 3 here, is part of the answer. Package 0
// stands for the whole table; another package is filtered down to its own screens.
TEST(ColorwayHeader, SequenceQueriesOfPackageZeroAndSecondaryPackages)
{
    Design design;
    CComPtr<IColorwayHeader> header = WithScreens(design, 3);
    USHORT order[4] = {2, 0, 3, 1};
    ASSERT_EQ(header->SetSequence(4, order), S_OK);
    design.pattern->screenInfo->secondary[1] = {0, 2};
    EXPECT_EQ(Sequence(header, 0, true), (Seq{2, 0, 3, 1}));
    EXPECT_EQ(Sequence(header, 0, false), (Seq{2, 0, 1}));
    // Package 1 has the screens 0 and 2. They keep the order of the whole table, 2 before 0, and
    // the rest of the four places is filled with X. Without the blotch there are only three
    // places.
    EXPECT_EQ(Sequence(header, 1, true), (Seq{2, 0, X, X}));
    EXPECT_EQ(Sequence(header, 1, false), (Seq{2, 0, X}));
    // The inverse gives the position for each colour: in {2, 0, 3, 1} colour 0 is at 1, colour 1
    // at 3, colour 2 at 0 and the blotch at 2. Without the blotch the order is {2, 0, 1}, so
    // colour 1 moves up to position 2.
    EXPECT_EQ(Inverse(header, 0, true), (Seq{1, 3, 0, 2}));
    EXPECT_EQ(Inverse(header, 0, false), (Seq{1, 2, 0}));
}

// With no screens and the blotch left out nothing remains to be returned, and this is answered as
// a failure and not as an empty list.
TEST(ColorwayHeader, SequenceWithoutScreensAndWithoutBlotchRecordsOne)
{
    Design design;
    CComPtr<IColorwayHeader> header = design.Make();
    HRESULT hr = S_OK;
    SequenceOf([&](USHORT* n, USHORT** s) { return header->GetSequence(0, n, s, 0); }, &hr);
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_EQ(ErrorOf(header), 1);
}

// Checks the three ways to change the printing order. They build on each other, so each expected
// table starts from the one before it.
TEST(ColorwayHeader, ChangeAndSetSequence)
{
    Design design;
    CComPtr<IColorwayHeader> header = WithScreens(design, 3);
    USHORT blotchFirst[4] = {3, 0, 1, 2};
    ASSERT_EQ(header->SetSequence(4, blotchFirst), S_OK);
    // Blotch flag clear: positions count without the blotch's position 0.
    ASSERT_EQ(header->ChangeSequence(0, 2, 0), S_OK);
    // Positions 0 and 2 mean places 1 and 3 of the full table {3, 0, 1, 2}, because the blotch in
    // front is not counted. Colour 0 moves to the end and the others close up.
    EXPECT_EQ(Sequence(header), (Seq{3, 1, 2, 0}));
    // With the flag set the blotch's place counts too, so position 0 now means the blotch itself
    // and the move takes it to the end.
    ASSERT_EQ(header->SetBlotch(1, 0), S_OK);
    ASSERT_EQ(header->ChangeSequence(0, 3, 0), S_OK);
    EXPECT_EQ(Sequence(header), (Seq{1, 2, 0, 3}));
    CComPtr<IColorwayColor> colours = Design::ColoursOf(header);
    for (USHORT p = 0; p < 4; ++p) {
        USHORT number = 0;
        // The order is kept twice, in the table and as a number in each colour record. Both have
        // to agree after a move.
        colours->GetSequenceNr(Sequence(header)[p], &number);
        EXPECT_EQ(number, p) << "the records follow the sequence";
    }
    // Four colours have the positions 0 to 3, so 4 is the first one refused.
    EXPECT_EQ(header->ChangeSequence(0, 4, 0), E_FAIL);
    EXPECT_EQ(ErrorOf(header), 4280);

    USHORT three[3] = {0, 1, 2};
    // The numbers are all valid; the call is refused because the table must cover all four
    // colours.
    EXPECT_EQ(header->SetSequence(3, three), E_FAIL);
    EXPECT_EQ(ErrorOf(header), 4280);
    // The bad number comes last, so the three good ones before it must not have been stored by the
    // time it is found.
    USHORT beyond[4] = {0, 1, 2, 7};
    EXPECT_EQ(header->SetSequence(4, beyond), E_FAIL);
    EXPECT_EQ(Sequence(header), (Seq{1, 2, 0, 3})) << "nothing changes";
    // Colours 0 and 3 both at position 1: the last one wins.
    USHORT inverse[4] = {1, 0, 2, 1};
    ASSERT_EQ(header->SetSequenceInverse(4, inverse), S_OK);
    // Position 1 first gets colour 0 and then colour 3. No entry names position 3, which still
    // shows colour 3 as before. Duplicates are not refused, and colour 0 is no longer in the
    // table.
    EXPECT_EQ(Sequence(header), (Seq{1, 3, 2, 3}));
    // The array has only four entries, so the count has to be refused before the array is read.
    EXPECT_EQ(header->SetSequenceInverse(5, inverse), E_FAIL);
    EXPECT_EQ(ErrorOf(header), 4280);
}

// Removing a screen takes it out of the order and also lowers every higher colour index by one,
// the blotch's included.
TEST(ColorwayHeader, RemoveScreenClosesTheGap)
{
    Design design;
    CComPtr<IColorwayHeader> header = WithScreens(design, 3);
    USHORT order[4] = {2, 0, 3, 1};
    ASSERT_EQ(header->SetSequence(4, order), S_OK);
    ASSERT_EQ(header->RemoveScreen(0), S_OK);
    // Without colour 0 the order {2, 0, 3, 1} becomes {2, 3, 1}; each remaining index then drops
    // by one.
    EXPECT_EQ(Sequence(header), (Seq{1, 2, 0}));
    CComPtr<IColorwayColor> colours = Design::ColoursOf(header);
    float x = 0, y = 0, z = 0;
    colours->GetXYZColor(0, &x, &y, &z);
    EXPECT_EQ(x, 20.0f) << "colour 1 moved to index 0";
    // Only the indexes 0 to 2 are left, so 3, the blotch's index before the removal, is now out of
    // range.
    EXPECT_EQ(header->RemoveScreen(3), E_FAIL);
    EXPECT_EQ(ErrorOf(header), 4280);
}

// The test pattern logs each call it receives, so both the calls and their order are compared. The
// last argument of ChangeSequence and SetBlotch is 1 where the full set of notifications is
// expected.
TEST(ColorwayHeader, EventsGoThroughThePattern)
{
    Design design;
    CComPtr<IColorwayHeader> header = WithScreens(design, 3);
    auto& log = design.pattern->log;
    auto& events = design.pattern->events;
    ASSERT_EQ(header->SetBlotch(1, 0), S_OK);
    // Drops what the setup has logged, so that the comparison sees the next call alone.
    log.clear();
    events.clear();
    USHORT moved = 0;
    Design::ColoursOf(header)->GetSequenceNr(0, &moved);
    ASSERT_EQ(header->ChangeSequence(0, 2, 1), S_OK);
    // The event announcing the change has to come first, while the event telling the new order
    // comes after the tags are saved.
    EXPECT_EQ(log, (std::vector<std::string>{"Event(" + std::to_string(ObserverEvent_BeforeDocChanged) + ")",
                                             "HalftoneInitialize()", "SaveVariableTags(1)", "Event(1)"}));
    // The data are three 16-bit words, low byte first; the middle one is the target position 2.
    EXPECT_EQ(events.back().data, (Bytes{0, 0, 2, 0, 0, 0})) << "colour 0 was at position 0";

    log.clear();
    events.clear();
    // Clears the flag again, since setting a value that is already there sends nothing and the
    // next call would have nothing to show.
    ASSERT_EQ(header->SetBlotch(0, 0), S_OK);
    log.clear();
    events.clear();
    ASSERT_EQ(header->SetBlotch(1, 1), S_OK);
    EXPECT_EQ(log, (std::vector<std::string>{"Event(" + std::to_string(ObserverEvent_BeforeDocChanged) + ")",
                                             "UpdateStructForOverlayCalc(1)", "Event(18)", "SaveVariableTags(1)"}));
    // Entry 0 is the announcement before the change. Entry 1 belongs to Event(18) and carries the
    // new flag as a 16-bit word.
    EXPECT_EQ(events[1].data, (Bytes{1, 0}));
    log.clear();
    ASSERT_EQ(header->SetBlotch(1, 1), S_OK);
    EXPECT_TRUE(log.empty()) << "the same value sends nothing";

    // The name event carries the colour info's current colourway, 5, and not this colourway's own
    // number, which is 0.
    design.colorInfo->currentColorway = 5;
    ASSERT_EQ(header->SetName(COmbraBSTR("Spring")), S_OK);
    EXPECT_EQ(log, (std::vector<std::string>{"SetModifiedFlag(1)", "Event(28)"}));
    EXPECT_EQ(events.back().data, (Bytes{5, 0}));
}

// Changing a toggle status also selects the screen in the pattern. The mode of the colour info and
// the last numeric argument decide which calls go with it.
TEST(ColorwayHeader, ToggleStatusSelectsByMode)
{
    Design design;
    CComPtr<IColorwayHeader> header = WithScreens(design, 2, 4);
    CComPtr<IColorwayColor> colours = Design::ColoursOf(header);
    auto& log = design.pattern->log;
    char found = 7;
    ASSERT_EQ(colours->SetSelectedStatusForScreen(1, 0, SelectStatus_Ignore, &found), S_OK);
    // Set to Off first, so that switching to On below is a real change.
    ASSERT_EQ(colours->SetToggleStatusForScreen(1, 0, SelectStatus_Off, 0, &found), S_OK);
    log.clear();
    design.pattern->events.clear();
    design.colorInfo->mode = 1;
    ASSERT_EQ(colours->SetToggleStatusForScreen(1, 0, SelectStatus_On, 1, &found), S_OK);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"SetModifiedFlag(1)",
                                             "Event(" + std::to_string(ObserverEvent_BeforeDocChanged) + ")",
                                             "UpdateStructForOverlayCalc(1)",
                                             "Event(" + std::to_string(ObserverEvent_ToggleScreen) + ")",
                                             "SelectScreen(0, 1, 1, 1)"}));
    // Three 16-bit words: package 0, screen 1 and the colourway number 4 given at the start.
    EXPECT_EQ(design.pattern->events.back().data, (Bytes{0, 0, 1, 0, 4, 0}));

    log.clear();
    design.colorInfo->mode = 0x20000;
    // With 0 for the notification the two events and the overlay update are gone, but the document
    // is still marked as modified and the screen is still selected.
    ASSERT_EQ(colours->SetToggleStatusForScreen(1, 0, SelectStatus_Ignore, 0, &found), S_OK);
    EXPECT_EQ(log, (std::vector<std::string>{"SetModifiedFlag(1)", "SelectScreen(0, 1, 2, 1)"}));

    log.clear();
    // The value 7 is one the call would not write, so it shows whether `found` was touched at all.
    found = 7;
    ASSERT_EQ(colours->SetToggleStatusForScreen(1, 0, SelectStatus_Ignore, 1, &found), S_OK);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(found, 7) << "an unchanged status leaves found unwritten";
    // A package the colour does not list is no error: the call succeeds and reports the miss
    // through `found`.
    ASSERT_EQ(colours->SetToggleStatusForScreen(1, 6, SelectStatus_On, 0, &found), S_OK);
    EXPECT_EQ(found, 0) << "an unlisted package";
}

// Seven setters must fail with the same error and leave their values alone, while the name and the
// description can still be changed.
TEST(ColorwayHeader, LockedColourwayRefusesTheSevenSetters)
{
    Design design;
    CComPtr<IColorwayHeader> header = WithScreens(design, 1);
    CComPtr<IColorwayColor> colours = Design::ColoursOf(header);
    ASSERT_EQ(header->SetLockColorway(1), S_OK);
    CComPtr<IBaseColor> other = MakeBaseColor();
    CComPtr<IBaseColor> held;
    // Fetched before the calls, so that the same pointer afterwards proves SetColor did not
    // replace the colour.
    colours->GetColor(0, &held);
    _KitchenKey kitchen{com::BstrFromUtf8("a"), com::BstrFromUtf8("b"), com::BstrFromUtf8("c")};
    _ColorKey key{com::BstrFromUtf8("Red"), nullptr};
    const std::vector<std::pair<const char*, std::function<HRESULT()>>> calls = {
        {"SetProperty", [&] { return header->SetProperty(CWP_Etch, 1); }},
        {"ResetProperty", [&] { return header->ResetProperty(CWP_Prepainted, 1); }},
        {"SetCalculationProperty", [&] { return header->SetCalculationProperty(9); }},
        {"SetStatus", [&] { return header->SetStatus(cReleased); }},
        {"SetKitchen", [&] { return header->SetKitchen(kitchen); }},
        {"SetColor", [&] { return colours->SetColor(0, other); }},
        {"SetColorKey", [&] { return colours->SetColorKey(0, key); }},
    };
    for (const auto& [name, call] : calls) {
        EXPECT_EQ(call(), E_FAIL) << name;
        EXPECT_EQ(ErrorOf(header), 4309) << name;
    }
    _EColorwayProperty property = CWP_None;
    header->GetProperty(&property);
    EXPECT_EQ(property, CWP_Prepainted);
    int calculation = -1;
    header->GetCalculationProperty(&calculation);
    EXPECT_EQ(calculation, 0);
    // Starts with the very value the refused SetStatus tried to store, so a getter that writes
    // nothing cannot pass.
    _EColorwayStatus status = cReleased;
    header->GetStatus(&status);
    EXPECT_EQ(status, cInDevelopment);
    CComPtr<IBaseColor> still;
    colours->GetColor(0, &still);
    EXPECT_EQ(still.p, held.p);
    _ColorKey heldKey{};
    held->GetColorKey(&heldKey);
    // The key is read from the colour itself: its name is still null, so the refused SetColorKey
    // has not reached it.
    EXPECT_EQ(heldKey.bstrName, nullptr);
    ASSERT_EQ(header->SetName(COmbraBSTR("Locked")), S_OK);
    EXPECT_EQ(NameOf(header), u"Locked");
    ASSERT_EQ(header->SetDescription(COmbraBSTR("still")), S_OK);
    // The calls above capture the kitchen and the key by reference, so the strings can be freed
    // only after the last one has run.
    SysFreeString(kitchen.bstrSubstrate);
    SysFreeString(kitchen.bstrProcess);
    SysFreeString(kitchen.bstrGroup);
    SysFreeString(key.bstrName);
}

// Each value is first moved away from its default, so that one the clone forgets to copy shows up
// as the default.
TEST(ColorwayHeader, CloneNumbersOneUpAndCopiesEveryValue)
{
    Design design;
    CComPtr<IColorwayHeader> header = WithScreens(design, 2, 6);
    CComPtr<IColorwayColor> colours = Design::ColoursOf(header);
    USHORT order[3] = {1, 2, 0};
    ASSERT_EQ(header->SetSequence(3, order), S_OK);
    ASSERT_EQ(header->SetBlotch(1, 0), S_OK);
    ASSERT_EQ(header->SetStatus(cApproved), S_OK);
    ASSERT_EQ(header->SetDescription(COmbraBSTR("Summer range")), S_OK);
    // Adds Etch to the Prepainted a new colourway starts with; the clone must show both bits.
    ASSERT_EQ(header->SetProperty(CWP_Etch, 0), S_OK);
    ASSERT_EQ(header->SetCalculationProperty(-4), S_OK);
    ASSERT_EQ(header->SetName(COmbraBSTR("Summer")), S_OK);
    ASSERT_EQ(colours->AddScreenToPackage(1, 2), S_OK);
    ASSERT_EQ(colours->SetSelectedStatusForScreen(1, 0, SelectStatus_Ignore, nullptr), S_OK);
    ASSERT_EQ(colours->SetSelectedStatusForScreen(1, 2, SelectStatus_Ignore, nullptr), S_OK);
    CComPtr<IBaseColor> blotch;
    colours->GetColor(2, &blotch);
    // GetColor hands out the colour the record holds, so this changes the colourway itself without
    // a setter.
    blotch->SetXYZ(1, 2, 3);
    // Locked only when everything is set. The clone must receive all the values and be locked too,
    // although a locked colourway refuses several of the setters.
    ASSERT_EQ(header->SetLockColorway(1), S_OK);

    CComPtr<IColorwayHeader> clone;
    ASSERT_EQ(header->Clone(&clone, design.pattern, design.colorInfo), S_OK) << ErrorOf(header);
    CComPtr<IColorwayColor> cloned = Design::ColoursOf(clone);
    USHORT number = 0;
    clone->GetColorwayNr(&number);
    // The original is number 6. The number is the one value that has to differ.
    EXPECT_EQ(number, 7);
    EXPECT_EQ(Sequence(clone), (Seq{1, 2, 0}));
    EXPECT_EQ(NameOf(clone), u"Summer");
    BSTR description = nullptr;
    clone->GetDescription(&description);
    EXPECT_EQ(TextOf(description), u"Summer range");
    char flag = 0;
    clone->GetBlotch(&flag);
    EXPECT_EQ(flag, 1);
    clone->GetLockColorway(&flag);
    EXPECT_EQ(flag, 1);
    _EColorwayStatus status = cInDevelopment;
    clone->GetStatus(&status);
    EXPECT_EQ(status, cApproved);
    _EColorwayProperty property = CWP_None;
    clone->GetProperty(&property);
    EXPECT_EQ(property, CWP_Prepainted | CWP_Etch);
    int calculation = 0;
    clone->GetCalculationProperty(&calculation);
    EXPECT_EQ(calculation, -4);
    float x = 0, y = 0, z = 0;
    cloned->GetXYZColor(2, &x, &y, &z);
    EXPECT_EQ(x, 1.0f) << "the blotch colour";
    cloned->GetXYZColor(1, &x, &y, &z);
    EXPECT_EQ(x, 20.0f);
    USHORT count = 0;
    _UIModelProperties* list = nullptr;
    ASSERT_EQ(cloned->GetScreenProperties(1, &count, &list), S_OK);
    ASSERT_EQ(count, 2);
    // Both entries were set to Ignore above. Only the first one, for package 0, turns to On in the
    // clone; the entry for package 2 keeps its status.
    EXPECT_EQ(list[0].eSelectedStatus, SelectStatus_On) << "the first entry's Ignore becomes On";
    EXPECT_EQ(list[1].usPackageNr, 2);
    EXPECT_EQ(list[1].eSelectedStatus, SelectStatus_Ignore);
    CoTaskMemFree(list);
    // The clone does not come from design.Make, so it is ended by hand.
    Design::End(clone);
}

// Three screens and the blotch make four colours. Index 4 is thus the first one refused, and 5
// lies clearly beyond; both must give the same error, whichever method is called.
TEST(ColorwayHeader, ColourIndexesAtOrAboveTheCountAreRefused)
{
    Design design;
    CComPtr<IColorwayHeader> header = WithScreens(design, 3);
    CComPtr<IColorwayColor> colours = Design::ColoursOf(header);
    CComPtr<IBaseColor> color = MakeBaseColor();
    CComPtr<IBaseColor> out;
    float x = 0;
    _ColorKey key{};
    _ESelectStatus status = SelectStatus_Off;
    char found = 0;
    const std::vector<std::pair<const char*, std::function<HRESULT()>>> calls = {
        {"GetColor", [&] { return colours->GetColor(5, &out); }},
        {"SetColor", [&] { return colours->SetColor(5, color); }},
        {"CopyColorFrom", [&] { return colours->CopyColorFrom(4, color); }},
        {"GetXYZColor", [&] { return colours->GetXYZColor(5, &x, &x, &x); }},
        {"SetColorKey", [&] { return colours->SetColorKey(5, key); }},
        {"GetToggleStatusForScreen", [&] { return colours->GetToggleStatusForScreen(5, 0, &status, &found); }},
        {"ReplacePackageNr", [&] { return colours->ReplacePackageNr(5, 0, 1); }},
        {"AddScreenToPackage", [&] { return colours->AddScreenToPackage(4, 2); }},
    };
    for (const auto& [name, call] : calls) {
        EXPECT_EQ(call(), E_FAIL) << name;
        EXPECT_EQ(ErrorOf(header), 4280) << name;
    }
    // A refused GetColor leaves the output pointer null, so there is nothing for the caller to
    // release.
    EXPECT_EQ(out.p, nullptr);
    EXPECT_EQ(Sequence(header), (Seq{0, 1, 2, 3}));
    // Index 3 is the blotch and passes the index check, so this call fails for another reason and
    // with an error of its own.
    EXPECT_EQ(colours->AddScreenToPackage(3, 0), E_FAIL);
    EXPECT_EQ(ErrorOf(header), 4334);
}

}  // namespace
