// CHwKox8000 when the optics board never finds its reference sensor: each case runs the
// board's whole search of 100000 lens steps on the port simulator, so this program runs in the
// release build only.
#include "Station/trvdriver_pc/HwKox8000.h"

#include "Station/card7000/BLQ7000.h"
#include "Station/trvdriver_pc/tests/Machine8000Test.h"
#include "testing/ports/OpticsModel.h"

namespace trvdriver_test {
namespace {

using Kox8000NoSensorTest = Machine8000Test<CHwKox8000>;

// Farther from the sensor than any search goes.
constexpr long kBeyondTheSearch = 1'000'000;

TEST_F(Kox8000NoSensorTest, TheLensIsNotAtTheRepeatPosition)
{
    testing_support::OpticsModel lens(sim);
    lens.SetLens(kBeyondTheSearch);
    EXPECT_EQ(0, machine->SetRapportPos(1));
    EXPECT_EQ(2003u, TRVERROR_GetLastError());
    EXPECT_EQ(3017u, window.Calls().empty() ? 0u : window.Calls().back().messageId);
}

TEST_F(Kox8000NoSensorTest, TheEngravingPositionGivesTheBoardsFailure)
{
    testing_support::OpticsModel lens(sim);
    lens.SetLens(kBeyondTheSearch);
    ASSERT_EQ(1, machine->SetCalibParam(640.0, 640.0, 300));
    EXPECT_EQ(0, machine->SetRapportPos(0));
    EXPECT_EQ(2003u, TRVERROR_GetLastError());
}

TEST_F(Kox8000NoSensorTest, NothingIsCalibrated)
{
    testing_support::OpticsModel lens(sim);
    lens.SetLens(kBeyondTheSearch);
    LONG steps = -1;
    EXPECT_EQ(0, machine->BLQ_ZEB_CalibrateHead(640.0, &steps));
    EXPECT_EQ(2003u, TRVERROR_GetLastError());
    EXPECT_EQ(-1, steps);
    // The focus finds no calibration to work from.
    TRVERROR_ClearError();
    EXPECT_EQ(0, BLQ7000_SetFokus(100.0));
    EXPECT_EQ(2155u, TRVERROR_GetLastError());
}

}  // namespace
}  // namespace trvdriver_test
