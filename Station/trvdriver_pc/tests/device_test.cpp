// CDevice: the defaults, the text helpers, the focus table, the spindle ascents, the start-up
// in metres per second, the focus wait and the abort check, on a machine class that overrides
// only what each test needs.
#include "Station/trvdriver_pc/tests/DriverTest.h"

#include <cmath>
#include <limits>

#include "Station/trvdriver_pc/Device.h"

namespace trvdriver_test {
namespace {

// The least machine: the two pure operations, and a record of what reaches the rpm start-up.
class BareDevice : public CDevice {
public:
    BOOL RXA_OpenTIFFFiles(int, int, int, double, double) override { return 1; }
    BOOL RXA_CloseTIFFFiles(int) override { return 0; }
    // The metres-per-second overload ends here once it has turned its speeds into rpm, so the
    // tests can read the computed values. Overriding one overload hides the others of that name,
    // hence the using declaration that follows.
    BOOL StartingUp(WORD rpm, WORD previousRpm) override
    {
        started.push_back({rpm, previousRpm});
        return 1;
    }
    using CDevice::StartingUp;
    // The answer stays as the test set it, so WaitFokstat either succeeds at once or polls until
    // its limit or an abort.
    BOOL TestFokstat() override { return fokstat; }
    void SetEmulated(BOOL on) { m_bEmulation = on; }
    void SetHighSpeed(BOOL on) { m_bSMSpeedHigh = on; }

    // Pairs of rpm and previous rpm, in call order; a refused start-up adds none.
    std::vector<std::pair<WORD, WORD>> started;
    BOOL fokstat = 0;
};

class DeviceTest : public DriverTest {};

TEST_F(DeviceTest, ConstructionLogsAndStartsEmulatedWithoutAscents)
{
    {
        // The inner scope destroys the device before the log is searched, because the destructor's
        // line is expected too.
        BareDevice device;
        EXPECT_EQ(1, device.IsEmulation());
        EXPECT_EQ(0.0, device.GetSpindleAscent());
        EXPECT_EQ(1u, CountLines("interner Fehler: Spindelsteigung not defined "));
    }
    EXPECT_TRUE(LogHoldsInOrder({"Konstruktor CDevice ", "Destruktor CDevice "}));
}

TEST_F(DeviceTest, DefaultsWriteTheirNeutralValues)
{
    BareDevice device;
    // Both start at 7, so a written 0 can be told from a value left alone.
    WORD first = 7, second = 7;
    EXPECT_EQ(1, device.GetAbsaugValue(&first, &second));
    EXPECT_EQ(0, first);
    EXPECT_EQ(0, second);
    // Either pointer being null is enough for a refusal.
    EXPECT_EQ(0, device.GetAbsaugValue(nullptr, &second));
    EXPECT_EQ(0, device.GetAbsaugValue(&first, nullptr));

    char text[16] = "x";
    EXPECT_EQ(1, device.GetRappHeight(text, sizeof text));
    EXPECT_STREQ("1234", text);
    // The height text depends on emulation: "1234" while emulated, "0" otherwise.
    device.SetEmulated(0);
    EXPECT_EQ(1, device.GetRappHeight(text, sizeof text));
    EXPECT_STREQ("0", text);
    EXPECT_EQ(0, device.GetRappHeight(nullptr, 16));
    // Three calls, three lines: the call refused for its null pointer is logged as well.
    EXPECT_EQ(3u, CountLines(" CDevice GetRappHeight "));

    double value = 5.0;
    EXPECT_EQ(1, device.GetCoolingWaterTemperature(&value));
    EXPECT_EQ(0.0, value);
    EXPECT_EQ(0, device.GetCoolingWaterFlow(nullptr));
    // Unlike the defaults above, the drum speed fails and leaves the caller's value as it was, so
    // 9 must survive.
    WORD rpm = 9;
    EXPECT_EQ(0, device.GetDrumSpeed(&rpm));
    EXPECT_EQ(9, rpm);
    EXPECT_EQ(1, CountLines("CDevice GetDrumSpeed not defined "));
    EXPECT_EQ(50, device.GetKoxFokusRowsStepDistance());
    EXPECT_EQ(1.0, device.GetSpindleAscentOnHead());
}

TEST_F(DeviceTest, CardInfoIsRefusedWithItsFixedRecord)
{
    BareDevice device;
    // The call records error 2001 but still returns a filled record by value, so a caller has to
    // look at the last error to notice the refusal.
    const TQDCardInfo info = device.GetCardInfo();
    EXPECT_EQ(0, info.jumperId);
    EXPECT_EQ(16777216, info.possiblePixels);
    EXPECT_EQ(2, info.advanceType);
    EXPECT_EQ(2001u, TRVERROR_GetLastError());
    EXPECT_EQ(1u, CountLines("BOOL CDevice::GetCardInfo()   not allowed to call this function "));
}

TEST_F(DeviceTest, PulseTestModes)
{
    BareDevice device;
    DWORD pulses = 99;
    // A mode that is not handled comes back as the return value, with neither the count nor the
    // ports touched: 99 stays and the simulator has seen no event.
    EXPECT_EQ(7, device.GetEncoderPulsesMode(7, &pulses));
    EXPECT_EQ(9, device.GetIPGPulsesMode(9, &pulses));
    EXPECT_EQ(99u, pulses);
    EXPECT_TRUE(sim.Events().empty());
    EXPECT_EQ(1, device.GetEncoderPulsesMode(1, &pulses));
    EXPECT_EQ(0u, pulses);  // the default encoder count
    EXPECT_EQ(0, device.GetEncoderPulsesMode(1, nullptr));
    // Start and stop go through the drum commands, which the default SendKommando fails.
    EXPECT_EQ(0, device.GetIPGPulsesMode(2, &pulses));
    EXPECT_EQ(1, device.GetIPGPulsesMode(0, &pulses));  // emulated: ten passes, no waits
    // The count covers the whole test, so none of the modes above may have waited on the clock.
    EXPECT_EQ(0u, sim.Clock().DelayCount());
}

TEST_F(DeviceTest, ConstantLengthText)
{
    // Short texts are filled on the left and long ones cut on the right: at length 3, "85" becomes
    // "085" and "1234" becomes "123". A null text counts as empty. Length 78 is still filled,
    // while from 79 on the text is returned unchanged.
    struct Case {
        WORD length;
        char fill;
        const char* text;
        const char* made;
    } cases[] = {
        {3, '0', "85", "085"},   {3, '0', "1234", "123"}, {6, '0', "12345", "012345"}, {0, '0', "12", ""},
        {3, ' ', "", "   "},     {2, '0', nullptr, "00"}, {78, '0', "1", nullptr},     {79, '0', "12", "12"},
        {200, '0', "ab", "ab"},  {4, '#', "abcd", "abcd"},
    };
    for (const Case& c : cases) {
        // The old content must go in every case, also for length 0, where the result is empty.
        CString out("old");
        CDevice::pMakeConstlenString(out, c.length, c.fill, c.text);
        // A null expectation marks the length 78 case, whose 77 zeros and a "1" are built here.
        const std::string expected = c.made != nullptr ? c.made : std::string(77, '0') + "1";
        EXPECT_EQ(expected, std::string(out)) << c.length << " " << (c.text ? c.text : "(null)");
    }
    char buffer[6] = "abcde";
    CDevice::DelStr(buffer, 3);
    // Compared as six bytes, terminator included, since a string comparison would stop at the
    // first zeroed character.
    EXPECT_EQ(0, std::memcmp(buffer, "\0\0\0de", 6));
    CDevice::DelStr(nullptr, 3);
}

TEST_F(DeviceTest, FocusVoltageTable)
{
    BareDevice device;
    // The expected tables run evenly from the start voltage to 10: three entries from 4 have a
    // step of (10 - 4) / 2 = 3, giving 4, 7, 10. A single entry has no step to divide for. A start
    // outside 0 to 10, or one that is not a number, fills nothing.
    struct Case {
        WORD n;
        double start;
        std::vector<double> expected;  // empty: nothing filled
    } cases[] = {
        {11, 0.0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {3, 4.0, {4, 7, 10}},
        {1, 3.5, {3.5}},  // one entry: the start voltage
        {11, 10.5, {}},
        {11, -0.5, {}},
        {11, std::numeric_limits<double>::quiet_NaN(), {}},
        {0, 1.0, {}},
    };
    for (const Case& c : cases) {
        // The table is longer than the largest n and preset to -1, so a write past the n entries,
        // or into a refused table, shows up.
        std::vector<double> table(12, -1.0);
        device.SetSpgFokTabForFokus(table.data(), c.n, c.start);
        for (size_t i = 0; i < table.size(); ++i) {
            const double expected = i < c.expected.size() ? c.expected[i] : -1.0;
            EXPECT_NEAR(expected, table[i], 1e-12) << "n " << c.n << " start " << c.start << " entry " << i;
        }
    }
    device.SetSpgFokTabForFokus(nullptr, 11, 0.0);
    EXPECT_EQ(2u, CountLines("CDevice::SetSpgFokTabForFokus(): Tabledate wrong. Pointer to Table 0, tablelength 11 ") +
                      CountLines("CDevice::SetSpgFokTabForFokus(): Tabledate wrong. Pointer to Table 1, tablelength 0 "));
}

TEST_F(DeviceTest, SpindleAscentsAndTheSetupStore)
{
    BareDevice device;
    device.SetSpindleAscent(0.0125, 0.05, 0.0);
    // Entry 47 stays unset and entry 48 differs from the member's 0.05, so one call shows both
    // directions of the synchronisation.
    HDWSETUP_SetSetupValue(48, 0.04);
    device.SyncSpindleAscentWithSetup();
    EXPECT_DOUBLE_EQ(0.0125, HDWSETUP_GetSetupValue(47));  // 0 in the store: the member goes there
    EXPECT_DOUBLE_EQ(0.0125, device.GetSpindleAscent());
    device.SetHighSpeed(1);
    // With the store's 0.04 the factor is 3.2; the member's own 0.05 would have given 4.
    EXPECT_DOUBLE_EQ(0.04 / 0.0125, device.GetSMSpeedFaktor());  // the store's value won
    EXPECT_EQ(0.0, HDWSETUP_GetSetupValue(49));                // no head ascent: not touched
    device.SetHighSpeed(0);
    EXPECT_EQ(1.0, device.GetSMSpeedFaktor());
    device.SetSpindleAscent(0.0);
    device.SetHighSpeed(1);
    EXPECT_EQ(1.0, device.GetSMSpeedFaktor());  // no slow ascent to divide by
}

TEST_F(DeviceTest, StartingUpInMetresPerSecond)
{
    BareDevice device;
    EXPECT_EQ(1, device.StartingUp(2.0, 1.0, 640.0));
    EXPECT_EQ(1, device.StartingUp(0.5, 0.0, 1000.0));
    ASSERT_EQ(2u, device.started.size());
    // The circumference is in millimetres: 2.0 × 60000 / 640 = 187.5 and 1.0 × 60000 / 640 =
    // 93.75, both cut down to whole rpm.
    EXPECT_EQ((std::pair<WORD, WORD>{187, 93}), device.started[0]);
    EXPECT_EQ((std::pair<WORD, WORD>{30, 0}), device.started[1]);
    EXPECT_EQ(1u, CountLines("CDevice StartingUp 2.00 m/s "));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Bad {
        double speed, previous, circumference;
    } bad[] = {{nan, 0, 640}, {inf, 0, 640}, {-1, 0, 640}, {1, -2, 640}, {1, 0, 0}, {1, 0, -640}, {1, 0, nan}};
    for (const Bad& b : bad) {
        // Cleared for each case, so every bad value has to record 2109 itself.
        TRVERROR_ClearError();
        EXPECT_EQ(0, device.StartingUp(b.speed, b.previous, b.circumference));
        EXPECT_EQ(2109u, TRVERROR_GetLastError());
    }
    // Still the two good starts: bad values are refused before the rpm overload is reached.
    EXPECT_EQ(2u, device.started.size());
}

TEST_F(DeviceTest, WaitFokstatOnTheClock)
{
    BareDevice device;
    device.fokstat = 1;
    EXPECT_EQ(1, device.WaitFokstat());
    device.fokstat = 0;
    EXPECT_EQ(0, device.WaitFokstat());  // emulated: 600 polls without a wait
    EXPECT_EQ(0u, sim.Clock().DelayCount());
    EXPECT_EQ(2103u, TRVERROR_GetLastError());
    EXPECT_EQ(1u, CountLines("CDevice::WaitFokstat  focus not standing "));

    TRVERROR_ClearError();
    device.SetEmulated(0);
    const uint64_t before = sim.Clock().Elapsed();
    EXPECT_EQ(0, device.WaitFokstat());
    // 600 polls of 50 ms make 30 s of virtual time; the emulated wait before added nothing to this
    // sum.
    EXPECT_EQ(600ull * 50'000'000ull, sim.Clock().DelayedNanoseconds());
    EXPECT_LE(30'000'000'000u, sim.Clock().Elapsed() - before);
}

TEST_F(DeviceTest, AnAbortRecordedWhileMessagesArePumpedEndsTheWait)
{
    BareDevice device;
    device.SetEmulated(0);
    int pumps = 0;
    helpkit::SetCheckForMessageHookForTests([&] {
        // The counter passes 4 once, so the abort is recorded a single time and the later
        // CheckKeyboard call cannot set it again.
        if (++pumps == 4)
            TRVERROR_SetLastDebugError(2002, nullptr, "test", 1);
    });
    EXPECT_EQ(0, device.WaitFokstat());
    // The wait ends at the very poll that finds the abort instead of running through all 600.
    EXPECT_EQ(4, pumps);
    EXPECT_EQ(2002u, TRVERROR_GetLastError());  // nothing recorded over the abort
    EXPECT_EQ(1u, CountLines("in CDevice CheckKeyboard aborted "));
    TRVERROR_ClearError();
    // The abort lives in the last error alone: once that is cleared, the check passes again.
    EXPECT_EQ(1, device.CheckKeyboard());
}

TEST_F(DeviceTest, MachineOnFailsOnTheDefaultsAndRecords2100Once)
{
    BareDevice device;
    EXPECT_EQ(0, device.MaschineEin());
    EXPECT_EQ(2100u, TRVERROR_GetLastError());
    // The default InitElectronik fails, and MaschineEin then logs its own error after it.
    EXPECT_TRUE(LogHoldsInOrder({"CDevice InitElectronik not defined  ", "Error in CDevice MaschineEin "}));
    // The drum commands fail on the logging SendKommando.
    EXPECT_EQ(0, device.MotorOff());
    EXPECT_EQ(0, device.OnlyDrumOff());
    EXPECT_EQ(2u, CountLines("CDevice SendKommando not defined "));
}

}  // namespace
}  // namespace trvdriver_test
