// The selection and toggle helpers on a FakePattern: what they select and toggle, the records
// they send, and the record limit they keep.
#include <algorithm>

#include "Basic/APP/PatternKit/tests/KitDesign.h"

using namespace kittest;

namespace {

// Keeps the order of the log. Searching backwards from position 0 can match only at the start, so
// an entry that has the prefix further inside is not taken.
std::vector<std::string> Matching(const std::vector<std::string>& log, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& entry : log)
        if (entry.rfind(prefix, 0) == 0)
            out.push_back(entry);
    return out;
}

TEST(PatternKitSelect, AllPicturesScreensAndMasksWithOneRecordPerPackage)
{
    KitDesign design(3, 4);
    // Three names of which one is an alpha mask: the selection below covers all three, not just
    // the two ordinary masks.
    design.masks->names = {"M1", "M2", "A1"};
    design.masks->alphaMasks = 1;
    // Each screen gets a model in each package, except screen 2 in package 1. That gap must show
    // in the record of package 1.
    for (USHORT p = 0; p < 3; ++p)
        for (USHORT s = 0; s < 4; ++s)
            if (!(p == 1 && s == 2))
                design.Model(s, p, static_cast<short>(s + 10));

    SelectAllPictureScreensMasks(design.pattern, 1);

    // The masks once, during package 0: after its screens, before package 1's picture.
    const std::vector<std::string>& log = design.pattern->log;
    EXPECT_EQ(Matching(log, "SelectMask"),
              (std::vector<std::string>{"SelectMask(0, 1, 0)", "SelectMask(1, 1, 0)", "SelectMask(2, 1, 0)"}));
    const auto lastMask = std::find(log.begin(), log.end(), "SelectMask(2, 1, 0)");
    const auto package1 = std::find(log.begin(), log.end(), "picture select 1 1 1");
    const auto screen3 = std::find(log.begin(), log.end(), "SelectScreen(0, 3, 1, 0)");
    // Together with the next line this fixes the order: the last screen of package 0, then the
    // masks, then the picture of package 1.
    EXPECT_LT(screen3, lastMask);
    EXPECT_LT(lastMask, package1);
    // 3 packages times 4 screens. SelectScreen is called for the screen without a model too; just
    // its status in the record differs.
    EXPECT_EQ(Matching(log, "SelectScreen").size(), 12u);
    EXPECT_EQ(design.colorInfo->calls,
              (std::vector<std::string>{"picture select 0 1 1", "picture select 1 1 1", "picture select 2 1 1"}));

    ASSERT_EQ(design.pattern->events.size(), 3u);
    for (USHORT p = 0; p < 3; ++p) {
        const FakePattern::Event& event = design.pattern->events[p];
        EXPECT_EQ(event.reason, ObserverEvent_MultipleSelectModel);
        // The record is a head of 12 bytes and 64 statuses of 4 bytes: 12 + 256 = 268. The head
        // holds the package at 0, the picture status at 4 and the screen count at 8, with zeroed
        // padding at 2 and 10.
        ASSERT_EQ(event.data.size(), 268u);
        EXPECT_EQ(Read<uint16_t>(event.data, 0), p);
        EXPECT_EQ(Read<uint16_t>(event.data, 2), 0);  // padding zeroed
        EXPECT_EQ(Read<int32_t>(event.data, 4), 1);
        EXPECT_EQ(Read<uint16_t>(event.data, 8), 4);
        EXPECT_EQ(Read<uint16_t>(event.data, 10), 0);
        // The status of screen s is at 12 + 4 * s. It reads 1 for a selected screen, and 2, the
        // value of SelectStatus_Ignore, where the package has no model of that screen.
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(Read<int32_t>(event.data, 12 + 4 * s), p == 1 && s == 2 ? 2 : 1) << p << " " << s;
        EXPECT_EQ(Read<int32_t>(event.data, 12 + 4 * 4), 0);  // unused entries zeroed
    }
}

TEST(PatternKitSelect, WithoutInformNoRecordAndNoUpdateAsked)
{
    KitDesign design(2, 3);
    // The inform flag is also the last argument of each picture call, so the 0 passed here appears
    // at the end of the expected entries.
    SelectAllPictureScreensMasks(design.pattern, 0);
    EXPECT_TRUE(design.pattern->events.empty());
    EXPECT_EQ(design.colorInfo->calls, (std::vector<std::string>{"picture select 0 1 0", "picture select 1 1 0"}));
}

TEST(PatternKitSelect, MoreScreensThanARecordHoldsAreRefusedBeforeAnyChange)
{
    // One screen more than the 64 statuses of a record. The count is checked before the first
    // picture is selected, so the refusal leaves no half-made selection.
    KitDesign design(2, 65);
    EXPECT_EQ(ErrorOf([&] { SelectAllPictureScreensMasks(design.pattern, 1); }), kTooManyScreensError);
    EXPECT_TRUE(design.colorInfo->calls.empty());
    EXPECT_TRUE(design.pattern->log.empty());
    // Without a record to fill the 65 screens are selected.
    SelectAllPictureScreensMasks(design.pattern, 0);
    // 2 packages times 65 screens: the limit applies to the record and not to the selection
    // itself.
    EXPECT_EQ(Matching(design.pattern->log, "SelectScreen").size(), 130u);
}

TEST(PatternKitSelect, AFailureKeepsWhatWasSelectedBefore)
{
    KitDesign design(2, 3);
    design.pattern->failing = "SelectMask";
    design.pattern->failWith = 4334;
    design.masks->names = {"M1"};
    EXPECT_EQ(ErrorOf([&] { SelectAllPictureScreensMasks(design.pattern, 1); }), 4334);
    // The failure comes in package 0, after its three screens and before its record is sent. Those
    // screens stay selected, package 1 is not reached, and no event goes out.
    EXPECT_EQ(Matching(design.pattern->log, "SelectScreen").size(), 3u);
    EXPECT_TRUE(design.pattern->events.empty());
}

struct ToggleCase {
    USHORT screens;
    // A non-zero value takes the last screen out of the range to be toggled.
    char blotch;
    std::vector<std::string> expected;
};

TEST(PatternKitToggle, AllScreensOfAPackageLeaveScreenZeroAndTheBlotch)
{
    // The entries read screen, package, status, inform. With five screens the range is 1 to 4, and
    // the blotch shortens it to 1 to 3. With no screens and a blotch, 0 - 2 in a USHORT would wrap
    // to 65534, so that count has to be caught before the loop.
    const ToggleCase cases[] = {
        {5, 0, {"toggle 1 1 1 0", "toggle 2 1 1 0", "toggle 3 1 1 0", "toggle 4 1 1 0"}},
        {5, 1, {"toggle 1 1 1 0", "toggle 2 1 1 0", "toggle 3 1 1 0"}},
        {0, 1, {}},  // no screens and a blotch: none, not 65534
        {1, 0, {}},
    };
    // The design itself is built with 0 screens. The number that counts here is the current
    // colourway's, set anew for each case.
    KitDesign design(2, 0);
    for (const ToggleCase& c : cases) {
        design.colorway->calls.clear();
        design.colorway->screens = c.screens;
        design.colorway->blotch = c.blotch;
        ToggleAllScreensOfPackage(design.pattern, 1, SelectStatus_On, 0);
        EXPECT_EQ(design.colorway->calls, c.expected) << c.screens << " " << int(c.blotch);
    }
}

TEST(PatternKitToggle, AllScreensAndPicturesOfEveryPackage)
{
    KitDesign design(3, 0);
    design.colorway->screens = 3;
    ToggleAllScreensOfAllPackages(design.pattern, SelectStatus_Off, 1);
    // Packages form the outer loop: screens 1 and 2 of package 0 are toggled before those of
    // package 1.
    EXPECT_EQ(design.colorway->calls,
              (std::vector<std::string>{"toggle 1 0 0 1", "toggle 2 0 0 1", "toggle 1 1 0 1", "toggle 2 1 0 1",
                                        "toggle 1 2 0 1", "toggle 2 2 0 1"}));
    TogglePictureOfAllPackages(design.pattern, SelectStatus_On, 1);
    EXPECT_EQ(design.colorInfo->calls,
              (std::vector<std::string>{"picture toggle 0 1 1", "picture toggle 1 1 1", "picture toggle 2 1 1"}));
    TogglePictureOfPackage(design.pattern, 2, SelectStatus_Off, 0);
    EXPECT_EQ(design.colorInfo->calls.back(), "picture toggle 2 0 0");
}

TEST(PatternKitToggle, PictureAndScreensOfAPackageWithTheirEvents)
{
    KitDesign design(3, 0);
    design.colorInfo->currentColorway = 5;
    // Deliberately unsorted: both the toggles and the record must keep the caller's order.
    const USHORT screens[] = {4, 1, 3};
    TogglePictureAndScreensOfPackage(design.pattern, 2, SelectStatus_On, SelectStatus_Off, 3, screens, 1);

    // Observers hear of the change before anything is toggled, and the overlay structure is
    // updated after the closing event. The single toggles carry 0 although the caller passed 1,
    // since the one combined event speaks for them all.
    EXPECT_EQ(design.pattern->log,
              (std::vector<std::string>{"Event(" + std::to_string(ObserverEvent_BeforeDocChanged) + ")",
                                        "picture toggle 2 1 0", "toggle 4 2 0 0", "toggle 1 2 0 0", "toggle 3 2 0 0",
                                        "Event(" + std::to_string(ObserverEvent_MultipleToggleModel) + ")",
                                        "UpdateStructForOverlayCalc(1)"}));
    ASSERT_EQ(design.pattern->events.size(), 2u);
    const std::vector<uint8_t>& record = design.pattern->events[1].data;
    // 8 bytes of head and 64 screen numbers of 2 bytes: 8 + 128 = 136.
    ASSERT_EQ(record.size(), 136u);
    // Read as little-endian: package 2, one byte for the picture (1, on), one byte for the screens
    // (0, off), 3 screens, colourway 5, then the screens 4, 1 and 3.
    const std::vector<uint8_t> head = {0x02, 0x00, 0x01, 0x00, 0x03, 0x00, 0x05, 0x00,
                                       0x04, 0x00, 0x01, 0x00, 0x03, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::vector<uint8_t>(record.begin(), record.begin() + 16), head);
    // The three screen numbers end at byte 8 + 3 * 2 = 14, and everything after them must be zero,
    // so no leftover memory travels with the record.
    EXPECT_TRUE(std::all_of(record.begin() + 14, record.end(), [](uint8_t b) { return b == 0; }));
}

TEST(PatternKitToggle, WithoutInformNoEventAndNoOverlayUpdate)
{
    KitDesign design(3, 0);
    const USHORT screens[] = {1, 2};
    TogglePictureAndScreensOfPackage(design.pattern, 1, SelectStatus_Off, SelectStatus_On, 2, screens, 0);
    EXPECT_TRUE(design.pattern->events.empty());
    EXPECT_TRUE(design.pattern->overlayUpdates.empty());
    // The toggles themselves are the same as with inform; only the notifications around them fall
    // away.
    EXPECT_EQ(design.colorway->calls, (std::vector<std::string>{"toggle 1 1 1 0", "toggle 2 1 1 0"}));
}

TEST(PatternKitToggle, SixtyFiveScreensWithInformAreRefusedBeforeTheFirstEvent)
{
    KitDesign design(3, 0);
    // The number 1 is repeated 65 times. Repeats are not merged, which is why the 64 entries that
    // fit lead to 64 toggle calls below.
    std::vector<USHORT> screens(65, 1);
    EXPECT_EQ(ErrorOf([&] {
                  TogglePictureAndScreensOfPackage(design.pattern, 1, SelectStatus_On, SelectStatus_On, 65,
                                                   screens.data(), 1);
              }),
              kTooManyScreensError);
    EXPECT_EQ(ErrorOf([&] {
                  TogglePictureAndScreensOfCurrentPackage(design.pattern, SelectStatus_On, SelectStatus_On, 65,
                                                          screens.data(), 1);
              }),
              kTooManyScreensError);
    // Not even the event that announces a change was sent, so observers never see an opening event
    // without its closing one.
    EXPECT_TRUE(design.pattern->log.empty());
    // 64 fit.
    TogglePictureAndScreensOfPackage(design.pattern, 1, SelectStatus_On, SelectStatus_On, 64, screens.data(), 1);
    EXPECT_EQ(design.colorway->calls.size(), 64u);
}

TEST(PatternKitToggle, CurrentPackageIsThePatterns)
{
    KitDesign design(3, 0);
    design.pattern->currentPackage = 1;
    const USHORT screens[] = {2};
    TogglePictureAndScreensOfCurrentPackage(design.pattern, SelectStatus_On, SelectStatus_On, 1, screens, 1);
    EXPECT_EQ(design.colorInfo->calls, (std::vector<std::string>{"picture toggle 1 1 0"}));
    EXPECT_EQ(design.colorway->calls, (std::vector<std::string>{"toggle 2 1 1 0"}));
    ASSERT_EQ(design.pattern->events.size(), 2u);
    EXPECT_EQ(Read<uint16_t>(design.pattern->events[1].data, 0), 1);
    // Byte 3 is the status of the screens, here on; byte 0 holds the package taken from the
    // pattern.
    EXPECT_EQ(design.pattern->events[1].data[3], 1);
}

TEST(PatternKitSelect, PictureAndScreensOfAPackageFromAStatusArray)
{
    KitDesign design(2, 0);
    // Index s is the status of screen s: 0 on, 1 off, 2 ignored, 3 on. Screen 0 is not selected
    // through this call, so its On is replaced by Ignore in the caller's own array.
    _ESelectStatus statuses[] = {SelectStatus_On, SelectStatus_Off, SelectStatus_Ignore, SelectStatus_On};
    SelectPictureAndScreensOfPackage(design.pattern, 1, SelectStatus_Ignore, 4, statuses, 1);
    EXPECT_TRUE(design.colorInfo->calls.empty());  // the picture is left alone
    EXPECT_EQ(statuses[0], SelectStatus_Ignore);   // and the caller's screen 0 reads Ignore
    // Screen 2 is ignored and gets no call, while screen 1 is switched off by an explicit one.
    EXPECT_EQ(Matching(design.pattern->log, "SelectScreen"),
              (std::vector<std::string>{"SelectScreen(1, 1, 0, 0)", "SelectScreen(1, 3, 1, 0)"}));
    ASSERT_EQ(design.pattern->events.size(), 1u);
    const std::vector<uint8_t>& record = design.pattern->events[0].data;
    ASSERT_EQ(record.size(), 268u);
    EXPECT_EQ(Read<uint16_t>(record, 0), 1);
    // The picture's Ignore is passed on in the record as 2, and the four statuses from offset 12
    // read 2, 0, 2, 1.
    EXPECT_EQ(Read<int32_t>(record, 4), 2);
    EXPECT_EQ(Read<uint16_t>(record, 8), 4);
    EXPECT_EQ(Read<int32_t>(record, 12), 2);
    EXPECT_EQ(Read<int32_t>(record, 16), 0);
    EXPECT_EQ(Read<int32_t>(record, 20), 2);
    EXPECT_EQ(Read<int32_t>(record, 24), 1);

    // A count of 1 covers just screen 0, which is left out, so the picture is all that changes.
    SelectPictureAndScreensOfPackage(design.pattern, 0, SelectStatus_On, 1, statuses, 0);
    EXPECT_EQ(design.colorInfo->calls, (std::vector<std::string>{"picture select 0 1 0"}));
    std::vector<_ESelectStatus> many(65, SelectStatus_On);
    EXPECT_EQ(ErrorOf([&] { SelectPictureAndScreensOfPackage(design.pattern, 0, SelectStatus_On, 65, many.data(), 1); }),
              kTooManyScreensError);
    // The refusal comes before the array is touched: the first entry still reads On and has not
    // become Ignore.
    EXPECT_EQ(many[0], SelectStatus_On);
}

TEST(PatternKitQueries, PictureSelectedAndAlphaMask)
{
    KitDesign design(2, 0);
    design.pattern->currentPackage = 1;
    // Package 1 is current and has no picture yet, so the answer is false.
    EXPECT_FALSE(IsPictureSelected(design.pattern));
    EXPECT_TRUE(Matching(design.pattern->log, "IsModelSelected").empty());  // no picture: not asked
    design.Container(1).picturePosition = 3;
    EXPECT_FALSE(IsPictureSelected(design.pattern));
    // The key is package, then position. Until it is set, the picture at position 3 exists but
    // counts as not selected.
    design.pattern->selected[{1, 3}] = SelectStatus_On;
    EXPECT_TRUE(IsPictureSelected(design.pattern));
    EXPECT_EQ(design.pattern->log.back(), "IsModelSelected(1, 3)");

    // Each model type takes its turn as the single model of package 0, so exactly one round may
    // answer true.
    for (int type = ModelType_Screen; type <= ModelType_QuickMask; ++type) {
        design.Models(0, {FakeImageModel::MakeState(static_cast<_EModelType>(type), PixmapType_L08Expanded)});
        EXPECT_EQ(IsAlphaMask(design.pattern, 0, 0), type == ModelType_AlphaMask) << type;
    }
    design.Container(0).models.clear();
}

}  // namespace
