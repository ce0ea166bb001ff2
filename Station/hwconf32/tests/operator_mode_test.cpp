// Operator modes: the mode in force by OPMode and the marker file, and the stamping after a
// confirmed setup.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "Station/hwconf32/OperatorMarker.h"
#include "Station/hwconf32/OperatorMode.h"
#include "Station/StationUIBase/tests/ProfileFiles.h"
#include "Station/hwconf32/tests/SetupFixture.h"
#include "platform/win32/Clock.h"

namespace {

using hwconf32::kMarkerSize;

// Wall time standing at a fixed moment.
class StandingClock : public win32::ClockSource {
public:
    // Seconds since 1970, the unit of the stamp in the marker file.
    static constexpr int64_t kNow = 1772600767;  // 2026-03-04
    uint64_t MonotonicNanoseconds() override { return 1; }
    // Windows file time counts steps of 100 ns from 1601. The first number is the seconds between
    // 1601 and 1970, and the factor of ten million turns seconds into those steps.
    uint64_t SystemFileTime() override { return (11644473600ull + kNow) * 10000000ull; }
    // Returns at once, so code that waits does not hold up the test, and the time stays where it
    // is.
    void Delay(uint64_t) override {}
};

// A marker record whose other bytes are a pattern, so that a test sees them kept.
std::string MarkerBytes(int64_t stamp, uint16_t fallback)
{
    std::string bytes(kMarkerSize, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + 3);
    // The record has room for 32 bits only. A stamp of 2 to the power of 31 therefore becomes
    // -2147483648, the case used below for times past 2038.
    const auto value = static_cast<uint32_t>(static_cast<int32_t>(stamp));
    // The stamp takes bytes 1056 to 1059 with the low byte first, and the fall-back mode follows
    // in 1060 and 1061 in the same order. Writing the bytes one by one keeps the layout
    // independent of the host.
    for (int i = 0; i < 4; ++i)
        bytes[1056 + i] = static_cast<char>(value >> (8 * i));
    bytes[1060] = static_cast<char>(fallback);
    bytes[1061] = static_cast<char>(fallback >> 8);
    return bytes;
}

std::string MarkerPath() { return station_test::WindowsFile("opmark.drv").string(); }

class OperatorModeTest : public hwconf32_test::SetupTest {
protected:
    // Writes to the registry and not to the store object, so a mode that is already held does not
    // notice it.
    void StoredMode(const char* mode) { hwconf32_test::Store("1GlobalSettings", "OPMode", mode); }
    void Marker(const std::string& bytes) { station_test::WriteWhole(MarkerPath(), bytes); }

    StandingClock clock_;
    // Declared after clock_, so it is set up after the clock and taken down before it. In the
    // other order it would refer to a clock that no longer exists.
    win32::ScopedClock scoped_{clock_};
};

TEST_F(OperatorModeTest, TheModeInForce)
{
    constexpr int64_t kHour = 3600;
    const int64_t now = StandingClock::kNow;
    // Modes 0 to 2 hold without any stamp. Modes 3 to 5 need a stamp that is no more than 12 hours
    // old and not in the future; otherwise the marker's fall-back applies, limited to 2, so that 7
    // gives 2. Without a marker a service mode drops to 0, and so does a stored text outside 0 to
    // 5 or without a number.
    struct Case {
        const char* what;
        const char* stored;
        bool marker;
        int64_t stamp;
        uint16_t fallback;
        int mode;
    } cases[] = {
        {"operator level without marker", "2", false, 0, 0, 2},
        {"operator level with an old marker", "2", true, now - 20 * kHour, 0, 2},
        {"service level stamped 11 hours ago", "4", true, now - 11 * kHour, 1, 4},
        {"service level stamped 12 hours ago", "4", true, now - 12 * kHour, 1, 4},
        {"service level stamped 13 hours ago", "4", true, now - 13 * kHour, 1, 1},
        {"fall-back above the operator levels", "4", true, now - 13 * kHour, 7, 2},
        {"service level without marker", "4", false, 0, 0, 0},
        {"a stored mode of 6 or more", "9", true, now, 1, 0},
        {"a stored mode below 0", "-3", true, now, 1, 0},
        {"a stamp in the future", "5", true, now + 60, 1, 1},
        {"a stamp past 2038 wraps negative", "3", true, int64_t{1} << 31, 2, 2},
        {"a text that is no number", "high", true, now, 2, 0},
    };
    for (const Case& c : cases) {
        StoredMode(c.stored);
        if (c.marker)
            Marker(MarkerBytes(c.stamp, c.fallback));
        EXPECT_EQ(c.mode, HDWSETUP_GetOperatorMode()) << c.what;
        // Lets go of the held mode. Without this each later case would still get the mode of the
        // first one.
        HDWSETUP_CleanUpDLL();
        // The marker goes too, since a case without a marker would otherwise find the one of the
        // case before.
        std::remove(MarkerPath().c_str());
    }
}

TEST_F(OperatorModeTest, TheHeldModeIsUsedWithoutReadingItAgain)
{
    StoredMode("2");
    EXPECT_EQ(2, HDWSETUP_GetOperatorMode());
    StoredMode("0");
    // The registry now says 0, but the mode read by the first call stays in force until the
    // library is cleaned up.
    EXPECT_EQ(2, HDWSETUP_GetOperatorMode());
}

TEST_F(OperatorModeTest, AShortMarkerCountsAsMissing)
{
    StoredMode("4");
    // One byte is missing at the end. Stamp and fall-back are complete and would allow mode 4, but
    // the size alone disqualifies the record.
    Marker(MarkerBytes(StandingClock::kNow, 1).substr(0, kMarkerSize - 1));
    EXPECT_EQ(0, HDWSETUP_GetOperatorMode());
    hwconf32::StampOperatorMode(1);
    // Stamping must not fill up a short file either, as that would turn it into a valid marker.
    EXPECT_EQ(kMarkerSize - 1, station_test::ReadWhole(MarkerPath()).size());
}

TEST_F(OperatorModeTest, StampingChangesOnlyTheTwoFields)
{
    const std::string before = MarkerBytes(1000, 2);
    // A confirmed service mode keeps the old fall-back, here 2, while an operator level becomes
    // the new one. Numbers outside the modes, such as 9 and -1, leave 0.
    struct Case {
        int confirmed;
        uint16_t fallback;
    } cases[] = {{5, 2}, {1, 1}, {0, 0}, {9, 0}, {-1, 0}};
    for (const Case& c : cases) {
        Marker(before);
        hwconf32::StampOperatorMode(c.confirmed);
        const std::string after = station_test::ReadWhole(MarkerPath());
        // The expected record has the same pattern in its other bytes, so this one comparison
        // checks the new stamp, the fall-back and everything around them.
        EXPECT_EQ(MarkerBytes(StandingClock::kNow, c.fallback), after) << c.confirmed;
        EXPECT_EQ(before.substr(0, 1056), after.substr(0, 1056));
        // The two fields end at 1056 + 4 + 2 = 1062, and the rest of the record starts there.
        EXPECT_EQ(before.substr(1062), after.substr(1062));
    }
}

TEST_F(OperatorModeTest, StampingNeverMakesAMarker)
{
    hwconf32::StampOperatorMode(1);
    // A service mode therefore cannot come into force through stamping alone; the file has to be
    // made by CreateMarkerFile first.
    EXPECT_FALSE(std::filesystem::exists(MarkerPath()));
}

TEST_F(OperatorModeTest, TheMarkerFileIsMadeZeroFilledOnce)
{
    ASSERT_TRUE(hwconf32::CreateMarkerFile());
    EXPECT_EQ(std::string(kMarkerSize, '\0'), station_test::ReadWhole(MarkerPath()));
    Marker(MarkerBytes(5, 1));
    // A second call reports success but leaves the existing record alone; zeroing it would throw
    // away a valid stamp and fall-back.
    ASSERT_TRUE(hwconf32::CreateMarkerFile());
    EXPECT_EQ(MarkerBytes(5, 1), station_test::ReadWhole(MarkerPath()));
}

TEST_F(OperatorModeTest, AConfirmedServiceModeStaysTwelveHours)
{
    ASSERT_TRUE(hwconf32::CreateMarkerFile());
    StoredMode("1");
    // Confirming mode 1 first makes it the fall-back, and the later stamp for mode 5 keeps it. The
    // clock stands still, so the age of the stamp is 0 when the mode is read.
    hwconf32::StampOperatorMode(1);
    StoredMode("5");
    hwconf32::StampOperatorMode(5);
    EXPECT_EQ(5, HDWSETUP_GetOperatorMode());
}

}  // namespace
