// The screen info header's list and screen operations: adding and removing, look-ups, the checks
// of screen and package numbers, the events through the pattern, packages, the PP report, and
// the plain forwarders' marks.
#include <gtest/gtest.h>

#include "Basic/APP/FileData/ColorInfo/screeninfounit/tests/HeaderTestSupport.h"

namespace {

using namespace headertest;

// Gives an event the text it has in the pattern's call log, so that events and direct calls can be
// compared in one ordered list.
std::string EventName(_EObserverEvent reason)
{
    return "event " + std::to_string(static_cast<int>(reason));
}

// Gives the data an event carries for one screen: its number in two bytes, the low one first, so
// screen 1 is {1, 0}.
Bytes ScreenData(uint16_t nr)
{
    return {static_cast<uint8_t>(nr), static_cast<uint8_t>(nr >> 8)};
}

// Empties the five logs after the setup calls, so that a later comparison of a whole log covers
// just the calls under test. The pattern's other state, such as its colour info, stays.
void ClearLogs(FakePattern& pattern)
{
    pattern.events.clear();
    pattern.calls.clear();
    pattern.modifiedFlags.clear();
    pattern.savedVariableTags.clear();
    pattern.overlayUpdates.clear();
}

TEST(ScreenInfoHeaderList, AddScreenStopsAtSixtyFour)
{
    HeaderHost host;
    CComPtr<IScreenInfoHeader> header = host.Make();
    // Fills the list with screens 0 to 63. The assert ends the test at the first refused screen
    // and prints its number.
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(header->AddScreen(HalftoneMode_2, 0), S_OK) << i;
    // The 65th screen is refused, and the refusal leaves the list as it was: 64 screens, with the
    // last one still named "63".
    EXPECT_EQ(header->AddScreen(HalftoneMode_2, 0), E_FAIL);
    EXPECT_EQ(ErrorOf(header), 4281);
    EXPECT_EQ(CountOf(header), 64);
    EXPECT_EQ(NameAt(InfoOf(header), 63), "63");
    // Neither the 64 additions nor the refused one sends an event through the pattern.
    EXPECT_TRUE(host.pattern->events.empty());
}

TEST(ScreenInfoHeaderList, DefaultNamesSkipNamesInUse)
{
    HeaderHost host;
    // Each value in the list makes one screen with that many shades. The first screen gets the
    // name "Ground", the later ones their number.
    CComPtr<IScreenInfoHeader> header = host.MakeWith({256, 256});
    CComPtr<IScreenInfo> info = InfoOf(header);
    EXPECT_EQ(NameAt(info, 0), "Ground");
    EXPECT_EQ(NameAt(info, 1), "1");
    // This takes the name that the next screen, number 2, would get by default. The new screen
    // therefore becomes "3", although "1" is free again.
    Rename(info, 1, "2");
    ASSERT_EQ(header->AddScreen(HalftoneMode_256, 0), S_OK);
    EXPECT_EQ(NameAt(info, 2), "3");
    // Only screen 0 is a background screen; adding a screen at the end gives it no such mark.
    char background = 0;
    EXPECT_EQ(info->IsBackground(0, &background), S_OK);
    EXPECT_EQ(background, 1);
    EXPECT_EQ(info->IsBackground(2, &background), S_OK);
    EXPECT_EQ(background, 0);
}

TEST(ScreenInfoHeaderList, RemoveScreenKeepsTheBackgroundAndRenumbers)
{
    HeaderHost host;
    CComPtr<IScreenInfoHeader> header = host.MakeWith({256, 256, 256, 2});
    CComPtr<IScreenInfo> info = InfoOf(header);
    // Removing the background screen reports success but removes nothing, so a caller must read
    // the count to see whether a screen is gone.
    EXPECT_EQ(header->RemoveScreen(0), S_OK);
    EXPECT_EQ(CountOf(header), 4);
    // With four screens the valid numbers are 0 to 3, so 4 is the first one refused.
    EXPECT_EQ(header->RemoveScreen(4), E_FAIL);
    EXPECT_EQ(ErrorOf(header), 4280);
    // The screens behind the removed one move down by one but keep their names: the former screens
    // 2 and 3, named "2" and "3", are now numbers 1 and 2.
    ASSERT_EQ(header->RemoveScreen(1), S_OK);
    EXPECT_EQ(CountOf(header), 3);
    EXPECT_EQ(NameAt(info, 1), "2");
    EXPECT_EQ(NameAt(info, 2), "3");
    // The two-shade screen was number 3. Reading 2 shades at number 2 shows that the whole screen
    // moved and not just its name, and number 3 now names no screen.
    USHORT shades = 0;
    EXPECT_EQ(info->GetNrOfShades(2, &shades), S_OK);
    EXPECT_EQ(shades, 2);
    EXPECT_EQ(info->GetNrOfShades(3, &shades), E_FAIL);
    EXPECT_EQ(ErrorOf(header), 4280);
    // The moved screens' sets carry their new numbers: a save and reload reads them back.
    CComPtr<IScreenInfoHeader> loaded = host.Make();
    ASSERT_EQ(LoadInto(loaded, Saved(header)), S_OK) << ErrorOf(loaded);
    EXPECT_EQ(NameAt(InfoOf(loaded), 2), "3");
}

TEST(ScreenInfoHeaderList, MovedScreensGiveTheirSetsTheNewNumbers)
{
    HeaderHost host;
    CComPtr<RecordingOutputParamClass> sets = RecordingOutputParamClass::Make();
    // The recording class has to be registered before the header makes its screens; otherwise
    // their parameter sets would not appear in `made`.
    ASSERT_EQ(sets->Register(), S_OK);
    {
        CComPtr<IScreenInfoHeader> header = host.MakeWith({256, 256, 256, 256});
        // Four screens make three sets each, in the order of the screens: screen n owns the sets
        // 3n to 3n + 2.
        ASSERT_EQ(sets->made.size(), 12u);
        ASSERT_EQ(header->RemoveScreen(1), S_OK);
        // Sets 6..8 are the former screen 2's, 9..11 the former screen 3's.
        for (size_t i = 6; i < 12; ++i) {
            // Only the last call of each set is compared, so earlier calls made while the screen
            // was set up do not matter. Sets 6 to 8 now belong to screen 1 and sets 9 to 11 to
            // screen 2.
            const std::string expected = i < 9 ? "SetScreenNr(1)" : "SetScreenNr(2)";
            EXPECT_EQ(sets->made[i]->calls.back(), expected) << i;
        }
        // Sets 3 to 5 belonged to the removed screen 1. Their last call is Destroy(), so they were
        // ended without being renumbered.
        for (size_t i = 3; i < 6; ++i)
            EXPECT_EQ(sets->made[i]->calls.back(), "Destroy()") << i;
        // The header ends inside the block, while the recording class is still registered; the
        // class is revoked only after the block.
        host.EndHeader(header);
    }
    EXPECT_EQ(sets->Revoke(), S_OK);
}

TEST(ScreenInfoHeaderList, CountsAndLookUps)
{
    HeaderHost host;
    CComPtr<IScreenInfoHeader> header = host.MakeWith({256, 256, 256});
    CComPtr<IScreenInfo> info = InfoOf(header);
    // Puts screen 2 into package 1 at position 7. The counts and look-ups below rest on this one
    // entry.
    ASSERT_EQ(info->AddScreenToPackage(2, 1, 7), S_OK);
    USHORT n = 0;
    EXPECT_EQ(header->GetNrOfScreens(3, &n), E_FAIL);  // the pattern has 3 packages
    EXPECT_EQ(ErrorOf(header), 4334);
    // Package 0 counts all the screens of the header, while packages 1 and 2 count only the
    // screens that were added to them.
    EXPECT_EQ(CountOf(header, 0), 3);
    EXPECT_EQ(CountOf(header, 1), 1);
    EXPECT_EQ(CountOf(header, 2), 0);

    USHORT* screens = nullptr;
    // Package 0 is valid for GetNrOfScreens but refused here, since this call takes only the
    // secondary packages.
    EXPECT_EQ(header->GetScreensFromSecondaryPackage(0, &n, &screens), E_FAIL);
    EXPECT_EQ(ErrorOf(header), 4334);
    ASSERT_EQ(header->GetScreensFromSecondaryPackage(1, &n, &screens), S_OK);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(screens[0], 2);
    // The array of screen numbers belongs to the caller, who frees it with the COM task allocator.
    CoTaskMemFree(screens);
    // The pointer starts as a value other than null, so the check below proves that the call
    // itself writes null for an empty package.
    screens = reinterpret_cast<USHORT*>(1);
    ASSERT_EQ(header->GetScreensFromSecondaryPackage(2, &n, &screens), S_OK);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(screens, nullptr);

    short nr = 0;
    Rename(info, 1, "Cyan");
    BSTR cyan = com::BstrFromUtf8("Cyan");
    BSTR unknown = com::BstrFromUtf8("Magenta");
    EXPECT_EQ(header->GetScreenNr(cyan, &nr), S_OK);
    EXPECT_EQ(nr, 1);
    // An unknown name is no error: the call succeeds and hands out -1, so callers must check the
    // number as well as the result.
    EXPECT_EQ(header->GetScreenNr(unknown, &nr), S_OK);
    EXPECT_EQ(nr, -1);
    SysFreeString(cyan);
    SysFreeString(unknown);
    EXPECT_EQ(header->GetScreenNrFromPosition(7, 1, &nr), S_OK);
    EXPECT_EQ(nr, 2);
    // As a signed 16-bit number 65535 is -1, which is also what a screen without a position reads.
    // The look-up must not take screens 0 and 1, which are not in package 1, for a match.
    EXPECT_EQ(header->GetScreenNrFromPosition(65535, 1, &nr), S_OK);
    EXPECT_EQ(nr, -1);
    // Setting the count that the header already has succeeds. Asking for 5 with three screens
    // fails and adds none.
    EXPECT_EQ(header->SetNrOfScreens(3), S_OK);
    EXPECT_EQ(header->SetNrOfScreens(5), E_FAIL);
    EXPECT_EQ(ErrorOf(header), 4280);
    EXPECT_EQ(CountOf(header), 3);
}

TEST(ScreenInfoHeaderList, HalftoneValuesNeedTheOlderTable)
{
    HeaderHost host;
    CComPtr<IScreenInfoHeader> fresh = host.MakeWith({256});
    // A value that is easy to recognise, used again below to show that a failing call leaves the
    // caller's variable alone.
    USHORT value = 0xABCD;
    EXPECT_EQ(InfoOf(fresh)->GetHalftoneValue(0, 0, &value), E_FAIL);
    EXPECT_EQ(ErrorOf(fresh), 5);
    // An older file: a screen of 256 shades with its halftone table at 0, the header behind it.
    Bytes bytes = ReadFile(std::string(TARVO_SCREEN_SEEDS) + "/older_intel_100");
    // The first byte of the seed is dropped so that the screen record starts at position 0. The
    // header's position must be taken after this, as it is the size of what remains.
    bytes.erase(bytes.begin());
    const uint64_t at = bytes.size();
    // Builds the header record by hand: a tag header with version 100 and a body length of 48,
    // then one screen, no overlays, the first screen at 0 and no overlay position. These fields
    // take 2 + 2 + 4 + 4 = 12 bytes, and the 36 zero bytes fill up the 48.
    for (uint16_t v : {0x02BC, 0, 100})
        Add16(bytes, v);
    Add32(bytes, 48);
    Add16(bytes, 1);
    Add16(bytes, 0);
    Add32(bytes, 0);
    Add32(bytes, 0);
    bytes.resize(bytes.size() + 36, 0);
    CComPtr<IScreenInfoHeader> header = host.Make();
    // The load starts at `at` and not at the front of the archive, because here the screen lies
    // before its header.
    ASSERT_EQ(LoadInto(header, bytes, false, at), S_OK) << ErrorOf(header);
    CComPtr<IScreenInfo> info = InfoOf(header);
    EXPECT_EQ(info->GetHalftoneValue(0, 0, &value), S_OK);
    EXPECT_EQ(info->GetHalftoneValue(0, 124, &value), S_OK);
    value = 0xABCD;
    // The table covers shades 0 to 255. Shade 256 is the first one beyond it, fails with the same
    // code as a missing table and writes nothing to `value`.
    EXPECT_EQ(info->GetHalftoneValue(0, 256, &value), E_FAIL);
    EXPECT_EQ(ErrorOf(header), 5);
    EXPECT_EQ(value, 0xABCD);
}

TEST(ScreenInfoHeaderList, ScreenNumbersThatNameNoScreen)
{
    HeaderHost host;
    CComPtr<IScreenInfoHeader> header = host.MakeWith({256, 256, 256});
    CComPtr<IScreenInfo> info = InfoOf(header);
    // Pairs a label for the failure message with a call that leaves only the screen number open,
    // so that one loop can check many methods for the same refusal.
    struct Case {
        const char* method;
        std::function<HRESULT(USHORT)> call;
    };
    BSTR text = nullptr;
    USHORT u16 = 0;
    char flag = 0;
    int size = 0;
    char* flags = nullptr;
    _EPPStatus status{};
    double value = 0;
    BSTR name = com::BstrFromUtf8("x");
    const Case cases[] = {
        {"GetName (R)", [&](USHORT nr) { return info->GetName(nr, &text); }},
        {"GetRasterAngle (R)", [&](USHORT nr) { return info->GetRasterAngle(nr, &value); }},
        {"GetProtect (R, M)", [&](USHORT nr) { return info->GetProtect(nr, 1, &size, &flags); }},
        {"SetProductionName (M)", [&](USHORT nr) { return info->SetProductionName(nr, name); }},
        {"GetNrOfShades", [&](USHORT nr) { return info->GetNrOfShades(nr, &u16); }},
        {"GetPPStatus", [&](USHORT nr) { return info->GetPPStatus(nr, &status); }},
        {"IsScreenMarked", [&](USHORT nr) { return info->IsScreenMarked(nr, &flag); }},
        {"ReplacePackageNr", [&](USHORT nr) { return info->ReplacePackageNr(nr, 1, 2); }},
        {"SetNrOfShades", [&](USHORT nr) { return info->SetNrOfShades(nr, 2); }},
        {"SetName", [&](USHORT nr) { return info->SetName(nr, name); }},
    };
    for (const Case& c : cases) {
        // With three screens, 3 is the first unused number. 64 and 65 lie beyond the longest
        // possible list, whose last number is 63, and 0xFFFF would be -1 if it were read as a
        // signed number.
        for (USHORT nr : {USHORT(3), USHORT(64), USHORT(65), USHORT(0xFFFF)}) {
            EXPECT_EQ(c.call(nr), E_FAIL) << c.method << " " << nr;
            EXPECT_EQ(ErrorOf(header), 4280) << c.method << " " << nr;
        }
    }
    SysFreeString(name);
    // The setters in the table check the screen number before they tell the pattern anything, so
    // the refused calls leave no event.
    EXPECT_TRUE(host.pattern->events.empty());
}

// ---- events --------------------------------------------------------------------------------------

TEST(ScreenInfoHeaderEvents, UnchangedValuesSendNothing)
{
    HeaderHost host;
    CComPtr<IScreenInfoHeader> header = host.MakeWith({256, 256});
    CComPtr<IScreenInfo> info = InfoOf(header);
    ClearLogs(*host.pattern);
    // The mark is not shown on a new screen, so this changes nothing. The same call with 1 as its
    // second argument does send events, see MarkWithUpdateInOrder.
    EXPECT_EQ(info->SetShowMark(1, 0, 1), S_OK);
    int size = 0;
    char* flags = nullptr;
    // The flags are read and written back unaltered, so SetProtect finds no difference from what
    // the screen holds.
    ASSERT_EQ(info->GetProtect(1, 1, &size, &flags), S_OK);
    EXPECT_EQ(info->SetProtect(1, 1, size, flags), S_OK);
    CoTaskMemFree(flags);
    // The call log also holds direct calls, so this rules out a modified flag and an overlay
    // update as well as events.
    EXPECT_TRUE(host.pattern->calls.empty());
}

TEST(ScreenInfoHeaderEvents, ProtectMarksModifiedAndRecomputes)
{
    HeaderHost host;
    CComPtr<IScreenInfoHeader> header = host.MakeWith({256, 256});
    CComPtr<IScreenInfo> info = InfoOf(header);
    // New screens protect every shade but 0; start from none.
    const std::vector<char> none(256, 0);
    ASSERT_EQ(info->SetProtect(1, 1, 256, const_cast<char*>(none.data())), S_OK);
    // The shades of a screen count as protected for the header only while the screen shows its
    // protection, so this must be on before Protect can have an effect on IsAnythingProtected.
    ASSERT_EQ(info->SetShowProtect(1, 1), S_OK);
    char any = 1;
    EXPECT_EQ(header->IsAnythingProtected(&any), S_OK);
    EXPECT_EQ(any, 0);
    ClearLogs(*host.pattern);
    ASSERT_EQ(info->Protect(1, 5, 1), S_OK);
    // The design is marked as modified before the event goes out, so a receiver of the event
    // already finds the flag set.
    EXPECT_EQ(host.pattern->calls, (std::vector<std::string>{"SetModifiedFlag", EventName(ObserverEvent_ProtectAreaChanged)}));
    EXPECT_EQ(host.pattern->events.back().data, ScreenData(1));
    EXPECT_EQ(header->IsAnythingProtected(&any), S_OK);
    EXPECT_EQ(any, 1);
    // Shade 0 is not looked at; a removed screen no longer counts.
    ASSERT_EQ(info->Protect(1, 5, 0), S_OK);
    ASSERT_EQ(info->Protect(1, 0, 1), S_OK);
    EXPECT_EQ(header->IsAnythingProtected(&any), S_OK);
    EXPECT_EQ(any, 0);
    ASSERT_EQ(info->Protect(1, 7, 1), S_OK);
    ASSERT_EQ(header->RemoveScreen(1), S_OK);
    EXPECT_EQ(header->IsAnythingProtected(&any), S_OK);
    EXPECT_EQ(any, 0);
}

TEST(ScreenInfoHeaderEvents, ShadesChangeBetweenTwoEvents)
{
    HeaderHost host;
    CComPtr<IScreenInfoHeader> header = host.MakeWith({256, 256});
    CComPtr<IScreenInfo> info = InfoOf(header);
    ClearLogs(*host.pattern);
    ASSERT_EQ(info->SetNrOfShades(1, 2), S_OK) << ErrorOf(header);
    // The announcement comes first, the event for the new shades second and the update of the
    // overlay data last.
    EXPECT_EQ(host.pattern->calls,
              (std::vector<std::string>{EventName(ObserverEvent_BeforeDocChanged),
                                        EventName(ObserverEvent_ScreenShadingChanged), "UpdateStructForOverlayCalc"}));
    // This event carries two numbers of two bytes each, low byte first: screen 1 and its new count
    // of 2 shades.
    EXPECT_EQ(host.pattern->events.back().data, (Bytes{1, 0, 2, 0}));
    EXPECT_EQ(host.pattern->overlayUpdates, (std::vector<char>{1}));
    USHORT shades = 0;
    EXPECT_EQ(info->GetNrOfShades(1, &shades), S_OK);
    EXPECT_EQ(shades, 2);
    ClearLogs(*host.pattern);
    // 300 is not an accepted number of shades. It is refused before the announcing event, so
    // receivers never hear of a change that does not come.
    EXPECT_EQ(info->SetNrOfShades(1, 300), E_FAIL);
    EXPECT_EQ(ErrorOf(header), 6);
    EXPECT_TRUE(host.pattern->calls.empty());
}

TEST(ScreenInfoHeaderEvents, SetNameChecksTheName)
{
    HeaderHost host;
    CComPtr<IScreenInfoHeader> header = host.MakeWith({256, 256});
    CComPtr<IScreenInfo> info = InfoOf(header);
    ClearLogs(*host.pattern);
    // The name is not stored as given: the outer blanks and the slash go, and " 1" is added.
    // Callers that need the final name have to read it back.
    Rename(info, 1, " Red/Blue  ");
    EXPECT_EQ(NameAt(info, 1), "RedBlue 1");
    EXPECT_EQ(host.pattern->calls,
              (std::vector<std::string>{EventName(ObserverEvent_ScreenNameChanged), "SaveVariableTags"}));
    EXPECT_EQ(host.pattern->events.back().data, ScreenData(1));
    EXPECT_EQ(host.pattern->savedVariableTags, (std::vector<char>{1}));
    // Without a colour info the name is stored as given.
    host.pattern->colorInfo.Release();
    Rename(info, 1, "a/b");
    EXPECT_EQ(NameAt(info, 1), "a/b");
    // Puts the colour info back, so that the host ends with the pattern it was set up with.
    host.pattern->colorInfo = host.colorInfo;
}

TEST(ScreenInfoHeaderEvents, MarkWithUpdateInOrder)
{
    HeaderHost host;
    CComPtr<IScreenInfoHeader> header = host.MakeWith({256, 256});
    CComPtr<IScreenInfo> info = InfoOf(header);
    int size = 0;
    char* flags = nullptr;
    ASSERT_EQ(info->GetMark(1, 1, &size, &flags), S_OK);
    flags[3] = 0;
    ClearLogs(*host.pattern);
    // With 0 as its last argument SetMark stores the flags silently: no event, no modified flag
    // and no overlay update.
    ASSERT_EQ(info->SetMark(1, 1, size, flags, 0), S_OK);
    EXPECT_TRUE(host.pattern->calls.empty());
    // Clears one more flag, so that the second call brings a real change of its own and not the
    // flags that were just stored.
    flags[4] = 0;
    ASSERT_EQ(info->SetMark(1, 1, size, flags, 1), S_OK);
    CoTaskMemFree(flags);
    EXPECT_EQ(host.pattern->calls,
              (std::vector<std::string>{EventName(ObserverEvent_BeforeDocChanged), "SetModifiedFlag",
                                        EventName(ObserverEvent_MarkAreaChanged), "UpdateStructForOverlayCalc"}));
    char marked = 0;
    EXPECT_EQ(info->IsScreenMarked(1, &marked), S_OK);
    EXPECT_EQ(marked, 1);
    ClearLogs(*host.pattern);
    ASSERT_EQ(info->SetShowMark(1, 1, 1), S_OK);
    // Switching the display of the mark updates the overlay data before its event, the other way
    // round from SetMark, and does not mark the design as modified.
    EXPECT_EQ(host.pattern->calls,
              (std::vector<std::string>{EventName(ObserverEvent_BeforeDocChanged), "UpdateStructForOverlayCalc",
                                        EventName(ObserverEvent_MarkChanged)}));
}

TEST(ScreenInfoHeaderEvents, ProtectionIsRecomputedByALoad)
{
    HeaderHost host;
    CComPtr<IScreenInfoHeader> header = host.MakeWith({256, 256});
    CComPtr<IScreenInfo> info = InfoOf(header);
    const Bytes bytes = Saved(header);
    // New screens protect their shades; showing it makes the design protected.
    ASSERT_EQ(info->SetShowProtect(1, 1), S_OK);
    char any = 0;
    EXPECT_EQ(header->IsAnythingProtected(&any), S_OK);
    EXPECT_EQ(any, 1);
    // The flag to show protection is not stored: the loaded screens show none.
    ASSERT_EQ(LoadInto(header, bytes), S_OK) << ErrorOf(header);
    EXPECT_EQ(header->IsAnythingProtected(&any), S_OK);
    EXPECT_EQ(any, 0);
    // The interface taken before the load still works and reaches the screens that the load made.
    // Showing the protection again turns the result to 1, so the protected shades themselves came
    // through the load.
    ASSERT_EQ(info->SetShowProtect(1, 1), S_OK);
    EXPECT_EQ(header->IsAnythingProtected(&any), S_OK);
    EXPECT_EQ(any, 1);
}

// ---- packages and production parameters ---------------------------------------------------------

TEST(ScreenInfoHeaderPackages, EveryColourwayIsTold)
{
    // The host gets a calibrator and three colourways, each of which logs what the header tells
    // it.
    HeaderHost host(true, 3);
    CComPtr<IScreenInfoHeader> header = host.MakeWith({256, 256});
    CComPtr<IScreenInfo> info = InfoOf(header);
    // Screens can be added to or removed from packages 1 and 2 only: 0 is not a secondary package,
    // and 3 lies beyond the pattern's three packages.
    EXPECT_EQ(info->AddScreenToPackage(1, 0, 4), E_FAIL);
    EXPECT_EQ(ErrorOf(header), 4334);
    EXPECT_EQ(info->AddScreenToPackage(1, 3, 4), E_FAIL);
    EXPECT_EQ(ErrorOf(header), 4334);
    EXPECT_EQ(info->RemoveScreenFromPackage(1, 0), E_FAIL);
    EXPECT_EQ(ErrorOf(header), 4334);
    ASSERT_EQ(info->AddScreenToPackage(1, 2, 4), S_OK);
    short model = 0;
    EXPECT_EQ(info->GetImageModelPosition(1, 2, &model), S_OK);
    EXPECT_EQ(model, 4);
    // Position 255 reads back as -1, so it means no position. The call still succeeds, and the
    // colourways are still told of it.
    ASSERT_EQ(info->AddScreenToPackage(1, 1, 255), S_OK);
    EXPECT_EQ(info->GetImageModelPosition(1, 1, &model), S_OK);
    EXPECT_EQ(model, -1);
    // Moves screen 1 from package 2 to package 1. Its position 4 goes along and replaces the -1
    // that package 1 had.
    ASSERT_EQ(info->ReplacePackageNr(1, 2, 1), S_OK);
    EXPECT_EQ(info->GetImageModelPosition(1, 1, &model), S_OK);
    EXPECT_EQ(model, 4);
    ASSERT_EQ(info->RemoveScreenFromPackage(1, 1), S_OK);
    EXPECT_EQ(info->GetImageModelPosition(1, 1, &model), S_OK);
    EXPECT_EQ(model, -1);
    // An entry names the action, the screen and the packages: "replace 1 2 1" is screen 1 from
    // package 2 to 1. The refused calls above leave no entry in any colourway.
    for (auto& colorway : host.colorInfo->colorways)
        EXPECT_EQ(colorway->calls, (std::vector<std::string>{"add 1 2", "add 1 1", "replace 1 2 1", "remove 1 1"}));
    EXPECT_EQ(info->SetImageModelPosition(1, 3, 2), E_FAIL);
    EXPECT_EQ(ErrorOf(header), 4334);
}

TEST(ScreenInfoHeaderPackages, AFailingColourwayStopsTheLoop)
{
    HeaderHost host(true, 3);
    CComPtr<IScreenInfoHeader> header = host.MakeWith({256, 256});
    // Lets the middle of the three colourways fail. The first has been told by then and gets no
    // call to undo it, the third is not reached, and the screen itself gets no position.
    host.colorInfo->colorways[1]->fail = true;
    EXPECT_EQ(InfoOf(header)->AddScreenToPackage(1, 1, 5), E_FAIL);
    EXPECT_EQ(ErrorOf(header), 4334);
    EXPECT_EQ(host.colorInfo->colorways[0]->calls, (std::vector<std::string>{"add 1 1"}));
    EXPECT_TRUE(host.colorInfo->colorways[2]->calls.empty());
    short model = 0;
    EXPECT_EQ(InfoOf(header)->GetImageModelPosition(1, 1, &model), S_OK);
    EXPECT_EQ(model, -1);
}

TEST(ScreenInfoHeaderPackages, WrongPPsWithoutACalibrator)
{
    HeaderHost host(false);
    CComPtr<IScreenInfoHeader> header = host.MakeWith({256, 256});
    ASSERT_EQ(InfoOf(header)->SetPPStatus(1, ePPNotFound), S_OK);
    // The outputs start with values other than the expected ones, so the zeros below must have
    // been written by the call. Without a calibrator the report stays empty, although screen 1 has
    // a wrong status.
    char calibrator = 1;
    USHORT count = 9;
    _WrongPP* records = nullptr;
    EXPECT_EQ(header->GetWrongPPs(&calibrator, &count, &records), S_OK);
    EXPECT_EQ(calibrator, 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(records, nullptr);
}

TEST(ScreenInfoHeaderPackages, WrongPPsFromScreenOneOn)
{
    HeaderHost host;
    CComPtr<IScreenInfoHeader> header = host.MakeWith({256, 256, 256, 256});
    CComPtr<IScreenInfo> info = InfoOf(header);
    char calibrator = 0;
    USHORT count = 9;
    _WrongPP* records = nullptr;
    // Screen 0 has a wrong status but never enters the report, so the first call finds nothing and
    // hands out a null array.
    ASSERT_EQ(info->SetPPStatus(0, ePPNotFound), S_OK);
    ClearLogs(*host.pattern);
    EXPECT_EQ(header->GetWrongPPs(&calibrator, &count, &records), S_OK);
    EXPECT_EQ(calibrator, 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(records, nullptr);

    BSTR production = com::BstrFromUtf8("Fine 60");
    ASSERT_EQ(info->SetProductionName(2, production), S_OK);
    SysFreeString(production);
    ASSERT_EQ(info->SetPPStatus(2, ePPNotFound), S_OK);
    ASSERT_EQ(info->SetPPStatus(3, ePPDataMissmatch), S_OK);
    EXPECT_EQ(header->GetWrongPPs(&calibrator, &count, &records), S_OK);
    ASSERT_EQ(count, 2);
    // The records come in the order of the screens and leave out those without a fault, so record
    // 0 is screen 2 and record 1 is screen 3.
    EXPECT_EQ(records[0].usScreenNr, 2);
    EXPECT_EQ(records[0].ePPStatus, ePPNotFound);
    EXPECT_EQ(Text(records[0].bstrScreenName), "2");
    EXPECT_EQ(Text(records[0].bstrPPName), "Fine 60");
    EXPECT_EQ(records[1].usScreenNr, 3);
    EXPECT_EQ(records[1].ePPStatus, ePPDataMissmatch);
    EXPECT_EQ(Text(records[1].bstrScreenName), "3");
    // The strings in the records belong to the caller. This one was not read through Text and is
    // released here, before the array that holds it.
    SysFreeString(records[1].bstrPPName);
    CoTaskMemFree(records);
    // Counted from ClearLogs on, the production name, the two statuses and both reports together
    // set the modified flag just once.
    EXPECT_EQ(host.pattern->modifiedFlags, (std::vector<char>{1}));
}

// ---- forwarders ----------------------------------------------------------------------------------

TEST(ScreenInfoHeaderForwarders, ApprovalIsNegatedAndFlagsNormalised)
{
    HeaderHost host;
    CComPtr<IScreenInfoHeader> header = host.MakeWith({256, 256});
    CComPtr<IScreenInfo> info = InfoOf(header);
    ASSERT_EQ(info->SetPPApproved(1, 1), S_OK);
    char flag = 0;
    EXPECT_EQ(info->GetPPApproved(1, &flag), S_OK);
    EXPECT_EQ(flag, 1);
    // The screen itself holds 0: byte 52 of its 64-bit body.
    const Bytes bytes = Saved(header);
    // Finds the second screen's record through the first one's link. The header starts at 40 and
    // takes 24 bytes, so the first screen is at 64; behind its 14-byte tag header the link lies
    // 118 bytes into the body, at 196.
    const uint64_t second = Get64(bytes, 40 + 24 + 14 + 118);
    EXPECT_EQ(bytes[second + 14 + 52], 0);
    // Flags are stored as 0 or 1, whatever a caller passes: 2 here and 7 below both read back as
    // 1.
    ASSERT_EQ(info->SelectForPrinting(1, 2), S_OK);
    EXPECT_EQ(info->IsSelectedForPrinting(1, &flag), S_OK);
    EXPECT_EQ(flag, 1);
    ASSERT_EQ(info->SetWasRastered(1, 7), S_OK);
    EXPECT_EQ(info->GetWasRastered(1, &flag), S_OK);
    EXPECT_EQ(flag, 1);
    host.pattern->modifiedFlags.clear();
    USHORT outputable = 9;
    ASSERT_EQ(info->GetOutputable(1, &outputable), S_OK);
    // Writes back the state that was just read. Unlike SetProtect, this setter marks the design as
    // modified even without a change.
    ASSERT_EQ(info->SetOutputable(1, outputable ? 1 : 0), S_OK);
    EXPECT_EQ(host.pattern->modifiedFlags, (std::vector<char>{1}));
}

TEST(ScreenInfoHeaderForwarders, MarksDecideWhatIsRecorded)
{
    HeaderHost host;
    CComPtr<IScreenInfoHeader> header = host.MakeWith({256, 256});
    CComPtr<IScreenInfo> info = InfoOf(header);
    ASSERT_EQ(info->SetDevice(1, static_cast<_OutputDevice>(9)), S_OK);
    double value = 0;
    // R: the screen's own error (no current set).
    _RasterMode mode{};
    EXPECT_EQ(info->GetRasterMode(1, &mode), E_FAIL);
    EXPECT_EQ(ErrorOf(header), 4260);
    // Without a current set the resolution reads 1.
    EXPECT_EQ(info->GetOutputHRes(1, &value), S_OK);
    EXPECT_EQ(value, 1.0);
    // Unmarked: the screen's error (a shade beyond the screen's) arrives as code 3.
    char flag = 0;
    EXPECT_EQ(info->IsProtected(1, 999, &flag), E_FAIL);
    EXPECT_EQ(ErrorOf(header), 3);
    EXPECT_EQ(info->Mark(1, 999, 1), E_FAIL);
    EXPECT_EQ(ErrorOf(header), 3);
    // Null out pointers are refused before anything runs.
    EXPECT_EQ(info->GetRasterAngle(1, nullptr), E_POINTER);
}

TEST(ScreenInfoHeaderForwarders, ParametersReachTheCurrentSet)
{
    HeaderHost host;
    CComPtr<IScreenInfoHeader> header = host.MakeWith({256, 256});
    CComPtr<IScreenInfo> info = InfoOf(header);
    // The device decides which set is the current one, so it must be chosen before the resolution
    // is set.
    ASSERT_EQ(info->SetDevice(1, DeviceEngraver), S_OK);
    ASSERT_EQ(info->SetOutputHRes(1, 12.5), S_OK);
    CComPtr<IOutputParam> engraver;
    ASSERT_EQ(info->GetEngraver(1, &engraver), S_OK);
    double value = 0;
    // Reading the engraver's set directly shows that the resolution was stored there;
    // GetOutputHRes then reads the same set through the screen.
    EXPECT_EQ(engraver->GetHRes(&value), S_OK);
    EXPECT_EQ(value, 12.5);
    EXPECT_EQ(info->GetOutputHRes(1, &value), S_OK);
    EXPECT_EQ(value, 12.5);
    ASSERT_EQ(info->SetScreen(1, ScreenFlat, 120), S_OK);
    unsigned int mesh = 0;
    EXPECT_EQ(info->GetMesh(1, &mesh), S_OK);
    EXPECT_EQ(mesh, 120u);
}

TEST(ScreenInfoHeaderLife, DestroyDetachesAndLaterCallsNeedAPattern)
{
    HeaderHost host;
    CComPtr<IScreenInfoHeader> header = host.MakeWith({256, 256});
    ASSERT_EQ(header->Destroy(), S_OK);
    USHORT n = 0;
    EXPECT_EQ(header->GetNrOfScreens(0, &n), E_FAIL);
    EXPECT_EQ(ErrorOf(header), 7);
    EXPECT_EQ(header->AddScreen(HalftoneMode_256, 0), E_FAIL);
    EXPECT_EQ(ErrorOf(header), 7);
    // The missing pattern is reported as code 7 before the null target is looked at, so the result
    // is E_FAIL and not E_POINTER.
    EXPECT_EQ(header->CopyTo(nullptr), E_FAIL);
    EXPECT_EQ(ErrorOf(header), 7);
    int id = 5;
    // The call is not implemented and leaves the caller's variable as it was.
    EXPECT_EQ(header->GetFinalDestroyUnMshld(&id), E_NOTIMPL);
    EXPECT_EQ(id, 5);
}

TEST(ScreenInfoHeaderLife, ARefusedDestroyEventFailsWithItsRecord)
{
    HeaderHost host;
    CComPtr<IScreenInfoHeader> header = host.MakeWith({256});
    // Makes the observer refuse the next event. Destroy sends its event before it takes anything
    // apart, so it can still stop here with the observer's code.
    host.design.host.observer->FailNext(FakeObserver::Op::Inform, 4351);
    EXPECT_EQ(header->Destroy(), E_FAIL);
    EXPECT_EQ(ErrorOf(header), 4351);
    // Nothing else happened: the header is still connected and its screen whole.
    EXPECT_EQ(CountOf(header), 1);
    EXPECT_EQ(header->AddScreen(HalftoneMode_256, 0), S_OK);
}

TEST(ScreenInfoHeaderLife, CreationChecksItsBlock)
{
    HeaderHost host;
    CComPtr<IOmbraCreate> create;
    // The object is created directly and not through the host, so that Create can be given blocks
    // the host would not build.
    ASSERT_EQ(CoCreateInstance(CLSID_ScreenInfoHeader, nullptr, CLSCTX_INPROC_SERVER, IID_IOmbraCreate,
                               reinterpret_cast<void**>(&create)),
              S_OK);
    InfoHeaderCreateInfo info{host.pattern, host.colorInfo};
    // The block is passed as raw bytes with its size, and a size one byte short is refused before
    // its content is used.
    EXPECT_EQ(create->Create(reinterpret_cast<BYTE*>(&info), sizeof(info) - 1), E_FAIL);
    EXPECT_EQ(ErrorOf(create), 6);
    InfoHeaderCreateInfo noColorInfo{host.pattern, nullptr};
    EXPECT_EQ(create->Create(reinterpret_cast<BYTE*>(&noColorInfo), sizeof(noColorInfo)), E_FAIL);
    EXPECT_EQ(ErrorOf(create), 7);
    // A refused registration leaves none behind.
    const int before = host.design.host.observer->Registrations();
    host.design.host.observer->FailNext(FakeObserver::Op::Add, 4350);
    EXPECT_EQ(create->Create(reinterpret_cast<BYTE*>(&info), sizeof(info)), E_FAIL);
    EXPECT_EQ(host.design.host.observer->Registrations(), before);
    // This object was not made by the host, so the test has to end it itself.
    CComPtr<IFinalDestroy> finalDestroy;
    ASSERT_EQ(create->QueryInterface(IID_IFinalDestroy, reinterpret_cast<void**>(&finalDestroy)), S_OK);
    EXPECT_EQ(finalDestroy->FinalDestroy(), S_OK);
}

TEST(ScreenInfoHeaderLife, ThePatternsEndDisconnectsTheHeader)
{
    HeaderHost host;
    CComPtr<IScreenInfoHeader> header = host.MakeWith({256});
    CComPtr<IObserverSink> sink;
    // Calls the header's sink directly, in the place of the observer, so that the sender's number
    // can be chosen freely.
    ASSERT_EQ(header->QueryInterface(IID_IObserverSink, reinterpret_cast<void**>(&sink)), S_OK);
    ULONG patternId = 0;
    ASSERT_EQ(host.pattern->GetObserverID(&patternId), S_OK);
    // From a stranger nothing changes.
    EXPECT_EQ(sink->InformedAction(patternId + 1000, ObserverEvent_Destroy, nullptr, 0), S_OK);
    EXPECT_EQ(CountOf(header), 1);
    // With the pattern's own number the same event cuts the connection, and later calls fail with
    // code 7 just as they do after Destroy.
    EXPECT_EQ(sink->InformedAction(patternId, ObserverEvent_Destroy, nullptr, 0), S_OK);
    USHORT n = 0;
    EXPECT_EQ(header->GetNrOfScreens(0, &n), E_FAIL);
    EXPECT_EQ(ErrorOf(header), 7);
}

}  // namespace
