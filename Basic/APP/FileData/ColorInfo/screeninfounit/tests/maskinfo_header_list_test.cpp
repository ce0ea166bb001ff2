// The mask info header's list and mask operations: adding and removing, the display sequence,
// names, statuses, look-ups, the checks of mask numbers and the events through the pattern.
#include <gtest/gtest.h>

#include "Basic/APP/FileData/ColorInfo/screeninfounit/tests/MaskTestSupport.h"
#include "platform/com/TaskMemFaults.h"

namespace {

using namespace masktest;

// Drives a mask info header through its two interfaces, IMaskInfoHeader for the list and IMaskInfo
// for single masks, and checks what both then report. A test builds a MaskHost, makes a header
// empty or with the given model numbers, changes it and reads the result back. A refused call
// returns E_FAIL, and its error number is then read from the header, also when the call went
// through IMaskInfo. The host's pattern records events, calls and saved tags; these logs grow
// until ClearLogs, so tests that check them in stages clear them in between.
Bytes Data16(uint16_t nr)
{
    return {static_cast<uint8_t>(nr), static_cast<uint8_t>(nr >> 8)};
}

TEST(MaskInfoHeaderList, AddMaskStopsAtTwentyFour)
{
    MaskHost host;
    CComPtr<IMaskInfoHeader> header = host.Make();
    for (USHORT i = 0; i < 24; ++i)
        ASSERT_EQ(header->AddMask(i), S_OK) << i;
    // The table is full here, so the call fails whatever its argument, and the count stays at 24.
    EXPECT_EQ(header->AddMask(30), E_FAIL);
    EXPECT_EQ(ErrorOf(header), 4292);
    EXPECT_EQ(MaskCount(header), 24);
    // Adding sends nothing.
    EXPECT_TRUE(host.pattern->events.empty());
}

TEST(MaskInfoHeaderList, RemoveMaskClosesTheSequenceAndKeepsMaskNumbers)
{
    MaskHost host;
    CComPtr<IMaskInfoHeader> header = host.MakeWith({10, 11, 12});
    CComPtr<IMaskInfo> info = MaskInfoOf(header);
    // Mask 0 is shown at position 2, mask 1 at 0 and mask 2 at 1. Removing mask 1 frees position
    // 0, so the positions behind it move down by one: mask 0 goes from 2 to 1, and the old mask 2,
    // now at index 1, goes from 1 to 0.
    const USHORT sequence[] = {2, 0, 1};
    for (USHORT i = 0; i < 3; ++i)
        ASSERT_EQ(info->SetSequenceNr(i, sequence[i]), S_OK);
    ASSERT_EQ(Rename(info, 2, "Last"), S_OK);
    ASSERT_EQ(header->RemoveMask(1), S_OK);
    EXPECT_EQ(SequenceNrs(header), (std::vector<USHORT>{1, 0}));
    // Name and model number move down with their mask: index 1 now answers for what was mask 2,
    // made with model 12.
    EXPECT_EQ(MaskName(info, 1), "Last");
    short model = 0;
    EXPECT_EQ(info->GetImageModelPosition(1, &model), S_OK);
    EXPECT_EQ(model, 12);
    // The old mask 2 still carries mask number 2: it is saved with it.
    ULONGLONG unused = 0;
    // Two masks are left, so index 2 is out of range, although the moved mask still stores that
    // number.
    EXPECT_EQ(info->GetOffsetToNext(2, &unused), E_FAIL);
    EXPECT_EQ(ErrorOf(header), 4286);
    EXPECT_EQ(header->RemoveMask(2), E_FAIL);
    EXPECT_EQ(ErrorOf(header), 4286);
    EXPECT_TRUE(host.pattern->events.empty());
}

TEST(MaskInfoHeaderList, RemoveMaskMovesTheCurrentOrdinaryMask)
{
    struct Case {
        USHORT current;
        USHORT removed;
        short after;
    };
    MaskHost host;
    // Removing the current mask leaves none (-1), removing one before it moves the index down (2
    // becomes 1), and removing one after it changes nothing. 0xFFFF is -1 as a USHORT and selects
    // no mask, which a removal keeps.
    for (const Case& c : {Case{1, 1, -1}, Case{2, 1, 1}, Case{0, 1, 0}, Case{0xFFFF, 0, -1}}) {
        CComPtr<IMaskInfoHeader> header = host.MakeWith({0, 1, 2});
        ASSERT_EQ(header->SetCurrentOrdinaryMask(c.current), S_OK);
        ASSERT_EQ(header->RemoveMask(c.removed), S_OK);
        EXPECT_EQ(CurrentOf(header), c.after) << c.current << " " << c.removed;
    }
}

TEST(MaskInfoHeaderList, ChangeSequenceMovesOneMaskAndSendsBothPositions)
{
    MaskHost host;
    CComPtr<IMaskInfoHeader> header = host.MakeWith({0, 1, 2});
    // Both arguments are display positions, not mask numbers. The mask at position 2 goes to the
    // front and the other two move back by one, which gives 1, 2, 0 for masks 0 to 2.
    ASSERT_EQ(header->ChangeSequence(2, 0), S_OK);
    EXPECT_EQ(SequenceNrs(header), (std::vector<USHORT>{1, 2, 0}));
    // This call tells positions from mask numbers: position 0 now holds mask 2, and moving that
    // one to the end restores 0, 1, 2. Moving mask 0 instead would give 2, 1, 0.
    ASSERT_EQ(header->ChangeSequence(0, 2), S_OK);
    EXPECT_EQ(SequenceNrs(header), (std::vector<USHORT>{0, 1, 2}));
    ASSERT_EQ(host.pattern->events.size(), 2u);
    EXPECT_EQ(host.pattern->events[0].reason, ObserverEvent_MaskSequenceChanged);
    // The event data starts with the old and the new position as 16-bit values, low byte first,
    // followed by two zero bytes.
    EXPECT_EQ(host.pattern->events[0].data, (Bytes{2, 0, 0, 0, 0, 0}));
    EXPECT_EQ(host.pattern->events[1].data, (Bytes{0, 0, 2, 0, 0, 0}));
    // A move onto the same position succeeds without an event, and position 3 is refused because
    // three masks end at 2. The event count therefore stays at two.
    EXPECT_EQ(header->ChangeSequence(1, 1), S_OK);
    EXPECT_EQ(header->ChangeSequence(3, 0), E_FAIL);
    EXPECT_EQ(ErrorOf(header), 4286);
    EXPECT_EQ(host.pattern->events.size(), 2u);
}

TEST(MaskInfoHeaderList, GetSequenceOnAnInconsistentSetReadsNothingPastTheTable)
{
    MaskHost host;
    CComPtr<IMaskInfoHeader> header = host.MakeWith({0, 1, 2});
    CComPtr<IMaskInfo> info = MaskInfoOf(header);
    // Two masks at 1 and one far outside: element 1 is the first of them, 0 and 2 name none.
    ASSERT_EQ(info->SetSequenceNr(0, 1), S_OK);
    ASSERT_EQ(info->SetSequenceNr(1, 1), S_OK);
    // SetSequenceNr checks the mask number but accepts duplicate and far too large positions, so
    // GetSequence has to cope with them itself.
    ASSERT_EQ(info->SetSequenceNr(2, 900), S_OK);
    USHORT n = 0;
    USHORT* sequence = nullptr;
    ASSERT_EQ(header->GetSequence(&n, &sequence), S_OK);
    ASSERT_EQ(n, 3);
    // The result is the inverse of the stored numbers: the index is a display position and the
    // element is the mask shown there, with 0xFFFF where no mask claims the position.
    EXPECT_EQ(std::vector<USHORT>(sequence, sequence + n), (std::vector<USHORT>{0xFFFF, 0, 0xFFFF}));
    // The array comes from the COM task allocator and belongs to the caller.
    CoTaskMemFree(sequence);
}

TEST(MaskInfoHeaderList, GetSequenceReportsAFailedAllocation)
{
    MaskHost host;
    CComPtr<IMaskInfoHeader> header = host.MakeWith({0, 1});
    USHORT n = 0;
    // Starting from a non-null value shows that the failing call itself resets the pointer, so a
    // caller never frees a stale address.
    USHORT* sequence = reinterpret_cast<USHORT*>(0x1);
    com::FailTaskMemAllocation(0);
    EXPECT_EQ(header->GetSequence(&n, &sequence), E_FAIL);
    // The fault is armed around the one call only, so that it cannot reach later allocations.
    com::FailTaskMemAllocation(-1);
    EXPECT_EQ(ErrorOf(header), 1);
    EXPECT_EQ(sequence, nullptr);
    // With no masks there is nothing to allocate.
    CComPtr<IMaskInfoHeader> empty = host.Make();
    EXPECT_EQ(empty->GetSequence(&n, &sequence), S_OK);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(sequence, nullptr);
}

TEST(MaskInfoHeaderList, SetNrOfMasksAcceptsOnlyTheMasksHeld)
{
    MaskHost host;
    CComPtr<IMaskInfoHeader> header = host.MakeWith({0, 1});
    // The count is compared with the masks held and never resizes the table: 2 matches, while 3
    // and 1 are both refused.
    EXPECT_EQ(header->SetNrOfMasks(2), S_OK);
    EXPECT_EQ(header->SetNrOfMasks(3), E_FAIL);
    EXPECT_EQ(ErrorOf(header), 4286);
    EXPECT_EQ(header->SetNrOfMasks(1), E_FAIL);
    EXPECT_EQ(MaskCount(header), 2);
}

TEST(MaskInfoHeaderList, SetNameChecksOtherMasksAndSavesTheTagsEveryTime)
{
    MaskHost host;
    CComPtr<IMaskInfoHeader> header = host.MakeWith({0, 1});
    CComPtr<IMaskInfo> info = MaskInfoOf(header);
    ASSERT_EQ(Rename(info, 0, "Sky"), S_OK);
    // The last argument asks for the announcement. The rename before this one left it out, so
    // there is one event for two renames, but the variable tags are saved both times.
    ASSERT_EQ(Rename(info, 1, "Sea", 1), S_OK);
    ASSERT_EQ(host.pattern->events.size(), 1u);
    EXPECT_EQ(host.pattern->events[0].reason, ObserverEvent_MaskNameChanged);
    EXPECT_EQ(host.pattern->events[0].data, Data16(1));
    EXPECT_EQ(host.pattern->savedVariableTags, (std::vector<char>{1, 1}));
    ClearLogs(*host.pattern);
    // The own name: nothing at all.
    EXPECT_EQ(Rename(info, 1, "Sea", 1), S_OK);
    EXPECT_TRUE(host.pattern->events.empty());
    EXPECT_TRUE(host.pattern->savedVariableTags.empty());
    // The name is compared with those of the other masks before anything is stored, so mask 1 is
    // still called "Sea" after the refusal.
    EXPECT_EQ(Rename(info, 1, "Sky", 1), E_FAIL);
    EXPECT_EQ(ErrorOf(header), 4290);
    EXPECT_EQ(MaskName(info, 1), "Sea");
    short nr = 0;
    COmbraBSTR sky("Sky");
    EXPECT_EQ(header->GetMaskNr(sky, &nr), S_OK);
    EXPECT_EQ(nr, 0);
    // The look-up distinguishes upper and lower case. A name that is not found is no error: the
    // call returns S_OK and the number is -1.
    COmbraBSTR none("sky");
    EXPECT_EQ(header->GetMaskNr(none, &nr), S_OK);
    EXPECT_EQ(nr, -1);
}

TEST(MaskInfoHeaderList, PackageNumberRenamesAlphaMasksOnly)
{
    MaskHost host;
    CComPtr<IMaskInfoHeader> header = host.MakeWith({4, 5});
    CComPtr<IMaskInfo> info = MaskInfoOf(header);
    ASSERT_EQ(Rename(info, 0, "Mine"), S_OK);
    // A package number turns the mask into an alpha mask and replaces its name, here "Mine", with
    // one made from the number.
    ASSERT_EQ(info->SetPackageNrForAlphaMask(0, 3), S_OK);
    EXPECT_EQ(MaskName(info, 0), "P 3");
    char ordinary = 1;
    EXPECT_EQ(info->IsOrdinaryMask(0, &ordinary), S_OK);
    EXPECT_EQ(ordinary, 0);
    short found = 0;
    EXPECT_EQ(header->GetAlphaMaskNrForPackage(3, &found), S_OK);
    EXPECT_EQ(found, 0);
    // The arguments are the model number and the package: model 4 in package 3 is mask 0.
    EXPECT_EQ(header->GetMaskNrFromPosition(4, 3, &found), S_OK);
    EXPECT_EQ(found, 0);
    // Going back to -1 makes the mask ordinary again but does not bring back its earlier name.
    ASSERT_EQ(info->SetPackageNrForAlphaMask(0, -1), S_OK);
    EXPECT_EQ(MaskName(info, 0), "P 3");
    EXPECT_EQ(info->IsOrdinaryMask(0, &ordinary), S_OK);
    EXPECT_EQ(ordinary, 1);
    // An ordinary mask counts as package 0.
    EXPECT_EQ(header->GetMaskNrFromPosition(5, 0, &found), S_OK);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(header->GetMaskNrFromPosition(5, 1, &found), S_OK);
    EXPECT_EQ(found, -1);
    // The rename goes through SetName: a name in use fails with 4290.
    ASSERT_EQ(info->SetPackageNrForAlphaMask(1, 4), S_OK);
    EXPECT_EQ(info->SetPackageNrForAlphaMask(0, 4), E_FAIL);
    EXPECT_EQ(ErrorOf(header), 4290);
}

TEST(MaskInfoHeaderList, OrdinaryMaskCountsLeaveTheListAloneWithoutAny)
{
    MaskHost host;
    CComPtr<IMaskInfoHeader> header = host.MakeWith({0, 1, 2});
    CComPtr<IMaskInfo> info = MaskInfoOf(header);
    // The package numbers differ because the derived names have to be unique.
    for (USHORT i = 0; i < 3; ++i)
        ASSERT_EQ(info->SetPackageNrForAlphaMask(i, static_cast<short>(i + 1)), S_OK);
    // The values 9 and &marker make it visible that the count is written as 0 while the list
    // pointer is left alone. A caller must therefore look at the count before it uses or frees the
    // list.
    USHORT n = 9;
    USHORT marker = 0;
    USHORT* list = &marker;
    EXPECT_EQ(header->GetNrOfOrdinaryMasks(&n, &list), S_OK);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(list, &marker);
    ASSERT_EQ(info->SetPackageNrForAlphaMask(1, -1), S_OK);
    EXPECT_EQ(header->GetNrOfOrdinaryMasks(&n, &list), S_OK);
    ASSERT_EQ(n, 1);
    // The list holds mask numbers; mask 1 is the one that became ordinary again.
    EXPECT_EQ(list[0], 1);
    CoTaskMemFree(list);
    USHORT ordinary = 0, alpha = 0;
    EXPECT_EQ(header->GetNrOfMasks(&ordinary, &alpha), S_OK);
    EXPECT_EQ(ordinary, 1);
    EXPECT_EQ(alpha, 2);
}

TEST(MaskInfoHeaderList, ToggleStatusMarksTheDesignAndAnnouncesWithUpdate)
{
    MaskHost host;
    CComPtr<IMaskInfoHeader> header = host.MakeWith({0, 1});
    CComPtr<IMaskInfo> info = MaskInfoOf(header);
    ASSERT_EQ(info->SetToggleStatusForMask(1, SelectStatus_On, 1), S_OK);
    // The order is part of the contract checked here: the design is marked as modified first, and
    // the overlay structure is updated after event 62 but before event 53, so receivers of event
    // 53 find it up to date.
    EXPECT_EQ(host.pattern->calls, (std::vector<std::string>{"SetModifiedFlag", "event 62", "UpdateStructForOverlayCalc",
                                                             "event 53"}));
    EXPECT_EQ(host.pattern->modifiedFlags, (std::vector<char>{1}));
    EXPECT_EQ(host.pattern->overlayUpdates, (std::vector<char>{1}));
    EXPECT_TRUE(host.pattern->events[0].data.empty());
    EXPECT_EQ(host.pattern->events[1].data, (Bytes{1, 0, 0, 0, 1, 0, 0, 0}));
    _ESelectStatus status = SelectStatus_Off;
    EXPECT_EQ(info->GetToggleStatusForMask(1, &status), S_OK);
    EXPECT_EQ(status, SelectStatus_On);
    ClearLogs(*host.pattern);
    // The same status: nothing; without update only the modified flag.
    EXPECT_EQ(info->SetToggleStatusForMask(1, SelectStatus_On, 1), S_OK);
    EXPECT_TRUE(host.pattern->calls.empty());
    // Ignore differs from the status held, so the design is marked as modified, but without the
    // update argument no event follows.
    EXPECT_EQ(info->SetToggleStatusForMask(0, SelectStatus_Ignore, 0), S_OK);
    EXPECT_EQ(host.pattern->calls, (std::vector<std::string>{"SetModifiedFlag"}));
}

TEST(MaskInfoHeaderList, MaskNumbersAreCheckedByEveryMaskMethod)
{
    MaskHost host;
    CComPtr<IMaskInfoHeader> header = host.MakeWith({0, 1, 2});
    CComPtr<IMaskInfo> info = MaskInfoOf(header);
    char flag = 0;
    short value = 0;
    USHORT number = 0;
    double distance = 0;
    _ESelectStatus status = SelectStatus_Off;
    unsigned char overview[kMaskOverviewBytes] = {};
    BSTR name = nullptr;
    // Each entry pairs a method name, for the failure message, with a call on a mask number that
    // does not exist. With three masks, 3 is the first number out of range.
    const std::vector<std::pair<const char*, std::function<HRESULT()>>> calls = {
        {"IsOrdinaryMask", [&] { return info->IsOrdinaryMask(5, &flag); }},
        {"GetImageModelPosition", [&] { return info->GetImageModelPosition(3, &value); }},
        {"SetImageModelPosition", [&] { return info->SetImageModelPosition(3, 1); }},
        {"GetSequenceNr", [&] { return info->GetSequenceNr(3, &number); }},
        {"SetSequenceNr", [&] { return info->SetSequenceNr(3, 1); }},
        {"GetName", [&] { return info->GetName(3, &name); }},
        {"SetName", [&] { return Rename(info, 3, "x"); }},
        {"GetSelectedStatusForMask", [&] { return info->GetSelectedStatusForMask(3, &status); }},
        {"SetToggleStatusForMask", [&] { return info->SetToggleStatusForMask(3, SelectStatus_On, 1); }},
        {"GetMaskOverview", [&] { return info->GetMaskOverview(3, overview); }},
        {"SetSoftDistance", [&] { return info->SetSoftDistance(3, 1.0); }},
        {"GetSoftDistance", [&] { return info->GetSoftDistance(3, &distance); }},
        {"SetPackageNrForAlphaMask", [&] { return info->SetPackageNrForAlphaMask(3, 2); }},
        {"UpdateMaskOverview", [&] { return header->UpdateMaskOverview(3); }},
        {"SetCurrentOrdinaryMask", [&] { return header->SetCurrentOrdinaryMask(3); }},
    };
    for (const auto& [what, call] : calls) {
        EXPECT_EQ(call(), E_FAIL) << what;
        EXPECT_EQ(ErrorOf(header), 4286) << what;
    }
    // The calls that ask for an update are refused before they mark the design or send an event.
    EXPECT_TRUE(host.pattern->calls.empty());
}

TEST(MaskInfoHeaderList, CurrentOrdinaryMaskAndItsModel)
{
    MaskHost host;
    CComPtr<IMaskInfoHeader> header = host.MakeWith({7, 8});
    short model = 0;
    EXPECT_EQ(CurrentOf(header), -1);
    EXPECT_EQ(header->GetModelNrForCurrentOrdinaryMask(&model), S_OK);
    EXPECT_EQ(model, -1);
    // With no current mask this succeeds without effect on mask 1, whose model is still 8 below.
    EXPECT_EQ(header->SetCurrentOrdinaryMaskOfModelNr(3), S_OK);
    ASSERT_EQ(header->SetCurrentOrdinaryMask(1), S_OK);
    EXPECT_EQ(header->GetModelNrForCurrentOrdinaryMask(&model), S_OK);
    EXPECT_EQ(model, 8);
    // With a current mask the same call changes the model number stored in that mask.
    EXPECT_EQ(header->SetCurrentOrdinaryMaskOfModelNr(9), S_OK);
    EXPECT_EQ(header->GetModelNrForCurrentOrdinaryMask(&model), S_OK);
    EXPECT_EQ(model, 9);
    // 0xFFFF is exempt from the range check and clears the selection.
    ASSERT_EQ(header->SetCurrentOrdinaryMask(0xFFFF), S_OK);
    EXPECT_EQ(CurrentOf(header), -1);
}

}  // namespace
