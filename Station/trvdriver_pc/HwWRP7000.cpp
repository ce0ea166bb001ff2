// The 7000-series plotters.
#include "Station/trvdriver_pc/HwWRP7000.h"

#include <algorithm>
#include <iterator>

#include "Station/card7000/QDX7000.h"
#include "Station/trverr32/Trverr32.h"
#include "Station/trvdriver_pc/Hw8000.h"
#include "Station/trvdriver_pc/TrvDriver.h"

// Sets up the boards of the plotters and supplies the differences between their drum drives.
// OtherCardsInit picks the scanner or plotter setup by machine group and lets an attached
// controller object decide the final result. TestFront builds on TestSensor, and the derived
// classes change the speed output, the drum wait table and the stop step after initialisation.
CHwWRP7000::CHwWRP7000()
{
    TRVERROR_WriteToLOGFile("Konstruktor CHwWRP7000 \n");
    SetSpindleAscent(0.005);
    m_dDefaultMaxDrumSpeed = 1000.0;
}

CHwWRP7000::~CHwWRP7000()
{
    TRVERROR_WriteToLOGFile("Destruktor CHwWRP7000 \n");
}

BOOL CHwWRP7000::OtherCardsInit()
{
    // A failed quit does not end the initialisation; its error is cleared so that it is not taken
    // for a board error later.
    if (TRVDRIVER_SetQuit() != 1)
        TRVERROR_ClearError();
    if (GetMaschinenGruppe() == 0)
        return InitForScanner7000();
    const BOOL plotter = InitForPlotter7000();
    // Machines with an 8000-series controller also need a controller program that plots.
    CHw8000* controller = plotter == 1 ? GetCHw8000Ptr() : nullptr;
    // If the plotter setup did not return 1, the controller is not asked and that result goes back
    // unchanged.
    return controller != nullptr ? controller->IsPlotPossible() : plotter;
}

BOOL CHwWRP7000::TestSensor(int side)
{
    const int reported = side == 0 ? QDX7000_TestLeftSensor() : QDX7000_TestRightSensor();
    return reported == 0 ? 1 : 0;
}

// The sensor is read only when the switch gives 0.
BOOL CHwWRP7000::TestFront() { return TestSchalter(1) || TestSensor(1) ? 1 : 0; }

CHwWRP7001::CHwWRP7001()
{
    TRVERROR_WriteToLOGFile("Konstruktor CHwWRP7001 \n");
    SetSpindleAscent(0.005);
}

CHwWRP7001::~CHwWRP7001()
{
    TRVERROR_WriteToLOGFile("Destruktor CHwWRP7001 \n");
}

void CHwWRP7001::SetSpeed(WORD rpm)
{
    TRVERROR_WriteToLOGFile("CHwWRP7001::SetSpeed %d on QDX-Card \n", static_cast<int>(rpm));
    QDX7000_SetFETSpeedVoltage(SpeedToVoltage(rpm));
}

CHwWRP7002::CHwWRP7002()
{
    TRVERROR_WriteToLOGFile("Konstruktor CHwWRP7002 \n");
    SetSpindleAscent(0.005);
    // This body runs after the base constructors, so these waits replace any set there.
    const WORD table[kWaitTableSize] = {15, 15, 15, 15, 17, 19, 22, 26, 30, 33, 35, 36, 37};
    std::copy(std::begin(table), std::end(table), m_wDefaultDrumSpeedWaitTable);
}

CHwWRP7002::~CHwWRP7002()
{
    TRVERROR_WriteToLOGFile("Destruktor CHwWRP7002 \n");
}

BOOL CHwWRP7002::StopAfterInit() { return 1; }
